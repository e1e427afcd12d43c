#include "engine/facts/bindings.hpp"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "engine/facts/definitions.hpp"
#include "parser/ast/child_expressions.hpp"
#include "engine/facts/stmt_blocks.hpp"
#include "support/work_counter.hpp"

namespace qm {

namespace {

// Statements and expressions visited, bindings placed, scopes climbed.
WorkCounter BINDING_FACT_STEPS("binding fact steps");

struct BindingScope {
  std::optional<std::size_t> parent;
  std::unordered_set<std::string_view> declared;  // global and nonlocal names of a def body
  std::unordered_map<std::string_view, Binding> bindings;
  BindingScopeKind kind;
};

void collect_declared_names(const Stmt& s, std::unordered_set<std::string_view>& set) {
  if (auto* g = s.get_if<ast::Global>()) {
    for (const SmallStr& n : g->names) set.insert(n.as_str());
  } else if (auto* n = s.get_if<ast::Nonlocal>()) {
    for (const SmallStr& x : n->names) set.insert(x.as_str());
  } else {
    for_each_block(s, [&](NodeList<Stmt*> block) {
      for (const Stmt* inner : block) collect_declared_names(*inner, set);
    });
  }
}

class ScopeBuilder {
 public:
  explicit ScopeBuilder(const SourceFile& source) : source_(source) {
    scopes_.push_back({std::nullopt, {}, {}, BindingScopeKind::Module});
  }

  void visit_statement(const Stmt& s);
  void visit_expression(const Expr& e);
  std::vector<Binding> flatten_bindings();

 private:
  void add_binding(std::size_t scope, Binding b);
  void bind(std::string_view name, Position at, BindingKind kind, const Expr* value = nullptr,
            std::string_view detail = {}) {
    add_binding(current_, Binding{name, detail, at.line, at.column, value, kind, BindingScopeKind::Module});
  }
  template <class F>
  void open_scope(BindingScopeKind kind, std::unordered_set<std::string_view> declared, F&& inside) {
    const std::size_t saved = current_;
    scopes_.push_back({saved, std::move(declared), {}, kind});
    current_ = scopes_.size() - 1;
    inside();
    current_ = saved;
  }
  void visit_assignment(NodeList<Expr*> targets, const Expr* value, const Expr* annotation, bool walrus);
  void visit_assignment_one(const Expr& target, const Expr* value, const Expr* annotation, bool walrus);
  void bind_parameters(const Arguments& args);
  void visit_handler(const ExceptHandler& h);
  void visit_pattern(const Pattern& p);
  void visit_block(NodeList<Stmt*> block) {
    for (const Stmt* s : block) visit_statement(*s);
  }
  void visit_opt(const Expr* e) {
    if (e) visit_expression(*e);
  }
  void visit_defaults(const Arguments& a) {
    for (const Expr* d : a.defaults) visit_expression(*d);
    for (const Expr* d : a.kw_defaults) visit_opt(d);
  }
  template <class Comp>
  void visit_comprehension(const Comp& c, const Expr* first, const Expr* second);
  Position pos(const Loc& loc) const { return source_.position(loc.line, loc.col); }

