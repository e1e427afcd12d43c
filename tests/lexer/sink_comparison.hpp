#pragma once
// The parser's table against the token list. The table's lexer reads most of a
// line in a loop of its own (names, plain integers, one-character operators,
// brackets) and leaves everything else to the main loop, which the token list
// uses for every token. Each stored token must be the list's token of the same
// kind and bytes (NL and comments are not stored), with the code of its text
// and the bracket depth that the codes before it count; a table that stops at
// an error holds a prefix of those tokens.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/lexer.hpp"

namespace qm {

// Texts the token list refuses, which give nothing to compare.
inline std::size_t g_list_refusals = 0;

// The first disagreement between the two sinks on s, or "".
inline std::string sink_disagreement(std::string_view s, GrammarTier tier) {
  const auto list = tokenize(s, tier);
  if (!list) {
    ++g_list_refusals;
    return "";
  }
  std::vector<const Token*> stored;
  for (const Token& t : *list) {
    if (t.kind != TokenKind::NL && t.kind != TokenKind::Comment) stored.push_back(&t);
  }
  const LexedTokens lexed = lex_for_parser(s, tier);
  const TokenTable& table = lexed.table;
  // After an error the table ends with an EndOfFile of its own.
  const std::size_t compared = lexed.error ? table.size() - 1 : table.size();
  if (lexed.error ? compared > stored.size() : compared != stored.size()) {
    const std::string refusal = lexed.error ? " (table refused: " + lexed.error->message + ")" : "";
    return "table holds " + std::to_string(table.size()) + " tokens, the list " +
           std::to_string(stored.size()) + refusal;
  }
  std::int32_t depth = 0;
  for (std::size_t i = 0; i < compared; ++i) {
    const Token& want = *stored[i];
    const std::uint8_t code = token_code(want.kind, token_text(want, s));
    if (code >= 1 && code <= 6) depth = (code & 1) ? depth + 1 : depth > 0 ? depth - 1 : 0;
    const ByteRange range = table.ranges()[i];
    if (table.kinds[i] != want.kind || range.start != want.start || range.end != want.end ||
        table.codes[i] != code || table.depths[i] != depth) {
      return "token " + std::to_string(i) + ": table kind " + std::to_string(int(table.kinds[i])) +
             " bytes " + std::to_string(range.start) + ".." + std::to_string(range.end) + " code " +
             std::to_string(table.codes[i]) + " depth " + std::to_string(table.depths[i]) + "; list kind " +
             std::to_string(int(want.kind)) + " bytes " + std::to_string(want.start) + ".." +
             std::to_string(want.end) + " code " + std::to_string(code) + " depth " + std::to_string(depth);
    }
  }
  return "";
}

// The first difference between the token list of s and the one made from the
// parser's table of it (tokenize_from_table), or "". A text that the parser's
// lexer refuses gives no table to make a list from; every text it reads, the
// list's lexer reads too.
inline std::string list_from_table_disagreement(std::string_view s, GrammarTier tier) {
  const LexedTokens lexed = lex_for_parser(s, tier);
  if (lexed.error) return "";
  const auto list = tokenize(s, tier);
  if (!list) return "the table was filled, the list refused: " + list.error().message;
  std::vector<Token> made;
  tokenize_from_table(lexed.table, [&](Token&& t) { made.push_back(std::move(t)); });
  auto describe = [](const Token& t) {
    return "kind " + std::to_string(int(t.kind)) + " bytes " + std::to_string(t.start) + ".." +
           std::to_string(t.end) + " at " + std::to_string(t.line) + "," + std::to_string(t.col) + "-" +
           std::to_string(t.end_line) + "," + std::to_string(t.end_col) +
           (t.text ? " text «" + *t.text + "»" : " no text");
  };
  for (std::size_t i = 0; i < std::max(made.size(), list->size()); ++i) {
    if (i >= made.size()) return "token " + std::to_string(i) + " missing; the list's: " + describe((*list)[i]);
    if (i >= list->size()) return "token " + std::to_string(i) + " too many: " + describe(made[i]);
    const Token& a = made[i];
    const Token& b = (*list)[i];
    if (a.kind != b.kind || a.start != b.start || a.end != b.end || a.line != b.line || a.col != b.col ||
        a.end_line != b.end_line || a.end_col != b.end_col || a.text != b.text) {
      return "token " + std::to_string(i) + ": made " + describe(a) + "; the list's " + describe(b);
    }
  }
  return "";
}

}  // namespace qm
