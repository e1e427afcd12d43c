#include "engine/format/format_source.hpp"

#include <algorithm>
#include <memory>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "lexer/lexer.hpp"
#include "engine/format/layout.hpp"
#include "engine/format/line_measures.hpp"
#include "engine/format/same_tree.hpp"
#include "engine/format/tokenize_reading.hpp"
#include "engine/format/wrap.hpp"

namespace qm {

std::vector<LiteralToken> literal_and_comment_tokens(const std::vector<FormatToken>& tokens) {
  std::vector<LiteralToken> out;
  for (const FormatToken& t : tokens) {
    if (is_literal_token(t.kind)) out.emplace_back(t.kind, t.text);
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

bool keeps_lines(std::string_view before, std::string_view after) {
  if (before == after) return true;
  // The characters of a line other than spaces and tabs, compared in order.
  auto same_but_blanks = [](std::string_view a, std::string_view b) {
    if (a == b) return true;
    std::size_t i = 0, j = 0;
    for (;;) {
      while (i < a.size() && (a[i] == ' ' || a[i] == '\t')) ++i;
      while (j < b.size() && (b[j] == ' ' || b[j] == '\t')) ++j;
      if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
      if (a[i++] != b[j++]) return false;
    }
  };
  LineCursor old_lines(before), new_lines(after);
  std::string_view old_content, old_end, new_content, new_end;
  for (;;) {
    const bool old_line = old_lines.next(old_content, old_end);
    const bool new_line = new_lines.next(new_content, new_end);
    if (!old_line || !new_line) return old_line == new_line;
    if (!same_but_blanks(old_content, new_content)) return false;
    if (old_end == new_end) continue;
    // Only a last line that is not empty may gain a terminator, after which
    // nothing follows.
    if (!old_end.empty() || new_content.empty()) return false;
    return new_lines.next(new_content, new_end) && new_content.empty() && !new_lines.next(new_content, new_end);
  }
}

namespace {

// Gives what the last step freed back to the system. A step over a large text
// frees hundreds of megabytes in blocks that malloc keeps in its heap, and the
// next step's blocks would otherwise come on top of them.
void give_back_freed_memory(std::string_view text) {
#if defined(__GLIBC__)
  if (is_large_text(text)) malloc_trim(0);
#endif
}

// A line has at most as many characters as bytes, so only a line longer
// than the width in bytes has its characters counted.
bool has_line_wider_than(std::string_view text, std::uint64_t width) {
  LineCursor lines(text);
  for (std::string_view content, terminator; lines.next(content, terminator);) {
    if (content.size() > width && char_count(content) > width) return true;
  }
  return false;
}

// The string and comment tokens of a text, borrowed from its reading, whose
// text and token texts are kept alive with them; compared in order with those
// of the result.
class LiteralTokens {
 public:
  explicit LiteralTokens(const ParsedText& reading) : owned_(reading.owned), own_texts_(reading.tokens->own_texts) {
    for (const FormatToken& t : reading.tokens->tokens) {
      if (is_literal_token(t.kind)) tokens_.emplace_back(t.kind, t.text);
    }
  }
  // Whether the result's literal tokens, handed over one by one, are these.
  class Match {
   public:
    explicit Match(const LiteralTokens& expected) : expected_(expected.tokens_) {}
    void next(TokenKind kind, std::string_view text) {
      if (!is_literal_token(kind)) return;
      same_ = same_ && seen_ < expected_.size() && expected_[seen_].first == kind && expected_[seen_].second == text;
      ++seen_;
    }
    bool all_same() const { return same_ && seen_ == expected_.size(); }

   private:
    const std::vector<std::pair<TokenKind, std::string_view>>& expected_;
    std::size_t seen_ = 0;
    bool same_ = true;
  };

 private:
  std::shared_ptr<const std::string> owned_;
  std::shared_ptr<std::deque<std::string>> own_texts_;
  std::vector<std::pair<TokenKind, std::string_view>> tokens_;
};

}  // namespace

FormatResult format_source(std::string_view text, std::optional<std::uint64_t> width, bool hug) {
  // Every step reads into this one record, which keeps what it holds of the
  // same text: one reading is held at a time.
  ParsedText reading;
  FormatResult laid = normalize_layout(text, &reading, true);
  if (!std::holds_alternative<Formatted>(laid)) return laid;
  std::string candidate = std::move(std::get<Formatted>(laid).text);
  // The layout keeps every line where it was: the tree proof compares no
  // positions, and would not see a line lost or moved.
  if (!keeps_lines(text, candidate)) return Refused{AST_CHANGED_MESSAGE};
  give_back_freed_memory(text);
  // What the proofs need of the input: its normalised text (the caller's own
  // text, or the reading's copy, kept alive here), its literal tokens and its
  // tree, which a large text reads again at the end rather than hold beside
  // every later reading.
  const std::string_view before = reading.text;
  const LiteralTokens literals_before(reading);  // keeps `before` alive
  // How the interpreter's tokenize module reads the input, when it reads it
  // otherwise than the compiler (the text has a lone "\r").
  TokenizeReading tokenize_before;
  if (has_lone_cr(text)) {
    TokenizeReader reader(text);
    for (const FormatToken& t : reading.tokens->tokens) reader.token(t);
    tokenize_before = reader.finish();
  }
  const std::shared_ptr<const Module> tree_before = is_large_text(before) ? nullptr : reading.module;

  // The layout pass depends on its text alone: when it left the input as it
  // was, it leaves that text as it is again.
  const bool layout_kept_input = candidate == text;
  auto layout_again = [&](std::string_view again_text) -> FormatResult {
    if (layout_kept_input && again_text == text) return Formatted{std::string(again_text)};
    FormatResult again = normalize_layout(again_text, &reading);
    if (std::holds_alternative<Formatted>(again) && !keeps_lines(again_text, std::get<Formatted>(again).text)) {
      return Refused{AST_CHANGED_MESSAGE};
    }
    return again;
  };
  // A text without an over-wide line comes out of the wrapping as it went in,
  // or with the parse or lexer failure that the layout pass below meets too.
  if (width && (*width - 40 >= 161 || has_line_wider_than(candidate, *width))) {
    FormatResult wrapped = wrap_long_lines(std::move(candidate), *width, hug, &reading);
    if (!std::holds_alternative<Formatted>(wrapped)) return wrapped;
    give_back_freed_memory(text);
    candidate = std::move(std::get<Formatted>(wrapped).text);
    FormatResult again = layout_again(candidate);
    if (!std::holds_alternative<Formatted>(again)) return again;
    candidate = std::move(std::get<Formatted>(again).text);
  } else if (width) {
    FormatResult again = layout_again(candidate);
    if (!std::holds_alternative<Formatted>(again)) return again;
    candidate = std::move(std::get<Formatted>(again).text);
  }
  std::string after_copy;
  std::string_view after = candidate;
  if (after.find('\r') != std::string_view::npos) after = after_copy = normalize_newlines(candidate);
  // The input itself passed the checks in the layout pass: nothing to prove.
  if (after == before) return Formatted{std::move(candidate)};

  // Proof 1: the result parses and passes the compile-time checks. The last
  // layout pass read it already when it changed nothing.
  std::optional<bool> same_literals;
  // Proof 3 reads the result's tokens once, for its literals and, when the
  // result has a lone "\r", for what the tokenize module makes of it.
  std::optional<TokenizeReader> tokenize_after;
  if (!tokenize_before.refused && has_lone_cr(candidate)) tokenize_after.emplace(candidate);
  // The result's tokens from its parse below, for proof 3 when the literals
  // are not compared on the reading's. A large result is lexed again instead,
  // so that its table is not held beside two trees.
  std::optional<TokenTable> after_tokens;
  auto compare_held_literals = [&] {
    LiteralTokens::Match match(literals_before);
    for (const FormatToken& t : reading.tokens->tokens) {
      match.next(t.kind, t.text);
      if (tokenize_after) tokenize_after->token(t);
    }
    same_literals = match.all_same();
    reading.tokens.reset();
  };
  if (!holds_reading(reading, after, ReadingUse::Layout)) {
    // A large text's reading holds the result's tokens without its tree: the
    // literals are compared on them rather than on the result lexed again.
    if (holds_reading(reading, after, ReadingUse::Tokens)) compare_held_literals();
    reading = ParsedText{};
    auto parsed = parse_for_check_keeping_tokens(after);
    if (!parsed) return std::move(parsed.error());
    reading.module = std::make_shared<const Module>(std::move(parsed->first));
    if (!same_literals && !is_large_text(after)) after_tokens.emplace(std::move(parsed->second));
  } else {
    compare_held_literals();
  }
  give_back_freed_memory(text);
  // Proof 2: the same tree dump as the input's tree.
  if (tree_before) {
    if (!same_tree_dump(reading.module->body, tree_before->body)) return Refused{AST_CHANGED_MESSAGE};
  } else {
    auto input_module = parse_text(before);
    if (!input_module) return std::move(input_module.error());
    if (!same_tree_dump(reading.module->body, input_module->body)) return Refused{AST_CHANGED_MESSAGE};
  }
  reading = ParsedText{};
  // Proof 3: the same string and comment tokens, in order.
  if (!same_literals) {
    LiteralTokens::Match match(literals_before);
    auto literal = [&](Token&& t) {
      const std::string_view token = token_text(t, after);
      match.next(t.kind, token);
      if (tokenize_after) tokenize_after->token(t.kind, t.line, t.col, t.end_line, token);
    };
    if (after_tokens) {
      tokenize_from_table(*after_tokens, literal);
    } else if (auto error = tokenize_each(after, current_grammar_tier(), literal)) {
      return Failed{std::move(error->message), error->line};
    }
    same_literals = match.all_same();
  }
  if (!*same_literals) return Refused{TOKENS_CHANGED_MESSAGE};
  // And the interpreter's tokenize module reads the result wherever it read
  // the input: every tool that tokenizes the file goes on reading it.
  if (tokenize_after && !tokenize_reads_as_before(tokenize_before, tokenize_after->finish())) {
    return Refused{TOKENS_CHANGED_MESSAGE};
  }
  return Formatted{std::move(candidate)};
}

}  // namespace qm
