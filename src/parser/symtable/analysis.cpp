// The analysis of a built table: resolves every symbol (local, global, free,
// cell), inlines list/set/dict comprehensions into their parents, collects the
// free names of nested scopes, and refuses misused global and nonlocal
// declarations.

#include <algorithm>
#include <unordered_set>

#include "parser/symtable/symbol_table.hpp"
#include "support/work_counter.hpp"

namespace qm {

namespace {

using NameSet = std::unordered_set<SmallStr, SmallStrHash, SmallStrEqual>;
using Status = CompileResult<void>;

// Names the analysis looks at: a scope's own names, the names it passes on
// to its children or gathers from them, the children searched for a free name.
WorkCounter SYMTABLE_ANALYSIS_STEPS("symbol table analysis steps");

bool contains(const NameSet& set, std::string_view name) { return set.find(name) != set.end(); }
void erase(NameSet& set, std::string_view name) {
  if (auto it = set.find(name); it != set.end()) set.erase(it);
}
void insert(NameSet& set, std::string_view name) {
  if (!contains(set, name)) set.emplace(name);
}

constexpr std::uint32_t SCOPE_MASK = 0xFu << SCOPE_SHIFT;

std::uint32_t scope_bits(ResolvedScope r) { return static_cast<std::uint32_t>(r) << SCOPE_SHIFT; }

class Analysis {
 public:
  Analysis(SymbolTable& table, GrammarTier tier) : table_(table), tier_(tier) {}

  // Analyses scope `index` and its children. `bound` is null for the module
  // scope; `free` receives the names free in the scope and below it.
  Status analyze_scope(std::size_t index, const NameSet* bound, NameSet& free, const NameSet& type_params,
                       std::optional<std::size_t> class_scope);

 private:
  static std::unexpected<CompileError> error_at_directive(const ScopeEntry& s, std::string_view name,
                                                          std::string message) {
    for (const ScopeDirective& d : s.directives) {
      if (d.name == name) return std::unexpected(CompileError{std::move(message), d.loc.line, d.loc.col + 1});
    }
    internal_failure("a declared name without its directive");
  }

  // Whether `name` is resolved Free in one of the children of scope `index`.
  bool free_in_children(const ScopeEntry& scope, std::string_view name) {
    steps_ += scope.children.size();
    for (std::uint64_t c : scope.children) {
      std::uint32_t f = table_.scopes[c].symbol_flags(name);
      if (f != 0 && resolved_scope(f) == ResolvedScope::Free) return true;
    }
    return false;
  }

  bool is_special_class_name(std::string_view name) const {
    if (name == "__class__") return true;
    return tier_ != GrammarTier::Py312 && (name == "__classdict__" || name == "__conditional_annotations__");
  }

  void inline_comprehension(ScopeEntry& scope, std::vector<ResolvedScope>& resolved, ScopeEntry& comp,
                            NameSet& child_free, NameSet& inlined_cells);

