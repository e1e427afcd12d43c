#pragma once
// Commas that are no place to break a line: those between a lambda's
// parameters and those of a comprehension's `for` target. The wrapper keeps
// `lambda a, b: ...` and `for i, x in ...` whole; both wrapping phases ask
// this one rule, so that neither cuts what the other would join again.

#include <cstdint>
#include <string_view>

namespace qm {

// Fed the texts of the tokens at one bracket depth, in order.
class BoundCommas {
 public:
  // Takes in the next token; true when it is a comma that may be cut.
  bool cuttable_comma(std::string_view text) {
    if (text == "lambda") {
      ++open_lambdas_;  // a default may hold a lambda of its own
    } else if (text == ":") {
      if (open_lambdas_ > 0) --open_lambdas_;
    } else if (text == "for") {
      in_for_target_ = true;
    } else if (text == "in") {
      in_for_target_ = false;
    } else if (text == ",") {
      return open_lambdas_ == 0 && !in_for_target_;
    }
    return false;
  }

 private:
  std::uint32_t open_lambdas_ = 0;
  bool in_for_target_ = false;
};

}  // namespace qm
