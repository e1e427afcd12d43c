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

// Chunks that released arenas gave back, kept for the next arenas of the same
// thread: their pages are mapped already, so a thread that parses file after
// file stops asking the system for memory. One list per power-of-two block
// size, linked through the chunks' own headers; at most kBudget bytes in all, the
// rest goes back to the allocator. A chunk may come back on another thread
// than the one that took it; it then joins that thread's lists.
struct ChunkCache {
  static constexpr std::size_t kBudget = std::size_t(32) << 20;
  static constexpr unsigned kBins = 48;
  Arena::Chunk* bins[kBins] = {};
  std::size_t bytes = 0;

  constexpr ChunkCache() noexcept = default;
  ~ChunkCache();
};

// Set when the thread's cache has been destroyed (at thread exit); arenas
// released after that (a static Module at program exit) free their chunks.
thread_local constinit bool cache_closed = false;
thread_local ChunkCache cache;

ChunkCache::~ChunkCache() {
  cache_closed = true;
  for (Arena::Chunk*& head : bins) {
    while (head != nullptr) {
      Arena::Chunk* c = std::exchange(head, head->prev);
      release_block(c, block_bytes(c));
    }
  }
  bytes = 0;
}

// A cached chunk whose block has at least `size` bytes (a power of two), or null.
Arena::Chunk* take_cached(std::size_t size) noexcept {
  if (cache_closed) return nullptr;
  ChunkCache& c = cache;
  if (c.bytes == 0) return nullptr;
  const unsigned first = static_cast<unsigned>(std::bit_width(size) - 1);
  for (unsigned b = first; b < ChunkCache::kBins && b < first + 4; ++b) {
    if (Arena::Chunk* chunk = c.bins[b]) {
      c.bins[b] = chunk->prev;
      c.bytes -= block_bytes(chunk);
      return chunk;
    }
  }
  return nullptr;
}

void give_back(Arena::Chunk* chunk) noexcept {
  const std::size_t bytes = block_bytes(chunk);
  if (!cache_closed && std::has_single_bit(bytes)) {
    ChunkCache& c = cache;
    if (c.bytes + bytes <= ChunkCache::kBudget) {
      const unsigned b = static_cast<unsigned>(std::bit_width(bytes) - 1);
      if (b < ChunkCache::kBins) {
        chunk->prev = c.bins[b];
        c.bins[b] = chunk;
        c.bytes += bytes;
        return;
      }
    }
  }
  release_block(chunk, bytes);
}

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
  Chunk* c = take_cached(block);
  if (c == nullptr) {
    c = static_cast<Chunk*>(allocate_block(block));
    c->size = block - header;
  }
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
