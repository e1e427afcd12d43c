// Fuzz target: the formatter's token list, over the text of source_text.hpp. A
// lexical error is a normal result; a crash, a sanitizer report, an internal
// failure or a token list that breaks its own invariants is a finding.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "target.hpp"
#include "support/grammar_version.hpp"
#include "support/internal_failure.hpp"
#include "lexer/lexer.hpp"

namespace {

[[noreturn]] void finding(const char* what) { qm_fuzz::report_finding("fuzz_tokenize", what); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = qm_fuzz::source_of(data, size);
  if (!text) return -1;  // not kept in the corpus
  const std::string_view source = *text;
  try {
    auto tokens = qm::tokenize(source);
    if (!tokens) {
      if (tokens.error().message.empty()) finding("lexical error without a message");
      return 0;
    }
    if (tokens->empty() || tokens->back().kind != qm::TokenKind::EndOfFile)
      finding("token list does not end with EndOfFile");
    std::uint64_t previous_start = 0;
    for (const qm::Token& token : *tokens) {
      if (token.start > token.end || token.end > source.size()) finding("token range out of the text");
      if (token.start < previous_start) finding("token starts go backwards");
      previous_start = token.start;
      (void)qm::token_text(token, source);  // checks character boundaries itself
    }
  } catch (const qm::InternalFailure& failure) {
    finding((std::string("internal failure: ") + failure.what()).c_str());
  }
  return 0;
}
