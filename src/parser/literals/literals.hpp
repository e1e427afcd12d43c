#pragma once
// Values of number literals and decoding of string-literal escapes. Errors are
// returned as CPython's message texts; the caller places them at the token.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "support/grammar_version.hpp"
#include "parser/ast/constant_value.hpp"

namespace qm {

// The most decimal digits an integer literal may have (CPython's limit on
// integer string conversion).
inline constexpr std::size_t MAX_INT_DIGITS = 4300;

// The value of a Number token's text: Int (decimal digit text), Float or
// Complex (the imaginary part). Errors: "invalid float literal {}" for text the
// float conversion refuses, and CPython's "Exceeds the limit (4300 digits) ..."
// for any integer whose decimal text would have more than 4,300 digits,
// whatever radix it is written in (so conversion never costs super-linear time).
std::expected<ConstantValue, std::string> parse_number(std::string_view text);

// A text with no CR is returned as itself (empty optional); otherwise every
// CR LF becomes LF and every remaining CR becomes LF.
class LiteralText {
 public:
  explicit LiteralText(std::string_view borrowed) : value_(borrowed) {}
  explicit LiteralText(std::string owned) : value_(std::move(owned)) {}
  std::string_view str() const {
    if (auto* s = std::get_if<std::string>(&value_)) return *s;
    return std::get<std::string_view>(value_);
  }
  bool is_borrowed() const { return std::holds_alternative<std::string_view>(value_); }

 private:
  std::variant<std::string_view, std::string> value_;
};
LiteralText normalize_literal_newlines(std::string_view text);

// The code points of a str literal's body (the text between the quotes), with
// the backslash escapes and "\N{...}" names of the tier decoded unless raw.
// Errors are CPython's "(unicode error) 'unicodeescape' codec can't decode ..."
// texts.
std::expected<std::u32string, std::string> decode_string_escapes(std::string_view body, bool raw, GrammarTier tier);
// The same value as UTF-8 (lone surrogates in their three-byte form). A body
// that needs no decoding (no carriage return, no backslash unless raw, well-formed
// UTF-8) is returned as a view of itself.
std::expected<LiteralText, std::string> decode_string_literal(std::string_view body, bool raw, GrammarTier tier);

// "(unicode error) 'unicodeescape' codec can't decode bytes in position
// {P(start)}-{P(end) - 1}: {reason}", start and end (exclusive) being indexes
// into the code points and P the byte position in the escaped form CPython
// builds of the literal, scanning left to right: a code point above 127 takes
// 10 bytes; a backslash takes the next code point along as a pair and takes 6
// bytes when that one is above 127 or missing; anything else takes 1.
std::string unicode_error_text(std::u32string_view code_points, std::size_t start, std::size_t end,
                               std::string_view reason);

}  // namespace qm
