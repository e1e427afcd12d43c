// The Parser's construction, cursor, module rule, the two passes and the
// reconciliation of the lexer's error with the parser's, and the module entries.

#include "parser/grammar/parser.hpp"

#include "parser/grammar/mode_scopes.hpp"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "lexer/lexer.hpp"
#include "parser/grammar/workspace.hpp"
#include "support/work_counter.hpp"

namespace qm {

namespace {

// Rule entries of both passes, and the arena bytes of the nodes and lists the
// first pass built.
WorkCounter PARSER_RULE_STEPS("parser rule steps");
WorkCounter PARSER_ARENA_BYTES("parser arena bytes");

}  // namespace

std::optional<ParseError> source_size_error(std::uint64_t size) {
  if (size < MAX_SOURCE_BYTES) return std::nullopt;
  return ParseError::at_offset(1, 0, "source too large to parse (4 GiB or more)", ErrorKind::Limit);
}

Parser Parser::create(std::string_view source, GrammarTier tier) {
  // A source refused for its size is not lexed (an empty text is, for the
  // final EndOfFile token): the parse gives the refusal.
  std::optional<ParseError> refusal = source_size_error(source.size());
  ParseWorkspace* workspace = ParseWorkspace::of_this_thread();
  LexedTokens lexed = lex_for_parser(refusal ? std::string_view{} : source, tier,
                                     workspace != nullptr ? workspace->take_tokens() : TokenTable{});
  TokenTable& t = lexed.table;
  ensure(!t.kinds.empty() && t.kinds.back() == TokenKind::EndOfFile,
         "token table without a final EndOfFile token");
  Parser p;
  p.text_overrides = std::move(t.text_overrides);
  p.comments = std::move(t.comments);
  p.kinds = std::move(t.kinds);
  p.codes = std::move(t.codes);
  p.depths = std::move(t.depths);
  p.spans = std::move(t.spans);
  p.own_locs = std::move(t.own_locs);
  ensure(p.codes.size() == p.kinds.size() && p.spans.size() == p.kinds.size() &&
             p.depths.size() == p.kinds.size(),
         "token arrays of different lengths");
  p.ranges = TokenRangeView(p.spans.data(), p.spans.size());
  p.locs = TokenLocView(p.spans.data(), p.own_locs.data(), p.spans.size());
  p.lexer_error = std::move(lexed.error);
  p.source = source;
  p.tier = tier;
  p.depth_bound = tier_depth_bounds(tier).tree_levels;
  p.elif_levels = tier_depth_bounds(tier).elif_levels;
  p.refusal_ = std::move(refusal);
  if (workspace != nullptr) workspace->lend_scratch(p);
  return p;
}

TokenTable Parser::take_token_table() && {
  TokenTable t;
  t.kinds = std::move(kinds);
  t.codes = std::move(codes);
  t.depths = std::move(depths);
  t.spans = std::move(spans);
  t.own_locs = std::move(own_locs);
  t.text_overrides = std::move(text_overrides);
  t.comments = std::move(comments);
  t.source = source;
  ranges = TokenRangeView();
  locs = TokenLocView();
  return t;
}

Parser::~Parser() {
  if (ParseWorkspace* workspace = ParseWorkspace::of_this_thread()) workspace->take_back(*this);
}

PResult<std::uint64_t> Parser::expect_op(OperatorCode code) {
  if (at_op(code)) return advance();
  return std::unexpected(invalid_syntax_here());
}

std::string_view Parser::token_text(std::uint64_t index) {
  touch_at(index);
  return text_of(index);
}

std::string_view Parser::text_of(std::uint64_t index) const {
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

ParseError Parser::error_here(std::string_view message, ErrorKind kind) {
  touch();
  return placed_error(pos, std::string(message), kind);
}

ParseError Parser::invalid_syntax_here() { return error_here("invalid syntax", ErrorKind::InvalidSyntax); }

ParseError Parser::pass_error(ParseError error) {
  if (second_pass) return error;
  return invalid_syntax_here();
}

PResult<NodeList<Stmt*>> Parser::parse_file() {
  ScratchList<Stmt*> body(scratch.stmts);
  std::size_t statement_index = 0;
  // The second pass's marks are taken with the arena's first chunk in place,
  // so that rewinding after each statement keeps it instead of freeing and
  // taking it again.
  if (second_pass) (void)arena->allocate(1, 1);
  for (;;) {
    TokenKind k = peek_kind();
    if (k == TokenKind::EndOfFile) break;
    if (k == TokenKind::Newline) {
      advance();
      continue;
    }
    const std::uint64_t start = pos;
    if (!second_pass) {
      auto r = statement(scratch.stmts);
      if (!r) return std::unexpected(std::move(r.error()));
      first_pass_statements.push_back(StatementSpan{start, pos});
      continue;
    }
    // The second pass only looks for an error: each statement's nodes are
    // given back once it parsed, and its work is bounded by its own length.
    std::uint64_t end = std::max(furthest_of_first_pass, start);
    bool accepted = false;
    if (statement_index < first_pass_statements.size() && first_pass_statements[statement_index].start == start) {
      end = first_pass_statements[statement_index].end;
      accepted = true;
    }
    ++statement_index;
    // A statement the first pass accepted is read again only if the second
    // pass could stop inside it. Skipping one changes nothing else: its rules
    // look at no token past its end but the next statement's first, which
    // this loop looks at anyway, and mark no token outside it.
    if (accepted && screen_statements && !second_pass_may_stop_in(start, end)) {
      pos = end;
      continue;
    }
    const Arena::Mark mark = arena->mark();
    rule_steps_before += rule_steps;
    rule_steps = 0;
    rule_step_budget = SECOND_PASS_STEPS_PER_TOKEN * (end - start + 1) + SECOND_PASS_STEPS_BASE;
    auto r = statement(scratch.stmts);
    if (!r) return std::unexpected(std::move(r.error()));
    body.clear();
    forget_brackets();
    arena->rewind(mark);
  }
  return body.finish(*arena);
}

namespace {

std::size_t first_chunk_for(std::string_view source) {
  return std::clamp<std::size_t>(source.size() * 2, 8 * 1024, 4 * 1024 * 1024);
}

}  // namespace

ModuleResult Parser::parse_module(ParseWork* work) && {
  ensure(!parsed_, "a Parser parses once");
  parsed_ = true;
  if (refusal_) return std::unexpected(std::move(*refusal_));
  WorkSteps rule_work(PARSER_RULE_STEPS);
  WorkSteps node_work(PARSER_ARENA_BYTES);
  const std::uint64_t n = kinds.size();
  auto lexer_report = [&]() { return lexer_error->as_parse_error(); };

  Arena first_arena(first_chunk_for(source));
  arena = &first_arena;
  pos = 0;
  auto first = parse_file();
  arena = nullptr;
  rule_work += rule_steps;
  node_work += first_arena.bytes_used();
  if (work != nullptr) {
    work->rule_steps += rule_steps;
    work->arena_bytes += first_arena.bytes_reserved();
  }
  const std::uint64_t f1 = furthest;
  if (first) {
    if (lexer_error) return std::unexpected(lexer_report());
    return Module(*first, std::move(first_arena));
  }
  ParseError e1 = std::move(first.error());
  if (lexer_error && f1 + 1 >= n) return std::unexpected(lexer_report());

  ParseError e;
  if (e1.is_invalid_syntax()) {
    const TokenKind f1_kind = kinds[f1];
    const Loc f1_loc = locs[f1];
    {
      // Sized for the text from the statement that failed on: in most files
      // the second pass reads again only that one (see parse_file).
      const std::uint64_t from =
          first_pass_statements.empty()
              ? 0
              : std::min<std::uint64_t>(ranges[first_pass_statements.back().end].start, source.size());
      Arena second_arena(first_chunk_for(source.substr(from)));
      arena = &second_arena;
      pos = 0;
      depth = 0;
      stack = interpreter_stack::STATEMENT;
      furthest_of_first_pass = f1;
      screen_statements = work == nullptr || !work->read_every_statement_again;
      token_flags.assign(n, 0);
      rule_steps = 0;
      remember_brackets = true;
      PResult<NodeList<Stmt*>> second = [&] {
        PassScope pass(*this, true);
        return parse_file();
      }();
      remember_brackets = false;
      forget_brackets();
      const bool out_of_budget = rule_steps > rule_step_budget;
      rule_step_budget = UINT64_MAX;
      arena = nullptr;
      rule_work += rule_steps_before + rule_steps;
      if (work != nullptr) {
        work->rule_steps += rule_steps_before + rule_steps;
        work->arena_bytes += second_arena.bytes_reserved();
      }
      const std::uint64_t f2 = furthest;
      if (lexer_error && f2 + 1 >= n) return std::unexpected(lexer_report());
      if (!second && !out_of_budget && !second.error().is_invalid_syntax()) {
        e = std::move(second.error());
      } else if (f1_kind == TokenKind::Indent) {
        // At the column of the line's first token (0 after a continuation line
        // that begins with the indentation).
        e = ParseError::at_offset(f1_loc.line, f1_loc.end_col, "unexpected indent", ErrorKind::Indentation);
      } else if (f1_kind == TokenKind::Dedent) {
        e = placed_error(f1, "unexpected unindent", ErrorKind::Indentation);
      } else if (f1_kind == TokenKind::EndOfFile) {
        // The interpreters put a plain error at the end of the text at column 0
        // of the text's last line.
        e = ParseError::at_offset(f1_loc.line, 0, "invalid syntax", ErrorKind::InvalidSyntax);
      } else {
        e = ParseError::invalid_syntax(f1_loc.line, f1_loc.col);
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
  // The parser's "unexpected indent" or "unexpected unindent" stands.
  if (e.kind == ErrorKind::Indentation) return std::unexpected(std::move(e));
  switch (l.kind) {
    case ErrorKind::UnclosedBracket:
      if (locs[furthest].line > l.line) return std::unexpected(lexer_report());
      return std::unexpected(std::move(e));
    case ErrorKind::AfterContinuation:
      // Inside brackets opened on an earlier line than the furthest token the
      // parser looked at, the innermost bracket open at the lexer's stop is
      // reported as never closed.
      if (auto open = innermost_open_bracket(); open && locs[furthest].line > locs[*open].line) {
        const char bracket = source[ranges[*open].start];
        return std::unexpected(placed_error(*open, fmt::format("'{}' was never closed", bracket),
                                            ErrorKind::UnclosedBracket));
      }
      return std::unexpected(std::move(e));
    case ErrorKind::UnexpectedEof:
    case ErrorKind::Indentation:
      return std::unexpected(std::move(e));
    default:
      return std::unexpected(lexer_report());
  }
}

std::expected<std::pair<Module, std::vector<std::pair<std::uint64_t, std::uint64_t>>>, ParseError>
parse_module_with_comments(std::string_view source) {
  auto read = parse_module_reading(source, {});
  if (!read) return std::unexpected(std::move(read.error()));
  return std::pair{std::move(read->module), std::move(read->comments)};
}

// What is asked for of the lexer's arrays is copied before the parse; the
// token table is taken over after it.
std::expected<ReadModule, ParseError> parse_module_reading(std::string_view source, const ParseReading& reading) {
  Parser p = Parser::create(source, current_grammar_tier());
  std::vector<std::pair<std::uint64_t, std::uint64_t>> comments;
  if (reading.comments) {
    comments.reserve(p.comment_ranges().size());
    for (const ByteRange& r : p.comment_ranges()) comments.emplace_back(r.start, r.end);
  }
  std::vector<SpannedToken> tokens;
  if (reading.tokens) {
    const TokenRangeView ranges = p.token_ranges();
    const std::span<const TokenKind> kinds = p.token_kinds();
    const std::size_t count = std::min(ranges.size(), kinds.size());
    tokens.reserve(count);
    for (std::size_t i = 0; i < count; ++i) tokens.push_back({ranges[i].start, ranges[i].end, kinds[i]});
  }
  auto module = std::move(p).parse_module();
  if (!module) return std::unexpected(std::move(module.error()));
  ReadModule read{std::move(*module), std::move(comments), std::move(tokens), {}};
  if (reading.token_table) read.token_table.emplace(std::move(p).take_token_table());
  return read;
}

ModuleResult parse_module_body(std::string_view source) {
  return Parser::create(source, current_grammar_tier()).parse_module();
}

// An error at token `index`, placed as the interpreters place an error on that
// token. A Dedent before a line is reported at its 0-based column (the column
// of the line's first token; indentation is ASCII, so bytes are characters),
// 0 included; every other token, the Dedents at the end of the text among
// them, at the column after its start. When the lexer stopped at an error,
// every Dedent it gave stands before a line (the one where it stopped or an
// earlier one).
ParseError Parser::placed_error(std::uint64_t index, std::string message, ErrorKind kind) const {
  const Loc& at = at_checked(locs, index);
  if (kinds[index] == TokenKind::Dedent) {
    std::uint64_t after = index;
    while (after < last_index() && kinds[after] == TokenKind::Dedent) ++after;
    if (kinds[after] != TokenKind::EndOfFile || lexer_error) {
      return ParseError::at_offset(at.line, at.col, std::move(message), kind);
    }
  }
  return ParseError::make(at.line, at.col, std::move(message), kind);
}

// The innermost bracket still open after the last token before `EndOfFile`.
std::optional<std::uint64_t> Parser::innermost_open_bracket() const {
  const std::uint64_t last = last_index();
  if (last == 0) return std::nullopt;
  const std::uint32_t d = depths[last - 1];
  if (d == 0) return std::nullopt;
  for (std::uint64_t i = last; i-- > 0;) {
    if (depths[i] == d && (i == 0 ? 0 : depths[i - 1]) < d) return i;
  }
  return std::nullopt;
}

}  // namespace qm
