#pragma once
// The recursive-descent parser: one Parser per parse, over the token arrays that
// the lexer fills. (The code outside the grammar parses through the entries of
// parse.hpp.) Grammar rules are member functions; their declarations are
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
//
// Depth: every rule that recurses, and every loop that wraps the node built so
// far in a new one (`a.b.c`, `f()()`, `a+b+c`), holds a DepthGuard, and every
// construct that deepens the interpreter's own parser stack (brackets, operands
// after an operator, blocks) a StackGuard. Past the tier's bounds
// (depth_bounds.hpp: the tree levels the interpreter's compiler holds, the
// levels of its parser stack) the parse fails with "too many nested
// expressions" at the current token. Trees are therefore never deeper than the
// tier's bound, and walkers that recurse on them stay well inside a 64 MiB
// stack.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "support/grammar_version.hpp"
#include "support/parse_error.hpp"
#include "lexer/token.hpp"
#include "parser/ast/node.hpp"
#include "parser/grammar/depth_bounds.hpp"
#include "parser/grammar/operator_tables.hpp"
#include "parser/grammar/parse.hpp"
#include "parser/grammar/rule_result.hpp"
#include "parser/grammar/workspace.hpp"

namespace qm {

// The error of a parse past the tier's bounds (depth_bounds.hpp).
inline constexpr std::string_view TOO_DEEP_MESSAGE = "too many nested expressions";

// Lines, columns and offsets are 32-bit: a source of this many bytes or more is
// refused before it is lexed, so that no position can wrap.
inline constexpr std::uint64_t MAX_SOURCE_BYTES = std::uint64_t{1} << 32;
// The refusal of a source of `size` bytes, if it is refused.
std::optional<ParseError> source_size_error(std::uint64_t size);

// The work of a parse, summed over its passes: rule entries and arena bytes
// reserved (the growth tests and benchmarks read them).
struct ParseWork {
  std::uint64_t rule_steps = 0;
  std::uint64_t arena_bytes = 0;
  // Set by the caller: the second pass reads again every statement the first
  // pass accepted, screened or not (the checks that the screen loses no error
  // compare both ways).
  bool read_every_statement_again = false;
};

// The positional and keyword arguments of a call (or of a class header).
struct CallArguments {
  NodeList<Expr*> args;
  NodeList<Keyword*> keywords;
};

// A list under construction on one of the Parser's scratch stacks: rules collect
// their elements here and copy them into the arena once, so that building a
// list allocates nothing per element. Lists nest (a rule's elements may build
// lists of their own) because each one only ever appends above its own base and
// truncates back to it when it goes out of scope.
template <class T>
class ScratchList {
 public:
  explicit ScratchList(std::vector<T>& stack) noexcept : stack_(stack), base_(stack.size()) {}
  ScratchList(const ScratchList&) = delete;
  ScratchList& operator=(const ScratchList&) = delete;
  ~ScratchList() { stack_.resize(base_); }

  void push(T item) { stack_.push_back(std::move(item)); }
  std::size_t size() const noexcept { return stack_.size() - base_; }
  bool empty() const noexcept { return size() == 0; }
  T& operator[](std::size_t i) { return at_checked(stack_, base_ + i); }
  std::span<const T> items() const noexcept { return {stack_.data() + base_, size()}; }
  NodeList<T> finish(Arena& arena) const { return arena.make_list(items()); }
  // Drops the elements pushed so far.
  void clear() { stack_.resize(base_); }

 private:
  std::vector<T>& stack_;
  std::size_t base_;
};

class Parser;

// One level of nesting for as long as it lives. `exceeded()` tells whether the
// limit has been passed; `deepen()` adds a level for a loop that wraps the node
// built so far and answers false past the limit. All levels are given back when
// the guard goes out of scope. A level may also cost levels of the
// interpreter's parser stack (`stack_per_level`, depth_bounds.hpp) and more than
// one tree level (`tree_per_level`).
class DepthGuard {
 public:
  explicit DepthGuard(Parser& parser) noexcept;
  // A guard that starts with `levels` levels (0: only what deepen() adds).
  DepthGuard(Parser& parser, std::uint32_t levels) noexcept;
  DepthGuard(Parser& parser, std::uint32_t levels, std::uint32_t stack_per_level,
             std::uint32_t tree_per_level = 1) noexcept;
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
  ~DepthGuard();
  bool exceeded() const noexcept;
  bool deepen() noexcept;
  // How many more levels deepen() can add before the limit is passed.
  std::uint64_t room() const noexcept;
  // `n` levels (and rule entries) at once, as n calls of deepen() add them;
  // answers false past the limit.
  bool deepen(std::uint64_t n) noexcept;

