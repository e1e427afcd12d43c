/*
 * Reports E402 for each top-level import that comes after the module's import prelude has ended,
 * walking the top-level statements once, in order. Every import feeds the alias map, whether it is
 * reported or not. This lets a later statement such as sys.path.insert(...) be recognised through
 * names bound by the imports above it. prelude_dotted_name resolves names through that map, and
 * the statement tests use it to match calls against IMPORT_PRELUDE_CALLS and subscripts against
 * os.environ. Once ended is set it stays set.
 */
#include "engine/compat_pycodestyle/import_prelude.hpp"

#include <algorithm>

#include "data/import_prelude_calls.hpp"

namespace qm {

namespace {

// Binds names as Python's import does: `import a.b` binds "a" to "a" (only the first component),
// `import a.b as c` binds c to "a.b", and `from os import path as p` binds p to "os.path"; a later
// import of the same name replaces the earlier mapping.
void add_aliases(const Stmt& s, ImportAliases& aliases) {
  if (const auto* i = s.get_if<ast::Import>()) {
    for (const Alias* a : i->names) {
      const std::string_view name = a->name.as_str();
      if (a->asname) {
        aliases.insert_or_assign(std::string(a->asname->as_str()), std::string(name));
      } else {
        const std::string_view first = name.substr(0, name.find('.'));
        aliases.insert_or_assign(std::string(first), std::string(first));
      }
    }
    return;
  }
  const auto& f = s.as<ast::ImportFrom>();
  // Relative imports and from-imports without a module add nothing, and a star import is skipped
  // because it binds no single known name.
  if (f.level != 0 || !f.module) return;
  for (const Alias* a : f.names) {
    const std::string_view name = a->name.as_str();
    if (name == "*") continue;
    const std::string_view bound = a->asname ? a->asname->as_str() : name;
    aliases.insert_or_assign(std::string(bound), std::string(f.module->as_str()) + "." + std::string(name));
  }
}

// A callee that does not resolve through the imports gives an empty string, so a call of an
// unimported name never keeps the prelude.
bool is_prelude_call(const Expr& e, const ImportAliases& aliases) {
  const auto* call = e.get_if<ast::Call>();
  if (call == nullptr) return false;
  const std::string callee = prelude_dotted_name(*call->func, aliases);
  return !callee.empty() && std::ranges::find(IMPORT_PRELUDE_CALLS, callee) != IMPORT_PRELUDE_CALLS.end();
}

bool is_environ_item(const Expr& target, const ImportAliases& aliases) {
  const auto* s = target.get_if<ast::Subscript>();
  return s != nullptr && prelude_dotted_name(*s->value, aliases) == "os.environ";
}

bool is_dunder_name(const Expr& target) {
  const auto* n = target.get_if<ast::Name>();
  if (n == nullptr) return false;
  const std::string_view id = n->id.as_str();
  return id.starts_with("__") && id.ends_with("__");
}

// Keeps the prelude when the value is a prelude call, any target is an os.environ item, or every
// target is a dunder name; `__all__ = x = 1` fails the last test, and the emptiness guard stops
// all_of from holding on no targets.
bool assignment_keeps_prelude(NodeList<Expr*> targets, const Expr* value, const ImportAliases& aliases) {
  if (value != nullptr && is_prelude_call(*value, aliases)) return true;
  if (std::ranges::any_of(targets, [&](const Expr* t) { return is_environ_item(*t, aliases); })) return true;
  return !targets.empty() && std::ranges::all_of(targets, [](const Expr* t) { return is_dunder_name(*t); });
}

// Whether the (non-import) statement at `index` lets the prelude go on.
bool keeps_prelude(const Stmt& s, std::size_t index, const ImportAliases& aliases) {
  switch (s.kind) {
    case StmtKind::Expr: {
      const Expr& value = *s.as<ast::ExprStmt>().value;
      // Only the module's first statement can be a docstring; a string constant after an import
      // ends the prelude.
      if (index == 0) {
        const auto* c = value.get_if<ast::Constant>();
        if (c != nullptr && c->value.is_str()) return true;
      }
      return is_prelude_call(value, aliases);
    }
    // These blocks keep the prelude whatever they contain; imports inside them are not top-level
    // statements and are never reported here.
    case StmtKind::If:
    case StmtKind::With:
    case StmtKind::AsyncWith:
    case StmtKind::Match:
    case StmtKind::Try:
    case StmtKind::TryStar:
      return true;
    case StmtKind::Assign: {
      const auto& a = s.as<ast::Assign>();
      return assignment_keeps_prelude(a.targets, a.value, aliases);
    }
    case StmtKind::AnnAssign: {
      const auto& a = s.as<ast::AnnAssign>();
      // The single target is wrapped as a one-element list so the assignment test is shared; for
      // `x: int` the value is null and only the target tests apply.
      Expr* target[] = {a.target};
      return assignment_keeps_prelude(NodeList<Expr*>(target, 1), a.value, aliases);
    }
    case StmtKind::AugAssign:
      return is_environ_item(*s.as<ast::AugAssign>().target, aliases);
    case StmtKind::Delete: {
      const auto& targets = s.as<ast::Delete>().targets;
      return std::ranges::any_of(targets, [&](const Expr* t) { return is_environ_item(*t, aliases); });
    }
    default:
      return false;
  }
}

}  // namespace

std::string prelude_dotted_name(const Expr& expr, const ImportAliases& aliases) {
  // Before any import nothing can resolve, so this returns early without walking the expression.
  if (aliases.empty()) return {};
  std::vector<std::string_view> attributes;
  const Expr* e = &expr;
  // Collects attribute names from the outside in: for sys.path.insert the list is insert, path and
  // the base name is sys; appending in reverse gives "sys.path.insert".
  while (const auto* a = e->get_if<ast::Attribute>()) {
    attributes.push_back(a->attr.as_str());
    e = a->value;
  }
  const auto* name = e->get_if<ast::Name>();
  if (name == nullptr) return {};
  const auto it = aliases.find(std::string(name->id.as_str()));
  if (it == aliases.end()) return {};
  std::string dotted = it->second;
  for (auto attr = attributes.rbegin(); attr != attributes.rend(); ++attr) {
    dotted += '.';
    dotted += *attr;
  }
  return dotted;
}

void check_import_prelude(NodeList<Stmt*> stmts, const SourceFile& source, std::vector<LintFinding>& out) {
  ImportAliases aliases;
  bool ended = false;
  for (std::size_t index = 0; index < stmts.size(); ++index) {
    const Stmt& s = *stmts[index];
    // Imports never end the prelude themselves.
    if (s.is<ast::Import>() || s.is<ast::ImportFrom>()) {
      if (ended)
        out.push_back(finding_at(source, s.loc, "E402", "Module-level import not at the top of the file."));
      add_aliases(s, aliases);
    } else if (!ended && !keeps_prelude(s, index, aliases)) {
      ended = true;
    }
  }
}

}  // namespace qm
