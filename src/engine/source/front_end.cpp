/*
 * Runs a file through the front end's steps in a fixed order and stops at the first that fails,
 * with a FrontFailure naming that step: decoding, the NUL guard, the coding declaration, the parse
 * and the compile-time checks. read_source, check_text and check_parsed enter this chain at
 * different points and share parse_and_check and the failure builders. A NUL or a coding problem
 * is reported before any parse, so a file with both a NUL and a syntax error reports the NUL.
 */
#include "engine/source/front_end.hpp"

#include "engine/source/decoding.hpp"
#include "parser/compile/compile_checks.hpp"
#include "parser/grammar/parse.hpp"
#include "support/parse_error.hpp"

namespace qm {

namespace {

FrontFailure nul_failure() { return FrontFailure{FrontStep::NulCharacter, {std::string(NUL_MESSAGE), 1, 1}}; }

FrontFailure compile_failure(CompileError&& e) {
  return FrontFailure{FrontStep::CompileChecks, {std::move(e.message), e.line, e.column}};
}

}  // namespace

// A syntax error is located in the text.
std::expected<ParsedSource, FrontFailure> parse_source(std::string_view text, const FrontOptions& options) {
  auto syntax_failure = [&](ParseError&& error) {
    SyntaxErrorReport report = locate_syntax_error(std::move(error), text);
    // The reported column is the offset that locate_syntax_error computes against the text.
    return FrontFailure{FrontStep::Parse, {std::move(report.message), report.line, report.offset}};
  };
  auto read = parse_module_reading(text, {options.comments, options.tokens, options.token_table});
  if (!read) return std::unexpected(syntax_failure(std::move(read.error())));
  return ParsedSource{text, std::move(read->module), std::move(read->comments), std::move(read->tokens), {},
                      std::move(read->token_table)};
}

namespace {

// The parse and the compile-time checks of a text that passed the NUL guard.
std::expected<ParsedSource, FrontFailure> parse_and_check(std::string_view text, const FrontOptions& options) {
  auto parsed = parse_source(text, options);
  if (!parsed) return parsed;
  // With keep_table the checks also hand back the symbol table, stored on success; otherwise the
  // checks' result is dropped once they pass.
  if (options.keep_table) {
    auto table = run_compile_checks_keeping_table(parsed->module.body);
    if (!table) return std::unexpected(compile_failure(std::move(table.error())));
    parsed->table.emplace(std::move(*table));
  } else if (auto compiled = run_compile_checks(parsed->module.body); !compiled) {
    return std::unexpected(compile_failure(std::move(compiled.error())));
  }
  return parsed;
}

bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

}  // namespace

std::expected<ParsedSource, FrontFailure> read_source(std::string_view raw, const FrontOptions& options) {
  const std::optional<std::string_view> decoded = decode_source(raw);
  // Undecodable bytes give a Decoding failure whose CompileFailure is empty: no message, line and
  // column 0.
  if (!decoded) return std::unexpected(FrontFailure{FrontStep::Decoding, {}});
  const std::string_view text = *decoded;
  // A NUL anywhere, in a comment or a string included.
  if (has_nul(text)) return std::unexpected(nul_failure());
  // A coding declaration that the interpreters refuse although it names UTF-8.
  if (auto problem = find_coding_problem(raw)) {
    // A coding problem carries its declaration's line and always column 0.
    return std::unexpected(
        FrontFailure{FrontStep::CodingDeclaration, {std::move(problem->message), problem->line, 0}});
  }
  return parse_and_check(text, options);
}

std::expected<ParsedSource, FrontFailure> check_text(std::string_view text, const FrontOptions& options) {
  // A NUL refuses the text before anything is parsed.
  if (has_nul(text)) return std::unexpected(nul_failure());
  return parse_and_check(text, options);
}

std::optional<FrontFailure> check_parsed(std::string_view text, const Module& module) {
  if (has_nul(text)) return nul_failure();
  if (auto compiled = run_compile_checks(module.body); !compiled) return compile_failure(std::move(compiled.error()));
  return std::nullopt;
}

}  // namespace qm
