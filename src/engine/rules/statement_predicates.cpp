/*
 * Classifies statements by their shape alone: TYPE_CHECKING guards, plain-name assignment targets
 * and the main guard. Each test looks only at node kinds, operators and identifiers and evaluates
 * nothing.
 */
#include "engine/rules/statement_predicates.hpp"

namespace qm {

bool is_type_checking_block(const Stmt& s) {
  auto* i = s.get_if<ast::If>();
  if (!i) return false;
  // A bare Name matches only when it is spelled TYPE_CHECKING; the same flag imported under
  // another name is not recognised.
  if (auto* n = i->test->get_if<ast::Name>()) return n->id == "TYPE_CHECKING";
  if (auto* a = i->test->get_if<ast::Attribute>()) {
    auto* base = a->value->get_if<ast::Name>();
    // Only the base Name "typing" qualifies, so a module imported under another alias does not
    // match.
    return a->attr == "TYPE_CHECKING" && base && base->id == "typing";
  }
  return false;
}

std::vector<std::string_view> assigned_names(const Stmt& s) {
  std::vector<std::string_view> names;
  if (auto* a = s.get_if<ast::Assign>()) {
    // Tuple, attribute and subscript targets are skipped, so "a, b = 1, 2" and "x.y = 1" add no
    // names.
    for (const Expr* t : a->targets)
      if (auto* n = t->get_if<ast::Name>()) names.push_back(n->id.as_str());
  } else if (auto* a = s.get_if<ast::AnnAssign>()) {
    if (auto* n = a->target->get_if<ast::Name>()) names.push_back(n->id.as_str());
  }
  return names;
}

bool is_main_string(const Expr& e) {
  auto* c = e.get_if<ast::Constant>();
  return c && c->value.is_str() && c->value.str() == "__main__";
}

bool is_main_block(const Stmt& s) {
  auto* i = s.get_if<ast::If>();
  if (!i) return false;
  auto* cmp = i->test->get_if<ast::Compare>();
  // A chained comparison or any operator other than == fails at once; "__name__ != '__main__'" is
  // not a main block.
  if (!cmp || cmp->ops.size() != 1 || cmp->ops[0] != CmpOperator::Eq) return false;
  const Expr* operands[2] = {cmp->left, cmp->comparators[0]};
  // Counting over both operands accepts either order. '"__main__" == __name__' gives one name, one
  // "__name__", one constant and one main string.
  int names = 0, dunder_names = 0, constants = 0, main_strings = 0;
  for (const Expr* o : operands) {
    if (auto* n = o->get_if<ast::Name>()) {
      ++names;
      dunder_names += n->id == "__name__";
    }
    if (o->is<ast::Constant>()) {
      ++constants;
      main_strings += is_main_string(*o);
    }
  }
  return names == 1 && dunder_names == 1 && constants == 1 && main_strings == 1;
}

}  // namespace qm
