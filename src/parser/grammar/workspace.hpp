#pragma once
// The per-thread workspace of the parser: the token arrays, the scratch
// stacks and the first pass's statement list of the last parse, handed to the
// next parse on the same thread so that their blocks are allocated (and their
// pages mapped) once per thread rather than once per file. Parser::create
// borrows them and the Parser's destructor gives them back; a parser made while
// another is alive on the thread gets fresh ones. At the thread's exit the
// blocks go back to the process's block pool (support/big_blocks.hpp), as
// arena chunks do whenever a tree is released.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lexer/token.hpp"
#include "parser/ast/node.hpp"
#include "support/pod_array.hpp"

namespace qm {

class Parser;

// A top-level statement that the parser's first pass parsed: its first token
// and the token after it.
struct StatementSpan {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};

// The parser's stacks for lists under construction (see ScratchList), lent by
// the thread's workspace to each parse and taken back after it.
struct ScratchStacks {
  std::vector<Expr*> exprs;
  std::vector<Stmt*> stmts;
  std::vector<Keyword*> keywords;
  std::vector<Comprehension*> comprehensions;
  std::vector<Arg*> args;
  std::vector<CmpOperator> cmp_ops;
};

struct ParseWorkspace {
  // Token arrays larger than this are freed rather than kept.
  static constexpr std::size_t kMaxKeptTokenBytes = std::size_t(64) << 20;
  // Scratch stacks longer than this many entries are freed rather than kept.
  static constexpr std::size_t kMaxKeptScratch = std::size_t(1) << 20;

  TokenTable tokens;
  ScratchStacks scratch;
  PodArray<StatementSpan> statements;

  // The calling thread's workspace; null once it has been destroyed (during the
  // thread's exit).
  static ParseWorkspace* of_this_thread() noexcept;
  // Moves the kept token arrays out (empty arrays when none are kept).
  TokenTable take_tokens() noexcept;
  // Moves the kept scratch stacks into the parser.
  void lend_scratch(Parser& parser) noexcept;
  // Takes the parser's token arrays and scratch stacks back where they are
  // larger than the kept ones and within the bounds above.
  void take_back(Parser& parser) noexcept;
  // Frees everything kept: a thread that outlives its work (one kept between
  // calls) holds no storage of a parse between them.
  void release() noexcept;
};

}  // namespace qm
