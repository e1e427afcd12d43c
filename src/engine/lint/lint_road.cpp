#include "engine/lint/lint_road.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <span>
#include <tuple>
#include <utility>

#include "engine/correctness/correctness.hpp"
#include "engine/lexical/lexical_bindings.hpp"
#include "engine/lint/compat_pass.hpp"
#include "engine/source/decoding.hpp"
#include "engine/source/source_file.hpp"
#include "parser/compile/compile_checks.hpp"
#include "parser/grammar/parser.hpp"
#include "support/grammar_version.hpp"
#include "support/parse_error.hpp"

namespace qm {

namespace {

// A finding that passed selection and suppression, before the sort.
struct LintViolation {
  std::string code;
  uint64_t line = 0;
  uint64_t column = 0;
  std::string message;

  bool operator==(const LintViolation&) const = default;
};

bool lint_violation_less(const LintViolation& a, const LintViolation& b) {
  return std::tie(a.line, a.column, a.code, a.message) < std::tie(b.line, b.column, b.code, b.message);
}

// The last component of a path whose components are separated by slashes or
// backslashes (empty ones and "." skipped), or nothing when there is none or
// it is "..".
std::optional<std::string_view> last_path_component(std::string_view path) {
  while (!path.empty()) {
    const std::size_t cut = path.find_last_of("/\\");
    const std::string_view last = cut == std::string_view::npos ? path : path.substr(cut + 1);
    if (last == "..") return std::nullopt;
    if (!last.empty() && last != ".") return last;
    if (cut == std::string_view::npos) break;
    path = path.substr(0, cut);
  }
  return std::nullopt;
}

// The parsed module with what the passes read beside it.
struct ParsedSnapshot {
  Module module;
  std::vector<std::pair<uint64_t, uint64_t>> comments;
  std::vector<SpannedToken> tokens;
};

std::optional<ParsedSnapshot> parse_snapshot(std::string_view text, bool want_tokens) {
  if (!want_tokens) {
    auto parsed = parse_module_with_comments(text);
    if (!parsed) {
      std::ignore = locate_syntax_error(std::move(parsed.error()), text);
      return std::nullopt;
    }
    return ParsedSnapshot{std::move(parsed->first), std::move(parsed->second), {}};
  }
  Parser parser = Parser::create(text, current_grammar_tier());
  std::vector<std::pair<uint64_t, uint64_t>> comments;
  comments.reserve(parser.comment_ranges().size());
  for (const ByteRange& r : parser.comment_ranges()) comments.emplace_back(r.start, r.end);
  std::vector<SpannedToken> tokens;
  const TokenRangeView ranges = parser.token_ranges();
  const std::span<const TokenKind> kinds = parser.token_kinds();
  const std::size_t count = std::min(ranges.size(), kinds.size());
  tokens.reserve(count);
  for (std::size_t i = 0; i < count; ++i) tokens.push_back({ranges[i].start, ranges[i].end, kinds[i]});
  auto module = std::move(parser).parse_module();
  if (!module) {
    std::ignore = locate_syntax_error(std::move(module.error()), text);
    return std::nullopt;
  }
  return ParsedSnapshot{std::move(*module), std::move(comments), std::move(tokens)};
}

// The compile-time checks one by one, keeping the analysed symbol table for
// the binding checks; nothing when the module does not compile.
std::optional<SymbolTable> compile_snapshot(NodeList<Stmt*> statements) {
  const GrammarTier tier = current_grammar_tier();
  auto future_line = check_future_imports(statements);
  if (!future_line) return std::nullopt;
  const bool future_annotations = has_future_annotations(statements);
  auto table = build_symbol_table(statements, future_annotations, tier);
  if (!table) return std::nullopt;
  // Always analysed (not only when a scope declares global or nonlocal names):
  // the binding checks read the resolved scopes.
  if (!analyze_symbol_table(*table, tier)) return std::nullopt;
  CompileChecker checker(*future_line, tier, future_annotations);
  if (!checker.visit_module(statements)) return std::nullopt;
  return std::move(*table);
}

// Collects the violations that pass selection and suppression.
class ViolationFilter {
 public:
  ViolationFilter(const Settings& settings, const SourceFile& source)
      : settings_(settings), source_(source) {}

  bool passes(std::string_view code, uint64_t line, uint64_t also_line = 0) const {
    return is_rule_selected(settings_, code) && !source_.noqa.suppresses(line, code) &&
           (also_line == 0 || !source_.noqa.suppresses(also_line, code));
  }

  void add(std::string code, uint64_t line, uint64_t column, std::string message) {
    violations_.push_back({std::move(code), line, column, std::move(message)});
  }

  std::vector<LintViolation>& violations() { return violations_; }

