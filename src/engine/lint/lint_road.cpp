#include "engine/lint/lint_road.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <span>
#include <tuple>
#include <utility>

#include "engine/lexical/lexical_bindings.hpp"
#include "engine/lint/compat_pass.hpp"
#include "engine/source/findings.hpp"
#include "engine/source/front_end.hpp"
#include "engine/source/source_file.hpp"

namespace qm {

namespace {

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
  // 1-5. Decoding, the parse (with the token list when a token check is
  // selected) and the compile-time checks, keeping the analysed symbol table
  // for the binding checks. Undecodable bytes: QX002 alone, beyond selection
  // and suppression. Any other file the interpreters do not compile (a NUL, a
  // coding declaration naming UTF-8 in a form they refuse) is theirs to report.
  auto parsed = read_source(raw, {.tokens = wants_lint_tokens(settings), .keep_table = true});
  if (!parsed) {
    if (parsed.error().step != FrontStep::Decoding) return std::nullopt;
    return std::vector{make_diagnostic(path, 1, 1, "QX002", std::string(QX002_MESSAGE))};
  }
  const std::string_view text = parsed->text;
  const NodeList<Stmt*> statements = parsed->module.body;
  const std::optional<SymbolTable>& table = parsed->table;

  // 6. Lines and suppression comments.
  const SourceFile source = SourceFile::build(text, parsed->comments);
  FindingFilter filter(settings, source);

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

  // 7-8. The compatibility pass and the correctness checks, in one walk.
  const CompatInput compat{path,   text,     statements, parsed->tokens, source, parsed->comments,
                           *table, settings, lexical ? &*lexical : nullptr};
  for (LintFinding& f : check_compat_and_correctness(compat)) filter.keep(std::move(f));

  // 9. Lexical binding checks.
  if (lexical) {
    for (const NameUse& use : lexical->uses) {
      if (use.binding_class == "unresolved" && !use.suppressed && filter.passes("QK201", use.line)) {
        filter.add("QK201", use.line, use.column, fmt::format(QK201_MESSAGE, use.name));
      }
    }
    if (!skips_import_uses(path)) {
      for (const ImportUse& import : lexical->imports) {
        if (!import.read && !import.exported && filter.passes("QK202", import.line)) {
          filter.add("QK202", import.line, import.column,
                     fmt::format(QK202_MESSAGE, import.name));
        }
      }
    }
  }

  // 10-12. Sorted on every field, exact repeats dropped, and converted.
  return sorted_diagnostics(path, std::move(filter.violations()), Repeats::Drop);
}

}  // namespace qm
