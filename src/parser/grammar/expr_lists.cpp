// Expression lists (tuples without parentheses), starred elements, `yield` and
// `yield from`, and the rest of a set display.

#include "parser/grammar/mode_scopes.hpp"
#include "parser/grammar/parser.hpp"

namespace qm {

// A "*" takes its operand from binary_expression(1), and the Starred node is located at the "*";
// any other start is read as a full expression.
PResult<Expr*> Parser::star_expression() {
  const std::uint64_t start = pos;
  if (eat_op(OperatorCode::Star)) {
    auto value = binary_expression(1);
    if (!value) return value;
    return arena->node<ast::Starred>(node_loc(start), {.value = *value, .ctx = ExprContext::Load});
  }
  return expression();
}

std::optional<ParseError> Parser::invalid_star_expression() {
  // Never reported on the Py312 tier or on the first pass; "[*]" is caught because "]" cannot
  // begin an expression, as is a second "*" as in "[* *a]".
  if (!second_pass || tier == GrammarTier::Py312) return std::nullopt;
  if (can_begin_expression(pos) && codes[pos] != code_of(OperatorCode::Star)) return std::nullopt;
  return ParseError::make(locs[pos].line, locs[pos].col, "Invalid star expression");
}

bool Parser::after_opening_bracket(std::uint64_t t) const {
  // Only an operator token directly before t counts, and t == 0 has no token before it.
  if (t == 0 || kinds[t - 1] != TokenKind::Op) return false;
  const std::uint8_t before = codes[t - 1];
  return before == code_of(OperatorCode::LPar) || before == code_of(OperatorCode::LSqb) ||
         before == code_of(OperatorCode::LBrace);
}

// Second pass only, for a "*" right after an opening bracket: the target after it is read as a
// full expression, and a plain syntax error there means no specific error.
std::optional<ParseError> Parser::starred_assignment_after_bracket(std::uint64_t star) {
  if (!second_pass || !after_opening_bracket(star)) return std::nullopt;
  CursorScope cursor(*this);
  LongestPrefixScope longest_prefix_reading(*this);
  pos = star + 1;
  auto target = expression();
  if (!target) {
    if (!target.error().is_invalid_syntax()) return std::move(target.error());
    return std::nullopt;
  }
  return starred_assignment_value(star);
}

// With "=" and a parseable value after the target, as in "[*a = b]", an AssignTarget error is
// reported at the "*"; pos is put back before the "=" in every case.
std::optional<ParseError> Parser::starred_assignment_value(std::uint64_t star) {
  if (!second_pass || !at_op(OperatorCode::Equal)) return std::nullopt;
  const std::uint64_t saved = pos;
  advance();
  std::optional<ParseError> err;
  auto value = expression();
  if (!value) {
    if (!value.error().is_invalid_syntax()) err = std::move(value.error());
  } else {
    err = ParseError::make(locs[star].line, locs[star].col, "cannot assign to iterable argument unpacking",
                           ErrorKind::AssignTarget);
  }
  pos = saved;
  return err;
}

PResult<Expr*> Parser::starred_element() {
  // advance consumes the "*" and gives its index.
  const std::uint64_t start = advance();
  // The interpreters' starred-element rules apply to a display's first
  // element only: `[*]` is "Invalid star expression", `[a, *]` is not.
  const bool first_element = after_opening_bracket(start);
  if (first_element) {
    if (auto err = invalid_star_expression()) return std::unexpected(std::move(*err));
    if (auto err = starred_assignment_after_bracket(start)) return std::unexpected(std::move(*err));
  }
  auto value = binary_expression(1);
  // An operand failure is rewritten by starred_operand_error only for a first element; later
  // elements return the failure as it is.
  if (!value && first_element) return std::unexpected(starred_operand_error(start, std::move(value.error())));
  if (!value) return value;
  return arena->node<ast::Starred>(node_loc(start), {.value = *value, .ctx = ExprContext::Load});
}

PResult<Expr*> Parser::star_expressions() {
  const std::uint64_t start = pos;
  auto first = star_expression();
  // A lone expression is returned unwrapped; only a following comma makes a tuple.
  if (!first || !at_op(OperatorCode::Comma)) return first;
  ScratchList<Expr*> elts(scratch.exprs);
  elts.push(*first);
  while (eat_op(OperatorCode::Comma)) {
    // "a," gives a one-element tuple: the loop stops when the token after a comma cannot begin an
    // expression. The tuple is located at its first element.
    if (!can_begin_expression(pos)) break;
    StackGuard element_levels(*this, interpreter_stack::LATER_ELEMENT);
    if (element_levels.exceeded()) return std::unexpected(depth_error());
    auto next = star_expression();
    if (!next) return next;
    elts.push(*next);
  }
  return arena->node<ast::Tuple>(node_loc(start), {.elts = elts.finish(*arena), .ctx = ExprContext::Load});
}

PResult<Expr*> Parser::yield_or_star_expressions() {
  if (at_keyword(KeywordCode::Yield)) return yield_expr();
  return star_expressions();
}

PResult<Expr*> Parser::yield_expr() {
  DepthGuard guard(*this, 1, interpreter_stack::YIELD_VALUE);
  if (guard.exceeded()) return std::unexpected(depth_error());
  const std::uint64_t start = advance();
  // "yield from" takes a single expression, so in "yield from a, b" the ", b" is left to the
  // caller.
  if (eat_keyword(KeywordCode::From)) {
    auto value = expression();
    if (!value) return value;
    return arena->node<ast::YieldFrom>(node_loc(start), {.value = *value});
  }
  // "yield a, b" carries a tuple value; when nothing that can begin an expression follows, the
  // Yield has a null value.
  if (can_begin_expression(pos)) {
    auto value = star_expressions();
    if (!value) return value;
    return arena->node<ast::Yield>(node_loc(start), {.value = *value});
  }
  return arena->node<ast::Yield>(node_loc(start), {.value = nullptr});
}

PResult<Expr*> Parser::brace_display_rest(std::uint64_t open, Expr* first) {
  if (at_for()) {
    if (auto err = starred_comprehension_element(first)) return std::unexpected(std::move(*err));
    auto generators = comprehension_clauses();
    if (!generators) return std::unexpected(std::move(generators.error()));
    // Unlike the other displays, a missing "}" here gives invalid_syntax_here's error instead of
    // the expect_op error.
    if (!eat_op(OperatorCode::RBrace)) return std::unexpected(invalid_syntax_here());
    return arena->node<ast::SetComp>(node_loc(open), {.elt = first, .generators = *generators});
  }
  ScratchList<Expr*> elts(scratch.exprs);
  elts.push(first);
  StackGuard later(*this, interpreter_stack::DISPLAY_LATER);
  if (later.exceeded()) return std::unexpected(depth_error());
  // Same trailing-comma rule as display_elements: "{a, b,}" is accepted.
  while (eat_op(OperatorCode::Comma)) {
    if (at_op(OperatorCode::RBrace)) break;
    auto next = starred_expression();
    if (!next) return next;
    elts.push(*next);
  }
  if (!eat_op(OperatorCode::RBrace)) return std::unexpected(invalid_syntax_here());
  return arena->node<ast::Set>(node_loc(open), {.elts = elts.finish(*arena)});
}

}  // namespace qm
