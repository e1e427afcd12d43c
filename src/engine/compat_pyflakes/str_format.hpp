#pragma once
// F521 to F525: a call "'...'.format(...)" on a str constant, its template read
// with the replacement-field grammar of str.format and compared with the call's
// arguments.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/compat_pyflakes/pyflakes_checker.hpp"

namespace qm {

// One replacement field: the text between the opening brace and the first
// "!", ":" or closing brace, and the format spec after the ":" (empty when
// there is none). The conversion character is not kept.
struct FormatField {
  std::u32string_view field_name;
  std::u32string_view format_spec;
};

// The fields of one call: automatic fields, explicit indices, argument names.
struct FormatFieldUsage {
  uint64_t auto_count = 0;
  std::unordered_set<uint64_t> indices;
  std::unordered_set<std::u32string> names;
};

// The fields of a template in order (views into it), or the error text
// str.format gives for it. One pass over the template.
std::expected<std::vector<FormatField>, std::string_view> parse_format_string(std::u32string_view format);

// The checks of one call, given its position and parts; nothing unless func is
// the attribute "format" of a str constant. Findings are at the call.
void check_format_call(PyflakesChecker& checker, const Loc& loc, const Expr& func, NodeList<Expr*> args,
                       NodeList<Keyword*> keywords);

}  // namespace qm
