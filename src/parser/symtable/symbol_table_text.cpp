// The text form of a table (conformance tests and unit tests compare it).

#include <algorithm>

#include "parser/symtable/symbol_table.hpp"

namespace qm {

// Names each scope kind as the text writes it; a value outside the enumerators leaves the switch
// and ends in an internal failure.
std::string_view scope_kind_name(ScopeKind kind) {
  switch (kind) {
    case ScopeKind::Function: return "Function";
    case ScopeKind::Class: return "Class";
    case ScopeKind::Module: return "Module";
    case ScopeKind::Annotation: return "Annotation";
    case ScopeKind::TypeVarBound: return "TypeVarBound";
    case ScopeKind::TypeAlias: return "TypeAlias";
    case ScopeKind::TypeParams: return "TypeParams";
  }
  internal_failure("scope of unknown kind");
}

// Walks the scopes depth-first from scope 0, writing each scope's kind, name and line, then its
// names and flags sorted by name one level deeper; an empty table gives an empty string.
std::string symbol_table_text(const SymbolTable& table) {
  std::string out;
  if (table.scopes.empty()) return out;
  // An explicit stack: scope nesting follows the tree's depth.
  std::vector<std::pair<std::size_t, std::size_t>> pending{{0, 0}};
  std::vector<std::size_t> order;
  while (!pending.empty()) {
    auto [index, depth] = pending.back();
    pending.pop_back();
    const ScopeEntry& s = table.scopes[index];
    // Two spaces per level: at depth 2 the scope line starts after 4 spaces and its names after 6.
    out.append(2 * depth, ' ');
    fmt::format_to(std::back_inserter(out), "{} {} {}\n", scope_kind_name(s.kind), s.name.as_str(), s.line);
    // The index list is reused for every scope and sorted in place of the names, so each name
    // keeps its flag at the same index.
    order.resize(s.names.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return s.names[a].as_str() < s.names[b].as_str(); });
    for (std::size_t i : order) {
      out.append(2 * depth + 2, ' ');
      fmt::format_to(std::back_inserter(out), "{} {}\n", s.names[i].as_str(), s.flags[i]);
    }
    // Children go on the stack in reverse, so the first child is popped, and written, first.
    for (auto it = s.children.rbegin(); it != s.children.rend(); ++it) pending.emplace_back(*it, depth + 1);
  }
  return out;
}

}  // namespace qm
