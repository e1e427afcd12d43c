/*
 * Tests SmallStr, a string that stays inline up to 22 bytes and goes to the heap beyond, and
 * ConstantValue, which pairs a ConstantKind with a payload. The SmallStr tests cover copying,
 * moving, hashing, fmt padding and precision counted in characters, and debug escaping.
 */
#include "parser/ast/small_str.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

#include "parser/ast/constant_value.hpp"

namespace qm {
namespace {

// 22 and 23 bytes sit on either side of the inline limit, so each storage path is copied, moved
// and hashed.
TEST(SmallStr, InlineUpTo22BytesHeapBeyond) {
  std::string s22(22, 'a'), s23(23, 'b');
  SmallStr a(s22), b(s23), e;
  EXPECT_TRUE(a.is_inline());
  EXPECT_FALSE(b.is_inline());
  EXPECT_EQ(a.as_str(), s22);
  EXPECT_EQ(b.as_str(), s23);
  EXPECT_EQ(e.as_str(), "");
  SmallStr c = b, d = a;
  EXPECT_EQ(c, b);
  EXPECT_EQ(d, a);
  SmallStr m = std::move(c);
  EXPECT_EQ(m.as_str(), s23);
  // A moved-from SmallStr reads as empty.
  EXPECT_EQ(c.as_str(), "");
  m = a;
  EXPECT_EQ(m.as_str(), s22);
  // Equal contents must hash equal whatever the storage, so the duplicate of a leaves two
  // elements.
  std::unordered_set<SmallStr> set{a, b, SmallStr(s22)};
  EXPECT_EQ(set.size(), 2u);
}

TEST(SmallStr, DisplayCountsCharacters) {
  SmallStr ab("ab"), e("\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(fmt::format("{:5}|", ab), "ab   |");
  EXPECT_EQ(fmt::format("{:>5}|", ab), "   ab|");
  EXPECT_EQ(fmt::format("{:*^6}|", ab), "**ab**|");
  // This string is five bytes, yet width 5 adds only two spaces, so padding counts characters, not
  // bytes.
  EXPECT_EQ(fmt::format("{:5}|", e), "\xC3\xA9t\xC3\xA9  |");
  // Precision also counts characters and never cuts inside a multibyte sequence.
  EXPECT_EQ(fmt::format("{:.2}|", e), "\xC3\xA9t|");
  EXPECT_EQ(fmt::format("{:\xC2\xB7<4}|", ab), "ab\xC2\xB7\xC2\xB7|");
}

TEST(SmallStr, Debug) {
  // Double quotes and backslashes are escaped; the single quote is not.
  EXPECT_EQ(fmt::format("{:?}", SmallStr("a'b\"c\\\t\n\r")), "\"a'b\\\"c\\\\\\t\\n\\r\"");
  EXPECT_EQ(fmt::format("{:?}", SmallStr(std::string_view("\0\x01", 2))), "\"\\0\\u{1}\"");
  EXPECT_EQ(fmt::format("{:?}", SmallStr("\xC3\xA9")), "\"\xC3\xA9\"");
  // Combining marks (Grapheme_Extend) and non-printable characters are escaped.
  EXPECT_EQ(fmt::format("{:?}", SmallStr("a\xCC\x81\xC2\xA0\xE2\x80\x8B\xF0\x9F\x98\x80")),
            "\"a\\u{301}\\u{a0}\\u{200b}\xF0\x9F\x98\x80\"");
  std::string out;
  SmallStr("x").fmt_debug(out);
  EXPECT_EQ(out, "\"x\"");
}

TEST(ConstantValue, KindsAndPayloads) {
  EXPECT_EQ(ConstantValue().kind(), ConstantKind::None);
  EXPECT_EQ(ConstantValue::make_bool(true).kind(), ConstantKind::True);
  EXPECT_EQ(ConstantValue::make_false().kind(), ConstantKind::False);
  EXPECT_EQ(ConstantValue::make_ellipsis().kind(), ConstantKind::Ellipsis);
  auto s = ConstantValue::make_str("x\xF0\x9F\x98\x80");
  EXPECT_TRUE(s.is_str());
  EXPECT_EQ(s.str(), "x\xF0\x9F\x98\x80");
  EXPECT_EQ(ConstantValue::make_bytes("\xff").bytes(), "\xff");
  EXPECT_EQ(ConstantValue::make_int(SmallStr("123")).int_digits(), "123");
  EXPECT_EQ(ConstantValue::make_float(1.5).number(), 1.5);
  auto c = ConstantValue::make_complex(2.0);
  EXPECT_EQ(c.kind(), ConstantKind::Complex);
  EXPECT_EQ(c.number(), 2.0);
  // Equality compares the kind too, so complex 2.0 differs from float 2.0.
  EXPECT_NE(c, ConstantValue::make_float(2.0));
  ConstantValue copy = s;
  EXPECT_EQ(copy, s);
  // An accessor for the wrong kind throws InternalFailure.
  EXPECT_THROW((void)c.str(), InternalFailure);
}

}  // namespace
}  // namespace qm
