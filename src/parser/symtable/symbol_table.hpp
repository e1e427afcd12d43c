#pragma once
// The symbol table of one module: every scope its code opens and, per scope,
// every name bound, declared or read there, resolved as CPython resolves it at
// the grammar tiers 3.12, 3.13 and 3.14.
//
// Building and resolving (both stop at the first error, returned as a value):
//
//   auto future = check_future_imports(module.body);        // CompileError or the future line
//   bool fa = has_future_annotations(module.body);
//   auto table = build_symbol_table(module.body, fa, tier);  // CompileError or SymbolTable
//   auto done = analyze_symbol_table(*table, tier);          // CompileError or nothing
//
// Both walks recurse once per level of the tree and of scope nesting: run them on
// an analysis thread (run_with_stack with ANALYSIS_STACK_BYTES), like the parser.
//
// Reading an analysed table:
// - `table.scopes[0]` is the module scope ("top", line 0); scopes are listed in
//   the order the builder opened them (a pre-order of the tree) and refer to each
//   other by index. Walk `children` from index 0 to see the scopes as the
//   analysis left them: an inlined list/set/dict comprehension is replaced in its
//   parent's list by its own children (its entry stays, with `comp_inlined`).
//   Annotation scopes opened under 'from __future__ import annotations' (and all
//   annotation scopes before 3.14) are in no `children` list and not analysed.
// - Per scope, `names[i]` and `flags[i]` are the symbols in first-seen order.
//   Names are stored mangled (`__x` in class C is `_C__x`; see
//   mangle_private_name). `lookup` / `symbol_flags` find a name; the definition
//   bits are SymbolFlags, the resolved scope sits in bits 12-15 (`resolved`).
// The table holds no pointer into the tree or the source and may outlive both.

#include <cstdint>
#include <cstring>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/token.hpp"
#include "parser/ast/node.hpp"
#include "parser/ast/small_str.hpp"
#include "support/grammar_version.hpp"

namespace qm {

// An error found after parsing: the message, the 1-based line of the offending
// node and its 0-based byte column plus 1 (the first byte of a line is column 1).
struct CompileError {
  std::string message;
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  friend bool operator==(const CompileError&, const CompileError&) = default;
};

template <class T>
using CompileResult = std::expected<T, CompileError>;

enum class ScopeKind : std::uint8_t {
  Function = 0,      // def, async def, lambda, the four comprehensions
  Class = 1,         // class body
  Module = 2,        // "top"
  Annotation = 3,    // "__annotate__" (3.14) or "_annotation" (3.12/3.13 with the future import)
  TypeVarBound = 4,  // bound, constraints or default of one type parameter
  TypeAlias = 5,     // value of a `type` statement
  TypeParams = 6,    // type parameters of a generic def, class or type statement
};

// Which comprehension a Function scope is; None for every other scope.
enum class ComprehensionKind : std::uint8_t { List = 0, Set = 1, Dict = 2, Generator = 3, None = 255 };

// Definition and use bits of a symbol (CPython's DEF_* values).
struct SymbolFlags {
  static constexpr std::uint32_t DefGlobal = 0x1;     // declared global (or by an assignment expression)
  static constexpr std::uint32_t DefLocal = 0x2;      // bound: store/del target, def/class name, except-as, capture
  static constexpr std::uint32_t DefParam = 0x4;      // parameter (also ".0", ".format", ".defaults", ".kwdefaults")
  static constexpr std::uint32_t DefNonlocal = 0x8;   // declared nonlocal (or by an assignment expression)
  static constexpr std::uint32_t Use = 0x10;          // read
  static constexpr std::uint32_t DefFreeClass = 0x40; // analysis: a class-visible name used freely below
  static constexpr std::uint32_t DefImport = 0x80;    // bound by an import
  static constexpr std::uint32_t DefAnnot = 0x100;    // annotated simple name
  static constexpr std::uint32_t DefCompIter = 0x200; // comprehension iteration variable
  static constexpr std::uint32_t DefTypeParam = 0x400;// type parameter (always with DefLocal)
  static constexpr std::uint32_t DefCompCell = 0x800; // analysis: cell of an inlined comprehension
  static constexpr std::uint32_t DefBound = DefLocal | DefParam | DefImport;
};

inline constexpr unsigned SCOPE_SHIFT = 12;

// The resolved scope of a symbol, in bits 12-15 of its flags; None before the
// analysis (and in scopes the analysis does not reach).
enum class ResolvedScope : std::uint8_t { None = 0, Local = 1, GlobalExplicit = 2, GlobalImplicit = 3, Free = 4, Cell = 5 };

constexpr ResolvedScope resolved_scope(std::uint32_t flags) noexcept {
  return static_cast<ResolvedScope>((flags >> SCOPE_SHIFT) & 0xF);
}

// A `global` or `nonlocal` declaration (or the binding of an assignment
// expression in a comprehension): the mangled name and where it was declared.
struct ScopeDirective {
  SmallStr name;
  Loc loc;
};

struct ScopeEntry {
  ScopeKind kind = ScopeKind::Module;
  SmallStr name;
  std::uint32_t line = 0;
  std::vector<SmallStr> names;        // symbols, first-seen order, mangled
  std::vector<std::uint32_t> flags;   // parallel to names
  // The hash of each name (parallel to names): lookups compare these before
  // the texts.
  std::vector<std::uint32_t> name_hashes;
  // The name index: an open-addressing table of positions in `names` plus 1
  // (0 = free slot), probed linearly from the name's hash; empty up to 8
  // symbols, complete from the 9th on, never more than half full.
  std::vector<std::uint32_t> name_index;
  std::vector<std::uint64_t> children;  // linked child scopes, creation order
  std::vector<ScopeDirective> directives;
  std::optional<std::uint64_t> annotation_scope;  // 3.14: the "__annotate__" of variable annotations
  std::optional<std::string> description;         // TypeVarBound: "a TypeVar bound", ...
  std::int32_t comp_iter_expr = 0;  // comprehension iterables being visited (walrus forbidden)
  bool generator = false;
  bool coroutine = false;
  bool comp_inlined = false;        // analysis: inlined into its parent
  bool comp_iter_target = false;    // a comprehension target is being visited
  bool can_see_class_scope = false; // sees the enclosing class's names through __classdict__
  bool function_like = false;
  bool has_conditional_annotations = false;  // 3.14
  bool in_conditional_block = false;         // 3.14
  bool in_unevaluated_annotation = false;    // 3.14
  ComprehensionKind comprehension = ComprehensionKind::None;

