#pragma once
// Pieces of the walks that collect the names a block of statements binds in
// its own scope: the names of definitions and imports, and which expressions
// open a scope of their own (and are not entered).

#include <string_view>

#include "parser/ast/node.hpp"

namespace qm {

// Calls `bind` with each name the statement binds in its own scope: the name
// of a def, async def or class; for an import each alias's "as" name, else the
// imported name up to its first "." ("*" for a star import). The answer is
// whether the statement is one of those kinds; the caller walks a
// definition's decorators itself (`decorators_of`), and nothing else of it.
template <class Bind>
bool for_each_statement_name(const Stmt& s, Bind&& bind) {
  switch (s.kind) {
    case StmtKind::FunctionDef: bind(s.as<ast::FunctionDef>().name.as_str()); return true;
    case StmtKind::AsyncFunctionDef: bind(s.as<ast::AsyncFunctionDef>().name.as_str()); return true;
    case StmtKind::ClassDef: bind(s.as<ast::ClassDef>().name.as_str()); return true;
    case StmtKind::Import:
      for (const Alias* a : s.as<ast::Import>().names) {
        const std::string_view dotted = a->name.as_str();
        bind(a->asname ? a->asname->as_str() : dotted.substr(0, dotted.find('.')));
      }
      return true;
    case StmtKind::ImportFrom:
      for (const Alias* a : s.as<ast::ImportFrom>().names) bind(a->asname ? a->asname->as_str() : a->name.as_str());
      return true;
    default: return false;
  }
}

// The decorators of a def, async def or class; none for any other statement.
inline NodeList<Expr*> decorators_of(const Stmt& s) {
  switch (s.kind) {
    case StmtKind::FunctionDef: return s.as<ast::FunctionDef>().decorator_list;
    case StmtKind::AsyncFunctionDef: return s.as<ast::AsyncFunctionDef>().decorator_list;
    case StmtKind::ClassDef: return s.as<ast::ClassDef>().decorator_list;
    default: return {};
  }
}

// Whether the expression opens a scope of its own: a lambda or a
// comprehension (list, set, dictionary, generator).
inline bool opens_scope(const Expr& e) {
  switch (e.kind) {
    case ExprKind::Lambda:
    case ExprKind::ListComp:
    case ExprKind::SetComp:
    case ExprKind::DictComp:
    case ExprKind::GeneratorExp: return true;
    default: return false;
  }
}

}  // namespace qm
