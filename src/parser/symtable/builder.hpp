#pragma once
// The symbol-table builder's state and walk (internal to the symtable unit).
// builder_scopes.cpp holds the primitives (opening scopes, defining names,
// declarations), builder_expressions.cpp the expression, parameter and pattern
// walk, builder_statements.cpp the statement walk and build_symbol_table.

#include "parser/symtable/symbol_table.hpp"

// Returns the error of a CompileResult from the enclosing function.
#define QM_SYMTABLE_TRY(expr)                                           \
  do {                                                                  \
    if (auto qm_try_result_ = (expr); !qm_try_result_) [[unlikely]]     \
      return std::unexpected(std::move(qm_try_result_.error()));        \
  } while (0)

namespace qm::symtable_detail {

using Status = CompileResult<void>;

inline std::unexpected<CompileError> error_at(std::string message, std::uint32_t line, std::uint32_t col) {
  return std::unexpected(CompileError{std::move(message), line, col + 1});
}
inline std::unexpected<CompileError> error_at(std::string message, const Loc& loc) {
  return error_at(std::move(message), loc.line, loc.col);
}

class SymbolTableBuilder {
 public:
  SymbolTableBuilder(bool future_annotations, GrammarTier tier)
      : future_annotations_(future_annotations), tier_(tier) {}

  SymbolTable take_table() { return std::move(table_); }
  // Room for the scopes expected (a module's statements are a fair guess: most
  // top-level statements of a module that opens many scopes are definitions).
  void reserve_scopes(std::size_t n) { table_.scopes.reserve(n); }
  // The line of the last import of the leading 'from __future__' block.
  void set_future_line(std::uint32_t line) { future_line_ = line; }

  // ---- primitives
  void enter_scope(ScopeKind kind, std::string_view name, std::uint32_t line);
  void leave_scope();
  Status add_def(std::size_t scope, std::string_view name, std::uint32_t flags, const Loc& pos);
  // add_def on the current scope; from 3.14 on a name bound there (not one
  // only read or declared) may not be __debug__.
  Status add_def_current(std::string_view name, std::uint32_t flags, const Loc& pos) {
    if (flags & (SymbolFlags::DefParam | SymbolFlags::DefLocal | SymbolFlags::DefImport)) {
      QM_SYMTABLE_TRY(check_name(name, pos, false));
    }
    return add_def(current_index(), name, flags, pos);
  }
  // From 3.14 on the table refuses assigning or deleting __debug__ (a name, an
  // attribute, a keyword argument, a class-pattern attribute).
  Status check_name(std::string_view name, const Loc& pos, bool deleting);
  Status check_keyword_names(const NodeList<Keyword*>& keywords);
  std::size_t current_index() const;
  ScopeEntry& current_scope() { return table_.scopes[current_index()]; }
  std::uint32_t current_flags(std::string_view name);
  void record_directive(std::string_view name, const Loc& loc);
  Status visit_global_nonlocal(const NodeList<SmallStr>& names, bool is_global, const Loc& loc);
  Status check_annotation_block(std::string_view what, const Loc& pos);

  // ---- expressions, parameters, patterns
  Status visit_expression(const Expr& e);
  Status visit_expressions(const NodeList<Expr*>& list);
  Status visit_optional_expression(const Expr* e) { return e ? visit_expression(*e) : Status{}; }
  Status visit_keywords(const NodeList<Keyword*>& keywords);
  Status visit_parameters(const Arguments& args);
  Status visit_defaults(const Arguments& args);
  Status visit_comprehension(const Expr& e, std::string_view scope_name, ComprehensionKind kind,
                             const NodeList<Comprehension*>& generators, const Expr* element,
                             const Expr* value);
  Status visit_named_expr(const Expr& e, const Expr& target, const Expr& value);
  Status mark_yield(const Expr& e);
  // 3.14 refuses await, async comprehensions and async statements outside
  // async functions while it builds the table (earlier tiers in the compiler).
  bool in_async_def();
  Status check_await(const Expr& e);
  Status visit_pattern(const Pattern& p);

  // ---- statements
  Status visit_statement(const Stmt& s);
  Status visit_statements(const NodeList<Stmt*>& list);

 private:
  Status visit_name(const ast::Name& n, const Expr& e);
  Status visit_lambda(const ast::Lambda& l, const Expr& e);
  template <class Def>
  Status visit_function_def(const Def& def, const Stmt& s, bool is_async);
  Status visit_class_def(const ast::ClassDef& c, const Stmt& s);
  Status visit_type_alias(const ast::TypeAlias& t, const Stmt& s);
  Status visit_ann_assign(const ast::AnnAssign& a, const Stmt& s);
  Status visit_import_alias(const Alias& a);
  template <class TryNode>
  Status visit_try(const TryNode& t);
  Status visit_except_handler(const ExceptHandler& h);
  Status visit_annotation(const Expr& annotation);
  Status visit_argument_annotations(const Arguments& args);
  void enter_type_params_scope(std::string_view name, bool has_defaults, bool has_kwdefaults, bool is_class,
                               const Loc& pos);
  Status visit_type_params(const NodeList<TypeParam*>& params);
  Status visit_type_param_bound(std::string_view name, const Expr& bound, std::string_view description,
                                const Loc& param_pos);
  // Runs `body` with the current scope inside a conditional block (3.14 only).
  template <class F>
  Status in_conditional_block(F&& body);

  SymbolTable table_;
  std::vector<std::size_t> stack_;
  std::optional<SmallStr> private_name_;
  bool future_annotations_;
  GrammarTier tier_;
  std::uint32_t future_line_ = 0;
};

}  // namespace qm::symtable_detail
