#include "engine/notebook/format_document.hpp"

#include <fmt/format.h>
#include <utility>
#include <variant>
#include <vector>

#include "engine/format/format_source.hpp"
#include "engine/format/format_tokens.hpp"
#include "engine/notebook/json_reader.hpp"
#include "support/internal_failure.hpp"

namespace qm {

namespace {

using Reason = std::unexpected<std::string>;

// The language named by metadata[outer][inner], "python" where a level is
// missing; none when a level present has the wrong kind.
std::optional<std::string_view> probe_language(const JsonValue* metadata, std::string_view outer,
                                               std::string_view inner) {
  const JsonValue* group = metadata == nullptr ? nullptr : metadata->member(outer);
  if (group == nullptr) return "python";
  if (group->kind != JsonKind::Object) return std::nullopt;
  const JsonValue* name = group->member(inner);
  if (name == nullptr) return "python";
  if (name->kind != JsonKind::String) return std::nullopt;
  return name->text;
}

// "python" or "python3" in any case. Lower-casing by the full Unicode mapping
// changes nothing here: the only character outside ASCII whose lower-case form
// is ASCII is the Kelvin sign, and "k" is in neither name, so a name with any
// other byte above 0x7F can never match.
bool is_python_language(std::string_view language) {
  std::string lowered(language);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered == "python" || lowered == "python3";
}

bool is_cell_type(const JsonValue& cell, std::string_view type) {
  const JsonValue* value = cell.member("cell_type");
  return value != nullptr && value->kind == JsonKind::String && value->text == type;
}

// The file's name for a failure's reason: the label after its last backslash.
std::string_view label_tail(std::string_view label) {
  const std::size_t slash = label.rfind('\\');
  return slash == std::string_view::npos ? label : label.substr(slash + 1);
}

struct Replacement {
  std::size_t start = 0;
  std::size_t end = 0;
  std::string json;
};

}  // namespace

std::expected<CellSource, std::string> cell_source(const JsonValue& cell, std::size_t index) {
  const JsonValue* source = cell.member("source");
  if (source != nullptr && source->kind == JsonKind::String) {
    return CellSource{source->text, false, source->replaced_surrogate};
  }
  if (source != nullptr && source->kind == JsonKind::Array) {
    CellSource joined{"", true};
    bool all_strings = true;
    for (const JsonValue& piece : source->elements) {
      all_strings = all_strings && piece.kind == JsonKind::String;
      if (!all_strings) continue;
      joined.text += piece.text;
      joined.replaced_surrogate = joined.replaced_surrogate || piece.replaced_surrogate;
    }
    if (all_strings) return joined;
  }
  return Reason(fmt::format("Cell {} source must be a string or string array", index + 1));
}

std::string cell_source_json(std::string_view formatted, bool was_array) {
  std::string out;
  if (!was_array) {
    write_json_string(out, formatted);
    return out;
  }
  out += '[';
  // Content and terminator slices alternate; a line is a content slice with
  // the terminator after it, and a last content slice without one counts only
  // when it is not empty.
  const std::vector<std::string_view> pieces = split_lines_keep_terminators(formatted);
  bool first = true;
  for (std::size_t i = 0; i < pieces.size(); i += 2) {
    const bool terminated = i + 1 < pieces.size();
    if (!terminated && pieces[i].empty()) break;
    const std::size_t size = pieces[i].size() + (terminated ? pieces[i + 1].size() : 0);
    if (!first) out += ", ";
    first = false;
    write_json_string(out, std::string_view(pieces[i].data(), size));
  }
  out += ']';
  return out;
}

std::expected<std::string, std::string> format_notebook(std::string_view text, std::string_view path,
                                                        std::optional<std::uint64_t> width, bool hug) {
  auto document = read_json_document(text);
  if (!document) return Reason(std::move(document.error()));
  const JsonValue& root = document->root;

  JsonValue four;
  four.kind = JsonKind::Number;
  four.text = "4";
  const JsonValue* version = root.member("nbformat");
  if (version == nullptr || !json_values_equal(*version, four)) {
    return Reason("Expected a notebook with nbformat 4");
  }
  const JsonValue* metadata = root.member("metadata");
  if (metadata != nullptr && metadata->kind != JsonKind::Object) return Reason("Notebook metadata must be an object");
  for (auto [outer, inner] : {std::pair{"language_info", "name"}, std::pair{"kernelspec", "language"}}) {
    const std::optional<std::string_view> language = probe_language(metadata, outer, inner);
    if (!language || !is_python_language(*language)) return Reason("Only Python notebooks are supported");
  }
  const JsonValue* cells = root.member("cells");
  if (cells == nullptr || cells->kind != JsonKind::Array) return Reason("Notebook cells must be an array");

  for (std::size_t j = 0; j < cells->elements.size(); ++j) {
    const JsonValue& cell = cells->elements[j];
    if (!is_cell_type(cell, "raw") && !is_cell_type(cell, "markdown") && !is_cell_type(cell, "code")) {
      return Reason(fmt::format("Invalid notebook cell {}", j + 1));
    }
    if (auto source = cell_source(cell, j); !source) return Reason(std::move(source.error()));
  }

  // The first span recorded for each cell.
  std::vector<const SourceSpan*> spans(cells->elements.size(), nullptr);
  for (const SourceSpan& span : document->spans) {
    if (span.cell < spans.size() && spans[span.cell] == nullptr) spans[span.cell] = &span;
  }
  std::vector<Replacement> replacements;
  for (std::size_t j = 0; j < cells->elements.size(); ++j) {
    const JsonValue& cell = cells->elements[j];
    if (!is_cell_type(cell, "code")) continue;
    const CellSource source = *cell_source(cell, j);
    // Its text is not the cell's own: the cell stays byte for byte.
    if (source.replaced_surrogate) continue;
    const std::string label = fmt::format("{}#cell={}", path, j + 1);
    FormatResult result = format_source(source.text, width, hug);
    if (const Refused* refused = std::get_if<Refused>(&result)) {
      return Reason(fmt::format("Cannot format {}: {}", label, refused->message));
    }
    if (const Failed* failed = std::get_if<Failed>(&result)) {
      return Reason(fmt::format("Cannot format {}: {} ({}, line {})", label, failed->message, label_tail(label),
                                failed->line));
    }
    const std::string& formatted = std::get<Formatted>(result).text;
    if (formatted == source.text) continue;
    if (spans[j] == nullptr) continue;
    replacements.push_back({spans[j]->start, spans[j]->end, cell_source_json(formatted, source.was_array)});
  }

  // Cells come in document order, so the replacements do too; building the
  // result front to back equals applying them back to front.
  std::string out;
  std::size_t copied = 0;
  for (const Replacement& r : replacements) {
    ensure(r.start >= copied && r.end >= r.start && r.end <= text.size(), "notebook replacements out of order");
    out.append(text.substr(copied, r.start - copied));
    out += r.json;
    copied = r.end;
  }
  out.append(text.substr(copied));
  return out;
}

std::optional<std::string> format_document(bool notebook, std::string_view text, std::string_view path,
                                           std::optional<std::uint64_t> width, bool hug) {
  if (notebook) {
    auto formatted = format_notebook(text, path, width, hug);
    if (!formatted) return std::nullopt;
    return std::move(*formatted);
  }
  FormatResult result = format_source(text, width, hug);
  if (Formatted* formatted = std::get_if<Formatted>(&result)) return std::move(formatted->text);
  return std::nullopt;
}

}  // namespace qm
