// The analysis of a built table: resolves every symbol (local, global, free,
// cell), inlines list/set/dict comprehensions into their parents, collects the
// free names of nested scopes, and refuses misused global and nonlocal
// declarations.

#include <algorithm>
#include <unordered_set>

#include "parser/symtable/symbol_table.hpp"

namespace qm {

namespace {

using NameSet = std::unordered_set<SmallStr, SmallStrHash, SmallStrEqual>;
using Status = CompileResult<void>;

bool contains(const NameSet& set, std::string_view name) { return set.find(name) != set.end(); }
void erase(NameSet& set, std::string_view name) {
  if (auto it = set.find(name); it != set.end()) set.erase(it);
}
void insert(NameSet& set, std::string_view name) {
  if (!contains(set, name)) set.emplace(name);
}

constexpr std::uint32_t SCOPE_MASK = 0xFu << SCOPE_SHIFT;

std::uint32_t scope_bits(ResolvedScope r) { return static_cast<std::uint32_t>(r) << SCOPE_SHIFT; }

// A set of names that the walk changes as it enters and leaves scopes: every
// change is logged, and rolling back to a mark undoes the changes made since.
// The names a scope hands to its children (the bound names, the type
// parameters) live in one such set, changed by each scope for its children and
// restored afterwards, instead of in a copy per scope: scopes nested d deep
// then cost the names they add, not d copies of all the names above them.
class ScopedNames {
 public:
  bool contains(std::string_view name) const { return contains_name(names_, name); }
  void insert(std::string_view name) {
    if (contains(name)) return;
    names_.emplace(name);
    log_.push_back(Change{SmallStr(name), true});
    ++check_work().names_copied;
  }
  void erase(std::string_view name) {
    auto it = names_.find(name);
    if (it == names_.end()) return;
    log_.push_back(Change{std::move(names_.extract(it).value()), false});
    ++check_work().names_copied;
  }
  std::size_t mark() const { return log_.size(); }
  void rollback(std::size_t mark) {
    for (; log_.size() > mark; log_.pop_back()) {
      Change& c = log_.back();
      if (c.inserted) {
        names_.erase(names_.find(c.name.as_str()));
      } else {
        names_.insert(std::move(c.name));
      }
    }
  }

 private:
  static bool contains_name(const NameSet& set, std::string_view name) { return set.find(name) != set.end(); }
  struct Change {
    SmallStr name;
    bool inserted;  // else erased
  };
  NameSet names_;
  std::vector<Change> log_;
};

class Analysis {
 public:
  Analysis(SymbolTable& table, GrammarTier tier) : table_(table), tier_(tier) {}

  // Analyses scope `index` and its children. `has_bound` is false only for the
  // module scope: every other scope sees the names in `bound_` (those bound in
  // enclosing function-like scopes, and a class's implicit names); `free`
  // receives the names free in the scope and below it.
  Status analyze_scope(std::size_t index, bool has_bound, NameSet& free, std::optional<std::size_t> class_scope);

 private:
  static std::unexpected<CompileError> error_at_directive(const ScopeEntry& s, std::string_view name,
                                                          std::string message) {
    for (const ScopeDirective& d : s.directives) {
      if (d.name == name) return std::unexpected(CompileError{std::move(message), d.loc.line, d.loc.col + 1});
    }
    internal_failure("a declared name without its directive");
  }

  bool is_special_class_name(std::string_view name) const {
    if (name == "__class__") return true;
    return tier_ != GrammarTier::Py312 && (name == "__classdict__" || name == "__conditional_annotations__");
  }

  void inline_comprehension(ScopeEntry& scope, std::vector<ResolvedScope>& resolved, ScopeEntry& comp,
                            NameSet& child_free, NameSet& inlined_cells);

