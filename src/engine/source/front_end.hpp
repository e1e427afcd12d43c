#pragma once
// The front end of every road: a file's bytes decoded, the NUL guard, the
// coding declaration the interpreters refuse, the parse and the compile-time
// checks. The check and lint roads start from the bytes (read_source); the
// formatter starts from a text (check_text, or parse_source for the tree
// alone) or a module it parsed already (check_parsed).
//
//   auto read = read_source(raw, {.tokens = true, .keep_table = true});
//   if (!read) ... read.error().step, read.error().failure ...
//
// The parse and the checks recurse over the tree: run them on an analysis
// thread (run_with_stack with ANALYSIS_STACK_BYTES).

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/source/lint_finding.hpp"
#include "lexer/token.hpp"
#include "parser/ast/node.hpp"
#include "parser/symtable/symbol_table.hpp"

namespace qm {

inline constexpr std::string_view NUL_MESSAGE = "source code string cannot contain null bytes";

// A text the interpreters do not compile: a NUL character, a refused coding
// declaration, a syntax error or an error of the compile-time checks, with the
// interpreters' message and position.
struct CompileFailure {
  std::string message;
  uint64_t line = 0;
  uint64_t column = 0;

  bool operator==(const CompileFailure&) const = default;
};

// The step of the front end that stopped a file.
enum class FrontStep : std::uint8_t { Decoding, NulCharacter, CodingDeclaration, Parse, CompileChecks };

struct FrontFailure {
  FrontStep step = FrontStep::Parse;
  CompileFailure failure;  // empty for Decoding
};

// What a road reads beside the module.
struct FrontOptions {
  bool comments = true;     // the comments' byte ranges
  bool tokens = false;      // the token list (no NL and no Comment tokens)
  bool keep_table = false;  // the symbol table, every scope analysed
  bool token_table = false;  // the parser's token table, taken from it after the parse
};

// A text that parsed and (but from parse_source) passed the compile-time
// checks.
struct ParsedSource {
  std::string_view text;  // the decoded text (borrowed from the bytes)
  Module module;
  std::vector<std::pair<uint64_t, uint64_t>> comments;
  std::vector<SpannedToken> tokens;
  std::optional<SymbolTable> table;
  std::optional<TokenTable> token_table;
};

// The bytes decoded, then the steps of check_text, the coding declaration
// tested between the NUL guard and the parse.
std::expected<ParsedSource, FrontFailure> read_source(std::string_view raw, const FrontOptions& options);

// The parse alone, without the NUL guard and the compile-time checks.
std::expected<ParsedSource, FrontFailure> parse_source(std::string_view text, const FrontOptions& options);

// The NUL guard, the parse and the compile-time checks of a decoded text.
std::expected<ParsedSource, FrontFailure> check_text(std::string_view text, const FrontOptions& options);

// The NUL guard and the compile-time checks of a module parsed from `text`;
// nothing when it compiles.
std::optional<FrontFailure> check_parsed(std::string_view text, const Module& module);

}  // namespace qm
