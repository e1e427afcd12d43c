#pragma once
// The operands of a type comparison ("==" or "!=" with a built-in type name or
// a call of type on one side): the process-wide set of built-in type names, the
// names a module binds anywhere (which take a built-in's place), and the quick
// scan that tells whether a statement holds a candidate comparison at all.

#include <string_view>
#include <unordered_set>

#include "parser/ast/node.hpp"

namespace qm {

using NameSet = std::unordered_set<std::string_view>;

// The built-in names that stand for types (exception classes and built-in
// classes), built once on first use (safely from any thread), then read only.
const NameSet& builtin_type_names();

// Every name the statements bind at any depth: def and class names, parameters
// of functions and lambdas, Store and Del names wherever they stand, and the
// names imports bind (the "as" name, else the part before the first dot).
// Names of global and nonlocal lists, "except ... as" names, match captures and
// type parameters are left out. The views borrow from the tree.
NameSet module_bound_names(NodeList<Stmt*> stmts);

// Whether the statement, at any depth, holds a comparison with an "==" or "!="
// operator among whose operands (any of them) stands a built-in type name or a
// call of the name type. No rebinding test: a true may give no finding.
bool has_type_comparison(const Stmt& stmt);

// Whether the expression is a built-in type name or a call of the name type,
// without asking whether the name is rebound.
bool is_type_operand_shape(const Expr& e);

}  // namespace qm
