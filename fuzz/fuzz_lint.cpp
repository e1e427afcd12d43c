// Fuzz target: the lint road of one file (decoding, parse, compile-time checks,
// the compatibility pass, the correctness checks and the lexical binding
// checks, selection, suppression, sort), with every group selected. The first
// byte chooses the grammar tier; the rest are the file's bytes, given as they
// are (the road decodes them itself). None or a list is a normal result; a
// crash, a sanitizer report, an internal failure, a finding outside the text,
// a list out of order or holding a repeat, or a refusal beside other findings
// is a finding of the fuzzer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "target.hpp"
#include "engine/lint/lint_road.hpp"
#include "support/grammar_version.hpp"
#include "support/internal_failure.hpp"

namespace {

[[noreturn]] void finding(const char* what) { qm_fuzz::report_finding("fuzz_lint", what); }

bool known_group(std::string_view code) {
  return code.starts_with("F") || code.starts_with("E") || code.starts_with("QK");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return -1;
  qm::GRAMMAR_MINOR_VERSION.store(12 + data[0] % 3, std::memory_order_relaxed);
  const std::string_view raw(reinterpret_cast<const char*>(data) + 1, size - 1);
  static const qm::Settings settings = qm::lint_road_settings({"F", "E", "QK"}, {});
  try {
    const qm::FileResult result = qm::lint_snapshot("f.py", raw, settings);
    if (!result) return 0;
    const qm::Diagnostic* previous = nullptr;
    for (const qm::Diagnostic& d : *result) {
      if (d.code == "QX002") {
        if (result->size() != 1) finding("QX002 beside other findings");
        continue;
      }
      if (!known_group(d.code)) finding("a code of no lint group");
      if (d.line == 0 || d.column == 0) finding("finding at line or column 0");
      if (d.message.empty()) finding("finding without a message");
      if (previous) {
        const auto key = std::tie(d.line, d.column, d.code, d.message);
        const auto before = std::tie(previous->line, previous->column, previous->code, previous->message);
        if (key < before) finding("findings out of order");
        if (key == before) finding("a finding repeated");
      }
      previous = &d;
    }
  } catch (const qm::InternalFailure& failure) {
    finding((std::string("internal failure: ") + failure.what()).c_str());
  }
  return 0;
}
