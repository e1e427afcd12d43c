// The statement checks: frames of function and class bodies, loop and block
// depths, misplaced return, break, continue, async for and async with,
// exception handlers, import names and late future imports.

#include <utility>

#include <fmt/format.h>

#include "parser/compile/check_support.hpp"

namespace qm {

using compile_detail::error_at;

namespace {

constexpr std::string_view ASSIGN_DEBUG = "cannot assign to __debug__";
constexpr std::string_view EXCEPT_STAR_EXIT = "'break', 'continue' and 'return' cannot appear in an except* block";

}  // namespace

CompileChecker::Status CompileChecker::visit_statements(const NodeList<Stmt*>& list) {
  for (const Stmt* s : list) QM_COMPILE_TRY(visit_statement(*s));
  return {};
}

CompileChecker::Status CompileChecker::visit_body_in_frame(CompileFrame f, const NodeList<Stmt*>& body) {
  frames_.push_back(f);
  Status r = visit_statements(body);
  frames_.pop_back();
  return r;
}

CompileChecker::Status CompileChecker::visit_loop(const Expr* target, const NodeList<Stmt*>& body) {
  ++frame().loop_depth;
  Status r = visit_optional(target, ExprSite::Target);
  if (r) r = visit_statements(body);
  --frame().loop_depth;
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
    auto [name, has_default] =
        visit(*p, [](const auto& t) { return std::pair{t.name.as_str(), t.default_value != nullptr}; });
    if (name == "__debug__") return error_at(std::string(ASSIGN_DEBUG), p->loc);
    // Type parameters with defaults (3.13 on) come last.
    if (defaults && !has_default) {
      return error_at(fmt::format("non-default type parameter '{}' follows default type parameter", name), p->loc);
    }
    defaults = defaults || has_default;
  }
  return {};
}

template <class Def>
CompileChecker::Status CompileChecker::visit_function_def(const Def& def, const Stmt& s, bool is_async) {
  if (tier_ == GrammarTier::Py314 && def.name == "__debug__") return error_at(std::string(ASSIGN_DEBUG), s.loc);
  QM_COMPILE_TRY(visit_expressions(def.decorator_list, ExprSite::Plain));
  QM_COMPILE_TRY(check_type_params(def.type_params));
  QM_COMPILE_TRY(check_parameters(*def.args));
  const Arguments& a = *def.args;
  auto annotations = [&](const NodeList<Arg*>& list) -> Status {
    for (const Arg* p : list) QM_COMPILE_TRY(visit_optional(p->annotation, ExprSite::Annotation));
    return {};
  };
  QM_COMPILE_TRY(annotations(a.posonlyargs));
  QM_COMPILE_TRY(annotations(a.args));
  if (a.vararg) QM_COMPILE_TRY(visit_optional(a.vararg->annotation, ExprSite::Annotation));
  QM_COMPILE_TRY(annotations(a.kwonlyargs));
  if (a.kwarg) QM_COMPILE_TRY(visit_optional(a.kwarg->annotation, ExprSite::Annotation));
  QM_COMPILE_TRY(visit_optional(def.returns, ExprSite::Plain));
  // The yield search matters for an async def (an asynchronous generator) and,
  // from 3.13 on, for the block a generator's code holds.
  bool yields = (is_async || tier_ != GrammarTier::Py312) && contains_yield(s);
  // From 3.13 on the code of a coroutine or generator holds one block of its
  // own; a def with an asynchronous comprehension runs as a coroutine.
  std::uint32_t own_block =
      tier_ != GrammarTier::Py312 && (is_async || yields || contains_async_comprehension(s)) ? 1 : 0;
  CompileFrame f{0, is_async ? FrameKind::AsyncFunction : FrameKind::Function, is_async && yields, own_block, -1};
  QM_COMPILE_TRY(visit_body_in_frame(f, def.body));
  if (def.name == "__debug__") return error_at(std::string(ASSIGN_DEBUG), s.loc);
  return {};
}

template <class TryNode>
CompileChecker::Status CompileChecker::visit_try(const TryNode& t, const Stmt& s, bool star) {
  // The compiler's blocks: a finally clause holds one around the rest of the
  // statement and one around its own body; handlers hold one around the body
  // and two around each handler's body.
  std::uint32_t finally_block = t.finalbody.empty() ? 0 : 1;
  std::uint32_t try_block = t.handlers.empty() ? 0 : 1;
  QM_COMPILE_TRY(open_blocks(finally_block + try_block, s.loc));
  auto rest = [&]() -> Status {
    QM_COMPILE_TRY(visit_statements(t.body));
    close_blocks(try_block);
    try_block = 0;
    const auto& hs = t.handlers;
    for (std::size_t i = 0; i < hs.size(); ++i) {
      const ExceptHandler& h = *hs[i];
      QM_COMPILE_TRY(visit_optional(h.type, ExprSite::Plain));
      if (h.type == nullptr && i + 1 < hs.size()) return error_at("default 'except:' must be last", h.loc);
      if (h.name && *h.name == "__debug__") return error_at(std::string(ASSIGN_DEBUG), h.loc);
      QM_COMPILE_TRY(open_blocks(2, h.loc));
      CompileFrame& f = frame();
      std::int64_t saved = f.except_star_loop_depth;
      if (star) f.except_star_loop_depth = f.loop_depth;
      Status r = visit_statements(h.body);
      frame().except_star_loop_depth = saved;
      close_blocks(2);
      QM_COMPILE_TRY(std::move(r));
    }
    return visit_statements(t.orelse);
  };
  Status r = rest();
  close_blocks(finally_block + try_block);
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
  auto walk = [&]() -> Status {
    for (const WithItem* w : items) {
      QM_COMPILE_TRY(visit_expression(*w->context_expr, ExprSite::Plain));
      // 3.12 reports a block too many at the statement, later versions at the item.
      QM_COMPILE_TRY(open_blocks(1, tier_ == GrammarTier::Py312 ? s.loc : w->context_expr->loc));
      ++opened;
      QM_COMPILE_TRY(visit_optional(w->optional_vars, ExprSite::Target));
    }
    return visit_statements(body);
  };
  Status r = walk();
  close_blocks(opened);
  return r;
}

