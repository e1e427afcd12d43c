#pragma once
// The parse entries, for the code outside the grammar: a text parsed at the
// thread's grammar tier (GRAMMAR_MINOR_VERSION) into a module, or the syntax
// error the interpreters give, with what the lexer read of the text when asked
// for. The grammar itself, the Parser with its rules and token arrays, is
// parser.hpp.
//
//   auto read = parse_module_reading(text, {.comments = true, .tokens = true});
//   if (!read) ... read.error() ...

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "lexer/token.hpp"
#include "parser/ast/node.hpp"
#include "support/parse_error.hpp"

namespace qm {

// What a whole parse gives: the module, or the syntax error.
using ModuleResult = std::expected<Module, ParseError>;

// What a parse hands back beside the module.
struct ParseReading {
  bool comments = true;      // the comments' byte ranges
  bool tokens = false;       // the token list (no NL and no Comment tokens)
  bool token_table = false;  // the lexer's token table, taken over after the parse
};

// A module with what was asked for of its text; the parts not asked for are
// empty.
struct ReadModule {
  Module module;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> comments;  // byte ranges, each from its "#"
  std::vector<SpannedToken> tokens;
  std::optional<TokenTable> token_table;
};

std::expected<ReadModule, ParseError> parse_module_reading(std::string_view source, const ParseReading& reading);

// The module alone; the module with its comments' byte ranges.
ModuleResult parse_module_body(std::string_view source);
std::expected<std::pair<Module, std::vector<std::pair<std::uint64_t, std::uint64_t>>>, ParseError>
parse_module_with_comments(std::string_view source);

}  // namespace qm
