/*
 * Runs the syntax-tree style checks one node at a time as a visit. StyleVisit builds a short-lived
 * StyleNode over the shared StyleChecker for each node, and the walk supplies the children; the
 * checks here look only at a node's direct operands or body. Findings are appended to
 * checker.findings in visit order, and each visited node adds one step. Type comparisons ask
 * whether a built-in name still means the built-in: by the resolved name classes when there are
 * any, else by the module's bound names, computed once and cached in the checker.
 */
#include "engine/compat_pycodestyle/style_checks.hpp"

#include <algorithm>

#include "engine/compat_pycodestyle/word_position.hpp"

namespace qm {

// One process-wide counter; each StyleChecker's steps report into it.
WorkCounter STYLE_CHECK_STEPS("style check steps");

namespace {

constexpr std::string_view AMBIGUOUS_MESSAGE = "Ambiguous variable name; l, O and I look like 1 and 0.";

// Only these exact one-letter names count; "ll" or "Il" do not.
bool is_ambiguous(std::string_view name) { return name == "l" || name == "O" || name == "I"; }

bool is_constant(const Expr& e, ConstantKind kind) {
  const auto* c = e.get_if<ast::Constant>();
  return c != nullptr && c->value.kind() == kind;
}

// A constant other than None, True and False: comparing with it says nothing
// about the other side being a singleton.
bool is_non_singleton_constant(const Expr& e) {
  const auto* c = e.get_if<ast::Constant>();
  if (c == nullptr) return false;
  const ConstantKind k = c->value.kind();
  return k != ConstantKind::None && k != ConstantKind::True && k != ConstantKind::False;
}

bool is_equality(CmpOperator op) { return op == CmpOperator::Eq || op == CmpOperator::NotEq; }

// The checks of one node; the walk visits its children.
struct StyleNode {
  // Borrowed for one node's checks; every StyleNode built for the same run shares this checker's
  // findings and caches.
  StyleChecker& checker;

  explicit StyleNode(StyleChecker& c) : checker(c) {}

  // Takes a position already worked out, for names that have no node location of their own; the
  // other overload converts a node location through the source.
  void push(std::string_view code, Position p, std::string_view message) {
    checker.findings.push_back(finding_at(p, code, std::string(message)));
  }
  void push(std::string_view code, const Loc& loc, std::string_view message) {
    checker.findings.push_back(finding_at(*checker.source, loc, code, std::string(message)));
  }

  void stmt(const Stmt& s) {
    ++checker.steps;
    switch (s.kind) {
      case StmtKind::FunctionDef:
        definition_name("E743", s, s.as<ast::FunctionDef>().name.as_str());
        break;
      case StmtKind::AsyncFunctionDef:
        definition_name("E743", s, s.as<ast::AsyncFunctionDef>().name.as_str());
        break;
      case StmtKind::ClassDef:
        definition_name("E742", s, s.as<ast::ClassDef>().name.as_str());
        break;
      case StmtKind::Assign: {
        const auto& a = s.as<ast::Assign>();
        // Only a single plain name with a lambda value is reported; `a = b = lambda: 0` and `obj.f
        // = lambda: 0` are not.
        if (a.targets.size() == 1 && a.targets[0]->is<ast::Name>() && a.value->is<ast::Lambda>())
          lambda_assigned(s);
        break;
      }
      case StmtKind::AnnAssign: {
        const auto& a = s.as<ast::AnnAssign>();
        // An annotation without a value has a null value and is skipped before it is dereferenced.
        if (a.value != nullptr && a.value->is<ast::Lambda>() && a.target->is<ast::Name>()) lambda_assigned(s);
        break;
      }
      case StmtKind::Import:
        // `import os, sys` gives one finding for the whole statement.
        if (s.as<ast::Import>().names.size() > 1) push("E401", s.loc, "Multiple imports on one line.");
        break;
      case StmtKind::Global:
        listed_names(s, s.as<ast::Global>().names);
        break;
      case StmtKind::Nonlocal:
        listed_names(s, s.as<ast::Nonlocal>().names);
        break;
      default:
        break;
    }
  }