CompileChecker::Status CompileChecker::visit_statement(const Stmt& s) {
  ++steps_;
  switch (s.kind) {
    case StmtKind::FunctionDef: return visit_function_def(s.as<ast::FunctionDef>(), s, false);
    case StmtKind::AsyncFunctionDef: return visit_function_def(s.as<ast::AsyncFunctionDef>(), s, true);
    case StmtKind::ClassDef: {
      auto& c = s.as<ast::ClassDef>();
      // 3.14 refuses a def or class named __debug__ before looking inside it,
      // earlier versions when they bind the name after the body.
      if (tier_ == GrammarTier::Py314 && c.name == "__debug__") return error_at(std::string(ASSIGN_DEBUG), s.loc);
      QM_COMPILE_TRY(visit_expressions(c.decorator_list, ExprSite::Plain));
      QM_COMPILE_TRY(check_type_params(c.type_params));
      QM_COMPILE_TRY(visit_body_in_frame(CompileFrame{0, FrameKind::Class, false, 0, -1}, c.body));
      QM_COMPILE_TRY(visit_expressions(c.bases, ExprSite::Argument));
      // Class keywords are call keywords: a repeated one is refused too.
      QM_COMPILE_TRY(check_repeated_keywords(c.keywords));
      QM_COMPILE_TRY(check_keywords(c.keywords));
      if (c.name == "__debug__") return error_at(std::string(ASSIGN_DEBUG), s.loc);
      return {};
    }
    case StmtKind::Return: {
      const CompileFrame& f = frame();
      auto* value = s.as<ast::Return>().value;
      if (f.kind == FrameKind::Module || f.kind == FrameKind::Class) return error_at("'return' outside function", s.loc);
      if (value != nullptr && f.async_generator) return error_at("'return' with value in async generator", s.loc);
      QM_COMPILE_TRY(visit_optional(value, ExprSite::Plain));
      // Reported at a constant value, else at the statement.
      if (frame().except_star_loop_depth >= 0) {
        bool constant = value != nullptr && value->is<ast::Constant>();
        return error_at(std::string(EXCEPT_STAR_EXIT), constant ? value->loc : s.loc);
      }
      return {};
    }
    case StmtKind::Delete: return visit_expressions(s.as<ast::Delete>().targets, ExprSite::Target);
    case StmtKind::Assign: {
      auto& a = s.as<ast::Assign>();
      QM_COMPILE_TRY(visit_expression(*a.value, ExprSite::Plain));
      return visit_expressions(a.targets, ExprSite::Target);
    }
    case StmtKind::TypeAlias: {
      auto& t = s.as<ast::TypeAlias>();
      if (t.name->as<ast::Name>().id == "__debug__") {
        // 3.14 reports it at the name, earlier versions at the statement.
        return error_at(std::string(ASSIGN_DEBUG), tier_ == GrammarTier::Py314 ? t.name->loc : s.loc);
      }
      QM_COMPILE_TRY(check_type_params(t.type_params));
      frames_.push_back(CompileFrame{0, FrameKind::Lambda, false, 0, -1});
      Status r = visit_expression(*t.value, ExprSite::Plain);
      frames_.pop_back();
      return r;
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
    case StmtKind::AnnAssign: {
      auto& a = s.as<ast::AnnAssign>();
      QM_COMPILE_TRY(visit_expression(*a.target, ExprSite::Target));
      QM_COMPILE_TRY(visit_expression(*a.annotation, ExprSite::Annotation));
      return visit_optional(a.value, ExprSite::Plain);
    }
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
      if (f.module && *f.module == "__future__" && s.loc.line > future_line_) {
        return error_at("from __future__ imports must occur at the beginning of the file", s.loc);
      }
      return check_import_names(f.names, s);
    }
    case StmtKind::Expr: return visit_expression(*s.as<ast::ExprStmt>().value, ExprSite::Plain);
    case StmtKind::Break:
    case StmtKind::Continue: {
      const CompileFrame& f = frame();
      // An except* handler may not be left by break or continue: only a loop
      // entered inside the handler's body may be.
      if (f.except_star_loop_depth >= 0 && static_cast<std::int64_t>(f.loop_depth) == f.except_star_loop_depth) {
        return error_at(std::string(EXCEPT_STAR_EXIT), s.loc);
      }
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
