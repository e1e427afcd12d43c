#pragma once
// Test helper: parses a source at a tier and runs what the lint road runs on it
// (future-import check, builder, analysis), on a 64 MiB stack like the
// analysis threads.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "parser/grammar/parse.hpp"
#include "parser/symtable/symbol_table.hpp"
#include "support/grammar_version.hpp"
#include "support/stack_thread.hpp"

namespace qm_test {

struct TableOutcome {
  bool parsed = false;
  std::optional<qm::SymbolTable> table;  // analysed, when everything passed
  std::optional<qm::CompileError> error;
};

// `analyse`: false stops after the builder (the table has no resolved scopes).
inline TableOutcome build_table(std::string_view source, unsigned minor, bool analyse = true) {
  TableOutcome out;
  auto run = [&] {
    qm::GRAMMAR_MINOR_VERSION.store(minor);
    auto tier = qm::tier_for_minor(minor);
    auto module = qm::parse_module_body(source);
    if (!module) return;
    out.parsed = true;
    if (auto future = qm::check_future_imports(module->body); !future) {
      out.error = future.error();
      return;
    }
    auto table = qm::build_symbol_table(module->body, qm::has_future_annotations(module->body), tier);
    if (!table) {
      out.error = table.error();
      return;
    }
    if (analyse) {
      if (auto done = qm::analyze_symbol_table(*table, tier); !done) {
        out.error = done.error();
        return;
      }
    }
    out.table = std::move(*table);
  };
  auto started = qm::run_with_stack(qm::ANALYSIS_STACK_BYTES, run);
  EXPECT_TRUE(started.has_value());
  return out;
}

}  // namespace qm_test