 private:
  Parser& parser_;
  std::uint32_t levels_ = 1;
  std::uint32_t stack_per_level_ = 0;
  std::uint32_t tree_per_level_ = 1;
};

// Levels of the interpreter's parser stack for as long as it lives, and no
// level of the tree: what a bracket, an operand after an operator or a block
// costs there (depth_bounds.hpp). `exceeded()` as for DepthGuard.
class StackGuard {
 public:
  StackGuard(Parser& parser, std::uint32_t levels) noexcept;
  StackGuard(const StackGuard&) = delete;
  StackGuard& operator=(const StackGuard&) = delete;
  ~StackGuard();
  bool exceeded() const noexcept;

 private:
  Parser& parser_;
  std::uint32_t levels_;
};

class Parser {
 public:
  // Runs the lexer over the whole text; never fails (a lexical
  // error is held in `lexer_error` and reconciled at the end of the parse; a
  // source of MAX_SOURCE_BYTES or more is not lexed, and the parse refuses it).
  // The token arrays and scratch stacks come from the thread's ParseWorkspace
  // and go back to it when the Parser is destroyed.
  static Parser create(std::string_view source, GrammarTier tier);

  Parser() = default;
  Parser(Parser&&) = default;
  Parser& operator=(Parser&&) = default;
  ~Parser();

  // Both passes and the reconciliation of the lexer's and the parser's errors.
  // The module's arena holds every node. A Parser parses once: the call
  // consumes it (a second call is an internal failure). `work`, when given,
  // receives what the parse cost.
  ModuleResult parse_module(ParseWork* work = nullptr) &&;

  // The number of tokens, EndOfFile included.
  std::size_t token_count() const noexcept { return kinds.size(); }

  // The lexer's arrays, for the roads that look at tokens and comments: each
  // token's byte range and kind (index by index), and the comments' byte ranges
  // in source order.
  TokenRangeView token_ranges() const noexcept { return ranges; }
  std::span<const TokenKind> token_kinds() const noexcept { return {kinds.data(), kinds.size()}; }
  std::span<const ByteRange> comment_ranges() const noexcept { return comments; }
  // The lexer's arrays moved back into a table (its source the parsed text),
  // for a road that reads the tokens on after the parse; the parser keeps
  // none of them.
  TokenTable take_token_table() &&;

 private:
  // Everything below belongs to the rules. The scopes that switch modes and
  // DepthGuard change the parser's state for the rules; the thread's
  // workspace lends the parser its arrays and takes them back; the tests of
  // the cursor read it through ParserTestAccess.
  friend class DepthGuard;
  friend class StackGuard;
  friend class PassScope;
  friend class LongestPrefixScope;
  friend class CursorScope;
  friend class TokenMaskScope;
  friend struct ParseWorkspace;
  friend struct ParserTestAccess;

  // ---- token arrays (taken over from the lexer's TokenTable) ----
  std::vector<TextOverride> text_overrides;
  std::vector<ByteRange> comments;
  PodArray<TokenKind> kinds;
  PodArray<std::uint8_t> codes;
  PodArray<std::uint8_t> depths;
  PodArray<TokenSpan> spans;
  std::vector<Loc> own_locs;
  // Views of the arrays above (their blocks do not move once the parser is
  // made): each token's byte range and Loc.
  TokenRangeView ranges;
  TokenLocView locs;

  std::optional<LexError> lexer_error;
  std::string_view source;
  std::uint64_t pos = 0;
  std::uint64_t furthest = 0;
  bool second_pass = false;
  GrammarTier tier = GrammarTier::Py312;

  // Where the nodes of the module being built live.
  Arena* arena = nullptr;

