// The match statement and the pattern grammar of its case clauses. `match` and
// `case` are soft keywords: a line that starts with `match` but does not have
// the shape of a match statement is parsed as ordinary statements.
//
// Where the interpreter's grammar is stricter than a plain reading of the
// pattern forms, the stricter form is kept: a lone star pattern, positional
// sub-patterns after keyword ones, a "**" entry that is not the last of a
// mapping, "**_", name keys without a ".", and complex literals that are not a
// real number joined to an imaginary one are refused.

#include <fmt/format.h>

#include "parser/literals/literals.hpp"
#include "parser/grammar/mode_scopes.hpp"
#include "parser/grammar/stmt_support.hpp"

namespace qm {

using namespace stmt;

namespace {

// A token after `match` that shows the line is no match statement.
bool ends_soft_keyword(std::uint8_t code) {
  switch (static_cast<OC>(code)) {
    case OC::RPar:
    case OC::Comma:
    case OC::Dot:
    case OC::Colon:
    case OC::Semi:
    case OC::Equal:
    case OC::RSqb:
    case OC::RBrace: return true;
    default: return false;
  }
}

}  // namespace

PResult<Stmt*> Parser::match_stmt() {
  const std::uint64_t m = pos;
  const TokenKind next = kind_ahead(1);
  if (next == TokenKind::Newline || next == TokenKind::EndOfFile ||
      (next == TokenKind::Op && ends_soft_keyword(codes[std::min(pos + 1, last_index())]))) {
    return nullptr;
  }
  advance();
  auto not_a_match = [&]() -> PResult<Stmt*> {
    pos = m;
    return nullptr;
  };
  // The interpreters read a subject after every `match` that can begin one;
  // a specific error met there (a misplaced "=", a missing comma) stands,
  // whether or not the line turns out to be a match statement.
  auto subject_failed = [&](ParseError& e) -> PResult<Stmt*> {
    if (second_pass && !e.is_invalid_syntax()) return std::unexpected(std::move(e));
    return not_a_match();
  };
  const std::uint64_t subject_start = pos;
  auto first = starred_expression();
  if (!first) return subject_failed(first.error());
  Expr* subject = *first;
  if (at_op(OC::Comma)) {
    ScratchList<Expr*> elts(scratch.exprs);
    elts.push(subject);
    while (eat_op(OC::Comma) && !at_op(OC::Colon)) {
      auto e = starred_expression();
      if (!e) return subject_failed(e.error());
      elts.push(*e);
    }
    subject = arena->node<ast::Tuple>(node_loc(subject_start),
                                      {.elts = elts.finish(*arena), .ctx = ExprContext::Load});
  } else if (subject->kind == ExprKind::Starred) {
    // A lone starred subject is no match statement for any interpreter.
    return not_a_match();
  }
  if (second_pass && peek_kind() == TokenKind::Newline) {
    // Placed, as the interpreters place it, on the furthest token read so
    // far (by either pass), which may lie on a later line.
    const Loc& at = locs[furthest];
    return std::unexpected(ParseError::make(at.line, at.col, "expected ':'"));
  }
  if (!(at_op(OC::Colon) && kind_ahead(1) == TokenKind::Newline)) return not_a_match();
  advance();
  advance();
  if (peek_kind() != TokenKind::Indent) {
    return std::unexpected(pass_error(
        error_here(fmt::format("expected an indented block after 'match' statement on line {}", locs[m].line))));
  }
  advance();
  DepthGuard guard(*this);
  if (guard.exceeded()) return std::unexpected(depth_error());
  ScratchList<MatchCase*> cases(scratch_cases);
  while (peek_kind() == TokenKind::Name && codes[pos] == code_of(KC::Case)) {
    QM_STMT_TRY(c, case_clause());
    cases.push(c);
  }
  if (cases.empty()) return std::unexpected(invalid_syntax_here());
  const TokenKind k = peek_kind();
  if (k == TokenKind::Dedent) {
    advance();
  } else if (k != TokenKind::EndOfFile) {
    return std::unexpected(invalid_syntax_here());
  }
  return arena->node<ast::Match>(statement_loc(m), {.subject = subject, .cases = cases.finish(*arena)});
}

PResult<MatchCase*> Parser::case_clause() {
  const std::uint64_t c = advance();
  const std::uint64_t start = pos;
  QM_STMT_TRY(first, maybe_star_pattern());
  Pattern* pattern = first;
  if (at_op(OC::Comma)) {
    ScratchList<Pattern*> elts(scratch_patterns);
    elts.push(first);
    while (eat_op(OC::Comma) && !at_op(OC::Colon) && !at_keyword(KC::If)) {
      QM_STMT_TRY(p, maybe_star_pattern());
      elts.push(p);
    }
    pattern = arena->node<ast::MatchSequence>(node_loc(start), {.patterns = elts.finish(*arena)});
  } else if (first->kind == PatternKind::MatchStar) {
    // A star pattern stands only inside a sequence.
    return std::unexpected(invalid_syntax_here());
  }
  Expr* guard = nullptr;
  if (eat_keyword(KC::If)) {
    if (second_pass) {
      if (auto e = check_misplaced_assignment(false)) return std::unexpected(std::move(*e));
    }
    QM_STMT_TRY(g, named_expression());
    guard = g;
  }
  QM_STMT_CHECK(expect_colon(false));
  QM_STMT_TRY(body, block("'case' statement", c));
  return arena->make<MatchCase>({.pattern = pattern, .guard = guard, .body = body});
}

PResult<Pattern*> Parser::maybe_star_pattern() {
  if (!at_op(OC::Star)) return as_pattern();
  const std::uint64_t s = advance();
  QM_STMT_TRY(id, identifier());
  std::optional<SmallStr> name;
  if (id.first != "_") name = std::move(id.first);
  return arena->node<ast::MatchStar>(node_loc(s), {.name = std::move(name)});
}

PResult<Pattern*> Parser::as_pattern() {
  DepthGuard guard(*this);
  if (guard.exceeded()) return std::unexpected(depth_error());
  const std::uint64_t b = pos;
  QM_STMT_TRY(first, closed_pattern());
  Pattern* p = first;
  if (at_op(OC::VBar)) {
    ScratchList<Pattern*> alternatives(scratch_patterns);
    alternatives.push(first);
    while (eat_op(OC::VBar)) {
      QM_STMT_TRY(alt, closed_pattern());
      alternatives.push(alt);
    }
    p = arena->node<ast::MatchOr>(node_loc(b), {.patterns = alternatives.finish(*arena)});
  }
  if (eat_keyword(KC::As)) {
    if (second_pass) {
      if (auto e = invalid_pattern_target()) return std::unexpected(std::move(*e));
    }
    QM_STMT_TRY(id, identifier());
    // Reported at the token after "_" (the interpreters: at "_").
    if (id.first == "_") return std::unexpected(pass_error(error_here("cannot use '_' as a target")));
    p = arena->node<ast::MatchAs>(node_loc(b), {.pattern = p, .name = std::move(id.first)});
  }
  return p;
}

std::optional<ParseError> Parser::invalid_pattern_target() {
  const std::uint64_t s = pos;
  // Before 3.14 only a target that does not start with a name is named; 3.14
  // also names one that starts with a name followed by "." or "(".
  const bool name_first = at_plain_name();
  if (name_first) {
    if (tier < GrammarTier::Py314) return std::nullopt;
    const std::uint8_t next = code_ahead(1);
    if (next != code_of(OC::Dot) && next != code_of(OC::LPar)) return std::nullopt;
  }
  // The longest expression there, as an ordered-choice grammar takes it
  // (`a.b if x:` names `a.b`).
  auto target = longest(&Parser::expression);
  pos = s;
  if (!target) return std::nullopt;
  const Loc& at = (*target)->loc;
  if (tier < GrammarTier::Py314) return ParseError::make(at.line, at.col, "invalid pattern target");
  return ParseError::make(at.line, at.col,
                          fmt::format("cannot use {} as pattern target", expression_name(**target)));
}

PResult<Pattern*> Parser::closed_pattern() {
  const std::uint64_t b = pos;
  const TokenKind k = peek_kind();
  switch (k) {
    case TokenKind::String:
    case TokenKind::FStringStart:
    case TokenKind::TStringStart: {
      QM_STMT_TRY(value, string_atom());
      return arena->node<ast::MatchValue>(value->loc, {.value = value});
    }
    case TokenKind::Number: return number_pattern();
    case TokenKind::Op:
      switch (static_cast<OC>(codes[pos])) {
        case OC::Minus: return number_pattern();
        case OC::LPar:
        case OC::LSqb: return sequence_pattern();
        case OC::LBrace: return mapping_pattern();
        default: return std::unexpected(invalid_syntax_here());
      }
    case TokenKind::Name: break;
    default: return std::unexpected(invalid_syntax_here());
  }
  switch (static_cast<KC>(codes[pos])) {
    case KC::False:
      advance();
      return arena->node<ast::MatchSingleton>(locs[b], {.value = ConstantValue::make_false()});
    case KC::None:
      advance();
      return arena->node<ast::MatchSingleton>(locs[b], {.value = ConstantValue::make_none()});
    case KC::True:
      advance();
      return arena->node<ast::MatchSingleton>(locs[b], {.value = ConstantValue::make_true()});
    default: break;
  }
  QM_STMT_TRY(id, identifier());
  // "_" is the wildcard even before "." or "(" (`_.x` and `_(y)` are refused).
  if (id.first == "_") {
    return arena->node<ast::MatchAs>(locs[id.second], {.pattern = nullptr, .name = std::nullopt});
  }
  if (at_op(OC::Dot) || at_op(OC::LPar)) {
    Expr* e = arena->node<ast::Name>(locs[id.second], {.id = std::move(id.first), .ctx = ExprContext::Load});
    DepthGuard chain(*this, 0);
    while (eat_op(OC::Dot)) {
      if (!chain.deepen()) return std::unexpected(depth_error());
      QM_STMT_TRY(attr, identifier());
      e = arena->node<ast::Attribute>(node_loc(b),
                                      {.value = e, .attr = std::move(attr.first), .ctx = ExprContext::Load});
    }
    if (at_op(OC::LPar)) return class_pattern(b, e);
    return arena->node<ast::MatchValue>(node_loc(b), {.value = e});
  }
  return arena->node<ast::MatchAs>(locs[id.second], {.pattern = nullptr, .name = std::move(id.first)});
}

PResult<Pattern*> Parser::sequence_pattern() {
  const bool paren = at_op(OC::LPar);
  const OC closer = paren ? OC::RPar : OC::RSqb;
  const std::uint64_t b = advance();
  ScratchList<Pattern*> elts(scratch_patterns);
  bool comma = false;
  while (!at_op(closer)) {
    QM_STMT_TRY(p, maybe_star_pattern());
    elts.push(p);
    if (!eat_op(OC::Comma)) break;
    comma = true;
  }
  if (paren && elts.size() == 1 && !comma) {
    // A group: the pattern itself, with its own span. A star pattern cannot
    // stand alone in one.
    if (elts[0]->kind == PatternKind::MatchStar) return std::unexpected(invalid_syntax_here());
    if (!eat_op(closer)) return std::unexpected(invalid_syntax_here());
    return elts[0];
  }
  if (!eat_op(closer)) return std::unexpected(invalid_syntax_here());
  return arena->node<ast::MatchSequence>(node_loc(b), {.patterns = elts.finish(*arena)});
}

PResult<Pattern*> Parser::class_pattern(std::uint64_t start, Expr* cls) {
  advance();
  ScratchList<Pattern*> positional(scratch_patterns);
  std::vector<SmallStr> attrs;
  std::vector<Pattern*> keyword_patterns;
  while (!at_op(OC::RPar)) {
    if (peek_kind() == TokenKind::Name && !is_hard_keyword(codes[pos]) && code_ahead(1) == code_of(OC::Equal)) {
      QM_STMT_TRY(attr, identifier());
      advance();
      QM_STMT_TRY(p, as_pattern());
      attrs.push_back(std::move(attr.first));
      keyword_patterns.push_back(p);
    } else {
      const std::uint64_t at = pos;
      QM_STMT_TRY(p, as_pattern());
      if (!attrs.empty()) {
        // Every interpreter refuses positional sub-patterns after keyword ones;
        // from 3.13 on, once it has read the whole run of them (which may
        // reach the end of the text, where an unclosed bracket is reported).
        while (second_pass && tier != GrammarTier::Py312 && eat_op(OC::Comma) && as_pattern()) {
        }
        pos = at;
        return std::unexpected(pass_error(error_here("positional patterns follow keyword patterns")));
      }
      positional.push(p);
    }
    if (!eat_op(OC::Comma)) break;
  }
  if (!eat_op(OC::RPar)) return std::unexpected(invalid_syntax_here());
  return arena->node<ast::MatchClass>(node_loc(start), {.cls = cls,
                                                        .patterns = positional.finish(*arena),
                                                        .kwd_attrs = arena->make_list(std::move(attrs)),
                                                        .kwd_patterns = arena->make_list(keyword_patterns)});
}

PResult<Pattern*> Parser::mapping_pattern() {
  const std::uint64_t b = advance();
  ScratchList<Expr*> keys(scratch.exprs);
  ScratchList<Pattern*> values(scratch_patterns);
  std::optional<SmallStr> rest;
  while (!at_op(OC::RBrace)) {
    if (eat_op(OC::DoubleStar)) {
      QM_STMT_TRY(id, identifier());
      if (id.first == "_") {
        pos = id.second;
        return std::unexpected(invalid_syntax_here());
      }
      rest = std::move(id.first);
      // The "**" entry must be the last one (a trailing "," may follow it).
      eat_op(OC::Comma);
      break;
    }
    Expr* key = nullptr;
    const std::uint64_t k = pos;
    const TokenKind kind = peek_kind();
    if (kind == TokenKind::String || kind == TokenKind::FStringStart || kind == TokenKind::TStringStart) {
      QM_STMT_TRY(s, string_atom());
      key = s;
    } else if (kind == TokenKind::Number || (kind == TokenKind::Op && codes[pos] == code_of(OC::Minus))) {
      QM_STMT_TRY(n, complex_literal());
      key = n;
    } else if (kind == TokenKind::Name && codes[pos] == code_of(KC::False)) {
      advance();
      key = arena->node<ast::Constant>(locs[k], {.value = ConstantValue::make_false(), .kind_u = false});
    } else if (kind == TokenKind::Name && codes[pos] == code_of(KC::None)) {
      advance();
      key = arena->node<ast::Constant>(locs[k], {.value = ConstantValue::make_none(), .kind_u = false});
    } else if (kind == TokenKind::Name && codes[pos] == code_of(KC::True)) {
      advance();
      key = arena->node<ast::Constant>(locs[k], {.value = ConstantValue::make_true(), .kind_u = false});
    } else {
      QM_STMT_TRY(id, identifier());
      key = arena->node<ast::Name>(locs[id.second], {.id = std::move(id.first), .ctx = ExprContext::Load});
      // A name key is a value pattern, which needs a dotted name.
      if (!at_op(OC::Dot)) return std::unexpected(invalid_syntax_here());
      DepthGuard chain(*this, 0);
      while (eat_op(OC::Dot)) {
        if (!chain.deepen()) return std::unexpected(depth_error());
        QM_STMT_TRY(attr, identifier());
        key = arena->node<ast::Attribute>(
            node_loc(k), {.value = key, .attr = std::move(attr.first), .ctx = ExprContext::Load});
      }
    }
    if (!eat_op(OC::Colon)) return std::unexpected(invalid_syntax_here());
    QM_STMT_TRY(value, as_pattern());
    keys.push(key);
    values.push(value);
    if (!eat_op(OC::Comma)) break;
  }
  if (!eat_op(OC::RBrace)) return std::unexpected(invalid_syntax_here());
  return arena->node<ast::MatchMapping>(
      node_loc(b), {.keys = keys.finish(*arena), .patterns = values.finish(*arena), .rest = std::move(rest)});
}

PResult<Pattern*> Parser::number_pattern() {
  const std::uint64_t b = pos;
  QM_STMT_TRY(value, complex_literal());
  return arena->node<ast::MatchValue>(node_loc(b), {.value = value});
}

PResult<Expr*> Parser::complex_literal() {
  const std::uint64_t b = pos;
  QM_STMT_TRY(left, literal_pattern());
  if (!(at_op(OC::Plus) || at_op(OC::Minus))) return left;
  // A real number, then "+" or "-", then an unsigned imaginary number.
  const Expr* number = left->kind == ExprKind::UnaryOp ? left->as<ast::UnaryOp>().operand : left;
  if (number->as<ast::Constant>().value.is_complex()) {
    return std::unexpected(ParseError::make(number->loc.line, number->loc.col, "real number required in complex literal"));
  }
  const BinaryOperator op = at_op(OC::Plus) ? BinaryOperator::Add : BinaryOperator::Sub;
  advance();
  if (peek_kind() != TokenKind::Number) return std::unexpected(invalid_syntax_here());
  QM_STMT_TRY(right, literal_pattern());
  if (!right->as<ast::Constant>().value.is_complex()) {
    return std::unexpected(
        ParseError::make(right->loc.line, right->loc.col, "imaginary number required in complex literal"));
  }
  return arena->node<ast::BinOp>(node_loc(b), {.left = left, .op = op, .right = right});
}

PResult<Expr*> Parser::literal_pattern() {
  const std::uint64_t b = pos;
  const bool negative = eat_op(OC::Minus);
  if (peek_kind() != TokenKind::Number) return std::unexpected(invalid_syntax_here());
  const std::uint64_t n = pos;
  auto value = parse_number(token_text(n));
  if (!value) return std::unexpected(ParseError::make(locs[n].line, locs[n].col, std::move(value.error())));
  advance();
  Expr* constant = arena->node<ast::Constant>(locs[n], {.value = std::move(*value), .kind_u = false});
  if (!negative) return constant;
  return arena->node<ast::UnaryOp>(node_loc(b), {.op = UnaryOperator::USub, .operand = constant});
}

}  // namespace qm
