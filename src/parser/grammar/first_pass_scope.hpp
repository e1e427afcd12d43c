#pragma once
// Switches the second pass off for the inner parses of a second-pass rule (which
// probe with the plain grammar) and back on when the scope ends.

#include "parser/grammar/parser.hpp"

namespace qm {

class FirstPassScope {
 public:
  explicit FirstPassScope(Parser& p) noexcept : p_(p), saved_(p.second_pass) { p_.second_pass = false; }
  ~FirstPassScope() { p_.second_pass = saved_; }
  FirstPassScope(const FirstPassScope&) = delete;
  FirstPassScope& operator=(const FirstPassScope&) = delete;

 private:
  Parser& p_;
  bool saved_;
};

}  // namespace qm
