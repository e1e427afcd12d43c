#pragma once
// Tables of the operator levels by token code, shared by the expression rules
// and the first pass's reading of parenthesised expressions.

#include <array>
#include <cstddef>
#include <cstdint>

#include "lexer/token.hpp"
#include "parser/ast/node.hpp"

namespace qm::grammar_tables {

struct BinaryLevel {
  std::uint8_t level = 0;  // 0: no binary operator
  BinaryOperator op = BinaryOperator::Add;
};

consteval std::array<BinaryLevel, 50> make_binary_table() {
  std::array<BinaryLevel, 50> t{};
  auto set = [&](OperatorCode c, std::uint8_t level, BinaryOperator op) {
    t[code_of(c)] = BinaryLevel{level, op};
  };
  set(OperatorCode::VBar, 1, BinaryOperator::BitOr);
  set(OperatorCode::Circumflex, 2, BinaryOperator::BitXor);
  set(OperatorCode::Amper, 3, BinaryOperator::BitAnd);
  set(OperatorCode::LeftShift, 4, BinaryOperator::LShift);
  set(OperatorCode::RightShift, 4, BinaryOperator::RShift);
  set(OperatorCode::Plus, 5, BinaryOperator::Add);
  set(OperatorCode::Minus, 5, BinaryOperator::Sub);
  set(OperatorCode::Star, 6, BinaryOperator::Mult);
  set(OperatorCode::Slash, 6, BinaryOperator::Div);
  set(OperatorCode::DoubleSlash, 6, BinaryOperator::FloorDiv);
  set(OperatorCode::Percent, 6, BinaryOperator::Mod);
  set(OperatorCode::At, 6, BinaryOperator::MatMult);
  return t;
}
inline constexpr auto BINARY_TABLE = make_binary_table();

consteval std::array<bool, 256> make_continuation_table() {
  std::array<bool, 256> t{};
  for (std::size_t c = 0; c < BINARY_TABLE.size(); ++c) t[c] = BINARY_TABLE[c].level != 0;
  for (OperatorCode c : {OperatorCode::EqEqual, OperatorCode::NotEqual, OperatorCode::Less, OperatorCode::LessEqual,
                         OperatorCode::Greater, OperatorCode::GreaterEqual}) {
    t[code_of(c)] = true;
  }
  for (KeywordCode c : {KeywordCode::In, KeywordCode::Is, KeywordCode::Not, KeywordCode::And, KeywordCode::Or,
                        KeywordCode::If}) {
    t[code_of(c)] = true;
  }
  return t;
}
inline constexpr auto CONTINUATION_TABLE = make_continuation_table();

// Whether a token of this code after an operand continues an operator level
// above the factor (a binary or comparison operator, `and`, `or`, `if`).
inline bool continues_operand(std::uint8_t code) noexcept { return CONTINUATION_TABLE[code]; }

}  // namespace qm::grammar_tables
