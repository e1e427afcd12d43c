/*
 * Splits an over-wide line holding one statement into narrower lines. A from-import without
 * brackets or star becomes a parenthesised list: its names are lexed again on their own, their
 * columns shifted onto an indented names line, and packed by pack_commas. Any other line yields
 * one candidate per non-empty bracket pair; candidates are ordered by nesting depth, then by
 * column, and the first whose widest line is narrower than the original is returned.
 */
#include "engine/format/one_line_split.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "support/grammar_version.hpp"
#include "lexer/lexer.hpp"
#include "parser/literals/unicode.hpp"
#include "engine/format/line_measures.hpp"
#include "engine/format/protected_lines.hpp"
#include "engine/source/word_chars.hpp"

namespace qm {

namespace {

bool is_open(std::string_view t) { return t == "(" || t == "[" || t == "{"; }
bool is_close(std::string_view t) { return t == ")" || t == "]" || t == "}"; }

// The prefix made of characters in `chars`; the whole line when every character is one of them.
std::string_view leading(std::string_view line, std::string_view chars) {
  return line.substr(0, std::min(line.find_first_not_of(chars), line.size()));
}

// True when a `;` outside brackets follows the "import" token: the names would
// take in the next statement, so the line is not parenthesised.
bool semicolon_follows(const std::vector<FormatToken>& tokens, std::size_t import_index) {
  std::int64_t depth = 0;
  for (std::size_t i = import_index + 1; i < tokens.size(); ++i) {
    const std::string_view t = tokens[i].text;
    if (is_open(t)) {
      ++depth;
    } else if (is_close(t)) {
      --depth;
    } else if (t == ";" && depth <= 0 && tokens[i].kind == TokenKind::Op) {
      return true;
    }
  }
  return false;
}

std::expected<std::vector<std::string>, LexError> parenthesize_from_import(std::string_view line,
                                                                           const FormatToken& import_token,
                                                                           std::uint64_t width) {
  const std::string_view indentation = leading(line, " ");
  // The names are everything after the import token, trimmed of Python white space.
  const std::string_view names = trim_python_space(char_slice(line, import_token.end_col, UINT64_MAX));
  std::string names_line = std::string(indentation) + "    " + std::string(names);
  // With 4 spaces of indentation shift is 8, so a name at column 0 of names_text lands at column 8
  // of names_line.
  const auto shift = static_cast<std::uint32_t>(indentation.size() + 4);
  std::string names_text = std::string(names) + "\n";
  auto lexed = tokenize(names_text, current_grammar_tier());
  if (!lexed) return std::unexpected(std::move(lexed.error()));
  std::vector<FormatToken> shifted;
  for (const Token& t : *lexed) {
    // Only names and operators are kept; pack_commas needs the commas, brackets and names, and
    // tokens of other kinds are dropped.
    if (t.kind != TokenKind::Name && t.kind != TokenKind::Op) continue;
    shifted.push_back(FormatToken{token_text(t, names_text), 1, shift + t.col, 1, shift + t.end_col,
                                  t.kind});
  }
  std::vector<std::string> out;
  // For "from a import b, c" this gives "from a import (", then "    b, c" from pack_commas, then
  // ")".
  out.push_back(fmt::format("{} (", char_slice(line, 0, import_token.end_col)));
  for (std::string& packed : pack_commas(names_line, shifted, width)) out.push_back(std::move(packed));
  // The closing bracket stands at the statement's own indentation.
  out.push_back(fmt::format("{})", indentation));
  return out;
}

// +1 on a def or class line (async def included), -1 on any other.
int column_sign(std::string_view line) {
  std::u32string chars = utf8_to_code_points(trim_python_space(line));
  std::u32string_view rest = chars;
  // "async" counts only when followed by white space, which is dropped too, so "async def f():" is
  // read as "def f():".
  if (rest.starts_with(U"async") && rest.size() > 5 && is_python_space(rest[5])) {
    rest.remove_prefix(5);
    while (!rest.empty() && is_python_space(rest.front())) rest.remove_prefix(1);
  }
  for (std::u32string_view word : {std::u32string_view(U"def"), std::u32string_view(U"class")}) {
    // The word must end the text or be followed by a non-word character, so "define = 1" gives -1.
    if (rest.starts_with(word) && (rest.size() == word.size() || !is_word_char(rest[word.size()]))) return 1;
  }
  return -1;
}

std::vector<std::string> candidate_lines(std::string_view line, const CharIndex& chars, const WrapCandidate& c,
                                         std::uint64_t width) {
  const std::string_view indentation = line_indentation(line).indentation;  // after any form feed
  // A tab in the indentation leaves the line unchanged.
  if (indentation.find('\t') != std::string_view::npos) return {std::string(line)};
  const std::string inner = std::string(indentation) + "    ";
  std::vector<std::string> out;
  // The text up to and including the opening bracket, as the first line.
  out.emplace_back(chars.slice(0, c.open.end_col));  // ends with the opening bracket
  const std::string tail = std::string(indentation) + std::string(chars.slice(c.close.start_col, UINT64_MAX));
  const std::string middle = inner + std::string(trim_python_space(chars.slice(c.open.end_col, c.close.start_col)));
  // One inner line when it fits, when there are no commas, or when a `for` or `lambda` stands
  // directly in the bracket; otherwise "f(aaa, bbb)" becomes "f(", "    aaa,", "    bbb" and ")".
  if (char_count(middle) <= width || c.commas.empty() || c.holds_for_or_lambda != 0) {
    out.push_back(middle);
  } else {
    std::uint32_t cut = c.open.end_col;
    for (const FormatToken& comma : c.commas) {
      out.push_back(inner + std::string(trim_python_space(chars.slice(cut, comma.end_col))));
      cut = comma.end_col;
    }
    // After a trailing comma the last piece is empty and is left out.
    std::string_view last = trim_python_space(chars.slice(cut, c.close.start_col));
    if (!last.empty()) out.push_back(inner + std::string(last));
  }
  out.push_back(tail);
  return out;
}

}  // namespace

std::expected<std::vector<std::string>, LexError> wrap_one_line_statement(std::string_view line,
                                                                          const std::vector<FormatToken>& tokens,
                                                                          std::uint64_t width, bool hug) {
  if (!tokens.empty() && tokens.front().text == "from") {
    auto import_token = std::ranges::find_if(tokens, [](const FormatToken& t) { return t.text == "import"; });
    const bool bracket_or_star =
        std::ranges::any_of(tokens, [](const FormatToken& t) { return t.text == "(" || t.text == "*"; });
    // A bracket or star anywhere in the line keeps it out of the import rewrite.
    if (import_token != tokens.end() && !bracket_or_star) {
      // A statement after a `;` would be taken into the names; such a line is
      // left as it is.
      if (semicolon_follows(tokens, static_cast<std::size_t>(import_token - tokens.begin()))) {
        return std::vector<std::string>{std::string(line)};
      }
      return parenthesize_from_import(line, *import_token, width);
    }
  }
  // With hug set only the from-import rewrite is tried; any other line comes back unchanged.
  if (hug) return std::vector<std::string>{std::string(line)};

  std::vector<WrapCandidate> candidates;
  std::vector<BracketFrame> stack;
  for (const FormatToken& t : tokens) {
    if (is_open(t.text)) {
      // Commas and `for`/`lambda` are filed under the innermost open bracket only, so a nested
      // pair's commas stay with it.
      stack.push_back(BracketFrame{t, {}, false});
    } else if (is_close(t.text)) {
      // A closer without an opener is skipped.
      if (stack.empty()) continue;
      BracketFrame frame = std::move(stack.back());
      stack.pop_back();
      // An empty pair such as "()" is no candidate; depth counts the brackets still open around
      // the pair.
      if (t.start_col > frame.open.end_col) {
        candidates.push_back(WrapCandidate{std::move(frame.open), t, std::move(frame.commas), stack.size(),
                                           static_cast<std::uint8_t>(frame.holds_for_or_lambda)});
      }
    } else if (!stack.empty()) {
      if (t.text == ",") stack.back().commas.push_back(t);
      if (t.text == "for" || t.text == "lambda") stack.back().holds_for_or_lambda = true;
    }
  }
  const std::uint64_t line_width = char_count(line);
  const std::int64_t sign = column_sign(line);
  // Shallower pairs first; at one depth, sign +1 orders a def or class line by ascending column
  // and -1 reverses it, so other lines try their rightmost pair first.
  std::ranges::stable_sort(candidates, [sign](const WrapCandidate& a, const WrapCandidate& b) {
    if (a.depth != b.depth) return a.depth < b.depth;
    return sign * static_cast<std::int64_t>(a.open.start_col) < sign * static_cast<std::int64_t>(b.open.start_col);
  });
  const CharIndex chars(line);  // one walk of the line for all its slices
  for (const WrapCandidate& c : candidates) {
    std::vector<std::string> lines = candidate_lines(line, chars, c, width);
    // The first candidate narrower than the line wins; later ones are not built.
    if (max_line_width(lines) < line_width) return lines;
  }
  return std::vector<std::string>{std::string(line)};
}

}  // namespace qm
