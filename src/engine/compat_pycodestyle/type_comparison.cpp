/*
 * Backs the type-comparison check with three facts about names. builtin_type_names parses the
 * bundled name list once into a set that lives for the whole process. module_bound_names walks the
 * module with BoundNames to collect every name that a binding could take from a built-in.
 * has_type_comparison walks a single statement with TypeComparisonScan and stops descending at the
 * first candidate comparison it finds. is_type_operand_shape is the shape test the scan relies on,
 * with no rebinding test.
 */
#include "engine/compat_pycodestyle/type_comparison.hpp"

#include "data/builtin_type_names.hpp"
#include "engine/source/name_lines.hpp"
#include "parser/ast/walk.hpp"

namespace qm {

namespace {

// Descends into every child after each node and keeps one flat set, so scopes are not told apart:
// a parameter of any function hides a built-in for the whole module.
struct BoundNames : TreeWalker<BoundNames> {
  NameSet names;

  void stmt(const Stmt& s) {
    switch (s.kind) {
      case StmtKind::FunctionDef:
        names.insert(s.as<ast::FunctionDef>().name.as_str());
        break;
      case StmtKind::AsyncFunctionDef:
        names.insert(s.as<ast::AsyncFunctionDef>().name.as_str());
        break;
      case StmtKind::ClassDef:
        names.insert(s.as<ast::ClassDef>().name.as_str());
        break;
      case StmtKind::Import:
        aliases(s.as<ast::Import>().names);
        break;
      case StmtKind::ImportFrom:
        aliases(s.as<ast::ImportFrom>().names);
        break;
      default:
        break;
    }
    walk_children(s);
  }
  void arg(const Arg& a) {
    names.insert(a.arg.as_str());
    walk_children(a);
  }
  void expr(const Expr& e) {
    // Any context other than Load, that is Store and Del, counts as binding.
    if (const auto* n = e.get_if<ast::Name>(); n != nullptr && e.ctx != ExprContext::Load)
      names.insert(n->id.as_str());
    walk_children(e);
  }

  // Mirrors import binding: `import a.b` binds only "a", while an "as" name is bound whole.
  void aliases(NodeList<Alias*> list) {
    for (const Alias* a : list) {
      if (a->asname) {
        names.insert(a->asname->as_str());
      } else {
        const std::string_view name = a->name.as_str();
        names.insert(name.substr(0, name.find('.')));
      }
    }
  }
};

struct TypeComparisonScan : TreeWalker<TypeComparisonScan> {
  // Once set, both stmt and expr return without descending, which ends the walk early.
  bool found = false;

  void stmt(const Stmt& s) {
    if (!found) walk_children(s);
  }
  void expr(const Expr& e) {
    if (found) return;
    if (const auto* c = e.get_if<ast::Compare>(); c != nullptr && has_equality(*c)) {
      // The test covers every operand of the chain, not only those beside an equality operator.
      // For example, `x < int == y` is a candidate because int is an operand.
      found = is_type_operand_shape(*c->left);
      for (const Expr* operand : c->comparators) found = found || is_type_operand_shape(*operand);
      if (found) return;
    }
    walk_children(e);
  }

  static bool has_equality(const ast::Compare& c) {
    for (const CmpOperator op : c.ops)
      if (op == CmpOperator::Eq || op == CmpOperator::NotEq) return true;
    return false;
  }
};

}  // namespace

const NameSet& builtin_type_names() {
  // Never destroyed: workers may still read it while the process exits.
  static const NameSet& names = *new NameSet([] {
    const auto lines = name_lines(BUILTIN_TYPE_NAMES_TEXT);
    return NameSet(lines.begin(), lines.end());
  }());
  return names;
}

NameSet module_bound_names(NodeList<Stmt*> stmts) {
  BoundNames walk;
  walk.stmts(stmts);
  return std::move(walk.names);
}

bool is_type_operand_shape(const Expr& e) {
  if (const auto* n = e.get_if<ast::Name>()) return builtin_type_names().contains(n->id.as_str());
  if (const auto* c = e.get_if<ast::Call>()) {
    const auto* callee = c->func->get_if<ast::Name>();
    return callee != nullptr && callee->id == "type";
  }
  return false;
}

bool has_type_comparison(const Stmt& stmt) {
  TypeComparisonScan scan;
  scan.stmt(stmt);
  return scan.found;
}

}  // namespace qm
