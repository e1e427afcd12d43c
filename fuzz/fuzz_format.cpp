// Fuzz target: the formatter's entry over the text of source_text.hpp, with a
// width (or none) and the hug flag chosen from the first byte and the input's
// size (so that the mutations of any seed try them all). A refusal or a
// failure is a normal result. A formatted text must pass the three proofs,
// checked here on their own: it parses and passes the compile-time checks,
// its tree dumps to the same text as the input's, and it holds the same string
// and comment tokens, which the interpreter's tokenize module reads wherever
// it read the input's; and it must be stable: formatted again with the same
// settings, it comes back unchanged. Anything else, a crash, a sanitizer report
// or an internal failure is a finding.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "target.hpp"
#include "engine/format/format_source.hpp"
#include "engine/format/format_tokens.hpp"
#include "engine/format/tokenize_reading.hpp"
#include "parser/ast/dump.hpp"
#include "parser/grammar/parse.hpp"
#include "support/internal_failure.hpp"

namespace {

[[noreturn]] void finding(const char* what) { qm_fuzz::report_finding("fuzz_format", what); }

std::string literals_text(const qm::FormatTokens& tokens) {
  std::string out;
  for (const auto& [kind, text] : qm::literal_and_comment_tokens(tokens.tokens)) {
    out += static_cast<char>(kind);
    out += std::to_string(text.size()) + ":";
    out += text;
  }
  return out;
}

// What the interpreter's tokenize module makes of a text, whose
// newline-normalised copy has the tokens.
qm::TokenizeReading tokenize_reading(std::string_view text, const qm::FormatTokens& tokens) {
  qm::TokenizeReader reader(text);
  for (const qm::FormatToken& t : tokens.tokens) reader.token(t);
  return reader.finish();
}

void check_proofs(std::string_view input, std::string_view output) {
  const std::string before = qm::normalize_newlines(input);
  const std::string after = qm::normalize_newlines(output);
  auto result_module = qm::parse_for_check(after);
  if (!result_module) finding("a formatted text that does not parse or compile");
  auto input_module = qm::parse_module_with_comments(before);
  if (!input_module) finding("formatted an input that does not parse");
  if (qm::dump_module(result_module->body) != qm::dump_module(input_module->first.body))
    finding("a formatted text whose tree differs from the input's");
  auto tokens_before = qm::tokenize_for_format(before);
  auto tokens_after = qm::tokenize_for_format(after);
  if (!tokens_before || !tokens_after) finding("a formatted text, or its input, that does not tokenize");
  if (literals_text(*tokens_before) != literals_text(*tokens_after))
    finding("a formatted text whose string or comment tokens differ from the input's");
  if (!qm::tokenize_reads_as_before(tokenize_reading(input, *tokens_before), tokenize_reading(output, *tokens_after)))
    finding("a formatted text that the interpreter's tokenize module refuses, of an input that it reads");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = qm_fuzz::source_of(data, size);
  if (!text) return -1;  // not kept in the corpus
  const qm_fuzz::FormatChoice choice = qm_fuzz::format_choice(data, size);
  try {
    const qm::FormatResult first = qm::format_source(*text, choice.width, choice.hug);
    if (const auto* refused = std::get_if<qm::Refused>(&first)) {
      if (refused->message.empty()) finding("a refusal without a message");
      return 0;
    }
    if (const auto* failed = std::get_if<qm::Failed>(&first)) {
      if (failed->message.empty() || failed->line == 0) finding("a failure without a message or line");
      return 0;
    }
    const std::string& formatted = std::get<qm::Formatted>(first).text;
    check_proofs(*text, formatted);
    const qm::FormatResult second = qm::format_source(formatted, choice.width, choice.hug);
    const auto* again = std::get_if<qm::Formatted>(&second);
    if (!again) finding("a formatted text that is not formatted again");
    if (again->text != formatted) finding("a formatted text that changes when formatted again");
  } catch (const qm::InternalFailure& failure) {
    finding((std::string("internal failure: ") + failure.what()).c_str());
  }
  return 0;
}
