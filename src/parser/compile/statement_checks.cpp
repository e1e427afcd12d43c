// The statement checks: frames of function and class bodies, loop and block
// depths, misplaced return, break, continue, async for and async with,
// exception handlers, type parameters, annotations, import names and late
// future imports.

#include <tuple>
#include <utility>

#include <fmt/format.h>

#include "parser/compile/check_support.hpp"

namespace qm {

using compile_detail::error_at;

namespace {

constexpr std::string_view ASSIGN_DEBUG = "cannot assign to __debug__";
constexpr std::string_view EXCEPT_STAR_EXIT = "'break', 'continue' and 'return' cannot appear in an except* block";

}  // namespace

CompileChecker::Status CompileChecker::visit_module(const NodeList<Stmt*>& statements) {
  QM_COMPILE_TRY(visit_statements(statements));
  return visit_deferred_annotations();
}

CompileChecker::Status CompileChecker::visit_statements(const NodeList<Stmt*>& list) {
  for (const Stmt* s : list) QM_COMPILE_TRY(visit_statement(*s));
  return {};
}

CompileChecker::Status CompileChecker::visit_body_in_frame(FrameKind kind, bool async_generator,
                                                           std::uint32_t own_blocks, const NodeList<Stmt*>& body) {
  push_frame(kind, async_generator, own_blocks);
  Status r = visit_statements(body);
  if (r && kind == FrameKind::Class) r = visit_deferred_annotations();
  pop_frame();
  return r;
}

CompileChecker::Status CompileChecker::visit_deferred_annotations() {
  const std::size_t base = frame().deferred_base;
  if (deferred_annotations_.size() == base) return {};
  // The annotations are compiled as the body of a function of their own.
  push_frame(FrameKind::Function);
  Status r;
  for (std::size_t i = base; i < deferred_annotations_.size() && r; ++i) {
    r = visit_expression(*deferred_annotations_[i], ExprSite::Annotation);
  }
  pop_frame();
  deferred_annotations_.resize(base);
  return r;
}

CompileChecker::Status CompileChecker::visit_loop(const Expr* target, const NodeList<Stmt*>& body) {
  ++frame().loop_depth;
  unwind_.push_back(UnwindBlock{UnwindKind::Loop});
  Status r = visit_optional(target, ExprSite::Target);
  if (r) r = visit_statements(body);
  unwind_.pop_back();
  --frame().loop_depth;
  return r;
}

CompileChecker::Status CompileChecker::check_unwind(const Stmt& s, const Expr* return_value) {
  // The compiler leaves the blocks around the statement one by one, from the
  // innermost: a break or continue stops at a loop; leaving the body of a try
  // with a finally clause compiles that finally body where the statement
  // stands (outside that try), so an error there comes first; reaching an
  // except* handler body is the error.
  const bool is_return = s.kind == StmtKind::Return;
  const std::size_t base = frame().unwind_base;
  const bool keeps_value = return_value != nullptr && !folds_to_constant(*return_value, tier_);
  bool left_block = false;
  for (std::size_t i = unwind_.size(); i-- > base;) {
    switch (unwind_[i].kind) {
      case UnwindKind::ExceptStarHandler: {
        // A return of a constant on its own line is placed at the constant.
        // Leaving a with or finally block the compiler loses the place
        // altogether (the interpreters report line -1); the statement is the
        // nearest place.
        Loc at = s.loc;
        if (!left_block && return_value != nullptr && !keeps_value && return_value->loc.line == s.loc.line) {
          at = return_value->loc;
        }
        return error_at(std::string(EXCEPT_STAR_EXIT), at);
      }
      case UnwindKind::Loop:
        if (!is_return) return {};
        break;
      case UnwindKind::With: left_block = true; break;
      case UnwindKind::FinallyTry:
        left_block = true;
        QM_COMPILE_TRY(replay_finally(i, keeps_value));
        break;
    }
  }
  return {};
}

CompileChecker::Status CompileChecker::replay_finally(std::size_t index, bool keeps_value) {
  const UnwindBlock block = unwind_[index];
  // A value being returned is kept in a block of its own meanwhile.
  const std::uint32_t depth = block.block_depth + (keeps_value ? 1 : 0);
  // Compiled in the same place, the same finally body finds the same first
  // error every time: a body found clean once is not walked again.
  const FinallyReplay key{block.finalbody, depth};
  if (clean_replays_.contains(key)) return {};
  std::vector<UnwindBlock> inner(unwind_.begin() + static_cast<std::ptrdiff_t>(index), unwind_.end());
  std::uint32_t loops = 0;
  for (const UnwindBlock& b : inner) loops += b.kind == UnwindKind::Loop ? 1 : 0;
  const CompileFrame saved = frame();
  unwind_.resize(index);
  frame().loop_depth -= loops;
  frame().block_depth = depth;
  Status r = visit_statements(*block.finalbody);
  frame().loop_depth = saved.loop_depth;
  frame().block_depth = saved.block_depth;
  unwind_.insert(unwind_.end(), inner.begin(), inner.end());
  if (r) clean_replays_.insert(key);
  return r;
}

CompileChecker::Status CompileChecker::check_import_names(const NodeList<Alias*>& aliases, const Stmt&) {
  for (const Alias* a : aliases) {
    // The name an import binds: its "as" name, else the first part of the
    // dotted name ('import a.b' binds a).
    std::string_view bound = a->asname ? a->asname->as_str() : a->name.as_str();
    if (!a->asname) bound = bound.substr(0, bound.find('.'));
    if (bound == "__debug__") return error_at(std::string(ASSIGN_DEBUG), a->loc);
  }
  return {};
}

CompileChecker::Status CompileChecker::check_type_params(const NodeList<TypeParam*>& params) {
  bool defaults = false;
  for (const TypeParam* p : params) {
    auto [name, bound, default_value] = visit(*p, [](const auto& t) {
      const Expr* b = nullptr;
      if constexpr (requires { t.bound; }) b = t.bound;
      return std::tuple{t.name.as_str(), b, static_cast<const Expr*>(t.default_value)};
    });
    // A bound and a default are compiled as code of their own, then the
    // parameter's name is bound. A TypeVarTuple's default may be starred
    // ('*Ts = *tuple[int]'): its value is unpacked.
    if (bound != nullptr) QM_COMPILE_TRY(visit_in_frame(FrameKind::Lambda, *bound));
    if (default_value != nullptr) {
      const Expr* d = default_value;
      if (p->kind == TypeParamKind::TypeVarTuple && d->kind == ExprKind::Starred) d = d->as<ast::Starred>().value;
      QM_COMPILE_TRY(visit_in_frame(FrameKind::Lambda, *d));
    }
    // Type parameters with defaults (3.13 on) come last.
    if (defaults && default_value == nullptr) {
      return error_at(fmt::format("non-default type parameter '{}' follows default type parameter", name), p->loc);
    }
    defaults = defaults || default_value != nullptr;
    if (name == "__debug__") return error_at(std::string(ASSIGN_DEBUG), p->loc);
  }
  return {};
}

CompileChecker::Status CompileChecker::visit_parameter_annotations(const Arguments& a) {
  auto each = [&](const NodeList<Arg*>& list) -> Status {
    for (const Arg* p : list) QM_COMPILE_TRY(visit_optional(p->annotation, ExprSite::Annotation));
    return {};
  };
  QM_COMPILE_TRY(each(a.posonlyargs));
  QM_COMPILE_TRY(each(a.args));
  if (a.vararg) QM_COMPILE_TRY(visit_optional(a.vararg->annotation, ExprSite::Annotation));
  QM_COMPILE_TRY(each(a.kwonlyargs));
  if (a.kwarg) QM_COMPILE_TRY(visit_optional(a.kwarg->annotation, ExprSite::Annotation));
  return {};
}

template <class Def>
CompileChecker::Status CompileChecker::visit_function_def(const Def& def, const Stmt& s, bool is_async) {
  if (tier_ == GrammarTier::Py314 && def.name == "__debug__") return error_at(std::string(ASSIGN_DEBUG), s.loc);
  QM_COMPILE_TRY(check_parameter_names(*def.args));
  QM_COMPILE_TRY(visit_expressions(def.decorator_list, ExprSite::Plain));
  QM_COMPILE_TRY(visit_defaults(*def.args));
  QM_COMPILE_TRY(check_type_params(def.type_params));
  // Under 'from __future__ import annotations' annotations stay text. A
  // generic def's annotations are compiled in the code of its type
  // parameters, which is no async function.
  if (!future_annotations_) {
    QM_COMPILE_TRY(in_type_params_code(!def.type_params.empty(), [&]() -> Status {
      QM_COMPILE_TRY(visit_parameter_annotations(*def.args));
      return visit_optional(def.returns, ExprSite::Plain);
    }));
  }
  // The compiler takes a def for a coroutine when it is an async def or its
  // own scope awaits (refused later in a plain def, but a return with a value
  // may be refused first), and for a generator when its own scope yields. A
  // coroutine that yields is an asynchronous generator; from 3.13 on the code
  // of a coroutine or generator holds one block of its own.
  const bool coroutine = is_async || awaits_in_own_scope(s);
  const bool yields = (coroutine || tier_ != GrammarTier::Py312) && contains_yield(s);
  std::uint32_t own_block = tier_ != GrammarTier::Py312 && (coroutine || yields) ? 1 : 0;
  QM_COMPILE_TRY(visit_body_in_frame(is_async ? FrameKind::AsyncFunction : FrameKind::Function, coroutine && yields,
                                     own_block, def.body));
  if (def.name == "__debug__") return error_at(std::string(ASSIGN_DEBUG), s.loc);
  return {};
}

CompileChecker::Status CompileChecker::visit_class_def(const ast::ClassDef& c, const Stmt& s) {
  // 3.14 refuses a def or class named __debug__ before looking inside it,
  // earlier versions when they bind the name after the body.
  if (tier_ == GrammarTier::Py314 && c.name == "__debug__") return error_at(std::string(ASSIGN_DEBUG), s.loc);
  QM_COMPILE_TRY(visit_expressions(c.decorator_list, ExprSite::Plain));
  QM_COMPILE_TRY(check_type_params(c.type_params));
  QM_COMPILE_TRY(visit_body_in_frame(FrameKind::Class, false, 0, c.body));
  // The bases and keywords are a call's arguments: its keywords are validated
  // first. A generic class's are compiled in the code of its type parameters.
  QM_COMPILE_TRY(validate_keywords(c.keywords));
  QM_COMPILE_TRY(in_type_params_code(!c.type_params.empty(), [&]() -> Status {
    QM_COMPILE_TRY(visit_expressions(c.bases, ExprSite::Argument));
    return check_keywords(c.keywords);
  }));
  if (c.name == "__debug__") return error_at(std::string(ASSIGN_DEBUG), s.loc);
  return {};
}

CompileChecker::Status CompileChecker::visit_ann_assign(const ast::AnnAssign& a, const Stmt& s) {
  // The assignment comes first, then what the annotation needs of the target,
  // then the annotation. Only module and class bodies evaluate annotations,
  // and under 'from __future__ import annotations' none do; from 3.14 on only
  // those of plain names do, after the rest of the body.
  if (a.value != nullptr) {
    QM_COMPILE_TRY(visit_expression(*a.value, ExprSite::Plain));
    QM_COMPILE_TRY(visit_expression(*a.target, ExprSite::Target));
  }
  const FrameKind k = frame().kind;
  const bool evaluated = (k == FrameKind::Module || k == FrameKind::Class) && !future_annotations_;
  const bool py314 = tier_ == GrammarTier::Py314;
  switch (a.target->kind) {
    case ExprKind::Name:
      // From 3.14 on the symbol table refuses the names it binds, and a
      // parenthesised name without a value binds nothing.
      if (!py314 && a.target->as<ast::Name>().id == "__debug__") return error_at(std::string(ASSIGN_DEBUG), s.loc);
      if (a.simple && evaluated) {
        if (py314) {
          deferred_annotations_.push_back(a.annotation);
        } else {
          QM_COMPILE_TRY(visit_expression(*a.annotation, ExprSite::Annotation));
        }
      }
      break;
    case ExprKind::Attribute: {
      auto& t = a.target->as<ast::Attribute>();
      if (!py314 && t.attr == "__debug__") return error_at(std::string(ASSIGN_DEBUG), s.loc);
      if (a.value == nullptr) QM_COMPILE_TRY(visit_expression(*t.value, ExprSite::Plain));
      break;
    }
    case ExprKind::Subscript: {
      auto& t = a.target->as<ast::Subscript>();
      if (a.value != nullptr) break;
      QM_COMPILE_TRY(visit_expression(*t.value, ExprSite::Plain));
      // The parts of a tuple index are evaluated one by one.
      if (t.slice->kind == ExprKind::Tuple) {
        QM_COMPILE_TRY(visit_expressions(t.slice->as<ast::Tuple>().elts, ExprSite::Plain));
      } else {
        QM_COMPILE_TRY(visit_expression(*t.slice, ExprSite::Plain));
      }
      break;
    }
    default: break;
  }
  if (!a.simple && evaluated && !py314) QM_COMPILE_TRY(visit_expression(*a.annotation, ExprSite::Annotation));
  return {};
}

template <class TryNode>
CompileChecker::Status CompileChecker::visit_try(const TryNode& t, const Stmt& s, bool star) {
  // The compiler's blocks: a finally clause holds one around the rest of the
  // statement and one around its own body; handlers hold one around the body
  // and two around each handler's body.
  const std::uint32_t outside = frame().block_depth;
  const std::size_t unwind_size = unwind_.size();
  std::uint32_t finally_block = t.finalbody.empty() ? 0 : 1;
  std::uint32_t try_block = t.handlers.empty() ? 0 : 1;
  QM_COMPILE_TRY(open_blocks(finally_block + try_block, s.loc));
  if (finally_block != 0) unwind_.push_back(UnwindBlock{UnwindKind::FinallyTry, &t.finalbody, outside});
  // The body, the else part, then the handlers, in the compiler's order.
  auto rest = [&]() -> Status {
    QM_COMPILE_TRY(visit_statements(t.body));
    close_blocks(try_block);
    try_block = 0;
    QM_COMPILE_TRY(visit_statements(t.orelse));
    const auto& hs = t.handlers;
    for (std::size_t i = 0; i < hs.size(); ++i) {
      const ExceptHandler& h = *hs[i];
      QM_COMPILE_TRY(visit_optional(h.type, ExprSite::Plain));
      if (h.type == nullptr && i + 1 < hs.size()) return error_at("default 'except:' must be last", h.loc);
      if (h.name && *h.name == "__debug__") return error_at(std::string(ASSIGN_DEBUG), h.loc);
      QM_COMPILE_TRY(open_blocks(2, h.loc));
      if (star) unwind_.push_back(UnwindBlock{UnwindKind::ExceptStarHandler});
      Status r = visit_statements(h.body);
      if (star) unwind_.pop_back();
      close_blocks(2);
      QM_COMPILE_TRY(std::move(r));
    }
    return {};
  };
  Status r = rest();
  close_blocks(finally_block + try_block);
  unwind_.resize(unwind_size);
  QM_COMPILE_TRY(std::move(r));
  if (t.finalbody.empty()) return {};
  QM_COMPILE_TRY(open_blocks(1, s.loc));
  r = visit_statements(t.finalbody);
  close_blocks(1);
  return r;
}

CompileChecker::Status CompileChecker::visit_with(const NodeList<WithItem*>& items, const NodeList<Stmt*>& body,
                                                  const Stmt& s) {
  std::uint32_t opened = 0;
  const std::size_t unwind_size = unwind_.size();
  auto walk = [&]() -> Status {
    for (const WithItem* w : items) {
      QM_COMPILE_TRY(visit_expression(*w->context_expr, ExprSite::Plain));
      // 3.12 reports a block too many at the statement, later versions at the item.
      QM_COMPILE_TRY(open_blocks(1, tier_ == GrammarTier::Py312 ? s.loc : w->context_expr->loc));
      ++opened;
      unwind_.push_back(UnwindBlock{UnwindKind::With});
      QM_COMPILE_TRY(visit_optional(w->optional_vars, ExprSite::Target));
    }
    return visit_statements(body);
  };
  Status r = walk();
  close_blocks(opened);
  unwind_.resize(unwind_size);
  return r;
}

CompileChecker::Status CompileChecker::visit_statement(const Stmt& s) {
  ++steps_;
  switch (s.kind) {
    case StmtKind::FunctionDef: return visit_function_def(s.as<ast::FunctionDef>(), s, false);
    case StmtKind::AsyncFunctionDef: return visit_function_def(s.as<ast::AsyncFunctionDef>(), s, true);
    case StmtKind::ClassDef: return visit_class_def(s.as<ast::ClassDef>(), s);
    case StmtKind::Return: {
      const CompileFrame& f = frame();
      auto* value = s.as<ast::Return>().value;
      if (f.kind == FrameKind::Module || f.kind == FrameKind::Class) return error_at("'return' outside function", s.loc);
      if (value != nullptr && f.async_generator) return error_at("'return' with value in async generator", s.loc);
      QM_COMPILE_TRY(visit_optional(value, ExprSite::Plain));
      return check_unwind(s, value);
    }
    case StmtKind::Delete: return visit_expressions(s.as<ast::Delete>().targets, ExprSite::Target);
    case StmtKind::Assign: {
      auto& a = s.as<ast::Assign>();
      QM_COMPILE_TRY(visit_expression(*a.value, ExprSite::Plain));
      return visit_expressions(a.targets, ExprSite::Target);
    }
    case StmtKind::TypeAlias: {
      auto& t = s.as<ast::TypeAlias>();
      // 3.14 refuses the name first, at the name; earlier versions bind it
      // after the type parameters and the value, and refuse it at the
      // statement.
      bool debug = t.name->as<ast::Name>().id == "__debug__";
      if (debug && tier_ == GrammarTier::Py314) return error_at(std::string(ASSIGN_DEBUG), t.name->loc);
      QM_COMPILE_TRY(check_type_params(t.type_params));
      QM_COMPILE_TRY(visit_in_frame(FrameKind::Lambda, *t.value));
      if (debug) return error_at(std::string(ASSIGN_DEBUG), s.loc);
      return {};
    }
    case StmtKind::AugAssign: {
      auto& a = s.as<ast::AugAssign>();
      // Before 3.14 an augmented assignment to an attribute named __debug__
      // passes: only the attribute's object is looked at.
      if (tier_ != GrammarTier::Py314 && a.target->is<ast::Attribute>()) {
        QM_COMPILE_TRY(visit_expression(*a.target->as<ast::Attribute>().value, ExprSite::Plain));
        return visit_expression(*a.value, ExprSite::Plain);
      }
      QM_COMPILE_TRY(visit_expression(*a.target, ExprSite::Target));
      return visit_expression(*a.value, ExprSite::Plain);
    }
    case StmtKind::AnnAssign: return visit_ann_assign(s.as<ast::AnnAssign>(), s);
    case StmtKind::For:
    case StmtKind::AsyncFor: {
      bool is_async = s.kind == StmtKind::AsyncFor;
      const Expr* target = is_async ? s.as<ast::AsyncFor>().target : s.as<ast::For>().target;
      const Expr* iter = is_async ? s.as<ast::AsyncFor>().iter : s.as<ast::For>().iter;
      const auto& body = is_async ? s.as<ast::AsyncFor>().body : s.as<ast::For>().body;
      const auto& orelse = is_async ? s.as<ast::AsyncFor>().orelse : s.as<ast::For>().orelse;
      if (is_async && frame().kind != FrameKind::AsyncFunction) {
        return error_at("'async for' outside async function", s.loc);
      }
      QM_COMPILE_TRY(visit_expression(*iter, ExprSite::Plain));
      QM_COMPILE_TRY(open_blocks(1, s.loc));
      Status r = visit_loop(target, body);
      close_blocks(1);
      QM_COMPILE_TRY(std::move(r));
      return visit_statements(orelse);
    }
    case StmtKind::While: {
      auto& w = s.as<ast::While>();
      QM_COMPILE_TRY(visit_expression(*w.test, ExprSite::Plain));
      QM_COMPILE_TRY(open_blocks(1, s.loc));
      Status r = visit_loop(nullptr, w.body);
      close_blocks(1);
      QM_COMPILE_TRY(std::move(r));
      return visit_statements(w.orelse);
    }
    case StmtKind::If: {
      auto& i = s.as<ast::If>();
      QM_COMPILE_TRY(visit_expression(*i.test, ExprSite::Plain));
      QM_COMPILE_TRY(visit_statements(i.body));
      return visit_statements(i.orelse);
    }
    case StmtKind::With: {
      auto& w = s.as<ast::With>();
      return visit_with(w.items, w.body, s);
    }
    case StmtKind::AsyncWith: {
      if (frame().kind != FrameKind::AsyncFunction) return error_at("'async with' outside async function", s.loc);
      auto& w = s.as<ast::AsyncWith>();
      return visit_with(w.items, w.body, s);
    }
    case StmtKind::Match: {
      auto& m = s.as<ast::Match>();
      QM_COMPILE_TRY(visit_expression(*m.subject, ExprSite::Plain));
      return visit_match_cases(m.cases);
    }
    case StmtKind::Raise: {
      auto& r = s.as<ast::Raise>();
      QM_COMPILE_TRY(visit_optional(r.exc, ExprSite::Plain));
      return visit_optional(r.cause, ExprSite::Plain);
    }
    case StmtKind::Try: return visit_try(s.as<ast::Try>(), s, false);
    case StmtKind::TryStar: return visit_try(s.as<ast::TryStar>(), s, true);
    case StmtKind::Assert: {
      auto& a = s.as<ast::Assert>();
      QM_COMPILE_TRY(visit_expression(*a.test, ExprSite::Plain));
      return visit_optional(a.msg, ExprSite::Plain);
    }
    case StmtKind::Import: return check_import_names(s.as<ast::Import>().names, s);
    case StmtKind::ImportFrom: {
      auto& f = s.as<ast::ImportFrom>();
      // From 3.13 on only an absolute import from __future__ is a future import.
      bool future = f.module && *f.module == "__future__" && (f.level == 0 || tier_ == GrammarTier::Py312);
      if (future && s.loc.line > future_line_) {
        return error_at("from __future__ imports must occur at the beginning of the file", s.loc);
      }
      return check_import_names(f.names, s);
    }
    case StmtKind::Expr: return visit_expression(*s.as<ast::ExprStmt>().value, ExprSite::Plain);
    case StmtKind::Break:
    case StmtKind::Continue: {
      QM_COMPILE_TRY(check_unwind(s, nullptr));
      const CompileFrame& f = frame();
      if (f.loop_depth == 0) {
        return error_at(s.kind == StmtKind::Break ? "'break' outside loop" : "'continue' not properly in loop", s.loc);
      }
      return {};
    }
    case StmtKind::Global:
    case StmtKind::Nonlocal:
    case StmtKind::Pass: return {};
  }
  return {};
}

}  // namespace qm