  void except_handler(const ExceptHandler& h) {
    ++checker.steps;
    // A bare except is accepted when a bare `raise` stands directly in its body; a raise nested in
    // an if inside the handler does not count.
    if (h.type == nullptr && !has_bare_raise(h.body)) push("E722", h.loc, "Do not use a bare except.");
    // The handler's name has no position of its own in the tree, so the name is found as a whole
    // word in the handler's text.
    if (h.name && is_ambiguous(h.name->as_str()))
      push("E741", find_word_position(*checker.source, h.loc, h.name->as_str()), AMBIGUOUS_MESSAGE);
  }

  void arg(const Arg& a) {
    ++checker.steps;
    if (is_ambiguous(a.arg.as_str())) push("E741", a.loc, AMBIGUOUS_MESSAGE);
  }

  void expr(const Expr& e) {
    ++checker.steps;
    switch (e.kind) {
      case ExprKind::UnaryOp: {
        const auto& u = e.as<ast::UnaryOp>();
        // Only `not` applied to a single comparison is reported, as in `not a in b`; a chained
        // `not a in b < c` is skipped.
        if (u.op != UnaryOperator::Not) break;
        const auto* c = u.operand->get_if<ast::Compare>();
        if (c == nullptr || c->ops.size() != 1) break;
        if (c->ops[0] == CmpOperator::In) push("E713", c->loc, "Membership tests should use 'not in'.");
        if (c->ops[0] == CmpOperator::Is) push("E714", c->loc, "Identity tests should use 'is not'.");
        break;
      }
      case ExprKind::Name:
        if (e.ctx == ExprContext::Store && is_ambiguous(e.as<ast::Name>().id.as_str()))
          push("E741", e.loc, AMBIGUOUS_MESSAGE);
        break;
      case ExprKind::Compare:
        comparison(e);
        break;
      default:
        break;
    }
  }

  void definition_name(std::string_view code, const Stmt& s, std::string_view name) {
    if (is_ambiguous(name))
      push(code, checker.source->name_position(s.loc.line, s.loc.col, name), AMBIGUOUS_MESSAGE);
  }

  void lambda_assigned(const Stmt& s) { push("E731", s.loc, "Do not assign a lambda expression; use a def."); }

  void listed_names(const Stmt& s, NodeList<SmallStr> names) {
    for (const SmallStr& name : names)
      if (is_ambiguous(name.as_str()))
        push("E741", find_word_position(*checker.source, s.loc, name.as_str()), AMBIGUOUS_MESSAGE);
  }

  // Looks at the handler's top-level statements only.
  static bool has_bare_raise(NodeList<Stmt*> body) {
    for (const Stmt* s : body)
      if (const auto* r = s->get_if<ast::Raise>(); r != nullptr && r->exc == nullptr) return true;
    return false;
  }

  void comparison(const Expr& e) {
    const auto& c = e.as<ast::Compare>();
    // Operand 0 is the left side and operand i is comparators[i - 1], so operator i stands between
    // operands i and i + 1.
    const auto operand = [&](std::size_t i) -> const Expr& {
      return i == 0 ? *c.left : *c.comparators[i - 1];
    };
    for (std::size_t i = 0; i < c.ops.size(); ++i) {
      if (!is_equality(c.ops[i])) continue;
      const Expr& left = operand(i);
      const Expr& right = operand(i + 1);
      // A left operand after the first was already the right operand of the previous operator, so
      // it is tested only at i == 0. Each side is skipped when the other is a non-singleton
      // constant. For `x == None`, the left side x gives nothing, and the right side None gives
      // E711 at the None. For `None == 1`, the 1 suppresses the test of None, so no finding
      // results.
      if (i == 0 && !is_non_singleton_constant(right)) singleton_operand(e, left);
      if (!is_non_singleton_constant(left)) singleton_operand(e, right);
    }
    // Returns at its first report, so a comparison gives at most one E721.
    for (std::size_t i = 0; i < c.ops.size(); ++i) {
      if (!is_equality(c.ops[i])) continue;
      const Expr& left = operand(i);
      const Expr& right = operand(i + 1);
      if (!is_type_operand(checker, left) && !is_type_operand(checker, right)) continue;
      if (is_dtype(left) || is_dtype(right)) continue;
      push("E721", e.loc, "Use 'is' or isinstance() to compare types.");
      return;
    }
  }

