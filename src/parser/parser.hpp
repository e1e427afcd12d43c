#pragma once
// The recursive-descent parser: one Parser per parse, over the token arrays that
// the lexer fills. Grammar rules are member functions; their declarations are
// kept in one fragment per grammar area, included inside the class below, so
// that each area's rules sit next to their implementation file:
//   rules_expressions.inc  expressions, operators, primaries, atoms, targets,
//                          expression lists, calls, subscripts, displays,
//                          comprehensions, parameters, second-pass error rules
//   rules_statements.inc   statements, blocks, with/try, match, type parameters
//   rules_strings.inc      string atoms, f-strings and t-strings
//
// Conventions every rule follows: a rule returns its node (or list, or flag) or
// a ParseError; on success it has consumed its tokens by moving `pos`. Looking
// at the current token raises `furthest` (never lowered, not even between the
// passes). Backtracking restores `pos`; nodes of the abandoned path stay in the
// module's arena, unreachable. In the first pass failures read "invalid syntax"
// (through pass_error); the specific second-pass rules run only when
// `second_pass` is on.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "lexer/grammar_version.hpp"
#include "lexer/parse_error.hpp"
#include "lexer/token.hpp"
#include "parser/node.hpp"

namespace qm {

template <class T>
using PResult = std::expected<T, ParseError>;

class Parser {
 public:
  // Parser::new: runs the lexer over the whole text; never fails (a lexical
  // error is held in `lexer_error` and reconciled at the end of the parse).
  static Parser create(std::string_view source, GrammarTier tier);

  // Both passes and the reconciliation of the lexer's and the parser's errors.
  // The module's arena holds every node.
  PResult<Module> parse_module();

  // ---- token arrays (taken over from the lexer's TokenTable) ----
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
  std::vector<std::pair<std::uint64_t, std::string>> text_overrides;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> comments;
  std::vector<TokenKind> kinds;
  std::vector<std::uint8_t> codes;
  std::vector<Loc> locs;
  std::vector<std::uint32_t> depths;

  std::optional<LexError> lexer_error;
  std::string_view source;
  std::unordered_set<std::uint64_t> visited;  // read and filled by the second-pass rules
  std::uint64_t pos = 0;
  std::uint64_t furthest = 0;
  bool second_pass = false;
  GrammarTier tier = GrammarTier::Py312;

  // Where the nodes of the module being built live.
  Arena* arena = nullptr;

  // ---- module rule and cursor ----
  PResult<NodeList<Stmt*>> parse_file();
  TokenKind peek_kind();
  std::uint64_t advance();
  bool eat_op(OperatorCode code);
  bool eat_keyword(KeywordCode code);
  PResult<std::uint64_t> expect_op(OperatorCode code);
  std::string_view token_text(std::uint64_t index);
  Loc node_loc(std::uint64_t first) const;
  ParseError error_here(std::string_view message);
  ParseError pass_error(ParseError error);
  void touch();  // raises `furthest` to `pos`

#include "parser/rules_expressions.inc"
#include "parser/rules_statements.inc"
#include "parser/rules_strings.inc"
};

// The entries of the check and lint roads (module with its comment byte ranges)
// and of the formatter; both take the tier from GRAMMAR_MINOR_VERSION.
PResult<std::pair<Module, std::vector<std::pair<std::uint64_t, std::uint64_t>>>>
parse_module_with_comments(std::string_view source);
PResult<Module> parse_module_body(std::string_view source);

}  // namespace qm
