// The with statement (both item forms) and the try statement with its except,
// except*, else and finally clauses.

#include <fmt/format.h>

#include "parser/grammar/mode_scopes.hpp"
#include "parser/grammar/stmt_support.hpp"

namespace qm {

using namespace stmt;

PResult<Stmt*> Parser::with_stmt(std::uint64_t start, bool is_async) {
  if (!at_keyword(KC::With)) return std::unexpected(invalid_syntax_here());
  const std::uint64_t w = advance();
  NodeList<WithItem*> items;
  bool parenthesised = false;
  if (at_op(OC::LPar)) {
    // First try "(" items [","] ")" ":"; when that fails the "(" starts an
    // ordinary expression of the plain form.
    const std::uint64_t open = advance();
    ScratchList<WithItem*> attempt(scratch_with_items);
    for (;;) {
      auto item = with_item();
      if (!item) {
        // A second-pass error of an item (a target that cannot be assigned
        // to) stands; a plain failure lets "(" start an expression instead.
        if (!item.error().is_invalid_syntax()) return std::unexpected(std::move(item.error()));
        break;
      }
      attempt.push(*item);
      if (!eat_op(OC::Comma) || at_op(OC::RPar)) {
        const bool closed = eat_op(OC::RPar);
        parenthesised = closed && at_op(OC::Colon);
        if (closed && second_pass && peek_kind() == TokenKind::Newline) {
          return std::unexpected(error_here("expected ':'"));
        }
        break;
      }
    }
    if (parenthesised) {
      items = attempt.finish(*arena);
    } else {
      pos = open;
    }
  }
  if (!parenthesised) {
    ScratchList<WithItem*> plain(scratch_with_items);
    do {
      QM_STMT_TRY(item, with_item());
      plain.push(item);
    } while (eat_op(OC::Comma));
    items = plain.finish(*arena);
  }
  QM_STMT_CHECK(expect_colon(false));
  QM_STMT_TRY(body, block("'with' statement", w));
  const Loc loc = statement_loc(start);
  if (is_async) {
    return arena->node<ast::AsyncWith>(loc, {.items = items, .body = body, .type_comment = nullptr});
  }
  return arena->node<ast::With>(loc, {.items = items, .body = body, .type_comment = nullptr});
}

PResult<WithItem*> Parser::with_item() {
  QM_STMT_TRY(context, expression());
  if (!at_keyword(KC::As)) return arena->make<WithItem>({.context_expr = context, .optional_vars = nullptr});
  const std::uint64_t as = advance();
  const std::uint64_t target_start = pos;
  auto ends_item = [&] { return at_op(OC::Comma) || at_op(OC::RPar) || at_op(OC::Colon); };
  const bool header_without_colon_counts = second_pass;
  {
    // The target counts only before a ",", ")" or ":" (in the second pass also
    // before the Newline of a header without its ":").
    const FirstPassScope plain(*this);
    auto target = star_target();
    if (target && (ends_item() || (header_without_colon_counts && peek_kind() == TokenKind::Newline))) {
      return arena->make<WithItem>({.context_expr = context, .optional_vars = *target});
    }
  }
  if (second_pass) {
    // Any expression there before a ",", ")" or ":" is a target that cannot
    // be assigned to; the expression's own errors come first.
    pos = target_start;
    auto e = expression();
    if (!e && !e.error().is_invalid_syntax()) return std::unexpected(std::move(e.error()));
    if (e && ends_item()) {
      if (auto err = set_target_context(*e, ExprContext::Store)) return std::unexpected(std::move(*err));
    }
  }
  // Otherwise the item is the expression alone, and the statement fails at the `as`.
  pos = as;
  return arena->make<WithItem>({.context_expr = context, .optional_vars = nullptr});
}

PResult<Stmt*> Parser::try_stmt() {
  const std::uint64_t t = advance();
  if (!eat_op(OC::Colon)) return std::unexpected(error_here("expected ':'"));
  QM_STMT_TRY(body, block("'try' statement", t));
  if (second_pass && peek_kind() == TokenKind::Indent) {
    // A body on the header's line followed by an indented line: no handler
    // can follow, and the interpreters report it at the indentation's end, as
    // an unexpected indent is.
    touch();
    const Loc& at = locs[pos];
    return std::unexpected(ParseError::at_offset(at.line, at.end_col, "expected 'except' or 'finally' block"));
  }

  ScratchList<ExceptHandler*> handlers(scratch_handlers);
  bool star_seen = false;
  bool first_star = false;
  while (at_keyword(KC::Except)) {
    const bool star = code_ahead(1) == code_of(OC::Star);
    if (star) {
      // `except*` needs at least one type; every interpreter refuses a bare one.
      const std::uint64_t after = std::min<std::uint64_t>(pos + 2, last_index());
      touch_at(after);
      if ((kinds[after] == TokenKind::Op && codes[after] == code_of(OC::Colon)) ||
          kinds[after] == TokenKind::Newline) {
        pos = after;
        return std::unexpected(pass_error(error_here("expected one or more exception types")));
      }
    }
    if (handlers.empty()) {
      first_star = star;
    } else if (star != first_star) {
      // Every interpreter refuses a try statement that mixes the two kinds.
      return std::unexpected(pass_error(error_here("cannot have both 'except' and 'except*' on the same 'try'")));
    }
    star_seen = star_seen || star;
    QM_STMT_TRY(handler, except_clause(star_seen));
    handlers.push(handler);
  }

  NodeList<Stmt*> orelse;
  std::uint64_t else_at = 0;
  const bool has_else = at_keyword(KC::Else);
  if (has_else) {
    else_at = advance();
    if (!eat_op(OC::Colon)) return std::unexpected(error_here("expected ':'"));
    QM_STMT_TRY(b, block("'else' statement", else_at));
    orelse = b;
  }

  NodeList<Stmt*> finalbody;
  bool has_finally = false;
  if (at_keyword(KC::Finally)) {
    if (handlers.empty() && has_else) {
      // try/else/finally without an except clause: refused by every interpreter,
      // which reports it at the `else`.
      pos = else_at;
      return std::unexpected(pass_error(error_here("expected 'except' or 'finally' block")));
    }
    const std::uint64_t f = advance();
    QM_STMT_CHECK(expect_colon(true));
    QM_STMT_TRY(b, block("'finally' statement", f));
    finalbody = b;
    has_finally = true;
  }

  if (handlers.empty() && !has_finally) {
    return std::unexpected(pass_error(error_here("expected 'except' or 'finally' block")));
  }
  const Loc loc = statement_loc(t);
  NodeList<ExceptHandler*> list = handlers.finish(*arena);
  if (star_seen) {
    return arena->node<ast::TryStar>(
        loc, {.body = body, .handlers = list, .orelse = orelse, .finalbody = finalbody});
  }
  return arena->node<ast::Try>(loc, {.body = body, .handlers = list, .orelse = orelse, .finalbody = finalbody});
}

PResult<ExceptHandler*> Parser::except_clause(bool star_seen) {
  const std::uint64_t e = advance();
  const bool star = eat_op(OC::Star);
  Expr* type = nullptr;
  std::optional<SmallStr> name;
  if (second_pass && !star && peek_kind() == TokenKind::Newline) return std::unexpected(error_here("expected ':'"));
  if (!at_op(OC::Colon)) {
    const std::uint64_t type_start = pos;
    QM_STMT_TRY(first, expression());
    type = first;
    if (at_op(OC::Comma)) {
      if (tier != GrammarTier::Py314) return std::unexpected(invalid_except_types(first->loc));
      // Unparenthesised types: refused when an `as` follows at bracket depth 0.
      // The scan looks ahead without raising `furthest`: the interpreters read
      // up to that `as`, or only as far as the types parse.
      std::uint32_t brackets = 0;
      for (std::uint64_t i = pos; i < kinds.size(); ++i) {
        const TokenKind k = kinds[i];
        if (k == TokenKind::Newline || k == TokenKind::EndOfFile) break;
        const std::uint8_t code = codes[i];
        if (k == TokenKind::Op) {
          if (code == code_of(OC::Colon) && brackets == 0) break;
          if (code == code_of(OC::LPar) || code == code_of(OC::LSqb) || code == code_of(OC::LBrace)) {
            ++brackets;
          } else if ((code == code_of(OC::RPar) || code == code_of(OC::RSqb) || code == code_of(OC::RBrace)) &&
                     brackets > 0) {
            --brackets;
          }
        } else if (k == TokenKind::Name && code == code_of(KC::As) && brackets == 0) {
          touch_at(i);
          return std::unexpected(invalid_except_types(first->loc));
        }
      }
      ScratchList<Expr*> elts(scratch.exprs);
      elts.push(first);
      while (eat_op(OC::Comma) && !at_op(OC::Colon)) {
        QM_STMT_TRY(next, expression());
        elts.push(next);
      }
      type = arena->node<ast::Tuple>(node_loc(type_start),
                                     {.elts = elts.finish(*arena), .ctx = ExprContext::Load});
    } else if (eat_keyword(KC::As)) {
      if (tier == GrammarTier::Py314 && !(at_plain_name() && ((kind_ahead(1) == TokenKind::Op && code_ahead(1) == code_of(OC::Colon)) ||
                                                              kind_ahead(1) == TokenKind::Newline))) {
        if (!second_pass) return std::unexpected(invalid_syntax_here());
        return std::unexpected(invalid_except_target(star_seen));
      }
      QM_STMT_TRY(id, identifier());
      name = std::move(id.first);
    }
  }
  QM_STMT_CHECK(expect_colon(false));
  QM_STMT_TRY(body, block(star ? "'except*' statement" : "'except' statement", e));
  return arena->make<ExceptHandler>(
      {.loc = statement_loc(e), .type = type, .name = std::move(name), .body = body});
}

ParseError Parser::invalid_except_types(Loc first) {
  const Loc comma = locs[pos];
  ParseError plain = ParseError::invalid_syntax(comma.line, comma.col);
  if (!second_pass) return plain;
  const std::uint64_t saved = pos;
  auto shape_matches = [&]() {
    advance();
    if (!expression()) return false;
    while (at_op(OC::Comma)) {
      advance();
      if (at_op(OC::Colon) || at_keyword(KC::As)) break;
      if (!expression()) return false;
    }
    if (eat_keyword(KC::As)) {
      if (peek_kind() != TokenKind::Name) return false;
      advance();
    } else if (tier == GrammarTier::Py314) {
      return false;
    }
    return at_op(OC::Colon);
  };
  const bool matches = shape_matches();
  pos = saved;
  if (!matches) return plain;
  return ParseError::make(first.line, first.col,
                          tier == GrammarTier::Py314 ? "multiple exception types must be parenthesized when using 'as'"
                                                     : "multiple exception types must be parenthesized");
}

}  // namespace qm
