#pragma once
// The scope correlation walk: follows the syntax tree and, at every construct
// that opens a scope (def, class, lambda, generator expression, type
// parameters, their bounds and defaults, a type alias's value), finds the scope
// of the analysed symbol table that belongs to it, by name, line and kind among
// the children of the scope around it. Every name read is recorded with the
// table scope it is read in, every import binding with the scope it binds in.
//
// When some construct has no matching table scope the walk records the failure
// and stops recording; the binding analysis then reports nothing for the
// module. On a table built from the same tree that happens only for a bound or
// default of a type parameter written on a later line than the parameter
// itself, at grammar tiers 3.13 and 3.14 (the table dates that scope by the
// expression's line there).
//
// Scopes are met in the order in which the table's builder opened them: when
// two constructs of one name stand on one line (two lambdas), the first met
// takes the first child. Annotations are read in the scope around them, but
// scopes opened inside an annotation are looked for where the builder put them:
// in the 3.14 annotation scope, or nowhere under 'from __future__ import
// annotations' (their insides are then read in the scope around the
// annotation, without a table scope of their own).
//
// The walk recurses once per level of the tree: run it on the analysis stack.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "parser/ast/node.hpp"
#include "parser/ast/walk.hpp"
#include "parser/symtable/symbol_table.hpp"
#include "support/work_counter.hpp"

namespace qm {

// One name read (a Name in the Load context).
struct LexicalLoad {
  // The identifier, mangled when it is a private name inside a class (viewing
  // the tree, or the walker's copy of the mangled text).
  std::string_view lookup_name;
  std::string_view name;    // the identifier as written (viewing the tree)
  Loc loc;                  // the Name node's position
  std::uint64_t scope = 0;  // the table scope the read belongs to
  bool in_annotation = false;
  bool comprehension_bound = false;  // a target of an enclosing list, set or dict comprehension
  // Read inside a list, set or dict comprehension of a class body, so recorded
  // in the nearest enclosing scope that is not a class.
  bool moved_from_class = false;
};

// One name bound by an import.
struct ImportBinding {
  const Alias* alias = nullptr;
  std::string_view bound_name;  // the as-name, else the imported name up to its first "."
  std::string_view lookup_name;  // bound_name, mangled when it is a private name inside a class (as above)
  std::uint64_t scope = 0;      // the table scope that was current at the import
  bool as_itself = false;       // "import a as a", "from m import x as x"
};

// A name annotated without a value, in a class body or at module level. Such
// an annotation binds nothing there (a function's makes the name local, which
// the table says), so unless the same block binds the name some other way, a
// read of it looks further out.
struct AnnotatedName {
  std::uint64_t scope = 0;
  std::string_view lookup_name;
  NodeList<Stmt*> block;               // the class body, or the module's statements
  std::optional<SmallStr> class_name;  // the class, for mangling the block's names
};

// Where and why a correlation failed.
struct CorrelationFailure {
  std::string name;        // the scope name looked for
  std::uint32_t line = 0;  // the line looked for
  // The scope was that of a type parameter's bound or default whose expression
  // starts on a later line than the parameter.
  bool late_type_param_expression = false;
};

class LexicalWalker : public TreeWalker<LexicalWalker> {
 public:
  static constexpr std::uint64_t NO_SCOPE = UINT64_MAX;

  // One level of entered scopes. `scope` is the table scope that reads are
  // recorded in; `search` the one whose children the constructs met here are
  // looked for in (NO_SCOPE: none, the constructs get no table scope). The two
  // differ inside a comprehension in a class body (reads belong to the nearest
  // enclosing non-class scope, scopes were opened in the class) and inside
  // annotations.
  struct Level {
    std::uint64_t scope = 0;
    std::uint64_t search = 0;
    bool moved_from_class = false;  // inside a comprehension of a class body
  };

  // `future_annotations`: the module imports annotations from __future__.
  LexicalWalker(const SymbolTable& table, bool future_annotations, NodeList<Stmt*> module_statements = {});
  // The lookup names of the records may view texts the walker keeps: it moves
  // (which keeps them where they are) but is not copied.
  LexicalWalker(const LexicalWalker&) = delete;
  LexicalWalker& operator=(const LexicalWalker&) = delete;
  LexicalWalker(LexicalWalker&&) = default;
  LexicalWalker& operator=(LexicalWalker&&) = default;

