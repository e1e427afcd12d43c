#include "engine/compat_pycodestyle/compound_statements.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_set>

#include "engine/compat_pycodestyle/style_checks.hpp"
#include "parser/ast/walk.hpp"

namespace qm {

namespace {

using LineColumn = std::pair<uint64_t, uint64_t>;  // 1-based line, 0-based character column
struct LineColumnHash {
  std::size_t operator()(const LineColumn& key) const noexcept {
    return std::hash<uint64_t>{}(key.first * 0x9E3779B97F4A7C15ull ^ key.second);
  }
};
using PositionSet = std::unordered_set<LineColumn, LineColumnHash>;

// The starts of every match statement and of every case pattern, at any depth
// of the statement lists. Expressions hold no statements and are not entered.
struct SoftKeywordPositions : TreeWalker<SoftKeywordPositions> {
  const SourceFile& source;
  PositionSet positions;

  explicit SoftKeywordPositions(const SourceFile& s) : source(s) {}

  void add(const Loc& loc) {
    const Position p = source.position(loc.line, loc.col);
    positions.insert({p.line, p.column - 1});
  }
  void stmt(const Stmt& s) {
    if (const auto* m = s.get_if<ast::Match>()) {
      add(s.loc);
      for (const MatchCase* c : m->cases) add(c->pattern->loc);
    }
    walk_children(s);
  }
  void expr(const Expr&) {}
  void pattern(const Pattern&) {}
  void arguments(const Arguments&) {}
  void type_param(const TypeParam&) {}
  void with_item(const WithItem&) {}
  void except_handler(const ExceptHandler& h) { stmts(h.body); }
  void match_case(const MatchCase& c) { stmts(c.body); }
};

constexpr std::array<std::string_view, 12> HEADER_KEYWORDS = {
    "if", "for", "try", "def", "elif", "else", "with", "while", "class", "async", "except", "finally"};

bool is_significant(TokenKind k) { return k != TokenKind::NL && k != TokenKind::Comment; }

bool ends_line(TokenKind k) { return k == TokenKind::Newline || k == TokenKind::EndOfFile; }

// Tokens scanned, and tokens passed over to find the next significant one.
WorkCounter COMPOUND_STATEMENT_STEPS("compound statement steps");

class TokenScan {
 public:
  TokenScan(std::span<const SpannedToken> tokens, std::string_view text, const SourceFile& source,
            NodeList<Stmt*> stmts, std::vector<LintFinding>& out)
      : tokens_(tokens), text_(text), source_(source), stmts_(stmts), out_(out) {}

  void run() {
    steps_ += tokens_.size();
    for (std::size_t i = 0; i < tokens_.size(); ++i) {
      if (!at_statement_start_ && passes_over(tokens_[i])) continue;
      visit(i);
    }
  }

 private:
  std::span<const SpannedToken> tokens_;
  std::string_view text_;
  const SourceFile& source_;
  NodeList<Stmt*> stmts_;
  // The starts of the match statements and case patterns, gathered when a
  // statement first starts with the name match or case.
  mutable std::optional<PositionSet> soft_keywords_;
  std::vector<LintFinding>& out_;
  mutable WorkSteps steps_{COMPOUND_STATEMENT_STEPS};

  bool at_statement_start_ = true;
  std::optional<std::string_view> header_;
  uint64_t depth_ = 0;
  uint64_t pending_lambdas_ = 0;
  uint64_t string_nesting_ = 0;

  std::string_view text_of(const SpannedToken& t) const {
    if (t.start >= text_.size() || t.end <= t.start) return {};
    return text_.substr(t.start, std::min<uint64_t>(t.end, text_.size()) - t.start);
  }
  // Whether visiting the token, inside a statement, would change nothing: a
  // name that cannot be "lambda", a number, a string, or an operator other
  // than a bracket, ":" and ";".
  bool passes_over(const SpannedToken& t) const {
    switch (t.kind) {
      case TokenKind::Name: return t.end - t.start != 6;
      case TokenKind::Number:
      case TokenKind::String: return true;
      case TokenKind::Op: {
        if (t.end - t.start != 1 || t.start >= text_.size()) return true;
        switch (text_[t.start]) {
          case '(':
          case '[':
          case '{':
          case ')':
          case ']':
          case '}':
          case ':':
          case ';': return false;
          default: return true;
        }
      }
      default: return false;
    }
  }
  // The index of the first significant token after i, or none.
  std::optional<std::size_t> next_after(std::size_t i) const {
    for (std::size_t j = i + 1; j < tokens_.size(); ++j) {
      ++steps_;
      if (is_significant(tokens_[j].kind)) return j;
    }
    return std::nullopt;
  }
  bool is_soft_keyword_start(std::size_t i) const {
    if (!soft_keywords_) {
      SoftKeywordPositions positions(source_);
      positions.stmts(stmts_);
      soft_keywords_ = std::move(positions.positions);
    }
    const Position p = source_.offset_to_position(std::min<uint64_t>(tokens_[i].start, text_.size()));
    return soft_keywords_->contains({p.line, p.column - 1});
  }
  void push(std::size_t i, std::string_view code, std::string_view message) {
    const Position p = source_.offset_to_position(std::min<uint64_t>(tokens_[i].start, text_.size()));
    out_.push_back(finding_at(p, code, std::string(message)));
  }

