// The Parser's construction, cursor, module rule, the two passes and the
// reconciliation of the lexer's error with the parser's, and the module entries.

#include "parser/grammar/parser.hpp"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "lexer/lexer.hpp"
#include "parser/grammar/workspace.hpp"

namespace qm {

Parser Parser::create(std::string_view source, GrammarTier tier) {
  ParseWorkspace* workspace = ParseWorkspace::of_this_thread();
  LexedTokens lexed =
      lex_for_parser(source, tier, workspace != nullptr ? workspace->take_tokens() : TokenTable{});
  TokenTable& t = lexed.table;
  ensure(!t.kinds.empty() && t.kinds.back() == TokenKind::EndOfFile,
         "token table without a final EndOfFile token");
  Parser p;
  p.ranges = std::move(t.ranges);
  p.text_overrides = std::move(t.text_overrides);
  p.comments = std::move(t.comments);
  p.kinds = std::move(t.kinds);
  p.codes = std::move(t.codes);
  p.locs = std::move(t.locs);
  p.depths = std::move(t.depths);
  ensure(p.codes.size() == p.kinds.size() && p.locs.size() == p.kinds.size() &&
             p.ranges.size() == p.kinds.size() && p.depths.size() == p.kinds.size(),
         "token arrays of different lengths");
  p.lexer_error = std::move(lexed.error);
  p.source = source;
  p.tier = tier;
  if (workspace != nullptr) workspace->lend_scratch(p);
  return p;
}

Parser::~Parser() {
  if (ParseWorkspace* workspace = ParseWorkspace::of_this_thread()) workspace->take_back(*this);
}

PResult<std::uint64_t> Parser::expect_op(OperatorCode code) {
  if (at_op(code)) return advance();
  return std::unexpected(error_here("invalid syntax"));
}

std::string_view Parser::token_text(std::uint64_t index) {
  touch_at(index);
  if (index >= ranges.size()) return {};
  if (!text_overrides.empty()) {
    auto it = std::lower_bound(text_overrides.begin(), text_overrides.end(), index,
                               [](const TextOverride& o, std::uint64_t i) { return o.index < i; });
    if (it != text_overrides.end() && it->index == index) return it->text;
  }
  const ByteRange& r = ranges[index];
  ensure(r.start <= r.end && r.end <= source.size(), "token range outside the source");
  return source.substr(r.start, r.end - r.start);
}

Loc Parser::node_loc(std::uint64_t first) const {
  const Loc& a = at_checked(locs, first);
  const Loc& b = pos > first ? locs[pos - 1] : a;
  return Loc{a.line, a.col, b.end_line, b.end_col};
}

namespace {

// An error at token `index`, placed as the interpreters place an error on that
// token. A Dedent before a line is reported at its 0-based column (the column
// of the line's first token; indentation is ASCII, so bytes are characters),
// 0 included; every other token, the Dedents at the end of the text among
// them, at the column after its start. When the lexer stopped at an error,
// every Dedent it gave stands before a line (the one where it stopped or an
// earlier one).
ParseError placed_error(const Parser& p, std::uint64_t index, std::string message) {
  const Loc& at = at_checked(p.locs, index);
  if (p.kinds[index] == TokenKind::Dedent) {
    std::uint64_t after = index;
    while (after < p.last_index() && p.kinds[after] == TokenKind::Dedent) ++after;
    if (p.kinds[after] != TokenKind::EndOfFile || p.lexer_error) {
      return ParseError::at_offset(at.line, at.col, std::move(message));
    }
  }
  return ParseError::make(at.line, at.col, std::move(message));
}

}  // namespace

ParseError Parser::error_here(std::string_view message) {
  touch();
  return placed_error(*this, pos, std::string(message));
}

ParseError Parser::pass_error(ParseError error) {
  if (second_pass) return error;
  return error_here("invalid syntax");
}

PResult<NodeList<Stmt*>> Parser::parse_file() {
  std::vector<Stmt*> body;
  for (;;) {
    TokenKind k = peek_kind();
    if (k == TokenKind::EndOfFile) break;
    if (k == TokenKind::Newline) {
      advance();
      continue;
    }
    auto r = statement(body);
    if (!r) return std::unexpected(std::move(r.error()));
  }
  return arena->make_list(body);
}

namespace {

std::size_t first_chunk_for(std::string_view source) {
  return std::clamp<std::size_t>(source.size() * 2, 8 * 1024, 4 * 1024 * 1024);
}

bool ends_never_closed(std::string_view message) {
  constexpr std::string_view tail = "was never closed";
  return message.size() >= tail.size() && message.substr(message.size() - tail.size()) == tail;
}

// The innermost bracket still open after the last token before `EndOfFile`.
std::optional<std::uint64_t> innermost_open_bracket(const Parser& p) {
  const std::uint64_t last = p.last_index();
  if (last == 0) return std::nullopt;
  const std::uint32_t d = p.depths[last - 1];
  if (d == 0) return std::nullopt;
  for (std::uint64_t i = last; i-- > 0;) {
    if (p.depths[i] == d && (i == 0 ? 0 : p.depths[i - 1]) < d) return i;
  }
  return std::nullopt;
}

}  // namespace

// The second pass's budget of rule entries: well above what ordinary text needs
// (at most 27 per token over the standard library with an error at its end),
// far below the cubic growth of deeply nested erroneous brackets.
constexpr std::uint64_t SECOND_PASS_STEPS_PER_TOKEN = 100;
constexpr std::uint64_t SECOND_PASS_STEPS_BASE = 200'000;

PResult<Module> Parser::parse_module() {
  const std::uint64_t n = kinds.size();
  auto lexer_report = [&]() {
    const LexError& l = *lexer_error;
    return ParseError{l.message, l.line, 0, l.offset};
  };

  Arena first_arena(first_chunk_for(source));
  arena = &first_arena;
  pos = 0;
  second_pass = false;
  auto first = parse_file();
  arena = nullptr;
  const std::uint64_t f1 = furthest;
  if (first) {
    if (lexer_error) return std::unexpected(lexer_report());
    return Module(*first, std::move(first_arena));
  }
  ParseError e1 = std::move(first.error());
  if (lexer_error && f1 + 1 >= n) return std::unexpected(lexer_report());

  ParseError e;
  if (e1.message == "invalid syntax") {
    const TokenKind f1_kind = kinds[f1];
    const Loc f1_loc = locs[f1];
    {
      Arena second_arena(first_chunk_for(source));
      arena = &second_arena;
      pos = 0;
      depth = 0;
      second_pass = true;
      rule_steps = 0;
      rule_step_budget = SECOND_PASS_STEPS_PER_TOKEN * n + SECOND_PASS_STEPS_BASE;
      auto second = parse_file();
      const bool out_of_budget = rule_steps > rule_step_budget;
      rule_step_budget = UINT64_MAX;
      arena = nullptr;
      const std::uint64_t f2 = furthest;
      if (lexer_error && f2 + 1 >= n) return std::unexpected(lexer_report());
      if (!second && !out_of_budget && second.error().message != "invalid syntax") {
        e = std::move(second.error());
      } else if (f1_kind == TokenKind::Indent) {
        // At the column of the line's first token (0 after a continuation line
        // that begins with the indentation).
        e = ParseError::at_offset(f1_loc.line, f1_loc.end_col, "unexpected indent");
      } else if (f1_kind == TokenKind::Dedent) {
        e = placed_error(*this, f1, "unexpected unindent");
      } else if (f1_kind == TokenKind::EndOfFile) {
        // The interpreters put a plain error at the end of the text at column 0
        // of the text's last line.
        e = ParseError::at_offset(f1_loc.line, 0, "invalid syntax");
      } else {
        e = ParseError::make(f1_loc.line, f1_loc.col, "invalid syntax");
      }
    }
  } else {
    e = std::move(e1);
  }

  if (!lexer_error) return std::unexpected(std::move(e));
  const LexError& l = *lexer_error;
  // The parser stopped before the lexer's error, which lies inside an f-string
  // or t-string: the interpreters keep the parser's error then.
  if (l.in_fstring) return std::unexpected(std::move(e));
  if (e.message == "unexpected indent" || e.message == "unexpected unindent") {
    return std::unexpected(std::move(e));
  }
  if (ends_never_closed(l.message)) {
    if (locs[furthest].line > l.line) return std::unexpected(lexer_report());
    return std::unexpected(std::move(e));
  }
  if (l.message == "unexpected character after line continuation character") {
    // Inside brackets opened on an earlier line than the furthest token the
    // parser looked at, the innermost bracket open at the lexer's stop is
    // reported as never closed.
    if (auto open = innermost_open_bracket(*this); open && locs[furthest].line > locs[*open].line) {
      const char bracket = source[ranges[*open].start];
      return std::unexpected(placed_error(*this, *open, fmt::format("'{}' was never closed", bracket)));
    }
    return std::unexpected(std::move(e));
  }
  if (l.message == "too many indentation levels" || l.message == "unexpected EOF while parsing" ||
      l.message == "inconsistent use of tabs and spaces in indentation" ||
      l.message == "unindent does not match any outer indentation level" ||
      l.message == "unexpected character after line continuation character") {
    return std::unexpected(std::move(e));
  }
  return std::unexpected(lexer_report());
}

PResult<std::pair<Module, std::vector<std::pair<std::uint64_t, std::uint64_t>>>>
parse_module_with_comments(std::string_view source) {
  Parser p = Parser::create(source, current_grammar_tier());
  std::vector<std::pair<std::uint64_t, std::uint64_t>> comments;
  comments.reserve(p.comments.size());
  for (const ByteRange& r : p.comments) comments.emplace_back(r.start, r.end);
  p.comments.clear();
  auto m = p.parse_module();
  if (!m) return std::unexpected(std::move(m.error()));
  return std::pair{std::move(*m), std::move(comments)};
}

PResult<Module> parse_module_body(std::string_view source) {
  Parser p = Parser::create(source, current_grammar_tier());
  return p.parse_module();
}

}  // namespace qm
