// Expressions and operators: lambda, the conditional expression, `or`, `and`,
// `not`, comparison chains, the binary operators from "|" to the multiplicative
// ones, the assignment expression and identifiers.

#include "parser/grammar/mode_scopes.hpp"
#include "parser/grammar/operator_tables.hpp"
#include "parser/literals/nfkc.hpp"
#include "parser/grammar/parser.hpp"

namespace qm {

using grammar_tables::BINARY_TABLE;
using grammar_tables::BinaryLevel;
using grammar_tables::continues_operand;

SmallStr Parser::normalized_identifier_text(std::uint64_t index) {
  std::string_view text = token_text(index);
  if (is_ascii_text(text)) return SmallStr(text);
  NormalizedIdentifier n = normalize_identifier(text);
  return SmallStr(n.str());
}

PResult<std::pair<SmallStr, std::uint64_t>> Parser::identifier() {
  if (!at_plain_name()) return std::unexpected(invalid_syntax_here());
  std::uint64_t at = pos;
  SmallStr text = identifier_text(at);
  advance();
  return std::pair{std::move(text), at};
}

bool Parser::can_begin_expression(std::uint64_t index) {
  index = std::min<std::uint64_t>(index, last_index());
  touch_at(index);
  return begins_expression(index);
}

bool Parser::begins_expression(std::uint64_t index) const {
  std::uint8_t c = codes[index];
  switch (kinds[index]) {
    case TokenKind::Number:
    case TokenKind::String:
    case TokenKind::FStringStart:
    case TokenKind::TStringStart:
      return true;
    case TokenKind::Name:
      return !is_hard_keyword(c) || c == code_of(KeywordCode::False) ||
             c == code_of(KeywordCode::None) || c == code_of(KeywordCode::True) ||
             c == code_of(KeywordCode::Await) || c == code_of(KeywordCode::Lambda) ||
             c == code_of(KeywordCode::Not);
    case TokenKind::Op:
      switch (static_cast<OperatorCode>(c)) {
        case OperatorCode::LPar:
        case OperatorCode::LSqb:
        case OperatorCode::LBrace:
        case OperatorCode::Plus:
        case OperatorCode::Minus:
        case OperatorCode::Star:
        case OperatorCode::Tilde:
        case OperatorCode::Ellipsis:
          return true;
        default:
          return false;
      }
    default:
      return false;
  }
}

PResult<Expr*> Parser::expression() {
  DepthGuard guard(*this);
  if (guard.exceeded()) return std::unexpected(depth_error());
  if (plain_reading_root != NO_PLAIN_READING) {
    if (pos != plain_reading_root) plain_marks += set_flag(pos, TokenFlag::ReadPlainlyAsExpression);
  } else if (second_pass && has_flag(pos, TokenFlag::ReadPlainlyAsExpression)) {
    FirstPassScope first_pass(*this);
    return expression();
  }
  if (second_pass) {
    // 3.14 looks one token past a statement keyword met where an expression
    // belongs, so that a bracket left open at the end of the text wins.
    if (tier == GrammarTier::Py314 &&
        (at_keyword(KeywordCode::Pass) || at_keyword(KeywordCode::Break) || at_keyword(KeywordCode::Continue))) {
      kind_ahead(1);
    }
    if (auto err = invalid_expression()) return std::unexpected(std::move(*err));
    if (auto err = invalid_legacy_expression()) return std::unexpected(std::move(*err));
  }
  const std::uint64_t start = pos;
  if (at_keyword(KeywordCode::Lambda)) {
    advance();
    auto args = parameters(true);
    if (!args) return std::unexpected(std::move(args.error()));
    if (!eat_op(OperatorCode::Colon)) return std::unexpected(invalid_syntax_here());
    StackGuard body_levels(*this, interpreter_stack::LAMBDA_BODY);
    if (body_levels.exceeded()) return std::unexpected(depth_error());
    auto body = expression();
    if (!body) return body;
    return arena->node<ast::Lambda>(node_loc(start), {.args = *args, .body = *body});
  }
  if (!second_pass && plain_reading_root == NO_PLAIN_READING && !at_keyword(KeywordCode::Not)) {
    // Shortcut of the first pass: the operand is read first, and when the
    // token after it continues no operator level (no binary or comparison
    // operator, no `and`, `or` or `if`), it is the whole expression, as the
    // levels between would each hand it up unchanged. Otherwise the levels
    // run as usual and the first factor() at `start` takes the operand back.
    return operand_first_expression();
  }
  return conditional_expression(start);
}

PResult<Expr*> Parser::conditional_expression(std::uint64_t start) {
  auto body = disjunction();
  primed_factor.expr = nullptr;
  if (!body || !at_keyword(KeywordCode::If)) return body;
  const std::uint64_t if_token = advance();
  auto test = disjunction();
  if (!test) {
    if (!test.error().is_invalid_syntax()) return test;
    if (second_pass) {
      // The interpreters look for the 'else' after the longest test that parses.
      pos = if_token + 1;
      auto shorter = longest(&Parser::disjunction);
      if (!shorter && !shorter.error().is_invalid_syntax()) return shorter;
      if (shorter && !at_keyword(KeywordCode::Else) && !at_op(OperatorCode::Colon)) {
        const Loc& b = (*body)->loc;
        return std::unexpected(ParseError::make(b.line, b.col, "expected 'else' after 'if' expression"));
      }
    }
    if (!longest_prefix) return test;
    pos = if_token;
    return body;
  }
  if (second_pass && !at_keyword(KeywordCode::Else) && !at_op(OperatorCode::Colon)) {
    const Loc& b = (*body)->loc;
    return std::unexpected(ParseError::make(b.line, b.col, "expected 'else' after 'if' expression"));
  }
  if (longest_prefix && !at_keyword(KeywordCode::Else)) {
    pos = if_token;
    return body;
  }
  if (!eat_keyword(KeywordCode::Else)) return std::unexpected(invalid_syntax_here());
  const std::uint64_t after_else = pos;
  StackGuard else_levels(*this, interpreter_stack::CONDITIONAL_ELSE);
  if (else_levels.exceeded()) return std::unexpected(depth_error());
  auto orelse = expression();
  if (!orelse) {
    if (!orelse.error().is_invalid_syntax()) return orelse;
    if (second_pass && tier == GrammarTier::Py314) {
      // 3.14 names the case where no expression at all can start after 'else'.
      bool some_expression = false;
      {
        FirstPassScope first_pass(*this);
        pos = after_else;
        some_expression = longest(&Parser::expression).has_value();
      }
      if (!some_expression) {
        return std::unexpected(ParseError::make(locs[after_else].line, locs[after_else].col,
                                                "expected expression after 'else', but statement is given",
                                                ErrorKind::StatementAfterElse));
      }
    }
    if (!longest_prefix) return orelse;
    pos = if_token;
    return body;
  }
  return arena->node<ast::IfExp>(node_loc(start), {.test = *test, .body = *body, .orelse = *orelse});
}

PResult<Expr*> Parser::assignment_expression() {
  DepthGuard guard(*this, 1, interpreter_stack::WALRUS_VALUE);
  if (guard.exceeded()) return std::unexpected(depth_error());
  const std::uint64_t start = pos;
  Expr* target = arena->node<ast::Name>(locs[start], {.id = name_text(start), .ctx = ExprContext::Store});
  advance();
  advance();
  auto value = expression();
  if (!value) return value;
  return arena->node<ast::NamedExpr>(node_loc(start), {.target = target, .value = *value});
}

template <PResult<Expr*> (Parser::*Operand)()>
PResult<Expr*> Parser::bool_operation(KeywordCode keyword, BoolOperator op) {
  const std::uint64_t start = pos;
  auto first = (this->*Operand)();
  if (!first || !at_keyword(keyword)) return first;
  ScratchList<Expr*> values(scratch.exprs);
  values.push(*first);
  while (at_keyword(keyword)) {
    const std::uint64_t before = advance();
    StackGuard operand_levels(*this, interpreter_stack::BOOL_OPERAND);
    if (operand_levels.exceeded()) return std::unexpected(depth_error());
    auto next = (this->*Operand)();
    if (!next) {
      if (!yields_to_shorter(next.error())) return next;
      pos = before;
      break;
    }
    values.push(*next);
  }
  if (values.size() == 1) return values[0];
  return arena->node<ast::BoolOp>(node_loc(start), {.op = op, .values = values.finish(*arena)});
}

PResult<Expr*> Parser::disjunction() {
  if (plain_reading_root != NO_PLAIN_READING) {
    plain_marks += set_flag(pos, TokenFlag::ReadPlainlyAsDisjunction);
  } else if (second_pass && has_flag(pos, TokenFlag::ReadPlainlyAsDisjunction)) {
    FirstPassScope first_pass(*this);
    return bool_operation<&Parser::conjunction>(KeywordCode::Or, BoolOperator::Or);
  }
  return bool_operation<&Parser::conjunction>(KeywordCode::Or, BoolOperator::Or);
}

PResult<Expr*> Parser::conjunction() {
  return bool_operation<&Parser::inversion>(KeywordCode::And, BoolOperator::And);
}

PResult<Expr*> Parser::inversion() {
  if (at_keyword(KeywordCode::Not)) return comparison();
  return comparison_chain();
}

PResult<Expr*> Parser::comparison() {
  DepthGuard guard(*this, 1, interpreter_stack::UNARY);
  if (guard.exceeded()) return std::unexpected(depth_error());
  const std::uint64_t start = pos;
  advance();
  auto operand = at_keyword(KeywordCode::Not) ? comparison() : comparison_chain();
  if (!operand) return operand;
  return arena->node<ast::UnaryOp>(node_loc(start), {.op = UnaryOperator::Not, .operand = *operand});
}

PResult<Expr*> Parser::comparison_chain() {
  const std::uint64_t start = pos;
  auto left = binary_expression(1);
  if (!left) return left;
  auto op = comparison_operator();
  if (!op) return left;
  ScratchList<CmpOperator> ops(scratch.cmp_ops);
  ScratchList<Expr*> comparators(scratch.exprs);
  do {
    const std::uint64_t before = pos;
    StackGuard operand_levels(*this, interpreter_stack::COMPARISON_OPERAND);
    if (operand_levels.exceeded()) return std::unexpected(depth_error());
    auto right = binary_expression(1);
    if (!right) {
      if (!yields_to_shorter(right.error())) return right;
      // Give back the operator too (one or two tokens).
      pos = before - ((*op == CmpOperator::IsNot || *op == CmpOperator::NotIn) ? 2 : 1);
      break;
    }
    ops.push(*op);
    comparators.push(*right);
    op = comparison_operator();
  } while (op);
  if (ops.empty()) return left;
  return arena->node<ast::Compare>(
      node_loc(start), {.left = *left, .ops = ops.finish(*arena), .comparators = comparators.finish(*arena)});
}

std::optional<CmpOperator> Parser::comparison_operator() {
  const std::uint8_t c = peek_code();
  switch (c) {
    case code_of(OperatorCode::EqEqual): advance(); return CmpOperator::Eq;
    case code_of(OperatorCode::NotEqual): advance(); return CmpOperator::NotEq;
    case code_of(OperatorCode::Less): advance(); return CmpOperator::Lt;
    case code_of(OperatorCode::LessEqual): advance(); return CmpOperator::LtE;
    case code_of(OperatorCode::Greater): advance(); return CmpOperator::Gt;
    case code_of(OperatorCode::GreaterEqual): advance(); return CmpOperator::GtE;
    case code_of(KeywordCode::In): advance(); return CmpOperator::In;
    case code_of(KeywordCode::Is):
      if (code_ahead(1) == code_of(KeywordCode::Not)) {
        advance();
        advance();
        return CmpOperator::IsNot;
      }
      advance();
      return CmpOperator::Is;
    case code_of(KeywordCode::Not):
      if (code_ahead(1) == code_of(KeywordCode::In)) {
        advance();
        advance();
        return CmpOperator::NotIn;
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

PResult<Expr*> Parser::binary_expression(std::uint8_t min_level) { return binary_chain(min_level, true); }

std::optional<ParseError> Parser::not_after_operator(std::uint64_t op, bool unary) {
  if (!second_pass || tier == GrammarTier::Py312) return std::nullopt;
  const std::uint64_t not_at = op + 1;
  if (not_at > last_index() || codes[not_at] != code_of(KeywordCode::Not)) return std::nullopt;
  touch_at(not_at);
  const std::uint64_t saved = pos;
  // After a unary operator the `not` must be followed by a factor, after a
  // binary one it must begin an inversion, for the message to be given.
  pos = unary ? not_at + 1 : not_at;
  auto operand = unary ? factor() : inversion();
  pos = saved;
  if (!operand) {
    if (!operand.error().is_invalid_syntax()) return std::move(operand.error());
    return std::nullopt;
  }
  return ParseError::make(locs[not_at].line, locs[not_at].col, "'not' after an operator must be parenthesized");
}

PResult<Expr*> Parser::binary_chain(std::uint8_t min_level, bool sum_at_shift_start) {
  const std::uint64_t start = pos;
  // A term begins here unless this is the right operand of a multiplicative
  // operator: a unary operator directly followed by `not` is reported.
  if (min_level <= 6 && second_pass) {
    const std::uint8_t c = peek_code();
    if (c == code_of(OperatorCode::Plus) || c == code_of(OperatorCode::Minus) ||
        c == code_of(OperatorCode::Tilde)) {
      if (auto err = not_after_operator(pos, true)) return std::unexpected(std::move(*err));
    }
  }
  auto left = factor();
  if (!left) return left;
  Expr* e = *left;
  // One level per operator folded in: `a+b+c+...` builds a left-deep chain.
  DepthGuard chain(*this, 0);
  // After an operator is folded in, its right operand has taken every tighter
  // one; a tighter operator still here was given back by it and ends the chain.
  std::uint8_t max_level = 6;
  // Whether an additive chain continued in this loop began a shift operand.
  const bool sum_at_shift = min_level <= 4 || sum_at_shift_start;
  for (;;) {
    const std::uint8_t c = peek_code();
    if (c >= BINARY_TABLE.size()) break;
    const BinaryLevel b = BINARY_TABLE[c];
    if (b.level == 0 || b.level < min_level || b.level > max_level) break;
    if (!chain.deepen()) return std::unexpected(depth_error());
    const std::uint64_t before = advance();
    // The right operand of "|", "^" and "&" begins a shift operand, that of
    // "<<" and ">>" does not, and that of "+" or "-" continues this chain.
    const bool right_at_shift = b.level < 4 || (b.level == 5 && sum_at_shift);
    auto right = binary_chain(static_cast<std::uint8_t>(b.level + 1), right_at_shift);
    if (!right) {
      // An additive chain that begins a shift operand, then an arithmetic
      // operator and `not`, is reported from 3.13 on.
      if (b.level >= 5 && sum_at_shift && right.error().is_invalid_syntax()) {
        if (auto err = not_after_operator(before, false)) return std::unexpected(std::move(*err));
      }
      if (!yields_to_shorter(right.error())) return right;
      pos = before;
      return e;
    }
    e = arena->node<ast::BinOp>(node_loc(start), {.left = e, .op = b.op, .right = *right});
    max_level = b.level;
  }
  return e;
}

}  // namespace qm
