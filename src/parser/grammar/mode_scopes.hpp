#pragma once
// Scopes that switch the parser's modes for as long as they live and put them
// back as they were on every exit (return, error or exception). Rules switch
// modes only through these.
//
//   PassScope          the second-pass rules on or off (FirstPassScope: off)
//   LongestPrefixScope the longest-prefix reading on
//   CursorScope        the cursor put back where it was
//   TokenMaskScope     one token read as another kind, with the second-pass
//                      rules off (a probe on an altered token stream)

#include <cstdint>

#include "parser/grammar/parser.hpp"

namespace qm {

// The second-pass rules on (`on`) or off, then back as they were.
class PassScope {
 public:
  PassScope(Parser& p, bool on) noexcept : p_(p), saved_(p.second_pass) { p_.second_pass = on; }
  ~PassScope() { p_.second_pass = saved_; }
  PassScope(const PassScope&) = delete;
  PassScope& operator=(const PassScope&) = delete;

 private:
  Parser& p_;
  bool saved_;
};

// The plain grammar (the second-pass rules off) for the inner parses of a
// second-pass rule, which probe with it.
class FirstPassScope : public PassScope {
 public:
  explicit FirstPassScope(Parser& p) noexcept : PassScope(p, false) {}
};

// The longest-prefix reading (see Parser::longest_prefix) on, then back.
class LongestPrefixScope {
 public:
  explicit LongestPrefixScope(Parser& p) noexcept : p_(p), saved_(p.longest_prefix) { p_.longest_prefix = true; }
  ~LongestPrefixScope() { p_.longest_prefix = saved_; }
  LongestPrefixScope(const LongestPrefixScope&) = delete;
  LongestPrefixScope& operator=(const LongestPrefixScope&) = delete;

 private:
  Parser& p_;
  bool saved_;
};

// Puts the cursor back where it was when the scope began.
class CursorScope {
 public:
  explicit CursorScope(Parser& p) noexcept : p_(p), saved_(p.pos) {}
  ~CursorScope() { p_.pos = saved_; }
  CursorScope(const CursorScope&) = delete;
  CursorScope& operator=(const CursorScope&) = delete;
  std::uint64_t start() const noexcept { return saved_; }

 private:
  Parser& p_;
  std::uint64_t saved_;
};

// Token `index` reads as the Op `code` and the second-pass rules are off; the
// token, the mode and the cursor are put back at the end. Results remembered
// for the unaltered tokens are neither used nor kept meanwhile.
class TokenMaskScope {
 public:
  TokenMaskScope(Parser& p, std::uint64_t index, OperatorCode code)
      : p_(p), index_(index), kind_(at_checked(p.kinds, index)), code_(p.codes[index]), cursor_(p.pos),
        pass_(p, false) {
    p_.kinds[index_] = TokenKind::Op;
    p_.codes[index_] = code_of(code);
    ++p_.masked_tokens;
  }
  ~TokenMaskScope() {
    --p_.masked_tokens;
    p_.kinds[index_] = kind_;
    p_.codes[index_] = code_;
    p_.pos = cursor_;
  }
  TokenMaskScope(const TokenMaskScope&) = delete;
  TokenMaskScope& operator=(const TokenMaskScope&) = delete;

 private:
  Parser& p_;
  std::uint64_t index_;
  TokenKind kind_;
  std::uint8_t code_;
  std::uint64_t cursor_;
  PassScope pass_;
};

template <class T>
PResult<T> Parser::longest(PResult<T> (Parser::*rule)()) {
  LongestPrefixScope scope(*this);
  return (this->*rule)();
}

}  // namespace qm
