#pragma once
// The state of the pyflakes-compatible scope analysis (the F4xx and F8xx codes)
// for one module: scopes and bindings in two arenas that refer to each other by
// index, shared branch paths that tell the alternatives of one if/try/match
// apart, finding anchors, the queue of work put off until the module body has
// been walked, and the names `__all__` receives. The operations every stage of
// the analysis shares are declared here; each is defined in the file named after
// its stage.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "data/tier_builtins.hpp"
#include "engine/compat_scope/scope_analysis.hpp"
#include "parser/ast/child_expressions.hpp"
#include "engine/source/forward_reference.hpp"
#include "engine/source/lint_finding.hpp"
#include "engine/source/scope_name_table.hpp"
#include "engine/source/source_file.hpp"
#include "engine/source/string_text.hpp"
#include "parser/ast/node.hpp"
#include "support/grammar_version.hpp"
#include "support/work_counter.hpp"

namespace qm {

// ---------------------------------------------------------------- builtins
// The names a read may reach without a binding: the interpreter's builtins and
// the module attributes every module has, and the builtins that the running
// interpreter's version adds. Built once on first use (safely from any thread),
// read-only afterwards.
struct BuiltinNames {
  const std::unordered_set<std::string_view>& get() const;
  bool contains(std::string_view name) const {
    return get().contains(name) ||
           is_builtin_added_by(GRAMMAR_MINOR_VERSION.load(std::memory_order_relaxed), name);
  }
};
inline constexpr BuiltinNames BUILTIN_NAMES{};

// ---------------------------------------------------------------- branch paths
// A persistent list of (branching statement, branch index) nodes, innermost
// first; shared by every binding and queued item that recorded it.
struct BranchNode;
using BranchPath = std::shared_ptr<const BranchNode>;
struct BranchNode {
  const Stmt* statement = nullptr;  // compared by identity
  uint64_t index = 0;
  BranchPath next;
  uint64_t depth = 1;  // the number of nodes from this one outwards
};
// A new innermost node on top of `next`.
BranchPath branch_node(const Stmt& statement, uint64_t index, BranchPath next);

// Whether two paths name the same alternatives of the same statements.
bool same_branch_path(const BranchPath& a, const BranchPath& b);

// ---------------------------------------------------------------- anchors
enum class AnchorKind : uint32_t {
  At = 0,           // the start of loc
  TextAfter = 1,    // the name of the def/class statement at loc
  NameInLine = 2,   // the first whole-word occurrence of text in loc's lines
  ImportAlias = 3,  // the `as` name of an import alias, on loc's line
};

struct FindingAnchor {
  AnchorKind kind = AnchorKind::At;
  Loc loc;
  std::optional<std::string_view> text;
};

// ---------------------------------------------------------------- scopes
enum class CompatScopeKind : uint8_t { Module, Class, Function, ComprehensionBody, TypeParameters };

struct CompatScope {
  uint64_t star_imports = 0;
  // A def's body: from the start of its first statement to the end of its
  // last (line 0: none, as for a lambda or any other scope).
  Loc body_span;
  // A class body: what the interpreter puts in its namespace before the body
  // runs, besides __module__ and __qualname__ (a docstring's __doc__, and
  // __annotations__ when the body annotates anything).
  bool docstring = false;
  bool annotates = false;
  bool uses_locals = false;
  CompatScopeKind kind = CompatScopeKind::Module;
};

// What one scope knows of one name.
struct ScopeName {
  static constexpr uint64_t NONE = UINT64_MAX;
  uint64_t binding = NONE;          // the scope's binding of the name, the one a read there sees
  uint64_t nonlocal_scope = NONE;   // declared nonlocal: the function scope that binds it
  uint64_t pending_imports = NONE;  // index in CompatChecker::pending_imports
  uint64_t typing_import = NONE;    // the scope's first import of the name from a typing module
  bool global = false;              // declared global in the scope
  // A function scope binds it somewhere in its body (except names and match
  // captures included): a read before its binding is F823, and a nested
  // function's `nonlocal` may refer to it.
  bool local = false;
};

// The Import bindings of one scope and name that a read may still have to mark
// used through their package: submodule imports, then the others. A read
// takes out what it marks, so each entry is visited once.
struct PendingImports {
  std::vector<uint64_t> submodules;
  std::vector<uint64_t> others;
};

// ScopeName by (scope, name) for every scope of the module.
using ScopeNames = ScopeNameTable<ScopeName>;

// ---------------------------------------------------------------- bindings
// The order matters: the redefinition rule compares kinds by their values.
enum class CompatBindingKind : uint8_t {
  Import,
  FutureImport,
  FunctionDefinition,
  ClassDefinition,
  Assignment,
  Annotation,
  Argument,
  LoopVariable,
  ExceptHandlerName,
  GlobalDeclaration,
  UnpackedAssignment,
};

struct CompatBinding {
  std::string qualified_name;  // imports only
  FindingAnchor anchor;
  std::string_view name;  // borrowed from the syntax tree
  BranchPath branch_path;
  uint64_t scope = 0;
  uint32_t statement_line = 0;  // imports only
  bool used = false;
  bool explicit_reexport = false;
  bool from_import = false;
  bool has_alias = false;
  bool in_type_checking = false;
  bool overload = false;
  bool accessor = false;
  bool capture = false;  // a capture of a match pattern
  bool starred = false;  // the starred element of an unpacking target ("*rest")
  CompatBindingKind kind = CompatBindingKind::Assignment;
};

// ---------------------------------------------------------------- deferred work
struct PositionOverride {
  bool active = false;
  uint32_t line = 0;
  uint32_t column_offset = 0;
};

enum class DeferredKind : uint32_t { FunctionBody, DeferredAnnotation, DeferredExpression, StringAnnotation };

struct DeferredFunction {
  DeferredKind kind = DeferredKind::FunctionBody;
  // FunctionBody: the def's statements, or the lambda's body expression, and
  // the parameters.
  NodeList<Stmt*> body;
  const Expr* lambda_body = nullptr;
  const Arguments* args = nullptr;
  // DeferredAnnotation and DeferredExpression.
  const Expr* expression = nullptr;
  // StringAnnotation: where the string's content starts and its parse.
  uint32_t line = 0;
  uint32_t column_offset = 0;
  std::shared_ptr<const Module> parsed;
  // The context the work was queued in.
  std::vector<uint64_t> scope_stack;
  BranchPath branch_path;
  PositionOverride position_override;
};

// A name that `__all__` receives at module level.
struct ExportEntry {
  std::string name;
  Loc loc;        // of the string constant
  uint32_t line;  // where the value assigned or added begins
};

// ---------------------------------------------------------------- checker
// The analysis' steps: statements and expressions visited, bindings placed
// and marked, scopes looked through, characters of lines searched.
extern WorkCounter COMPAT_SCOPE_STEPS;

struct CompatChecker {
  CompatChecker(const SourceFile& file, ForwardReferences& readings)
      : source(file), forward_references(readings) {}

