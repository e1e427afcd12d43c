/*
 * Implements the QK101 to QK107 checks as per-node hooks: the shared walk calls
 * CorrectnessVisit::enter for each statement, expression, except handler and match case, and each
 * hook checks only that node's own fields and lists, leaving descent to the walk. Statement lists
 * are scanned for QK105 by the hook of the node that owns them. A try's finally body is also
 * scanned for QK107 by FinallyExits, a walker of its own. Every hook counts one step, and findings
 * go to CorrectnessFindings::report in the order they are met.
 */
#include "engine/correctness/correctness.hpp"

#include <cstdint>

#include "parser/ast/walk.hpp"

namespace qm {
namespace {

// Statements, expressions, handlers and cases visited.
WorkCounter CORRECTNESS_STEPS("correctness check steps");

constexpr std::string_view MUTABLE_DEFAULT_MESSAGE = "Mutable default state is shared across calls.";
constexpr std::string_view IDENTITY_LITERAL_MESSAGE =
    "Identity comparison uses a non-singleton literal; review whether equality is intended.";
constexpr std::string_view BARE_EXCEPT_MESSAGE =
    "Bare except also catches process-control exceptions such as KeyboardInterrupt.";
constexpr std::string_view UNREACHABLE_MESSAGE =
    "Statement follows an unconditional control-flow terminator in this block.";
constexpr std::string_view TUPLE_ASSERT_MESSAGE =
    "A nonempty tuple assertion tests the tuple's truthiness, not its first element.";
constexpr std::string_view FINALLY_EXIT_MESSAGE =
    "Control flow leaves finally and can override a pending exception or return.";

// Only the list's own items are tested, so a return nested inside an if does not make the
// statements after the if unreachable.
bool is_terminator(const Stmt& s) {
  return s.kind == StmtKind::Return || s.kind == StmtKind::Raise || s.kind == StmtKind::Break ||
         s.kind == StmtKind::Continue;
}

// A Constant holding a number.
bool is_number_constant(const Expr& e) {
  const auto* c = e.get_if<ast::Constant>();
  return c != nullptr && (c->value.is_int() || c->value.is_float() || c->value.is_complex());
}

// A literal whose identity is not fixed by the language: a string, bytes or
// number constant, a signed number, or a tuple display of any length.
bool is_non_singleton_literal(const Expr& e) {
  // Examples: "x is 1", "x is -1.5", "x is b''" and "x is ()" qualify; "x is -y" does not, since a
  // sign only counts in front of a number constant. Any tuple display counts, whatever its
  // elements.
  switch (e.kind) {
    case ExprKind::Constant: {
      const ConstantValue& v = e.as<ast::Constant>().value;
      return v.is_str() || v.is_bytes() || is_number_constant(e);
    }
    case ExprKind::Tuple: return true;
    case ExprKind::UnaryOp: {
      auto& u = e.as<ast::UnaryOp>();
      return (u.op == UnaryOperator::UAdd || u.op == UnaryOperator::USub) && is_number_constant(*u.operand);
    }
    default: return false;
  }
}

// QK103: at most one finding per comparison, at the whole comparison.
void check_identity_literal(const ast::Compare& compare, CorrectnessFindings& findings) {
  // Operator i compares comparators[i-1] (left when i is 0) with comparators[i]. In "a < b is 3",
  // i = 1 compares b with 3, a number, so one finding is made at the whole comparison and the loop
  // stops.
  for (std::size_t i = 0; i < compare.ops.size(); ++i) {
    if (compare.ops[i] != CmpOperator::Is && compare.ops[i] != CmpOperator::IsNot) continue;
    const Expr& left = i == 0 ? *compare.left : *compare.comparators[i - 1];
    if (is_non_singleton_literal(left) || is_non_singleton_literal(*compare.comparators[i])) {
      findings.report("QK103", compare.loc, std::string(IDENTITY_LITERAL_MESSAGE));
      return;
    }
  }
}

// QK107 over the statements of one finally body. `loops` counts the loops
// entered inside the body: a break or continue in one of them stays inside.
// Nested def and class bodies are not entered, and expressions hold no
// statements.
class FinallyExits : public TreeWalker<FinallyExits> {
 public:
  explicit FinallyExits(CorrectnessFindings& findings) : findings_(findings) {}