 private:
  const Settings& settings_;
  const SourceFile& source_;
  std::vector<LintViolation> violations_;
};

}  // namespace

Settings lint_road_settings(std::vector<std::string> select, std::vector<std::string> ignore) {
  return Settings{"standard", 79, 40, 50, 100, std::move(select), std::move(ignore)};
}

bool wants_lint_tokens(const Settings& settings) {
  static constexpr std::array<std::string_view, 4> TOKEN_CODES = {"E701", "E702", "E703", "F541"};
  return any_code_selected(settings, TOKEN_CODES);
}

bool skips_import_uses(std::string_view path) {
  const std::optional<std::string_view> last = last_path_component(path);
  if (!last) return false;
  if (*last == "__init__.py") return true;
  const std::size_t dot = last->rfind('.');
  return dot != std::string_view::npos && dot != 0 && last->substr(dot + 1) == "pyi";
}

FileResult lint_snapshot(std::string_view path, std::string_view raw, const Settings& settings) {
  // 1. Undecodable bytes: QX002 alone, beyond selection and suppression.
  const std::optional<std::string_view> decoded = decode_source(raw);
  if (!decoded) return std::vector{make_diagnostic(path, 1, 1, "QX002", std::string(QX002_MESSAGE))};
  const std::string_view text = *decoded;

  // 2. A NUL anywhere; and a coding declaration that names UTF-8 in a form the
  // interpreters refuse (they compile no such file).
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  if (find_coding_problem(raw)) return std::nullopt;

  // 3-4. Parse, with the token list when a token check is selected.
  std::optional<ParsedSnapshot> parsed = parse_snapshot(text, wants_lint_tokens(settings));
  if (!parsed) return std::nullopt;
  const NodeList<Stmt*> statements = parsed->module.body;

  // 5. Compile-time checks.
  const std::optional<SymbolTable> table = compile_snapshot(statements);
  if (!table) return std::nullopt;

  // 6. Lines and suppression comments.
  const SourceFile source = SourceFile::build(text, parsed->comments);
  ViolationFilter filter(settings, source);

  // The lexical binding report, made once: the binding checks read it, and so
  // do the style group's type comparisons. A module whose bindings are
  // unreliable gets no binding findings.
  const bool lexical_checks = is_rule_selected(settings, "QK201") || is_rule_selected(settings, "QK202");
  std::optional<LexicalReport> lexical;
  if (lexical_checks && !has_unreliable_bindings(statements)) {
    // Only an import nothing reads can be reported, so only those are looked
    // for in strings and comments.
    lexical = analyze_lexical_bindings(statements, source, parsed->comments, *table, true, true);
  }

  // 7. The compatibility pass.
  const CompatInput compat{path,   text,     statements, parsed->tokens, source, parsed->comments,
                           *table, settings, lexical ? &*lexical : nullptr};
  LintPassFindings found = check_compat_and_correctness(compat);
  for (CompatFinding& f : found.compat) {
    if (filter.passes(f.code, f.line, f.also_line)) {
      filter.add(std::move(f.code), f.line, f.column, std::move(f.message));
    }
  }

  // 8. Correctness checks (made in the same pass).
  for (CorrectnessFinding& f : found.correctness) {
    const Position at = source.position(f.loc.line, f.loc.col);
    if (filter.passes(f.code, at.line))
      filter.add(std::string(f.code), at.line, at.column, std::move(f.message));
  }

  // 9. Lexical binding checks.
  if (lexical) {
    for (const NameUse& use : lexical->uses) {
      if (use.binding_class == "unresolved" && !use.suppressed && filter.passes("QK201", use.line)) {
        filter.add("QK201", use.line, use.column, fmt::format(fmt::runtime(QK201_MESSAGE), use.name));
      }
    }
    if (!skips_import_uses(path)) {
      for (const ImportUse& import : lexical->imports) {
        if (!import.read && !import.exported && filter.passes("QK202", import.line)) {
          filter.add("QK202", import.line, import.column,
                     fmt::format(fmt::runtime(QK202_MESSAGE), import.name));
        }
      }
    }
  }

  // 10-11. Sort on every field, then drop exact repeats.
  std::vector<LintViolation>& violations = filter.violations();
  std::ranges::sort(violations, lint_violation_less);
  const auto repeats = std::ranges::unique(violations);
  violations.erase(repeats.begin(), repeats.end());

  // 12. Convert.
  std::vector<Diagnostic> diagnostics;
  diagnostics.reserve(violations.size());
  for (LintViolation& v : violations) {
    diagnostics.push_back(make_diagnostic(path, v.line, v.column, v.code, std::move(v.message)));
  }
  return diagnostics;
}

}  // namespace qm
