// QX301: the module, every class and every def need a docstring.
#include <fmt/format.h>

#include <algorithm>

#include "engine/rules/docstring_model.hpp"
#include "engine/rules/name_lists.hpp"
#include "engine/rules/rule_groups.hpp"

namespace qm {

namespace {

constexpr std::string_view QX301_MODULE_MESSAGE =
    "Missing docstring in module.";
constexpr std::string_view QX301_CLASS_MESSAGE =
    "Missing docstring in class '{}'.";
constexpr std::string_view QX301_FUNCTION_MESSAGE =
    "Missing docstring in function '{}'.";

// A body of only "pass" or only "...": a stub that needs no text.
bool is_stub_body(NodeList<Stmt *> body) {
  // The body must be exactly one statement. "pass" followed by a docstring-less expression is not
  // a stub.
  if (body.size() != 1)
    return false;
  if (body[0]->kind == StmtKind::Pass)
    return true;
  auto *e = body[0]->get_if<ast::ExprStmt>();
  if (!e)
    return false;
  auto *c = e->value->get_if<ast::Constant>();
  return c && c->value.kind() == ConstantKind::Ellipsis;
}

// decorator_names strips call parentheses and joins attribute chains. So "@overload",
// "@overload()" and "@typing.overload" match, but an aliased module such as "@t.overload" does
// not.
bool is_overload(const Stmt &def) {
  const auto names = decorator_names(function_decorators(def));
  return std::ranges::any_of(names, [](const std::string &n) {
    return n == "overload" || n == "typing.overload";
  });
}

} // namespace

void check_missing_docstrings(RuleContext &context) {
  if (!context.module.empty() && !docstring_of(context.module)) {
    context.report("QX301", 1, 1, std::string(QX301_MODULE_MESSAGE));
  }
  for (const ClassFact &c : context.classes) {
    ++context.steps;
    if (docstring_of(c.def().body))
      continue;
    const std::string_view name = c.def().name.as_str();
    context.report(
        "QX301",
        context.source.name_position(c.stmt->loc.line, c.stmt->loc.col, name),
        fmt::format(QX301_CLASS_MESSAGE, name));
  }
  for (const FunctionFact &f : context.functions) {
    ++context.steps;
    const NodeList<Stmt *> body = f.body();
    // Stub bodies and overloads are exempt for functions only, since classes get no such exemption
    // above.
    if (docstring_of(body) || is_stub_body(body) || is_overload(*f.stmt))
      continue;
    const std::string_view name = f.name();
    context.report(
        "QX301",
        context.source.name_position(f.stmt->loc.line, f.stmt->loc.col, name),
        fmt::format(QX301_FUNCTION_MESSAGE, name));
  }
}

} // namespace qm
