// F401: the imports of one scope that nothing read, once every read of the
// module has been resolved.
#include <algorithm>
#include <fmt/format.h>

#include "engine/compat_scope/scope_model.hpp"

namespace qm {

void report_unused_imports(CompatChecker& c, uint64_t scope_index) {
  const CompatScope& scope = scope_at(c, scope_index);
  // Packages of which an aliased plain import was used: "import a.b as ab"
  // being read covers an unused "import a.c".
  std::unordered_set<std::string_view> used_packages;
  for (uint64_t i : scope.binding_order) {
    const CompatBinding& b = binding_at(c, i);
    if (b.kind == CompatBindingKind::Import && b.used && b.has_alias && !b.from_import) {
      std::string_view q = b.qualified_name;
      used_packages.insert(q.substr(0, q.find('.')));
    }
  }
  std::vector<uint64_t> candidates;
  candidates.reserve(scope.bindings.size());
  for (const auto& [name, index] : scope.bindings) candidates.push_back(index);
  std::ranges::sort(candidates);
  const std::size_t current_count = candidates.size();
  for (uint64_t i : scope.binding_order) {
    if (is_submodule_import(binding_at(c, i)) &&
        !std::binary_search(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(current_count), i)) {
      candidates.push_back(i);
    }
  }
  for (uint64_t i : candidates) {
    const CompatBinding& b = binding_at(c, i);
    if (b.kind != CompatBindingKind::Import || b.used) continue;
    const std::string_view q = b.qualified_name;
    if (q.find('.') != std::string_view::npos && !q.starts_with('.')) {
      const std::string_view package = q.substr(0, q.find('.'));
      if (package == b.name && used_packages.contains(package)) continue;
    }
    if (b.explicit_reexport) continue;
    const std::string_view shown = q.substr(std::min(q.find_first_not_of('.'), q.size()));
    push_compat_finding(c, "F401", b.anchor, fmt::format("`{}` imported but unused.", shown), b.statement_line);
  }
}

}  // namespace qm
