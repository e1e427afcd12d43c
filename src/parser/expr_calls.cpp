// Call arguments (with Python's rules on their order and on generator
// arguments), subscript lists and slices.

#include "parser/parser.hpp"

namespace qm {

// Parses a parenthesised argument list, starting at its '('. A positional argument after a keyword
// or `**` argument fails at once with "invalid syntax" when second_pass is off. With it on, the
// message waits in `pending` and is reported at the closing ')' once the whole list has parsed, so
// errors met later in the list come first.
PResult<CallArguments> Parser::call_arguments() {
  const std::uint64_t open = pos;
  if (!eat_op(OperatorCode::LPar)) return std::unexpected(error_here("invalid syntax"));
  ScratchList<Expr*> args(scratch_exprs);
  ScratchList<Keyword*> keywords(scratch_keywords);
  bool keyword_seen = false;
  bool double_star_seen = false;
  std::string_view pending;
  for (;;) {
    if (at_op(OperatorCode::RPar)) break;
    const std::uint64_t s = pos;
    // A `*` argument after any `**` argument is refused, and the error is placed at the token
    // before the star.
    if (eat_op(OperatorCode::Star)) {
      if (double_star_seen) {
        const Loc& before = locs[s - 1];
        return std::unexpected(pass_error(ParseError::make(
            before.line, before.col, "iterable argument unpacking follows keyword argument unpacking")));
      }
      if (auto err = invalid_star_expression()) return std::unexpected(std::move(*err));
      auto value = expression();
      if (!value) return std::unexpected(std::move(value.error()));
      if (second_pass && at_op(OperatorCode::Equal)) {
        return std::unexpected(
            ParseError::make(locs[s].line, locs[s].col, "cannot assign to iterable argument unpacking"));
      }
      // The Starred node is built first so that a following for clause can be refused as unpacking
      // in a comprehension.
      Expr* starred = arena->node<ast::Starred>(node_loc(s), *value);
      if (at_for()) {
        if (auto err = starred_comprehension_element(starred)) return std::unexpected(std::move(*err));
      }
      args.push(starred);
    } else if (eat_op(OperatorCode::DoubleStar)) {
      auto value = expression();
      if (!value) return std::unexpected(std::move(value.error()));
      if (second_pass && at_op(OperatorCode::Equal)) {
        return std::unexpected(
            ParseError::make(locs[s].line, locs[s].col, "cannot assign to keyword argument unpacking"));
      }
      keywords.push(arena->make<Keyword>(node_loc(s), std::optional<SmallStr>{}, *value));
      double_star_seen = true;
    } else if (at_plain_name() && code_ahead(1) == code_of(OperatorCode::Equal)) {
      SmallStr name = identifier_text(s);
      advance();
      advance();
      // With second_pass on, `f(a=)` and `f(a=, b)` are reported at the name.
      if (second_pass && (at_op(OperatorCode::Comma) || at_op(OperatorCode::RPar))) {
        return std::unexpected(ParseError::make(locs[s].line, locs[s].col, "expected argument value expression"));
      }
      auto value = expression();
      if (!value) return std::unexpected(std::move(value.error()));
      keywords.push(arena->make<Keyword>(node_loc(s), std::optional<SmallStr>(std::move(name)), *value));
      keyword_seen = true;
    } else {
      auto a = named_expression();
      if (!a) return std::unexpected(std::move(a.error()));
      // An '=' after a positional argument, as in `f(a.b=1)`, means the left side was not a plain
      // name.
      if (second_pass && at_op(OperatorCode::Equal)) {
        const Loc& l = (*a)->loc;
        return std::unexpected(ParseError::make(
            l.line, l.col, "expression cannot contain assignment, perhaps you meant \"==\"?"));
      }
      const bool generator = at_for();
      // A generator argument is exempt here because the branch below handles it, and refuses it
      // when other arguments surround it.
      if ((keyword_seen || double_star_seen) && !generator) {
        if (!second_pass) return std::unexpected(error_here("invalid syntax"));
        pending = double_star_seen ? "positional argument follows keyword argument unpacking"
                                   : "positional argument follows keyword argument";
      }
      if (generator) {
        auto generators = comprehension_clauses();
        if (!generators) return std::unexpected(std::move(generators.error()));
        // A generator is allowed only as the sole argument. `f(x for x in y)` parses, while `f(a,
        // x for x in y)` and `f(x for x in y, a)` are refused at the generator's element.
        if (!args.empty() || !keywords.empty() || at_op(OperatorCode::Comma)) {
          const Loc& l = (*a)->loc;
          return std::unexpected(
              pass_error(ParseError::make(l.line, l.col, "Generator expression must be parenthesized")));
        }
        auto close = expect_op(OperatorCode::RPar);
        if (!close) return std::unexpected(std::move(close.error()));
        // The GeneratorExp takes its location from the call's '('. The function returns at once
        // because the closing ')' has already been consumed.
        args.push(arena->node<ast::GeneratorExp>(node_loc(open), *a, *generators));
        return CallArguments{args.finish(*arena), keywords.finish(*arena)};
      }
      args.push(*a);
    }
    // After a comma the loop top accepts ')', so a trailing comma is allowed.
    if (!eat_op(OperatorCode::Comma)) break;
  }
  const std::uint64_t close = pos;
  if (!eat_op(OperatorCode::RPar)) return std::unexpected(error_here("invalid syntax"));
  if (!pending.empty()) {
    return std::unexpected(ParseError::make(locs[close].line, locs[close].col, std::string(pending)));
  }
  return CallArguments{args.finish(*arena), keywords.finish(*arena)};
}

// One unstarred element is returned as it is, and a comma makes a tuple. `x[a,]` is a tuple of
// one, because the ']' after the comma ends the loop.
PResult<Expr*> Parser::subscript_list() {
  const std::uint64_t start = pos;
  auto first = slice();
  if (!first) return first;
  if (!at_op(OperatorCode::Comma)) {
    // A lone starred element is still a tuple of one: x[*a] is x[(*a,)].
    if ((*first)->kind != ExprKind::Starred) return first;
    return arena->node<ast::Tuple>(node_loc(start), arena->make_list({*first}));
  }
  ScratchList<Expr*> elts(scratch_exprs);
  elts.push(*first);
  while (eat_op(OperatorCode::Comma)) {
    if (at_op(OperatorCode::RSqb)) break;
    auto next = slice();
    if (!next) return next;
    elts.push(*next);
  }
  return arena->node<ast::Tuple>(node_loc(start), elts.finish(*arena));
}

// `x[a]` returns a itself. A colon builds a Slice whose missing parts are null: `x[:]` has all
// three null, and `x[::2]` has only a step.
PResult<Expr*> Parser::slice() {
  const std::uint64_t start = pos;
  if (eat_op(OperatorCode::Star)) {
    // As in call arguments, a starred subscript element takes a whole expression.
    if (auto err = invalid_star_expression()) return std::unexpected(std::move(*err));
    auto value = expression();
    if (!value) return value;
    return arena->node<ast::Starred>(node_loc(start), *value);
  }
  Expr* lower = nullptr;
  if (!at_op(OperatorCode::Colon)) {
    if (second_pass) {
      if (auto err = check_misplaced_assignment(false)) return std::unexpected(std::move(*err));
    }
    auto l = named_expression();
    if (!l) return l;
    lower = *l;
    if (!at_op(OperatorCode::Colon)) return lower;
  }
  advance();
  auto upper = slice_bound();
  if (!upper) return upper;
  Expr* step = nullptr;
  if (eat_op(OperatorCode::Colon)) {
    auto s = slice_bound();
    if (!s) return s;
    step = *s;
  }
  return arena->node<ast::Slice>(node_loc(start), lower, *upper, step);
}

// Returns null rather than an error when the next token cannot begin an expression, so an omitted
// bound stays empty. In `a[1:]` the upper bound is null because the next token is ']'. Names count
// unless they are hard keywords other than False, None, True, await, lambda and not. Operators
// count only when they open a bracket, are unary +, - or ~, or are `...`.
PResult<Expr*> Parser::slice_bound() {
  const TokenKind k = peek_kind();
  const std::uint8_t c = codes[pos];
  bool starts = false;
  switch (k) {
    case TokenKind::Number:
    case TokenKind::String:
    case TokenKind::FStringStart:
    case TokenKind::TStringStart:
      starts = true;
      break;
    case TokenKind::Name:
      starts = !is_hard_keyword(c) || c == code_of(KeywordCode::False) ||
               c == code_of(KeywordCode::None) || c == code_of(KeywordCode::True) ||
               c == code_of(KeywordCode::Await) || c == code_of(KeywordCode::Lambda) ||
               c == code_of(KeywordCode::Not);
      break;
    case TokenKind::Op:
      starts = c == code_of(OperatorCode::LPar) || c == code_of(OperatorCode::LSqb) ||
               c == code_of(OperatorCode::LBrace) || c == code_of(OperatorCode::Plus) ||
               c == code_of(OperatorCode::Minus) || c == code_of(OperatorCode::Tilde) ||
               c == code_of(OperatorCode::Ellipsis);
      break;
    default:
      break;
  }
  if (!starts) return static_cast<Expr*>(nullptr);
  return expression();
}

}  // namespace qm
