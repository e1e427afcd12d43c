#pragma once
// The syntax-tree style checks of the lint road: multiple imports on one line
// (E401), comparisons with None, True and False (E711, E712), negated membership
// and identity tests (E713, E714), type comparisons (E721), bare except clauses
// (E722), lambdas assigned to names (E731) and ambiguous names l, O and I
// (E741 bindings, E742 classes, E743 functions).

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/compat_pycodestyle/type_comparison.hpp"
#include "engine/source/lint_finding.hpp"
#include "engine/source/source_file.hpp"
#include "parser/ast/node.hpp"
#include "support/work_counter.hpp"

namespace qm {

// The binding class of each resolved name use, keyed by the use's (line,
// 1-based character column); "builtin_or_implicit" for a use that no binding
// of the module reaches. Empty when the lexical resolution did not run. Filled
// in walk order, a later entry at the same position replacing an earlier one;
// kept as a flat list that is sorted on the first lookup.
class NameClasses {
 public:
  using Key = std::pair<uint64_t, uint64_t>;

  NameClasses() = default;
  NameClasses(std::initializer_list<std::pair<Key, std::string_view>> entries);

  void reserve(std::size_t n) { entries_.reserve(n); }
  void insert_or_assign(Key at, std::string_view binding_class);
  bool empty() const { return entries_.empty(); }
  // The class at the position, if any.
  std::optional<std::string_view> find(Key at) const;

 private:
  struct Entry {
    Key at;
    std::string_view binding_class;
  };
  mutable std::vector<Entry> entries_;
  mutable bool sorted_ = true;
};

// The checks' steps: statements, expressions, handlers and parameters visited.
extern WorkCounter STYLE_CHECK_STEPS;

// The context of one run of the style checks over a module.
struct StyleChecker {
  std::vector<LintFinding> findings;
  const SourceFile* source = nullptr;
  NameClasses name_classes;
  NodeList<Stmt*> module;
  std::optional<NameSet> bound_names;  // module_bound_names of `module`, on first need
  WorkSteps steps{STYLE_CHECK_STEPS};

  StyleChecker(const SourceFile& file, NodeList<Stmt*> stmts, NameClasses classes)
      : source(&file), name_classes(std::move(classes)), module(stmts) {}
};

// The checks of one node, its children left to the walk: a visit for a
// SharedWalk (parser/ast/shared_walk.hpp), for walks that share their descent
// with other passes.
class StyleVisit {
 public:
  explicit StyleVisit(StyleChecker& checker) : checker_(checker) {}
  void enter(const Stmt& s);
  void enter(const ExceptHandler& h);
  void enter(const Arg& a);
  void enter(const Expr& e);

 private:
  StyleChecker& checker_;
};

// Whether the expression stands for a built-in type that the module has not
// rebound at that place: a built-in type name, or a call of type.
bool is_type_operand(StyleChecker& checker, const Expr& expr);

}  // namespace qm
