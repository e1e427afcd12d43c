#pragma once
// The binding model of the naming rules: for every scope of a module, each name
// it binds, at its first binding site, with what binds it and, for a plain
// assignment, the value. A small model of Python scoping (def, class, lambda and
// comprehension scopes; global and nonlocal of def bodies; assignment
// expressions leaving comprehensions), independent of the symbol table.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/source/source_file.hpp"
#include "parser/ast/node.hpp"

namespace qm {

enum class BindingKind : uint8_t { Function, Class, Parameter, Variable, Import, ExceptionName };
enum class BindingScopeKind : uint8_t { Module, Class, Function, Lambda, Comprehension };

struct Binding {
  std::string_view name;        // borrowed from the syntax tree
  std::string_view detail;      // Import: the imported name up to its first "."
  uint64_t line = 0;            // 1-based
  uint64_t column = 0;          // 1-based, in characters
  const Expr* value = nullptr;  // the value assigned to a single Name target
  BindingKind kind = BindingKind::Variable;
  BindingScopeKind scope_kind = BindingScopeKind::Module;

  bool operator==(const Binding&) const = default;
};

// Every binding of the module, sorted by (line, column, name); ties keep the
// order of scope creation.
std::vector<Binding> collect_bindings(const SourceFile& source, NodeList<Stmt*> statements);

}  // namespace qm