  // Whether a case pattern starts right after token i. A parenthesised pattern
  // starts inside its parentheses ("case (1):" has the pattern 1), so the
  // opening parentheses after the keyword are passed over until one of them, or
  // the token after them, is a recorded start.
  bool opens_case_pattern(std::size_t i) const {
    for (auto next = next_after(i); next; next = next_after(*next)) {
      if (is_soft_keyword_start(*next)) return true;
      if (tokens_[*next].kind != TokenKind::Op || text_of(tokens_[*next]) != "(") return false;
    }
    return false;
  }

  std::optional<std::string_view> header_of(std::size_t i) const {
    const SpannedToken& t = tokens_[i];
    if (t.kind != TokenKind::Name) return std::nullopt;
    const std::string_view word = text_of(t);
    if (word == "match") return is_soft_keyword_start(i) ? std::optional(word) : std::nullopt;
    if (word == "case") return opens_case_pattern(i) ? std::optional(word) : std::nullopt;
    if (std::ranges::find(HEADER_KEYWORDS, word) == HEADER_KEYWORDS.end()) return std::nullopt;
    if (word == "async") {
      // "async def", "async for" and "async with" act as their second word.
      const auto next = next_after(i);
      return next ? std::optional(text_of(tokens_[*next])) : std::nullopt;
    }
    return word;
  }

  void visit(std::size_t i) {
    const SpannedToken& t = tokens_[i];
    switch (t.kind) {
      case TokenKind::FStringStart:
      case TokenKind::TStringStart:
        ++string_nesting_;
        return;
      case TokenKind::FStringEnd:
      case TokenKind::TStringEnd:
        if (string_nesting_ > 0) --string_nesting_;
        return;
      default:
        break;
    }
    if (string_nesting_ > 0 || !is_significant(t.kind)) return;
    if (t.kind == TokenKind::Newline || t.kind == TokenKind::Indent || t.kind == TokenKind::Dedent) {
      at_statement_start_ = true;
      header_.reset();
      return;
    }
    if (at_statement_start_) {
      pending_lambdas_ = 0;
      header_ = header_of(i);
    }
    at_statement_start_ = false;
    // Only a six-byte name can be "lambda" and only a one-byte operator
    // matters: the lengths are tested before any text is read.
    if (t.kind != TokenKind::Op) {
      if (depth_ == 0 && t.end - t.start == 6 && text_of(t) == "lambda") ++pending_lambdas_;
      return;
    }
    if (t.end - t.start != 1) return;
    const std::string_view word = text_of(t);
    if (word.size() != 1) return;
    switch (word[0]) {
      case '(':
      case '[':
      case '{':
        ++depth_;
        return;
      case ')':
      case ']':
      case '}':
        if (depth_ > 0) --depth_;
        return;
      case ':':
        if (depth_ != 0) return;
        if (pending_lambdas_ > 0) {
          --pending_lambdas_;
        } else if (header_) {
          colon(i, *header_);
          header_.reset();
          at_statement_start_ = true;
        }
        return;
      case ';':
        if (depth_ != 0) return;
        semicolon(i);
        at_statement_start_ = true;
        return;
      default:
        return;
    }
  }

  // The colon of a header followed by code on its line; a def's one-line body
  // and a class whose body is only "..." are left alone.
  void colon(std::size_t i, std::string_view header) {
    const auto next = next_after(i);
    if (!next || ends_line(tokens_[*next].kind) || header == "def") return;
    if (header == "class" && text_of(tokens_[*next]) == "...") {
      const auto after = next_after(*next);
      if (!after || ends_line(tokens_[*after].kind)) return;
    }
    push(i, "E701", "Multiple statements on one line (colon).");
  }

  void semicolon(std::size_t i) {
    const auto next = next_after(i);
    if (!next || ends_line(tokens_[*next].kind)) {
      push(i, "E703", "Statement ends with an unnecessary semicolon.");
    } else {
      push(i, "E702", "Multiple statements on one line (semicolon).");
    }
  }
};

}  // namespace

void check_compound_statements(NodeList<Stmt*> stmts, std::span<const SpannedToken> tokens,
                               std::string_view text, const SourceFile& source, std::vector<LintFinding>& out) {
  TokenScan(tokens, text, source, stmts, out).run();
}

}  // namespace qm
