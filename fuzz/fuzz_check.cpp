// Fuzz target: the whole check road of one file (decoding, parse, facts, every
// rule group, sort), with every code selected under the strict profile and
// small limits so that the size rules fire too. The first byte chooses the
// grammar tier; the rest are the file's bytes, given as they are (the road
// decodes them itself). A failure or a list is a normal result; a crash, a
// sanitizer report, an internal failure that leaves the road, QX000 (an
// internal failure inside the rule groups), a finding outside the text or a
// list out of order is a finding of the fuzzer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "target.hpp"
#include "engine/road/check_road.hpp"
#include "support/grammar_version.hpp"
#include "support/internal_failure.hpp"

namespace {

[[noreturn]] void finding(const char* what) { qm_fuzz::report_finding("fuzz_check", what); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return -1;
  qm::GRAMMAR_MINOR_VERSION.store(12 + data[0] % 3, std::memory_order_relaxed);
  const std::string_view raw(reinterpret_cast<const char*>(data) + 1, size - 1);
  static const qm::Settings settings{"strict", 20, 3, 5, 4, {"QX"}, {}};
  try {
    const qm::CheckResult result = qm::check_file_rules("f.py", raw, settings);
    if (!result) {
      if (result.error().message.empty()) finding("failure without a message");
      return 0;
    }
    const qm::Diagnostic* previous = nullptr;
    for (const qm::Diagnostic& d : *result) {
      if (d.code == "QX000") finding("QX000: an internal failure in the facts or the rule groups");
      if (d.line == 0 || d.column == 0) finding("finding at line or column 0");
      if (d.message.empty()) finding("finding without a message");
      if (previous && std::tie(d.line, d.column, d.code, d.message) <
                          std::tie(previous->line, previous->column, previous->code, previous->message))
        finding("findings out of order");
      previous = &d;
    }
  } catch (const qm::InternalFailure& failure) {
    finding((std::string("internal failure: ") + failure.what()).c_str());
  }
  return 0;
}