  SymbolTable& table_;
  GrammarTier tier_;
  ScopedNames bound_;        // what the scope being analysed may refer to in enclosing scopes
  ScopedNames type_params_;  // the names bound as type parameters in enclosing scopes
};

Status Analysis::analyze_scope(std::size_t index, bool has_bound, NameSet& free,
                               std::optional<std::size_t> class_scope) {
  // The vector of scopes does not change size during the analysis, so this
  // reference stays valid across the recursion.
  ScopeEntry& s = table_.scopes[index];
  const bool is_class = s.kind == ScopeKind::Class;
  const bool has_children = !s.children.empty();
  const bool collect_local = s.function_like && has_children;
  // The changes this scope makes to the type parameters hold for its children
  // and end with it.
  const std::size_t type_params_mark = type_params_.mark();
  // Positions in s.names (which only grows here) of the names this scope
  // declares global while an enclosing scope binds them, and of its own
  // bound names that its children see.
  std::vector<std::size_t> discarded, local;
  NameSet collected_free, inlined_cells;
  auto is_bound = [&](std::string_view name) { return has_bound && bound_.contains(name); };

  // Resolve the scope's own names.
  std::vector<ResolvedScope> resolved;
  const std::size_t own = s.names.size();
  resolved.reserve(own);
  for (std::size_t i = 0; i < own; ++i) {
    std::string_view name = s.names[i].as_str();
    std::uint32_t f = s.flags[i];
    ResolvedScope r;
    if (f & SymbolFlags::DefGlobal) {
      if (f & SymbolFlags::DefNonlocal) {
        return error_at_directive(s, name, fmt::format("name '{}' is nonlocal and global", name));
      }
      r = ResolvedScope::GlobalExplicit;
      if (is_bound(name)) discarded.push_back(i);
    } else if (f & SymbolFlags::DefNonlocal) {
      if (!has_bound) return error_at_directive(s, name, "nonlocal declaration not allowed at module level");
      if (!is_bound(name)) return error_at_directive(s, name, fmt::format("no binding for nonlocal '{}' found", name));
      if (type_params_.contains(name)) {
        return error_at_directive(s, name, fmt::format("nonlocal binding not allowed for type parameter '{}'", name));
      }
      r = ResolvedScope::Free;
      insert(free, name);
    } else if (f & SymbolFlags::DefBound) {
      r = ResolvedScope::Local;
      if (collect_local) local.push_back(i);
      if (f & SymbolFlags::DefTypeParam) {
        type_params_.insert(name);
      } else {
        type_params_.erase(name);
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

  // What the children see: a class's children see what the class sees (a
  // global declaration in the class body hides nothing from them, and the
  // class's own names do not reach them) and the class's implicit names; a
  // function-like scope's children see its bound names too, and lose those it
  // declares global.
  const std::size_t bound_mark = bound_.mark();
  std::optional<std::size_t> child_class_scope = class_scope;
  if (is_class) {
    bound_.insert("__class__");
    bound_.insert("__classdict__");
    if (tier_ == GrammarTier::Py314) bound_.insert("__conditional_annotations__");
    child_class_scope = index;
  } else if (has_children) {
    for (std::size_t i : discarded) bound_.erase(s.names[i].as_str());
    for (std::size_t i : local) bound_.insert(s.names[i].as_str());
  }

  // The children, depth first. Each child's free names are gathered in a set
  // of its own and merged afterwards; CPython starts that set as a copy of the
  // names gathered so far, which changes nothing (the child only adds names,
  // and an inlined comprehension removes only names it added) but would make
  // many siblings quadratic. From 3.13 on, a comprehension in an annotation
  // scope that sees a class keeps its own scope.
  const bool inlines = tier_ == GrammarTier::Py312 || !s.can_see_class_scope;
  bool any_inlined = false;
  // s.children does not change before step 5 below.
  const std::vector<std::uint64_t>& children = s.children;
  for (std::uint64_t c : children) {
    NameSet child_free;
    ScopeEntry& child = table_.scopes[c];
    std::optional<std::size_t> cls = child.can_see_class_scope ? child_class_scope : std::nullopt;
    if (auto r = analyze_scope(c, true, child_free, cls); !r) return r;
    if (inlines && (child.comprehension == ComprehensionKind::List || child.comprehension == ComprehensionKind::Set ||
                    child.comprehension == ComprehensionKind::Dict)) {
      inline_comprehension(s, resolved, child, child_free, inlined_cells);
      child.comp_inlined = true;
      any_inlined = true;
    }
    if (collected_free.empty()) {
      collected_free = std::move(child_free);
    } else {
      collected_free.merge(child_free);
    }
  }
  bound_.rollback(bound_mark);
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
      } else if (has_bound && !is_bound(name)) {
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
  type_params_.rollback(type_params_mark);
  return {};
}

void Analysis::inline_comprehension(ScopeEntry& scope, std::vector<ResolvedScope>& resolved, ScopeEntry& comp,
                                    NameSet& child_free, NameSet& inlined_cells) {
  const bool is_class = scope.kind == ScopeKind::Class;
  // The names free in one of the comprehension's own children, gathered on
  // first use.
  std::optional<NameSet> free_below;
  auto free_in_children = [&](std::string_view name) {
    if (!free_below) {
      free_below.emplace();
      for (std::uint64_t c : comp.children) {
        const ScopeEntry& child = table_.scopes[c];
        for (std::size_t i = 0; i < child.names.size(); ++i) {
          if (resolved_scope(child.flags[i]) == ResolvedScope::Free) insert(*free_below, child.names[i].as_str());
        }
      }
    }
    return contains(*free_below, name);
  };
  std::vector<std::string_view> removed;
  for (std::size_t i = 0; i < comp.names.size(); ++i) {
    std::uint32_t f = comp.flags[i];
    if (f & SymbolFlags::DefParam) continue;
    std::string_view name = comp.names[i].as_str();
    ResolvedScope r = resolved_scope(f);
    if (r == ResolvedScope::Cell || (f & SymbolFlags::DefCompCell)) insert(inlined_cells, name);
    if (auto pos = scope.lookup(name)) {
      if ((scope.flags[*pos] & SymbolFlags::DefBound) && !is_class && !free_in_children(name)) {
        erase(child_free, name);
      }
      continue;
    }
    if (r == ResolvedScope::Free && is_class && is_special_class_name(name)) {
      r = ResolvedScope::GlobalImplicit;
      removed.push_back(name);
      if (tier_ != GrammarTier::Py314 || !free_in_children(name)) erase(child_free, name);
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
  return analysis.analyze_scope(0, false, free, std::nullopt);
}

}  // namespace qm