  // Position of `name` (compared byte for byte, already mangled) in `names`.
  std::optional<std::size_t> lookup(std::string_view name) const;
  // The flags of the symbol, 0 when the scope has no such symbol.
  std::uint32_t symbol_flags(std::string_view name) const;
  // Replaces the flags of an existing symbol, or appends the symbol.
  void set_symbol_flags(std::string_view name, std::uint32_t value);
  // Appends a symbol the scope does not hold yet (the caller has looked).
  void append_symbol(std::string_view name, std::uint32_t value);
  // Removes the symbols whose names `drop` accepts, keeping the others' order.
  template <class Pred>
  void remove_symbols(Pred drop);

 private:
  void rebuild_index();
  void index_insert(std::uint32_t position);
};

struct SymbolTable {
  std::vector<ScopeEntry> scopes;  // creation order; index 0 is the module scope
};

// The name stored for `name` inside the class `private_name` (none outside
// classes): `__x` becomes `_Class__x` unless the name ends in "__", holds a '.',
// or the class name is all underscores.
std::string mangle_private_name(const std::optional<SmallStr>& private_name, std::string_view name);
// The same without allocating when nothing changes: the name itself, or the
// mangled name written into `buffer`.
std::string_view mangle_private_name(const std::optional<SmallStr>& private_name, std::string_view name,
                                     std::string& buffer);

// The leading 'from __future__' block: the line of its last import (0 when
// none), or the error of a misplaced or unknown future import.
CompileResult<std::uint32_t> check_future_imports(NodeList<Stmt*> statements);
// Whether the leading block imports "annotations".
bool has_future_annotations(NodeList<Stmt*> statements);

// Builds the table of a module (definition and use bits, no resolved scopes).
CompileResult<SymbolTable> build_symbol_table(NodeList<Stmt*> statements, bool future_annotations,
                                              GrammarTier tier);

// Work counted on the calling thread by the steps whose cost could outgrow
// their input if they were written naively; the growth tests reset and read
// these counters.
struct CheckWork {
  std::uint64_t names_copied = 0;  // names the analysis copies into its name sets
  std::uint64_t name_checks = 0;   // lookups and insertions of the compile checks' name sets
};
CheckWork& check_work();

// Resolves every symbol of the scopes reachable from the module scope, inlines
// list/set/dict comprehensions, and refuses misused global/nonlocal
// declarations. Runs at most once per table.
CompileResult<void> analyze_symbol_table(SymbolTable& table, GrammarTier tier);

// ---------------------------------------------------------------- inline parts
template <class Pred>
void ScopeEntry::remove_symbols(Pred drop) {
  std::size_t out = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (drop(names[i].as_str())) continue;
    if (out != i) {
      names[out] = std::move(names[i]);
      flags[out] = flags[i];
      name_hashes[out] = name_hashes[i];
    }
    ++out;
  }
  names.resize(out);
  flags.resize(out);
  name_hashes.resize(out);
  rebuild_index();
}

}  // namespace qm

namespace qm {

// The text form of an analysed table, as the conformance tests compare it with
// Python's _symtable: the scopes in pre-order over `children` from the module,
// one line "KIND NAME LINE" each (two spaces of indent per depth), followed by
// one line "NAME FLAGS" per symbol sorted by the name's bytes (indented one
// level deeper), FLAGS the whole flags in decimal.
std::string symbol_table_text(const SymbolTable& table);

std::string_view scope_kind_name(ScopeKind kind);

}  // namespace qm