  // Current nesting of the rules (see DepthGuard), and the most the tier allows.
  std::uint32_t depth = 0;
  std::uint32_t depth_bound = tier_depth_bounds(GrammarTier::Py312).tree_levels;
  // The levels of each elif at this tier.
  std::uint32_t elif_levels = 1;
  // The interpreter's parser stack as far as the rules have taken it (see
  // StackGuard): a module-level statement's expression to start with.
  std::uint32_t stack = interpreter_stack::STATEMENT;
  // The highest it reached (kept by the guards; bracketed_form reads it).
  std::uint32_t stack_high = interpreter_stack::STATEMENT;
  // The token of the bracket that opens the current expression statement or
  // assignment value (see interpreter_stack::PROBED_BRACKET_DISCOUNT).
  std::uint64_t probed_bracket = UINT64_MAX;
  // Whether the guards' bounds are passed.
  bool past_bounds() const noexcept {
    return depth > depth_bound || stack > interpreter_stack::LIMIT || rule_steps > rule_step_budget;
  }
  // Fails when `levels` more of the interpreter's parser stack, at a leaf (a
  // string or a number descends a few rules of its own), would pass its bound.
  bool leaf_past_bounds(std::uint32_t levels) noexcept {
    stack_high = std::max(stack_high, stack + levels);
    return stack + levels > interpreter_stack::LIMIT;
  }
  // Rule entries counted by DepthGuard, and the most the current pass may make.
  // The second pass re-parses bracketed forms at every level of nesting, which
  // for deeply nested erroneous input grows with the cube of the depth; its
  // budget keeps that work (and the arena it fills) linear in the token count.
  // A pass that runs out fails at once, and the first pass's position is
  // reported, as when the second pass finds nothing more specific.
  std::uint64_t rule_steps = 0;
  std::uint64_t rule_step_budget = UINT64_MAX;
  // The second pass's budget for one top-level statement: well above what
  // ordinary text needs (at most 27 per token over the standard library with
  // an error at its end), far below the cubic growth of deeply nested
  // erroneous brackets. A statement's tokens are those the first pass parsed
  // for it, or, for the statement it failed in, those up to its furthest token.
  static constexpr std::uint64_t SECOND_PASS_STEPS_PER_TOKEN = 100;
  static constexpr std::uint64_t SECOND_PASS_STEPS_BASE = 200'000;
  // Rule entries of the second pass's earlier statements (rule_steps counts
  // the current one's).
  std::uint64_t rule_steps_before = 0;
  // The deepest nesting reached (kept by DepthGuard; bracketed_form reads it).
  std::uint32_t depth_high = 0;

  // Bracketed forms already parsed in this statement of the second pass, by
  // opening token, slot and mode (see remembered): the result, where the
  // cursor ended, the furthest token looked at, the levels nested below the
  // bracket, and the count of plain-reading marks when it was parsed (a mark
  // set since may change the reading).
  template <class T>
  struct BracketMemo {
    PResult<T> result;
    std::uint64_t end = 0;
    std::uint64_t furthest = 0;
    std::uint32_t depth_reach = 0;
    std::uint32_t stack_reach = 0;
    std::uint64_t plain_marks = 0;
  };
  enum class BracketSlot : std::uint8_t { Atom, Subscript, Call };
  std::unordered_map<std::uint64_t, BracketMemo<Expr*>> expr_memo;
  std::unordered_map<std::uint64_t, BracketMemo<CallArguments>> call_memo;
  bool remember_brackets = false;
  // Plain-reading marks set so far (see TokenFlag).
  std::uint64_t plain_marks = 0;
  void forget_brackets() {
    expr_memo.clear();
    call_memo.clear();
  }

  // Runs `parse` for the bracketed form that opens at token `open` (the
  // cursor), or, in the second pass, gives what it gave there before in the
  // same slot and mode (second-pass rules, longest prefix, inside a plain
  // reading), so that the probes of enclosing brackets do not parse nested
  // ones again at every level. A result is kept only when nothing it depended
  // on changed under it: no plain-reading mark set meanwhile, no limit of depth
  // or work met.
  template <class T, class F>
  PResult<T> remembered(std::unordered_map<std::uint64_t, BracketMemo<T>>& memo, std::uint64_t open,
                        BracketSlot slot, F&& parse) {
    if (!remember_brackets || masked_tokens != 0) return parse();
    return memo_parse(memo, open, slot, std::forward<F>(parse));
  }
  // The same with the memo on: kept out of line, apart from the callers' own
  // path, which the first pass takes at every bracket.
  template <class T, class F>
  [[gnu::noinline]] PResult<T> memo_parse(std::unordered_map<std::uint64_t, BracketMemo<T>>& memo,
                                          std::uint64_t open, BracketSlot slot, F&& parse) {
    const std::uint64_t key = open << 5 | std::uint64_t{static_cast<std::uint8_t>(slot)} << 3 |
                              std::uint64_t{second_pass} | std::uint64_t{longest_prefix} << 1 |
                              std::uint64_t{plain_reading_root != NO_PLAIN_READING} << 2;
    if (auto it = memo.find(key); it != memo.end()) {
      const BracketMemo<T>& m = it->second;
      if (m.plain_marks == plain_marks && depth + m.depth_reach <= depth_bound &&
          stack + m.stack_reach <= interpreter_stack::LIMIT) {
        pos = m.end;
        furthest = std::max(furthest, m.furthest);
        return m.result;
      }
    }
    // The furthest token and the deepest level of this parse alone.
    const std::uint64_t saved_furthest = std::exchange(furthest, open);
    const std::uint32_t saved_high = std::exchange(depth_high, depth);
    const std::uint32_t saved_stack_high = std::exchange(stack_high, stack);
    const std::uint32_t start_depth = depth;
    const std::uint32_t start_stack = stack;
    const std::uint64_t marks_before = plain_marks;
    PResult<T> result = parse();
    const std::uint64_t reached = furthest;
    const std::uint32_t reach = depth_high - start_depth;
    const std::uint32_t stack_reach = stack_high - start_stack;
    furthest = std::max(furthest, saved_furthest);
    const bool within_limits =
        depth_high <= depth_bound && stack_high <= interpreter_stack::LIMIT && rule_steps <= rule_step_budget;
    depth_high = std::max(depth_high, saved_high);
    stack_high = std::max(stack_high, saved_stack_high);
    if (marks_before == plain_marks && within_limits) {
      memo.insert_or_assign(key, BracketMemo<T>{result, pos, reached, reach, stack_reach, marks_before});
    }
    return result;
  }
  // The top-level statements the first pass parsed (lent by the workspace
  // with the scratch stacks), and its furthest token.
  PodArray<StatementSpan> first_pass_statements;
  std::uint64_t furthest_of_first_pass = 0;
  // Whether the second pass reads again the statements that the screen below
  // clears (see ParseWork::read_every_statement_again).
  bool screen_statements = true;
  // Whether the second pass may stop with an error inside tokens [start, end),
  // a top-level statement that the first pass accepted (see second_pass.cpp):
  // a statement it clears parses in the second pass exactly as in the first,
  // so it need not be read again.
  bool second_pass_may_stop_in(std::uint64_t start, std::uint64_t end) const;

