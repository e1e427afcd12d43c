/*
 * Checks a str constant's .format(...) call against the replacement fields of its template.
 * parse_format_string splits a template into field names and format specs, or returns the first
 * error text. field_usage parses each spec once more and classifies every field name, failing when
 * a spec is nested two deep. check_format_call compares the resulting automatic count, indices and
 * names with the call's positional and keyword arguments for F521 to F525.
 */
#include "engine/compat_pyflakes/str_format.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "engine/compat_pyflakes/pyflakes_text.hpp"
#include "parser/literals/unicode.hpp"
#include "support/work_counter.hpp"

namespace qm {

namespace {

// Characters of format strings read.
WorkCounter STR_FORMAT_STEPS("str.format steps");

constexpr std::string_view F521 = "'...'.format(...) has an invalid format string: {}.";
constexpr std::string_view F522 = "'...'.format(...) has unused named argument(s): {}.";
constexpr std::string_view F523 = "'...'.format(...) has unused positional argument(s): {}.";
constexpr std::string_view F524 = "'...'.format(...) is missing argument(s) for placeholder(s): {}.";
constexpr std::string_view F525 = "'...'.format(...) mixes automatic and manual numbering.";

constexpr std::string_view SINGLE_CLOSE = "Single '}' encountered in format string";
constexpr std::string_view SINGLE_OPEN = "Single '{' encountered in format string";
constexpr std::string_view BRACE_IN_NAME = "unexpected '{' in field name";
constexpr std::string_view NAME_TO_END = "expected '}' before end of string";
constexpr std::string_view CONVERSION_AT_END = "end of string while looking for conversion specifier";
constexpr std::string_view COLON_AFTER_CONVERSION = "expected ':' after conversion specifier";
constexpr std::string_view UNMATCHED_IN_SPEC = "unmatched '{' in format spec";
constexpr std::string_view MAX_RECURSION = "Max string recursion exceeded";

// Adds a field name to the usage by its argument name (the text before the
// first "." or "["): empty counts as automatic, ASCII digits that fit 64 bits as
// an index, anything else as a name.
void classify(FormatFieldUsage& usage, std::u32string_view field_name) {
  // When neither "." nor "[" occurs, both finds are npos and the whole name is kept. For example,
  // "0.real" gives "0" and "a[1]" gives "a".
  const std::u32string_view arg = field_name.substr(0, std::min(field_name.find(U'.'), field_name.find(U'[')));
  if (arg.empty()) {
    ++usage.auto_count;
    return;
  }
  uint64_t value = 0;
  bool index = true;
  for (const char32_t c : arg) {
    // The guard stops value * 10 + digit from overflowing: "18446744073709551616" fails at its
    // last digit and becomes a name. "01" is still the index 1.
    if (c < U'0' || c > U'9' || value > (UINT64_MAX - (c - U'0')) / 10) {
      index = false;
      break;
    }
    value = value * 10 + (c - U'0');
  }
  if (index) {
    usage.indices.insert(value);
  } else {
    usage.names.emplace(arg);
  }
}

// The fields of the template and of their format specs, or the error text
// that ends the check.
std::expected<FormatFieldUsage, std::string_view> field_usage(std::u32string_view format) {
  const auto fields = parse_format_string(format);
  if (!fields) return std::unexpected(fields.error());
  FormatFieldUsage usage;
  for (const FormatField& field : *fields) {
    classify(usage, field.field_name);
    // A field without a spec has no nested fields to classify.
    if (field.format_spec.empty()) continue;
    const auto nested = parse_format_string(field.format_spec);
    if (!nested) return std::unexpected(nested.error());
    for (const FormatField& inner : *nested) {
      // A nested field may not carry braces in its own spec: "{:{:{}}}" has the spec "{:{}}",
      // whose field has the spec "{}", so it fails.
      if (inner.format_spec.find(U'{') != std::u32string_view::npos) return std::unexpected(MAX_RECURSION);
      classify(usage, inner.field_name);
    }
  }
  return usage;
}

// Indices become code point strings so that sorted_joined can list them. The sort is textual, so
// "10" comes before "2".
std::u32string decimal(uint64_t value) {
  std::u32string out;
  for (const char c : std::to_string(value)) out.push_back(static_cast<char32_t>(c));
  return out;
}

}  // namespace

std::expected<std::vector<FormatField>, std::string_view> parse_format_string(std::u32string_view format) {
  std::vector<FormatField> fields;
  WorkSteps steps(STR_FORMAT_STEPS);
  const std::size_t n = format.size();
  std::size_t p = 0;
  // Reads a format spec from `from`: up to the closing brace that balances the
  // field's opening one; the scan goes on after it.
  const auto read_spec = [&](std::size_t from, std::u32string_view name) -> std::optional<std::string_view> {
    std::size_t depth = 1;
    for (std::size_t i = from; i < n; ++i) {
      ++steps;
      if (format[i] == U'{') {
        ++depth;
      } else if (format[i] == U'}' && --depth == 0) {
        // Field names and specs are views into format, so the template must outlive the returned
        // fields.
        fields.push_back({name, format.substr(from, i - from)});
        p = i + 1;
        return std::nullopt;
      }
    }
    return UNMATCHED_IN_SPEC;
  };
  while (true) {
    const std::size_t at = format.find_first_of(U"{}", p);
    // This counts the characters up to the brace found, plus the brace itself.
    steps += (at == std::u32string_view::npos ? n : at) - std::min(p, n) + 1;
    if (at == std::u32string_view::npos) return fields;
    const char32_t c = format[at];
    const std::size_t j = at + 1;
    // A "}" outside a field must be doubled, so "a}b" fails.
    if (c == U'}' && (j == n || format[j] != U'}')) return std::unexpected(SINGLE_CLOSE);
    if (c == U'{' && j == n) return std::unexpected(SINGLE_OPEN);
    // "{{" or "}}" is a literal brace. For a "}", the test above has already ensured it is
    // doubled.
    if (format[j] == c) {
      p = j + 1;
      continue;
    }
    std::size_t i = j;
    while (i < n) {
      ++steps;
      const char32_t d = format[i];
      // A "{" inside a field name, as in "{a{", is an error.
      if (d == U'{') return std::unexpected(BRACE_IN_NAME);
      if (d == U'}' || d == U':' || d == U'!') break;
      // Bracketed text is skipped whole, so "{a[:]}" has the name "a[:]". An unclosed "[" runs to
      // the end and gives NAME_TO_END.
      if (d == U'[') {
        const std::size_t close = format.find(U']', i + 1);
        steps += (close == std::u32string_view::npos ? n : close) - i;
        if (close == std::u32string_view::npos) {
          i = n;
          break;
        }
        i = close;
      }
      ++i;
    }
    if (i >= n) return std::unexpected(NAME_TO_END);
    const std::u32string_view name = format.substr(j, i - j);
    if (format[i] == U'}') {
      fields.push_back({name, {}});
      p = i + 1;
      continue;
    }
    std::size_t spec_from = i + 1;
    // The conversion character is not checked. It must be followed by "}" or ":", so "{!r" fails
    // with UNMATCHED_IN_SPEC and "{!" with CONVERSION_AT_END.
    if (format[i] == U'!') {
      if (i + 1 == n) return std::unexpected(CONVERSION_AT_END);
      const std::size_t after = i + 2;
      if (after == n) return std::unexpected(UNMATCHED_IN_SPEC);
      if (format[after] == U'}') {
        fields.push_back({name, {}});
        p = after + 1;
        continue;
      }
      if (format[after] != U':') return std::unexpected(COLON_AFTER_CONVERSION);
      spec_from = after + 1;
    }
    // read_spec returns nothing on success, having already pushed the field and moved p past its
    // closing brace.
    if (const auto error = read_spec(spec_from, name)) return std::unexpected(*error);
  }
}

void check_format_call(PyflakesChecker& checker, const Loc& loc, const Expr& func, NodeList<Expr*> args,
                       NodeList<Keyword*> keywords) {
  const auto* attribute = func.get_if<ast::Attribute>();
  // Only a method named format on a str constant is checked; the check ignores everything else.
  if (attribute == nullptr || attribute->attr.as_str() != "format") return;
  const std::optional<std::u32string> format = string_constant_text(*attribute->value);
  if (!format) return;
  const auto usage_or_error = field_usage(*format);
  if (!usage_or_error) {
    push_finding(checker, "F521", loc, fmt::format(F521, usage_or_error.error()));
    return;
  }
  const FormatFieldUsage& usage = *usage_or_error;
  // F525 needs both automatic and numbered fields; named fields do not count toward it.
  if (usage.auto_count > 0 && !usage.indices.empty()) push_finding(checker, "F525", loc, std::string(F525));
  // An index is used when automatic fields reach it or a field names it: "{} {}" uses 0 and 1.
  const auto used = [&](uint64_t index) { return index < usage.auto_count || usage.indices.contains(index); };

  bool has_double_star = false;
  std::unordered_set<std::u32string> keyword_names;
  std::vector<std::u32string> unused_names;
  for (const Keyword* k : keywords) {
    // A keyword with no name sets has_double_star. This skips F524, but the named keywords are
    // still judged for F522.
    if (!k->arg) {
      has_double_star = true;
      continue;
    }
    // Keyword names are UTF-8; they are converted so they can be compared with the template's code
    // point names.
    std::u32string name = utf8_to_code_points(k->arg->as_str());
    if (!usage.names.contains(name)) unused_names.push_back(name);
    keyword_names.insert(std::move(name));
  }
  if (!unused_names.empty())
    push_finding(checker, "F522", loc, fmt::format(F522, sorted_joined(std::move(unused_names))));

  // An argument after a "*" argument has an index that depends on the length
  // of what is unpacked: only those before the first one are judged.
  bool has_starred = false;
  std::string unused_positions;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i]->is<ast::Starred>()) {
      has_starred = true;
      break;
    }
    if (used(i)) continue;
    if (!unused_positions.empty()) unused_positions += ", ";
    unused_positions += std::to_string(i);
  }
  if (!unused_positions.empty()) push_finding(checker, "F523", loc, fmt::format(F523, unused_positions));

  if (has_starred || has_double_star) return;
  const uint64_t given = args.size();
  std::vector<std::u32string> missing_indices;
  // Automatic fields beyond the given arguments are missing: "{} {}".format(1) lacks "1".
  for (uint64_t i = given; i < usage.auto_count; ++i) missing_indices.push_back(decimal(i));
  for (const uint64_t i : usage.indices)
    if (i >= given && i >= usage.auto_count) missing_indices.push_back(decimal(i));
  std::vector<std::u32string> missing_names;
  for (const std::u32string& name : usage.names)
    if (!keyword_names.contains(name)) missing_names.push_back(name);
  if (missing_indices.empty() && missing_names.empty()) return;
  // Missing indices come first, then names, each group sorted on its own.
  std::string missing = sorted_joined(std::move(missing_indices));
  if (!missing_names.empty()) {
    if (!missing.empty()) missing += ", ";
    missing += sorted_joined(std::move(missing_names));
  }
  push_finding(checker, "F524", loc, fmt::format(F524, missing));
}

}  // namespace qm
