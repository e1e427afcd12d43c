// Call arguments (with Python's rules on their order and on generator
// arguments), subscript lists and slices.

#include "parser/grammar/mode_scopes.hpp"
#include "parser/grammar/parser.hpp"

namespace qm {

PResult<CallArguments> Parser::call_arguments() {
  const std::uint64_t open = pos;
  if (!eat_op(OperatorCode::LPar)) return std::unexpected(invalid_syntax_here());
  ScratchList<Expr*> args(scratch.exprs);
  ScratchList<Keyword*> keywords(scratch.keywords);
  bool keyword_seen = false;
  bool double_star_seen = false;
  // The arguments after the first lie deeper in the interpreter's parser stack.
  std::optional<StackGuard> later;
  std::string_view pending;
  // Second pass, once a positional argument has followed a keyword argument:
  // the interpreters read the arguments from there on as a second argument
  // list and report the pending message where that list ends, at the furthest
  // token looked at. These flags follow the order inside that second list.
  bool broken = false;
  bool broken_keyword = false;
  bool broken_double_star = false;
  // Whether the last argument was a starred, keyword or double-starred one.
  bool after_named_part = false;
  bool plain_positional_seen = false;
  auto broken_end = [&]() {
    const Loc& at = locs[furthest];
    return std::unexpected(ParseError::make(at.line, at.col, std::string(pending)));
  };
  // An error of a part of an argument: in the second list, a plain one ends it.
  auto fail = [&](ParseError&& e) -> PResult<CallArguments> {
    if (broken && e.is_invalid_syntax()) return broken_end();
    return std::unexpected(std::move(e));
  };
  for (;;) {
    if (at_op(OperatorCode::RPar)) break;
    const std::uint64_t s = pos;
    if (eat_op(OperatorCode::Star)) {
      if (broken && broken_double_star) return broken_end();
      if (second_pass && tier == GrammarTier::Py312 && !broken && after_named_part &&
          (keyword_seen || double_star_seen || !plain_positional_seen) && !expression_starts_after(s)) {
        // 3.12 reads a "*" with no operand after a starred or keyword
        // argument as unpacking that follows keyword argument unpacking,
        // unless only positional and starred arguments came before, some
        // of them plain.
        return std::unexpected(ParseError::make(locs[s].line, locs[s].col,
                                                "iterable argument unpacking follows keyword argument unpacking"));
      }
      if (auto err = invalid_star_expression()) return std::unexpected(std::move(*err));
      if (double_star_seen && !broken) {
        const Loc& before = locs[s - 1];
        return std::unexpected(pass_error(ParseError::make(
            before.line, before.col, "iterable argument unpacking follows keyword argument unpacking")));
      }
      auto value = expression();
      if (!value) return fail(starred_operand_error(s, std::move(value.error())));
      if (auto err = starred_assignment_value(s)) return std::unexpected(std::move(*err));
      Expr* starred = arena->node<ast::Starred>(node_loc(s), {.value = *value, .ctx = ExprContext::Load});
      if (at_for()) {
        if (auto err = starred_comprehension_element(starred)) return std::unexpected(std::move(*err));
      }
      args.push(starred);
      after_named_part = true;
    } else if (eat_op(OperatorCode::DoubleStar)) {
      auto value = expression();
      if (!value) return fail(std::move(value.error()));
      if (second_pass && at_op(OperatorCode::Equal)) {
        return std::unexpected(
            ParseError::make(locs[s].line, locs[s].col, "cannot assign to keyword argument unpacking",
                             ErrorKind::AssignTarget));
      }
      keywords.push(arena->make<Keyword>({.loc = node_loc(s), .arg = std::nullopt, .value = *value}));
      double_star_seen = true;
      broken_double_star = broken;
      after_named_part = true;
    } else if (at_plain_name() && code_ahead(1) == code_of(OperatorCode::Equal)) {
      SmallStr name = identifier_text(s);
      advance();
      advance();
      if (second_pass && !broken && (at_op(OperatorCode::Comma) || at_op(OperatorCode::RPar))) {
        return std::unexpected(ParseError::make(locs[s].line, locs[s].col, "expected argument value expression"));
      }
      auto value = expression();
      if (!value) return fail(std::move(value.error()));
      if (auto err = keyword_before_for_clause(s)) return std::unexpected(std::move(*err));
      keywords.push(arena->make<Keyword>({.loc = node_loc(s), .arg = std::move(name), .value = *value}));
      keyword_seen = true;
      broken_keyword = broken;
      after_named_part = true;
    } else {
      // The plain grammar has no positional argument after keyword arguments:
      // the first pass stops at its first token.
      if (!second_pass && (keyword_seen || double_star_seen)) return std::unexpected(invalid_syntax_here());
      auto a = named_expression();
      if (!a) return fail(std::move(a.error()));
      // The plain grammar has no generator argument after other arguments.
      if (!second_pass && (!args.empty() || !keywords.empty()) &&
          (at_keyword(KeywordCode::For) || at_keyword(KeywordCode::Async))) {
        return std::unexpected(invalid_syntax_here());
      }
      if (second_pass && at_op(OperatorCode::Equal)) {
        const Loc& l = (*a)->loc;
        return std::unexpected(ParseError::make(
            l.line, l.col, "expression cannot contain assignment, perhaps you meant \"==\"?"));
      }
      const bool generator = at_for();
      if ((keyword_seen || double_star_seen) && !generator) {
        pending = double_star_seen ? "positional argument follows keyword argument unpacking"
                                   : "positional argument follows keyword argument";
      }
      // The second list ends at a for clause, and at a positional argument
      // after its own keyword arguments.
      if (broken && (generator || broken_keyword || broken_double_star)) return broken_end();
      broken = !pending.empty();
      if (generator) {
        auto generators = comprehension_clauses();
        if (!generators) return std::unexpected(std::move(generators.error()));
        const bool comma = at_op(OperatorCode::Comma);
        if (!args.empty() || !keywords.empty() || comma) {
          if (comma && second_pass) {
            if (auto err = arguments_after_generator()) return std::unexpected(std::move(*err));
          }
          const Loc& l = (*a)->loc;
          return std::unexpected(
              pass_error(ParseError::make(l.line, l.col, "Generator expression must be parenthesized")));
        }
        auto close = expect_op(OperatorCode::RPar);
        if (!close) return std::unexpected(std::move(close.error()));
        args.push(arena->node<ast::GeneratorExp>(node_loc(open), {.elt = *a, .generators = *generators}));
        return CallArguments{args.finish(*arena), keywords.finish(*arena)};
      }
      args.push(*a);
      after_named_part = false;
      plain_positional_seen = true;
    }
    if (!eat_op(OperatorCode::Comma)) break;
    if (!later) {
      later.emplace(*this, interpreter_stack::CALL_LATER);
      if (later->exceeded()) return std::unexpected(depth_error());
    }
  }
  const std::uint64_t close = pos;
  if (!eat_op(OperatorCode::RPar)) {
    if (broken) return broken_end();
    return std::unexpected(invalid_syntax_here());
  }
  if (!pending.empty()) {
    return std::unexpected(ParseError::make(locs[close].line, locs[close].col, std::string(pending)));
  }
  return CallArguments{args.finish(*arena), keywords.finish(*arena)};
}

std::optional<ParseError> Parser::keyword_before_for_clause(std::uint64_t name) {
  if (!second_pass || !at_for()) return std::nullopt;
  const std::uint64_t saved = pos;
  auto clauses = comprehension_clauses();
  pos = saved;
  if (!clauses) {
    if (clauses.error().is_invalid_syntax()) return std::nullopt;
    return std::move(clauses.error());
  }
  return ParseError::make(locs[name].line, locs[name].col,
                          "invalid syntax. Maybe you meant '==' or ':=' instead of '='?");
}

std::optional<ParseError> Parser::arguments_after_generator() {
  const std::uint64_t saved = pos;
  while (eat_op(OperatorCode::Comma)) {
    if (eat_op(OperatorCode::Star) || eat_op(OperatorCode::DoubleStar)) {
      // A starred value is an expression.
    } else if (at_plain_name() && code_ahead(1) == code_of(OperatorCode::Equal)) {
      advance();
      advance();
    }
    auto value = expression();
    if (!value) {
      pos = saved;
      if (value.error().is_invalid_syntax()) return std::nullopt;
      return std::move(value.error());
    }
  }
  touch();
  pos = saved;
  return std::nullopt;
}

PResult<Expr*> Parser::subscript_list() {
  const std::uint64_t start = pos;
  auto first = slice();
  const std::uint64_t after_first = pos;
  PResult<Expr*> result = first;
  if (first) result = subscript_rest(start, *first);
  // Second pass: brackets after a primary that would hold a comprehension are
  // reported as the interpreters report a list display: a starred element or
  // several elements before the for clauses.
  if (second_pass && (result ? at_for() : result.error().is_invalid_syntax())) {
    const ParseError failure = result ? invalid_syntax_here() : result.error();
    if (first && (*first)->kind == ExprKind::Starred && after_first == pos && at_for()) {
      const std::uint64_t saved = pos;
      const bool clauses = comprehension_clauses().has_value();
      pos = saved;
      if (clauses) {
        if (auto err = starred_comprehension_element(*first)) return std::unexpected(std::move(*err));
      }
    }
    // Only a first element that parsed can be a comprehension target.
    if (!first) return result;
    if (auto err = unparenthesized_comprehension_target(start - 1, after_first, failure)) {
      return std::unexpected(std::move(*err));
    }
  }
  return result;
}

PResult<Expr*> Parser::subscript_rest(std::uint64_t start, Expr* first) {
  if (!at_op(OperatorCode::Comma)) {
    // A lone starred element is still a tuple of one: x[*a] is x[(*a,)].
    if (first->kind != ExprKind::Starred) return first;
    return arena->node<ast::Tuple>(node_loc(start),
                                   {.elts = arena->make_list({first}), .ctx = ExprContext::Load});
  }
  ScratchList<Expr*> elts(scratch.exprs);
  elts.push(first);
  StackGuard later(*this, interpreter_stack::SUBSCRIPT_LATER);
  if (later.exceeded()) return std::unexpected(depth_error());
  while (eat_op(OperatorCode::Comma)) {
    if (at_op(OperatorCode::RSqb)) break;
    auto next = slice();
    if (!next) return next;
    elts.push(*next);
  }
  return arena->node<ast::Tuple>(node_loc(start), {.elts = elts.finish(*arena), .ctx = ExprContext::Load});
}

PResult<Expr*> Parser::slice() {
  const std::uint64_t start = pos;
  if (eat_op(OperatorCode::Star)) {
    // As in call arguments, a starred subscript element takes a whole expression.
    if (auto err = invalid_star_expression()) return std::unexpected(std::move(*err));
    auto value = expression();
    if (!value) return std::unexpected(starred_operand_error(start, std::move(value.error())));
    if (auto err = starred_assignment_value(start)) return std::unexpected(std::move(*err));
    return arena->node<ast::Starred>(node_loc(start), {.value = *value, .ctx = ExprContext::Load});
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
  return arena->node<ast::Slice>(node_loc(start), {.lower = lower, .upper = *upper, .step = step});
}

ParseError Parser::starred_operand_error(std::uint64_t star, ParseError error) {
  if (!second_pass || tier == GrammarTier::Py312 || !error.is_invalid_syntax()) return error;
  // Only when no expression at all starts after the "*": with `*a.` the
  // interpreters take `*a` and fail on what follows it.
  if (expression_starts_after(star)) return error;
  const Loc& at = locs[furthest];
  return ParseError::make(at.line, at.col, "Invalid star expression");
}

bool Parser::expression_starts_after(std::uint64_t star) {
  const std::uint64_t saved = pos;
  bool prefix = false;
  {
    FirstPassScope first_pass(*this);
    pos = star + 1;
    prefix = longest(&Parser::expression).has_value();
  }
  pos = saved;
  return prefix;
}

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
