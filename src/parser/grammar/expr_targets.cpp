// Targets: the check and re-marking of an expression that receives a value or
// is deleted, and the direct parse of for, comprehension and with targets.

#include <algorithm>

#include <fmt/format.h>

#include "parser/grammar/mode_scopes.hpp"
#include "parser/grammar/parser.hpp"

namespace qm {

std::optional<ParseError> Parser::set_target_context(Expr* e, ExprContext ctx) {
  switch (e->kind) {
    case ExprKind::Name:
    case ExprKind::Attribute:
    case ExprKind::Subscript:
      e->ctx = ctx;
      return std::nullopt;
    case ExprKind::List:
    case ExprKind::Tuple: {
      NodeList<Expr*> elts =
          e->kind == ExprKind::List ? e->as<ast::List>().elts : e->as<ast::Tuple>().elts;
      for (Expr* elt : elts) {
        if (auto err = set_target_context(elt, ctx)) return err;
      }
      e->ctx = ctx;
      return std::nullopt;
    }
    case ExprKind::Starred:
      if (auto err = set_target_context(e->as<ast::Starred>().value, ctx)) return err;
      e->ctx = ctx;
      return std::nullopt;
    default:
      if (ctx == ExprContext::Del) {
        return ParseError::make(e->loc.line, e->loc.col, fmt::format("cannot delete {}", expression_name(*e)));
      }
      return ParseError::make(e->loc.line, e->loc.col, fmt::format("cannot assign to {}", expression_name(*e)),
                              ErrorKind::AssignTarget);
  }
}

PResult<Expr*> Parser::star_target() {
  DepthGuard guard(*this);
  if (guard.exceeded()) return std::unexpected(depth_error());
  const std::uint64_t start = pos;
  Expr* result = nullptr;
  if (eat_op(OperatorCode::Star)) {
    auto inner = star_target();
    if (!inner) return inner;
    result = arena->node<ast::Starred>(node_loc(start), {.value = *inner, .ctx = ExprContext::Load});
  } else {
    auto a = atom();
    if (!a) return a;
    auto t = trailers(*a, start);
    if (!t) return t;
    result = *t;
  }
  if (auto err = set_target_context(result, ExprContext::Store)) {
    return std::unexpected(pass_error(std::move(*err)));
  }
  return result;
}

namespace {

// The first part of a for loop's (or comprehension clause's) targets, read
// as an expression, that cannot be assigned to: a comparison whose first
// operator is `in` stands for "targets in iterable", so its left side is
// searched; any other comparison is let pass. Null when all can be.
const Expr* invalid_for_target(const Expr* e) {
  switch (e->kind) {
    case ExprKind::Name:
    case ExprKind::Attribute:
    case ExprKind::Subscript: return nullptr;
    case ExprKind::List:
    case ExprKind::Tuple: {
      const NodeList<Expr*> elts = e->kind == ExprKind::Tuple ? e->as<ast::Tuple>().elts : e->as<ast::List>().elts;
      for (const Expr* x : elts) {
        if (const Expr* bad = invalid_for_target(x)) return bad;
      }
      return nullptr;
    }
    case ExprKind::Starred: return invalid_for_target(e->as<ast::Starred>().value);
    case ExprKind::Compare: {
      const auto& c = e->as<ast::Compare>();
      if (c.ops.empty() || c.ops[0] != CmpOperator::In) return nullptr;
      return invalid_for_target(c.left);
    }
    default: return e;
  }
}

}  // namespace

PResult<Expr*> Parser::star_targets() {
  const std::uint64_t start = pos;
  auto targets = star_targets_list();
  if (second_pass && !(targets && at_keyword(KeywordCode::In))) {
    if (tier != GrammarTier::Py312 && in_comprehension(start)) {
      if (auto e = missing_in(start)) return std::unexpected(std::move(*e));
    }
    if (auto e = check_for_targets(start)) return std::unexpected(std::move(*e));
    // Nothing there that cannot be assigned to: a part of a comparison other
    // than `in` (`for f() == x in y`) is no error of the targets themselves.
    if (!targets && targets.error().kind == ErrorKind::AssignTarget) {
      return std::unexpected(invalid_syntax_here());
    }
  }
  return targets;
}

// Second pass, targets after `for` (at token `start`) that are not followed
// by `in`: read as expressions (with the second-pass rules, whose errors
// stand), the first part that cannot be assigned to.
std::optional<ParseError> Parser::check_for_targets(std::uint64_t start) {
  auto e = [&] {
    CursorScope cursor(*this);
    pos = start;
    return longest(&Parser::star_expressions);
  }();
  if (!e) {
    if (e.error().is_invalid_syntax()) return std::nullopt;
    return std::move(e.error());
  }
  const Expr* bad = invalid_for_target(*e);
  if (bad == nullptr) return std::nullopt;
  return ParseError::make(bad->loc.line, bad->loc.col, fmt::format("cannot assign to {}", expression_name(*bad)),
                          ErrorKind::AssignTarget);
}

// Whether the `for` before token `start` belongs to a comprehension (it
// follows an expression) rather than to a for statement.
bool Parser::in_comprehension(std::uint64_t start) const {
  if (start < 2) return false;
  std::uint64_t before = start - 2;  // the token before `for`
  if (codes[before] == code_of(KeywordCode::Async)) {
    if (before == 0) return false;
    --before;
  }
  const TokenKind k = kinds[before];
  if (k == TokenKind::Newline || k == TokenKind::Indent || k == TokenKind::Dedent) return false;
  const std::uint8_t c = codes[before];
  return !(k == TokenKind::Op && (c == code_of(OperatorCode::Colon) || c == code_of(OperatorCode::Semi)));
}

// From 3.13 on, a comprehension clause's variables (bitwise-or expressions
// separated by commas, a comma after the last one taken as trailing) not
// followed by `in`. 3.14 reads them with the second-pass rules, whose errors
// stand; 3.13 with the plain grammar. The message is placed, as the
// interpreters place it, on the furthest token read so far.
std::optional<ParseError> Parser::missing_in(std::uint64_t start) {
  CursorScope cursor(*this);
  PassScope pass(*this, tier == GrammarTier::Py314);
  LongestPrefixScope longest_prefix_reading(*this);
  pos = start;
  // The furthest token of this reading alone: what was read before it (the
  // variables as an expression, with rules that look further) does not count.
  const std::uint64_t saved_furthest = furthest;
  furthest = start;
  std::optional<ParseError> e;
  auto variable = [&]() {
    auto v = binary_expression(1);
    if (!v && !v.error().is_invalid_syntax()) e = std::move(v.error());
    return v.has_value();
  };
  bool parsed = variable();
  while (parsed && !e && eat_op(OperatorCode::Comma)) {
    const std::uint64_t after_comma = pos;
    if (!variable()) {
      pos = after_comma;
      break;
    }
  }
  if (parsed && !e && !at_keyword(KeywordCode::In)) {
    const Loc& at = locs[furthest];
    e = ParseError::make(at.line, at.col, "'in' expected after for-loop variables");
  }
  furthest = std::max(furthest, saved_furthest);
  return e;
}

// One target, or a Tuple of targets when a comma follows the first.
PResult<Expr*> Parser::star_targets_list() {
  const std::uint64_t start = pos;
  auto first = star_target();
  if (!first || !at_op(OperatorCode::Comma)) return first;
  ScratchList<Expr*> elts(scratch.exprs);
  elts.push(*first);
  while (eat_op(OperatorCode::Comma)) {
    const TokenKind k = peek_kind();
    const std::uint8_t c = codes[pos];
    const bool starts_target = (k == TokenKind::Name && !is_hard_keyword(c)) ||
                               c == code_of(OperatorCode::LPar) || c == code_of(OperatorCode::LSqb) ||
                               c == code_of(OperatorCode::Star);
    if (!starts_target) break;
    auto next = star_target();
    if (!next) return next;
    elts.push(*next);
  }
  Expr* tuple =
      arena->node<ast::Tuple>(node_loc(start), {.elts = elts.finish(*arena), .ctx = ExprContext::Load});
  if (auto err = set_target_context(tuple, ExprContext::Store)) {
    return std::unexpected(pass_error(std::move(*err)));
  }
  return tuple;
}

}  // namespace qm
