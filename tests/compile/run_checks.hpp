#pragma once
// Test helper: parses a source at a tier and runs run_compile_checks on it, on
// a 64 MiB stack like the analysis threads.

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "parser/compile/compile_checks.hpp"
#include "parser/grammar/parse.hpp"
#include "support/grammar_version.hpp"
#include "support/stack_thread.hpp"

namespace qm_test {

struct CheckOutcome {
  bool parsed = false;
  std::optional<qm::CompileError> error;
};

inline CheckOutcome run_checks(std::string_view source, unsigned minor) {
  CheckOutcome out;
  auto started = qm::run_with_stack(qm::ANALYSIS_STACK_BYTES, [&] {
    qm::GRAMMAR_MINOR_VERSION.store(minor);
    auto module = qm::parse_module_body(source);
    if (!module) return;
    out.parsed = true;
    if (auto r = qm::run_compile_checks(module->body); !r) out.error = r.error();
  });
  EXPECT_TRUE(started.has_value());
  return out;
}

}  // namespace qm_test
