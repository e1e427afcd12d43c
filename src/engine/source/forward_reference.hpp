#pragma once
// The text of a string annotation, read as the interpreter reads a forward
// reference: typing compiles it with compile(text, "<string>", "eval").

#include <optional>
#include <string_view>

#include "parser/ast/node.hpp"

namespace qm {

// The module of a text that holds exactly one expression statement, with white
// space read as the interpreter's "eval" mode reads it: nothing is trimmed, so
// a text that starts with spaces or tabs is refused (an unexpected indent) and
// Unicode spaces that are no Python white space are refused at either end; and a
// last line of spaces and tabs with no line end after it indents a new logical
// line, which that mode refuses. Nothing for any other text. The tree may view
// `text`, which must outlive it.
std::optional<Module> parse_forward_reference(std::string_view text);

}  // namespace qm
