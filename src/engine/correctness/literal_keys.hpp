#pragma once
// Repeated literal keys in dictionary displays (QK102). Keys are compared by
// Python's equality of dictionary keys, computed from the tree alone: 1, 1.0
// and True are one key, "a" and b"a" are two. Each literal key is normalised
// into a LiteralKey; two keys are equal exactly when their LiteralKeys are. The
// pyflakes-like repeated-key check (F601) compares literal keys the same way.

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "engine/correctness/finding.hpp"
#include "parser/ast/node.hpp"

namespace qm {

// The normalised value of one literal key.
struct LiteralKey {
  // True, False, an Int, a Float, or a Complex whose imaginary part is zero: the
  // number's text (see float_key_text; an integer as its decimal digits).
  struct Number {
    std::string text;
    friend bool operator==(const Number&, const Number&) = default;
  };
  // A Complex with a non-zero imaginary part; a literal's real part is zero.
  struct Complex {
    std::string real;
    std::string imag;
    friend bool operator==(const Complex&, const Complex&) = default;
  };
  struct Str {
    std::u32string code_points;
    friend bool operator==(const Str&, const Str&) = default;
  };
  struct Bytes {
    std::string bytes;
    friend bool operator==(const Bytes&, const Bytes&) = default;
  };
  struct None {
    friend bool operator==(None, None) = default;
  };
  struct Ellipsis {
    friend bool operator==(Ellipsis, Ellipsis) = default;
  };
  struct Tuple {
    std::vector<LiteralKey> elements;
    friend bool operator==(const Tuple&, const Tuple&) = default;
  };

  std::variant<Number, Complex, Str, Bytes, None, Ellipsis, Tuple> value;

  friend bool operator==(const LiteralKey&, const LiteralKey&) = default;
};

// A hash consistent with LiteralKey equality.
std::size_t hash_literal_key(const LiteralKey& key);

// Whether the expression is a literal key: a Constant; "+" or "-" applied to an
// Int, Float or Complex Constant; a tuple display of literal keys (the empty
// tuple included).
bool is_literal_key(const Expr& expr);

// The LiteralKey of an expression for which is_literal_key holds.
LiteralKey literal_key_of(const Expr& expr);

// The LiteralKey of a constant's value, negated first when `negate` is set.
LiteralKey constant_literal_key(const ConstantValue& value, bool negate);

// The key text of a double: "0" for either zero, "inf" and "-inf"; for an
// integral value its exact integer value in decimal ("-3", and 1e23 gives
// "99999999999999991611392"); otherwise "f" and the unsigned decimal value of
// its 64-bit IEEE-754 pattern, so two non-integral doubles share a text exactly
// when they are the same double.
std::string float_key_text(double x);

// QK102 over the keys of one dictionary display, in source order (null for a
// "**" entry). A repeat is reported at the repeated key, naming the line of the
// latest equal key before it; a "**" entry or a key that is no literal key
// ends the run of keys compared with each other.
void check_duplicate_keys(NodeList<Expr*> keys, CorrectnessFindings& findings);

}  // namespace qm
