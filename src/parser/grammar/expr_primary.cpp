// Primaries and atoms: unary "+" "-" "~", "**", `await`, the attribute, call
// and subscript trailers, names, constants, numbers, strings and the entry into
// the bracketed displays.

#include "parser/literals/literals.hpp"
#include "parser/grammar/parser.hpp"

namespace qm {

namespace {

bool is_unary_operator(std::uint8_t c) noexcept {
  return c == code_of(OperatorCode::Plus) || c == code_of(OperatorCode::Minus) || c == code_of(OperatorCode::Tilde);
}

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
    operand = atom();
    if (operand) operand = trailers(*operand, start);
  }
  if (!operand || !at_op(OperatorCode::DoubleStar)) return operand;
  DepthGuard guard(*this);
  if (guard.exceeded()) return std::unexpected(depth_error());
  const std::uint64_t power = advance();
  auto exponent = factor();
  if (!exponent) {
    if (!yields_to_shorter(exponent.error())) return exponent;
    pos = power;
    return operand;
  }
  return arena->node<ast::BinOp>(node_loc(start), *operand, BinaryOperator::Pow, *exponent);
}

PResult<Expr*> Parser::unary() {
  // One level of nesting per operator of the run, taken in a loop: the
  // operand after the run is parsed once, then wrapped from the innermost
  // operator out.
  const std::uint64_t start = pos;
  DepthGuard run(*this);
  if (run.exceeded()) return std::unexpected(depth_error());
  advance();
  while (is_unary_operator(peek_code())) {
    if (!run.deepen()) return std::unexpected(depth_error());
    advance();
  }
  const std::uint64_t operand_start = pos;
  auto operand = factor();
  if (!operand) return operand;
  Expr* e = *operand;
  for (std::uint64_t op = operand_start; op-- > start;) {
    e = arena->node<ast::UnaryOp>(node_loc(op), unary_operator(codes[op]), e);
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
  return arena->node<ast::Await>(node_loc(start), *value);
}

PResult<Expr*> Parser::trailer_chain(Expr* e, std::uint64_t start) {
  // Every trailer wraps the node built so far: one level of tree each.
  DepthGuard chain(*this, 0);
  for (;;) {
    const std::uint8_t c = peek_code();
    const std::uint64_t before = pos;
    PResult<Expr*> next = e;
    if (c == code_of(OperatorCode::Dot)) {
      if (!chain.deepen()) return std::unexpected(depth_error());
      advance();
      if (at_plain_name()) {
        // The attribute's name is built in place, straight from its token.
        const std::uint64_t name = advance();
        next = arena->node<ast::Attribute>(node_loc(start), e, identifier_text(name));
      } else {
        next = std::unexpected(invalid_syntax_here());
      }
    } else if (c == code_of(OperatorCode::LPar)) {
      if (!chain.deepen()) return std::unexpected(depth_error());
      auto args = remembered(call_memo, pos, BracketSlot::Call, [&] { return call_arguments(); });
      if (args) {
        next = arena->node<ast::Call>(node_loc(start), e, args->args, args->keywords);
      } else {
        next = std::unexpected(std::move(args.error()));
      }
    } else if (c == code_of(OperatorCode::LSqb)) {
      if (!chain.deepen()) return std::unexpected(depth_error());
      auto index = remembered(expr_memo, pos, BracketSlot::Subscript, [&]() -> PResult<Expr*> {
        advance();
        auto index = subscript_list();
        if (index && !eat_op(OperatorCode::RSqb)) return std::unexpected(invalid_syntax_here());
        return index;
      });
      if (!index) {
        next = std::unexpected(std::move(index.error()));
      } else {
        next = arena->node<ast::Subscript>(node_loc(start), e, *index);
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
        return arena->node<ast::Constant>(locs[at], ConstantValue::make_none());
      }
      if (c == code_of(KeywordCode::True)) {
        advance();
        return arena->node<ast::Constant>(locs[at], ConstantValue::make_true());
      }
      if (c == code_of(KeywordCode::False)) {
        advance();
        return arena->node<ast::Constant>(locs[at], ConstantValue::make_false());
      }
      if (is_hard_keyword(c)) return std::unexpected(invalid_syntax_here());
      advance();
      return arena->node<ast::Name>(locs[at], identifier_text(at));
    case TokenKind::Number: {
      auto value = parse_number(token_text(at));
      if (!value) return std::unexpected(ParseError::make(locs[at].line, locs[at].col, std::move(value.error())));
      advance();
      return arena->node<ast::Constant>(locs[at], std::move(*value));
    }
    case TokenKind::String:
    case TokenKind::FStringStart:
    case TokenKind::TStringStart:
      return string_atom();
    case TokenKind::Op:
      switch (static_cast<OperatorCode>(c)) {
        case OperatorCode::Ellipsis:
          advance();
          return arena->node<ast::Constant>(locs[at], ConstantValue::make_ellipsis());
        case OperatorCode::LPar:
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

}  // namespace qm
