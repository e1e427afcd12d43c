#include "engine/format/format_source.hpp"

#include <algorithm>

#include "engine/format/layout.hpp"
#include "engine/format/line_measures.hpp"
#include "engine/format/same_tree.hpp"
#include "engine/format/wrap.hpp"

namespace qm {

std::vector<LiteralToken> literal_and_comment_tokens(const std::vector<FormatToken>& tokens) {
  std::vector<LiteralToken> out;
  for (const FormatToken& t : tokens) {
    if (t.kind == TokenKind::String || t.kind == TokenKind::Comment) out.emplace_back(t.kind, t.text);
  }
  return out;
}

bool same_literal_tokens(const std::vector<LiteralToken>& a, const std::vector<LiteralToken>& b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i].first != b[i].first || a[i].second.size() != b[i].second.size() || a[i].second != b[i].second) {
      return false;
    }
  }
  return true;
}

namespace {

// A line has at most as many characters as bytes, so only a line longer
// than the width in bytes has its characters counted.
bool has_line_wider_than(std::string_view text, std::uint64_t width) {
  return std::ranges::any_of(split_lines_keep_terminators(text), [&](std::string_view piece) {
    return piece.size() > width && char_count(piece) > width;
  });
}

}  // namespace

FormatResult format_source(std::string_view text, std::optional<std::uint64_t> width, bool hug) {
  ParsedText input;
  FormatResult laid = normalize_layout(text, &input);
  if (!std::holds_alternative<Formatted>(laid)) return laid;
  const std::string& before = input.text;
  std::string candidate = std::move(std::get<Formatted>(laid).text);
  // A text without an over-wide line comes out of the wrapping as it went in,
  // or with the parse or lexer failure that the layout pass below meets too.
  // Each step reads its text once; a step given the text that the step before
  // it read, or the input's text, works on that reading.
  ParsedText last;
  // The layout pass depends on its text alone: when it left the input as it
  // was, it leaves that text as it is again.
  const bool layout_kept_input = candidate == text;
  auto layout_again = [&](std::string_view again_text) -> FormatResult {
    if (layout_kept_input && again_text == text) return Formatted{std::string(again_text)};
    return normalize_layout(again_text, &last, &input);
  };
  if (width && (*width - 40 >= 161 || has_line_wider_than(candidate, *width))) {
    FormatResult wrapped = wrap_long_lines(candidate, *width, hug, &last, &input);
    if (!std::holds_alternative<Formatted>(wrapped)) return wrapped;
    FormatResult again = layout_again(std::get<Formatted>(wrapped).text);
    if (!std::holds_alternative<Formatted>(again)) return again;
    candidate = std::move(std::get<Formatted>(again).text);
  } else if (width) {
    FormatResult again = layout_again(candidate);
    if (!std::holds_alternative<Formatted>(again)) return again;
    candidate = std::move(std::get<Formatted>(again).text);
  }
  std::string after = normalize_newlines(candidate);
  // The input itself passed the checks in the layout pass: nothing to prove.
  if (after == before) return Formatted{std::move(candidate)};

  // Proof 1: the result parses and passes the compile-time checks (parse
  // failures come before lexer failures, as the proofs are ordered).
  if (!(last.module && last.tokens && last.text == after)) {
    last.module.reset();
    last.tokens.reset();
    last.text = std::move(after);
    auto module = parse_for_check(last.text);
    if (!module) return std::move(module.error());
    last.module.emplace(std::move(*module));
  }
  // Proof 2: the same tree dump as the input's tree, read in the layout pass.
  if (!same_tree_dump(last.module->body, input.module->body)) return Refused{AST_CHANGED_MESSAGE};
  // Proof 3: the same string and comment tokens.
  if (!last.tokens) {
    auto tokens = tokenize_for_format(last.text);
    if (!tokens) return Failed{std::move(tokens.error().message), tokens.error().line};
    last.tokens.emplace(std::move(*tokens));
  }
  const auto literals_before = literal_and_comment_tokens(input.tokens->tokens);
  const auto literals_after = literal_and_comment_tokens(last.tokens->tokens);
  if (literals_before.size() != literals_after.size() ||
      !same_literal_tokens(literals_before, literals_after, literals_before.size())) {
    return Refused{TOKENS_CHANGED_MESSAGE};
  }
  return Formatted{std::move(candidate)};
}

}  // namespace qm
