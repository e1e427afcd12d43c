#include "parser/ast/arena.hpp"

#include <bit>
#include <cstdlib>
#include <cstring>

#include "support/big_blocks.hpp"

namespace qm {

namespace {

constexpr std::size_t kChunkHeader =
    (sizeof(Arena::Chunk) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);

// Bytes of a chunk's block: its header and its storage.
std::size_t block_bytes(const Arena::Chunk* c) { return kChunkHeader + c->size; }

// Chunks go back to the process's block pool (support/big_blocks.hpp), which
// keeps their mapped pages for the next arenas of any thread.
void give_back(Arena::Chunk* chunk) noexcept { release_block(chunk, block_bytes(chunk)); }

}  // namespace

void* Arena::allocate_slow(std::size_t size, std::size_t align) {
  ensure(align != 0 && (align & (align - 1)) == 0 && align <= alignof(std::max_align_t),
         "arena alignment must be a power of two no larger than max_align_t");
  ensure(size <= (std::size_t(1) << 40), "arena allocation too large");
  constexpr std::size_t header = kChunkHeader;
  const std::size_t need = size + align;
  if (need > next_chunk_ / 4 && chunk_ != nullptr) {
    // A large block gets a chunk of its own, linked behind the newest one, so the
    // free room of the current chunk is not wasted.
    auto* raw = static_cast<std::byte*>(allocate_block(header + need));
    auto* c = reinterpret_cast<Chunk*>(raw);
    c->size = need;
    c->prev = chunk_->prev;
    chunk_->prev = c;
    reserved_ += need;
    used_outside_ += size;
    auto p = (reinterpret_cast<std::uintptr_t>(raw + header) + (align - 1)) &
             ~(std::uintptr_t(align) - 1);
    return reinterpret_cast<void*>(p);
  }
  // Blocks (header and storage) are powers of two, so that released chunks fit
  // later requests.
  const std::size_t block = std::bit_ceil(next_chunk_ < need + header ? need + header : next_chunk_);
  if (chunk_ != nullptr) {
    used_before_ += static_cast<std::size_t>(cur_ - reinterpret_cast<std::byte*>(chunk_)) - header;
  }
  auto* c = static_cast<Chunk*>(allocate_block(block));
  c->size = block - header;
  const std::size_t chunk_size = c->size;
  auto* raw = reinterpret_cast<std::byte*>(c);
  c->prev = chunk_;
  chunk_ = c;
  cur_ = raw + header;
  end_ = cur_ + chunk_size;
  reserved_ += chunk_size;
  if (next_chunk_ < kMaxChunk) next_chunk_ = chunk_size * 2 < kMaxChunk ? chunk_size * 2 : kMaxChunk;
  auto p = (reinterpret_cast<std::uintptr_t>(cur_) + (align - 1)) & ~(std::uintptr_t(align) - 1);
  cur_ = reinterpret_cast<std::byte*>(p + size);
  return reinterpret_cast<void*>(p);
}

std::string_view Arena::copy_text(std::string_view text) {
  if (text.empty()) return {};
  auto* p = static_cast<char*>(allocate(text.size(), 1));
  std::memcpy(p, text.data(), text.size());
  return {p, text.size()};
}

std::size_t Arena::bytes_used() const noexcept {
  constexpr std::size_t header = kChunkHeader;
  std::size_t in_head =
      chunk_ ? static_cast<std::size_t>(cur_ - reinterpret_cast<const std::byte*>(chunk_)) - header : 0;
  return used_before_ + used_outside_ + in_head;
}

Arena::Mark Arena::mark() const noexcept {
  Mark m;
  m.chunk = chunk_;
  m.chunk_prev = chunk_ != nullptr ? chunk_->prev : nullptr;
  m.cur = cur_;
  m.finalizers = finalizers_;
  m.reserved = reserved_;
  m.used_before = used_before_;
  m.used_outside = used_outside_;
  return m;
}

void Arena::rewind(const Mark& m) {
  // Destructors of the objects made since the mark, newest first.
  Finalizer* f = finalizers_;
  for (; f != nullptr && f != m.finalizers; f = f->next) f->destroy(f->first, f->count);
  finalizers_ = static_cast<Finalizer*>(m.finalizers);
  // Chunks newer than the mark's chunk sit before it in the chain; large
  // blocks taken since the mark sit right behind it, before what it linked to.
  auto* keep = static_cast<Chunk*>(m.chunk);
  Chunk* c = chunk_;
  while (c != nullptr && c != keep) {
    Chunk* prev = c->prev;
    give_back(c);
    c = prev;
  }
  ensure(c == keep, "arena rewound to a mark of another arena");
  if (keep != nullptr) {
    Chunk* behind = keep->prev;
    while (behind != nullptr && behind != m.chunk_prev) {
      Chunk* prev = behind->prev;
      give_back(behind);
      behind = prev;
    }
    keep->prev = behind;
    constexpr std::size_t header = (sizeof(Chunk) + alignof(std::max_align_t) - 1) &
                                   ~(alignof(std::max_align_t) - 1);
    end_ = reinterpret_cast<std::byte*>(keep) + header + keep->size;
  } else {
    end_ = nullptr;
  }
  chunk_ = keep;
  cur_ = m.cur;
  reserved_ = m.reserved;
  used_before_ = m.used_before;
  used_outside_ = m.used_outside;
}

void Arena::release() noexcept {
  // Destructors first (newest first), then the chunks; both are plain loops.
  for (Finalizer* f = finalizers_; f != nullptr; f = f->next) f->destroy(f->first, f->count);
  finalizers_ = nullptr;
  Chunk* c = chunk_;
  while (c != nullptr) {
    Chunk* prev = c->prev;
    give_back(c);
    c = prev;
  }
  chunk_ = nullptr;
  cur_ = end_ = nullptr;
  reserved_ = used_before_ = used_outside_ = 0;
}

void Arena::take(Arena& other) noexcept {
  chunk_ = std::exchange(other.chunk_, nullptr);
  cur_ = std::exchange(other.cur_, nullptr);
  end_ = std::exchange(other.end_, nullptr);
  finalizers_ = std::exchange(other.finalizers_, nullptr);
  next_chunk_ = other.next_chunk_;
  reserved_ = std::exchange(other.reserved_, 0);
  used_before_ = std::exchange(other.used_before_, 0);
  used_outside_ = std::exchange(other.used_outside_, 0);
}

}  // namespace qm
