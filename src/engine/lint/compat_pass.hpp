#pragma once
// The compatibility pass: the F (pyflakes) and E (pycodestyle) codes over one
// parsed module, in five groups that always run in the same order, each only
// when one of its codes is selected:
//   1 compound-statement token checks   E701-E703, and only with a token list
//   2 pyflakes-like checks              F50x, F52x, F541, F60x, F63x, F722, F901
//   3 scope analysis                    F40x, F81x, F82x, F84x
//   4 import prelude                    E402
//   5 style checks                      E401, E71x, E72x, E731, E74x
// An open group makes all of its codes; the lint road filters them by
// selection and suppression, sorts them and drops repeats.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/lexical/lexical_bindings.hpp"
#include "engine/settings.hpp"
#include "engine/source/lint_finding.hpp"
#include "engine/source/diagnostic.hpp"
#include "engine/source/source_file.hpp"
#include "parser/ast/node.hpp"
#include "parser/symtable/symbol_table.hpp"

namespace qm {

// The codes that open each group, tried in this order.
inline constexpr std::array<std::string_view, 3> COMPOUND_STATEMENT_CODES = {"E701", "E702", "E703"};
inline constexpr std::array<std::string_view, 23> PYFLAKES_CODES = {
    "F501", "F502", "F503", "F504", "F505", "F506", "F507", "F508", "F509", "F521", "F522", "F523",
    "F524", "F525", "F541", "F601", "F602", "F631", "F632", "F633", "F634", "F722", "F901"};
inline constexpr std::array<std::string_view, 11> SCOPE_CODES = {
    "F401", "F402", "F403", "F405", "F406", "F811", "F821", "F822", "F823", "F841", "F842"};
inline constexpr std::array<std::string_view, 1> IMPORT_PRELUDE_CODES = {"E402"};
inline constexpr std::array<std::string_view, 11> STYLE_CODES = {
    "E401", "E711", "E712", "E713", "E714", "E721", "E722", "E731", "E741", "E742", "E743"};

// Whether one of `codes` is selected: some select entry is a byte prefix of it
// and no ignore entry is.
bool any_code_selected(const Settings& settings, std::span<const std::string_view> codes);

// Which groups a call opens.
struct CompatGroups {
  bool compound_statements = false;
  bool pyflakes = false;
  bool scope = false;
  bool import_prelude = false;
  bool style = false;

  bool operator==(const CompatGroups&) const = default;
};

CompatGroups open_compat_groups(const Settings& settings, bool have_tokens);

// Everything the groups read, borrowed for the duration of the pass.
struct CompatInput {
  std::string_view path;  // as given; only its text is examined
  std::string_view text;  // the decoded text
  NodeList<Stmt*> statements;
  std::span<const SpannedToken> tokens;  // empty when the road built none
  const SourceFile& source;
  std::span<const std::pair<uint64_t, uint64_t>> comments;  // byte ranges, each from its "#"
  const SymbolTable& table;                                 // analysed
  const Settings& settings;
  // The module's resolve-only lexical report when the caller has made it
  // already; otherwise the pass makes its own when it needs one.
  const LexicalReport* lexical = nullptr;
};

// The name classes that the style checks read for E721: when E721 is selected
// and `has_type_comparison` answers true for some top-level statement, the
// lexical resolution (resolve-only) maps each read's (line, column) to its
// binding class, a later read at the same position replacing an earlier one;
// otherwise the map is empty and no resolution runs. When the caller gives the
// report, the classes are taken from it without looking for a candidate: the
// style checks only ever read the class of an operand that such a comparison
// holds, so without one the classes go unread either way.
template <class NameClasses>
NameClasses name_classes_for_style(const CompatInput& input, bool (*has_type_comparison)(const Stmt&)) {
  NameClasses classes;
  if (!is_rule_selected(input.settings, "E721")) return classes;
  std::optional<LexicalReport> own;
  if (input.lexical == nullptr) {
    bool candidate = false;
    for (const Stmt* statement : input.statements) {
      if (has_type_comparison(*statement)) {
        candidate = true;
        break;
      }
    }
    if (!candidate) return classes;
    own = analyze_lexical_bindings(input.statements, input.source, input.comments, input.table, true);
  }
  const LexicalReport& report = input.lexical != nullptr ? *input.lexical : *own;
  if constexpr (requires { classes.reserve(report.uses.size()); }) classes.reserve(report.uses.size());
  for (const NameUse& use : report.uses) classes.insert_or_assign({use.line, use.column}, use.binding_class);
  return classes;
}

// Every finding of the open groups, group by group, each group's in the order
// it made them, then every finding of the correctness checks over the module
// (check_unreachable over its body, then CorrectnessVisit over every node). The
// node checks of the pyflakes and style groups, the correctness checks and the
// scope group's pre-pass share one walk of the tree.
std::vector<LintFinding> check_compat_and_correctness(const CompatInput& input);

}  // namespace qm
