#pragma once
// The compile-time checks: the SyntaxErrors that CPython's compiler raises after
// parsing and after the symbol table (misplaced yield, await, return, break and
// continue; async constructs outside async functions; starred expressions in
// the wrong place; assignments to __debug__; repeated keywords; invalid match
// patterns; late future imports; too deeply nested blocks).
//
//   if (auto r = run_compile_checks(module.body); !r) report(r.error());
//
// run_compile_checks runs, in CPython's order, the future-import checks, the
// symbol-table builder, the analysis (only when some scope declares global or
// nonlocal names) and the CompileChecker walk, and gives the first error.
// Every walk recurses once per level of the tree: run it on an analysis thread
// (run_with_stack with ANALYSIS_STACK_BYTES), like the parser.

#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "parser/ast/node.hpp"
#include "parser/symtable/symbol_table.hpp"
#include "support/grammar_version.hpp"
#include "support/work_counter.hpp"

namespace qm {

// ---------------------------------------------------------------- searches
// Whether a def's own scope holds a yield (which makes it a generator).
bool contains_yield(const Stmt& def);
// Whether a def's own scope awaits: an await, or an asynchronous list, set or
// dict comprehension (which make a plain def a coroutine to the compiler).
// A def's own scope is its body, with the parts of nested definitions that run
// where they stand (decorators, defaults, annotations, bases, keywords) and
// the first iterable of generator expressions; not its own header, which runs
// in the enclosing scope.
bool awaits_in_own_scope(const Stmt& def);
// Whether an expression awaits in the scope it stands in (lambdas and generator
// expressions left out; a comprehension counts when it is asynchronous or its
// first iterable awaits).
bool contains_await(const Expr& e);
// Whether a list, set or dict comprehension is asynchronous: an 'async for'
// clause, or an await anywhere but in its first iterable. False for other kinds.
bool is_async_comprehension(const Expr& e);

// ---------------------------------------------------------------- the checker
enum class FrameKind : std::uint8_t {
  Function = 0,      // body of a def
  AsyncFunction = 1, // body of an async def
  Module = 2,
  Class = 3,         // body of a class
  Lambda = 5,        // body of a lambda, value of a type statement, code of type parameters
  GeneratorExp = 6,  // a generator expression but its first iterable
};

// The kind of code the walk is in, one per code unit.
struct CompileFrame {
  std::uint32_t loop_depth = 0;  // for/while bodies around the current point
  FrameKind kind = FrameKind::Module;
  bool async_generator = false;  // an async def that yields
  // Blocks of the compiler's block stack open at the current point (loops,
  // with items, try bodies, handlers, finally bodies); CPython caps them.
  std::uint32_t block_depth = 0;
  // Where this code unit's entries start in the checker's stack of blocks that
  // a return, break or continue leaves, and in its list of deferred annotations.
  std::size_t unwind_base = 0;
  std::size_t deferred_base = 0;
};

// Where an expression stands; only a starred expression reads it.
enum class ExprSite : std::uint8_t { Plain = 0, Target = 1, Argument = 2, Element = 3, Annotation = 4 };

// The names a pattern binds, in the order bound, with a set for the repeat
// tests; each lookup and insertion is counted in `checks`.
struct PatternNames {
  explicit PatternNames(WorkSteps& checks) : checks(&checks) {}
  WorkSteps* checks;
  std::vector<std::string_view> order;
  std::unordered_set<std::string_view> set;
  bool contains(std::string_view name) const;
  void add(std::string_view name);
};

class CompileChecker {
 public:
  using Status = CompileResult<void>;

  // Starts with the module frame. `future_annotations`: the module imports
  // annotations from __future__ (its annotations are then never compiled).
  CompileChecker(std::uint32_t future_line, GrammarTier tier, bool future_annotations);

  // The module's statements, then what the compiler compiles after them (from
  // 3.14 on, the module's variable annotations).
  Status visit_module(const NodeList<Stmt*>& statements);
  Status visit_statement(const Stmt& s);
  Status visit_statements(const NodeList<Stmt*>& list);
  Status visit_expression(const Expr& e, ExprSite site);
  Status visit_expressions(const NodeList<Expr*>& list, ExprSite site);
  Status check_parameters(const Arguments& args);
  Status check_keywords(const NodeList<Keyword*>& keywords);
  Status visit_pattern(const Pattern& p, bool irrefutable_allowed, PatternNames& names);
  Status visit_match_cases(const NodeList<MatchCase*>& cases);
  Status check_import_names(const NodeList<Alias*>& aliases, const Stmt& s);

  const std::vector<CompileFrame>& frames() const { return frames_; }

 private:
  // A block of the compiler's block stack that a return, break or continue
  // has to leave on its way out.
  enum class UnwindKind : std::uint8_t { Loop, With, FinallyTry, ExceptStarHandler };
  struct UnwindBlock {
    UnwindKind kind;
    const NodeList<Stmt*>* finalbody = nullptr;  // FinallyTry: the finally body
    std::uint32_t block_depth = 0;               // FinallyTry: the frame's blocks outside the try
  };

