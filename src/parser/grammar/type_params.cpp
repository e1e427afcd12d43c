// Type-parameter lists of generic classes, functions and type aliases, with
// their defaults (read from the 3.13 grammar on).

#include <fmt/format.h>

#include "parser/grammar/stmt_support.hpp"

namespace qm {

using namespace stmt;

PResult<NodeList<TypeParam*>> Parser::type_params() {
  const std::uint64_t s = pos;
  if (!eat_op(OC::LSqb)) return NodeList<TypeParam*>{};
  StackGuard header(*this, interpreter_stack::HEADER_BRACKET);
  if (header.exceeded()) return std::unexpected(depth_error());
  if (tier != GrammarTier::Py312 && at_op(OC::RSqb)) {
    return std::unexpected(pass_error(error_here("Type parameter list cannot be empty")));
  }
  ScratchList<TypeParam*> params(scratch_type_params);
  // A plain "invalid syntax" gives back an empty list with the cursor on "[",
  // where the caller then fails by its own rules ("expected '('" after a
  // function's name). From 3.13 on that happens in the second pass only: the
  // first pass fails here, so that the second pass's errors inside the list,
  // and anywhere before it, come first.
  auto fail = [&](ParseError e) -> PResult<NodeList<TypeParam*>> {
    if (!e.is_invalid_syntax() || (!second_pass && tier != GrammarTier::Py312)) {
      return std::unexpected(std::move(e));
    }
    pos = s;
    return NodeList<TypeParam*>{};
  };
  for (;;) {
    const std::uint64_t p = pos;
    TypeParam* param = nullptr;
    if (eat_op(OC::Star) || eat_op(OC::DoubleStar)) {
      const bool star = codes[p] == code_of(OC::Star);
      auto name = identifier();
      if (!name) return fail(std::move(name.error()));
      if (at_op(OC::Colon)) {
        // A bound or constraints where only a type variable takes them.
        const std::uint64_t colon = advance();
        auto bound = expression();
        pos = colon;
        if (bound) {
          const bool constraints = (*bound)->kind == ExprKind::Tuple;
          return std::unexpected(error_here(fmt::format("cannot use {} with {}", constraints ? "constraints" : "bound",
                                                        star ? "TypeVarTuple" : "ParamSpec")));
        }
      }
      auto def = type_param_default(star);
      if (!def) return fail(std::move(def.error()));
      if (star) {
        param = arena->node<ast::TypeVarTuple>(node_loc(p),
                                               {.name = std::move(name->first), .default_value = *def});
      } else {
        param =
            arena->node<ast::ParamSpec>(node_loc(p), {.name = std::move(name->first), .default_value = *def});
      }
    } else {
      auto name = identifier();
      if (!name) return fail(std::move(name.error()));
      Expr* bound = nullptr;
      if (eat_op(OC::Colon)) {
        auto b = expression();
        if (!b) return fail(std::move(b.error()));
        bound = *b;
      }
      auto def = type_param_default(false);
      if (!def) return fail(std::move(def.error()));
      param = arena->node<ast::TypeVar>(
          node_loc(p), {.name = std::move(name->first), .bound = bound, .default_value = *def});
    }
    params.push(param);
    if (!eat_op(OC::Comma) || at_op(OC::RSqb)) break;
  }
  if (!eat_op(OC::RSqb)) return fail(invalid_syntax_here());
  return params.finish(*arena);
}

PResult<Expr*> Parser::type_param_default(bool starred) {
  if (tier == GrammarTier::Py312) return nullptr;
  if (!eat_op(OC::Equal)) return nullptr;
  return starred ? star_expression() : expression();
}

}  // namespace qm
