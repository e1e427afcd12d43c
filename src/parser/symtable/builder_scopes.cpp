// The builder's primitives: opening scopes, defining and using names (with
// private-name mangling and the duplicate checks), global and nonlocal
// declarations, and the expressions refused in annotation-like scopes.

#include "parser/symtable/builder.hpp"

namespace qm::symtable_detail {

WorkCounter SYMTABLE_BUILD_STEPS("symbol table build steps");

// Every primitive that touches the current scope depends on this, so an error is raised if no
// scope is open.
std::size_t SymbolTableBuilder::current_index() const {
  ensure(!stack_.empty(), "an open block");
  return stack_.back();
}

// Appends a new scope and pushes it onto the stack. A scope's index is its position in
// table_.scopes, and the first scope opened is index 0, which add_def treats as the module.
void SymbolTableBuilder::enter_scope(ScopeKind kind, std::string_view name, std::uint32_t line) {
  ScopeEntry& entry = table_.scopes.emplace_back();
  entry.kind = kind;
  entry.name = SmallStr(name);
  entry.line = line;
  entry.function_like = kind == ScopeKind::Function || kind == ScopeKind::TypeVarBound ||
                        kind == ScopeKind::TypeAlias || kind == ScopeKind::TypeParams ||
                        (kind == ScopeKind::Annotation && tier_ == GrammarTier::Py314);
  std::optional<std::size_t> parent;
  if (!stack_.empty()) {
    parent = stack_.back();
    // Inheriting the parent's counter means a scope opened inside a comprehension iterable (for
    // example a lambda) still refuses a walrus.
    entry.comp_iter_expr = table_.scopes[*parent].comp_iter_expr;
  }
  std::size_t index = table_.scopes.size() - 1;
  stack_.push_back(index);
  // An annotation scope is listed among its parent's children only at 3.14 without 'from
  // __future__ import annotations'. Otherwise it stays in the table but no parent points to it.
  bool linked = parent && (kind != ScopeKind::Annotation || (tier_ == GrammarTier::Py314 && !future_annotations_));
  if (linked) table_.scopes[*parent].children.push_back(index);
  if (tier_ == GrammarTier::Py314 &&
      (kind == ScopeKind::Annotation || kind == ScopeKind::TypeVarBound || kind == ScopeKind::TypeAlias)) {
    // Cannot fail: the scope is new and ".format" is never mangled.
    table_.scopes[index].set_symbol_flags(".format", SymbolFlags::DefParam | SymbolFlags::Use);
  }
}

void SymbolTableBuilder::leave_scope() {
  if (!stack_.empty()) stack_.pop_back();
}

// Merges flags when the scope already holds the name. For example, a name used and then assigned
// ends up with Use and DefLocal. Only a second DefParam or a second DefTypeParam is reported as a
// duplicate, and error messages show the unmangled name.
Status SymbolTableBuilder::add_def(std::size_t scope, std::string_view name, std::uint32_t flags, const Loc& pos) {
  ++steps_;
  std::string buffer;
  std::string_view mangled = mangle_private_name(private_name_, name, buffer);
  ScopeEntry& entry = table_.scopes[scope];
  std::uint32_t value = flags;
  auto at = entry.lookup(mangled);
  if (at) {
    std::uint32_t old = entry.flags[*at];
    if ((flags & SymbolFlags::DefParam) && (old & SymbolFlags::DefParam)) {
      return error_at(fmt::format("duplicate argument '{}' in function definition", name), pos);
    }
    if ((flags & SymbolFlags::DefTypeParam) && (old & SymbolFlags::DefTypeParam)) {
      return error_at(fmt::format("duplicate type parameter '{}'", name), pos);
    }
    value = old | flags;
  }
  // The merged value is what gets tested. In '[x for y in a if (x := y) for x in b]' the walrus
  // has already declared 'x' nonlocal in the comprehension, so the inner target 'x' fails here.
  if (entry.comp_iter_target) {
    if (value & (SymbolFlags::DefGlobal | SymbolFlags::DefNonlocal)) {
      return error_at(
          fmt::format("comprehension inner loop cannot rebind assignment expression target '{}'", name), pos);
    }
    value |= SymbolFlags::DefCompIter;
  }
  if (at) {
    entry.flags[*at] = value;
  } else {
    entry.append_symbol(mangled, value);
  }
  // A global declaration is also recorded in scope 0. The module's existing flags are ORed with
  // the new ones.
  if ((flags & SymbolFlags::DefGlobal) && !(flags & SymbolFlags::DefParam)) {
    ScopeEntry& module = table_.scopes[0];
    module.set_symbol_flags(mangled, module.symbol_flags(mangled) | flags);
  }
  return {};
}

Status SymbolTableBuilder::check_name(std::string_view name, const Loc& pos, bool deleting) {
  if (tier_ != GrammarTier::Py314 || name != "__debug__") return {};
  return error_at(deleting ? "cannot delete __debug__" : "cannot assign to __debug__", pos);
}

// Keywords without a name, which come from '**kwargs' in a call, are skipped.
Status SymbolTableBuilder::check_keyword_names(const NodeList<Keyword*>& keywords) {
  for (const Keyword* k : keywords) {
    if (k->arg) QM_SYMTABLE_TRY(check_name(k->arg->as_str(), k->loc, false));
  }
  return {};
}

std::uint32_t SymbolTableBuilder::current_flags(std::string_view name) {
  std::string buffer;
  return current_scope().symbol_flags(mangle_private_name(private_name_, name, buffer));
}

void SymbolTableBuilder::record_directive(std::string_view name, const Loc& loc) {
  current_scope().directives.push_back(ScopeDirective{SmallStr(mangle_private_name(private_name_, name)), loc});
}

// For each name, the current flags decide which error to report, checked in this order: parameter,
// then use, then annotation, then assignment. For example, 'x = 1; global x' reports an assignment
// before the declaration. Repeating a name in a global statement passes, since DefGlobal alone is
// not in the refused set. Names before the failing one stay declared.
Status SymbolTableBuilder::visit_global_nonlocal(const NodeList<SmallStr>& names, bool is_global, const Loc& loc) {
  std::string_view what = is_global ? "global" : "nonlocal";
  for (const SmallStr& n : names) {
    std::string_view name = n.as_str();
    std::uint32_t cur = current_flags(name);
    if (cur & (SymbolFlags::DefParam | SymbolFlags::Use | SymbolFlags::DefAnnot | SymbolFlags::DefLocal)) {
      std::string message;
      if (cur & SymbolFlags::DefParam) {
        message = fmt::format("name '{}' is parameter and {}", name, what);
      } else if (cur & SymbolFlags::Use) {
        message = fmt::format("name '{}' is used prior to {} declaration", name, what);
      } else if (cur & SymbolFlags::DefAnnot) {
        message = fmt::format("annotated name '{}' can't be {}", name, what);
      } else {
        message = fmt::format("name '{}' is assigned to before {} declaration", name, what);
      }
      return error_at(std::move(message), loc);
    }
    QM_SYMTABLE_TRY(add_def_current(name, is_global ? SymbolFlags::DefGlobal : SymbolFlags::DefNonlocal, loc));
    record_directive(name, loc);
  }
  return {};
}

// Module, function and class scopes accept the construct. Every annotation-like kind refuses it.
Status SymbolTableBuilder::check_annotation_block(std::string_view what, const Loc& pos) {
  const ScopeEntry& s = current_scope();
  switch (s.kind) {
    case ScopeKind::Annotation:
      return error_at(fmt::format("{} cannot be used within an annotation", what), pos);
    case ScopeKind::TypeVarBound:
      // At 3.12 a TypeVar bound always uses this fixed wording. Later tiers use the scope's own
      // description when it has one.
      if (tier_ == GrammarTier::Py312) {
        return error_at(fmt::format("{} cannot be used within a TypeVar bound", what), pos);
      }
      return error_at(fmt::format("{} cannot be used within {}", what, s.description.value_or("a TypeVar bound")),
                      pos);
    case ScopeKind::TypeAlias:
      return error_at(fmt::format("{} cannot be used within a type alias", what), pos);
    case ScopeKind::TypeParams:
      return error_at(fmt::format("{} cannot be used within the definition of a generic", what), pos);
    default:
      return {};
  }
}

}  // namespace qm::symtable_detail
