#include "engine/format/format_tokens.hpp"

#include <algorithm>

#include "lexer/lexer.hpp"
#include "engine/format/protected_lines.hpp"
#include "engine/source/front_end.hpp"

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

bool LineCursor::next(std::string_view& content, std::string_view& terminator) noexcept {
  if (done_) return false;
  // Without a "\r" in the text each line end is found with one search.
  std::size_t end = pos_;
  if (!has_cr_) {
    end = text_.find('\n', pos_);
  } else {
    while (end < text_.size() && text_[end] != '\n' && text_[end] != '\r') ++end;
    if (end == text_.size()) end = std::string_view::npos;
  }
  if (end == std::string_view::npos) {
    content = text_.substr(pos_);
    terminator = {};
    done_ = true;
    return true;
  }
  const std::size_t length = text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n' ? 2 : 1;
  content = text_.substr(pos_, end - pos_);
  terminator = text_.substr(end, length);
  pos_ = end + length;
  return true;
}

LineIndentation line_indentation(std::string_view line) noexcept {
  std::size_t end = 0;
  std::size_t margin = 0;
  for (; end < line.size() && (line[end] == ' ' || line[end] == '\t' || line[end] == '\f'); ++end) {
    if (line[end] == '\f') margin = end + 1;
  }
  return {line.substr(0, margin), line.substr(margin, end - margin)};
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

std::vector<std::uint32_t> LineSet::sorted() const {
  std::vector<std::uint32_t> out;
  for (std::size_t line = 0; line < flags_.size(); ++line) {
    if (flags_[line] != 0) out.push_back(static_cast<std::uint32_t>(line));
  }
  return out;
}

namespace {

// The formatter's outcome of a text the front end stopped: a NUL refuses it,
// a syntax or compile-time error fails it with its message and line.
FormatResult front_failure(FrontFailure&& failed) {
  if (failed.step == FrontStep::NulCharacter) return Refused{std::move(failed.failure.message)};
  return Failed{std::move(failed.failure.message), static_cast<std::uint32_t>(failed.failure.line)};
}

// The NUL guard and the compile-time checks of a parsed text.
std::optional<FormatResult> check_module(std::string_view text, const Module& module) {
  if (auto failed = check_parsed(text, module)) return front_failure(std::move(*failed));
  return std::nullopt;
}

// The module of a text, checked as parse_for_check checks it or not at all as
// parse_text, with the parser's token table, from which the text's token list
// is made without lexing it again.
std::expected<ParsedSource, FormatResult> parse_keeping_tokens(std::string_view text, bool checks) {
  const FrontOptions options{.comments = false, .token_table = true};
  auto parsed = checks ? check_text(text, options) : parse_source(text, options);
  if (!parsed) return std::unexpected(front_failure(std::move(parsed.error())));
  return std::move(*parsed);
}

}  // namespace

std::expected<Module, FormatResult> parse_text(std::string_view text) {
  auto parsed = parse_source(text, {.comments = false});
  if (!parsed) return std::unexpected(front_failure(std::move(parsed.error())));
  return std::move(parsed->module);
}

std::expected<Module, FormatResult> parse_for_check(std::string_view text) {
  auto checked = check_text(text, {.comments = false});
  if (!checked) return std::unexpected(front_failure(std::move(checked.error())));
  return std::move(checked->module);
}

std::expected<std::pair<Module, TokenTable>, FormatResult> parse_for_check_keeping_tokens(std::string_view text) {
  auto parsed = parse_keeping_tokens(text, true);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  return std::pair{std::move(parsed->module), std::move(*parsed->token_table)};
}

namespace {

// The tokens of a text as the lexer hands them over, collected in blocks of a
// fixed size and copied into one list of the exact size at the end: a long
// text never has a list and its doubled copy alive at once. A block is larger
// than the most that malloc serves from its heap (32 MiB), so that each one
// copied is given back to the system at once.
class TokenBlocks {
 public:
  explicit TokenBlocks(std::size_t text_size) { first_.reserve(std::min(text_size / 5 + 16, BLOCK)); }
  void push(const FormatToken& token) {
    std::vector<FormatToken>& last = more_.empty() ? first_ : more_.back();
    if (last.size() < last.capacity()) {
      last.push_back(token);
      return;
    }
    more_.emplace_back().reserve(BLOCK);
    more_.back().push_back(token);
  }
  std::vector<FormatToken> take() {
    if (more_.empty()) return std::move(first_);
    std::size_t total = first_.size();
    for (const auto& block : more_) total += block.size();
    std::vector<FormatToken> out;
    out.reserve(total);
    out.insert(out.end(), first_.begin(), first_.end());
    first_ = std::vector<FormatToken>();
    for (auto& block : more_) {
      out.insert(out.end(), block.begin(), block.end());
      block = std::vector<FormatToken>();
    }
    more_.clear();
    return out;
  }

 private:
  static constexpr std::size_t BLOCK = std::size_t(1) << 20;
  std::vector<FormatToken> first_;
  std::vector<std::vector<FormatToken>> more_;
};

// The FormatTokens of `text` from the token list that `run` hands to the sink
// it is given, or the lexical error it gives.
template <class Run>
std::expected<FormatTokens, LexError> collect_format_tokens(std::string_view text,
                                                            std::shared_ptr<const std::string> owner, Run&& run) {
  FormatTokens out;
  out.source = std::move(owner);
  out.own_texts = std::make_shared<std::deque<std::string>>();
  TokenBlocks blocks(text.size());
  std::deque<std::string>& own_texts = *out.own_texts;
  auto each = [&](Token&& t) {
    // The slice of the text, or a text of the token's own kept beside it.
    std::string_view piece = token_text(t, text);
    if (t.text) piece = t.text->empty() ? std::string_view() : own_texts.emplace_back(std::move(*t.text));
    blocks.push(FormatToken{piece, t.line, t.col, t.end_line, t.end_col, t.kind});
  };
  if (std::optional<LexError> error = run(token_sink(each))) return std::unexpected(std::move(*error));
  out.tokens = blocks.take();
  out.lines = split_at_newlines(text);
  return out;
}

// The FormatTokens of the text of `table`, which the parser's lexer read
// without an error, made from the table.
FormatTokens format_tokens_from_table(const TokenTable& table, std::shared_ptr<const std::string> owner) {
  auto tokens = collect_format_tokens(table.source, std::move(owner), [&](TokenSink sink) {
    tokenize_from_table(table, sink);
    return std::optional<LexError>();
  });
  ensure(tokens.has_value(), "a token list made from a table gives no error");
  return std::move(*tokens);
}

}  // namespace

std::expected<FormatTokens, LexError> tokenize_for_format(std::string_view text,
                                                          std::shared_ptr<const std::string> owner) {
  return collect_format_tokens(text, std::move(owner), [&](TokenSink sink) {
    return tokenize_each(text, current_grammar_tier(), sink);
  });
}

std::expected<FormatTokens, LexError> tokenize_for_format(std::string_view text) {
  auto copy = std::make_shared<const std::string>(text);
  const std::string_view view = *copy;
  return tokenize_for_format(view, std::move(copy));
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
  for (std::size_t i = first_token_at(tokens, {line, 0});
       i < tokens.tokens.size() && tokens.tokens[i].start_line == line; ++i) {
    if (is_line_token(tokens.tokens[i])) out.push_back(tokens.tokens[i]);
  }
  return out;
}

namespace {

bool has_carriage_return(std::string_view text) { return text.find('\r') != std::string_view::npos; }

bool holds_for(const ParsedText& reading, ReadingUse use) {
  if (!reading.tokens) return false;
  switch (use) {
    case ReadingUse::Layout: return reading.module && reading.checked;
    case ReadingUse::Wrap: return reading.module || reading.string_lines;
    case ReadingUse::Tokens: return true;
  }
  return false;
}

}  // namespace

bool holds_reading(const ParsedText& reading, std::string_view normalized, ReadingUse use) {
  return holds_for(reading, use) && reading.text == normalized;
}

std::optional<FormatResult> read_text(ParsedText& reading, std::string_view text, ReadingUse use, bool borrow,
                                      const TreeVisit& with_tree) {
  // A text with a carriage return is read as its normalised copy; any other
  // is its own normalised form.
  std::shared_ptr<const std::string> copy;
  std::string_view normalized = text;
  if (has_carriage_return(text)) {
    copy = std::make_shared<const std::string>(normalize_newlines(text));
    normalized = *copy;
  }
  const bool same_text = (reading.module || reading.string_lines || reading.tokens) && reading.text == normalized;
  if (!same_text) {
    reading = ParsedText{};
    if (!copy && !borrow) copy = std::make_shared<const std::string>(text);
    reading.owned = std::move(copy);
    reading.text = reading.owned ? std::string_view(*reading.owned) : text;
  }
  const std::string_view source = reading.text;
  const bool large = is_large_text(source);
  auto parse = [&](bool checks) -> std::optional<FormatResult> {
    if (!reading.module) {
      auto parsed = parse_keeping_tokens(source, checks);
      if (!parsed) return std::move(parsed.error());
      reading.module = std::make_shared<const Module>(std::move(parsed->module));
      reading.checked = checks;
      // A large text's token list is lexed again after its tree is let go
      // of, rather than made from a table held beside the tree.
      if (!reading.tokens && !large) reading.token_table = std::move(parsed->token_table);
    } else if (checks && !reading.checked) {
      if (auto failed = check_module(source, *reading.module)) return failed;
      reading.checked = true;
    }
    return std::nullopt;
  };
  // A large text's string lines are taken from the tree, which the reading
  // then lets go of: the tree and the tokens are not held at once.
  auto let_go_of_tree = [&] {
    if (!large) return;
    if (!reading.string_lines && reading.module) {
      reading.string_lines.emplace(string_expression_lines(reading.module->body));
    }
    reading.module.reset();
    reading.checked = false;
  };
  auto tokenize = [&]() -> std::optional<FormatResult> {
    if (reading.tokens) return std::nullopt;
    if (reading.token_table) {
      reading.tokens.emplace(format_tokens_from_table(*reading.token_table, reading.owned));
      reading.token_table.reset();
      return std::nullopt;
    }
    auto tokens = tokenize_for_format(source, reading.owned);
    if (!tokens) return FormatResult{Failed{std::move(tokens.error().message), tokens.error().line}};
    reading.tokens.emplace(std::move(*tokens));
    return std::nullopt;
  };
  switch (use) {
    case ReadingUse::Layout:
      // A large text's tokens are made again after the tree is let go of,
      // rather than held beside the parser's tables and the tree.
      if (large && !reading.module) reading.tokens.reset();
      if (auto failed = parse(true)) return failed;
      if (with_tree) with_tree(*reading.module, source);
      let_go_of_tree();
      return tokenize();
    case ReadingUse::Wrap:
      if (!reading.module && !(large && reading.string_lines)) {
        if (large) reading.tokens.reset();
        if (auto failed = parse(false)) return failed;
      }
      let_go_of_tree();
      return tokenize();
    case ReadingUse::Tokens:
      if (!reading.tokens && !reading.module && !reading.string_lines) {
        if (auto failed = parse(false)) return failed;
      }
      return tokenize();
  }
  return std::nullopt;
}

std::expected<const ParsedText*, FormatResult> known_or_read(ParsedText& into, const ParsedText* known,
                                                             std::string_view text, ReadingUse use) {
  if (known != nullptr && holds_for(*known, use)) {
    const bool same = has_carriage_return(text) ? known->text == normalize_newlines(text) : known->text == text;
    if (same) return known;
  }
  if (auto failed = read_text(into, text, use)) return std::unexpected(std::move(*failed));
  return &into;
}

}  // namespace qm
