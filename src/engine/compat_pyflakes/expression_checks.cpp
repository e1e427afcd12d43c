#include "engine/compat_pyflakes/expression_checks.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>

#include "engine/compat_pyflakes/percent_format.hpp"
#include "engine/compat_pyflakes/pyflakes_text.hpp"
#include "engine/compat_pyflakes/str_format.hpp"
#include "engine/correctness/literal_keys.hpp"
#include "parser/ast/key_text.hpp"

namespace qm {

namespace {

constexpr std::string_view F541 = "f-string without any placeholders.";
constexpr std::string_view F601 = "Dictionary key literal repeated.";
constexpr std::string_view F602 = "Dictionary key '{}' repeated.";
constexpr std::string_view F632 = "Use == or != to compare literals, not 'is'.";
constexpr std::string_view F633 = "Use of >> is invalid with print function.";

// An element of a literal tuple: any constant, or a tuple of such elements.
bool is_literal_element(const Expr& e) {
  if (e.is<ast::Constant>()) return true;
  const auto* t = e.get_if<ast::Tuple>();
  return t != nullptr &&
         std::all_of(t->elts.begin(), t->elts.end(), [](const Expr* x) { return is_literal_element(*x); });
}

// An operand whose identity is a fresh object: a display, a comprehension other
// than a generator, a str, bytes or number constant, or a tuple of constants.
bool is_literal_like(const Expr& e) {
  switch (e.kind) {
    case ExprKind::Dict:
    case ExprKind::Set:
    case ExprKind::List:
    case ExprKind::ListComp:
    case ExprKind::SetComp:
    case ExprKind::DictComp: return true;
    case ExprKind::Constant: {
      const ConstantValue& v = e.as<ast::Constant>().value;
      return v.is_str() || v.is_bytes() || v.is_int() || v.is_float() || v.is_complex();
    }
    case ExprKind::Tuple: return is_literal_element(e);
    default: return false;
  }
}

[[gnu::noinline]] void check_identity_comparison(PyflakesChecker& checker, const ast::Compare& compare) {
  checker.steps += compare.ops.size();
  for (std::size_t i = 0; i < compare.ops.size() && i < compare.comparators.size(); ++i) {
    if (compare.ops[i] != CmpOperator::Is && compare.ops[i] != CmpOperator::IsNot) continue;
    const Expr& lhs = i == 0 ? *compare.left : *compare.comparators[i - 1];
    const Expr& rhs = *compare.comparators[i];
    if (is_literal_like(lhs) || is_literal_like(rhs)) push_finding(checker, "F632", compare.loc, std::string(F632));
  }
}

struct LiteralKeyHash {
  std::size_t operator()(const LiteralKey& k) const { return hash_literal_key(k); }
};

// The value of an f-string without replacement fields (f'a' is the str 'a').
std::optional<LiteralKey> plain_fstring_key(const Expr& e) {
  const auto* joined = e.get_if<ast::JoinedStr>();
  if (joined == nullptr) return std::nullopt;
  LiteralKey::Str text;
  for (const Expr* part : joined->values) {
    const auto* c = part->get_if<ast::Constant>();
    if (c == nullptr || !c->value.is_str()) return std::nullopt;
    text.code_points += std::get<LiteralKey::Str>(constant_literal_key(c->value, false).value).code_points;
  }
  return LiteralKey{std::move(text)};
}

// Literal keys are compared by value, as the dictionary compares them (1, 1.0
// and True are one key, and so are 'a' and f'a': the display keeps one entry
// for them); any other key by its structure and names.
[[gnu::noinline]] void check_repeated_keys(PyflakesChecker& checker, const ast::Dict& dict) {
  std::unordered_set<LiteralKey, LiteralKeyHash> values;
  std::unordered_set<std::string> structures;
  checker.steps += dict.keys.size();
  for (const Expr* key : dict.keys) {
    if (key == nullptr) continue;
    const bool literal = is_literal_key(*key);
    std::optional<LiteralKey> value = literal ? std::optional(literal_key_of(*key)) : plain_fstring_key(*key);
    const bool added =
        value ? values.insert(std::move(*value)).second : structures.insert(dictionary_key_text(*key)).second;
    if (added) continue;
    switch (key->kind) {
      case ExprKind::UnaryOp:  // a signed number (-1 and -1.0 are one key); -x is no literal
        if (literal) push_finding(checker, "F601", key->loc, std::string(F601));
        break;
      case ExprKind::JoinedStr:
      case ExprKind::Constant:
      case ExprKind::Tuple: push_finding(checker, "F601", key->loc, std::string(F601)); break;
      case ExprKind::Name:
        push_finding(checker, "F602", key->loc, fmt::format(F602, key->as<ast::Name>().id.as_str()));
        break;
      default: break;
    }
  }
}

// The byte offset of a node position: the start of its line plus its column;
// a line past the last one starts at the end of the text; capped at the end.
uint64_t byte_offset(const SourceFile& source, uint32_t line, uint32_t col) {
  const uint64_t length = source.text.size();
  const uint64_t start =
      line >= 1 && line - 1 < source.line_starts.size() ? source.line_starts[line - 1] : length;
  return std::min(start + col, length);
}

[[gnu::noinline]] void check_placeholders(PyflakesChecker& checker, const ast::JoinedStr& joined) {
  if (checker.format_spec_nodes.contains(&joined)) return;
  if (std::any_of(joined.values.begin(), joined.values.end(),
                  [](const Expr* v) { return v->is<ast::FormattedValue>(); }))
    return;
  const uint64_t start = byte_offset(checker.source, joined.loc.line, joined.loc.col);
  const uint64_t end = byte_offset(checker.source, joined.loc.end_line, joined.loc.end_col);
  const auto first = std::lower_bound(checker.tokens.begin(), checker.tokens.end(), start,
                                      [](const SpannedToken& t, uint64_t at) { return t.start < at; });
  for (auto t = first; t != checker.tokens.end() && t->start < end; ++t) {
    ++checker.steps;
    if (t->kind != TokenKind::FStringStart) continue;
    const Position at = checker.source.offset_to_position(t->start);
    checker.findings.push_back(finding_at(at, "F541", std::string(F541)));
  }
}

}  // namespace

void check_expression_node(PyflakesChecker& checker, const Expr& e) {
  ++checker.steps;
  switch (e.kind) {
    case ExprKind::BinOp: {
      const auto& b = e.as<ast::BinOp>();
      if (b.op == BinaryOperator::Mod) {
        check_percent_format(checker, b);
      } else if (b.op == BinaryOperator::RShift) {
        const auto* name = b.left->get_if<ast::Name>();
        if (name != nullptr && name->id.as_str() == "print")
          push_finding(checker, "F633", name->loc, std::string(F633));
      }
      break;
    }
    case ExprKind::Dict: check_repeated_keys(checker, e.as<ast::Dict>()); break;
    case ExprKind::Compare: check_identity_comparison(checker, e.as<ast::Compare>()); break;
    case ExprKind::Call: {
      const auto& c = e.as<ast::Call>();
      check_format_call(checker, c.loc, *c.func, c.args, c.keywords);
      break;
    }
    case ExprKind::FormattedValue:
      if (const Expr* spec = e.as<ast::FormattedValue>().format_spec) checker.format_spec_nodes.insert(spec);
      break;
    case ExprKind::JoinedStr: check_placeholders(checker, e.as<ast::JoinedStr>()); break;
    default: break;
  }
}

}  // namespace qm
