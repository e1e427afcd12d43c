#pragma once
// The built-in name lists of the rules as sets, and the predicates over
// function definitions that several rule groups share.

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "parser/ast/node.hpp"

namespace qm {

using NameSet = std::unordered_set<std::string_view>;

// Reads a list text: split at LF, strip White_Space from both ends of each
// piece, keep the non-empty pieces whose line does not begin with "#".
NameSet build_name_set(std::string_view text);

// The three process-wide sets, built on first use and never changed.
const NameSet& generic_binding_names();
const NameSet& framework_method_names();
const NameSet& function_name_verbs();

// A name that a framework imposes on a method (an entry ending in "*" accepts
// every name beginning with the text before it).
bool is_framework_method(std::string_view name);

// The dotted name of each decorator ("a.b.c" for a.b.c(...)); an empty text for
// a decorator that is not a dotted name or a call of one.
std::vector<std::string> decorator_names(NodeList<Expr*> decorators);

// Functions that the naming rules leave alone: dunders, "main", framework
// methods directly in a class, properties, overloads and cached properties.
bool is_exempt_function(const Stmt& def, bool in_class);

// Whether the first of `count` parameters is the implicit self or cls: a def
// directly in a class body that is not a staticmethod.
bool has_implicit_first_parameter(const Stmt& def, bool in_class, unsigned count);

// A def's parameters in order (positional-only, ordinary, '*', keyword-only,
// '**') without the implicit self or cls; without the '*' and '**' ones unless
// `with_variadic`.
std::vector<const Arg*> explicit_parameters(const Stmt& def, bool in_class, bool with_variadic);

}  // namespace qm