  // On only while the second-pass rules probe for an expression: an operator or
  // trailer whose continuation fails is given back, and what was parsed before
  // it stands as the expression (the longest expression that the interpreters'
  // grammar would accept at that point). Modes are switched only through the
  // scopes of mode_scopes.hpp.
  bool longest_prefix = false;
  // How many tokens a TokenMaskScope has altered at the moment.
  std::uint32_t masked_tokens = 0;

  // Scratch stacks for lists under construction (see ScratchList).
  ScratchStacks scratch;

  // ---- module rule and cursor ----
  PResult<NodeList<Stmt*>> parse_file();

  // Index of the EndOfFile token (the last one).
  std::uint64_t last_index() const noexcept { return kinds.size() - 1; }
  // Raises `furthest` to `pos`.
  void touch() noexcept {
    if (furthest < pos) furthest = pos;
  }
  // Raises `furthest` to `index`, capped at the last token.
  void touch_at(std::uint64_t index) noexcept {
    index = std::min<std::uint64_t>(index, last_index());
    if (furthest < index) furthest = index;
  }
  TokenKind peek_kind() noexcept {
    touch();
    return kinds[pos];
  }
  // The code (OperatorCode or KeywordCode, 0 otherwise) at `pos`; raises `furthest`.
  std::uint8_t peek_code() noexcept {
    touch();
    return codes[pos];
  }
  // Kind and code of the token `ahead` places after `pos` (EndOfFile past the
  // end); raise `furthest` to it.
  TokenKind kind_ahead(std::uint64_t ahead) noexcept {
    std::uint64_t i = std::min<std::uint64_t>(pos + ahead, last_index());
    touch_at(i);
    return kinds[i];
  }
  std::uint8_t code_ahead(std::uint64_t ahead) noexcept {
    std::uint64_t i = std::min<std::uint64_t>(pos + ahead, last_index());
    touch_at(i);
    return codes[i];
  }
  std::uint64_t advance() noexcept {
    std::uint64_t at = pos;
    if (kinds[pos] != TokenKind::EndOfFile) ++pos;
    return at;
  }
  // Op codes (1..49) and keyword codes (50..88) never overlap, so a code alone
  // identifies an Op token or a Name token.
  bool at_op(OperatorCode code) noexcept { return peek_code() == code_of(code); }
  bool at_keyword(KeywordCode code) noexcept { return peek_code() == code_of(code); }
  bool eat_op(OperatorCode code) noexcept {
    if (!at_op(code)) return false;
    advance();
    return true;
  }
  bool eat_keyword(KeywordCode code) noexcept {
    if (!at_keyword(code)) return false;
    advance();
    return true;
  }
  PResult<std::uint64_t> expect_op(OperatorCode code);
  std::string_view token_text(std::uint64_t index);
  // The same text, without raising `furthest`.
  std::string_view text_of(std::uint64_t index) const;
  // A Name token that is no hard keyword (a plain name or a soft keyword).
  bool at_plain_name() noexcept {
    return peek_kind() == TokenKind::Name && !is_hard_keyword(codes[pos]);
  }
  // The location of a node from token `first` to the token before the cursor.
  Loc node_loc(std::uint64_t first) const {
    ensure(first < locs.size(), "node start past the last token");
    return locs.between(first, pos > first ? pos - 1 : first);
  }
  // An error at the current token (raises `furthest`), placed as the
  // interpreters place one there.
  ParseError error_here(std::string_view message, ErrorKind kind = ErrorKind::Specific);
  // The plain "invalid syntax" at the current token.
  ParseError invalid_syntax_here();
  ParseError pass_error(ParseError error);
  ParseError depth_error() { return error_here(TOO_DEEP_MESSAGE, ErrorKind::Limit); }

