/*
 * Calls a function once for each direct child expression of an expression node, chosen by a switch
 * on its kind, without descending further. Children the tree may leave null are skipped: a dict's
 * key for a "**" entry, a bare yield's value, a missing slice bound or format spec, an absent
 * keyword-only default. Keywords, arguments and comprehension clauses are not passed themselves,
 * only the expressions they hold. To walk a whole tree, a caller calls it again on each child it
 * receives.
 */
#pragma once
// The direct sub-expressions of an expression in field order (a lambda: its
// defaults and body; a comprehension: its element(s), then each clause's
// target, iterable and conditions), handed one by one to a function, with no
// list built.

#include "parser/ast/node.hpp"

namespace qm {

template <class F>
void for_each_subexpression(const Expr& e, F&& f) {
  // one passes a required child straight to f without a null test; present is used for the fields
  // that may be null.
  auto one = [&](const Expr* x) { f(x); };
  auto present = [&](const Expr* x) {
    if (x != nullptr) f(x);
  };
  // all_present skips null entries, which leaves out a dict's null key for a "**" entry and a
  // keyword-only parameter without a default.
  auto all_present = [&](NodeList<Expr*> list) {
    for (const Expr* x : list) present(x);
  };
  // Used by all four comprehension kinds after their element part(s): the target, iterable and
  // conditions of each generator in turn.
  auto comprehension_parts = [&](const auto& comp) {
    for (const Comprehension* g : comp.generators) {
      f(g->target);
      f(g->iter);
      for (const Expr* cond : g->ifs) f(cond);
    }
  };
  switch (e.kind) {
    case ExprKind::BoolOp: all_present(e.as<ast::BoolOp>().values); break;
    case ExprKind::NamedExpr:
      one(e.as<ast::NamedExpr>().target);
      one(e.as<ast::NamedExpr>().value);
      break;
    case ExprKind::BinOp:
      one(e.as<ast::BinOp>().left);
      one(e.as<ast::BinOp>().right);
      break;
    case ExprKind::UnaryOp: one(e.as<ast::UnaryOp>().operand); break;
    case ExprKind::Lambda: {
      const auto& l = e.as<ast::Lambda>();
      // Keyword-only defaults come before positional ones, and both before the body; parameter
      // annotations are not passed.
      all_present(l.args->kw_defaults);
      all_present(l.args->defaults);
      one(l.body);
      break;
    }
    case ExprKind::IfExp: {
      const auto& i = e.as<ast::IfExp>();
      one(i.test);
      one(i.body);
      one(i.orelse);
      break;
    }
    case ExprKind::Dict:
      // All keys first, then all values, not key-value pairs in turn; a null key's value is still
      // passed.
      all_present(e.as<ast::Dict>().keys);
      all_present(e.as<ast::Dict>().values);
      break;
    case ExprKind::Set: all_present(e.as<ast::Set>().elts); break;
    case ExprKind::ListComp:
      one(e.as<ast::ListComp>().elt);
      comprehension_parts(e.as<ast::ListComp>());
      break;
    case ExprKind::SetComp:
      one(e.as<ast::SetComp>().elt);
      comprehension_parts(e.as<ast::SetComp>());
      break;
    case ExprKind::GeneratorExp:
      one(e.as<ast::GeneratorExp>().elt);
      comprehension_parts(e.as<ast::GeneratorExp>());
      break;
    case ExprKind::DictComp:
      one(e.as<ast::DictComp>().key);
      one(e.as<ast::DictComp>().value);
      comprehension_parts(e.as<ast::DictComp>());
      break;
    case ExprKind::Await: one(e.as<ast::Await>().value); break;
    case ExprKind::Yield: present(e.as<ast::Yield>().value); break;
    case ExprKind::YieldFrom: one(e.as<ast::YieldFrom>().value); break;
    case ExprKind::Compare:
      one(e.as<ast::Compare>().left);
      all_present(e.as<ast::Compare>().comparators);
      break;
    case ExprKind::Call: {
      const auto& call = e.as<ast::Call>();
      one(call.func);
      all_present(call.args);
      // Only each keyword's value is passed; the keyword's name is not an expression.
      for (const Keyword* k : call.keywords) one(k->value);
      break;
    }
    case ExprKind::FormattedValue:
      one(e.as<ast::FormattedValue>().value);
      present(e.as<ast::FormattedValue>().format_spec);
      break;
    case ExprKind::Interpolation:
      one(e.as<ast::Interpolation>().value);
      present(e.as<ast::Interpolation>().format_spec);
      break;
    case ExprKind::JoinedStr: all_present(e.as<ast::JoinedStr>().values); break;
    case ExprKind::TemplateStr: all_present(e.as<ast::TemplateStr>().values); break;
    case ExprKind::Attribute: one(e.as<ast::Attribute>().value); break;
    case ExprKind::Subscript:
      one(e.as<ast::Subscript>().value);
      one(e.as<ast::Subscript>().slice);
      break;
    case ExprKind::Starred: one(e.as<ast::Starred>().value); break;
    case ExprKind::List: all_present(e.as<ast::List>().elts); break;
    case ExprKind::Tuple: all_present(e.as<ast::Tuple>().elts); break;
    case ExprKind::Slice:
      present(e.as<ast::Slice>().lower);
      present(e.as<ast::Slice>().upper);
      present(e.as<ast::Slice>().step);
      break;
    // Constants and names have no sub-expressions.
    case ExprKind::Constant:
    case ExprKind::Name: break;
  }
}

}  // namespace qm