  std::vector<BindingScope> scopes_;
  const SourceFile& source_;
  std::size_t current_ = 0;
  WorkSteps steps_{BINDING_FACT_STEPS};
};

void ScopeBuilder::add_binding(std::size_t index, Binding b) {
  ++steps_;
  BindingScope& scope = scopes_[index];
  if (scope.declared.contains(b.name)) return;
  b.scope_kind = scope.kind;
  auto [it, inserted] = scope.bindings.try_emplace(b.name, b);
  if (!inserted && std::pair(b.line, b.column) < std::pair(it->second.line, it->second.column))
    it->second = b;
}

void ScopeBuilder::visit_statement(const Stmt& s) {
  ++steps_;
  switch (s.kind) {
    case StmtKind::FunctionDef:
    case StmtKind::AsyncFunctionDef: {
      const FunctionFact def{&s, false};
      for (const Expr* d : def.decorators()) visit_expression(*d);
      visit_defaults(def.args());
      bind(def.name(), source_.name_position(s.loc.line, s.loc.col, def.name()), BindingKind::Function);
      std::unordered_set<std::string_view> declared;
      for (const Stmt* inner : def.body()) collect_declared_names(*inner, declared);
      open_scope(BindingScopeKind::Function, std::move(declared), [&] {
        bind_parameters(def.args());
        visit_block(def.body());
      });
      return;
    }
    case StmtKind::ClassDef: {
      auto& c = s.as<ast::ClassDef>();
      for (const Expr* d : c.decorator_list) visit_expression(*d);
      for (const Expr* b : c.bases) visit_expression(*b);
      for (const Keyword* k : c.keywords) visit_expression(*k->value);
      bind(c.name.as_str(), source_.name_position(s.loc.line, s.loc.col, c.name.as_str()),
           BindingKind::Class);
      open_scope(BindingScopeKind::Class, {}, [&] { visit_block(c.body); });
      return;
    }
    case StmtKind::Return:
      visit_opt(s.as<ast::Return>().value);
      return;
    case StmtKind::Delete:
      for (const Expr* t : s.as<ast::Delete>().targets) visit_expression(*t);
      return;
    case StmtKind::Assign: {
      auto& a = s.as<ast::Assign>();
      visit_assignment(a.targets, a.value, nullptr, false);
      return;
    }
    case StmtKind::AnnAssign: {
      auto& a = s.as<ast::AnnAssign>();
      visit_assignment_one(*a.target, a.value, a.annotation, false);
      return;
    }
    case StmtKind::AugAssign:
      visit_expression(*s.as<ast::AugAssign>().target);
      visit_expression(*s.as<ast::AugAssign>().value);
      return;
    case StmtKind::TypeAlias: {
      auto& t = s.as<ast::TypeAlias>();
      visit_expression(*t.name);
      for (const TypeParam* p : t.type_params) {
        visit(*p, [&](const auto& param) {
          if constexpr (requires { param.bound; }) visit_opt(param.bound);
          visit_opt(param.default_value);
        });
      }
      visit_expression(*t.value);
      return;
    }
    case StmtKind::For:
      visit_expression(*s.as<ast::For>().target);
      visit_expression(*s.as<ast::For>().iter);
      break;
    case StmtKind::AsyncFor:
      visit_expression(*s.as<ast::AsyncFor>().target);
      visit_expression(*s.as<ast::AsyncFor>().iter);
      break;
    case StmtKind::While:
      visit_expression(*s.as<ast::While>().test);
      break;
    case StmtKind::If:
      visit_expression(*s.as<ast::If>().test);
      break;
    case StmtKind::With:
    case StmtKind::AsyncWith: {
      auto items = s.kind == StmtKind::With ? s.as<ast::With>().items : s.as<ast::AsyncWith>().items;
      for (const WithItem* i : items) {
        visit_expression(*i->context_expr);
        visit_opt(i->optional_vars);
      }
      break;
    }
    case StmtKind::Match: {
      auto& m = s.as<ast::Match>();
      visit_expression(*m.subject);
      for (const MatchCase* c : m.cases) {
        visit_pattern(*c->pattern);
        visit_opt(c->guard);
        visit_block(c->body);
      }
      return;
    }
    case StmtKind::Raise:
      visit_opt(s.as<ast::Raise>().exc);
      visit_opt(s.as<ast::Raise>().cause);
      return;
    case StmtKind::Try:
    case StmtKind::TryStar: {
      auto visit_try = [&](const auto& t) {
        visit_block(t.body);
        for (const ExceptHandler* h : t.handlers) visit_handler(*h);
        visit_block(t.orelse);
        visit_block(t.finalbody);
      };
      if (s.kind == StmtKind::Try)
        visit_try(s.as<ast::Try>());
      else
        visit_try(s.as<ast::TryStar>());
      return;
    }
    case StmtKind::Assert:
      visit_expression(*s.as<ast::Assert>().test);
      visit_opt(s.as<ast::Assert>().msg);
      return;
    case StmtKind::Import:
    case StmtKind::ImportFrom: {
      auto names = s.kind == StmtKind::Import ? s.as<ast::Import>().names : s.as<ast::ImportFrom>().names;
      for (const Alias* a : names) {
        const std::string_view full = a->name.as_str();
        if (full == "*") continue;
        const std::string_view first = full.substr(0, full.find('.'));
        bind(a->asname ? a->asname->as_str() : first, pos(a->loc), BindingKind::Import, nullptr, first);
      }
      return;
    }
    case StmtKind::Expr:
      visit_expression(*s.as<ast::ExprStmt>().value);
      return;
    case StmtKind::Global:
    case StmtKind::Nonlocal:
    case StmtKind::Pass:
    case StmtKind::Break:
    case StmtKind::Continue:
      return;
  }
  // for, while, if and with: their blocks after the statement's own expressions.
  for_each_block(s, [&](NodeList<Stmt*> block) { visit_block(block); });
}

template <class Comp>
void ScopeBuilder::visit_comprehension(const Comp& c, const Expr* first, const Expr* second) {
  if (!c.generators.empty()) visit_expression(*c.generators[0]->iter);
  open_scope(BindingScopeKind::Comprehension, {}, [&] {
    bool first_generator = true;
    for (const Comprehension* g : c.generators) {
      if (!first_generator) visit_expression(*g->iter);
      first_generator = false;
      visit_expression(*g->target);
      for (const Expr* cond : g->ifs) visit_expression(*cond);
    }
    visit_expression(*first);
    visit_opt(second);
  });
}

void ScopeBuilder::visit_expression(const Expr& e) {
  ++steps_;
  switch (e.kind) {
    case ExprKind::Name:
      if (e.ctx == ExprContext::Store) bind(e.as<ast::Name>().id.as_str(), pos(e.loc), BindingKind::Variable);
      return;
    case ExprKind::NamedExpr: {
      auto& n = e.as<ast::NamedExpr>();
      visit_assignment_one(*n.target, n.value, nullptr, true);
      return;
    }
    case ExprKind::Lambda: {
      auto& l = e.as<ast::Lambda>();
      visit_defaults(*l.args);
      open_scope(BindingScopeKind::Lambda, {}, [&] {
        bind_parameters(*l.args);
        visit_expression(*l.body);
      });
      return;
    }
    case ExprKind::ListComp:
      visit_comprehension(e.as<ast::ListComp>(), e.as<ast::ListComp>().elt, nullptr);
      return;
    case ExprKind::SetComp:
      visit_comprehension(e.as<ast::SetComp>(), e.as<ast::SetComp>().elt, nullptr);
      return;
    case ExprKind::GeneratorExp:
      visit_comprehension(e.as<ast::GeneratorExp>(), e.as<ast::GeneratorExp>().elt, nullptr);
      return;
    case ExprKind::DictComp:
      visit_comprehension(e.as<ast::DictComp>(), e.as<ast::DictComp>().key, e.as<ast::DictComp>().value);
      return;
    case ExprKind::Dict: {
      auto& d = e.as<ast::Dict>();
      for (const Expr* k : d.keys) visit_opt(k);
      for (const Expr* v : d.values) visit_expression(*v);
      return;
    }
    default:
      // Every other kind visits its operands in field order.
      for_each_child(e, [&](const Expr& c) { visit_expression(c); });
      return;
  }
}

void ScopeBuilder::visit_assignment(NodeList<Expr*> targets, const Expr* value, const Expr* annotation,
                                    bool walrus) {
  if (targets.size() == 1) {
    visit_assignment_one(*targets[0], value, annotation, walrus);
    return;
  }
  visit_opt(value);
  visit_opt(annotation);
  for (const Expr* t : targets) visit_expression(*t);
}

void ScopeBuilder::visit_assignment_one(const Expr& target, const Expr* value, const Expr* annotation,
                                        bool walrus) {
  visit_opt(value);
  visit_opt(annotation);
  std::size_t scope = current_;
  if (walrus) {
    while (scopes_[scope].kind == BindingScopeKind::Comprehension && scopes_[scope].parent) {
      ++steps_;
      scope = *scopes_[scope].parent;
    }
  }
  if (auto* n = target.get_if<ast::Name>()) {
    const Position at = pos(target.loc);
    add_binding(
        scope,
        Binding{
            n->id.as_str(), {}, at.line, at.column, value, BindingKind::Variable, BindingScopeKind::Module});
    return;
  }
  const std::size_t saved = current_;
  current_ = scope;
  visit_expression(target);
  current_ = saved;
}

void ScopeBuilder::bind_parameters(const Arguments& a) {
  auto param = [&](const Arg* p) {
    if (p) bind(p->arg.as_str(), pos(p->loc), BindingKind::Parameter);
  };
  for (const Arg* p : a.posonlyargs) param(p);
  for (const Arg* p : a.args) param(p);
  param(a.vararg);
  for (const Arg* p : a.kwonlyargs) param(p);
  param(a.kwarg);
}

void ScopeBuilder::visit_handler(const ExceptHandler& h) {
  if (h.name) bind(h.name->as_str(), pos(h.loc), BindingKind::ExceptionName);
  visit_opt(h.type);
  visit_block(h.body);
}

void ScopeBuilder::visit_pattern(const Pattern& p) {
  switch (p.kind) {
    case PatternKind::MatchValue:
      visit_expression(*p.as<ast::MatchValue>().value);
      return;
    case PatternKind::MatchSingleton:
    case PatternKind::MatchStar:
      return;
    case PatternKind::MatchSequence:
      for (const Pattern* q : p.as<ast::MatchSequence>().patterns) visit_pattern(*q);
      return;
    case PatternKind::MatchOr:
      for (const Pattern* q : p.as<ast::MatchOr>().patterns) visit_pattern(*q);
      return;
    case PatternKind::MatchMapping:
      for (const Expr* k : p.as<ast::MatchMapping>().keys) visit_expression(*k);
      for (const Pattern* q : p.as<ast::MatchMapping>().patterns) visit_pattern(*q);
      return;
    case PatternKind::MatchClass: {
      auto& c = p.as<ast::MatchClass>();
      visit_expression(*c.cls);
      for (const Pattern* q : c.patterns) visit_pattern(*q);
      for (const Pattern* q : c.kwd_patterns) visit_pattern(*q);
      return;
    }
    case PatternKind::MatchAs:
      if (const Pattern* q = p.as<ast::MatchAs>().pattern) visit_pattern(*q);
      return;
  }
}

std::vector<Binding> ScopeBuilder::flatten_bindings() {
  std::vector<Binding> out;
  for (BindingScope& scope : scopes_) {
    for (auto& [name, b] : scope.bindings) out.push_back(b);
  }
  std::ranges::stable_sort(out, [](const Binding& a, const Binding& b) {
    return std::tie(a.line, a.column, a.name) < std::tie(b.line, b.column, b.name);
  });
  return out;
}

}  // namespace

std::vector<Binding> collect_bindings(const SourceFile& source, NodeList<Stmt*> statements) {
  ScopeBuilder builder(source);
  for (const Stmt* s : statements) builder.visit_statement(*s);
  return builder.flatten_bindings();
}

}  // namespace qm
