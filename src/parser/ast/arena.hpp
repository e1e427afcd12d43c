#pragma once
// Bump allocation for syntax trees.
//
// Every node, list and record of a tree lives in the Arena owned by its Module.
// Allocation moves a pointer through the current chunk; releasing the tree gives
// the chunks back in a loop (to the process's block pool, support/big_blocks.hpp,
// that the next arenas of every thread draw from, so parsing file after file
// reuses mapped memory), after
// running the destructors of the few objects that own memory outside the arena
// (identifiers held on the heap, constant values).
// Release therefore never recurses, however deep the tree. Nodes that the parser
// builds and then abandons (backtracking) stay in the arena until it is
// released, unless the parser rewinds it to a mark taken before them.
//
//   Arena arena;
//   auto* n = arena.make<Foo>(a, b);          // Foo{a, b}, destructor registered
//                                             // only when Foo needs one
//   auto* k = arena.make<Keyword>({.loc = loc, .arg = std::nullopt, .value = v});
//   auto* e = arena.node<ast::Name>(loc, {.id = SmallStr("x"), .ctx = ExprContext::Load});
//                                             // the tree's records and nodes, built
//                                             // from their Fields (parser/ast/node.hpp)
//   std::vector<Expr*> tmp = ...;             // collected by a rule
//   NodeList<Expr*> elts = arena.make_list(tmp);  // copied into the arena once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/internal_failure.hpp"

namespace qm {

// An arena-allocated array: a pointer and a length. It does not own its
// elements; the arena does. Copying a NodeList copies the view.
template <class T>
class NodeList {
 public:
  constexpr NodeList() noexcept = default;
  constexpr NodeList(T* data, std::uint32_t size) noexcept : data_(data), size_(size) {}

  [[nodiscard]] constexpr std::size_t size() const noexcept { return size_; }
  [[nodiscard]] constexpr bool empty() const noexcept { return size_ == 0; }
  [[nodiscard]] constexpr T* data() const noexcept { return data_; }
  [[nodiscard]] constexpr T* begin() const noexcept { return data_; }
  [[nodiscard]] constexpr T* end() const noexcept { return data_ + size_; }
  [[nodiscard]] constexpr std::span<T> span() const noexcept { return {data_, size_}; }

  // Checked access: an index past the end is an internal failure.
  T& operator[](std::size_t i) const {
    ensure(i < size_, "NodeList index out of range");
    return data_[i];
  }
  T& front() const { return (*this)[0]; }
  T& back() const {
    ensure(size_ != 0, "back() of an empty NodeList");
    return data_[size_ - 1];
  }