  std::vector<CompatBinding> bindings;
  std::vector<CompatScope> scopes;
  std::vector<uint64_t> scope_stack;
  std::deque<DeferredFunction> deferred;
  std::vector<uint64_t> finished_scopes;
  std::vector<std::pair<uint64_t, uint64_t>> redefinitions;
  ScopeNames names;
  std::vector<PendingImports> pending_imports;
  std::vector<bool> name_error_guards;
  uint64_t name_error_guards_on = 0;  // how many entries of name_error_guards are true
  std::vector<ExportEntry> exports;
  // The positions (line, column) of the `nonlocal` declarations of each name,
  // in source order.
  std::unordered_map<std::string_view, std::vector<std::pair<uint32_t, uint32_t>>> nonlocal_declarations;
  std::vector<LintFinding> findings;
  std::optional<std::string> package_dir;
  const SourceFile& source;
  // The readings of the string annotations, some made by an earlier pass.
  ForwardReferences& forward_references;
  // Every name read anywhere in the module, in tree order; as a set on the
  // first question (only names declared global are ever asked about).
  std::vector<std::string_view> loaded_name_list;
  std::optional<std::unordered_set<std::string_view>> loaded_names;
  // Scratch lists of the function-body walk, kept for their room.
  std::vector<std::string_view> bound_scratch;
  std::vector<std::string_view> declared_scratch;
  BranchPath branch_path;
  PositionOverride position_override;
  bool in_type_checking = false;
  // How many blocks that may not run to their end (if, try and match blocks,
  // handlers, loop bodies) of the current walk hold the statement being
  // walked, and the names a del in them has unbound, each with the binding
  // its block's end gives back.
  struct BlockDelete {
    uint64_t scope;
    std::string_view name;
    uint64_t binding;
  };
  uint32_t open_blocks = 0;
  std::vector<BlockDelete> block_deletes;
  // Set while an annotation that is evaluated late (a string, or any annotation
  // under 'from __future__ import annotations' or from 3.14 on) is resolved: its
  // reads also see names that are only annotated.
  bool in_postponed_annotation = false;
  // The module's annotations are evaluated late, once the module has run: it
  // imports annotations from __future__, or the tier is 3.14 or later, where
  // every annotation is evaluated only when asked for.
  bool future_annotations = false;
  bool is_init_file = false;
  mutable WorkSteps steps{COMPAT_SCOPE_STEPS};
};

// ---- model (scope_model.cpp)
uint64_t current_scope(const CompatChecker& c);
CompatScope& scope_at(CompatChecker& c, uint64_t index);
CompatBinding& binding_at(CompatChecker& c, uint64_t index);
void push_scope(CompatChecker& c, CompatScopeKind kind);
void pop_scope(CompatChecker& c);
// Queues the work with copies of the checker's scope stack, branch path and
// position override.
void defer_work(CompatChecker& c, DeferredFunction work);
// The scope's entry for the name, if any; and the entry made on first need.
const ScopeName* find_scope_name(const CompatChecker& c, uint64_t scope, std::string_view name);
ScopeName& scope_name(CompatChecker& c, uint64_t scope, std::string_view name);
// The binding the scope holds for the name, if any.
std::optional<uint64_t> scope_binding(const CompatChecker& c, uint64_t scope, std::string_view name);
// Whether some read anywhere in the module names it.
bool is_loaded_name(CompatChecker& c, std::string_view name);
// Whether a read finds the name without a binding: a builtin, or a module
// attribute every module has (`__path__` only in a package's `__init__.py`).
bool is_builtin_name(const CompatChecker& c, std::string_view name);
// Whether the scope is a def's body in which a function nested in it declares
// the name nonlocal: such a function may bind the name again at any call, so
// an unbinding in the scope's own walk (a del, the end of an except handler)
// is not final.
bool nested_nonlocal(const CompatChecker& c, uint64_t scope, std::string_view name);
// Whether the function a read or del of the name refers to (the innermost on
// the stack that binds the name in its body) has a nested function that
// declares it nonlocal: the name may be bound there whatever the walk saw.
bool bound_by_nested_nonlocal(const CompatChecker& c, std::string_view name);

// Per scope, in binding order: its current bindings (the values of its name
// table) and its import bindings. Made once the walk is over.
struct ScopeBindingLists {
  std::vector<uint64_t> current_start;  // per scope, then the end
  std::vector<uint64_t> current;
  std::vector<uint64_t> imports_start;
  std::vector<uint64_t> imports;
  std::span<const uint64_t> current_of(uint64_t scope) const {
    return std::span(current).subspan(current_start[scope], current_start[scope + 1] - current_start[scope]);
  }
  std::span<const uint64_t> imports_of(uint64_t scope) const {
    return std::span(imports).subspan(imports_start[scope], imports_start[scope + 1] - imports_start[scope]);
  }
};
ScopeBindingLists list_scope_bindings(const CompatChecker& c);
// The binding a read of the name would see at the current point of the walk.
std::optional<uint64_t> lookup_visible_binding(const CompatChecker& c, std::string_view name);
// The same with the name's hash (ScopeNames::hash_name) worked out already.
std::optional<uint64_t> lookup_visible_binding(const CompatChecker& c, std::string_view name, uint64_t hash);
// The binding that a read of the name reaches: an annotation without a value
// binds nothing a read can use, so such a binding is passed over (and counts as
// used, the name being read) and the search goes on outwards; only a postponed
// annotation sees it.
std::optional<uint64_t> lookup_read_binding(CompatChecker& c, std::string_view name, uint64_t hash);
// Turns the anchor into a position and appends the finding.
void push_compat_finding(CompatChecker& c, std::string_view code, const FindingAnchor& anchor,
                         std::string message, uint64_t also_line);
inline FindingAnchor anchor_at(const Loc& loc) { return {AnchorKind::At, loc, std::nullopt}; }

// ---- bindings (bindings.cpp)
// "_", "__", "_x", "__y2": a leading "_", then only ASCII letters, digits and
// "_", ending in a letter or digit unless every character is "_".
bool is_dummy_name(std::string_view name);
bool is_submodule_import(const CompatBinding& b);
bool is_same_package_import(const CompatBinding& earlier, const CompatBinding& later);
// Places binding i (just appended to the arena) into its scope.
void add_binding(CompatChecker& c, uint64_t i);
// Appends the binding to the arena and places it; returns its index.
uint64_t add_new_binding(CompatChecker& c, CompatBinding b);
void mark_binding_used(CompatChecker& c, uint64_t i);

// ---- name resolution (name_resolution.cpp)
void resolve_name_load(CompatChecker& c, std::string_view name, Loc loc);

// ---- unused imports (unused_imports.cpp)
void report_unused_imports(CompatChecker& c, uint64_t scope, const ScopeBindingLists& lists);

// ---- annotations (annotations.cpp)
void visit_annotation(CompatChecker& c, const Expr* e);
void visit_string_annotation(CompatChecker& c, const Expr* e);
void resolve_loads_in(CompatChecker& c, const Expr& e);
// Whether the expression stands for the member of typing (or of
// typing_extensions, or of a copy of it vendored in a package): a name that an
// import of the member binds, or an attribute of a name that an import of the
// module binds. Any import of the name in the scope where a read finds it
// counts, not only the binding the read sees.
bool is_typing_member(const CompatChecker& c, const Expr& e, std::string_view member);
// Whether the binding is an import of a typing module or of one of its members.
bool is_typing_import(const CompatBinding& b);

// ---- walk (scope_walk.cpp)
void visit_statements(CompatChecker& c, NodeList<Stmt*> stmts);
void visit_expression(CompatChecker& c, const Expr* e);

// ---- run (scope_run.cpp)
// Set-up from the pre-pass's findings (the global placeholders, the names
// read), module walk and drain of the deferred queue. package_dir and
// is_init_file are set by the caller.
void run_scope_walk(CompatChecker& c, NodeList<Stmt*> stmts, ScopePrescan prescan);

// ---- end-of-analysis reports (end_reports.cpp)
bool is_unused_local_exempt(std::string_view name);
void report_unused_locals(CompatChecker& c, uint64_t scope, const ScopeBindingLists& lists);
void report_redefinitions(CompatChecker& c);
void report_exports(CompatChecker& c);
// Whether `name.py` is a regular file or `name` a directory in the folder
// (empty: the current directory). A name that could leave the folder (empty,
// absolute, holding a separator, "." or "..", or a NUL) is never probed.
bool package_member_exists(std::string_view folder, std::string_view name);

}  // namespace qm
