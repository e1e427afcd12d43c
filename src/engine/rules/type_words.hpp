#pragma once
// Type words: the short lower-case type name ("list", "int", ...) of an
// assigned value or of an annotation, which the suffix rules expect a name to
// end with, and the per-file set of builtin type names that the file binds
// itself (a call or an annotation with such a name no longer means the builtin).

#include <string_view>
#include <unordered_set>

#include "parser/ast/node.hpp"

namespace qm {

struct RuleContext;

// Builtin type names bound somewhere in the file; used for membership only.
using BuiltinShadows = std::unordered_set<std::string_view>;

// "int", "len", "str", "set", "bool", "list", "dict", "float", "tuple",
// "bytes", "sorted", "complex": an exact, case-sensitive comparison.
bool is_builtin_type_name(std::string_view name);

// Every builtin type name that the module binds at any depth: def and class
// names, import bindings, parameters (of defs and lambdas) and Name targets in
// the Store or Del context. Except-clause names, match captures, type
// parameters and global or nonlocal names bind nothing here.
BuiltinShadows collect_builtin_shadows(NodeList<Stmt*> module);

// The type word of an assigned value; empty when it has none. Builds the
// context's shadow set on first need.
std::string_view value_type_word(const Expr& value, RuleContext& context);
// The type word of an annotation (absent: empty). Likewise.
std::string_view annotation_type_word(const Expr* annotation, RuleContext& context);

}  // namespace qm
