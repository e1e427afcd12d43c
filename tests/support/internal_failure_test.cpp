/*
 * Checks that at_checked gives a writable element within range and throws InternalFailure naming
 * index and size past the end, and that ensure throws only on false, carrying its message.
 */
#include "support/internal_failure.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace qm {
namespace {

TEST(InternalFailure, CheckedAccessThrowsInsteadOfReadingPastTheEnd) {
  std::vector<int> v{1, 2, 3};
  EXPECT_EQ(at_checked(v, 2), 3);
  at_checked(v, 0) = 7;
  EXPECT_EQ(v[0], 7);
  try {
    // Index 3 equals the size, the first index past the end.
    at_checked(v, 3);
    FAIL() << "no failure raised";
  } catch (const InternalFailure& e) {
    EXPECT_NE(std::string(e.what()).find("index 3 out of range (size 3)"), std::string::npos) << e.what();
  }
}

TEST(InternalFailure, EnsureCarriesItsMessage) {
  EXPECT_NO_THROW(ensure(true, "fine"));
  try {
    ensure(false, "tokens must end with EndOfFile");
    FAIL() << "no failure raised";
  } catch (const InternalFailure& e) {
    EXPECT_NE(std::string(e.what()).find("tokens must end with EndOfFile"), std::string::npos);
  }
}

}  // namespace
}  // namespace qm