  CompileFrame& frame();
  void push_frame(FrameKind kind, bool async_generator = false, std::uint32_t own_blocks = 0);
  void pop_frame() { frames_.pop_back(); }
  Status visit_optional(const Expr* e, ExprSite site) { return e ? visit_expression(*e, site) : Status{}; }
  Status visit_in_frame(FrameKind kind, const Expr& e);
  // Runs `visit` in the code of a generic definition's type parameters (a
  // frame of its own, which is no async function) when `generic`, else where
  // the walk stands.
  template <class Visit>
  Status in_type_params_code(bool generic, Visit&& visit) {
    if (!generic) return visit();
    push_frame(FrameKind::Lambda);
    Status r = visit();
    pop_frame();
    return r;
  }
  Status visit_body_in_frame(FrameKind kind, bool async_generator, std::uint32_t own_blocks,
                             const NodeList<Stmt*>& body);
  Status visit_loop(const Expr* target, const NodeList<Stmt*>& body);
  Status visit_comprehension(const Expr& e, const NodeList<Comprehension*>& generators, const Expr* element,
                             const Expr* value);
  Status visit_call(const ast::Call& call);
  Status check_parameter_names(const Arguments& args);
  Status visit_defaults(const Arguments& args);
  Status visit_parameter_annotations(const Arguments& args);
  // Bounds and defaults of type parameters (compiled as code of their own),
  // the order of defaults and the parameters' names.
  Status check_type_params(const NodeList<TypeParam*>& params);
  // The keyword names of a call or class definition: __debug__, and a name
  // repeated by a later keyword.
  Status validate_keywords(const NodeList<Keyword*>& keywords);
  Status check_assignment_unpacking(const Expr& e, const NodeList<Expr*>& elts);
  template <class Def>
  Status visit_function_def(const Def& def, const Stmt& s, bool is_async);
  Status visit_class_def(const ast::ClassDef& c, const Stmt& s);
  Status visit_ann_assign(const ast::AnnAssign& a, const Stmt& s);
  // From 3.14 on, the variable annotations of a module or class body are
  // compiled after the body, in a function of their own.
  Status visit_deferred_annotations();
  template <class TryNode>
  Status visit_try(const TryNode& t, const Stmt& s, bool star);
  Status visit_with(const NodeList<WithItem*>& items, const NodeList<Stmt*>& body, const Stmt& s);
  // A return, break or continue leaving its blocks: the finally bodies it
  // leaves are compiled where it stands; leaving an except* handler body is
  // an error.
  Status check_unwind(const Stmt& s, const Expr* return_value);
  // Compiles the finally body of unwind_[index] as the compiler does on the
  // way out of its try (the blocks from `index` on left).
  Status replay_finally(std::size_t index, bool keeps_value);
  Status bind_pattern_name(std::string_view name, const Loc& at, PatternNames& names);
  // Opens `count` blocks of the compiler's block stack, refusing at `at` when
  // that goes past the cap; the caller gives them back with close_blocks.
  Status open_blocks(std::uint32_t count, const Loc& at);
  void close_blocks(std::uint32_t count);

  // A finally body compiled on the way out of its try, with the depth of
  // blocks it was compiled at.
  struct FinallyReplay {
    const NodeList<Stmt*>* body;
    std::uint32_t block_depth;
    bool operator==(const FinallyReplay&) const = default;
  };
  struct FinallyReplayHash {
    std::size_t operator()(const FinallyReplay& r) const noexcept {
      return std::hash<const void*>{}(r.body) ^ (std::size_t{r.block_depth} << 1);
    }
  };

  std::vector<CompileFrame> frames_;
  std::vector<UnwindBlock> unwind_;
  std::unordered_set<FinallyReplay, FinallyReplayHash> clean_replays_;
  std::vector<const Expr*> deferred_annotations_;
  std::uint32_t future_line_ = 0;
  GrammarTier tier_;
  bool future_annotations_ = false;
  WorkSteps steps_;        // statements, expressions and patterns visited
  WorkSteps name_checks_;  // lookups and insertions of the sets of keyword, pattern, key and attribute names
};

// Whether the compiler's constant folding (of 3.12 and 3.13; from 3.14 on it
// folds only __debug__) turns the expression into a constant.
bool folds_to_constant(const Expr& e, GrammarTier tier);

// ---------------------------------------------------------------- the entry
// Whether the parsed module compiles at the grammar tier in force
// (GRAMMAR_MINOR_VERSION): the first CompileError, or nothing.
CompileResult<void> run_compile_checks(NodeList<Stmt*> statements);
// The same checks, keeping the symbol table with every scope analysed (not
// only when some scope declares global or nonlocal names), for the passes that
// read the resolved scopes.
CompileResult<SymbolTable> run_compile_checks_keeping_table(NodeList<Stmt*> statements);

}  // namespace qm
