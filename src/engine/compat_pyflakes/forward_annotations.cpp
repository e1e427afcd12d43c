#include "engine/compat_pyflakes/forward_annotations.hpp"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "engine/compat_pyflakes/pyflakes_text.hpp"
#include "parser/ast/walk.hpp"

namespace qm {

namespace {

constexpr std::string_view F722 = "Syntax error in forward annotation {}.";

// Puts the direct child expressions of a node on the work stack: the children
// of the expression visitor's descent (a lambda's parameter annotations and
// defaults, then its body).
struct ChildCollector : TreeWalker<ChildCollector> {
  std::vector<const Expr*>& stack;
  explicit ChildCollector(std::vector<const Expr*>& s) : stack(s) {}
  void expr(const Expr& e) { stack.push_back(&e); }
};

// The word naming a subscripted value: a name's identifier or an attribute's name.
std::string_view subscripted_word(const ast::Subscript& s) {
  if (const auto* n = s.value->get_if<ast::Name>()) return n->id.as_str();
  if (const auto* a = s.value->get_if<ast::Attribute>()) return a->attr.as_str();
  return {};
}

}  // namespace

void check_annotation(PyflakesChecker& checker, const Expr& annotation) {
  std::vector<const Expr*> stack{&annotation};
  ChildCollector children(stack);
  while (!stack.empty()) {
    const Expr& e = *stack.back();
    stack.pop_back();
    ++checker.steps;
    if (const std::optional<std::u32string> text = string_constant_text(e)) {
      if (checker.forward_references.keep(e) == nullptr)
        push_finding(checker, "F722", e.loc, fmt::format(F722, quoted_text(*text)));
      continue;
    }
    if (const auto* s = e.get_if<ast::Subscript>()) {
      const std::string_view word = subscripted_word(*s);
      if (word == "Literal") continue;
      if (word == "Annotated") {
        if (const auto* t = s->slice->get_if<ast::Tuple>()) {
          if (!t->elts.empty()) stack.push_back(t->elts[0]);
          continue;
        }
      }
    }
    children.walk_children(e);
  }
}

}  // namespace qm
