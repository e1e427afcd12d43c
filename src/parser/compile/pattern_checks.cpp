// The match pattern checks: unreachable cases, names bound twice, alternatives
// binding different names, several starred names, invalid or repeated mapping
// keys and repeated class-pattern attributes.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "parser/compile/check_support.hpp"
#include "parser/literals/constant_repr.hpp"

namespace qm {

using compile_detail::error_at;

namespace {

// A literal key of a mapping pattern: its repr and a text equal for keys that
// Python finds equal (1, 1.0 and True; -1 and -1.0; a string and the same
// string however quoted).
struct MappingKey {
  std::string text;
  std::string equality;
};

// The value of a number literal, with the sign of a leading minus folded in as
// the compiler folds it: (real, imaginary), or nothing for other expressions.
std::optional<std::pair<double, double>> number_value(const Expr& e) {
  if (auto* c = e.get_if<ast::Constant>()) {
    const ConstantValue& v = c->value;
    // The digits are turned into a double with strtod. A bare int constant gets its equality text
    // from the digits themselves in mapping_key, so this double matters only when the int is
    // negated or combined with another number.
    if (v.is_int()) return std::pair{std::strtod(std::string(v.int_digits().as_str()).c_str(), nullptr), 0.0};
    if (v.is_float()) return std::pair{v.number(), 0.0};
    // A complex literal is imaginary only: 2j gives (0, 2).
    if (v.is_complex()) return std::pair{0.0, v.number()};
    return std::nullopt;
  }
  // This recurses, so any number of leading minus signs fold. For example, -2j gives (0, -2).
  if (auto* u = e.get_if<ast::UnaryOp>(); u && u->op == UnaryOperator::USub) {
    auto inner = number_value(*u->operand);
    if (inner) return std::pair{-inner->first, -inner->second};
  }
  // Both sides must fold for this to return a value. For example, 1 - 2j gives (1 + (-1)*0, 0 +
  // (-1)*2) = (1, -2).
  if (auto* b = e.get_if<ast::BinOp>(); b && (b->op == BinaryOperator::Add || b->op == BinaryOperator::Sub)) {
    auto l = number_value(*b->left);
    auto r = number_value(*b->right);
    if (l && r) {
      double sign = b->op == BinaryOperator::Add ? 1.0 : -1.0;
      return std::pair{l->first + sign * r->first, l->second + sign * r->second};
    }
  }
  return std::nullopt;
}

// Returns nothing for anything that is neither a constant nor a foldable number. Callers take that
// to mean the pattern is not a literal.
std::optional<MappingKey> mapping_key(const Expr& key) {
  auto* c = key.get_if<ast::Constant>();
  // Strings, bytes, None, True, False and the like use their repr as the key. The "c:" and "n:"
  // prefixes stop a string from ever equalling a number.
  if (c != nullptr && !c->value.is_int() && !c->value.is_float() && !c->value.is_complex()) {
    MappingKey k;
    dump_constant(k.text, c->value);
    // True and False equal the numbers 1 and 0.
    if (c->value.kind() == ConstantKind::True) k.equality = "n:1";
    else if (c->value.kind() == ConstantKind::False) k.equality = "n:0";
    else k.equality = "c:" + k.text;
    return k;
  }
  // Names, calls and f-strings fail here.
  auto value = number_value(key);
  if (!value) return std::nullopt;
  MappingKey k;
  if (c != nullptr) {
    dump_constant(k.text, c->value);
  } else if (value->second == 0.0 && key.is<ast::UnaryOp>()) {
    k.text = "-";
    dump_constant(k.text, key.as<ast::UnaryOp>().operand->as<ast::Constant>().value);
  } else {
    k.text = "(" + python_float_repr(value->first, false) + (value->second < 0 ? "-" : "+") +
             python_float_repr(std::abs(value->second), false) + "j)";
  }
  // A bare int keeps its exact digits, so a large int equals only itself.
  if (c != nullptr && c->value.is_int()) {
    k.equality = "n:" + std::string(c->value.int_digits().as_str());
  } else if (value->second == 0.0 && std::isfinite(value->first) && std::trunc(value->first) == value->first &&
             std::abs(value->first) < 1e15) {
    k.equality = fmt::format("n:{}", static_cast<long long>(value->first));
  } else {
    k.equality = "n:" + python_float_repr(value->first, true) + "," + python_float_repr(value->second, true);
  }
  return k;
}

}  // namespace

// Each lookup and insertion is counted in check_work().name_checks.
bool PatternNames::contains(std::string_view name) const {
  ++check_work().name_checks;
  return set.contains(name);
}

void PatternNames::add(std::string_view name) {
  ++check_work().name_checks;
  // The order list keeps the binding order, which or-patterns need. The set answers lookups. add
  // does not check for duplicates, so callers call contains first.
  order.push_back(name);
  set.insert(name);
}

CompileChecker::Status CompileChecker::bind_pattern_name(std::string_view name, const Loc& at, PatternNames& names) {
  // __debug__ is refused before the duplicate test, so [__debug__, __debug__] reports the
  // __debug__ error.
  if (name == "__debug__") return error_at("cannot assign to __debug__", at);
  if (names.contains(name)) return error_at(fmt::format("multiple assignments to name '{}' in pattern", name), at);
  names.add(name);
  return {};
}

// irrefutable_allowed is false when a pattern that always matches would make later cases
// unreachable.
CompileChecker::Status CompileChecker::visit_pattern(const Pattern& p, bool irrefutable_allowed, PatternNames& names) {
  auto each = [&](const NodeList<Pattern*>& list) -> Status {
    // Subpatterns never make later cases unreachable, so they always get true.
    for (const Pattern* sub : list) QM_COMPILE_TRY(visit_pattern(*sub, true, names));
    return {};
  };
  switch (p.kind) {
    case PatternKind::MatchValue: {
      // A value pattern matches a literal (a number folded with its sign
      // included) or an attribute; an f-string is neither.
      const Expr& v = *p.as<ast::MatchValue>().value;
      // mapping_key serves as the literal test here.
      if (!v.is<ast::Attribute>() && !mapping_key(v)) {
        return error_at("patterns may only match literals and attribute lookups", p.loc);
      }
      return {};
    }
    case PatternKind::MatchSingleton: return {};
    case PatternKind::MatchSequence: {
      auto& seq = p.as<ast::MatchSequence>().patterns;
      auto stars = std::count_if(seq.begin(), seq.end(), [](const Pattern* x) { return x->is<ast::MatchStar>(); });
      if (stars >= 2) return error_at("multiple starred names in sequence pattern", p.loc);
      // A starred name is matched by unpacking, whose instruction holds the
      // count of the items before the star in 8 bits; '*_' is matched by
      // indexing instead.
      constexpr std::ptrdiff_t MAX_BEFORE_STAR = 255;
      auto star = std::find_if(seq.begin(), seq.end(), [](const Pattern* x) { return x->is<ast::MatchStar>(); });
      // Only a named star counts, and the iterator difference is the number of items before it.
      // With 255 items the pattern passes; with 256 it fails.
      if (star != seq.end() && (*star)->as<ast::MatchStar>().name && star - seq.begin() > MAX_BEFORE_STAR) {
        return error_at("too many expressions in star-unpacking sequence pattern", p.loc);
      }
      return each(seq);
    }
    case PatternKind::MatchMapping: {
      auto& m = p.as<ast::MatchMapping>();
      std::unordered_set<std::string> seen;
      for (const Expr* key : m.keys) {
        // Attribute keys are never compared with each other.
        if (key->is<ast::Attribute>()) continue;
        auto k = mapping_key(*key);
        if (!k) return error_at("mapping pattern keys may only match literals and attribute lookups", key->loc);
        ++check_work().name_checks;
        // Keys compare by their equality text: in {1: a, 1.0: b} both keys give "n:1", and the
        // error shows "1.0". Moving out the equality text leaves the text field for the message.
        if (!seen.insert(std::move(k->equality)).second) {
          return error_at(fmt::format("mapping pattern checks duplicate key ({})", k->text), p.loc);
        }
      }
      QM_COMPILE_TRY(each(m.patterns));
      // The rest name is bound after the subpatterns. A clash with one of their names is therefore
      // reported at the mapping.
      if (m.rest) return bind_pattern_name(m.rest->as_str(), p.loc, names);
      return {};
    }
    case PatternKind::MatchClass: {
      auto& c = p.as<ast::MatchClass>();
      std::unordered_set<std::string_view> seen;
      for (std::size_t i = 0; i < c.kwd_attrs.size(); ++i) {
        // The location falls back to the class pattern when there are fewer keyword patterns than
        // attributes.
        const Loc& at = i < c.kwd_patterns.size() ? c.kwd_patterns[i]->loc : p.loc;
        std::string_view attr = c.kwd_attrs[i].as_str();
        // The attribute of a keyword pattern is assigned as a name would be.
        if (attr == "__debug__") return error_at("cannot assign to __debug__", at);
        ++check_work().name_checks;
        if (!seen.insert(attr).second) {
          return error_at(fmt::format("attribute name repeated in class pattern: {}", attr), at);
        }
      }
      // All attributes are checked before any subpattern is visited.
      QM_COMPILE_TRY(each(c.patterns));
      return each(c.kwd_patterns);
    }
    case PatternKind::MatchStar: {
      auto& s = p.as<ast::MatchStar>();
      if (s.name) return bind_pattern_name(s.name->as_str(), p.loc, names);
      return {};
    }
    case PatternKind::MatchAs: {
      auto& a = p.as<ast::MatchAs>();
      if (a.pattern != nullptr) {
        // The inner pattern inherits the flag, so "_ as y" in a case that is not last reports the
        // wildcard.
        QM_COMPILE_TRY(visit_pattern(*a.pattern, irrefutable_allowed, names));
      } else if (!irrefutable_allowed) {
        if (!a.name) return error_at("wildcard makes remaining patterns unreachable", p.loc);
        return error_at(fmt::format("name capture '{}' makes remaining patterns unreachable", a.name->as_str()),
                        p.loc);
      }
      // The capture name is bound after the names inside the inner pattern.
      if (a.name) return bind_pattern_name(a.name->as_str(), p.loc, names);
      return {};
    }
    case PatternKind::MatchOr: {
      auto& alts = p.as<ast::MatchOr>().patterns;
      // Only the first alternative's names enter the outer names. control keeps them for
      // comparison with the others.
      PatternNames control;
      for (std::size_t i = 0; i < alts.size(); ++i) {
        PatternNames own;
        bool last = i + 1 == alts.size();
        // Only the last alternative may always match, and only if the whole or-pattern may.
        QM_COMPILE_TRY(visit_pattern(*alts[i], last && irrefutable_allowed, own));
        if (i == 0) {
          for (std::string_view n : own.order) {
            if (names.contains(n)) {
              return error_at(fmt::format("multiple assignments to name '{}' in pattern", n), alts[0]->loc);
            }
            names.add(n);
          }
          control = std::move(own);
          continue;
        }
        // The same names, in any order (each list holds a name once).
        bool same = own.order.size() == control.order.size() &&
                    std::all_of(own.order.begin(), own.order.end(), [&](std::string_view n) {
                      return control.contains(n);
                    });
        if (!same) return error_at("alternative patterns bind different names", alts[i]->loc);
      }
      return {};
    }
  }
  // This is reached only for a kind that has no case above.
  return {};
}

CompileChecker::Status CompileChecker::visit_match_cases(const NodeList<MatchCase*>& cases) {
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const MatchCase& c = *cases[i];
    PatternNames names;
    // A guarded case or the last case may always match. "case x:" followed by another case fails.
    QM_COMPILE_TRY(visit_pattern(*c.pattern, c.guard != nullptr || i + 1 == cases.size(), names));
    // Each case starts with fresh names. Its guard and body are visited only after its pattern
    // passes.
    QM_COMPILE_TRY(visit_optional(c.guard, ExprSite::Plain));
    QM_COMPILE_TRY(visit_statements(c.body));
  }
  return {};
}

}  // namespace qm
