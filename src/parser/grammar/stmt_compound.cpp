// Compound statements: class and function definitions, if/elif/else, while,
// for, and the pieces every compound statement shares (the header's ":", the
// block, the else clause and where the statement ends).

#include <fmt/format.h>

#include "parser/grammar/mode_scopes.hpp"
#include "parser/grammar/stmt_support.hpp"

namespace qm {

using namespace stmt;

PResult<void> Parser::expect_colon(bool strict) {
  if (eat_op(OC::Colon)) return {};
  if (strict || (second_pass && peek_kind() == TokenKind::Newline)) {
    return std::unexpected(error_here("expected ':'"));
  }
  return std::unexpected(invalid_syntax_here());
}

PResult<NodeList<Stmt*>> Parser::block(std::string_view description, std::uint64_t keyword) {
  DepthGuard guard(*this, 1, block_stack_levels(keyword));
  if (guard.exceeded()) return std::unexpected(depth_error());
  ScratchList<Stmt*> body(scratch.stmts);
  if (peek_kind() == TokenKind::Newline) {
    advance();
    if (peek_kind() != TokenKind::Indent) {
      return std::unexpected(pass_error(error_here(fmt::format(
          "expected an indented block after {} on line {}", description, at_checked(locs, keyword).line))));
    }
    advance();
    for (;;) {
      const TokenKind k = peek_kind();
      if (k == TokenKind::Dedent) {
        advance();
        break;
      }
      if (k == TokenKind::EndOfFile) break;
      // Statements append to the scratch stack directly, above this list's base.
      QM_STMT_CHECK(statement(scratch.stmts));
    }
    return body.finish(*arena);
  }
  QM_STMT_CHECK(simple_statements(scratch.stmts));
  return body.finish(*arena);
}

std::uint32_t Parser::block_stack_levels(std::uint64_t keyword) const {
  switch (static_cast<KC>(at_checked(codes, keyword))) {
    case KC::If:
    case KC::While:
    case KC::For:
    case KC::With:
    case KC::Try:
      return interpreter_stack::BLOCK;
    case KC::Def:
    case KC::Class:
    case KC::Else:
    case KC::Elif:
    case KC::Finally:
      return interpreter_stack::DEFINITION_BLOCK;
    default:
      // except handlers, match cases and anything else: the largest.
      return interpreter_stack::HANDLER_BLOCK;
  }
}

PResult<NodeList<Stmt*>> Parser::else_block() {
  if (!at_keyword(KC::Else)) return NodeList<Stmt*>{};
  const std::uint64_t e = advance();
  if (!eat_op(OC::Colon)) return std::unexpected(error_here("expected ':'"));
  return block("'else' statement", e);
}

Loc Parser::last_token_loc() const {
  for (std::uint64_t i = pos; i > 0; --i) {
    const TokenKind k = kinds[i - 1];
    if (k != TokenKind::Newline && k != TokenKind::Indent && k != TokenKind::Dedent) return locs[i - 1];
  }
  return Loc{};
}

Loc Parser::statement_loc(std::uint64_t first) const {
  const Loc& a = at_checked(locs, first);
  const Loc b = last_token_loc();
  return Loc{a.line, a.col, b.end_line, b.end_col};
}

PResult<Stmt*> Parser::class_def(NodeList<Expr*> decorators) {
  const std::uint64_t c = advance();
  QM_STMT_TRY(name, identifier());
  QM_STMT_TRY(params, type_params());
  CallArguments arguments;
  if (at_op(OC::LPar)) {
    // A class header takes no bare generator expression (`class A(x for x in y)`),
    // unlike a call; one wrapped in its own parentheses is an ordinary base.
    // The interpreters stop at its `for`, having read no further, unless
    // (second pass) a comma follows its for clauses: the header's arguments are
    // then read as a call's, where the generator wants its own parentheses.
    StackGuard header(*this, interpreter_stack::HEADER_BRACKET);
    if (header.exceeded()) return std::unexpected(depth_error());
    const std::uint64_t open = advance();
    if (named_expression() && (at_keyword(KC::For) || at_keyword(KC::Async))) {
      const std::uint64_t clauses = pos;
      const bool comma_after = second_pass && comprehension_clauses() && at_op(OC::Comma);
      pos = clauses;
      if (!comma_after) return std::unexpected(invalid_syntax_here());
    }
    pos = open;
    QM_STMT_TRY(a, call_arguments());
    arguments = a;
  }
  QM_STMT_CHECK(expect_colon(false));
  QM_STMT_TRY(body, block("class definition", c));
  return arena->node<ast::ClassDef>(statement_loc(c), {.name = std::move(name.first),
                                                       .bases = arguments.args,
                                                       .keywords = arguments.keywords,
                                                       .body = body,
                                                       .decorator_list = decorators,
                                                       .type_params = params});
}

namespace {

template <class Def>
Stmt* make_function(Arena& arena, Loc loc, SmallStr name, Arguments* args, NodeList<Stmt*> body,
                    NodeList<Expr*> decorators, Expr* returns, NodeList<TypeParam*> params) {
  return arena.node<Def>(loc, {.name = std::move(name),
                               .args = args,
                               .body = body,
                               .decorator_list = decorators,
                               .returns = returns,
                               .type_comment = nullptr,
                               .type_params = params});
}

}  // namespace

PResult<Stmt*> Parser::function_def(std::uint64_t start, bool is_async, NodeList<Expr*> decorators) {
  if (!at_keyword(KC::Def)) return std::unexpected(invalid_syntax_here());
  const std::uint64_t d = advance();
  QM_STMT_TRY(name, identifier());
  QM_STMT_TRY(params, type_params());
  if (!eat_op(OC::LPar)) {
    // From 3.13 on the interpreters give this message in the second pass only,
    // so an earlier statement's second-pass error comes first.
    ParseError e = error_here("expected '('");
    return std::unexpected(tier == GrammarTier::Py312 ? std::move(e) : pass_error(std::move(e)));
  }
  QM_STMT_TRY(args, parameters(false));
  QM_STMT_CHECK(expect_op(OC::RPar));
  Expr* returns = nullptr;
  if (at_op(OC::RArrow)) {
    const std::uint64_t arrow = advance();
    auto r = expression();
    if (r) {
      returns = *r;
    } else if (r.error().is_invalid_syntax()) {
      // From 3.13 on the first pass fails here, so that the second pass's
      // rules find the annotation's own error before the missing ":".
      if (!second_pass && tier != GrammarTier::Py312) return std::unexpected(std::move(r.error()));
      // As in the interpreters' grammar the annotation is the longest
      // expression that parses there, and the ":" is expected after it; with
      // none, after the function's ")".
      const FirstPassScope first_pass(*this);
      pos = arrow + 1;
      auto prefix = longest(&Parser::expression);
      if (prefix) {
        returns = *prefix;
      } else {
        pos = arrow;
      }
    } else {
      return std::unexpected(std::move(r.error()));
    }
  }
  QM_STMT_CHECK(expect_colon(true));
  QM_STMT_TRY(body, block("function definition", d));
  const Loc loc = statement_loc(start);
  if (is_async) {
    return make_function<ast::AsyncFunctionDef>(*arena, loc, std::move(name.first), args, body, decorators,
                                                returns, params);
  }
  return make_function<ast::FunctionDef>(*arena, loc, std::move(name.first), args, body, decorators, returns,
                                         params);
}

PResult<Stmt*> Parser::if_stmt() {
  // An elif chain nests one If per branch, each deeper in the interpreter's
  // parser stack too.
  const bool elif = at_keyword(KC::Elif);
  DepthGuard guard(*this, 1, elif ? interpreter_stack::ELIF : 0, elif ? elif_levels : 1);
  if (guard.exceeded()) return std::unexpected(depth_error());
  const std::uint64_t kw = pos;
  const std::string_view description = at_keyword(KC::Elif) ? "'elif' statement" : "'if' statement";
  advance();
  if (second_pass) {
    if (auto e = check_misplaced_assignment(false)) return std::unexpected(std::move(*e));
  }
  QM_STMT_TRY(test, named_expression());
  QM_STMT_CHECK(expect_colon(false));
  QM_STMT_TRY(body, block(description, kw));
  NodeList<Stmt*> orelse;
  if (at_keyword(KC::Elif)) {
    QM_STMT_TRY(branch, if_stmt());
    orelse = arena->make_list({branch});
  } else {
    QM_STMT_TRY(e, else_block());
    orelse = e;
  }
  return arena->node<ast::If>(statement_loc(kw), {.test = test, .body = body, .orelse = orelse});
}

PResult<Stmt*> Parser::while_stmt() {
  const std::uint64_t w = advance();
  if (second_pass) {
    if (auto e = check_misplaced_assignment(false)) return std::unexpected(std::move(*e));
  }
  QM_STMT_TRY(test, named_expression());
  QM_STMT_CHECK(expect_colon(false));
  QM_STMT_TRY(body, block("'while' statement", w));
  QM_STMT_TRY(orelse, else_block());
  return arena->node<ast::While>(statement_loc(w), {.test = test, .body = body, .orelse = orelse});
}

PResult<Stmt*> Parser::for_stmt(std::uint64_t start, bool is_async) {
  if (!at_keyword(KC::For)) return std::unexpected(invalid_syntax_here());
  const std::uint64_t f = advance();
  QM_STMT_TRY(target, star_targets());
  if (!eat_keyword(KC::In)) return std::unexpected(invalid_syntax_here());
  QM_STMT_TRY(iter, star_expressions());
  QM_STMT_CHECK(expect_colon(false));
  QM_STMT_TRY(body, block("'for' statement", f));
  QM_STMT_TRY(orelse, else_block());
  const Loc loc = statement_loc(start);
  if (is_async) {
    return arena->node<ast::AsyncFor>(
        loc, {.target = target, .iter = iter, .body = body, .orelse = orelse, .type_comment = nullptr});
  }
  return arena->node<ast::For>(
      loc, {.target = target, .iter = iter, .body = body, .orelse = orelse, .type_comment = nullptr});
}

}  // namespace qm
