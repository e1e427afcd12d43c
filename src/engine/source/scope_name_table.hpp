#pragma once
// A table of values by (scope index, name) for the scope analyses of one
// module: one open-addressing table, probed linearly and never more than half
// full, so that scopes keep no tables of their own and a lookup allocates
// nothing. Names are borrowed (they view the syntax tree). A lookup takes the
// name's hash (hash_name), which a caller trying one name in several scopes
// works out once.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "parser/ast/small_str.hpp"

namespace qm {

template <class Value>
class ScopeNameTable {
 public:
  // The identifier hash of the syntax tree's names.
  static uint64_t hash_name(std::string_view name) { return SmallStrHash{}(name); }

  const Value* find(uint64_t scope, std::string_view name, uint64_t hash) const {
    if (slots_.empty()) return nullptr;
    const Slot& slot = slots_[probe(scope, name, hash)];
    return slot.scope == EMPTY ? nullptr : &slot.value;
  }
  Value* find(uint64_t scope, std::string_view name, uint64_t hash) {
    return const_cast<Value*>(std::as_const(*this).find(scope, name, hash));
  }

  // Room for about n keys at once (at most MAX_RESERVED), sparing the
  // regrowth on the way there; the estimates callers give can be far above
  // the count of distinct keys, so a large one only starts the table.
  static constexpr std::size_t MAX_RESERVED = std::size_t(1) << 15;
  void reserve(std::size_t n) {
    n = std::min(n, MAX_RESERVED);
    std::size_t size = 64;
    while (size < n * 2) size *= 2;
    if (size > slots_.size()) grow_to(size);
  }

  // The value, default-made when the key is new (`fresh` then set when given).
  // The reference holds until the next call of get.
  Value& get(uint64_t scope, std::string_view name, uint64_t hash, bool* fresh = nullptr) {
    if ((used_ + 1) * 2 > slots_.size()) grow();
    Slot& slot = slots_[probe(scope, name, hash)];
    const bool is_new = slot.scope == EMPTY;
    if (is_new) {
      slot.name = name;
      slot.hash = hash;
      slot.scope = scope;
      ++used_;
    }
    if (fresh != nullptr) *fresh = is_new;
    return slot.value;
  }

 private:
  static constexpr uint64_t EMPTY = UINT64_MAX;
  struct Slot {
    std::string_view name;
    uint64_t hash = 0;
    uint64_t scope = EMPTY;
    Value value{};
  };

  // The slot holding the key, or the empty slot where it would go.
  std::size_t probe(uint64_t scope, std::string_view name, uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = (hash ^ (scope * 0x9E3779B97F4A7C15ull)) & mask;; at = (at + 1) & mask) {
      const Slot& slot = slots_[at];
      if (slot.scope == EMPTY || (slot.hash == hash && slot.scope == scope && slot.name == name)) return at;
    }
  }

  void grow() { grow_to(std::max<std::size_t>(64, slots_.size() * 2)); }

  void grow_to(std::size_t size) {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(size));
    for (Slot& slot : old) {
      if (slot.scope != EMPTY) slots_[probe(slot.scope, slot.name, slot.hash)] = std::move(slot);
    }
  }

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

}  // namespace qm
