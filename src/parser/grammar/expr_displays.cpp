// Bracketed atoms (tuples, parenthesised expressions, generator expressions,
// lists, dictionaries and their comprehensions) and the for clauses shared by
// every comprehension form.

#include "parser/grammar/mode_scopes.hpp"
#include "parser/grammar/parser.hpp"

namespace qm {

// Entered with open as the index of the "(" token and pos just past it; "()" gives an empty Load
// tuple located at that bracket.
PResult<Expr*> Parser::paren_form(std::uint64_t open) {
  if (eat_op(OperatorCode::RPar)) {
    return arena->node<ast::Tuple>(node_loc(open), {.elts = {}, .ctx = ExprContext::Load});
  }
  // A parenthesised yield returns the Yield node itself with no wrapper, and only after a ")" is
  // found to close it.
  if (at_keyword(KeywordCode::Yield)) {
    auto y = yield_expr();
    if (!y) return y;
    auto close = expect_op(OperatorCode::RPar);
    if (!close) return std::unexpected(std::move(close.error()));
    return y;
  }
  // A trial read: the expression after "**" is parsed and its error ignored, then pos goes back to
  // the "**" whatever the outcome, so only the case where ")" follows right away is reported here
  // and every other case is parsed again from the "**".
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
  // starred_first_element may swap a more specific error in for the first element's result; if it
  // gives none, a failed first is passed on unchanged by paren_form_rest.
  if (auto err = starred_first_element(open, first, OperatorCode::RPar)) return std::unexpected(std::move(*err));
  return paren_form_rest(open, std::move(first));
}

PResult<Expr*> Parser::paren_form_rest(std::uint64_t open, PResult<Expr*> first) {
  if (!first) return first;
  // "(*a for a in b)" is refused before any clause is parsed; the generator expression takes the
  // "(" as its location.
  if (at_for()) {
    if (auto err = starred_comprehension_element(*first)) return std::unexpected(std::move(*err));
    auto generators = comprehension_clauses();
    if (!generators) return std::unexpected(std::move(generators.error()));
    auto close = expect_op(OperatorCode::RPar);
    if (!close) return std::unexpected(std::move(close.error()));
    return arena->node<ast::GeneratorExp>(node_loc(open), {.elt = *first, .generators = *generators});
  }
  // "(a)" returns a itself, with no node for the parentheses, so the result keeps a's own location
  // rather than the bracket's.
  if (at_op(OperatorCode::RPar)) {
    // A starred expression alone in parentheses is refused at its "*".
    if (const Expr* star = *first; star->kind == ExprKind::Starred) {
      return std::unexpected(
          pass_error(ParseError::make(star->loc.line, star->loc.col, "cannot use starred expression here")));
    }
    advance();
    return first;
  }
  // Reached when a comma or anything else follows the first element: "(a,)" becomes a one-element
  // tuple, while "(a b)" fails inside display_elements when no ")" is found.
  auto elts = display_elements(*first, OperatorCode::RPar);
  if (!elts) return std::unexpected(std::move(elts.error()));
  return arena->node<ast::Tuple>(node_loc(open), {.elts = *elts, .ctx = ExprContext::Load});
}

// Reads ", element" pairs after an already parsed first element until close; a trailing comma is
// allowed ("[a, b,]"), but an empty slot as in "[a,,b]" fails in starred_expression. The stack
// level charged depends on whether close is ")" or another bracket, and the list built on the
// shared scratch stack is copied into the arena by finish.
PResult<NodeList<Expr*>> Parser::display_elements(Expr* first, OperatorCode close) {
  ScratchList<Expr*> elts(scratch.exprs);
  elts.push(first);
  StackGuard later(*this, close == OperatorCode::RPar ? interpreter_stack::PARENTHESES_LATER
                                                      : interpreter_stack::DISPLAY_LATER);
  if (later.exceeded()) return std::unexpected(depth_error());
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
  // Unlike parentheses, a single element needs no comma: "[a]" is a one-element list.
  if (eat_op(OperatorCode::RSqb)) {
    return arena->node<ast::List>(node_loc(open), {.elts = {}, .ctx = ExprContext::Load});
  }
  auto first = starred_expression();
  if (auto err = starred_first_element(open, first, OperatorCode::RSqb)) return std::unexpected(std::move(*err));
  if (!first) return first;
  if (at_for()) {
    if (auto err = starred_comprehension_element(*first)) return std::unexpected(std::move(*err));
    auto generators = comprehension_clauses();
    if (!generators) return std::unexpected(std::move(generators.error()));
    auto close = expect_op(OperatorCode::RSqb);
    if (!close) return std::unexpected(std::move(close.error()));
    return arena->node<ast::ListComp>(node_loc(open), {.elt = *first, .generators = *generators});
  }
  // Remembered so that a failure among later elements can be rechecked as "[a, b for b in c]".
  const std::uint64_t after_first = pos;
  auto elts = display_elements(*first, OperatorCode::RSqb);
  if (!elts) {
    // The comprehension-target message replaces the original error only when that check finds a
    // match; otherwise the element error stands.
    if (auto err = unparenthesized_comprehension_target(open, after_first, elts.error())) {
      return std::unexpected(std::move(*err));
    }
    return std::unexpected(std::move(elts.error()));
  }
  return arena->node<ast::List>(node_loc(open), {.elts = *elts, .ctx = ExprContext::Load});
}

PResult<Expr*> Parser::brace_display(std::uint64_t open) {
  // "{}" is always an empty dict, never a set.
  if (eat_op(OperatorCode::RBrace)) {
    return arena->node<ast::Dict>(node_loc(open), {.keys = {}, .values = {}});
  }
  // Keys and values alternate on the scratch stack (a null key for "**").
  ScratchList<Expr*> entries(scratch.exprs);
  // A leading "**" settles the display as a dict, so no set branch is tried; its operand is read
  // with binary_expression(1), as starred operands are.
  if (at_op(OperatorCode::DoubleStar)) {
    const std::uint64_t star = advance();
    auto value = binary_expression(1);
    if (!value) return value;
    // Second pass: "{**a for a in b}" is a dict comprehension over an unpacking.
    if (second_pass && at_for()) {
      // Trial parse of the clauses, after which pos is restored, so the unpacking is refused only
      // when the clauses parse and "}" follows them.
      const std::uint64_t clauses = pos;
      const bool comprehension = comprehension_clauses().has_value() && at_op(OperatorCode::RBrace);
      pos = clauses;
      if (comprehension) {
        return std::unexpected(ParseError::make(locs[star].line, locs[star].col,
                                                "dict unpacking cannot be used in dict comprehension"));
      }
    }
    // The null key marks a "**" entry; its partner slot holds the unpacked mapping.
    entries.push(nullptr);
    entries.push(*value);
  } else {
    // Kept to check whether the first key began with "(", for the assignment-expression rule
    // below.
    const std::uint64_t first_token = pos;
    auto first = starred_expression();
    if (auto err = starred_first_element(open, first, OperatorCode::RBrace)) return std::unexpected(std::move(*err));
    if (!first) return first;
    // With no ":" after the first element the display is a set, handed on to brace_display_rest.
    if (!at_op(OperatorCode::Colon)) {
      // A set display or set comprehension.
      const std::uint64_t after_first = pos;
      auto set = brace_display_rest(open, *first);
      if (!set) {
        if (auto err = unparenthesized_comprehension_target(open, after_first, set.error())) {
          return std::unexpected(std::move(*err));
        }
      }
      return set;
    }
    // "{*a: 1}" is refused: a starred element cannot be a key.
    if ((*first)->kind == ExprKind::Starred) return std::unexpected(invalid_syntax_here());
    // A key is an expression: an assignment expression needs its parentheses.
    if ((*first)->kind == ExprKind::NamedExpr && codes[first_token] != code_of(OperatorCode::LPar)) {
      return std::unexpected(invalid_syntax_here());
    }
    // Checked before the ":" is consumed, so "{a:}" and "{a:, b: c}" are reported at the colon
    // itself; the advance then consumes the ":" already seen at the check above.
    if (auto err = missing_dict_value()) return std::unexpected(std::move(*err));
    advance();
    if (auto err = starred_dict_value()) return std::unexpected(std::move(*err));
    auto value = expression();
    if (!value) return value;
    // Only the first pair can start a dict comprehension; a "for" after a later pair is left for
    // the closing "}" check to reject.
    if (at_for()) {
      auto generators = comprehension_clauses();
      if (!generators) return std::unexpected(std::move(generators.error()));
      auto close = expect_op(OperatorCode::RBrace);
      if (!close) return std::unexpected(std::move(close.error()));
      return arena->node<ast::DictComp>(node_loc(open),
                                        {.key = *first, .value = *value, .generators = *generators});
    }
    entries.push(*first);
    entries.push(*value);
  }
  StackGuard later(*this, interpreter_stack::DISPLAY_LATER);
  if (later.exceeded()) return std::unexpected(depth_error());
  while (eat_op(OperatorCode::Comma)) {
    if (at_op(OperatorCode::RBrace)) break;
    // Later "**" entries get no comprehension check; they add a null key and the mapping like the
    // first.
    if (eat_op(OperatorCode::DoubleStar)) {
      auto value = binary_expression(1);
      if (!value) return value;
      entries.push(nullptr);
      entries.push(*value);
      continue;
    }
    const std::uint64_t key_start = pos;
    // second_pass is read before FirstPassScope takes effect, so the fallback below depends on the
    // pass the whole display is in.
    auto key = [&]() -> PResult<Expr*> {
      const bool outer_pass = second_pass;
      FirstPassScope plain(*this);
      auto key = expression();
      if (!key && outer_pass) {
        // The longest expression that starts here stands as the key when no ":"
        // follows it: `{1: 2, a.: 3}` lacks the ":" after `a`.
        const std::uint64_t failed_at = pos;
        pos = key_start;
        // The prefix read by longest stands as the key only when no ":" follows it; otherwise pos
        // returns to where the first attempt failed and that error is kept.
        auto prefix = longest(&Parser::expression);
        if (prefix && !at_op(OperatorCode::Colon)) return prefix;
        pos = failed_at;
      }
      return key;
    }();
    if (!key) return key;
    // The error points one column before the key's end_col (end_col 9 reports column 8), and an
    // end_col of 0 reports column 0 instead of subtracting below zero.
    if (second_pass && !at_op(OperatorCode::Colon)) {
      const Loc& l = (*key)->loc;
      return std::unexpected(ParseError::make(l.line, l.end_col == 0 ? 0 : l.end_col - 1,
                                              "':' expected after dictionary key"));
    }
    if (auto err = missing_dict_value()) return std::unexpected(std::move(*err));
    // On the first pass a missing ":" surfaces as the generic expect_op error.
    auto colon = expect_op(OperatorCode::Colon);
    if (!colon) return std::unexpected(std::move(colon.error()));
    if (auto err = starred_dict_value()) return std::unexpected(std::move(*err));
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
  return arena->node<ast::Dict>(node_loc(open), {.keys = keys, .values = values});
}

std::optional<ParseError> Parser::starred_comprehension_element(const Expr* element) {
  if (element->kind != ExprKind::Starred) return std::nullopt;
  return pass_error(
      ParseError::make(element->loc.line, element->loc.col, "iterable unpacking cannot be used in comprehension"));
}

// Returns nothing when the first element parsed and is not starred, or is already followed by
// close, a comma or "for", since those cases are handled elsewhere; a failure that is not a plain
// syntax error is also left as it is. In "(*a or b)", binary_expression stops before "or", which
// is the case caught here.
std::optional<ParseError> Parser::starred_first_element_error(std::uint64_t open, const PResult<Expr*>& first,
                                                               OperatorCode close) {
  // `(*a or b)`, `[*not a for a in b]`: the interpreters take any expression
  // after a first element's "*" here, then refuse it alone in parentheses as
  // they refuse `(*a)`, and before for clauses as `[*a for a in b]`.
  if (first) {
    if ((*first)->kind != ExprKind::Starred || at_op(close) || at_op(OperatorCode::Comma) || at_for()) {
      return std::nullopt;
    }
  } else if (!first.error().is_invalid_syntax()) {
    return std::nullopt;
  }
  const std::uint64_t saved = pos;
  // Assumes the "*" is the token right after the bracket; its operand is parsed again as a full
  // expression, and pos is restored before returning in every case.
  const std::uint64_t star = open + 1;
  pos = star + 1;
  auto operand = expression();
  std::optional<ParseError> err;
  if (!operand) {
    // A plain syntax error in the operand gives no specific message; any other failure is passed
    // on.
    if (!operand.error().is_invalid_syntax()) err = std::move(operand.error());
  } else if (close == OperatorCode::RPar && at_op(OperatorCode::RPar)) {
    err = pass_error(ParseError::make(locs[star].line, locs[star].col, "cannot use starred expression here"));
  } else if (at_for()) {
    err = pass_error(
        ParseError::make(locs[star].line, locs[star].col, "iterable unpacking cannot be used in comprehension"));
  }
  pos = saved;
  return err;
}

// Second pass only: a ":" directly followed by "}" or "," means the value is missing, and the
// error points at the ":".
std::optional<ParseError> Parser::missing_dict_value() {
  if (!second_pass || !at_op(OperatorCode::Colon)) return std::nullopt;
  const std::uint8_t next = code_ahead(1);
  if (next != code_of(OperatorCode::RBrace) && next != code_of(OperatorCode::Comma)) return std::nullopt;
  return ParseError::make(locs[pos].line, locs[pos].col, "expression expected after dictionary key and ':'");
}

// "{a: *b}" is refused only when an operand parses after the "*"; pos goes back to the "*" either
// way, and a plain syntax error in the operand yields nothing, so ordinary parsing meets the "*"
// again.
std::optional<ParseError> Parser::starred_dict_value() {
  if (!second_pass || !at_op(OperatorCode::Star)) return std::nullopt;
  const std::uint64_t star = advance();
  auto operand = binary_expression(1);
  pos = star;
  if (!operand) {
    if (operand.error().is_invalid_syntax()) return std::nullopt;
    return std::move(operand.error());
  }
  return ParseError::make(locs[star].line, locs[star].col, "cannot use a starred expression in a dictionary value");
}

std::optional<ParseError> Parser::unparenthesized_comprehension_target(std::uint64_t open, std::uint64_t after_first,
                                                                       const ParseError& failure) {
  // Applies only on the second pass, to a plain syntax error, when a comma directly followed the
  // first element.
  if (!second_pass || !failure.is_invalid_syntax() || codes[after_first] != code_of(OperatorCode::Comma)) {
    return std::nullopt;
  }
  // The elements are parsed again here: a display found not to match is
  // remembered, so that a nested display failing the same way is not tried
  // again from every enclosing one.
  if (has_flag(open, TokenFlag::NoCommaComprehension)) return std::nullopt;
  // Running out of depth here drops the check silently rather than reporting a depth error.
  DepthGuard guard(*this);
  if (guard.exceeded()) return std::nullopt;
  const std::uint64_t saved = pos;
  auto no_match = [&]() -> std::optional<ParseError> {
    pos = saved;
    set_flag(open, TokenFlag::NoCommaComprehension);
    return std::nullopt;
  };
  // From just past that comma, elements are read comma by comma until "for"; a failing element, or
  // stopping without a "for", means no match.
  pos = after_first + 1;
  while (!at_for()) {
    if (!starred_expression()) return no_match();
    if (!eat_op(OperatorCode::Comma)) break;
  }
  if (!at_for()) return no_match();
  auto clauses = comprehension_clauses();
  pos = saved;
  // A plain syntax error in the clauses counts as no match; any other failure becomes the result.
  // On a match the message points at the first element, at open + 1.
  if (!clauses) {
    if (clauses.error().is_invalid_syntax()) return no_match();
    return std::move(clauses.error());
  }
  const Loc& first = locs[open + 1];
  return ParseError::make(first.line, first.col, "did you forget parentheses around the comprehension target?");
}

// Reads repeated "[async] for target in iter [if cond]..." clauses and returns an empty list when
// no "for" is next. The iterable and each condition are disjunctions, so in "[x for x in a if b
// else c]" the iter is a, the condition is b, and "else" is left for the caller's closing-bracket
// check.
PResult<NodeList<Comprehension*>> Parser::comprehension_clauses() {
  ScratchList<Comprehension*> clauses(scratch.comprehensions);
  // A clause after the first, or a condition, that fails with a plain error is
  // given back, as the interpreters' grammar does: what follows the clauses
  // kept is then the caller's to judge.
  auto given_back = [&](const ParseError& e, std::uint64_t start) -> bool {
    // A failure in the first clause is always passed on; only later clauses can be given back.
    if (clauses.empty() || !e.is_invalid_syntax()) return false;
    pos = start;
    return true;
  };
  for (;;) {
    const std::uint64_t start = pos;
    bool is_async = false;
    // "async" counts only when the very next token is "for".
    if (at_keyword(KeywordCode::Async) && code_ahead(1) == code_of(KeywordCode::For)) {
      is_async = true;
      advance();
    }
    if (!eat_keyword(KeywordCode::For)) break;
    auto target = star_targets();
    if (!target) {
      if (given_back(target.error(), start)) break;
      return std::unexpected(std::move(target.error()));
    }
    if (!eat_keyword(KeywordCode::In)) {
      ParseError e = invalid_syntax_here();
      if (given_back(e, start)) break;
      return std::unexpected(std::move(e));
    }
    auto iter = disjunction();
    if (!iter) {
      if (given_back(iter.error(), start)) break;
      return std::unexpected(std::move(iter.error()));
    }
    ScratchList<Expr*> ifs(scratch.exprs);
    while (at_keyword(KeywordCode::If)) {
      const std::uint64_t at_if = advance();
      auto cond = disjunction();
      // A condition failing with a plain syntax error, even in the first clause, ends the
      // conditions at that "if"; the clause is still kept, and the next loop turn then stops
      // because no "for" follows.
      if (!cond) {
        if (!cond.error().is_invalid_syntax()) return std::unexpected(std::move(cond.error()));
        pos = at_if;
        break;
      }
      ifs.push(*cond);
    }
    clauses.push(arena->make<Comprehension>(
        {.target = *target, .iter = *iter, .ifs = ifs.finish(*arena), .is_async = is_async}));
  }
  return clauses.finish(*arena);
}

}  // namespace qm
