// Second-pass error rules about targets: "=" or ":=" where an expression
// belongs, and an except clause's target that is not a plain name.

#include <fmt/format.h>

#include "parser/first_pass_scope.hpp"
#include "parser/parser.hpp"

namespace qm {

// Returns a hint for "=" or ":=" where it does not belong, or nothing. When statement is true,
// "name = value" and assignments to attributes, subscripts and starred targets are accepted as
// valid. Through Restore, pos ends where it started on every return.
std::optional<ParseError> Parser::check_misplaced_assignment(bool statement) {
  const std::uint64_t s = pos;
  FirstPassScope first_pass(*this);
  struct Restore {
    Parser& p;
    std::uint64_t s;
    ~Restore() { p.pos = s; }
  } restore{*this, s};

  // 1. An assignment expression whose target is not a plain name.
  const bool plain_walrus = peek_kind() == TokenKind::Name && !is_hard_keyword(codes[s]) &&
                            code_ahead(1) == code_of(OperatorCode::ColonEqual);
  // E.g. "(a, b) := x" reports "cannot use assignment expressions with tuple" at the tuple. If the
  // expression or its right side fails, pos is reset for step 2.
  if (!plain_walrus) {
    auto a = expression();
    if (a && eat_op(OperatorCode::ColonEqual)) {
      auto b = expression();
      if (b) {
        const Loc& l = (*a)->loc;
        return ParseError::make(l.line, l.col,
                                fmt::format("cannot use assignment expressions with {}", expression_name(**a)));
      }
    }
    pos = s;
  }

  // 2. A name assigned with "=" where no statement begins.
  if (!statement && peek_kind() == TokenKind::Name && !is_hard_keyword(codes[s]) &&
      code_ahead(1) == code_of(OperatorCode::Equal)) {
    // Reached only when statement is false. "x = 1" there gives the '==' or ':=' hint; "x = y = 1"
    // is left alone because another "=" follows.
    advance();
    advance();
    auto b = binary_expression(1);
    if (b && !at_op(OperatorCode::Equal) && !at_op(OperatorCode::ColonEqual)) {
      return ParseError::make(locs[s].line, locs[s].col,
                              "invalid syntax. Maybe you meant '==' or ':=' instead of '='?");
    }
    pos = s;
  }

  // 3. Another expression followed by "=".
  const std::uint8_t c = peek_code();
  // Step 3 gives nothing when the text starts with "(", "[", True, None or False.
  if (c == code_of(OperatorCode::LPar) || c == code_of(OperatorCode::LSqb) ||
      c == code_of(KeywordCode::True) || c == code_of(KeywordCode::None) ||
      c == code_of(KeywordCode::False)) {
    return std::nullopt;
  }
  auto a = binary_expression(1);
  if (!a || !eat_op(OperatorCode::Equal)) return std::nullopt;
  auto b = binary_expression(1);
  if (!b || at_op(OperatorCode::Equal) || at_op(OperatorCode::ColonEqual)) return std::nullopt;
  // E.g. "f(x) = 1" in a statement reports "cannot assign to function call here", while "a[0] = 1"
  // passes as a valid statement.
  const ExprKind k = (*a)->kind;
  if (statement && (k == ExprKind::Attribute || k == ExprKind::Subscript || k == ExprKind::Starred ||
                    k == ExprKind::Name)) {
    return std::nullopt;
  }
  const Loc& l = (*a)->loc;
  return ParseError::make(
      l.line, l.col,
      fmt::format("cannot assign to {} here. Maybe you meant '==' instead of '='?", expression_name(**a)));
}

// The target is re-parsed as an expression only in the second pass. Its kind is named only when
// ":" follows; otherwise the result is plain "invalid syntax" at the original token.
ParseError Parser::invalid_except_target(bool star) {
  touch();
  const Loc at = locs[pos];
  if (!second_pass) return ParseError::make(at.line, at.col, "invalid syntax");
  const std::uint64_t s = pos;
  auto e = expression();
  if (!e) {
    pos = s;
    return ParseError::make(at.line, at.col, "invalid syntax");
  }
  const bool colon = at_op(OperatorCode::Colon);
  pos = s;
  if (colon) {
    const Loc& l = (*e)->loc;
    return ParseError::make(l.line, l.col,
                            fmt::format("cannot use {} statement with {}", star ? "except*" : "except",
                                        expression_name(**e)));
  }
  return ParseError::make(at.line, at.col, "invalid syntax");
}

}  // namespace qm
