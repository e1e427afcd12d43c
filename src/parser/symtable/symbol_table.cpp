// Scope entries: symbol lookup with the name index, private-name mangling.

#include "parser/symtable/symbol_table.hpp"

namespace qm {

namespace {
// Up to this many symbols a lookup scans; the index exists from the next one on.
constexpr std::size_t SCAN_LIMIT = 8;
}  // namespace

std::optional<std::size_t> ScopeEntry::lookup(std::string_view name) const {
  // Both paths compare the stored hash before the text, so most mismatches cost no string
  // comparison.
  const auto h = static_cast<std::uint32_t>(SmallStrHash{}(name));
  if (names.size() <= SCAN_LIMIT) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (name_hashes[i] == h && names[i].as_str() == name) return i;
    }
    return std::nullopt;
  }
  // name_index has a power-of-two size: 32, doubled as needed. That is what makes the mask work.
  // The table is at most half full, so probing always reaches a free slot (0) and ends.
  const std::size_t mask = name_index.size() - 1;
  for (std::size_t slot = h & mask;; slot = (slot + 1) & mask) {
    std::uint32_t entry = name_index[slot];
    if (entry == 0) return std::nullopt;
    // Index entries hold position plus 1, so that 0 can mark a free slot.
    if (name_hashes[entry - 1] == h && names[entry - 1].as_str() == name) return entry - 1;
  }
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
  append_symbol(name, value);
}

// Duplicates are not checked; set_symbol_flags looks the name up first.
void ScopeEntry::append_symbol(std::string_view name, std::uint32_t value) {
  if (names.empty()) {
    // Most scopes hold a handful of symbols: one allocation per list for them.
    names.reserve(SCAN_LIMIT);
    flags.reserve(SCAN_LIMIT);
    name_hashes.reserve(SCAN_LIMIT);
  }
  names.emplace_back(name);
  flags.push_back(value);
  name_hashes.push_back(static_cast<std::uint32_t>(SmallStrHash{}(name)));
  if (names.size() <= SCAN_LIMIT) return;
  // The index is rebuilt once names exceed half the table. Example: the 9th name finds an empty
  // index (size 0), so rebuild sizes it to 64, the first power of two from 32 that reaches 36. The
  // 33rd name rebuilds again, to 256.
  if (names.size() * 2 > name_index.size()) {
    rebuild_index();
  } else {
    index_insert(static_cast<std::uint32_t>(names.size() - 1));
  }
}

void ScopeEntry::index_insert(std::uint32_t position) {
  const std::size_t mask = name_index.size() - 1;
  std::size_t slot = name_hashes[position] & mask;
  while (name_index[slot] != 0) slot = (slot + 1) & mask;
  name_index[slot] = position + 1;
}

void ScopeEntry::rebuild_index() {
  name_index.clear();
  // Eight or fewer names keep no index, since lookup scans them.
  if (names.size() <= SCAN_LIMIT) return;
  std::size_t capacity = 32;
  while (capacity < names.size() * 4) capacity *= 2;
  name_index.assign(capacity, 0);
  for (std::size_t i = 0; i < names.size(); ++i) index_insert(static_cast<std::uint32_t>(i));
}

// Each thread has its own counters.
CheckWork& check_work() {
  thread_local CheckWork work;
  return work;
}

std::string_view mangle_private_name(const std::optional<SmallStr>& private_name, std::string_view name,
                                     std::string& buffer) {
  if (!private_name || name.size() < 2 || !name.starts_with("__") || name.ends_with("__") ||
      name.find('.') != std::string_view::npos) {
    return name;
  }
  std::string_view cls = private_name->as_str();
  // Leading underscores of the class name are stripped. In class __C, the name __x becomes _C__x.
  // A class named ___ leaves every name unchanged.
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
