// Targets: the check and re-marking of an expression that receives a value or
// is deleted, and the direct parse of for, comprehension and with targets.

#include <fmt/format.h>

#include "parser/parser.hpp"

namespace qm {

// Names, attributes and subscripts take ctx directly. Lists, tuples and starred nodes pass it to
// everything inside and then take it themselves. Any other kind gives "cannot assign to ..." or,
// for Del, "cannot delete ...", worded with expression_name. The walk stops at the first bad
// element, so in `(a, 1) = x` the name a is already re-marked when the error for 1 returns.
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
      return ParseError::make(e->loc.line, e->loc.col,
                              fmt::format("cannot {} {}", ctx == ExprContext::Del ? "delete" : "assign to",
                                          expression_name(*e)));
  }
}

// The DepthGuard bounds the recursion through chains of stars such as `***a`.
PResult<Expr*> Parser::star_target() {
  DepthGuard guard(*this);
  if (guard.exceeded()) return std::unexpected(depth_error());
  const std::uint64_t start = pos;
  Expr* result = nullptr;
  if (eat_op(OperatorCode::Star)) {
    auto inner = star_target();
    if (!inner) return inner;
    result = arena->node<ast::Starred>(node_loc(start), *inner);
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

// A single target without a comma is returned unwrapped; with a comma, the targets form a Store
// tuple.
PResult<Expr*> Parser::star_targets() {
  const std::uint64_t start = pos;
  auto first = star_target();
  if (!first || !at_op(OperatorCode::Comma)) return first;
  ScratchList<Expr*> elts(scratch_exprs);
  elts.push(*first);
  while (eat_op(OperatorCode::Comma)) {
    const TokenKind k = peek_kind();
    const std::uint8_t c = codes[pos];
    // The loop ends at the first token that cannot begin a target, so a trailing comma, as in `for
    // a, in b`, leaves a tuple of one.
    const bool starts_target = (k == TokenKind::Name && !is_hard_keyword(c)) ||
                               c == code_of(OperatorCode::LPar) || c == code_of(OperatorCode::LSqb) ||
                               c == code_of(OperatorCode::Star);
    if (!starts_target) break;
    auto next = star_target();
    if (!next) return next;
    elts.push(*next);
  }
  Expr* tuple = arena->node<ast::Tuple>(node_loc(start), elts.finish(*arena));
  // star_target has already marked each element; this marks the tuple itself and walks the
  // elements again.
  if (auto err = set_target_context(tuple, ExprContext::Store)) {
    return std::unexpected(pass_error(std::move(*err)));
  }
  return tuple;
}

}  // namespace qm
