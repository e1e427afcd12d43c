// Annotations: string annotations are parsed and their names resolved after the
// module walk, at positions inside the string; the arguments of typing.Literal
// are values, and only the first argument of typing.Annotated is an annotation.
#include "engine/compat_scope/scope_model.hpp"

namespace qm {

namespace {

// The annotation visit; `in_string` for the content of a string annotation,
// where Literal and Annotated metadata are only resolved, never walked.
void annotation_visit(CompatChecker& c, const Expr* e, bool in_string) {
  while (e != nullptr) {
    if (const auto* constant = e->get_if<ast::Constant>(); constant != nullptr && constant->value.is_str()) {
      if (ForwardReference parsed = c.forward_references.take(*e)) {
        const PositionOverride& o = c.position_override;
        DeferredFunction work;
        work.kind = DeferredKind::StringAnnotation;
        work.line = o.active ? o.line : e->loc.line;
        work.column_offset = e->loc.col + (o.active ? o.column_offset : 0) + 1;
        work.parsed = std::move(parsed);
        defer_work(c, std::move(work));
      }
      return;
    }
    if (const auto* name = e->get_if<ast::Name>()) {
      resolve_name_load(c, name->id.as_str(), name->loc);
      return;
    }
    if (const auto* sub = e->get_if<ast::Subscript>()) {
      if (is_typing_member(c, *sub->value, "Literal")) {
        if (in_string) {
          resolve_loads_in(c, *sub->value);
        } else {
          visit_expression(c, sub->value);
        }
        return;
      }
      const auto* tuple = sub->slice->get_if<ast::Tuple>();
      if (tuple != nullptr && is_typing_member(c, *sub->value, "Annotated")) {
        if (in_string) {
          resolve_loads_in(c, *sub->value);
        } else {
          visit_expression(c, sub->value);
        }
        for (std::size_t k = 1; k < tuple->elts.size(); ++k) {
          if (in_string) {
            resolve_loads_in(c, *tuple->elts[k]);
          } else {
            visit_expression(c, tuple->elts[k]);
          }
        }
        if (tuple->elts.size() == 0) return;
        e = tuple->elts[0];
        continue;
      }
    }
    for_each_child(*e, [&](const Expr& child) { annotation_visit(c, &child, in_string); });
    return;
  }
}

}  // namespace

void visit_annotation(CompatChecker& c, const Expr* e) { annotation_visit(c, e, false); }

void visit_string_annotation(CompatChecker& c, const Expr* e) { annotation_visit(c, e, true); }

void resolve_loads_in(CompatChecker& c, const Expr& e) {
  if (const auto* name = e.get_if<ast::Name>(); name != nullptr && e.ctx == ExprContext::Load) {
    resolve_name_load(c, name->id.as_str(), name->loc);
    return;
  }
  for_each_child(e, [&](const Expr& child) { resolve_loads_in(c, child); });
}

bool is_typing_member(const CompatChecker& c, const Expr& e, std::string_view member) {
  if (const auto* name = e.get_if<ast::Name>()) {
    const std::optional<uint64_t> b = lookup_visible_binding(c, name->id.as_str());
    if (!b) return false;
    const std::string_view q = c.bindings[*b].qualified_name;
    for (std::string_view module : {std::string_view("typing."), std::string_view("typing_extensions.")}) {
      if (q.size() == module.size() + member.size() && q.starts_with(module) && q.ends_with(member)) return true;
    }
    return false;
  }
  if (const auto* attr = e.get_if<ast::Attribute>()) {
    if (attr->attr != member) return false;
    const auto* base = attr->value->get_if<ast::Name>();
    if (base == nullptr) return false;
    const std::optional<uint64_t> b = lookup_visible_binding(c, base->id.as_str());
    return b && is_typing_module_binding(c.bindings[*b]);
  }
  return false;
}

bool is_typing_module_binding(const CompatBinding& b) {
  return b.qualified_name == "typing" || b.qualified_name == "typing_extensions";
}

}  // namespace qm
