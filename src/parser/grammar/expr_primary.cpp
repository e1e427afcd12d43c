// Primaries and atoms: unary "+" "-" "~", "**", `await`, the attribute, call
// and subscript trailers, names, constants, numbers, strings and the entry into
// the bracketed displays.

#include <array>

#include "parser/literals/literals.hpp"
#include "parser/grammar/operator_tables.hpp"
#include "parser/grammar/parser.hpp"

namespace qm {

namespace {

bool is_unary_operator(std::uint8_t c) noexcept {
  return c == code_of(OperatorCode::Plus) || c == code_of(OperatorCode::Minus) || c == code_of(OperatorCode::Tilde);
}

// The codes after "(" that begin a form other than a parenthesised
// expression (or an expression other than the first pass's plain one): ")",
// yield, "*", lambda, `not`.
constexpr std::array<bool, 256> OTHER_PAREN_FORM = [] {
  std::array<bool, 256> t{};
  t[code_of(OperatorCode::RPar)] = true;
  t[code_of(KeywordCode::Yield)] = true;
  t[code_of(OperatorCode::Star)] = true;
  t[code_of(KeywordCode::Lambda)] = true;
  t[code_of(KeywordCode::Not)] = true;
  return t;
}();

UnaryOperator unary_operator(std::uint8_t c) noexcept {
  return c == code_of(OperatorCode::Minus)  ? UnaryOperator::USub
         : c == code_of(OperatorCode::Plus) ? UnaryOperator::UAdd
                                            : UnaryOperator::Invert;
}

}  // namespace

PResult<Expr*> Parser::factor() {
  if (primed_factor.expr != nullptr && pos == primed_factor.start) [[unlikely]] {
    pos = primed_factor.end;
    return std::exchange(primed_factor.expr, nullptr);
  }
  const std::uint8_t c = peek_code();
  if (is_unary_operator(c)) return unary();
  const std::uint64_t start = pos;
  PResult<Expr*> operand;
  if (c == code_of(KeywordCode::Await)) {
    operand = await_primary();
  } else {
    // A "(" of the first pass goes straight to its common form.
    operand = c == code_of(OperatorCode::LPar) && plain_first_pass() ? group(start) : atom();
    if (operand) operand = trailers(*operand, start);
  }
  if (!operand || !at_op(OperatorCode::DoubleStar)) return operand;
  return power(std::move(operand), start);
}

PResult<Expr*> Parser::power(PResult<Expr*> operand, std::uint64_t start) {
  DepthGuard guard(*this, 1, interpreter_stack::POWER);
  if (guard.exceeded()) return std::unexpected(depth_error());
  const std::uint64_t power = advance();
  auto exponent = factor();
  if (!exponent) {
    if (!yields_to_shorter(exponent.error())) return exponent;
    pos = power;
    return operand;
  }
  return arena->node<ast::BinOp>(node_loc(start),
                                 {.left = *operand, .op = BinaryOperator::Pow, .right = *exponent});
}

PResult<Expr*> Parser::unary() {
  // One level of nesting and one rule entry per operator of the run, as a
  // guard per operator would count them: the run is measured first and the
  // bound checked once for all of it (past the bound, the error is at the
  // operator that passes it). The operand after the run is parsed once, then
  // wrapped from the innermost operator out; every node ends where the
  // operand ends.
  const std::uint64_t start = pos;
  std::uint64_t end = start + 1;
  while (end < last_index() && is_unary_operator(codes[end])) ++end;
  DepthGuard run(*this, 1, interpreter_stack::UNARY);
  if (run.exceeded()) return std::unexpected(depth_error());
  const std::uint64_t room = run.room();
  if (!run.deepen(end - start - 1)) {
    pos = start + 1 + room;
    return std::unexpected(depth_error());
  }
  pos = end;
  auto operand = factor();
  if (!operand) return operand;
  Expr* e = *operand;
  const Loc last = locs[pos - 1];
  for (std::uint64_t op = end; op-- > start;) {
    const Loc first = locs[op];
    e = arena->node<ast::UnaryOp>(Loc{first.line, first.col, last.end_line, last.end_col},
                                  {.op = unary_operator(codes[op]), .operand = e});
  }
  return e;
}

PResult<Expr*> Parser::await_primary() {
  DepthGuard guard(*this);
  if (guard.exceeded()) return std::unexpected(depth_error());
  const std::uint64_t start = advance();
  auto value = atom();
  if (value) value = trailers(*value, start + 1);
  if (!value) return value;
  return arena->node<ast::Await>(node_loc(start), {.value = *value});
}

PResult<Expr*> Parser::trailer_chain(Expr* e, std::uint64_t start) {
  // Every trailer wraps the node built so far: one level of tree each. Each
  // node spans from the primary's first token to the trailer's last one.
  DepthGuard chain(*this, 0);
  const Loc first = locs[start];
  auto span_to = [&](std::uint64_t last) {
    const Loc end = locs[last];
    return Loc{first.line, first.col, end.end_line, end.end_col};
  };
  for (;;) {
    const std::uint8_t c = peek_code();
    const std::uint64_t before = pos;
    if (c == code_of(OperatorCode::Dot) && kinds[pos + 1] == TokenKind::Name && !is_hard_keyword(codes[pos + 1])) {
      if (codes[pos + 2] != code_of(OperatorCode::Dot)) {
        if (!chain.deepen()) return std::unexpected(depth_error());
        e = arena->node<ast::Attribute>(span_to(pos + 1),
                                        {.value = e, .attr = name_text(pos + 1), .ctx = ExprContext::Load});
        pos += 2;
        continue;
      }
      // A run of ".name" pairs, taken at once: one level and one rule entry
      // per attribute, the bound checked once for the run (past it, the error
      // is at the "." that passes it, after the nodes before it, as one
      // attribute at a time gives).
      std::uint64_t end = pos + 2;
      while (codes[end] == code_of(OperatorCode::Dot) && kinds[end + 1] == TokenKind::Name &&
             !is_hard_keyword(codes[end + 1])) {
        end += 2;
      }
      const std::uint64_t run = (end - pos) / 2;
      const std::uint64_t room = chain.room();
      const bool within = chain.deepen(run);
      const std::uint64_t built = within ? run : room;
      for (std::uint64_t i = 0; i < built; ++i) {
        const std::uint64_t name = pos + 2 * i + 1;
        e = arena->node<ast::Attribute>(span_to(name),
                                        {.value = e, .attr = name_text(name), .ctx = ExprContext::Load});
      }
      if (!within) {
        pos += 2 * room;
        return std::unexpected(depth_error());
      }
      pos = end;
      continue;
    }
    if (c == code_of(OperatorCode::Dot)) {
      // A "." before something other than a name.
      if (!chain.deepen()) return std::unexpected(depth_error());
      ++pos;
      touch();
    }
    PResult<Expr*> next = e;
    if (c == code_of(OperatorCode::Dot)) {
      next = std::unexpected(invalid_syntax_here());
    } else if (c == code_of(OperatorCode::LPar)) {
      if (!chain.deepen()) return std::unexpected(depth_error());
      StackGuard inside(*this, interpreter_stack::CALL);
      if (inside.exceeded()) return std::unexpected(depth_error());
      auto args = remembered(call_memo, pos, BracketSlot::Call, [&] { return call_arguments(); });
      if (args) {
        next = arena->node<ast::Call>(span_to(pos - 1),
                                      {.func = e, .args = args->args, .keywords = args->keywords});
      } else {
        next = std::unexpected(std::move(args.error()));
      }
    } else if (c == code_of(OperatorCode::LSqb)) {
      if (!chain.deepen()) return std::unexpected(depth_error());
      StackGuard inside(*this, interpreter_stack::SUBSCRIPT);
      if (inside.exceeded()) return std::unexpected(depth_error());
      auto index = remembered(expr_memo, pos, BracketSlot::Subscript, [&]() -> PResult<Expr*> {
        advance();
        auto index = subscript_list();
        if (index && !eat_op(OperatorCode::RSqb)) return std::unexpected(invalid_syntax_here());
        return index;
      });
      if (!index) {
        next = std::unexpected(std::move(index.error()));
      } else {
        next = arena->node<ast::Subscript>(span_to(pos - 1),
                                           {.value = e, .slice = *index, .ctx = ExprContext::Load});
      }
    } else {
      return e;
    }
    if (!next) {
      if (!yields_to_shorter(next.error())) return next;
      pos = before;
      return e;
    }
    e = *next;
  }
}

PResult<Expr*> Parser::atom() {
  const TokenKind k = peek_kind();
  const std::uint8_t c = codes[pos];
  const std::uint64_t at = pos;
  switch (k) {
    case TokenKind::Name:
      if (c == code_of(KeywordCode::None)) {
        advance();
        return arena->node<ast::Constant>(locs[at], {.value = ConstantValue::make_none(), .kind_u = false});
      }
      if (c == code_of(KeywordCode::True)) {
        advance();
        return arena->node<ast::Constant>(locs[at], {.value = ConstantValue::make_true(), .kind_u = false});
      }
      if (c == code_of(KeywordCode::False)) {
        advance();
        return arena->node<ast::Constant>(locs[at], {.value = ConstantValue::make_false(), .kind_u = false});
      }
      if (is_hard_keyword(c)) return std::unexpected(invalid_syntax_here());
      advance();
      return arena->node<ast::Name>(locs[at], {.id = name_text(at), .ctx = ExprContext::Load});
    case TokenKind::Number: {
      if (leaf_past_bounds(interpreter_stack::NUMBER_ATOM)) return std::unexpected(depth_error());
      auto value = parse_number(token_text(at));
      if (!value) return std::unexpected(ParseError::make(locs[at].line, locs[at].col, std::move(value.error())));
      advance();
      return arena->node<ast::Constant>(locs[at], {.value = std::move(*value), .kind_u = false});
    }
    case TokenKind::String:
    case TokenKind::FStringStart:
    case TokenKind::TStringStart:
      return string_atom();
    case TokenKind::Op:
      switch (static_cast<OperatorCode>(c)) {
        case OperatorCode::Ellipsis:
          if (leaf_past_bounds(interpreter_stack::NUMBER_ATOM)) return std::unexpected(depth_error());
          advance();
          return arena->node<ast::Constant>(locs[at],
                                            {.value = ConstantValue::make_ellipsis(), .kind_u = false});
        case OperatorCode::LPar:
          if (plain_first_pass()) return group(at);
          return bracketed_form(at);
        case OperatorCode::LSqb:
        case OperatorCode::LBrace:
          return bracketed_form(at);
        default:
          break;
      }
      break;
    default:
      break;
  }
  return std::unexpected(invalid_syntax_here());
}

PResult<Expr*> Parser::group(std::uint64_t open) {
  // paren_form's own forms first: "()", yield, a starred element, a named
  // expression; then expression()'s: lambda and `not`. They look at the same
  // tokens as the general way does.
  StackGuard inside(*this, bracket_stack_levels(open));
  if (inside.exceeded()) return std::unexpected(depth_error());
  advance();
  const std::uint8_t c = peek_code();
  if (OTHER_PAREN_FORM[c] ||
      (kinds[pos] == TokenKind::Name && !is_hard_keyword(c) && code_ahead(1) == code_of(OperatorCode::ColonEqual))) {
    return paren_form(open);
  }
  PResult<Expr*> first = group_element();
  if (first && at_op(OperatorCode::RPar)) {
    advance();
    return first;
  }
  return paren_form_rest(open, std::move(first));
}

}  // namespace qm
