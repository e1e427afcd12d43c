// Second-pass error rules about targets: "=" or ":=" where an expression
// belongs, and an except clause's target that is not a plain name.

#include <fmt/format.h>

#include "parser/grammar/mode_scopes.hpp"
#include "parser/grammar/parser.hpp"

namespace qm {

std::optional<ParseError> Parser::check_misplaced_assignment(bool statement) {
  const bool outer_pass = second_pass;
  FirstPassScope first_pass(*this);
  CursorScope cursor(*this);
  if (!statement) return misplaced_assignment(outer_pass);
  // A statement that reads as a chain of assignments gets no message here. Any
  // other is read as a tuple being annotated: its first element, and when a
  // comma follows it, every further element (commas between them optional),
  // is checked at its start; elements followed by ":" and an annotation are
  // such a tuple.
  const std::uint64_t s = pos;
  if (assignment_chain_parses()) return std::nullopt;
  LongestPrefixScope longest_prefix_reading(*this);
  bool tuple = false;
  for (;;) {
    const std::uint64_t element_start = pos;
    const bool starred = at_op(OperatorCode::Star);
    if (!starred) {
      if (auto e = misplaced_assignment(outer_pass)) return e;
      pos = element_start;
    }
    if (starred) advance();
    // Read with the second-pass rules, as the interpreters read it.
    PResult<Expr*> element = [&] {
      PassScope pass(*this, outer_pass);
      return starred ? binary_expression(1) : named_expression();
    }();
    if (!element) {
      if (!element.error().is_invalid_syntax()) return std::move(element.error());
      pos = element_start;
      break;
    }
    if (eat_op(OperatorCode::Comma)) {
      tuple = true;
    } else if (!tuple) {
      break;
    }
    if (!can_begin_expression(pos)) break;
  }
  if (tuple && eat_op(OperatorCode::Colon) && expression()) {
    return ParseError::make(locs[s].line, locs[s].col, "only single target (not tuple) can be annotated");
  }
  return std::nullopt;
}

ParseError Parser::invalid_except_target(bool star) {
  touch();
  const Loc at = locs[pos];
  if (!second_pass) return ParseError::invalid_syntax(at.line, at.col);
  const std::uint64_t s = pos;
  auto e = expression();
  if (!e) {
    pos = s;
    return ParseError::invalid_syntax(at.line, at.col);
  }
  const bool colon = at_op(OperatorCode::Colon);
  pos = s;
  if (colon) {
    const Loc& l = (*e)->loc;
    return ParseError::make(l.line, l.col,
                            fmt::format("cannot use {} statement with {}", star ? "except*" : "except",
                                        expression_name(**e)));
  }
  return ParseError::invalid_syntax(at.line, at.col);
}

// Whether `a`, which starts at token s, begins with a form after which "="
// is never reported as a misplaced assignment: a list display, a tuple
// display or a generator expression opening at token s (only that prefix
// counts: `(a, b).c` is left alone too).
bool Parser::opens_excluded_display(std::uint64_t s, const Expr& a) const {
  const std::uint8_t c = codes[s];
  const bool paren = c == code_of(OperatorCode::LPar);
  if (!paren && c != code_of(OperatorCode::LSqb)) return false;
  const Expr* e = &a;
  for (;;) {
    switch (e->kind) {
      case ExprKind::BinOp: e = e->as<ast::BinOp>().left; continue;
      case ExprKind::Attribute: e = e->as<ast::Attribute>().value; continue;
      case ExprKind::Subscript: e = e->as<ast::Subscript>().value; continue;
      case ExprKind::Call: e = e->as<ast::Call>().func; continue;
      default: break;
    }
    break;
  }
  if (!paren) return e->kind == ExprKind::List;
  // A parenthesised tuple or generator expression starts at its own "(";
  // one that starts further in is grouped by this one.
  const bool opens_here = e->loc.line == locs[s].line && e->loc.col == locs[s].col;
  return opens_here && (e->kind == ExprKind::Tuple || e->kind == ExprKind::GeneratorExp);
}

// Whether the statement at the cursor begins with a well-formed chain of
// assignments (targets each followed by "=", then a value not followed by
// "="), read with the plain grammar, each expression as its longest prefix
// that parses. Leaves the cursor where it was.
bool Parser::assignment_chain_parses() {
  CursorScope cursor(*this);
  LongestPrefixScope longest_prefix_reading(*this);
  bool target_seen = false;
  for (;;) {
    const bool yield = at_keyword(KeywordCode::Yield);
    const std::uint64_t at = pos;
    auto e = yield_or_star_expressions();
    // A value that fails further on still has a prefix that parses (and
    // this reading of the chain never looks past it) when it can begin.
    if (!e) return target_seen && can_begin_expression(at);
    if (!at_op(OperatorCode::Equal)) return target_seen;
    if (yield || set_target_context(*e, ExprContext::Store)) return false;
    advance();
    target_seen = true;
  }
}

// The value after a misplaced "=": its longest prefix that parses, read with
// the second-pass rules (`value_pass` is the caller's), since the
// interpreters read it with theirs; a specific error met on the way is kept
// in `error`.
PResult<Expr*> Parser::value_after_equal(bool value_pass, std::optional<ParseError>& error) {
  PassScope pass(*this, value_pass);
  auto b = binary_expression(1);
  if (!b && !b.error().is_invalid_syntax()) error = b.error();
  return b;
}

// The three misplaced-assignment checks at the cursor (plain grammar, cursor
// put back by the caller); the first error found. `value_pass` tells how
// the value after "=" is read (see value_after_equal).
std::optional<ParseError> Parser::misplaced_assignment(bool value_pass) {
  const std::uint64_t s = pos;
  std::optional<ParseError> inner;

  // 1. An assignment expression whose target is not a plain name.
  const bool plain_walrus = at_plain_name() && code_ahead(1) == code_of(OperatorCode::ColonEqual);
  if (!plain_walrus) {
    LongestPrefixScope longest_prefix_reading(*this);
    auto a = expression();
    if (a && eat_op(OperatorCode::ColonEqual)) {
      PResult<Expr*> b = [&] {
        PassScope pass(*this, value_pass);
        return expression();
      }();
      if (!b && !b.error().is_invalid_syntax()) return std::move(b.error());
      if (b) {
        const Loc& l = (*a)->loc;
        return ParseError::make(l.line, l.col,
                                fmt::format("cannot use assignment expressions with {}", expression_name(**a)));
      }
    }
    pos = s;
  }

  // 2. A name assigned with "=".
  if (at_plain_name() && code_ahead(1) == code_of(OperatorCode::Equal)) {
    advance();
    advance();
    LongestPrefixScope longest_prefix_reading(*this);
    auto b = value_after_equal(value_pass, inner);
    if (inner) return inner;
    if (b && !at_op(OperatorCode::Equal) && !at_op(OperatorCode::ColonEqual)) {
      return ParseError::make(locs[s].line, locs[s].col,
                              "invalid syntax. Maybe you meant '==' or ':=' instead of '='?");
    }
    pos = s;
  }

  // 3. Another expression followed by "=".
  const std::uint8_t c = peek_code();
  if (c == code_of(KeywordCode::True) || c == code_of(KeywordCode::None) || c == code_of(KeywordCode::False)) {
    return std::nullopt;
  }
  LongestPrefixScope longest_prefix_reading(*this);
  auto a = binary_expression(1);
  if (!a || !eat_op(OperatorCode::Equal) || opens_excluded_display(s, **a)) return std::nullopt;
  // A parenthesised name is left alone too (`if (a) = 1:`).
  if ((*a)->kind == ExprKind::Name && codes[s] == code_of(OperatorCode::LPar)) return std::nullopt;
  auto b = value_after_equal(value_pass, inner);
  if (inner) return inner;
  if (!b || at_op(OperatorCode::Equal) || at_op(OperatorCode::ColonEqual)) return std::nullopt;
  const Loc& l = (*a)->loc;
  return ParseError::make(
      l.line, l.col,
      fmt::format("cannot assign to {} here. Maybe you meant '==' instead of '='?", expression_name(**a)),
      ErrorKind::AssignTarget);
}

}  // namespace qm
