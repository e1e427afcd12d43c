#pragma once
// The facts that every rule group reads: the definitions of the module (each
// function and class, with whether a function stands directly in a class body),
// its constants (module-level names bound once, to a literal) and its type-alias
// names (module-level names that hold a type).

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "parser/ast/node.hpp"

namespace qm {

struct FunctionFact {
  const Stmt* stmt = nullptr;  // a FunctionDef or AsyncFunctionDef
  bool in_class = false;       // directly in a class body

  // The parts of the definition, for either kind of def; a statement of any
  // other kind is an internal failure ("a function definition").
  std::string_view name() const;
  const Arguments& args() const;
  NodeList<Stmt*> body() const;
  NodeList<Expr*> decorators() const;
  const Expr* returns() const;
};

struct ClassFact {
  const Stmt* stmt = nullptr;  // a ClassDef
  const ast::ClassDef& def() const { return stmt->as<ast::ClassDef>(); }
};

// The name and the decorators of a def statement (either kind); another kind
// is an internal failure with the text "a function definition".
std::string_view function_name(const Stmt& def);
NodeList<Expr*> function_decorators(const Stmt& def);
const Arguments& function_args(const Stmt& def);

// The name an import binds: the name after 'as', else the imported name up to
// its first ".".
std::string_view import_bound_name(const Alias& alias);

// Appends every def and class of the statements, at any depth, in pre-order.
void collect_definitions(NodeList<Stmt*> statements, bool in_class, std::vector<FunctionFact>& functions,
                         std::vector<ClassFact>& classes);

using NameWeights = std::unordered_map<std::string_view, uint64_t>;
// Module constant name to the Assign or AnnAssign statement that binds it.
using ModuleConstants = std::unordered_map<std::string, const Stmt*>;
using TypeAliasNames = std::unordered_set<std::string>;

// Adds 1 for each name that a module-level statement binds at module level.
void count_module_bindings(NameWeights& weights, const Stmt& statement);
// Adds 2 for each name declared global in the statement or anywhere inside it.
void count_global_declarations(NameWeights& weights, const Stmt& statement);

bool is_literal_constant(const Expr& e);
bool is_type_expression(const Expr& e);

// The two facts over the module's top-level statements.
ModuleConstants collect_module_constants(NodeList<Stmt*> module);
TypeAliasNames collect_type_alias_names(NodeList<Stmt*> module);

}  // namespace qm