  SymbolTable& table_;
  GrammarTier tier_;
  WorkSteps steps_{SYMTABLE_ANALYSIS_STEPS};
};

Status Analysis::analyze_scope(std::size_t index, const NameSet* bound, NameSet& free, const NameSet& type_params,
                               std::optional<std::size_t> class_scope) {
  // The vector of scopes does not change size during the analysis, so this
  // reference stays valid across the recursion.
  ScopeEntry& s = table_.scopes[index];
  const bool is_class = s.kind == ScopeKind::Class;
  const bool has_children = !s.children.empty();
  const bool collect_local = s.function_like && has_children;
  NameSet tp = type_params;
  steps_ += type_params.size();
  NameSet discarded, local, child_bound, collected_free, inlined_cells;
  auto is_bound = [&](std::string_view name) {
    return bound != nullptr && contains(*bound, name) && !contains(discarded, name);
  };

  if (is_class && bound != nullptr && has_children) {
    child_bound = *bound;
    steps_ += bound->size();
  }

  // Resolve the scope's own names.
  std::vector<ResolvedScope> resolved;
  const std::size_t own = s.names.size();
  resolved.reserve(own);
  steps_ += own;
  for (std::size_t i = 0; i < own; ++i) {
    std::string_view name = s.names[i].as_str();
    std::uint32_t f = s.flags[i];
    ResolvedScope r;
    if (f & SymbolFlags::DefGlobal) {
      if (f & SymbolFlags::DefNonlocal) {
        return error_at_directive(s, name, fmt::format("name '{}' is nonlocal and global", name));
      }
      r = ResolvedScope::GlobalExplicit;
      if (bound != nullptr && contains(*bound, name)) insert(discarded, name);
    } else if (f & SymbolFlags::DefNonlocal) {
      if (bound == nullptr) {
        return error_at_directive(s, name, "nonlocal declaration not allowed at module level");
      }
      if (!is_bound(name)) return error_at_directive(s, name, fmt::format("no binding for nonlocal '{}' found", name));
      if (contains(tp, name)) {
        return error_at_directive(s, name, fmt::format("nonlocal binding not allowed for type parameter '{}'", name));
      }
      r = ResolvedScope::Free;
      insert(free, name);
    } else if (f & SymbolFlags::DefBound) {
      r = ResolvedScope::Local;
      if (collect_local) insert(local, name);
      if (f & SymbolFlags::DefTypeParam) {
        insert(tp, name);
      } else {
        erase(tp, name);
      }
    } else {
      std::uint32_t cf = class_scope ? table_.scopes[*class_scope].symbol_flags(name) : 0;
      if (cf & SymbolFlags::DefGlobal) {
        r = ResolvedScope::GlobalExplicit;
      } else if ((cf & SymbolFlags::DefBound) && !(cf & SymbolFlags::DefNonlocal)) {
        r = ResolvedScope::GlobalImplicit;
      } else if (is_bound(name)) {
        r = ResolvedScope::Free;
        insert(free, name);
      } else {
        r = ResolvedScope::GlobalImplicit;
      }
    }
    resolved.push_back(r);
  }

  // What the children see.
  std::optional<std::size_t> child_class_scope = class_scope;
  if (is_class) {
    insert(child_bound, "__class__");
    insert(child_bound, "__classdict__");
    if (tier_ == GrammarTier::Py314) insert(child_bound, "__conditional_annotations__");
    child_class_scope = index;
  } else if (has_children) {
    if (s.function_like) {
      steps_ += local.size();
      for (const SmallStr& n : local) insert(child_bound, n.as_str());
    }
    if (bound != nullptr) {
      steps_ += bound->size();
      for (const SmallStr& n : *bound) {
        if (!contains(discarded, n.as_str())) insert(child_bound, n.as_str());
      }
    }
  }

  // The children, depth first. Each child's free names are gathered in a set
  // of its own and merged afterwards; CPython starts that set as a copy of the
  // names gathered so far, which changes nothing (the child only adds names,
  // and an inlined comprehension removes only names it added) but would make
  // many siblings quadratic.
  bool any_inlined = false;
  // s.children does not change before step 5 below.
  const std::vector<std::uint64_t>& children = s.children;
  for (std::uint64_t c : children) {
    NameSet child_free;
    ScopeEntry& child = table_.scopes[c];
    std::optional<std::size_t> cls = child.can_see_class_scope ? child_class_scope : std::nullopt;
    if (auto r = analyze_scope(c, &child_bound, child_free, tp, cls); !r) return r;
    if (child.comprehension == ComprehensionKind::List || child.comprehension == ComprehensionKind::Set ||
        child.comprehension == ComprehensionKind::Dict) {
      inline_comprehension(s, resolved, child, child_free, inlined_cells);
      child.comp_inlined = true;
      any_inlined = true;
    }
    steps_ += child_free.size();
    if (collected_free.empty()) {
      collected_free = std::move(child_free);
    } else {
      collected_free.merge(child_free);
    }
  }
  if (any_inlined) {
    std::vector<std::uint64_t> rebuilt;
    rebuilt.reserve(children.size());
    for (std::uint64_t c : children) {
      const ScopeEntry& child = table_.scopes[c];
      if (child.comp_inlined) {
        rebuilt.insert(rebuilt.end(), child.children.begin(), child.children.end());
      } else {
        rebuilt.push_back(c);
      }
    }
    s.children = std::move(rebuilt);
  }

  // Cells, and the implicit class names that stop at their class.
  if (s.function_like) {
    for (std::size_t i = 0; i < resolved.size(); ++i) {
      if (resolved[i] != ResolvedScope::Local) continue;
      std::string_view name = s.names[i].as_str();
      auto it = collected_free.find(name);
      bool in_free = it != collected_free.end();
      if (in_free || contains(inlined_cells, name)) {
        resolved[i] = ResolvedScope::Cell;
        if (in_free) collected_free.erase(it);
      }
    }
  } else if (is_class) {
    erase(collected_free, "__class__");
    erase(collected_free, "__classdict__");
    if (tier_ == GrammarTier::Py314) erase(collected_free, "__conditional_annotations__");
  }

  // Record the resolved scopes and the free names of the children.
  for (std::size_t i = 0; i < resolved.size(); ++i) {
    std::uint32_t add = scope_bits(resolved[i]);
    if (!inlined_cells.empty() && contains(inlined_cells, s.names[i].as_str())) add |= SymbolFlags::DefCompCell;
    s.flags[i] |= add;
  }
  if (!collected_free.empty()) {
    const bool class_flag = is_class || s.can_see_class_scope;
    std::vector<std::string_view> names;
    names.reserve(collected_free.size());
    for (const SmallStr& n : collected_free) names.push_back(n.as_str());
    std::sort(names.begin(), names.end());
    for (std::string_view name : names) {
      if (auto pos = s.lookup(name)) {
        if (class_flag) s.flags[*pos] |= SymbolFlags::DefFreeClass;
      } else if (bound != nullptr && !is_bound(name)) {
        continue;
      } else {
        s.append_symbol(name, scope_bits(ResolvedScope::Free));
      }
    }
    if (free.empty()) {
      free = std::move(collected_free);
    } else {
      free.merge(collected_free);
    }
  }
  return {};
}

void Analysis::inline_comprehension(ScopeEntry& scope, std::vector<ResolvedScope>& resolved, ScopeEntry& comp,
                                    NameSet& child_free, NameSet& inlined_cells) {
  const bool is_class = scope.kind == ScopeKind::Class;
  std::vector<std::string_view> removed;
  steps_ += comp.names.size();
  for (std::size_t i = 0; i < comp.names.size(); ++i) {
    std::uint32_t f = comp.flags[i];
    if (f & SymbolFlags::DefParam) continue;
    std::string_view name = comp.names[i].as_str();
    ResolvedScope r = resolved_scope(f);
    if (r == ResolvedScope::Cell || (f & SymbolFlags::DefCompCell)) insert(inlined_cells, name);
    if (auto pos = scope.lookup(name)) {
      if ((scope.flags[*pos] & SymbolFlags::DefBound) && !is_class && !free_in_children(comp, name)) {
        erase(child_free, name);
      }
      continue;
    }
    if (r == ResolvedScope::Free && is_class && is_special_class_name(name)) {
      r = ResolvedScope::GlobalImplicit;
      removed.push_back(name);
      if (tier_ != GrammarTier::Py314 || !free_in_children(comp, name)) erase(child_free, name);
    }
    scope.append_symbol(name, f & ~SCOPE_MASK);
    resolved.push_back(r);
  }
  if (!removed.empty()) {
    std::vector<std::string> drop(removed.begin(), removed.end());
    comp.remove_symbols([&](std::string_view n) { return std::find(drop.begin(), drop.end(), n) != drop.end(); });
  }
}

}  // namespace

CompileResult<void> analyze_symbol_table(SymbolTable& table, GrammarTier tier) {
  ensure(!table.scopes.empty(), "a module scope");
  Analysis analysis(table, tier);
  NameSet free;
  NameSet type_params;
  return analysis.analyze_scope(0, nullptr, free, type_params, std::nullopt);
}

}  // namespace qm
