// Fuzz target: the document entry of format_text with a notebook, over the
// bytes after the first (the notebook's JSON text, given as it is). The first
// byte chooses the grammar tier, and with the input's size the width and the
// hug flag, as in fuzz_format. No result is a normal outcome. A result must be
// a JSON document that the notebook reader reads, with as many code cells, and
// whose bytes outside the code cells' sources are the input's bytes, unchanged.
// Anything else, a crash, a sanitizer report or an internal failure is a
// finding.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "target.hpp"
#include "engine/notebook/format_document.hpp"
#include "engine/notebook/json_reader.hpp"
#include "support/grammar_version.hpp"
#include "support/internal_failure.hpp"

namespace {

[[noreturn]] void finding(const char* what) { qm_fuzz::report_finding("fuzz_notebook", what); }

bool is_code_cell(const qm::JsonValue& cell) {
  const qm::JsonValue* type = cell.member("cell_type");
  return type != nullptr && type->kind == qm::JsonKind::String && type->text == "code";
}

// The text between the code cells' sources: before the first, between each
// two, after the last (a code cell's source is the first span recorded for
// its index).
std::vector<std::string_view> outside_code_sources(std::string_view text, const qm::JsonDocument& document) {
  const qm::JsonValue* cells = document.root.member("cells");
  if (cells == nullptr || cells->kind != qm::JsonKind::Array) finding("a result without a cell array");
  std::vector<qm::SourceSpan> code;
  for (std::size_t j = 0; j < cells->elements.size(); ++j) {
    if (!is_code_cell(cells->elements[j])) continue;
    const auto span = std::ranges::find(document.spans, j, &qm::SourceSpan::cell);
    if (span != document.spans.end()) code.push_back(*span);
  }
  std::ranges::sort(code, {}, &qm::SourceSpan::start);
  std::vector<std::string_view> pieces;
  std::uint64_t from = 0;
  for (const qm::SourceSpan& s : code) {
    if (s.start < from || s.end > text.size()) finding("source spans that overlap or leave the text");
    pieces.push_back(text.substr(from, s.start - from));
    from = s.end;
  }
  pieces.push_back(text.substr(from));
  return pieces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return -1;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (!qm_fuzz::valid_utf8(input)) return -1;  // format_text is given text, never other bytes
  qm::GRAMMAR_MINOR_VERSION.store(12 + data[0] % 3, std::memory_order_relaxed);
  const qm_fuzz::FormatChoice choice = qm_fuzz::format_choice(data, size);
  try {
    const std::optional<std::string> result = qm::format_document(true, input, "nb.ipynb", choice.width, choice.hug);
    if (!result) return 0;
    const auto before = qm::read_json_document(input);
    if (!before) finding("a result for an input that is not JSON");
    const auto after = qm::read_json_document(*result);
    if (!after) finding("a result that is not JSON");
    if (outside_code_sources(input, *before) != outside_code_sources(*result, *after))
      finding("a result whose bytes outside the code sources differ from the input's");
  } catch (const qm::InternalFailure& failure) {
    finding((std::string("internal failure: ") + failure.what()).c_str());
  }
  return 0;
}
