#pragma once
// Texts of the pyflakes-like checks: the code points of a string constant as the
// checks read them, and the quoted form and the sorted list in which a message
// shows texts.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parser/ast/node.hpp"

namespace qm {

// The code points of a Str constant with each surrogate and each value above
// U+10FFFF replaced by U+FFFD.
std::u32string checked_str_code_points(const ConstantValue& value);

// The text of a string constant expression: its code points as above; nothing
// for any other expression (a bytes constant included).
std::optional<std::u32string> string_constant_text(const Expr& e);

// The UTF-8 form of code points holding no surrogate.
std::string utf8_of(std::u32string_view code_points);

// The text between quotes: double quotes when it holds an apostrophe and no
// double quote, apostrophes otherwise. Tab, line feed and carriage return are
// written \t, \n and \r, a backslash and the enclosing quote are escaped with a
// backslash, the other controls and U+007F as \xhh; every other code point,
// non-ASCII ones included, as itself.
std::string quoted_text(std::u32string_view code_points);

// The texts sorted by code points, in UTF-8, joined with ", ".
std::string sorted_joined(std::vector<std::u32string> texts);

}  // namespace qm
