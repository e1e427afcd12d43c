// Fuzz target: the parser entry of the check and lint roads, with the error
// report and, for a module, its tree dump (which walks every node) and the
// compile-time checks that follow parsing, over the
// text of source_text.hpp. A syntax error is a normal result; a crash, a
// sanitizer report, an internal failure, a hang or a result that breaks its own
// invariants is a finding.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "target.hpp"
#include "support/grammar_version.hpp"
#include "support/internal_failure.hpp"
#include "support/parse_error.hpp"
#include "parser/grammar/parse.hpp"
#include "parser/ast/dump.hpp"
#include "parser/compile/compile_checks.hpp"

namespace {

[[noreturn]] void finding(const char* what) { qm_fuzz::report_finding("fuzz_parse", what); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = qm_fuzz::source_of(data, size);
  if (!text) return -1;  // not kept in the corpus
  const std::string_view source = *text;
  try {
    auto parsed = qm::parse_module_with_comments(source);
    if (!parsed) {
      qm::SyntaxErrorReport report = qm::locate_syntax_error(parsed.error(), source);
      if (report.message.empty()) finding("syntax error without a message");
      // An offset of 0 is a real answer: the interpreters give it for errors
      // on a dedent to column 0 and at the end of the text.
      return 0;
    }
    std::uint64_t previous_end = 0;
    for (const auto& [start, end] : parsed->second) {
      if (start < previous_end || start >= end || end > source.size())
        finding("comment ranges out of order or out of the text");
      if (source[start] != '#') finding("comment range does not start at '#'");
      previous_end = end;
    }
    if (qm::dump_module(parsed->first).empty()) finding("empty tree dump");
    // The compile-time checks take every tree the parser builds; an error
    // they give is a real answer, but it must carry a message and a line.
    if (auto checked = qm::run_compile_checks(parsed->first.body); !checked) {
      if (checked.error().message.empty() || checked.error().line == 0) finding("compile error without a message or line");
    }
  } catch (const qm::InternalFailure& failure) {
    finding((std::string("internal failure: ") + failure.what()).c_str());
  }
  return 0;
}