  // A return is reported at any loop depth because it leaves the function. A break or continue is
  // reported only outside every loop entered within the finally body.
  void stmt(const Stmt& s) {
    switch (s.kind) {
      case StmtKind::Return: findings_.report("QK107", s.loc, std::string(FINALLY_EXIT_MESSAGE)); return;
      case StmtKind::Break:
      case StmtKind::Continue:
        if (loops_ == 0) findings_.report("QK107", s.loc, std::string(FINALLY_EXIT_MESSAGE));
        return;
      case StmtKind::FunctionDef:
      case StmtKind::AsyncFunctionDef:
      // Nested definitions are skipped: a return inside them leaves the nested function, not the
      // finally.
      case StmtKind::ClassDef: return;
      case StmtKind::For: loop(s.as<ast::For>()); return;
      case StmtKind::AsyncFor: loop(s.as<ast::AsyncFor>()); return;
      case StmtKind::While: loop(s.as<ast::While>()); return;
      default: walk_children(s); return;
    }
  }
  // These empty hooks stop the walker from descending into expressions, patterns, type parameters
  // and parameter lists.
  void expr(const Expr&) {}
  void pattern(const Pattern&) {}
  void type_param(const TypeParam&) {}
  void arguments(const Arguments&) {}

 private:
  // The loop's own body is inside the loop; its else clause is not.
  template <class L>
  void loop(const L& l) {
    // For a loop inside finally, a break in its body sees loops_ at 1 and is not reported, while a
    // break in its else clause sees the outer count and is.
    ++loops_;
    stmts(l.body);
    --loops_;
    stmts(l.orelse);
  }