  // Runs `rule` with the longest-prefix reading on (see mode_scopes.hpp).
  template <class T>
  PResult<T> longest(PResult<T> (Parser::*rule)());

#include "parser/grammar/rules_expressions.inc"
#include "parser/grammar/rules_statements.inc"
#include "parser/grammar/rules_strings.inc"

  // ---- reconciliation of the passes and the lexer (parser.cpp) ----
  // An error at token `index`, placed as the interpreters place one there.
  ParseError placed_error(std::uint64_t index, std::string message, ErrorKind kind) const;
  // The innermost bracket still open after the last token before EndOfFile.
  std::optional<std::uint64_t> innermost_open_bracket() const;

  std::optional<ParseError> refusal_;  // set by create for a source it does not lex
  bool parsed_ = false;
};

inline DepthGuard::DepthGuard(Parser& parser) noexcept : DepthGuard(parser, 1, 0, 1) {}
inline DepthGuard::DepthGuard(Parser& parser, std::uint32_t levels) noexcept : DepthGuard(parser, levels, 0, 1) {}
inline DepthGuard::DepthGuard(Parser& parser, std::uint32_t levels, std::uint32_t stack_per_level,
                              std::uint32_t tree_per_level) noexcept
    : parser_(parser), levels_(levels), stack_per_level_(stack_per_level), tree_per_level_(tree_per_level) {
  parser_.depth += levels * tree_per_level;
  parser_.stack += levels * stack_per_level;
  ++parser_.rule_steps;
  parser_.depth_high = std::max(parser_.depth_high, parser_.depth);
  parser_.stack_high = std::max(parser_.stack_high, parser_.stack);
}
inline DepthGuard::~DepthGuard() {
  parser_.depth -= levels_ * tree_per_level_;
  parser_.stack -= levels_ * stack_per_level_;
}
inline bool DepthGuard::exceeded() const noexcept { return parser_.past_bounds(); }
inline bool DepthGuard::deepen() noexcept { return deepen(1); }
inline std::uint64_t DepthGuard::room() const noexcept {
  auto left = [](std::uint32_t used, std::uint32_t bound, std::uint32_t per_level) -> std::uint64_t {
    if (per_level == 0) return UINT32_MAX;
    return used >= bound ? 0 : (bound - used) / per_level;
  };
  const std::uint64_t levels =
      std::min(left(parser_.depth, parser_.depth_bound, tree_per_level_),
               left(parser_.stack, interpreter_stack::LIMIT, stack_per_level_));
  const std::uint64_t steps =
      parser_.rule_steps >= parser_.rule_step_budget ? 0 : parser_.rule_step_budget - parser_.rule_steps;
  return std::min(levels, steps);
}
inline bool DepthGuard::deepen(std::uint64_t n) noexcept {
  // Never more than room() + 1 levels: the counts stay within 32 bits.
  n = std::min(n, room() + 1);
  const auto k = static_cast<std::uint32_t>(n);
  parser_.depth += k * tree_per_level_;
  parser_.stack += k * stack_per_level_;
  parser_.depth_high = std::max(parser_.depth_high, parser_.depth);
  parser_.stack_high = std::max(parser_.stack_high, parser_.stack);
  parser_.rule_steps += n;
  levels_ += k;
  return !exceeded();
}

inline StackGuard::StackGuard(Parser& parser, std::uint32_t levels) noexcept : parser_(parser), levels_(levels) {
  parser_.stack += levels;
  parser_.stack_high = std::max(parser_.stack_high, parser_.stack);
}
inline StackGuard::~StackGuard() { parser_.stack -= levels_; }
inline bool StackGuard::exceeded() const noexcept { return parser_.past_bounds(); }

// CPython's words for a kind of expression ("function call", "literal", ...).
std::string_view expression_name(const Expr& e);

}  // namespace qm
