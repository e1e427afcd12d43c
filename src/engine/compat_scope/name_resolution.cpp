// Resolving a read of a name: mark the binding it sees used, or report it as
// undefined (F821), as possibly from a star import (F405), or as a local read
// before the function binds it while an outer binding exists (F823).
#include <fmt/format.h>

#include "engine/compat_scope/scope_model.hpp"

namespace qm {

void resolve_name_load(CompatChecker& c, std::string_view name, Loc loc) {
  if (c.position_override.active) {
    loc.line = c.position_override.line;
    loc.end_line = c.position_override.line;
    loc.col += c.position_override.column_offset;
  }
  const FindingAnchor anchor = anchor_at(loc);
  CompatScope& cur = scope_at(c, current_scope(c));
  if (name == "locals") cur.uses_locals = true;

  const uint64_t hash = ScopeNames::hash_name(name);
  const std::optional<uint64_t> visible = lookup_read_binding(c, name, hash);
  const ScopeName* here =
      cur.kind == CompatScopeKind::Function ? c.names.find(current_scope(c), name, hash) : nullptr;
  if (here != nullptr && here->local && here->binding == ScopeName::NONE && !here->global &&
      here->nonlocal_scope == ScopeName::NONE && visible) {
    // A function nested here that declares the name nonlocal may have bound
    // it by now.
    if (!nested_nonlocal(c, current_scope(c), name)) {
      push_compat_finding(c, "F823", anchor, fmt::format("Local variable `{}` referenced before assignment.", name),
                          0);
    }
    return;
  }
  if (visible) {
    mark_binding_used(c, *visible);
    return;
  }
  if (is_builtin_name(c, name) || bound_by_nested_nonlocal(c, name)) return;
  if (cur.kind == CompatScopeKind::Class && (name == "__qualname__" || name == "__module__")) return;
  if (name == "__class__") {
    for (std::size_t k = 0; k + 1 < c.scope_stack.size(); ++k) {
      if (scope_at(c, c.scope_stack[k]).kind == CompatScopeKind::Class) return;
    }
  }
  for (uint64_t s : c.scope_stack) {
    if (scope_at(c, s).star_imports > 0) {
      push_compat_finding(c, "F405", anchor,
                          fmt::format("`{}` may be undefined, or defined from star imports.", name), 0);
      return;
    }
  }
  if (c.name_error_guards_on > 0) return;
  push_compat_finding(c, "F821", anchor, fmt::format("Undefined name `{}`.", name), 0);
}

}  // namespace qm
