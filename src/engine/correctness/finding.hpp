#pragma once
// Where the correctness checks (the QK1xx codes) put their findings: the lint
// pass's list, each finding made at its node's position and converted by the
// file (finding_at).

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/source/lint_finding.hpp"
#include "engine/source/source_file.hpp"

namespace qm {

struct CorrectnessFindings {
  const SourceFile& source;
  std::vector<LintFinding>& list;

  void report(std::string_view code, const Loc& loc, std::string message) {
    list.push_back(finding_at(source, loc, code, std::move(message)));
  }
};

}  // namespace qm
