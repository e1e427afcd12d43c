#pragma once
// What every rule group works on: the per-file context with the facts gathered
// once, and the fixed table of the rule groups.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/facts/bindings.hpp"
#include "engine/facts/definitions.hpp"
#include "engine/rules/type_words.hpp"
#include "engine/settings.hpp"
#include "engine/source/findings.hpp"
#include "engine/source/source_file.hpp"
#include "parser/ast/node.hpp"
#include "support/work_counter.hpp"

namespace qm {

// The rule groups' steps: the facts, lines, statements and parameters each
// group goes through, and the entries of the lists it searches.
extern WorkCounter RULE_GROUP_STEPS;

// One per file, built after the facts are gathered and handed to each rule
// group in turn. It owns its lists and tables and borrows the rest.
struct RuleContext {
  std::vector<Binding> bindings;  // sorted by (line, column, name)
  std::vector<FunctionFact> functions;
  std::vector<ClassFact> classes;
  std::vector<Violation> violations;  // appended to only by report
  const SourceFile& source;
  NodeList<Stmt*> module;
  const Settings& settings;
  ModuleConstants constants;
  TypeAliasNames type_aliases;
  // Unbuilt until a type word first needs it (type_words.cpp), then kept.
  std::optional<BuiltinShadows> builtin_shadows;
  WorkSteps steps{RULE_GROUP_STEPS};

  // Records a finding unless its code is not selected or a suppression comment
  // of its line (or of the file) covers it.
  void report(std::string_view code, uint64_t line, uint64_t column, std::string message);
  void report(std::string_view code, Position at, std::string message) {
    report(code, at.line, at.column, std::move(message));
  }
};

// A rule group: its label and its operation.
struct RuleGroup {
  std::string_view label;
  void (*run)(RuleContext&);
};

inline constexpr std::size_t RULE_GROUP_COUNT = 17;
// The rule groups, always run in this order.
extern const std::array<RuleGroup, RULE_GROUP_COUNT> RULE_GROUPS;

}  // namespace qm
