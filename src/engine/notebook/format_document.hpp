#pragma once
// The work of format_text: a plain text goes to the formatter; a notebook (the
// JSON text of an nbformat 4 document with a Python kernel) has each code cell
// formatted on its own, and the sources that changed are written back where
// they stood, every other byte of the input kept as it was. The answer is all
// or nothing: a text that is not such a notebook, or one code cell that cannot
// be formatted, gives no result.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "engine/notebook/json_value.hpp"

namespace qm {

// The text of a cell's "source": one JSON string, or an array of strings
// joined with no separator (`was_array`). `replaced_surrogate`: a string held
// an escaped lone surrogate, read as U+FFFD, so `text` is not the cell's own.
struct CellSource {
  std::string text;
  bool was_array = false;
  bool replaced_surrogate = false;
};

// The source of `cell`, the cell at 0-based `index`; a source that is missing
// or not a string or an array of strings is the error "Cell {index + 1} source
// must be a string or string array".
std::expected<CellSource, std::string> cell_source(const JsonValue& cell, std::size_t index);

// The JSON text that replaces a changed source: one string literal, or for a
// source that was an array one line "[...]" holding a literal per line of the
// text (each line with its terminator).
std::string cell_source_json(std::string_view formatted, bool was_array);

// The notebook `text` with every code cell formatted (width and hug as the
// formatter takes them), or the reason why there is none; `path` names the
// cells in the reasons ("{path}#cell={n}"). A code cell whose source holds an
// escaped lone surrogate is left as it is: its text cannot be read as UTF-8,
// and written back it would no longer be the same string.
std::expected<std::string, std::string> format_notebook(std::string_view text, std::string_view path,
                                                        std::optional<std::uint64_t> width, bool hug);

// format_text's result: the formatted plain text or notebook, or none. The
// reasons of a refusal stay inside.
std::optional<std::string> format_document(bool notebook, std::string_view text, std::string_view path,
                                           std::optional<std::uint64_t> width, bool hug);

}  // namespace qm
