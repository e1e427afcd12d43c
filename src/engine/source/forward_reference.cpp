#include "engine/source/forward_reference.hpp"

#include <algorithm>
#include <cstdint>

#include "parser/grammar/parse.hpp"

namespace qm {

namespace {

constexpr std::string_view LINE_ENDS = "\r\n";

// The byte offset of a node position: "\r\n", "\r" and "\n" each end a line.
std::size_t byte_offset(std::string_view text, std::uint32_t line, std::uint32_t col) {
  std::size_t start = 0;
  for (std::uint32_t l = 1; l < line && start < text.size(); ++l) {
    const std::size_t end = text.find_first_of(LINE_ENDS, start);
    if (end == std::string_view::npos) return text.size();
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return std::min(start + col, text.size());
}

// Whether the text ends in a line of spaces, tabs and form feeds without a line
// end, standing after the statement (which ends at byte `statement_end`) at a
// column above 0 (a form feed sets the column back to 0) and not continuing the
// line before it with a backslash: the "eval" mode adds no line end, so such a
// line is an indentation rather than a blank line.
bool ends_in_unended_indent(std::string_view text, std::size_t statement_end) {
  const std::size_t last_break = text.find_last_of(LINE_ENDS);
  if (last_break == std::string_view::npos || last_break < statement_end) return false;
  const std::string_view last = text.substr(last_break + 1);
  if (last.find_first_not_of(" \t\f") != std::string_view::npos) return false;
  const std::size_t form_feed = last.find_last_of('\f');
  if ((form_feed == std::string_view::npos ? 0 : form_feed + 1) == last.size()) return false;
  std::size_t line_end = last_break;
  if (text[line_end] == '\n' && line_end > statement_end && text[line_end - 1] == '\r') --line_end;
  if (line_end == statement_end || text[line_end - 1] != '\\') return true;
  // The backslash continues its line unless a comment holds it; between the
  // statement's end and the backslash there are no strings.
  const std::size_t backslash = line_end - 1;
  const std::size_t break_before = text.find_last_of(LINE_ENDS, backslash);
  const std::size_t from =
      std::max(break_before == std::string_view::npos ? 0 : break_before + 1, statement_end);
  return text.substr(from, backslash - from).find('#') != std::string_view::npos;
}

}  // namespace

std::optional<Module> parse_forward_reference(std::string_view text) {
  ModuleResult parsed = parse_module_body(text);
  if (!parsed || parsed->body.size() != 1 || parsed->body[0]->kind != StmtKind::Expr) return std::nullopt;
  const Loc& loc = parsed->body[0]->loc;
  if (ends_in_unended_indent(text, byte_offset(text, loc.end_line, loc.end_col))) return std::nullopt;
  return std::move(*parsed);
}

}  // namespace qm