  std::vector<Level> scope_stack;                    // innermost last; starts as the module scope
  std::vector<bool> matched;                         // per table scope: correlated already
  std::vector<std::uint64_t> parent;                 // per matched scope: the scope around it
  std::optional<SmallStr> class_name;                // innermost class statement's name, for mangling
  bool in_annotation = false;
  std::unordered_set<std::string> module_walrus_names;  // mangled, as the table stores them
  std::vector<LexicalLoad> loads;
  std::vector<ImportBinding> imports;
  std::vector<AnnotatedName> annotated_names;
  bool failed = false;
  std::optional<CorrelationFailure> failure;

  // The unmatched child of the innermost search scope with this name and line,
  // of kind TypeParams when `want_type_params`, else of a kind other than
  // TypeParams and Annotation.
  std::optional<std::uint64_t> find_child_scope(std::string_view name, std::uint32_t line, bool want_type_params);

  // TreeWalker hooks.
  void stmt(const Stmt& s);
  void expr(const Expr& e);

 private:
  enum class Want : std::uint8_t { Other = 0, TypeParams = 1, Annotation = 2 };
  struct ChildKey {
    std::string_view name;
    std::uint32_t line;
    Want want;
    bool operator==(const ChildKey&) const = default;
  };
  struct ChildKeyHash {
    std::size_t operator()(const ChildKey& k) const noexcept;
  };
  // The children of one scope by key, each list in child order, with the
  // position of its first child not yet taken.
  struct ChildIndex {
    std::unordered_map<ChildKey, std::pair<std::vector<std::uint64_t>, std::size_t>, ChildKeyHash> by_key;
  };

  std::optional<std::uint64_t> find_child(std::uint64_t in, std::string_view name, std::uint32_t line, Want want);
  // Correlates and enters a scope (pushes a level); false (and `failed` set)
  // when there is none. Inside an annotation without table scopes, pushes a
  // level that keeps the reads where they are.
  bool enter(std::string_view name, std::uint32_t line, bool type_params, bool late_expression = false);
  void enter_matched(std::uint64_t index);
  void leave() { scope_stack.pop_back(); }
  void fail(std::string_view name, std::uint32_t line, bool late_expression);

  std::uint64_t read_scope() const { return scope_stack.back().scope; }
  std::uint64_t search_scope() const { return scope_stack.back().search; }

  template <class Def>
  void function_procedure(const Def& def, std::uint32_t line, NodeList<TypeParam*> type_params);
  void lambda_procedure(const ast::Lambda& l, std::uint32_t line);
  void walk_defaults(const Arguments& args);
  // Opens the type-parameter scope and walks the bounds and defaults inside it;
  // false when it could not be correlated.
  bool open_type_params(std::string_view owner, std::uint32_t line, NodeList<TypeParam*> params);
  void walk_type_param_expression(const TypeParam& p, const Expr& e);
  // Walks annotations read in the scope around them: `annotation_scope` is the
  // table scope the builder opened for them (3.14), if any.
  template <class F>
  void in_annotations(std::optional<std::uint64_t> annotation_scope, F&& walk);
  void walk_parameter_annotations(const Arguments& args, const Expr* returns);
  void walk_ann_assign(const ast::AnnAssign& a);
  void record_read(const Expr& e, const ast::Name& n);
  void record_imports(NodeList<Alias*> aliases);
  void walrus(const ast::NamedExpr& n);
  template <class Comp>
  void comprehension_expr(const Expr& e, const Comp& c, const Expr* key, const Expr* value,
                          std::string_view scope_name);
  void walk_clauses(NodeList<Comprehension*> generators, const Expr* key, const Expr* value);

  const SymbolTable& table_;
  bool future_annotations_;
  NodeList<Stmt*> block_;  // the statements of the innermost class body, or of the module
  std::vector<std::unique_ptr<ChildIndex>> child_index_;
  // How many enclosing comprehensions bind each name.
  std::unordered_map<std::string_view, std::uint32_t> comprehension_targets_;
  std::string mangle_buffer_;
  // The mangled names the records view; a deque never moves its elements.
  std::deque<std::string> mangled_names_;
  // The lookup name of `name` where it is read or bound now.
  std::string_view lookup_name_of(std::string_view name);
  WorkSteps steps_;  // statements and expressions walked, child scopes looked at
};

// Walks the module's statements in order with a fresh walker.
LexicalWalker correlate_scopes(NodeList<Stmt*> statements, const SymbolTable& table);

// The walk of one statement; it does nothing once the walker has failed.
void lexical_walk_statement(LexicalWalker& walker, const Stmt& s);

}  // namespace qm
