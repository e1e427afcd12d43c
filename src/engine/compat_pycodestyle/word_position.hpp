#pragma once
// Where a name is written as a whole word inside the lines that a node spans:
// the anchor of findings about a name that the tree keeps without a position of
// its own (the names of global and nonlocal lists, the "as" name of an except
// clause, names found in a statement's text).

#include <string_view>

#include "engine/source/source_file.hpp"
#include "lexer/token.hpp"

namespace qm {

// Searches the lines from loc's start line through its end line (within the
// file), from loc's start column on the first line and from the line start on
// the others, for `name` standing as a whole word: the characters just before
// and after it (when any) are not word characters. Gives the first match's line
// and 1-based character column, or loc's own start position when the name does
// not stand alone in those lines (or is empty).
Position find_word_position(const SourceFile& source, const Loc& loc, std::string_view name);

}  // namespace qm
