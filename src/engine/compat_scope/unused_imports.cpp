// F401: the imports of one scope that nothing read, once every read of the
// module has been resolved.
#include <algorithm>
#include <fmt/format.h>

#include "engine/compat_scope/scope_model.hpp"

namespace qm {

void report_unused_imports(CompatChecker& c, uint64_t scope_index, const ScopeBindingLists& lists) {
  const std::span<const uint64_t> imports = lists.imports_of(scope_index);
  // Packages of which an aliased plain import was used: "import a.b as ab"
  // being read covers an unused "import a.c".
  std::unordered_set<std::string_view> used_packages;
  for (uint64_t i : imports) {
    const CompatBinding& b = binding_at(c, i);
    if (b.kind == CompatBindingKind::Import && b.used && b.has_alias && !b.from_import) {
      std::string_view q = b.qualified_name;
      used_packages.insert(q.substr(0, q.find('.')));
    }
  }
  auto consider = [&](uint64_t i) {
    const CompatBinding& b = binding_at(c, i);
    if (b.kind != CompatBindingKind::Import || b.used) return;
    const std::string_view q = b.qualified_name;
    if (q.find('.') != std::string_view::npos && !q.starts_with('.')) {
      const std::string_view package = q.substr(0, q.find('.'));
      if (package == b.name && used_packages.contains(package)) return;
    }
    if (b.explicit_reexport) return;
    const std::string_view shown = q.substr(std::min(q.find_first_not_of('.'), q.size()));
    push_compat_finding(c, "F401", b.anchor, fmt::format("`{}` imported but unused.", shown), b.statement_line);
  };
  // The scope's current bindings, then the submodule imports that a later
  // binding of their name replaced.
  const std::span<const uint64_t> current = lists.current_of(scope_index);
  for (uint64_t i : current) consider(i);
  for (uint64_t i : imports) {
    if (is_submodule_import(binding_at(c, i)) && !std::ranges::binary_search(current, i)) consider(i);
  }
}

}  // namespace qm
