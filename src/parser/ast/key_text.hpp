#pragma once
// The debug text of expressions: a structural rendering of an expression and of
// everything it holds, positions included, in record form
// ("Expr { kind: Name { id: \"x\", ctx: Load }, loc: Loc { line: 1, ... } }").
// Its one use is the key text of dictionary displays: two keys whose key texts
// are equal are the same key written twice.
//
// The writers recurse once per level of the tree; they run on the analysis
// threads' large stacks, and the parser bounds the depth of what it builds.

#include <string>

#include "parser/ast/node.hpp"

namespace qm {

// Appends the debug text of an expression.
void debug_expr(std::string& out, const Expr& expr);

// Appends the debug text of a constant's value: "None", "True", "False",
// "Ellipsis", "Str([97, 98])", "Bytes([97])", "Int(\"12\")", "Float(1.5)",
// "Complex(2.0)" (the imaginary part). The Constant's "u" kind is not part of it.
void debug_constant_key(std::string& out, const ConstantValue& value);

// The code points of a Str constant (lone surrogates included), whichever form
// the tree holds its text in.
std::u32string str_constant_code_points(const ConstantValue& value);

// The debug form of a double: the shortest digits that read back to it,
// positional with at least one digit after the point when the magnitude is 0
// or in [1e-4, 1e16) ("0.0", "2.5", "0.0001"), otherwise in exponent form
// ("1e16", "1.5e-5"); "inf", "-inf" and "nan" for the values without digits.
std::string float_debug_text(double x);

// The key text of one key of a dictionary display: "C" and the constant's debug
// text for a Constant; for any other key its debug text with every location
// record ("loc: Loc { ... }") removed, so that equal keys on different lines or
// with different spacing give equal texts.
std::string dictionary_key_text(const Expr& key);

}  // namespace qm
