#include "engine/format/format_tokens.hpp"

#include <algorithm>

#include "support/parse_error.hpp"
#include "lexer/lexer.hpp"
#include "parser/grammar/parser.hpp"
#include "parser/compile/compile_checks.hpp"

namespace qm {

std::vector<std::string_view> split_lines_keep_terminators(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  if (text.find('\r') == std::string_view::npos) {
    // Only "\n" ends lines: each line is found with one search.
    for (std::size_t i = text.find('\n'); i != std::string_view::npos; i = text.find('\n', start)) {
      pieces.push_back(text.substr(start, i - start));
      pieces.push_back(text.substr(i, 1));
      start = i + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\n' && c != '\r') continue;
    pieces.push_back(text.substr(start, i - start));
    std::size_t length = (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
    pieces.push_back(text.substr(i, length));
    i += length - 1;
    start = i + 1;
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

std::vector<std::string_view> split_at_newlines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = text.find('\n'); i != std::string_view::npos; i = text.find('\n', start)) {
    lines.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}

std::expected<Module, FormatResult> parse_for_check(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) {
    return std::unexpected(FormatResult{Refused{NULL_BYTES_MESSAGE}});
  }
  Parser parser = Parser::create(text, current_grammar_tier());
  ModuleResult module = std::move(parser).parse_module();
  if (!module) {
    SyntaxErrorReport report = locate_syntax_error(std::move(module.error()), text);
    return std::unexpected(FormatResult{Failed{std::move(report.message), report.line}});
  }
  if (auto checked = run_compile_checks(module->body); !checked) {
    return std::unexpected(FormatResult{Failed{std::move(checked.error().message), checked.error().line}});
  }
  return std::move(*module);
}

std::expected<FormatTokens, LexError> tokenize_for_format(std::string_view text) {
  auto lexed = tokenize(text);
  if (!lexed) return std::unexpected(std::move(lexed.error()));
  FormatTokens out;
  out.source = std::make_shared<const std::string>(text);
  out.own_texts = std::make_shared<std::deque<std::string>>();
  const std::string_view source = *out.source;
  out.tokens.reserve(lexed->size());
  out.starts.reserve(lexed->size());
  for (const Token& t : *lexed) {
    // The slice of the copy, or a text of the token's own kept beside it.
    std::string_view piece = token_text(t, text);
    if (t.text) {
      piece = out.own_texts->emplace_back(*t.text);
    } else {
      piece = source.substr(t.start, piece.size());
    }
    out.tokens.push_back(FormatToken{piece, t.line, t.col, t.end_line, t.end_col, t.kind});
    out.starts.emplace_back(t.line, t.col);
  }
  out.lines = split_at_newlines(source);
  return out;
}

bool is_line_token(const FormatToken& t) {
  switch (t.kind) {
    case TokenKind::Newline:
    case TokenKind::NL:
    case TokenKind::Indent:
    case TokenKind::Dedent:
    case TokenKind::EndOfFile: return false;
    default: return t.start_line == t.end_line;
  }
}

LineTokens tokens_by_line(const std::vector<FormatToken>& tokens) {
  LineTokens by_line;
  for (const FormatToken& t : tokens) {
    if (is_line_token(t)) by_line[t.start_line].push_back(t);
  }
  return by_line;
}

std::vector<FormatToken> tokens_on_line(const FormatTokens& tokens, std::uint32_t line) {
  std::vector<FormatToken> out;
  const auto first = std::ranges::lower_bound(tokens.starts, TokenStart{line, 0});
  for (auto i = static_cast<std::size_t>(first - tokens.starts.begin());
       i < tokens.tokens.size() && tokens.tokens[i].start_line == line; ++i) {
    if (is_line_token(tokens.tokens[i])) out.push_back(tokens.tokens[i]);
  }
  return out;
}

std::optional<FormatResult> read_parsed_text(ParsedText& into, std::string normalized) {
  if (into.module && into.tokens && into.text == normalized) return std::nullopt;
  into.module.reset();
  into.tokens.reset();
  into.text = std::move(normalized);
  auto module = parse_for_check(into.text);
  if (!module) return std::move(module.error());
  auto tokens = tokenize_for_format(into.text);
  if (!tokens) return FormatResult{Failed{std::move(tokens.error().message), tokens.error().line}};
  into.module.emplace(std::move(*module));
  into.tokens.emplace(std::move(*tokens));
  return std::nullopt;
}

std::expected<const ParsedText*, FormatResult> known_or_read(ParsedText& into, const ParsedText* known,
                                                             std::string normalized) {
  if (known != nullptr && known->module && known->tokens && known->text == normalized) return known;
  if (auto failed = read_parsed_text(into, std::move(normalized))) return std::unexpected(std::move(*failed));
  return &into;
}

}  // namespace qm
