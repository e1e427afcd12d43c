/*
 * Keeps one ParseWorkspace per thread and trades storage with each parser. take_tokens and
 * lend_scratch move the kept arrays into a parser. take_back moves the parser's arrays back only
 * where they are larger than the kept ones and within the size bounds, clearing them first. A
 * thread-local flag, raised by the slot's destructor, makes of_this_thread return null once the
 * workspace is gone at thread exit.
 */
#include "parser/grammar/workspace.hpp"

#include <utility>

#include "parser/grammar/parser.hpp"

namespace qm {

namespace {

// Set when the thread's workspace has been destroyed; parsers destroyed after
// that (at the thread's exit) free their arrays.
thread_local constinit bool workspace_closed = false;

// Its destructor raises the closed flag, so parsers destroyed later in the thread's exit find no
// workspace and free their own arrays.
struct WorkspaceSlot {
  ParseWorkspace workspace;
  ~WorkspaceSlot() { workspace_closed = true; }
};

thread_local WorkspaceSlot slot;

template <class T>
void keep_larger(std::vector<T>& kept, std::vector<T>& offered) noexcept {
  // Clearing before the swap keeps only capacity: the next parse starts empty, and the smaller
  // block leaves with the parser.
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
    sizeof(TokenKind) + 2 * sizeof(std::uint8_t) + sizeof(TokenSpan);

}  // namespace

ParseWorkspace* ParseWorkspace::of_this_thread() noexcept {
  if (workspace_closed) return nullptr;
  return &slot.workspace;
}

TokenTable ParseWorkspace::take_tokens() noexcept { return std::move(tokens); }

void ParseWorkspace::release() noexcept {
  tokens = TokenTable();
  scratch = ScratchStacks();
  statements = PodArray<StatementSpan>();
}

void ParseWorkspace::lend_scratch(Parser& p) noexcept {
  p.scratch = std::move(scratch);
  p.first_pass_statements = std::move(statements);
  p.first_pass_statements.clear();
}

void ParseWorkspace::take_back(Parser& p) noexcept {
  // The four token columns are judged together on the kinds column, so either all of them are kept
  // or none are.
  if (p.kinds.capacity() > tokens.kinds.capacity() && p.kinds.capacity() * kTokenBytes <= kMaxKeptTokenBytes) {
    keep_larger(tokens.kinds, p.kinds);
    keep_larger(tokens.codes, p.codes);
    keep_larger(tokens.depths, p.depths);
    keep_larger(tokens.spans, p.spans);
  }
  keep_larger(tokens.own_locs, p.own_locs);
  if (p.first_pass_statements.capacity() * sizeof(StatementSpan) <= kMaxKeptTokenBytes) {
    keep_larger(statements, p.first_pass_statements);
  }
  keep_larger(tokens.text_overrides, p.text_overrides);
  keep_larger(tokens.comments, p.comments);
  keep_larger(scratch.exprs, p.scratch.exprs);
  keep_larger(scratch.stmts, p.scratch.stmts);
  keep_larger(scratch.keywords, p.scratch.keywords);
  keep_larger(scratch.comprehensions, p.scratch.comprehensions);
  keep_larger(scratch.args, p.scratch.args);
  keep_larger(scratch.cmp_ops, p.scratch.cmp_ops);
}

}  // namespace qm