 private:
  T* data_ = nullptr;
  std::uint32_t size_ = 0;
};

class Arena {
 public:
  // first_chunk: the size of the first chunk in bytes (a hint; a parser sizes it
  // from the length of the source). Nothing is allocated until first use.
  explicit Arena(std::size_t first_chunk = kDefaultChunk) noexcept
      : next_chunk_(first_chunk < kMinChunk ? kMinChunk : first_chunk) {}
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  Arena(Arena&& other) noexcept { take(other); }
  Arena& operator=(Arena&& other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  ~Arena() { release(); }

  // Raw storage of `size` bytes aligned to `align` (a power of two, at most
  // alignof(std::max_align_t)).
  [[nodiscard]] void* allocate(std::size_t size, std::size_t align) {
    auto p = (reinterpret_cast<std::uintptr_t>(cur_) + (align - 1)) & ~(std::uintptr_t(align) - 1);
    if (cur_ != nullptr && p + size <= reinterpret_cast<std::uintptr_t>(end_)) [[likely]] {
      cur_ = reinterpret_cast<std::byte*>(p + size);
      return reinterpret_cast<void*>(p);
    }
    return allocate_slow(size, align);
  }

  // Constructs a T in the arena from the arguments (braces: T{args...}). A T
  // that is not trivially destructible gets its destructor run when the arena
  // is released, unless an overload `arena_owns_memory(const T&)` (found by
  // argument-dependent lookup) says that this object holds nothing outside the
  // arena (an identifier stored inline, for instance). Inlined where it is
  // called: with the values in sight, the compiler folds the construction and
  // arena_owns_memory for each place that builds a node.
  template <class T, class... Args>
  [[gnu::always_inline]] T* make(Args&&... args) {
    static_assert(alignof(T) <= alignof(std::max_align_t));
    T* obj = ::new (allocate(sizeof(T), alignof(T))) T{std::forward<Args>(args)...};
    if constexpr (!std::is_trivially_destructible_v<T>) {
      bool owns = true;
      if constexpr (requires(const T& t) { { arena_owns_memory(t) } -> std::convertible_to<bool>; }) {
        owns = arena_owns_memory(static_cast<const T&>(*obj));
      }
      if (owns) destroy_on_release(obj);
    }
    return obj;
  }

  // Constructs a record of the syntax tree (Arg, Keyword... of
  // parser/ast/node.hpp) from its Fields, every field named:
  //   arena.make<Alias>({.loc = loc, .name = SmallStr("x"), .asname = std::nullopt})
  template <class T>
  [[gnu::always_inline]] T* make(typename T::Fields&& fields) {
    return make<T, typename T::Fields>(std::move(fields));
  }

  // Constructs a syntax-tree node of kind T (an ast:: struct of
  // parser/ast/node.hpp) at `loc` from its Fields, every field named:
  //   arena.node<ast::Return>(loc, {.value = nullptr})
  template <class T, class L>
  [[gnu::always_inline]] T* node(const L& loc, typename T::Fields&& fields = {}) {
    return make<T, const L&, typename T::Fields>(loc, std::move(fields));
  }

  // Copies (or moves, for an rvalue vector) the elements into one arena array.
  template <class T>
  NodeList<T> make_list(std::span<const T> items) {
    return build_list<T>(items.size(), [&](T* dst, std::size_t i) { ::new (dst) T(items[i]); });
  }
  template <class T, class A>
  NodeList<T> make_list(const std::vector<T, A>& items) {
    return make_list(std::span<const T>(items));
  }
  template <class T, class A>
  NodeList<T> make_list(std::vector<T, A>&& items) {
    return build_list<T>(items.size(),
                         [&](T* dst, std::size_t i) { ::new (dst) T(std::move(items[i])); });
  }
  template <class T>
  NodeList<T> make_list(std::initializer_list<T> items) {
    return make_list(std::span<const T>(items.begin(), items.size()));
  }

  // A copy of the bytes in the arena (for texts of the tree).
  std::string_view copy_text(std::string_view text);

  // Bytes handed out so far (including alignment padding) and bytes reserved.
  [[nodiscard]] std::size_t bytes_used() const noexcept;
  [[nodiscard]] std::size_t bytes_reserved() const noexcept { return reserved_; }

  // A point in the arena's history. rewind(mark) gives back everything
  // allocated since: the destructors registered since run (newest first), the
  // chunks taken since are freed, and allocation resumes at the mark. Objects
  // made since the mark must be unreachable by then. Marks nest: rewinding to
  // a mark drops every later one.
  class Mark {
   public:
    Mark() = default;

   private:
    friend class Arena;
    void* chunk = nullptr;       // the newest chunk then
    void* chunk_prev = nullptr;  // what that chunk linked to then
    std::byte* cur = nullptr;
    void* finalizers = nullptr;
    std::size_t reserved = 0;
    std::size_t used_before = 0;
    std::size_t used_outside = 0;
  };
  [[nodiscard]] Mark mark() const noexcept;
  void rewind(const Mark& mark);


  // A block of storage: this header, then `size` bytes; the blocks of chunks
  // hold a power of two bytes, so that released ones fit later requests.
  struct Chunk {
    Chunk* prev;
    std::size_t size;  // bytes of storage after the header
  };

 private:
  static constexpr std::size_t kMinChunk = 1024;
  static constexpr std::size_t kDefaultChunk = 8 * 1024;
  // Chunks of 2 MiB and more are mapped in huge pages (support/big_blocks.hpp).
  static constexpr std::size_t kMaxChunk = 8 * 1024 * 1024;
  struct Finalizer {
    void (*destroy)(void* first, std::size_t count);
    void* first;
    std::size_t count;
    Finalizer* next;
  };

  template <class T>
  static void destroy_array(void* first, std::size_t count) {
    T* p = static_cast<T*>(first);
    for (std::size_t i = 0; i < count; ++i) p[i].~T();
  }

  // Registers the destructor of `obj` to run on release; when that fails,
  // `obj` is destroyed at once.
  template <class T>
  void destroy_on_release(T* obj) {
    Finalizer* fin;
    try {
      fin = new_finalizer();
    } catch (...) {
      obj->~T();
      throw;
    }
    link_finalizer(fin, &destroy_array<T>, obj, 1);
  }

  template <class T, class Fill>
  NodeList<T> build_list(std::size_t n, Fill&& fill) {
    static_assert(alignof(T) <= alignof(std::max_align_t));
    if (n == 0) return {};
    ensure(n <= UINT32_MAX, "list too long for a NodeList");
    Finalizer* fin = nullptr;
    if constexpr (!std::is_trivially_destructible_v<T>) fin = new_finalizer();
    T* data = static_cast<T*>(allocate(sizeof(T) * n, alignof(T)));
    std::size_t built = 0;
    if constexpr (std::is_nothrow_copy_constructible_v<T> || std::is_trivially_destructible_v<T>) {
      for (; built < n; ++built) fill(data + built, built);
    } else {
      try {
        for (; built < n; ++built) fill(data + built, built);
      } catch (...) {
        destroy_array<T>(data, built);
        throw;
      }
    }
    if constexpr (!std::is_trivially_destructible_v<T>) {
      link_finalizer(fin, &destroy_array<T>, data, n);
    }
    return NodeList<T>(data, static_cast<std::uint32_t>(n));
  }

  Finalizer* new_finalizer() {
    return static_cast<Finalizer*>(allocate(sizeof(Finalizer), alignof(Finalizer)));
  }
  void link_finalizer(Finalizer* fin, void (*destroy)(void*, std::size_t), void* first,
                      std::size_t count) noexcept {
    *fin = Finalizer{destroy, first, count, finalizers_};
    finalizers_ = fin;
  }

  void* allocate_slow(std::size_t size, std::size_t align);
  void release() noexcept;
  void take(Arena& other) noexcept;

  Chunk* chunk_ = nullptr;       // newest chunk; older ones through prev
  std::byte* cur_ = nullptr;     // next free byte in the newest chunk
  std::byte* end_ = nullptr;     // end of the newest chunk
  Finalizer* finalizers_ = nullptr;
  std::size_t next_chunk_ = kDefaultChunk;
  std::size_t reserved_ = 0;
  std::size_t used_before_ = 0;   // bytes used in chunks that are no longer the newest
  std::size_t used_outside_ = 0;  // bytes of blocks that got a chunk of their own
};

}  // namespace qm
