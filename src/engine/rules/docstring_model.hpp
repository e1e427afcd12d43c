#pragma once
// Docstrings as text: the text of a string constant, its lines with Python's
// idea of white space, the Google and NumPy section headers, and the parameters
// a def's docstring is expected to describe.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/source/string_text.hpp"
#include "engine/source/unicode_classes.hpp"
#include "parser/ast/node.hpp"

namespace qm {

// Section name ("Args", "Returns", "Yields", "Raises", "Warnings") to the line
// number of its first header.
using DocstringSections = std::map<std::string, std::size_t, std::less<>>;

// The first statement of the body when it is an expression statement holding a
// Str constant, else null.
const Expr *docstring_of(NodeList<Stmt *> body);

// The number of leading Python white-space characters of a line.
std::size_t indentation_width(std::string_view line);
// The line without leading and trailing Python white space.
std::string_view strip_python_space(std::string_view line);
// The text cut at each "\n" (a final "\n" leaves an empty last line).
std::vector<std::string_view> docstring_lines(std::string_view text);

// "^-{3,}$" over a stripped line.
bool is_section_underline(std::string_view stripped);
// "^\*{0,2}([A-Za-z_][A-Za-z0-9_]*)\s*(\(|:|$)" (\s is White_Space): the
// parameter name an arguments entry starts with, or nothing.
std::optional<std::string_view> args_entry_name(std::string_view text);

DocstringSections parse_docstring_sections(std::string_view normalized);

// One line of an arguments section: its indentation and its stripped text.
struct SectionEntry {
  std::size_t indentation = 0;
  std::string_view text;
};
// The names the entries at the expected indentation start with ("None" and
// entries that name nothing passed over), in entry order, repeats kept.
std::vector<std::string>
documented_parameters(const std::vector<SectionEntry> &entries,
                      std::optional<std::size_t> expected_indentation);

// The documentable parameters of a def in the order of its Arguments, variadic
// ones by their bare names, the implicit self or cls left out.
std::vector<std::string> parameter_names(const Stmt &def, bool in_class);

} // namespace qm