  void singleton_operand(const Expr& comparison, const Expr& operand) {
    if (is_constant(operand, ConstantKind::None)) {
      // E711 is anchored at the None itself, but E712 is anchored at the whole comparison.
      push("E711", operand.loc, "Comparison to None should use 'is' or 'is not'.");
    } else if (is_constant(operand, ConstantKind::True) || is_constant(operand, ConstantKind::False)) {
      push("E712", comparison.loc, "Avoid equality comparisons to True or False; test the value itself.");
    }
  }

  // The operand, a call taken as its callee, is an attribute named dtype (numpy's
  // dtype objects compare equal to type names by design).
  static bool is_dtype(const Expr& operand) {
    // A call such as `a.dtype()` is looked through to its callee before the attribute test.
    const Expr* e = &operand;
    if (const auto* call = e->get_if<ast::Call>()) e = call->func;
    const auto* attribute = e->get_if<ast::Attribute>();
    return attribute != nullptr && attribute->attr == "dtype";
  }
};

// Whether the name used at `loc` still stands for the built-in.
bool not_rebound(StyleChecker& checker, std::string_view name, const Loc& loc) {
  // An empty map means the lexical resolution did not run. Then a binding anywhere in the module,
  // in any scope, counts as rebinding the name. The set is built on the first need and kept in the
  // checker.
  if (checker.name_classes.empty()) {
    if (!checker.bound_names) checker.bound_names = module_bound_names(checker.module);
    return !checker.bound_names->contains(name);
  }
  // The key is the use's line and character column, converted from the node location, matching how
  // NameClasses is keyed.
  const Position p = checker.source->position(loc.line, loc.col);
  const std::optional<std::string_view> found = checker.name_classes.find({p.line, p.column});
  // A use with no entry, or with any other class, counts as rebound, so no E721 is reported for
  // it.
  return found && *found == "builtin_or_implicit";
}

}  // namespace

bool is_type_operand(StyleChecker& checker, const Expr& expr) {
  if (const auto* n = expr.get_if<ast::Name>()) {
    return builtin_type_names().contains(n->id.as_str()) && not_rebound(checker, n->id.as_str(), expr.loc);
  }
  if (const auto* call = expr.get_if<ast::Call>()) {
    const auto* callee = call->func->get_if<ast::Name>();
    // For `type(x)` it is the callee name `type` that must not be rebound, looked up at the
    // callee's own location.
    return callee != nullptr && callee->id == "type" && not_rebound(checker, "type", call->func->loc);
  }
  return false;
}

NameClasses::NameClasses(std::initializer_list<std::pair<Key, std::string_view>> entries) {
  for (const auto& [at, binding_class] : entries) insert_or_assign(at, binding_class);
}

void NameClasses::insert_or_assign(Key at, std::string_view binding_class) {
  // An equal key also clears sorted_, so that duplicates are merged at the next find.
  if (!entries_.empty() && !(entries_.back().at < at)) sorted_ = false;
  entries_.push_back({at, binding_class});
}

// The first find after an out-of-order insertion pays for the sort and merge; later finds only
// binary search. The members are mutable so that this can happen under const.
std::optional<std::string_view> NameClasses::find(Key at) const {
  if (!sorted_) {
    // Stable, so that of the entries at one position the last one made stays
    // last; then only that one is kept.
    std::ranges::stable_sort(entries_, {}, &Entry::at);
    auto out = entries_.begin();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      // Keeps the last of each run of equal keys. For example, with (3, 5) "local" then (3, 5)
      // "builtin_or_implicit", the stable sort keeps that order, the first entry is skipped and
      // the second is kept.
      if (std::next(it) != entries_.end() && std::next(it)->at == it->at) continue;
      *out++ = *it;
    }
    entries_.erase(out, entries_.end());
    sorted_ = true;
  }
  const auto it = std::ranges::lower_bound(entries_, at, {}, &Entry::at);
  if (it == entries_.end() || it->at != at) return std::nullopt;
  return it->binding_class;
}

// Each node gets a fresh StyleNode, so no state passes between nodes except through the checker.
void StyleVisit::enter(const Stmt& s) { StyleNode(checker_).stmt(s); }
void StyleVisit::enter(const ExceptHandler& h) { StyleNode(checker_).except_handler(h); }
void StyleVisit::enter(const Arg& a) { StyleNode(checker_).arg(a); }
void StyleVisit::enter(const Expr& e) { StyleNode(checker_).expr(e); }

}  // namespace qm