  CorrectnessFindings& findings_;
  std::uint32_t loops_ = 0;
};

void check_tuple_assert(const ast::Assert& a, CorrectnessFindings& findings) {
  const auto* t = a.test->get_if<ast::Tuple>();
  // "assert ()" is left alone, as is a tuple with a starred element, whose length depends on
  // run-time values.
  if (t == nullptr || t->elts.size() == 0) return;
  for (const Expr* e : t->elts)
    if (e->is<ast::Starred>()) return;
  findings.report("QK106", t->loc, std::string(TUPLE_ASSERT_MESSAGE));
}

template <class F>
void check_definition(const F& f, CorrectnessFindings& findings) {
  check_mutable_defaults(*f.args, findings);
  check_unreachable(f.body, findings);
}
template <class B>
void check_branches(const B& b, CorrectnessFindings& findings) {
  check_unreachable(b.body, findings);
  check_unreachable(b.orelse, findings);
}
template <class T>
void check_try(const T& t, CorrectnessFindings& findings) {
  // FinallyExits covers the finally body and its nested blocks. The check_unreachable calls look
  // only at each list's own statements; their nested blocks are checked when the shared walk
  // enters those nodes, and handler bodies through enter(const ExceptHandler&).
  FinallyExits exits(findings);
  exits.stmts(t.finalbody);
  check_unreachable(t.body, findings);
  check_unreachable(t.orelse, findings);
  check_unreachable(t.finalbody, findings);
}

}  // namespace

void check_unreachable(NodeList<Stmt*> body, CorrectnessFindings& findings) {
  // i + 1 < size stops at the second-to-last statement, so an empty list or a terminator in last
  // place gives nothing. Only the first dead statement is reported: [return, a, b] reports a, not
  // b.
  for (std::size_t i = 0; i + 1 < body.size(); ++i) {
    if (is_terminator(*body[i])) {
      findings.report("QK105", body[i + 1]->loc, std::string(UNREACHABLE_MESSAGE));
      return;
    }
  }
}

CorrectnessVisit::CorrectnessVisit(CorrectnessFindings& findings)
    : findings_(findings), steps_(CORRECTNESS_STEPS) {}

void CorrectnessVisit::enter(const Stmt& s) {
  ++steps_;
  switch (s.kind) {
    case StmtKind::FunctionDef: check_definition(s.as<ast::FunctionDef>(), findings_); break;
    case StmtKind::AsyncFunctionDef: check_definition(s.as<ast::AsyncFunctionDef>(), findings_); break;
    // A class body has no defaults to check, only its own statement list.
    case StmtKind::ClassDef: check_unreachable(s.as<ast::ClassDef>().body, findings_); break;
    case StmtKind::For: check_branches(s.as<ast::For>(), findings_); break;
    case StmtKind::AsyncFor: check_branches(s.as<ast::AsyncFor>(), findings_); break;
    case StmtKind::While: check_branches(s.as<ast::While>(), findings_); break;
    case StmtKind::If: check_branches(s.as<ast::If>(), findings_); break;
    // A with statement has no else clause, so only its body is scanned.
    case StmtKind::With: check_unreachable(s.as<ast::With>().body, findings_); break;
    case StmtKind::AsyncWith: check_unreachable(s.as<ast::AsyncWith>().body, findings_); break;
    case StmtKind::Try: check_try(s.as<ast::Try>(), findings_); break;
    case StmtKind::TryStar: check_try(s.as<ast::TryStar>(), findings_); break;
    case StmtKind::Assert: check_tuple_assert(s.as<ast::Assert>(), findings_); break;
    default: break;
  }
}

void CorrectnessVisit::enter(const Expr& e) {
  ++steps_;
  switch (e.kind) {
    case ExprKind::Compare: check_identity_literal(e.as<ast::Compare>(), findings_); break;
    case ExprKind::Dict: check_duplicate_keys(e.as<ast::Dict>().keys, findings_); break;
    case ExprKind::Lambda: check_mutable_defaults(*e.as<ast::Lambda>().args, findings_); break;
    default: break;
  }
}

void CorrectnessVisit::enter(const ExceptHandler& h) {
  ++steps_;
  // A handler without a type is the bare "except:" form.
  if (h.type == nullptr) findings_.report("QK104", h.loc, std::string(BARE_EXCEPT_MESSAGE));
  check_unreachable(h.body, findings_);
}

void CorrectnessVisit::enter(const MatchCase& c) {
  ++steps_;
  check_unreachable(c.body, findings_);
}

void check_mutable_defaults(const Arguments& arguments, CorrectnessFindings& findings) {
  for (const Expr* d : arguments.defaults)
    if (is_mutable_literal(*d)) findings.report("QK101", d->loc, std::string(MUTABLE_DEFAULT_MESSAGE));
  // kw_defaults holds a null for each keyword-only parameter without a default, so only this list
  // is null-checked.
  for (const Expr* d : arguments.kw_defaults)
    if (d != nullptr && is_mutable_literal(*d))
      findings.report("QK101", d->loc, std::string(MUTABLE_DEFAULT_MESSAGE));
}

bool is_mutable_literal(const Expr& expr) {
  switch (expr.kind) {
    case ExprKind::Dict:
    case ExprKind::Set:
    case ExprKind::ListComp:
    case ExprKind::SetComp:
    case ExprKind::DictComp:
    case ExprKind::List: return true;
    // A tuple counts when any element, at any depth, is a mutable display: "([],)" and "((1,
    // {}),)" qualify; "(1, 2)" and "()" do not.
    case ExprKind::Tuple:
      for (const Expr* e : expr.as<ast::Tuple>().elts)
        if (is_mutable_literal(*e)) return true;
      return false;
    default: return false;
  }
}

}  // namespace qm
