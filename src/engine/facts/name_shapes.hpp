#pragma once
// Name shapes shared by the facts and the rule groups. Each test is the whole
// identifier against a fixed ASCII pattern, so it is written as a direct scan
// rather than compiled from pattern text.

#include <string_view>

namespace qm {

// "^_?[A-Z][A-Z0-9_]*$": upper-case names such as MAX_SIZE or _DEFAULT.
bool is_constant_name(std::string_view name);
// "^_?[A-Z][A-Za-z0-9]*$": capitalised words such as UserId or Vec2.
bool is_type_alias_name(std::string_view name);
// "^_{0,2}[a-z][a-z0-9_]*_{0,2}$": snake_case names.
bool is_snake_case_name(std::string_view name);
// "^_?[A-Z][A-Za-z0-9]*$": PascalCase class names (the type-alias shape).
inline bool is_class_name(std::string_view name) { return is_type_alias_name(name); }

// At least five characters, beginning and ending with "__" ("____" is none).
bool is_dunder(std::string_view name);

}  // namespace qm
