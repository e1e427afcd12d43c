// The checker's state and the expression checks: misplaced yield and await,
// asynchronous comprehensions, starred expressions, __debug__ and repeated
// keyword arguments.

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include <fmt/format.h>

#include "parser/compile/check_support.hpp"
#include "parser/ast/child_expressions.hpp"

namespace qm {

using compile_detail::error_at;

namespace {

// Shared counters, handed to every checker at construction: steps_ goes up once per expression
// visited and name_checks_ once per named keyword looked up in validate_keywords.
WorkCounter COMPILE_CHECK_STEPS("compile check steps");
WorkCounter COMPILE_NAME_CHECKS("compile name checks");

}  // namespace

CompileChecker::CompileChecker(std::uint32_t future_line, GrammarTier tier, bool future_annotations)
    : future_line_(future_line), tier_(tier), future_annotations_(future_annotations),
      steps_(COMPILE_CHECK_STEPS),
      name_checks_(COMPILE_NAME_CHECKS) {
  // The module frame stays at the bottom of the stack, so frame() has a frame from the start, and
  // top-level yield and await read FrameKind::Module.
  push_frame(FrameKind::Module);
}

CompileFrame& CompileChecker::frame() {
  // An empty stack would mean more frames were popped than pushed.
  ensure(!frames_.empty(), "module frame");
  return frames_.back();
}

void CompileChecker::push_frame(FrameKind kind, bool async_generator, std::uint32_t own_blocks) {
  // The new frame records the current sizes of unwind_ and deferred_annotations_ at the moment it
  // opens.
  frames_.push_back(CompileFrame{0, kind, async_generator, own_blocks, unwind_.size(), deferred_annotations_.size()});
}

// The frame is popped whatever the visit returns, so an error inside a lambda body leaves the
// stack as it was.
CompileChecker::Status CompileChecker::visit_in_frame(FrameKind kind, const Expr& e) {
  push_frame(kind);
  Status r = visit_expression(e, ExprSite::Plain);
  pop_frame();
  return r;
}

// Opens the blocks one at a time. If one would pass the cap, the ones already opened are closed
// again, so a failure leaves the depth unchanged. Example: cap 20, depth 19, count 2: the first
// opens to 20, the second fails, close_blocks(1) returns the depth to 19.
CompileChecker::Status CompileChecker::open_blocks(std::uint32_t count, const Loc& at) {
  // 3.12 lets 20 blocks nest in one code unit, 3.13 and later 21.
  std::uint32_t cap = tier_ == GrammarTier::Py312 ? 20 : 21;
  CompileFrame& f = frame();
  for (std::uint32_t i = 0; i < count; ++i) {
    if (f.block_depth >= cap) {
      close_blocks(i);
      return error_at("too many statically nested blocks", at);
    }
    ++f.block_depth;
  }
  return {};
}

// Nothing checks the count, so each call must close exactly what a successful open_blocks opened.
void CompileChecker::close_blocks(std::uint32_t count) { frame().block_depth -= count; }

CompileChecker::Status CompileChecker::visit_expressions(const NodeList<Expr*>& list, ExprSite site) {
  for (const Expr* e : list) QM_COMPILE_TRY(visit_optional(e, site));
  return {};
}

// The groups are checked in the order posonlyargs, args, vararg, kwonlyargs, kwarg, and the first
// __debug__ found in that order is the one reported.
CompileChecker::Status CompileChecker::check_parameter_names(const Arguments& a) {
  auto names = [&](const NodeList<Arg*>& list) -> Status {
    for (const Arg* p : list) {
      if (p->arg == "__debug__") return error_at("cannot assign to __debug__", p->loc);
    }
    return {};
  };
  QM_COMPILE_TRY(names(a.posonlyargs));
  QM_COMPILE_TRY(names(a.args));
  if (a.vararg && a.vararg->arg == "__debug__") return error_at("cannot assign to __debug__", a.vararg->loc);
  QM_COMPILE_TRY(names(a.kwonlyargs));
  if (a.kwarg && a.kwarg->arg == "__debug__") return error_at("cannot assign to __debug__", a.kwarg->loc);
  return {};
}

// Defaults are visited in whatever frame is current. A lambda calls this before it enters its own
// frame, so a yield in a default is judged by the enclosing code.
CompileChecker::Status CompileChecker::visit_defaults(const Arguments& a) {
  QM_COMPILE_TRY(visit_expressions(a.defaults, ExprSite::Plain));
  return visit_expressions(a.kw_defaults, ExprSite::Plain);
}

CompileChecker::Status CompileChecker::check_parameters(const Arguments& a) {
  QM_COMPILE_TRY(check_parameter_names(a));
  return visit_defaults(a);
}

CompileChecker::Status CompileChecker::check_keywords(const NodeList<Keyword*>& keywords) {
  for (const Keyword* k : keywords) QM_COMPILE_TRY(visit_expression(*k->value, ExprSite::Plain));
  return {};
}

// Example: f(a=1, b=2, a=3, __debug__=4) gives debug 3 and repeated 0, so the error names a, at
// index 2. For f(__debug__=1, x=2, x=3), debug is 0 and repeated is 1, so the __debug__ error
// wins.
CompileChecker::Status CompileChecker::validate_keywords(const NodeList<Keyword*>& kws) {
  // The compiler takes the named keywords in order and refuses the first that
  // is __debug__ or that a later keyword repeats, at that later keyword. With
  // the first place of each name and its first repeat, one pass finds the same
  // keyword: the earliest that is __debug__ or the first place of a repeated
  // name (a later place of a name has a repeat only if its first place has).
  std::size_t named = 0;
  // Unnamed keywords (**kwargs) have no arg and are ignored by both passes.
  for (const Keyword* k : kws) named += k->arg ? 1 : 0;
  if (named < 2) {
    // No name can repeat.
    for (const Keyword* k : kws) {
      if (k->arg && *k->arg == "__debug__") return error_at("cannot assign to __debug__", k->loc);
    }
    return {};
  }
  struct Places {
    std::size_t first;
    std::size_t repeat = SIZE_MAX;
  };
  std::unordered_map<std::string_view, Places> places;
  places.reserve(named);
  std::size_t debug = SIZE_MAX;   // the first __debug__ keyword
  std::size_t repeated = SIZE_MAX;  // the first place of the earliest repeated name
  for (std::size_t j = 0; j < kws.size(); ++j) {
    if (!kws[j]->arg) continue;
    std::string_view name = kws[j]->arg->as_str();
    if (name == "__debug__" && debug == SIZE_MAX) debug = j;
    ++name_checks_;
    // try_emplace keeps the first place of a name, and the test below keeps only its first repeat.
    auto [it, added] = places.try_emplace(name, Places{j});
    if (!added && it->second.repeat == SIZE_MAX) {
      it->second.repeat = j;
      repeated = std::min(repeated, it->second.first);
    }
  }
  // The two indexes are equal when __debug__ is itself the first place of a repeated name;
  // __debug__ is reported then.
  if (debug != SIZE_MAX && debug <= repeated) return error_at("cannot assign to __debug__", kws[debug]->loc);
  if (repeated != SIZE_MAX) {
    // The lookup cannot miss, because every named keyword was inserted above.
    const Places& p = places.find(kws[repeated]->arg->as_str())->second;
    return error_at(fmt::format("keyword argument repeated: {}", kws[repeated]->arg->as_str()), kws[p.repeat]->loc);
  }
  return {};
}

CompileChecker::Status CompileChecker::visit_call(const ast::Call& call) {
  // The keywords are validated before any sub-expression is visited, so a repeated keyword is
  // reported ahead of errors inside the callee or the arguments.
  QM_COMPILE_TRY(validate_keywords(call.keywords));
  QM_COMPILE_TRY(visit_expression(*call.func, ExprSite::Plain));
  // Positional arguments use the Argument site, which lets *args through the starred check.
  QM_COMPILE_TRY(visit_expressions(call.args, ExprSite::Argument));
  return check_keywords(call.keywords);
}

// Example: a, *b = x has the star at index 1 and passes. A star at index 256 has 256 targets
// before it, one too many for the 8-bit argument.
CompileChecker::Status CompileChecker::check_assignment_unpacking(const Expr& e, const NodeList<Expr*>& elts) {
  // The compiler unpacks into a target with a starred name by one instruction
  // whose argument holds the count of targets before the star in 8 bits.
  constexpr std::size_t MAX_BEFORE_STAR = 255;
  bool seen_star = false;
  for (std::size_t i = 0; i < elts.size(); ++i) {
    if (elts[i]->kind != ExprKind::Starred) continue;
    if (seen_star) return error_at("multiple starred expressions in assignment", e.loc);
    if (i > MAX_BEFORE_STAR) return error_at("too many expressions in star-unpacking assignment", e.loc);
    seen_star = true;
  }
  return {};
}

CompileChecker::Status CompileChecker::visit_comprehension(const Expr& e, const NodeList<Comprehension*>& gens,
                                                           const Expr* element, const Expr* value) {
  // The first iterator is visited before any frame is pushed, so it is checked in the enclosing
  // code, even for a generator expression.
  if (!gens.empty()) QM_COMPILE_TRY(visit_expression(*gens[0]->iter, ExprSite::Plain));
  bool generator = e.kind == ExprKind::GeneratorExp;
  std::uint32_t async_clauses = 0;
  if (generator) {
    push_frame(FrameKind::GeneratorExp);
  } else if (is_async_comprehension(e)) {
    // A comprehension other than a generator expression gets no frame of its own, so the kind read
    // here is that of the code it sits in.
    FrameKind k = frame().kind;
    if (k != FrameKind::AsyncFunction && k != FrameKind::GeneratorExp) {
      return error_at("asynchronous comprehension outside of an asynchronous function", e.loc);
    }
    // Each 'async for' clause of a comprehension run in place holds a block.
    for (const Comprehension* g : gens) async_clauses += g->is_async ? 1 : 0;
    // On failure open_blocks has already restored the depth, so returning here leaves nothing
    // open.
    QM_COMPILE_TRY(open_blocks(async_clauses, e.loc));
  }
  auto body = [&]() -> Status {
    for (std::size_t i = 0; i < gens.size(); ++i) {
      QM_COMPILE_TRY(visit_expression(*gens[i]->target, ExprSite::Target));
      if (i > 0) QM_COMPILE_TRY(visit_expression(*gens[i]->iter, ExprSite::Plain));
      QM_COMPILE_TRY(visit_expressions(gens[i]->ifs, ExprSite::Plain));
    }
    QM_COMPILE_TRY(visit_optional(element, ExprSite::Plain));
    return visit_optional(value, ExprSite::Plain);
  };
  // The clauses run inside a lambda so that the frame is popped, or the blocks closed, even when a
  // clause fails.
  Status result = body();
  if (generator) {
    pop_frame();
  } else {
    close_blocks(async_clauses);
  }
  return result;
}

CompileChecker::Status CompileChecker::visit_expression(const Expr& e, ExprSite site) {
  ++steps_;
  switch (e.kind) {
    case ExprKind::Yield:
    case ExprKind::YieldFrom: {
      FrameKind k = frame().kind;
      // Yield passes in functions, lambdas and generator expressions.
      if (k == FrameKind::Module || k == FrameKind::Class) return error_at("'yield' outside function", e.loc);
      // Only yield from is refused in an async function.
      if (e.kind == ExprKind::YieldFrom && k == FrameKind::AsyncFunction) {
        return error_at("'yield from' inside async function", e.loc);
      }
      break;
    }
    case ExprKind::Await: {
      FrameKind k = frame().kind;
      if (k == FrameKind::Module || k == FrameKind::Class) return error_at("'await' outside function", e.loc);
      // Await passes in async functions and in generator expression frames.
      if (k == FrameKind::Function || k == FrameKind::Lambda) {
        return error_at("'await' outside async function", e.loc);
      }
      break;
    }
    case ExprKind::Lambda: {
      auto& l = e.as<ast::Lambda>();
      QM_COMPILE_TRY(check_parameters(*l.args));
      return visit_in_frame(FrameKind::Lambda, *l.body);
    }
    case ExprKind::ListComp: {
      auto& c = e.as<ast::ListComp>();
      return visit_comprehension(e, c.generators, c.elt, nullptr);
    }
    case ExprKind::SetComp: {
      auto& c = e.as<ast::SetComp>();
      return visit_comprehension(e, c.generators, c.elt, nullptr);
    }
    case ExprKind::DictComp: {
      auto& c = e.as<ast::DictComp>();
      return visit_comprehension(e, c.generators, c.key, c.value);
    }
    case ExprKind::GeneratorExp: {
      auto& c = e.as<ast::GeneratorExp>();
      return visit_comprehension(e, c.generators, c.elt, nullptr);
    }
    case ExprKind::Starred:
      // A starred target must sit directly in a list or tuple.
      if (e.ctx == ExprContext::Store && site != ExprSite::Element) {
        return error_at("starred assignment target must be in a list or tuple", e.loc);
      }
      // A loaded star is refused only at Plain and Target sites; Element and Argument sites accept
      // it.
      if (e.ctx == ExprContext::Load && (site == ExprSite::Plain || site == ExprSite::Target)) {
        return error_at("can't use starred expression here", e.loc);
      }
      // The starred operand is visited as Plain, so a star written directly inside another star is
      // refused.
      return visit_expression(*e.as<ast::Starred>().value, ExprSite::Plain);
    case ExprKind::List:
    case ExprKind::Tuple: {
      const auto& elts = e.kind == ExprKind::List ? e.as<ast::List>().elts : e.as<ast::Tuple>().elts;
      // Only store contexts are unpacking targets; loaded lists and tuples skip the count check.
      if (e.ctx == ExprContext::Store) QM_COMPILE_TRY(check_assignment_unpacking(e, elts));
      return visit_expressions(elts, ExprSite::Element);
    }
    case ExprKind::Set: return visit_expressions(e.as<ast::Set>().elts, ExprSite::Element);
    case ExprKind::Name:
      if (e.as<ast::Name>().id == "__debug__") {
        if (e.ctx == ExprContext::Store) return error_at("cannot assign to __debug__", e.loc);
        if (e.ctx == ExprContext::Del) return error_at("cannot delete __debug__", e.loc);
      }
      return {};
    case ExprKind::Attribute:
      // An attribute named __debug__ cannot be assigned either (nor, from 3.14
      // on, deleted).
      if (e.as<ast::Attribute>().attr == "__debug__") {
        if (e.ctx == ExprContext::Store) return error_at("cannot assign to __debug__", e.loc);
        // Deleting an attribute named __debug__ is refused only at the Py314 tier.
        if (e.ctx == ExprContext::Del && tier_ == GrammarTier::Py314) {
          return error_at("cannot delete __debug__", e.loc);
        }
      }
      break;
    case ExprKind::Call: return visit_call(e.as<ast::Call>());
    default: break;
  }
  Status result;
  // Every other child is visited as a Plain site. The callback's return value tells for_each_child
  // whether to go on, and result ends up holding the last status seen.
  for_each_child(e, [&](const Expr& child) {
    result = visit_expression(child, ExprSite::Plain);
    return !result;
  });
  return result;
}

}  // namespace qm
