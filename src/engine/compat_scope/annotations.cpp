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

namespace {

// Whether the module text is typing, typing_extensions, or a copy of
// typing_extensions inside another package ("pip._vendor.typing_extensions",
// ".typing_extensions").
bool is_typing_module_text(std::string_view module) {
  return module == "typing" || module == "typing_extensions" || module.ends_with(".typing_extensions");
}

// Whether an import's qualified name is the member of a typing module.
bool is_typing_member_text(std::string_view qualified, std::string_view member) {
  if (qualified.size() <= member.size() + 1 || !qualified.ends_with(member)) return false;
  const std::string_view module = qualified.substr(0, qualified.size() - member.size());
  return module.ends_with('.') && is_typing_module_text(module.substr(0, module.size() - 1));
}

// Whether the name, where the walk stands, is bound by an import that
// `matches`: the binding a read sees, or another binding of the name in the
// same scope. A fallback beside the typing import ("except ImportError:
// Literal = None", or an import from a vendored copy) leaves the name the
// typing member wherever the typing import ran.
template <class Matches>
bool bound_by_import(const CompatChecker& c, std::string_view name, const Matches& matches) {
  const std::optional<uint64_t> b = lookup_visible_binding(c, name);
  if (!b) return false;
  const CompatBinding& binding = c.bindings[*b];
  if (matches(binding.qualified_name)) return true;
  const ScopeName* entry = find_scope_name(c, binding.scope, name);
  return entry != nullptr && entry->typing_import != ScopeName::NONE &&
         matches(c.bindings[entry->typing_import].qualified_name);
}

}  // namespace

bool is_typing_import(const CompatBinding& b) {
  if (b.kind != CompatBindingKind::Import) return false;
  const std::string_view q = b.qualified_name;
  const std::size_t dot = q.rfind('.');
  return is_typing_module_text(q) || (dot != std::string_view::npos && is_typing_module_text(q.substr(0, dot)));
}

bool is_typing_member(const CompatChecker& c, const Expr& e, std::string_view member) {
  if (const auto* name = e.get_if<ast::Name>()) {
    return bound_by_import(c, name->id.as_str(),
                           [&](std::string_view q) { return is_typing_member_text(q, member); });
  }
  if (const auto* attr = e.get_if<ast::Attribute>()) {
    if (attr->attr != member) return false;
    const auto* base = attr->value->get_if<ast::Name>();
    return base != nullptr && bound_by_import(c, base->id.as_str(), is_typing_module_text);
  }
  return false;
}

}  // namespace qm
