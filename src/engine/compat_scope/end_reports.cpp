// The reports made once every read of the module is known: unused locals
// (F841, F842), redefinitions of unused definitions (F811), and the names of
// `__all__` (F822, F405), with a look beside an `__init__.py` for the package's
// modules and sub-packages.
#include <algorithm>
#include <filesystem>
#include <fmt/format.h>
#include <system_error>

#include "engine/compat_scope/scope_model.hpp"

namespace qm {

namespace {

constexpr std::string_view EXEMPT_LOCALS[] = {"__debuggerskip__", "__tracebackhide__", "__traceback_info__",
                                              "__traceback_supplement__"};

// Whether the path exists, links followed, and is of the kind asked for; any
// error reading its metadata counts as missing.
bool path_is(const std::filesystem::path& path, std::filesystem::file_type type) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  return !error && status.type() == type;
}

}  // namespace

bool is_unused_local_exempt(std::string_view name) {
  return is_dummy_name(name) || std::ranges::find(EXEMPT_LOCALS, name) != std::end(EXEMPT_LOCALS);
}

void report_unused_locals(CompatChecker& c, uint64_t scope_index, const ScopeBindingLists& lists) {
  if (scope_at(c, scope_index).uses_locals) return;
  for (uint64_t i : lists.current_of(scope_index)) {
    const CompatBinding& b = binding_at(c, i);
    if (b.used || is_unused_local_exempt(b.name)) continue;
    const ScopeName* entry = find_scope_name(c, scope_index, b.name);
    if (entry != nullptr && entry->global) continue;
    // The starred element of an unpacking takes what is left over: no
    // position of the value needs a name for it ("*_" serves).
    if (b.kind == CompatBindingKind::Assignment || (b.kind == CompatBindingKind::UnpackedAssignment && b.starred)) {
      push_compat_finding(c, "F841", b.anchor, fmt::format("Local variable `{}` is assigned to but never used.", b.name),
                          0);
    } else if (b.kind == CompatBindingKind::Annotation) {
      push_compat_finding(c, "F842", b.anchor, fmt::format("Local variable `{}` is annotated but never used.", b.name),
                          0);
    }
  }
}

void report_redefinitions(CompatChecker& c) {
  for (const auto& [earlier, later] : c.redefinitions) {
    const CompatBinding& e = binding_at(c, earlier);
    if (e.used) continue;
    const CompatBinding& b = binding_at(c, later);
    const uint32_t line = e.anchor.loc.line;
    push_compat_finding(c, "F811", b.anchor, fmt::format("Redefinition of unused `{}` from line {}.", b.name, line),
                        line);
  }
}

bool package_member_exists(std::string_view folder, std::string_view name) {
  // Only a plain file or folder name may reach the file system: nothing that
  // could leave the package's folder or be cut short by a NUL.
  if (name.empty() || name == "." || name == ".." || name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
    return false;
  }
  if (folder.find('\0') != std::string_view::npos) return false;
  const std::filesystem::path base(folder);
  if (path_is(base / fmt::format("{}.py", name), std::filesystem::file_type::regular)) return true;
  return path_is(base / std::string(name), std::filesystem::file_type::directory);
}

void report_exports(CompatChecker& c) {
  for (const ExportEntry& entry : c.exports) {
    const CompatScope& module = scope_at(c, 0);
    if (const std::optional<uint64_t> bound = scope_binding(c, 0, entry.name)) {
      mark_binding_used(c, *bound);
      continue;
    }
    if (is_builtin_name(c, entry.name)) continue;
    if (module.star_imports > 0) {
      push_compat_finding(c, "F405", anchor_at(entry.loc),
                          fmt::format("`{}` may be undefined, or defined from star imports.", entry.name), entry.line);
      continue;
    }
    if (c.is_init_file && c.package_dir && package_member_exists(*c.package_dir, entry.name)) continue;
    push_compat_finding(c, "F822", anchor_at(entry.loc), fmt::format("Undefined name `{}` in `__all__`.", entry.name),
                        entry.line);
  }
}

}  // namespace qm
