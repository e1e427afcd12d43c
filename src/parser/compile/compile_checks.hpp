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
#include <vector>

#include "parser/ast/node.hpp"
#include "parser/symtable/symbol_table.hpp"
#include "support/grammar_version.hpp"
#include "support/work_counter.hpp"

namespace qm {

// ---------------------------------------------------------------- searches
// Whether an 'async def' holds a yield of its own (its header included; nested
// defs, classes, lambdas and generator expressions left out).
bool contains_yield(const Stmt& def);
// Whether a def's own scope holds an asynchronous list, set or dict
// comprehension (which makes a plain def a coroutine to the compiler).
bool contains_async_comprehension(const Stmt& def);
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
  Lambda = 5,        // body of a lambda, value of a type statement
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
  // The loop depth at which the innermost 'except*' handler body of this frame
  // was entered, -1 outside such bodies: break and continue may not leave it,
  // return may not appear in it.
  std::int64_t except_star_loop_depth = -1;
};

// Where an expression stands; only a starred expression reads it.
enum class ExprSite : std::uint8_t { Plain = 0, Target = 1, Argument = 2, Element = 3, Annotation = 4 };

class CompileChecker {
 public:
  using Status = CompileResult<void>;

  // Starts with the module frame.
  CompileChecker(std::uint32_t future_line, GrammarTier tier);

  Status visit_statement(const Stmt& s);
  Status visit_statements(const NodeList<Stmt*>& list);
  Status visit_expression(const Expr& e, ExprSite site);
  Status visit_expressions(const NodeList<Expr*>& list, ExprSite site);
  Status check_parameters(const Arguments& args);
  Status check_keywords(const NodeList<Keyword*>& keywords);
  Status visit_pattern(const Pattern& p, bool irrefutable_allowed, std::vector<std::string_view>& names);
  Status visit_match_cases(const NodeList<MatchCase*>& cases);
  Status check_import_names(const NodeList<Alias*>& aliases, const Stmt& s);

  const std::vector<CompileFrame>& frames() const { return frames_; }

 private:
  CompileFrame& frame();
  Status visit_optional(const Expr* e, ExprSite site) { return e ? visit_expression(*e, site) : Status{}; }
  Status visit_body_in_frame(CompileFrame frame, const NodeList<Stmt*>& body);
  Status visit_loop(const Expr* target, const NodeList<Stmt*>& body);
  Status visit_comprehension(const Expr& e, const NodeList<Comprehension*>& generators, const Expr* element,
                             const Expr* value);
  Status visit_call(const ast::Call& call);
  // Type parameter names (__debug__) and the order of defaults.
  Status check_type_params(const NodeList<TypeParam*>& params);
  // "keyword argument repeated" for calls and class definitions.
  Status check_repeated_keywords(const NodeList<Keyword*>& keywords);
  template <class Def>
  Status visit_function_def(const Def& def, const Stmt& s, bool is_async);
  template <class TryNode>
  Status visit_try(const TryNode& t, const Stmt& s, bool star);
  Status visit_with(const NodeList<WithItem*>& items, const NodeList<Stmt*>& body, const Stmt& s);
  Status bind_pattern_name(std::string_view name, const Loc& at, std::vector<std::string_view>& names);
  // Opens `count` blocks of the compiler's block stack, refusing at `at` when
  // that goes past the cap; the caller gives them back with close_blocks.
  Status open_blocks(std::uint32_t count, const Loc& at);
  void close_blocks(std::uint32_t count);

  std::vector<CompileFrame> frames_;
  std::uint32_t future_line_ = 0;
  GrammarTier tier_;
  WorkSteps steps_;  // statements, expressions and patterns visited
};

// ---------------------------------------------------------------- the entry
// Whether the parsed module compiles at the grammar tier in force
// (GRAMMAR_MINOR_VERSION): the first CompileError, or nothing.
CompileResult<void> run_compile_checks(NodeList<Stmt*> statements);

}  // namespace qm
