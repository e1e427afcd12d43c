#pragma once
// The formatter's entry: the layout normalised, long lines wrapped when a width
// is given, and the result proved before it is returned: it parses (and passes
// the compile-time checks), its syntax tree dumps to the same text as the
// input's, and it holds the same string and comment tokens, which the
// interpreter's tokenize module reads wherever it read the input's (a lone
// "\r" is no line end to it: tokenize_reading.hpp). What cannot be proved is
// refused; the outcome is all or nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lexer/token.hpp"
#include "engine/format/format_result.hpp"
#include "engine/format/format_tokens.hpp"

namespace qm {

inline constexpr const char* AST_CHANGED_MESSAGE = "Formatting would change the source AST";
inline constexpr const char* TOKENS_CHANGED_MESSAGE = "Formatting would change literal or comment tokens";

using LiteralToken = std::pair<TokenKind, std::string>;

// The kinds the last proof compares: strings and comments (f-string and
// t-string pieces are covered by the tree).
constexpr bool is_literal_token(TokenKind kind) noexcept {
  return kind == TokenKind::String || kind == TokenKind::Comment;
}

// The String and Comment tokens of the list, in order.
std::vector<LiteralToken> literal_and_comment_tokens(const std::vector<FormatToken>& tokens);

// True when the first `n` pairs of the two lists agree in kind and text.
bool same_literal_tokens(const std::vector<LiteralToken>& a, const std::vector<LiteralToken>& b, std::size_t n);

// Whether `after` holds the lines of `before` in their order: as many lines,
// the same terminators, and on each line the same characters once spaces and
// tabs are left out; only a last line without a terminator may gain one. The
// layout pass changes nothing else, so a line it removed or moved shows here
// (the tree proof compares no positions).
bool keeps_lines(std::string_view before, std::string_view after);

FormatResult format_source(std::string_view text, std::optional<std::uint64_t> width, bool hug);

}  // namespace qm
