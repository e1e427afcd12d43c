#pragma once
// The findings of one file, for every road: the record of a finding that has
// passed selection and suppression, the filter that decides it, and the sorted
// diagnostics made of them.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/settings.hpp"
#include "engine/source/diagnostic.hpp"
#include "engine/source/lint_finding.hpp"
#include "engine/source/source_file.hpp"

namespace qm {

// A finding that has passed selection and suppression.
struct Violation {
  std::string code;
  uint64_t line = 0;    // 1-based
  uint64_t column = 0;  // 1-based, in characters
  std::string message;

  bool operator==(const Violation&) const = default;
};

// Whether a finding is reported: its code is selected and no suppression
// comment of its line (or of the file) covers it, nor one of `also_line` when
// that is not 0.
bool finding_passes(const Settings& settings, const SourceFile& source, std::string_view code, uint64_t line,
                    uint64_t also_line = 0);

// The violations of one file, gathered through finding_passes.
class FindingFilter {
 public:
  FindingFilter(const Settings& settings, const SourceFile& source) : settings_(settings), source_(source) {}

  bool passes(std::string_view code, uint64_t line, uint64_t also_line = 0) const {
    return finding_passes(settings_, source_, code, line, also_line);
  }

  // Adds a finding that passed.
  void add(std::string code, uint64_t line, uint64_t column, std::string message) {
    violations_.push_back({std::move(code), line, column, std::move(message)});
  }

  // Adds a finding of the lint road's checks when it passes, its also_line
  // included.
  void keep(LintFinding&& f) {
    if (passes(f.code, f.line, f.also_line)) add(std::move(f.code), f.line, f.column, std::move(f.message));
  }

  std::vector<Violation>& violations() { return violations_; }

 private:
  const Settings& settings_;
  const SourceFile& source_;
  std::vector<Violation> violations_;
};

// Whether findings that are equal in every field are reported once.
enum class Repeats : std::uint8_t { Keep, Drop };

// The file's diagnostics: the violations sorted on every field (line, column,
// code, message), so that equal keys are identical records, repeats dropped
// when asked, each converted with the path.
std::vector<Diagnostic> sorted_diagnostics(std::string_view path, std::vector<Violation>&& violations,
                                           Repeats repeats);

}  // namespace qm
