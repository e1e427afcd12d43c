// Entering bindings into scopes, marking them used, and spotting redefinitions:
// an import shadowed by a loop variable (F402, reported at once) and a
// definition or import replaced while unused (an F811 candidate, decided at the
// end of the analysis).
#include <fmt/format.h>

#include "engine/compat_scope/scope_model.hpp"

namespace qm {

namespace {

std::string_view first_component(std::string_view dotted) { return dotted.substr(0, dotted.find('.')); }

bool is_ascii_alnum(char ch) {
  return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

// Whether `outer` is `inner` or one of the paths it lies inside: a binding
// made under `outer` runs whenever one made under `inner` did.
bool encloses_path(const BranchPath& outer, const BranchPath& inner) {
  const uint64_t outer_depth = outer ? outer->depth : 0;
  BranchPath p = inner;
  while (p && p->depth > outer_depth) p = p->next;
  return same_branch_path(outer, p);
}

// Whether the later binding b certainly replaces the earlier e when it runs,
// so that e is redefined unless something read it in between: both lie on
// the same alternatives of the same if/try/match statements, or b lies outside
// the blocks that hold e (the statements after them). Two alternatives of one
// statement replace nothing, nor does a binding inside a block replace one
// made outside it, unless it is a match capture (which replaces whatever the
// name held when its case is taken).
bool replaces_on_every_path(const CompatBinding& e, const CompatBinding& b) {
  if (encloses_path(b.branch_path, e.branch_path)) return true;
  return b.capture && encloses_path(e.branch_path, b.branch_path);
}

void report_shadowed_import(CompatChecker& c, const CompatBinding& loop_var, uint64_t import_index) {
  const uint32_t line = binding_at(c, import_index).anchor.loc.line;
  push_compat_finding(c, "F402", loop_var.anchor,
                      fmt::format("Import `{}` from line {} shadowed by loop variable.", loop_var.name, line), 0);
}

}  // namespace

bool is_dummy_name(std::string_view name) {
  if (name.empty() || name[0] != '_') return false;
  if (name.find_first_not_of('_') == std::string_view::npos) return true;
  for (char ch : name) {
    if (ch != '_' && !is_ascii_alnum(ch)) return false;
  }
  return is_ascii_alnum(name.back());
}

bool is_submodule_import(const CompatBinding& b) {
  return !b.from_import && b.qualified_name.find('.') != std::string::npos &&
         first_component(b.qualified_name) == b.name;
}

bool is_same_package_import(const CompatBinding& e, const CompatBinding& b) {
  if (e.kind != CompatBindingKind::Import || b.kind != CompatBindingKind::Import) return false;
  // A from-import binds a member of the package, never the package itself:
  // "from os import sep as os" replaces "import os".
  if (e.from_import || b.from_import) return false;
  if (e.qualified_name == b.qualified_name) return false;
  if (e.qualified_name.find('.') == std::string::npos && b.qualified_name.find('.') == std::string::npos) {
    return false;
  }
  const std::string_view package = first_component(e.qualified_name);
  return package == first_component(b.qualified_name) && b.name == package;
}

uint64_t add_new_binding(CompatChecker& c, CompatBinding b) {
  c.bindings.push_back(std::move(b));
  const uint64_t i = c.bindings.size() - 1;
  add_binding(c, i);
  return i;
}

void add_binding(CompatChecker& c, uint64_t i) {
  ++c.steps;
  const uint64_t cur = current_scope(c);
  const CompatScopeKind cur_kind = scope_at(c, cur).kind;
  const std::string_view name = binding_at(c, i).name;
  const uint64_t hash = ScopeNames::hash_name(name);
  uint64_t target = cur;
  bool local = true;
  if (const ScopeName* here = c.names.find(cur, name, hash)) {
    if (here->nonlocal_scope != ScopeName::NONE) {
      target = here->nonlocal_scope;
      binding_at(c, i).used = true;
      local = false;
    } else if (here->global) {
      target = 0;
      CompatBinding& b = binding_at(c, i);
      b.used = b.kind == CompatBindingKind::Import || is_loaded_name(c, name);
      local = false;
    }
  }
  {
    CompatBinding& b = binding_at(c, i);
    b.branch_path = c.branch_path;
    b.scope = target;
    b.in_type_checking = c.in_type_checking;
  }
  scope_at(c, target);
  if (binding_at(c, i).kind == CompatBindingKind::Import) {
    ScopeName& entry = c.names.get(target, name, hash);
    if (entry.pending_imports == ScopeName::NONE) {
      entry.pending_imports = c.pending_imports.size();
      c.pending_imports.emplace_back();
    }
    PendingImports& pending = c.pending_imports[entry.pending_imports];
    (is_submodule_import(binding_at(c, i)) ? pending.submodules : pending.others).push_back(i);
    if (entry.typing_import == ScopeName::NONE && is_typing_import(binding_at(c, i))) entry.typing_import = i;
  }

  const ScopeName* existing = c.names.find(target, name, hash);
  const uint64_t ei = existing != nullptr ? existing->binding : ScopeName::NONE;
  if (ei != ScopeName::NONE && binding_at(c, ei).kind != CompatBindingKind::GlobalDeclaration) {
    const CompatBinding& e = binding_at(c, ei);
    CompatBinding& b = binding_at(c, i);
    if (b.kind == CompatBindingKind::Annotation) return;
    if (is_same_package_import(e, b)) {
      c.names.get(target, name, hash).binding = i;
      return;
    }
    if (local && replaces_on_every_path(e, b)) {
      if (e.kind == CompatBindingKind::Import && b.kind == CompatBindingKind::LoopVariable) {
        report_shadowed_import(c, b, ei);
      } else {
        const bool b_defines =
            b.kind == CompatBindingKind::FunctionDefinition || b.kind == CompatBindingKind::ClassDefinition;
        const CompatBindingKind limit = b_defines ? CompatBindingKind::Assignment : CompatBindingKind::ClassDefinition;
        const bool exempt = is_dummy_name(b.name) || (e.in_type_checking && !b.in_type_checking) ||
                            b.kind == CompatBindingKind::ExceptHandlerName ||
                            b.kind == CompatBindingKind::GlobalDeclaration || e.overload || b.accessor;
        if (!e.used && e.kind != CompatBindingKind::FutureImport && e.kind <= limit && !exempt) {
          c.redefinitions.emplace_back(ei, i);
        }
      }
    }
    CompatBinding& b2 = binding_at(c, i);
    b2.used = b2.used || binding_at(c, ei).used;
    c.names.get(target, name, hash).binding = i;
    return;
  }

  if (local && cur_kind == CompatScopeKind::Function) {
    if (const auto v = lookup_visible_binding(c, name, hash);
        v && binding_at(c, *v).kind == CompatBindingKind::Import) {
      const CompatBinding& vb = binding_at(c, *v);
      const CompatBinding& b = binding_at(c, i);
      if (b.kind == CompatBindingKind::LoopVariable) {
        report_shadowed_import(c, b, *v);
      } else if (!is_dummy_name(b.name) && b.kind != CompatBindingKind::Annotation &&
                 b.kind != CompatBindingKind::ExceptHandlerName && !is_same_package_import(vb, b) &&
                 !vb.in_type_checking) {
        c.redefinitions.emplace_back(*v, i);
      }
    }
  }
  c.names.get(target, name, hash).binding = i;
}

void mark_binding_used(CompatChecker& c, uint64_t i) {
  CompatBinding& b = binding_at(c, i);
  b.used = true;
  if (b.kind != CompatBindingKind::Import) return;
  // A read of a submodule import marks every import of the name in its scope;
  // a read of any other import marks the submodule imports only.
  const ScopeName* entry = find_scope_name(c, b.scope, b.name);
  if (entry == nullptr || entry->pending_imports == ScopeName::NONE) return;
  PendingImports& pending = c.pending_imports[entry->pending_imports];
  const bool submodule = is_submodule_import(b);
  c.steps += pending.submodules.size() + (submodule ? pending.others.size() : 0);
  for (uint64_t k : pending.submodules) binding_at(c, k).used = true;
  pending.submodules.clear();
  if (submodule) {
    for (uint64_t k : pending.others) binding_at(c, k).used = true;
    pending.others.clear();
  }
}

}  // namespace qm
