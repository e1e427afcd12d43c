// Bracketed atoms (tuples, parenthesised expressions, generator expressions,
// lists, dictionaries and their comprehensions) and the for clauses shared by
// every comprehension form.

#include "parser/parser.hpp"

namespace qm {

// Parses what follows the '(' at `open`. `()` is an empty tuple and `(yield x)` is the yield
// itself. `(x)` is x with no node for the parentheses. A for clause makes a generator expression
// spanning from the '(', and a comma makes a tuple.
PResult<Expr*> Parser::paren_form(std::uint64_t open) {
  if (eat_op(OperatorCode::RPar)) return arena->node<ast::Tuple>(node_loc(open), NodeList<Expr*>{});
  if (at_keyword(KeywordCode::Yield)) {
    auto y = yield_expr();
    if (!y) return y;
    auto close = expect_op(OperatorCode::RPar);
    if (!close) return std::unexpected(std::move(close.error()));
    return y;
  }
  // With second_pass on, a trial parse checks whether `**` is followed by one expression and then
  // ')'. Resetting pos to star undoes the trial either way, so when the form is not alone the
  // parse below reads those tokens again.
  if (second_pass && at_op(OperatorCode::DoubleStar)) {
    // `(**a)`: a double-starred expression alone in parentheses.
    const std::uint64_t star = advance();
    const bool alone = expression().has_value() && at_op(OperatorCode::RPar);
    pos = star;
    if (alone) {
      return std::unexpected(
          ParseError::make(locs[star].line, locs[star].col, "cannot use double starred expression here"));
    }
  }
  auto first = starred_expression();
  if (!first) return first;
  if (at_for()) {
    if (auto err = starred_comprehension_element(*first)) return std::unexpected(std::move(*err));
    auto generators = comprehension_clauses();
    if (!generators) return std::unexpected(std::move(generators.error()));
    auto close = expect_op(OperatorCode::RPar);
    if (!close) return std::unexpected(std::move(close.error()));
    return arena->node<ast::GeneratorExp>(node_loc(open), *first, *generators);
  }
  if (at_op(OperatorCode::RPar)) {
    // `(*a)` without a comma is refused, while `(*a,)` takes the tuple path below.
    if ((*first)->kind == ExprKind::Starred) {
      return std::unexpected(pass_error(error_here("cannot use starred expression here")));
    }
    advance();
    return first;
  }
  auto elts = display_elements(*first, OperatorCode::RPar);
  if (!elts) return std::unexpected(std::move(elts.error()));
  return arena->node<ast::Tuple>(node_loc(open), *elts);
}

// Collects `first` and the elements after each comma, then consumes the closer. A comma right
// before the closer ends the list, so `(a,)` is a tuple of one.
PResult<NodeList<Expr*>> Parser::display_elements(Expr* first, OperatorCode close) {
  ScratchList<Expr*> elts(scratch_exprs);
  elts.push(first);
  while (eat_op(OperatorCode::Comma)) {
    if (at_op(close)) break;
    auto next = starred_expression();
    if (!next) return std::unexpected(std::move(next.error()));
    elts.push(*next);
  }
  auto end = expect_op(close);
  if (!end) return std::unexpected(std::move(end.error()));
  return elts.finish(*arena);
}

PResult<Expr*> Parser::list_display(std::uint64_t open) {
  if (eat_op(OperatorCode::RSqb)) return arena->node<ast::List>(node_loc(open), NodeList<Expr*>{});
  auto first = starred_expression();
  if (!first) return first;
  if (at_for()) {
    if (auto err = starred_comprehension_element(*first)) return std::unexpected(std::move(*err));
    auto generators = comprehension_clauses();
    if (!generators) return std::unexpected(std::move(generators.error()));
    auto close = expect_op(OperatorCode::RSqb);
    if (!close) return std::unexpected(std::move(close.error()));
    return arena->node<ast::ListComp>(node_loc(open), *first, *generators);
  }
  auto elts = display_elements(*first, OperatorCode::RSqb);
  if (!elts) return std::unexpected(std::move(elts.error()));
  return arena->node<ast::List>(node_loc(open), *elts);
}

// `{}` is an empty dict. A first element not followed by ':' goes to brace_display_rest. Anything
// else becomes a dict, or a dict comprehension, which only the first entry can start; a for clause
// after later entries makes the closing '}' check fail.
PResult<Expr*> Parser::brace_display(std::uint64_t open) {
  if (eat_op(OperatorCode::RBrace)) {
    return arena->node<ast::Dict>(node_loc(open), NodeList<Expr*>{}, NodeList<Expr*>{});
  }
  // Keys and values alternate on the scratch stack (a null key for "**").
  ScratchList<Expr*> entries(scratch_exprs);
  if (eat_op(OperatorCode::DoubleStar)) {
    auto value = binary_expression(1);
    if (!value) return value;
    entries.push(nullptr);
    entries.push(*value);
  } else {
    const std::uint64_t first_token = pos;
    auto first = starred_expression();
    if (!first) return first;
    if (!at_op(OperatorCode::Colon)) return brace_display_rest(open, *first);
    if ((*first)->kind == ExprKind::Starred) return std::unexpected(error_here("invalid syntax"));
    // A key is an expression: an assignment expression needs its parentheses.
    if ((*first)->kind == ExprKind::NamedExpr && codes[first_token] != code_of(OperatorCode::LPar)) {
      return std::unexpected(error_here("invalid syntax"));
    }
    // This runs before the colon is consumed because missing_dict_value looks at the ':' and the
    // token after it.
    if (auto err = missing_dict_value()) return std::unexpected(std::move(*err));
    advance();
    auto value = expression();
    if (!value) return value;
    if (at_for()) {
      auto generators = comprehension_clauses();
      if (!generators) return std::unexpected(std::move(generators.error()));
      auto close = expect_op(OperatorCode::RBrace);
      if (!close) return std::unexpected(std::move(close.error()));
      return arena->node<ast::DictComp>(node_loc(open), *first, *value, *generators);
    }
    entries.push(*first);
    entries.push(*value);
  }
  while (eat_op(OperatorCode::Comma)) {
    if (at_op(OperatorCode::RBrace)) break;
    if (eat_op(OperatorCode::DoubleStar)) {
      auto value = binary_expression(1);
      if (!value) return value;
      entries.push(nullptr);
      entries.push(*value);
      continue;
    }
    // The key is parsed with second_pass off. The flag is restored before the result is checked,
    // so it is also restored on failure.
    const bool saved = second_pass;
    second_pass = false;
    auto key = expression();
    second_pass = saved;
    if (!key) return key;
    // With second_pass on, a key not followed by ':' is reported at its last column, end_col - 1,
    // or at 0 when end_col is 0.
    if (second_pass && !at_op(OperatorCode::Colon)) {
      const Loc& l = (*key)->loc;
      return std::unexpected(ParseError::make(l.line, l.end_col == 0 ? 0 : l.end_col - 1,
                                              "':' expected after dictionary key"));
    }
    if (auto err = missing_dict_value()) return std::unexpected(std::move(*err));
    auto colon = expect_op(OperatorCode::Colon);
    if (!colon) return std::unexpected(std::move(colon.error()));
    auto value = expression();
    if (!value) return value;
    entries.push(*key);
    entries.push(*value);
  }
  auto close = expect_op(OperatorCode::RBrace);
  if (!close) return std::unexpected(std::move(close.error()));
  // Split the alternating entries into the two parallel lists.
  const auto items = entries.items();
  const std::size_t n = items.size() / 2;
  auto* k = static_cast<Expr**>(arena->allocate(sizeof(Expr*) * n, alignof(Expr*)));
  auto* v = static_cast<Expr**>(arena->allocate(sizeof(Expr*) * n, alignof(Expr*)));
  for (std::size_t i = 0; i < n; ++i) {
    k[i] = items[2 * i];
    v[i] = items[2 * i + 1];
  }
  const NodeList<Expr*> keys(k, static_cast<std::uint32_t>(n));
  const NodeList<Expr*> values(v, static_cast<std::uint32_t>(n));
  return arena->node<ast::Dict>(node_loc(open), keys, values);
}

// Gives an error only when the element is a Starred node, as in `[*a for a in b]`; any other
// element gives nullopt.
std::optional<ParseError> Parser::starred_comprehension_element(const Expr* element) {
  if (element->kind != ExprKind::Starred) return std::nullopt;
  return pass_error(
      ParseError::make(element->loc.line, element->loc.col, "iterable unpacking cannot be used in comprehension"));
}

// Applies only with second_pass on, at a ':' whose next token is '}' or ',', as in `{a:}` or `{a:,
// b: c}`. The error points at the ':'.
std::optional<ParseError> Parser::missing_dict_value() {
  if (!second_pass || !at_op(OperatorCode::Colon)) return std::nullopt;
  const std::uint8_t next = code_ahead(1);
  if (next != code_of(OperatorCode::RBrace) && next != code_of(OperatorCode::Comma)) return std::nullopt;
  return ParseError::make(locs[pos].line, locs[pos].col, "expression expected after dictionary key and ':'");
}

// A bare `async` that is not followed by `for` does not count.
bool Parser::at_for() {
  const std::uint8_t c = peek_code();
  if (c == code_of(KeywordCode::For)) return true;
  return c == code_of(KeywordCode::Async) && code_ahead(1) == code_of(KeywordCode::For);
}

// Reads `[async] for target in iter [if cond]...` clauses until no `for` follows, so a call made
// at a for clause yields at least one clause. Iterables and conditions are parsed as disjunctions,
// so in `for x in a if b` the `if` starts a filter and not a conditional expression.
PResult<NodeList<Comprehension*>> Parser::comprehension_clauses() {
  ScratchList<Comprehension*> clauses(scratch_comprehensions);
  for (;;) {
    bool is_async = false;
    if (at_keyword(KeywordCode::Async) && code_ahead(1) == code_of(KeywordCode::For)) {
      is_async = true;
      advance();
    }
    if (!eat_keyword(KeywordCode::For)) break;
    auto target = star_targets();
    if (!target) return std::unexpected(std::move(target.error()));
    if (!eat_keyword(KeywordCode::In)) return std::unexpected(error_here("invalid syntax"));
    auto iter = disjunction();
    if (!iter) return std::unexpected(std::move(iter.error()));
    ScratchList<Expr*> ifs(scratch_exprs);
    while (eat_keyword(KeywordCode::If)) {
      auto cond = disjunction();
      if (!cond) return std::unexpected(std::move(cond.error()));
      ifs.push(*cond);
    }
    clauses.push(arena->make<Comprehension>(*target, *iter, ifs.finish(*arena), is_async));
  }
  return clauses.finish(*arena);
}

}  // namespace qm
