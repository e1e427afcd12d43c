#include "parser/grammar/workspace.hpp"

#include <utility>

#include "parser/grammar/parser.hpp"

namespace qm {

namespace {

// Set when the thread's workspace has been destroyed; parsers destroyed after
// that (at the thread's exit) free their arrays.
thread_local constinit bool workspace_closed = false;

struct WorkspaceSlot {
  ParseWorkspace workspace;
  ~WorkspaceSlot() { workspace_closed = true; }
};

thread_local WorkspaceSlot slot;

template <class T>
void keep_larger(std::vector<T>& kept, std::vector<T>& offered) noexcept {
  if (offered.capacity() > kept.capacity() && offered.capacity() <= ParseWorkspace::kMaxKeptScratch) {
    offered.clear();
    kept.swap(offered);
  }
}

template <class T>
void keep_larger(PodArray<T>& kept, PodArray<T>& offered) noexcept {
  if (offered.capacity() > kept.capacity()) {
    offered.clear();
    std::swap(kept, offered);
  }
}

constexpr std::size_t kTokenBytes =
    sizeof(TokenKind) + sizeof(Loc) + sizeof(std::uint8_t) + sizeof(std::uint32_t) + sizeof(ByteRange);

}  // namespace

ParseWorkspace* ParseWorkspace::of_this_thread() noexcept {
  if (workspace_closed) return nullptr;
  return &slot.workspace;
}

TokenTable ParseWorkspace::take_tokens() noexcept { return std::move(tokens); }

void ParseWorkspace::lend_scratch(Parser& p) noexcept {
  p.scratch_exprs = std::move(scratch_exprs);
  p.scratch_stmts = std::move(scratch_stmts);
  p.scratch_keywords = std::move(scratch_keywords);
  p.scratch_comprehensions = std::move(scratch_comprehensions);
  p.scratch_args = std::move(scratch_args);
  p.scratch_cmp_ops = std::move(scratch_cmp_ops);
}

void ParseWorkspace::take_back(Parser& p) noexcept {
  if (p.kinds.capacity() > tokens.kinds.capacity() && p.kinds.capacity() * kTokenBytes <= kMaxKeptTokenBytes) {
    keep_larger(tokens.kinds, p.kinds);
    keep_larger(tokens.locs, p.locs);
    keep_larger(tokens.codes, p.codes);
    keep_larger(tokens.depths, p.depths);
    keep_larger(tokens.ranges, p.ranges);
  }
  keep_larger(tokens.text_overrides, p.text_overrides);
  keep_larger(tokens.comments, p.comments);
  keep_larger(scratch_exprs, p.scratch_exprs);
  keep_larger(scratch_stmts, p.scratch_stmts);
  keep_larger(scratch_keywords, p.scratch_keywords);
  keep_larger(scratch_comprehensions, p.scratch_comprehensions);
  keep_larger(scratch_args, p.scratch_args);
  keep_larger(scratch_cmp_ops, p.scratch_cmp_ops);
}

}  // namespace qm
