#include "engine/facts/name_shapes.hpp"

#include <cstddef>

#include "support/utf8.hpp"

namespace qm {

namespace {

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// An optional underscore, an ASCII capital, then bytes that `rest` accepts.
template <class Rest>
bool capital_shape(std::string_view name, Rest rest) {
  std::size_t i = !name.empty() && name[0] == '_' ? 1 : 0;
  if (i >= name.size() || !is_upper(name[i])) return false;
  for (++i; i < name.size(); ++i) {
    if (!rest(name[i])) return false;
  }
  return true;
}

}  // namespace

bool is_constant_name(std::string_view name) {
  return capital_shape(name, [](char c) { return is_upper(c) || is_digit(c) || c == '_'; });
}

bool is_type_alias_name(std::string_view name) {
  return capital_shape(name, [](char c) { return is_upper(c) || is_lower(c) || is_digit(c); });
}

bool is_snake_case_name(std::string_view name) {
  // The trailing "_{0,2}" is covered by the class [a-z0-9_]*, which already
  // takes underscores; only the leading run is limited.
  std::size_t i = 0;
  while (i < name.size() && name[i] == '_') ++i;
  if (i > 2 || i >= name.size() || !is_lower(name[i])) return false;
  for (++i; i < name.size(); ++i) {
    if (!is_lower(name[i]) && !is_digit(name[i]) && name[i] != '_') return false;
  }
  return true;
}

bool is_dunder(std::string_view name) {
  return name.size() >= 5 && name.starts_with("__") && name.ends_with("__") && count_utf8_chars(name) >= 5;
}

}  // namespace qm
