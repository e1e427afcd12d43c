#pragma once
// Entries of the tokenizer: the token list for the formatter and the filled
// TokenTable for the parser.

#include <expected>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "support/grammar_version.hpp"
#include "lexer/token.hpp"

namespace qm {

// The most brackets that may be open at once in the parser's lexer; one more
// is refused with "too many nested parentheses", as CPython does.
inline constexpr std::size_t MAX_BRACKET_NESTING = 200;
// The most levels of indentation, the unindented one included (so 99 indents);
// the line that would open one more is refused with "too many levels of
// indentation" (an indentation error) at column 1, as the interpreters refuse it.
inline constexpr std::size_t MAX_INDENTATION_LEVELS = 100;

// The whole text as a token list with character columns, for the tier of
// GRAMMAR_MINOR_VERSION; or the first lexical error.
std::expected<std::vector<Token>, LexError> tokenize(std::string_view source);
// The same for a given tier.
std::expected<std::vector<Token>, LexError> tokenize(std::string_view source, GrammarTier tier);

// Where tokenize_each hands the tokens: a function and the context it is
// called with.
struct TokenSink {
  void (*push)(void* context, Token&& token);
  void* context;
};

// A sink that calls `each` (a callable taking a Token&&), which outlives it.
template <class F>
TokenSink token_sink(F& each) {
  return TokenSink{[](void* context, Token&& token) { (*static_cast<F*>(context))(std::move(token)); },
                   const_cast<void*>(static_cast<const void*>(&each))};
}

// The tokens of the token list handed to `sink` one by one, in order, as the
// lexer makes them, so that no list of the whole text is held; or the first
// lexical error (the tokens before it have been handed on).
std::optional<LexError> tokenize_each(std::string_view source, GrammarTier tier, TokenSink sink);

// The same with a callable taking a Token&&.
template <class F>
std::optional<LexError> tokenize_each(std::string_view source, GrammarTier tier, F&& each) {
  return tokenize_each(source, tier, token_sink(each));
}

// The token list that tokenize_each hands on for the text of `table`, which
// the parser's lexer filled without an error, made from the table and its
// comments rather than by lexing the text again: the same tokens, in the same
// order, with the same texts and positions.
void tokenize_from_table(const TokenTable& table, TokenSink sink);

// The same with a callable taking a Token&&.
template <class F>
void tokenize_from_table(const TokenTable& table, F&& each) {
  tokenize_from_table(table, token_sink(each));
}

// The parser's tokens: the filled table, always ending with one EndOfFile
// token, and the lexer's error if it stopped at one.
struct LexedTokens {
  TokenTable table;
  std::optional<LexError> error;
};

// The token-table steps of building a parser: computes the end-of-text
// position, reserves the arrays, runs the lexer over the whole text (byte
// columns, the parser's checks) and, after a lexical error, appends an
// EndOfFile token at (error line, 0).
LexedTokens lex_for_parser(std::string_view source, GrammarTier tier);
// The same, filling the arrays of `storage` (cleared first; their blocks are
// kept), so that a caller can hand one parse's arrays to the next.
LexedTokens lex_for_parser(std::string_view source, GrammarTier tier, TokenTable&& storage);

}  // namespace qm
