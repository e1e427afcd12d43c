/*
 * Reads a str or bytes constant on the left of "%" as a printf-style format and compares it with
 * the right operand. parse_percent_format makes one pass that yields a PercentFormatSummary
 * (distinct keys, positional count, star flag) or the first fault. check_percent_format turns a
 * fault into F501 or F509; otherwise it judges the summary against the right operand through
 * substitution_count, is_sequence_display and check_dict_keys. Parsing counts characters in
 * PERCENT_FORMAT_STEPS, and dictionary keys go to the checker's steps.
 */
#include "engine/compat_pyflakes/percent_format.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "engine/compat_pyflakes/pyflakes_text.hpp"
#include "support/work_counter.hpp"

namespace qm {

namespace {

// Characters of format strings read, and keys of a dictionary operand.
WorkCounter PERCENT_FORMAT_STEPS("percent format steps");

constexpr std::string_view F501 = "'...' % ... has an invalid format string: {}.";
constexpr std::string_view F502 = "'...' % ... expected a mapping but got a sequence.";
constexpr std::string_view F503 = "'...' % ... expected a sequence but got a mapping.";
constexpr std::string_view F504 = "'...' % ... has unused named argument(s): {}.";
constexpr std::string_view F505 = "'...' % ... is missing argument(s) for placeholder(s): {}.";
constexpr std::string_view F506 = "'...' % ... mixes positional and named placeholders.";
constexpr std::string_view F507 = "'...' % ... has {} placeholder(s) but {} substitution(s).";
constexpr std::string_view F508 = "'...' % ... with * specifier requires a sequence.";
constexpr std::string_view F509 = "'...' % ... has an unsupported format character {}.";

constexpr std::string_view INCOMPLETE_FORMAT = "incomplete format";
constexpr std::string_view INCOMPLETE_KEY = "incomplete mapping key";

bool is_one_of(char32_t c, std::u32string_view set) { return set.find(c) != std::u32string_view::npos; }

// The format's code points: those of a str (surrogates replaced), or one per
// byte of a bytes constant.
std::optional<std::u32string> format_code_points(const Expr& left) {
  // Any non-constant left operand gives nothing, so check_percent_format reports nothing for it.
  const auto* c = left.get_if<ast::Constant>();
  if (c == nullptr) return std::nullopt;
  if (c->value.is_str()) return checked_str_code_points(c->value);
  if (c->value.is_bytes()) {
    std::u32string out;
    // The cast through unsigned char maps bytes 0x80 to 0xFF to code points 128 to 255 instead of
    // sign-extended values.
    for (const char b : c->value.bytes()) out.push_back(static_cast<unsigned char>(b));
    return out;
  }
  return std::nullopt;
}

// Whether the right operand is visibly a value that "%" takes for a mapping: any
// value with item access other than a tuple or a string of the format's own
// type (a dictionary, a list, their comprehensions, a call of dict, locals,
// globals or vars, a bytes constant beside a str format, a str constant beside
// a bytes format). A format without placeholders leaves such a value unused
// without an error.
bool is_taken_for_mapping(const Expr& right, bool bytes_format) {
  switch (right.kind) {
    case ExprKind::Dict:
    case ExprKind::DictComp:
    case ExprKind::List:
    case ExprKind::ListComp: return true;
    case ExprKind::Call: {
      const auto* name = right.as<ast::Call>().func->get_if<ast::Name>();
      if (name == nullptr) return false;
      const std::string_view id = name->id.as_str();
      return id == "dict" || id == "locals" || id == "globals" || id == "vars";
    }
    case ExprKind::Constant: {
      const ConstantValue& v = right.as<ast::Constant>().value;
      // A string of the other type counts as a mapping, but one of the format's own type does not:
      // b"%s" % "x" gives true, while "x" % "y" gives false.
      return bytes_format ? v.is_str() : v.is_bytes();
    }
    default: return false;
  }
}

// The number of values the right operand supplies, when the tree tells it.
std::optional<uint64_t> substitution_count(const Expr& right, uint64_t positional, bool bytes_format) {
  // A mapping-like operand with no positional placeholder supplies zero values, so "abc" % {}
  // gives 0 against 0 and no F507.
  if (positional == 0 && is_taken_for_mapping(right, bytes_format)) return 0;
  switch (right.kind) {
    case ExprKind::Dict:
    case ExprKind::Set:
    case ExprKind::List:
    case ExprKind::ListComp:
    case ExprKind::SetComp:
    case ExprKind::DictComp:
    case ExprKind::GeneratorExp:
    case ExprKind::JoinedStr:
    // Each of these is one value when placeholders are positional: "%s %s" % [1, 2] gives 1
    // against 2 and draws F507.
    case ExprKind::Constant: return 1;
    case ExprKind::Tuple: {
      const auto& elts = right.as<ast::Tuple>().elts;
      // A starred element makes the tuple's length unknown, so no count is given.
      if (std::any_of(elts.begin(), elts.end(), [](const Expr* e) { return e->is<ast::Starred>(); }))
        return std::nullopt;
      // For example, "%s %s" % (1,) gives 1 substitution against 2 placeholders.
      return elts.size();
    }
    default: break;
  }
  // Any other operand counts as one value only when no positional placeholder exists: "abc" % x
  // gives 1 against 0. With positional placeholders, its count is unknown.
  if (positional == 0) return 1;
  return std::nullopt;
}

// These are the displays that "%" can only take as a sequence; check_percent_format uses them for
// F502 when the format has named keys.
bool is_sequence_display(const Expr& e) {
  switch (e.kind) {
    case ExprKind::Set:
    case ExprKind::List:
    case ExprKind::Tuple:
    case ExprKind::ListComp:
    case ExprKind::SetComp:
    case ExprKind::GeneratorExp: return true;
    default: return false;
  }
}

// F504 and F505 against a dictionary display (no positional placeholder).
void check_dict_keys(PyflakesChecker& checker, const Loc& loc, const PercentFormatSummary& summary,
                     const ast::Dict& dict) {
  // A set holds the keys, so a repeated key counts once.
  std::unordered_set<std::u32string> keys;
  checker.steps += dict.keys.size();
  bool all_str_keys = true;
  for (const Expr* key : dict.keys) {
    // A null key is treated like a non-string key: it joins no set and marks the key set as
    // incomplete.
    const std::optional<std::u32string> text = key == nullptr ? std::nullopt : string_constant_text(*key);
    if (text) {
      keys.insert(*text);
    } else {
      all_str_keys = false;
    }
  }
  std::vector<std::u32string> unused;
  for (const std::u32string& k : keys)
    if (!summary.named.contains(k)) unused.push_back(k);
  if (!unused.empty()) push_finding(checker, "F504", loc, fmt::format(F504, sorted_joined(std::move(unused))));
  // A non-string or null key could supply any placeholder, so F505 is judged only when every key
  // is a str constant.
  if (!all_str_keys) return;
  std::vector<std::u32string> missing;
  for (const std::u32string& k : summary.named)
    if (!keys.contains(k)) missing.push_back(k);
  if (!missing.empty())
    push_finding(checker, "F505", loc, fmt::format(F505, sorted_joined(std::move(missing))));
}

}  // namespace

std::expected<PercentFormatSummary, PercentFormatError> parse_percent_format(std::u32string_view format) {
  PercentFormatSummary summary;
  WorkSteps steps(PERCENT_FORMAT_STEPS);
  const std::size_t n = format.size();
  // An incomplete-placeholder error carries text and conversion 0. An empty text instead marks an
  // unsupported conversion.
  const auto incomplete = [](std::string_view error) {
    return std::unexpected(PercentFormatError{error, 0});
  };
  std::size_t p = format.find(U'%');
  // This counts the characters skipped before the first "%", or the whole format when there is
  // none.
  steps += p == std::u32string_view::npos ? n : p;
  while (p != std::u32string_view::npos) {
    // A lone "%" at the end, as in "50%", is an incomplete format.
    if (p + 1 == n) return incomplete(INCOMPLETE_FORMAT);
    // "%%" is a literal percent that takes no value; the scan resumes after it.
    if (format[p + 1] == U'%') {
      const std::size_t from = p + 2;
      p = format.find(U'%', from);
      // The min keeps the count from wrapping when "%%" closes the format, because from then
      // equals n.
      steps += (p == std::u32string_view::npos ? n : p) - std::min(from, n) + 2;
      continue;
    }
    std::size_t i = p + 1;
    std::optional<std::u32string> key;
    // The mapping key runs to the ")" that balances the "(", so "%(a(b))s" has the key "a(b)".
    if (format[i] == U'(') {
      std::size_t depth = 1;
      std::size_t j = i + 1;
      for (; j < n; ++j) {
        ++steps;
        if (format[j] == U'(') {
          ++depth;
        } else if (format[j] == U')' && --depth == 0) {
          break;
        }
      }
      // When no ")" balances the key, as in "%(a", the parse fails with an incomplete mapping key.
      if (j >= n) return incomplete(INCOMPLETE_KEY);
      key = std::u32string(format.substr(i + 1, j - i - 1));
      i = j + 1;
    }
    while (i < n && is_one_of(format[i], U"#0- +")) ++i;
    uint64_t stars = 0;
    // A "*" width takes one value from the operand; otherwise any digits of a fixed width are
    // skipped.
    if (i < n && format[i] == U'*') {
      ++stars;
      ++i;
    } else {
      while (i < n && format[i] >= U'0' && format[i] <= U'9') ++i;
    }
    // The precision follows the same rule after a ".": either one "*" or digits.
    if (i < n && format[i] == U'.') {
      ++i;
      if (i < n && format[i] == U'*') {
        ++stars;
        ++i;
      } else {
        while (i < n && format[i] >= U'0' && format[i] <= U'9') ++i;
      }
    }
    while (i < n && is_one_of(format[i], U"hlL")) ++i;
    // A placeholder that ends after its modifiers, such as "%5", is an incomplete format.
    if (i >= n) return incomplete(INCOMPLETE_FORMAT);
    // "%q" fails with conversion q and draws F509. A "%" after modifiers, as in "%5%", passes this
    // test and is counted like any other conversion.
    if (!is_one_of(format[i], U"diouxXeEfFgGcrsab%")) return std::unexpected(PercentFormatError{{}, format[i]});
    if (key) {
      summary.named.insert(std::move(*key));
    } else {
      ++summary.positional;
    }
    // Stars add positional values even to a keyed placeholder: "%(a)*d" gives named {a} and
    // positional 1, which then draws F506.
    summary.positional += stars;
    summary.star = summary.star || stars > 0;
    steps += i + 1 - p;
    p = format.find(U'%', i + 1);
    // The characters up to the next "%" are counted with the same end guard as above.
    steps += (p == std::u32string_view::npos ? n : p) - std::min(i + 1, n);
  }
  return summary;
}

void check_percent_format(PyflakesChecker& checker, const ast::BinOp& binop) {
  const std::optional<std::u32string> format = format_code_points(*binop.left);
  if (!format) return;
  const Loc& loc = binop.loc;
  const auto parsed = parse_percent_format(*format);
  if (!parsed) {
    // An empty error text means an unsupported conversion character, reported as F509.
    if (!parsed.error().error.empty()) {
      push_finding(checker, "F501", loc, fmt::format(F501, parsed.error().error));
    } else {
      const std::u32string conversion(1, parsed.error().conversion);
      push_finding(checker, "F509", loc, fmt::format(F509, quoted_text(conversion)));
    }
    return;
  }
  const PercentFormatSummary& summary = *parsed;
  const Expr& right = *binop.right;
  if (summary.positional > 0 && !summary.named.empty()) push_finding(checker, "F506", loc, std::string(F506));
  // F502 is reported for named placeholders whose operand can only be a sequence display.
  if (!summary.named.empty() && is_sequence_display(right)) push_finding(checker, "F502", loc, std::string(F502));
  if (summary.named.empty()) {
    // The left operand is known to be a Constant here, because format_code_points accepted it.
    const bool bytes_format = binop.left->as<ast::Constant>().value.is_bytes();
    const std::optional<uint64_t> count = substitution_count(right, summary.positional, bytes_format);
    // An unknown count, such as from a starred tuple or a plain name beside positional
    // placeholders, gives no F507.
    if (count && *count != summary.positional)
      push_finding(checker, "F507", loc, fmt::format(F507, summary.positional, *count));
  }
  if (right.is<ast::Dict>() || right.is<ast::DictComp>()) {
    // A dictionary taken as a sequence needs two or more positional values to fail, because a
    // single "%s" takes the whole dictionary as one value.
    if (summary.positional >= 2) push_finding(checker, "F503", loc, std::string(F503));
    if (summary.star) push_finding(checker, "F508", loc, std::string(F508));
  }
  // Keys are compared only for a dictionary display, not a comprehension, and only when no
  // positional placeholder exists.
  if (right.is<ast::Dict>() && summary.positional == 0)
    check_dict_keys(checker, loc, summary, right.as<ast::Dict>());
}

}  // namespace qm
