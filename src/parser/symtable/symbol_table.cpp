// Scope entries: symbol lookup with the name index, private-name mangling.

#include "parser/symtable/symbol_table.hpp"

namespace qm {

namespace {
// Up to this many symbols a lookup scans; the index exists from the next one on.
constexpr std::size_t SCAN_LIMIT = 8;
}  // namespace

std::optional<std::size_t> ScopeEntry::lookup(std::string_view name) const {
  if (names.size() <= SCAN_LIMIT) {
    const auto h = static_cast<std::uint32_t>(SmallStrHash{}(name));
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (name_hashes[i] == h && names[i].as_str() == name) return i;
    }
    return std::nullopt;
  }
  auto it = name_index.find(name);
  if (it == name_index.end()) return std::nullopt;
  return it->second;
}

std::uint32_t ScopeEntry::symbol_flags(std::string_view name) const {
  auto pos = lookup(name);
  return pos ? flags[*pos] : 0;
}

void ScopeEntry::set_symbol_flags(std::string_view name, std::uint32_t value) {
  if (auto pos = lookup(name)) {
    flags[*pos] = value;
    return;
  }
  names.emplace_back(name);
  flags.push_back(value);
  name_hashes.push_back(static_cast<std::uint32_t>(SmallStrHash{}(name)));
  if (names.size() == SCAN_LIMIT + 1) {
    rebuild_index();
  } else if (names.size() > SCAN_LIMIT + 1) {
    name_index.emplace(names.back(), static_cast<std::uint32_t>(names.size() - 1));
  }
}

void ScopeEntry::rebuild_index() {
  name_index.clear();
  if (names.size() <= SCAN_LIMIT) return;
  name_index.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) name_index.emplace(names[i], static_cast<std::uint32_t>(i));
}

std::string_view mangle_private_name(const std::optional<SmallStr>& private_name, std::string_view name,
                                     std::string& buffer) {
  if (!private_name || name.size() < 2 || !name.starts_with("__") || name.ends_with("__") ||
      name.find('.') != std::string_view::npos) {
    return name;
  }
  std::string_view cls = private_name->as_str();
  cls.remove_prefix(std::min(cls.find_first_not_of('_'), cls.size()));
  if (cls.empty()) return name;
  buffer.clear();
  buffer += '_';
  buffer += cls;
  buffer += name;
  return buffer;
}

std::string mangle_private_name(const std::optional<SmallStr>& private_name, std::string_view name) {
  std::string buffer;
  return std::string(mangle_private_name(private_name, name, buffer));
}

}  // namespace qm
