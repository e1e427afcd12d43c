// Statement dispatch, decorators, and the simple statements of a line: assert,
// break, continue, pass, del, global, nonlocal, import, from-import, raise,
// return, type aliases, expression statements and the three assignments.

#include <algorithm>
#include <span>

#include <fmt/format.h>

#include "parser/grammar/mode_scopes.hpp"
#include "parser/literals/literals.hpp"
#include "parser/grammar/stmt_support.hpp"

namespace qm {

using namespace stmt;

namespace {

// Maps the code of an augmented-assignment token to the binary operator it applies; any other code
// gives nullopt, which is how expression_statement tells an augmented assignment from every other
// operator after its first expression.
std::optional<BinaryOperator> augmented_operator(std::uint8_t code) {
  switch (static_cast<OC>(code)) {
    case OC::PlusEqual: return BinaryOperator::Add;
    case OC::MinusEqual: return BinaryOperator::Sub;
    case OC::StarEqual: return BinaryOperator::Mult;
    case OC::SlashEqual: return BinaryOperator::Div;
    case OC::PercentEqual: return BinaryOperator::Mod;
    case OC::AmperEqual: return BinaryOperator::BitAnd;
    case OC::VBarEqual: return BinaryOperator::BitOr;
    case OC::CircumflexEqual: return BinaryOperator::BitXor;
    case OC::LeftShiftEqual: return BinaryOperator::LShift;
    case OC::RightShiftEqual: return BinaryOperator::RShift;
    case OC::DoubleStarEqual: return BinaryOperator::Pow;
    case OC::DoubleSlashEqual: return BinaryOperator::FloorDiv;
    case OC::AtEqual: return BinaryOperator::MatMult;
    default: return std::nullopt;
  }
}

// The first Starred inside the tuples and lists of a del target.
const Expr* find_starred(const Expr* e) {
  // A Starred is returned as it stands, without looking inside. Only Tuple and List are descended
  // into; for any other kind elts stays empty, so the loop ends at once and the result is null.
  // Example: `del (a, [b, *c])` recurses Tuple, then List, and returns `*c`.
  if (e->kind == ExprKind::Starred) return e;
  NodeList<Expr*> elts;
  if (e->kind == ExprKind::Tuple) {
    elts = e->as<ast::Tuple>().elts;
  } else if (e->kind == ExprKind::List) {
    elts = e->as<ast::List>().elts;
  }
  for (const Expr* x : elts) {
    if (const Expr* s = find_starred(x)) return s;
  }
  return nullptr;
}

// The first element of a del statement's targets that cannot be deleted, in
// source order (the Starred itself for a starred element); null when all can.
const Expr* first_undeletable(const Expr* e) {
  // Names, attributes and subscripts are deletable leaves. Tuples and lists recurse depth-first,
  // so the leftmost bad element wins. Every other kind, Starred included, is itself the answer.
  // Example: `del a, f(), b[0]` returns the call `f()`.
  switch (e->kind) {
    case ExprKind::Name:
    case ExprKind::Attribute:
    case ExprKind::Subscript: return nullptr;
    case ExprKind::Tuple:
    case ExprKind::List: {
      const NodeList<Expr*> elts = e->kind == ExprKind::Tuple ? e->as<ast::Tuple>().elts : e->as<ast::List>().elts;
      for (const Expr* x : elts) {
        if (const Expr* bad = first_undeletable(x)) return bad;
      }
      return nullptr;
    }
    default: return e;
  }
}

// These are the only three kinds that an annotated or augmented assignment accepts as its target;
// tuples, lists and starred expressions are refused.
bool is_single_target(const Expr* e) {
  return e->kind == ExprKind::Name || e->kind == ExprKind::Attribute || e->kind == ExprKind::Subscript;
}

// The features a `from __future__ import` may name.
constexpr std::string_view FUTURE_FEATURES[] = {
    "nested_scopes",  "generators",     "division",       "absolute_import", "with_statement",
    "print_function", "unicode_literals", "barry_as_FLUFL", "generator_stop",  "annotations",
};

// From 3.14 on the parser refuses a future import at the start of the module
// (after the docstring, if any) that names no known feature. The first such
// name, or null.
const Alias* unknown_future_feature(std::span<Stmt* const> body) {
  // i skips a leading string-constant expression statement (the docstring), so the scan starts at
  // the first statement after it.
  std::size_t i = 0;
  if (!body.empty() && body[0]->kind == StmtKind::Expr) {
    const Expr* v = body[0]->as<ast::ExprStmt>().value;
    if (v->kind == ExprKind::Constant && v->as<ast::Constant>().value.is_str()) i = 1;
  }
  // Only an unbroken run of from-imports is scanned. The first statement of another kind ends the
  // run, and so does a relative import or an import from any module other than __future__.
  for (; i < body.size() && body[i]->kind == StmtKind::ImportFrom; ++i) {
    const auto& f = body[i]->as<ast::ImportFrom>();
    if (f.level != 0 || !f.module || f.module->as_str() != "__future__") break;
    for (const Alias* a : f.names) {
      // Returns the first alias, in source order, whose name is not in FUTURE_FEATURES; the "*"
      // alias of `from __future__ import *` matches no feature either.
      if (std::ranges::find(FUTURE_FEATURES, a->name.as_str()) == std::end(FUTURE_FEATURES)) return a;
    }
  }
  return nullptr;
}

}  // namespace

// Parses one statement at pos and appends its node or nodes to out: one node for a compound
// statement, possibly several for a line of simple statements.
PResult<void> Parser::statement(std::vector<Stmt*>& out) {
  const TokenKind k = peek_kind();
  // An Indent token where a statement should begin is reported at that token's end column, with
  // the Indentation error kind.
  if (k == TokenKind::Indent) {
    const Loc& at = locs[pos];
    return std::unexpected(ParseError::at_offset(at.line, at.end_col, "unexpected indent", ErrorKind::Indentation));
  }
  // r starts as a successful null. A null value (not an error) means no compound keyword matched,
  // so the line is read as simple statements.
  PResult<Stmt*> r = nullptr;
  if (k == TokenKind::Op && codes[pos] == code_of(OC::At)) {
    r = decorated();
  } else if (k == TokenKind::Name) {
    // start is the index of the statement's first token, the `async` when there is one, so the
    // node's location covers that keyword.
    const std::uint64_t start = pos;
    switch (static_cast<KC>(codes[pos])) {
      // After `async` only def, for or with may follow; any other token is invalid syntax at the
      // token after `async`.
      case KC::Async: {
        advance();
        if (peek_kind() != TokenKind::Name) return std::unexpected(invalid_syntax_here());
        switch (static_cast<KC>(codes[pos])) {
          case KC::Def: r = function_def(start, true, {}); break;
          case KC::For: r = for_stmt(start, true); break;
          case KC::With: r = with_stmt(start, true); break;
          default: return std::unexpected(invalid_syntax_here());
        }
        break;
      }
      case KC::Class: r = class_def({}); break;
      case KC::Def: r = function_def(start, false, {}); break;
      case KC::For: r = for_stmt(start, false); break;
      case KC::If: r = if_stmt(); break;
      case KC::Try: r = try_stmt(); break;
      case KC::While: r = while_stmt(); break;
      case KC::With: r = with_stmt(start, false); break;
      case KC::Match: r = match_stmt(); break;
      // Any other name, a plain identifier or a keyword such as return or import, leaves r null
      // for the simple-statement path.
      default: break;
    }
  }
  if (!r) return std::unexpected(std::move(r.error()));
  if (*r == nullptr) {
    if (auto done = simple_statements(out); !done) return done;
  } else {
    out.push_back(*r);
  }
  // Runs only at tier 3.14, in the first pass and at module level (depth 0), after each top-level
  // statement; check_future_features does nothing until the text has ended.
  if (tier == GrammarTier::Py314 && !second_pass && depth == 0) return check_future_features(out);
  return {};
}


// Reads one or more `@expr NEWLINE` lines and then hands the decorators to class_def or
// function_def. The list builds up in scratch storage and is copied into the arena by finish.
PResult<Stmt*> Parser::decorated() {
  ScratchList<Expr*> decorators(scratch.exprs);
  while (eat_op(OC::At)) {
    // In the second pass a misplaced "=" in the decorator is looked for before the decorator is
    // parsed, so that specific message wins over a plain syntax error.
    if (second_pass) {
      if (auto e = check_misplaced_assignment(false)) return std::unexpected(std::move(*e));
    }
    QM_STMT_TRY(d, named_expression());
    decorators.push(d);
    if (peek_kind() != TokenKind::Newline) return std::unexpected(invalid_syntax_here());
    advance();
  }
  // After the decorators only class, def or async def may follow. start is taken before `async`,
  // so the function's location includes it.
  if (at_keyword(KC::Class)) return class_def(decorators.finish(*arena));
  const std::uint64_t start = pos;
  const bool is_async = eat_keyword(KC::Async);
  if (!at_keyword(KC::Def)) return std::unexpected(invalid_syntax_here());
  return function_def(start, is_async, decorators.finish(*arena));
}

// Reads a ";"-separated line of simple statements up to its Newline. Each statement first tries
// the token-pattern fast path, then the full small_statement rules.
PResult<void> Parser::simple_statements(std::vector<Stmt*>& out) {
  for (;;) {
    Stmt* s = simple_assignment();
    if (s == nullptr) {
      QM_STMT_TRY(parsed, small_statement());
      s = parsed;
    }
    out.push_back(s);
    // A trailing ";" before the Newline or the end of file is allowed: `x = 1;` ends the loop with
    // one statement.
    if (!eat_op(OC::Semi)) break;
    const TokenKind k = peek_kind();
    if (k == TokenKind::Newline || k == TokenKind::EndOfFile) break;
  }
  const TokenKind k = peek_kind();
  // The Newline is consumed. At the end of file there is none to consume, and any other token here
  // means the statement did not end where it should.
  if (k == TokenKind::Newline) {
    advance();
    return {};
  }
  if (k == TokenKind::EndOfFile) return {};
  return std::unexpected(invalid_syntax_here());
}

// Dispatches on the keyword at pos. A token that is not a Name, such as an operator, number or
// string, always begins an expression statement.
PResult<Stmt*> Parser::small_statement() {
  const std::uint64_t start = pos;
  if (peek_kind() != TokenKind::Name) return expression_statement();
  switch (static_cast<KC>(codes[pos])) {
    // In `assert test, msg` the message is optional and is read only after a comma.
    case KC::Assert: {
      advance();
      QM_STMT_TRY(test, expression());
      Expr* msg = nullptr;
      if (eat_op(OC::Comma)) {
        QM_STMT_TRY(m, expression());
        msg = m;
      }
      return arena->node<ast::Assert>(node_loc(start), {.test = test, .msg = msg});
    }
    case KC::Break: advance(); return arena->node<ast::Break>(node_loc(start));
    case KC::Continue: advance(); return arena->node<ast::Continue>(node_loc(start));
    case KC::Pass: advance(); return arena->node<ast::Pass>(node_loc(start));
    case KC::Del: {
      advance();
      // In the second pass the whole target list is first read as one expression, so an
      // undeletable or starred target gets its specific error before the primary-by-primary
      // reading below.
      if (second_pass) {
        if (auto e = invalid_del_targets()) return std::unexpected(std::move(*e));
      }
      ScratchList<Expr*> targets(scratch.exprs);
      for (;;) {
        // A target is a primary: nothing past its trailers is read, so a
        // statement such as `del a + .b` fails at the operator.
        const std::uint64_t target_start = pos;
        QM_STMT_TRY(a, atom());
        QM_STMT_TRY(t, trailers(a, target_start));
        // Sets the Del context on the target; an expression that cannot take it reports its own
        // error through pass_error.
        if (auto e = set_target_context(t, ExprContext::Del)) return std::unexpected(pass_error(std::move(*e)));
        if (const Expr* star = find_starred(t)) {
          // A starred element cannot be deleted (`del (*a,)`, `del [*a]`).
          return std::unexpected(
              pass_error(ParseError::make(star->loc.line, star->loc.col, "cannot delete starred")));
        }
        targets.push(t);
        // A trailing comma is allowed: the loop stops when the token after the comma cannot begin
        // an expression, so `del a,` holds one target.
        if (!eat_op(OC::Comma) || !can_begin_expression(pos)) break;
      }
      return arena->node<ast::Delete>(node_loc(start), {.targets = targets.finish(*arena)});
    }
    case KC::Global:
    case KC::Nonlocal: {
      // global and nonlocal share the parsing of the name list and differ only in the node built.
      // At least one identifier is required, and the names are comma-separated with no trailing
      // comma.
      const bool global = codes[pos] == code_of(KC::Global);
      advance();
      std::vector<SmallStr> names;
      do {
        QM_STMT_TRY(id, identifier());
        names.push_back(std::move(id.first));
      } while (eat_op(OC::Comma));
      NodeList<SmallStr> list = arena->make_list(std::move(names));
      if (global) return arena->node<ast::Global>(node_loc(start), {.names = list});
      return arena->node<ast::Nonlocal>(node_loc(start), {.names = list});
    }
    case KC::Import: return import_name();
    case KC::From: return import_from();
    case KC::Raise: {
      advance();
      Expr* exc = nullptr;
      Expr* cause = nullptr;
      // A bare `raise` has neither an exception nor a cause. A `from` clause is looked for only
      // after an exception expression.
      if (can_begin_expression(pos)) {
        QM_STMT_TRY(e, expression());
        exc = e;
        if (eat_keyword(KC::From)) {
          QM_STMT_TRY(c, expression());
          cause = c;
        }
      }
      return arena->node<ast::Raise>(node_loc(start), {.exc = exc, .cause = cause});
    }
    case KC::Return: {
      advance();
      Expr* value = nullptr;
      // A bare `return` leaves value null; otherwise the value may be a starred tuple, as in
      // `return *a, b`.
      if (can_begin_expression(pos)) {
        QM_STMT_TRY(v, star_expressions());
        value = v;
      }
      return arena->node<ast::Return>(node_loc(start), {.value = value});
    }
    case KC::Type:
      // `type` starts an alias only when a name that is not a hard keyword follows and then "=" or
      // "[". The min keeps the lookahead index within the tokens. Example: `type X = int` is an
      // alias, while `type = 3` and `type(x)` fall through to an expression statement.
      if (kind_ahead(1) == TokenKind::Name && !is_hard_keyword(codes[std::min(pos + 1, last_index())])) {
        const std::uint8_t after = code_ahead(2);
        if (after == code_of(OC::Equal) || after == code_of(OC::LSqb)) {
          // The interpreters try an assignment before a type alias: its rules
          // read `type` as a name and what follows it as an expression
          // (`X[T = int]` there is a misplaced "="), also where the alias
          // itself would parse.
          if (second_pass) {
            if (auto e = check_misplaced_assignment(true)) return std::unexpected(std::move(*e));
          }
          return type_alias();
        }
      }
      return expression_statement();
    default: return expression_statement();
  }
}

// Fast path for a lone `name = name` or `name = number` that ends at a Newline or ";". Any other
// shape returns null without moving pos, so the full rules run.
Stmt* Parser::simple_assignment() {
  const std::uint64_t at = pos;
  // Skipped in the second pass, while longest_prefix is set, while tokens are masked, or when at +
  // 3 would pass the last index, since the tokens at at + 1 to at + 3 are read below.
  if (second_pass || longest_prefix || masked_tokens != 0 || at + 3 > last_index()) return nullptr;
  // Plain names (no keyword, soft or hard), "=", a plain name or a number, and the end.
  if (kinds[at] != TokenKind::Name || codes[at] != 0 || codes[at + 1] != code_of(OC::Equal)) return nullptr;
  const TokenKind value_kind = kinds[at + 2];
  if (value_kind != TokenKind::Number && (value_kind != TokenKind::Name || codes[at + 2] != 0)) return nullptr;
  // Only a Newline or a ";" may follow the value, so `x = y + 1` and `x = f(1)` are left to the
  // full rules.
  if (kinds[at + 3] != TokenKind::Newline && codes[at + 3] != code_of(OC::Semi)) return nullptr;
  std::optional<ConstantValue> number;
  if (value_kind == TokenKind::Number) {
    // A number that does not parse returns null before any node is built and before pos moves.
    auto parsed = parse_number(text_of(at + 2));
    if (!parsed) return nullptr;  // the rules report it
    number.emplace(std::move(*parsed));
  }
  Expr* target = arena->node<ast::Name>(locs[at], {.id = name_text(at), .ctx = ExprContext::Store});
  Expr* value = number
                    ? static_cast<Expr*>(arena->node<ast::Constant>(
                          locs[at + 2], {.value = std::move(*number), .kind_u = false}))
                    : arena->node<ast::Name>(locs[at + 2], {.id = name_text(at + 2), .ctx = ExprContext::Load});
  // The rules look at the token after the value (for an operator or a trailer).
  touch_at(at + 3);
  // pos is left on the Newline or ";" at at + 3, so simple_statements consumes it as it does after
  // any other statement.
  pos = at + 3;
  return arena->node<ast::Assign>(node_loc(at),
                                  {.targets = arena->make_list(std::span<Expr* const>(&target, 1)),
                                   .value = value,
                                   .type_comment = nullptr});
}

// Parses an expression and then decides by the operator that follows: ":" makes an AnnAssign, an
// augmented operator an AugAssign, "=" a chain of Assign targets, and anything else a plain
// expression statement.
PResult<Stmt*> Parser::expression_statement() {
  const std::uint64_t start = pos;
  probed_bracket = start;
  if (second_pass) {
    if (auto e = check_misplaced_assignment(true)) return std::unexpected(std::move(*e));
  }
  QM_STMT_TRY(first, yield_or_star_expressions());
  // A token after the expression that is not an operator (a Newline, a name) makes a plain
  // expression statement; simple_statements refuses whatever does not end the line.
  if (peek_kind() != TokenKind::Op) return arena->node<ast::ExprStmt>(node_loc(start), {.value = first});
  const std::uint8_t code = codes[pos];

  if (code == code_of(OC::Colon)) {
    // The message is chosen by the target's kind: List, Tuple, or any other non-target, such as a
    // call.
    if (!is_single_target(first)) {
      std::string_view message = first->kind == ExprKind::List    ? "only single target (not list) can be annotated"
                                 : first->kind == ExprKind::Tuple ? "only single target (not tuple) can be annotated"
                                                                  : "illegal target for annotation";
      // The first pass returns only a plain syntax error. The second pass gives the specific
      // message only when the annotation after the colon parses, and pos is put back on the colon
      // either way.
      if (!second_pass) return std::unexpected(invalid_syntax_here());
      const std::uint64_t colon = pos;
      advance();
      const bool annotation_parses = expression().has_value();
      pos = colon;
      if (!annotation_parses) return std::unexpected(invalid_syntax_here());
      // Placed on the statement's first token; the interpreters place it on the
      // target inside any grouping parentheses (`(()): int`).
      const Loc& at = locs[start];
      return std::unexpected(ParseError::make(at.line, at.col, std::string(message)));
    }
    // simple is true only for a bare name without parentheses: `x: int` gives true, while `(x):
    // int` gives false because its first token is "(".
    const bool simple = first->kind == ExprKind::Name &&
                        !(kinds[start] == TokenKind::Op && codes[start] == code_of(OC::LPar));
    if (auto e = set_target_context(first, ExprContext::Store)) return std::unexpected(pass_error(std::move(*e)));
    advance();
    QM_STMT_TRY(annotation, expression());
    Expr* value = nullptr;
    if (eat_op(OC::Equal)) {
      // The value is parsed inside a StackGuard; when the guard reports the limit exceeded, a
      // depth error is returned instead.
      StackGuard value_levels(*this, interpreter_stack::ANNOTATED_VALUE);
      if (value_levels.exceeded()) return std::unexpected(depth_error());
      QM_STMT_TRY(v, yield_or_star_expressions());
      value = v;
    }
    return arena->node<ast::AnnAssign>(
        node_loc(start), {.target = first, .annotation = annotation, .value = value, .simple = simple});
  }

  if (auto op = augmented_operator(code)) {
    // A bare yield expression is no expression an augmented assignment reads.
    if (kinds[start] == TokenKind::Name && codes[start] == code_of(KC::Yield)) return std::unexpected(invalid_syntax_here());
    if (!is_single_target(first)) {
      // Reported only when a value follows; without one (or with an error
      // in it) the value's error stands. The value is read in any case, so
      // that an unclosed bracket in it reaching the end of the text is
      // reported instead.
      if (second_pass) {
        // advance returns the operator's index; it is saved so that pos can go back there after
        // the value is read.
        const std::uint64_t op_at = advance();
        auto value = longest(&Parser::yield_or_star_expressions);
        if (!value) return std::unexpected(std::move(value.error()));
        pos = op_at;
      }
      // Example: `f() += 1` gives this message at the location of `f()`, with the wording for the
      // expression taken from expression_name.
      return std::unexpected(pass_error(ParseError::make(
          first->loc.line, first->loc.col,
          fmt::format("'{}' is an illegal expression for augmented assignment", expression_name(*first)))));
    }
    if (auto e = set_target_context(first, ExprContext::Store)) return std::unexpected(pass_error(std::move(*e)));
    advance();
    QM_STMT_TRY(value, yield_or_star_expressions());
    return arena->node<ast::AugAssign>(node_loc(start), {.target = first, .op = *op, .value = value});
  }

  if (code == code_of(OC::Equal)) {
    // Each target is checked as soon as its "=" is seen, before the value
    // after it is read.
    ScratchList<Expr*> chain(scratch.exprs);
    // The chain holds every target followed by the value; each turn of the loop takes the last
    // element pushed as a target because another "=" follows it. Example: `a = b = 1` pushes a, b,
    // 1, giving targets a and b and the value 1.
    chain.push(first);
    // bare_yield records whether the current last element began with `yield`; such an element may
    // be the final value but not a target, so `x = yield = 1` fails at the second element.
    bool bare_yield = kinds[start] == TokenKind::Name && codes[start] == code_of(KC::Yield);
    while (at_op(OC::Equal)) {
      Expr* target = chain[chain.size() - 1];
      if (bare_yield) {
        return std::unexpected(pass_error(ParseError::make(target->loc.line, target->loc.col,
                                                           "assignment to yield expression not possible")));
      }
      if (auto e = set_target_context(target, ExprContext::Store)) return std::unexpected(pass_error(std::move(*e)));
      advance();
      bare_yield = at_keyword(KC::Yield);
      // probed_bracket is moved to the first token of each value, as it was set to start for the
      // first expression.
      probed_bracket = pos;
      QM_STMT_TRY(v, yield_or_star_expressions());
      chain.push(v);
    }
    const std::size_t n = chain.size();
    Expr* value = chain[n - 1];
    // All elements but the last become the targets, copied into the arena.
    NodeList<Expr*> targets = arena->make_list(chain.items().first(n - 1));
    return arena->node<ast::Assign>(node_loc(start),
                                    {.targets = targets, .value = value, .type_comment = nullptr});
  }

  return arena->node<ast::ExprStmt>(node_loc(start), {.value = first});
}

// Second-pass check for del: reads the whole target list with longest, restores pos, and returns
// the first undeletable target's error, or nullopt so that the normal rules go on.
std::optional<ParseError> Parser::invalid_del_targets() {
  const std::uint64_t s = pos;
  auto targets = longest(&Parser::star_expressions);
  pos = s;
  if (!targets) {
    // A specific error met on the way (`del x[a b]`) is the statement's.
    if (targets.error().is_invalid_syntax()) return std::nullopt;
    return std::move(targets.error());
  }
  const Expr* bad = first_undeletable(*targets);
  if (bad == nullptr) return std::nullopt;
  if (bad->kind == ExprKind::Starred) return ParseError::make(bad->loc.line, bad->loc.col, "cannot delete starred");
  // Every other undeletable kind gets its message from set_target_context with the Del context;
  // the const_cast is needed because first_undeletable returns a const pointer.
  return set_target_context(const_cast<Expr*>(bad), ExprContext::Del);
}

// Second-pass diagnosis for `import`. start is the index of the `import` token, and pos is left
// just after it (start + 1) whatever the scan consumed.
std::optional<ParseError> Parser::invalid_import(std::uint64_t start) {
  // At every tier except 3.12, `import` at the end of a line gets a specific message.
  if (tier != GrammarTier::Py312 && peek_kind() == TokenKind::Newline) {
    return error_here("Expected one or more names after 'import'");
  }
  // `import a, b from c`: the names and module of a from-import swapped.
  bool swapped = false;
  // Walks comma-separated dotted names; a swap is recognised when `from` and another dotted name
  // follow the last one. Example: `import a, b from c` reads a and b, then `from c`, so swapped is
  // true.
  for (;;) {
    if (!dotted_name()) break;
    if (eat_op(OC::Comma)) continue;
    swapped = eat_keyword(KC::From) && dotted_name().has_value();
    break;
  }
  pos = start + 1;
  if (!swapped) return std::nullopt;
  const Loc& at = locs[start];
  return ParseError::make(at.line, at.col, "Did you mean to use 'from ... import ...' instead?");
}

// Runs only in the second pass at tier 3.14, after an `as`, to tell whether what follows can be an
// import target.
std::optional<ParseError> Parser::invalid_import_target() {
  if (!second_pass || tier != GrammarTier::Py314) return std::nullopt;
  // A name that ends the import's item (before ",", ")", ";" or the end of
  // the line) is a target; anything else is read as an expression, whose own
  // errors stand.
  if (at_plain_name()) {
    // k is the operator code of the next token, or 0 when that token is not an operator.
    const std::uint64_t k = kind_ahead(1) == TokenKind::Op ? code_ahead(1) : 0;
    if (kind_ahead(1) == TokenKind::Newline || k == code_of(OC::Comma) || k == code_of(OC::RPar) ||
        k == code_of(OC::Semi)) {
      return std::nullopt;
    }
  }
  // The expression is read only to name it in the message, and pos is restored. Example: in
  // `import a as b.c` the "." after b is not an ending token, so `b.c` is read and refused.
  const std::uint64_t s = pos;
  auto target = expression();
  pos = s;
  if (!target) {
    if (target.error().is_invalid_syntax()) return std::nullopt;
    return std::move(target.error());
  }
  const Loc& at = (*target)->loc;
  return ParseError::make(at.line, at.col, fmt::format("cannot use {} as import target", expression_name(**target)));
}

// start is the `import` token's index, as returned by advance.
PResult<Stmt*> Parser::import_name() {
  const std::uint64_t start = advance();
  if (second_pass) {
    if (auto e = invalid_import(start)) return std::unexpected(std::move(*e));
  }
  ScratchList<Alias*> names(scratch_aliases);
  // Each alias is a dotted name with an optional `as` name. Aliases are comma-separated, with
  // neither a trailing comma nor parentheses accepted.
  do {
    const std::uint64_t a = pos;
    QM_STMT_TRY(name, dotted_name());
    std::optional<SmallStr> asname;
    if (eat_keyword(KC::As)) {
      if (auto e = invalid_import_target()) return std::unexpected(std::move(*e));
      QM_STMT_TRY(id, identifier());
      asname = std::move(id.first);
    }
    names.push(arena->make<Alias>({.loc = node_loc(a), .name = std::move(name), .asname = std::move(asname)}));
  } while (eat_op(OC::Comma));
  return arena->node<ast::Import>(node_loc(start), {.names = names.finish(*arena)});
}

PResult<Stmt*> Parser::import_from() {
  const std::uint64_t start = advance();
  std::int64_t level = 0;
  // Counts the leading dots into level; an Ellipsis token counts three. Example: `from .... import
  // x` as Ellipsis then Dot gives level 4.
  for (;;) {
    if (eat_op(OC::Dot)) {
      level += 1;
    } else if (eat_op(OC::Ellipsis)) {
      level += 3;
    } else {
      break;
    }
  }
  std::optional<SmallStr> module;
  // The module may be left out only in a relative import: `from . import x` has no module, while
  // `from import x` fails in dotted_name.
  if (!(level > 0 && at_keyword(KC::Import))) {
    QM_STMT_TRY(m, dotted_name());
    module = std::move(m);
  }
  if (!eat_keyword(KC::Import)) return std::unexpected(invalid_syntax_here());
  // The same message as in invalid_import, given only in the second pass and at every tier except
  // 3.12.
  if (second_pass && tier != GrammarTier::Py312 && peek_kind() == TokenKind::Newline) {
    return std::unexpected(error_here("Expected one or more names after 'import'"));
  }
  ScratchList<Alias*> names(scratch_aliases);
  // `from m import *` gives a single alias named "*" at the star's location; no parentheses or
  // further names are read.
  if (at_op(OC::Star)) {
    const Loc star = locs[advance()];
    names.push(arena->make<Alias>({.loc = star, .name = SmallStr("*"), .asname = std::nullopt}));
  } else {
    const bool paren = eat_op(OC::LPar);
    for (;;) {
      const std::uint64_t a = pos;
      QM_STMT_TRY(id, identifier());
      std::optional<SmallStr> asname;
      if (eat_keyword(KC::As)) {
        if (auto e = invalid_import_target()) return std::unexpected(std::move(*e));
        QM_STMT_TRY(as, identifier());
        asname = std::move(as.first);
      }
      names.push(
          arena->make<Alias>({.loc = node_loc(a), .name = std::move(id.first), .asname = std::move(asname)}));
      // Inside parentheses a trailing comma before ")" is allowed; without them, a comma at the
      // end of the line is a specific error.
      if (!eat_op(OC::Comma)) break;
      if (paren) {
        if (at_op(OC::RPar)) break;
      } else {
        const TokenKind k = peek_kind();
        if (k == TokenKind::Newline || k == TokenKind::EndOfFile) {
          return std::unexpected(pass_error(error_here("trailing comma not allowed without surrounding parentheses")));
        }
      }
    }
    if (paren && !eat_op(OC::RPar)) return std::unexpected(invalid_syntax_here());
  }
  return arena->node<ast::ImportFrom>(
      node_loc(start), {.module = std::move(module), .names = names.finish(*arena), .level = level});
}

// Joins identifiers separated by dots into one string. A dot not followed by a name ends the name
// without being consumed, and a single identifier is returned without building a joined string.
PResult<SmallStr> Parser::dotted_name() {
  QM_STMT_TRY(first, identifier());
  if (!(at_op(OC::Dot) && kind_ahead(1) == TokenKind::Name)) return std::move(first.first);
  std::string joined(first.first.as_str());
  while (at_op(OC::Dot) && kind_ahead(1) == TokenKind::Name) {
    advance();
    QM_STMT_TRY(part, identifier());
    joined += '.';
    joined += part.first.as_str();
  }
  return SmallStr(joined);
}

PResult<Stmt*> Parser::type_alias() {
  // Parses `type Name [params] = value`, with start at the `type` token. id.second is the index of
  // the name's token and gives the Name its location.
  const std::uint64_t start = advance();
  QM_STMT_TRY(id, identifier());
  Expr* name = arena->node<ast::Name>(locs[id.second], {.id = std::move(id.first), .ctx = ExprContext::Store});
  QM_STMT_TRY(params, type_params());
  if (!eat_op(OC::Equal)) return std::unexpected(invalid_syntax_here());
  QM_STMT_TRY(value, expression());
  return arena->node<ast::TypeAlias>(node_loc(start), {.name = name, .type_params = params, .value = value});
}

// At tier 3.14, in the first pass, after a statement of the module that ends
// the text: the module's leading future imports must name known features.
PResult<void> Parser::check_future_features(std::span<Stmt* const> body) {
  // Only once the whole module has parsed: any syntax error comes first.
  std::uint64_t i = pos;
  while (kinds[i] == TokenKind::Newline) ++i;
  touch_at(i);
  // Before the end of the text nothing is checked, so only the module's last statement triggers
  // the scan.
  if (kinds[i] != TokenKind::EndOfFile) return {};
  const Alias* a = unknown_future_feature(body);
  if (a == nullptr) return {};
  const std::string_view name = a->name.as_str();
  // The name "braces" gets its own message; any other unknown feature is named in a "not defined"
  // message at the alias's location.
  return std::unexpected(ParseError::make(
      a->loc.line, a->loc.col,
      name == "braces" ? std::string("not a chance") : fmt::format("future feature {} is not defined", name)));
}

}  // namespace qm
