#pragma once
// The split of an over-wide line that holds a whole one-line statement: a
// from-import without brackets is parenthesised with its names packed under
// the width; any other statement is split at one bracket pair, tried outer
// pairs first and, on a line of the same depth, leftmost first for a def or
// class line and rightmost first otherwise.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/token.hpp"
#include "engine/format/format_tokens.hpp"

namespace qm {

// One open bracket while the line's tokens are walked.
struct BracketFrame {
  FormatToken open;
  std::vector<FormatToken> commas;
  bool holds_for_or_lambda = false;
};

// A closed, non-empty bracket pair of the line.
struct WrapCandidate {
  FormatToken open;
  FormatToken close;
  std::vector<FormatToken> commas;
  std::uint64_t depth = 0;
  std::uint8_t holds_for_or_lambda = 0;
};

// The lines that replace the line (the line itself when nothing is narrower),
// or the lexer's error on a from-import's names.
std::expected<std::vector<std::string>, LexError> wrap_one_line_statement(std::string_view line,
                                                                          const std::vector<FormatToken>& tokens,
                                                                          std::uint64_t width, bool hug);

}  // namespace qm
