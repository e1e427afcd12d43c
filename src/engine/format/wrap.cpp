#include "engine/format/wrap.hpp"

#include <string>
#include <unordered_set>
#include <vector>

#include "engine/format/format_tokens.hpp"
#include "engine/format/line_measures.hpp"
#include "engine/format/one_line_split.hpp"
#include "engine/format/protected_lines.hpp"
#include "engine/format/relayout.hpp"
#include "support/work_counter.hpp"

namespace qm {

namespace {

// Per pass: the bytes and tokens of the text, and the bytes and tokens of
// every over-wide line.
WorkCounter WRAP_PASS_STEPS("wrap pass steps");

// Lines on which a whole logical line begins and ends.
LineSet one_line_statements(const FormatTokens& all) {
  const std::vector<FormatToken>& tokens = all.tokens;
  LineSet out(all.lines.size());
  bool open = false;
  std::uint32_t opened_on = 0;
  for (const FormatToken& t : tokens) {
    if (t.kind == TokenKind::NL || t.kind == TokenKind::Comment || t.kind == TokenKind::Indent ||
        t.kind == TokenKind::Dedent) {
      continue;
    }
    if (!open) {
      open = true;
      opened_on = t.start_line;
    }
    if (t.kind == TokenKind::Newline) {
      if (t.start_line == opened_on) out.insert(opened_on);
      open = false;
    }
  }
  return out;
}

// Lines whose first token starts while a bracket is open.
LineSet continuation_lines(const FormatTokens& all) {
  const std::vector<FormatToken>& tokens = all.tokens;
  LineSet out(all.lines.size());
  std::uint64_t depth = 0;
  std::uint32_t last_line = 0;
  for (const FormatToken& t : tokens) {
    if (t.start_line != last_line) {
      if (depth > 0) out.insert(t.start_line);
      last_line = t.start_line;
    }
    if (t.kind != TokenKind::Op) continue;
    if (t.text == "(" || t.text == "[" || t.text == "{") {
      ++depth;
    } else if ((t.text == ")" || t.text == "]" || t.text == "}") && depth > 0) {
      --depth;
    }
  }
  return out;
}

// One phase-1 pass over the text that `parsed` is made to read: the new text,
// or the Failed outcome that ends the wrapping.
std::expected<std::string, FormatResult> wrap_pass(const std::string& text, std::uint64_t width, bool hug,
                                                   ParsedText& parsed) {
  if (auto failed = read_text(parsed, text, ReadingUse::Wrap)) return std::unexpected(std::move(*failed));
  const FormatTokens* tokens = &*parsed.tokens;
  for (const FormatToken& t : tokens->tokens) {
    if (t.kind == TokenKind::Comment && classify_type_comment(t.text) == TypeComment::Ignore) return text;
  }
  const LineSet protected_set = protected_lines(parsed, true);
  const LineSet one_line = one_line_statements(*tokens);
  const LineSet continued = continuation_lines(*tokens);
  WorkSteps steps(WRAP_PASS_STEPS);
  steps += text.size() + tokens->tokens.size();

  const std::vector<std::string_view> pieces = split_lines_keep_terminators(text);
  std::string out;
  out.reserve(text.size() + 64);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::string_view piece = pieces[i];
    // A line has at most as many characters as bytes.
    if (i % 2 == 1 || piece.size() <= width || char_count(piece) <= width) {
      out += piece;
      continue;
    }
    const auto n = static_cast<std::uint32_t>(i / 2 + 1);
    const std::vector<FormatToken> line_tokens = tokens_on_line(*tokens, n);
    steps += piece.size() + line_tokens.size();
    std::vector<std::string> replacement;
    if (protected_set.contains(n)) {
      replacement.emplace_back(piece);
    } else if (one_line.contains(n)) {
      auto split = wrap_one_line_statement(piece, line_tokens, width, hug);
      if (!split) return std::unexpected(FormatResult{Failed{std::move(split.error().message), split.error().line}});
      replacement = std::move(*split);
    } else if (continued.contains(n)) {
      replacement = pack_commas(piece, line_tokens, width);
    } else {
      replacement.emplace_back(piece);
    }
    const std::string_view separator = i + 1 < pieces.size() ? pieces[i + 1] : std::string_view("\n");
    for (std::size_t k = 0; k < replacement.size(); ++k) {
      if (k > 0) out += separator;
      out += replacement[k];
    }
  }
  return out;
}

}  // namespace

FormatResult wrap_long_lines(std::string text, std::uint64_t width, bool hug, ParsedText* reading) {
  std::string current = std::move(text);
  // The last pass read the text that it left unchanged; the second phase
  // works on that same reading.
  ParsedText own;
  ParsedText& parsed = reading != nullptr ? *reading : own;
  for (std::uint32_t passes = 0;; ++passes) {
    if (passes >= WRAP_PASS_LIMIT) return Refused{PASS_LIMIT_MESSAGE};
    if (width - 40 >= 161) return Refused{LINE_LENGTH_MESSAGE};
    auto next = wrap_pass(current, width, hug, parsed);
    if (!next) return std::move(next.error());
    if (*next == current) break;
    current = std::move(*next);
  }
  return relayout_statements(current, width, hug, &parsed);
}

}  // namespace qm
