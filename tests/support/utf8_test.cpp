// The shared UTF-8 primitives: decoding one code point (strict and with
// surrogates passed), strict validation, and the character count with its
// eight-byte ASCII skip.

#include "support/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/internal_failure.hpp"

namespace qm {
namespace {

// One input and what each decoding mode must give for it: the code point and the number of bytes
// consumed.
struct DecodeCase {
  const char* name;
  std::string bytes;
  char32_t strict_cp;
  std::size_t strict_size;
  char32_t pass_cp;  // with surrogates passed
  std::size_t pass_size;
};

TEST(Utf8, DecodesOneCodePointAtTheStart) {
  // Each malformed input decodes as U+FFFD consuming one byte, so a caller resumes at the next
  // byte; only the surrogate encodings differ between modes, giving the raw surrogate over three
  // bytes when passed.
  const DecodeCase cases[] = {
      {"ascii", "a", U'a', 1, U'a', 1},
      {"nul", std::string(1, '\0'), 0, 1, 0, 1},
      {"two bytes", "\xC3\xA9", U'\u00E9', 2, U'\u00E9', 2},
      {"three bytes", "\xE2\x82\xAC", U'\u20AC', 3, U'\u20AC', 3},
      {"four bytes", "\xF0\x9F\x98\x80", U'\U0001F600', 4, U'\U0001F600', 4},
      {"highest", "\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4, U'\U0010FFFF', 4},
      {"above U+10FFFF", "\xF4\x90\x80\x80", U'\uFFFD', 1, U'\uFFFD', 1},
      {"overlong two", "\xC0\xAF", U'\uFFFD', 1, U'\uFFFD', 1},
      {"overlong three", "\xE0\x9F\xBF", U'\uFFFD', 1, U'\uFFFD', 1},
      {"overlong four", "\xF0\x8F\xBF\xBF", U'\uFFFD', 1, U'\uFFFD', 1},
      {"lone continuation", "\x80", U'\uFFFD', 1, U'\uFFFD', 1},
      {"lead F5", "\xF5\x80\x80\x80", U'\uFFFD', 1, U'\uFFFD', 1},
      {"truncated", "\xE2\x82", U'\uFFFD', 1, U'\uFFFD', 1},
      {"bad second byte", "\xE2\x41\xAC", U'\uFFFD', 1, U'\uFFFD', 1},
      {"high surrogate", "\xED\xA0\x80", U'\uFFFD', 1, char32_t{0xD800}, 3},
      {"low surrogate", "\xED\xBF\xBF", U'\uFFFD', 1, char32_t{0xDFFF}, 3},
      {"below surrogates", "\xED\x9F\xBF", U'\uD7FF', 3, U'\uD7FF', 3},
  };
  for (const DecodeCase& c : cases) {
    const DecodedChar strict = utf8_char_at(c.bytes, 0);
    EXPECT_EQ(strict.cp, c.strict_cp) << c.name;
    EXPECT_EQ(strict.size, c.strict_size) << c.name;
    const DecodedChar pass = utf8_char_at(c.bytes, 0, Surrogates::Pass);
    EXPECT_EQ(pass.cp, c.pass_cp) << c.name;
    EXPECT_EQ(pass.size, c.pass_size) << c.name;
    // Validation agrees with strict decoding: a one-character input is valid exactly when strict
    // decoding consumes all its bytes without giving U+FFFD.
    EXPECT_EQ(is_valid_utf8(c.bytes), strict.size == c.bytes.size() && strict.cp != U'\uFFFD') << c.name;
  }
}

TEST(Utf8, DecodesAtAnOffsetWithoutReadingPastTheEnd) {
  const std::string text = "x\xC3\xA9\xE2\x82";
  EXPECT_EQ(utf8_char_at(text, 1).cp, U'\u00E9');
  // At offset 3 only two bytes of a three-byte sequence remain, so decoding must stop at the end
  // of the text instead of reading a third.
  EXPECT_EQ(utf8_char_at(text, 3).cp, U'\uFFFD');  // truncated at the end
  EXPECT_EQ(utf8_char_at(text, 3).size, 1u);
  // An offset equal to the size is outside the text, and decoding there throws instead of giving a
  // replacement.
  EXPECT_THROW(utf8_char_at(text, text.size()), InternalFailure);
}

TEST(Utf8, ValidationRejectsAFaultAfterALongAsciiRun) {
  // 37 is not a multiple of eight, so the faulty bytes begin off any eight-byte boundary, after a
  // run of ASCII.
  const std::string ascii(37, 'a');
  EXPECT_TRUE(is_valid_utf8(ascii + "\xC3\xA9" + ascii));
  EXPECT_FALSE(is_valid_utf8(ascii + "\xC3" + ascii));
  // A surrogate encoding is invalid even though the pass mode decodes it.
  EXPECT_FALSE(is_valid_utf8(ascii + "\xED\xA0\x80"));
  EXPECT_TRUE(is_valid_utf8(""));
}

// The count is that of the bytes that are not continuation bytes, whatever
// their alignment within the eight-byte steps.
TEST(Utf8, CountsCharactersAtEveryAlignment) {
  std::string text;
  // Each repetition is 19 bytes holding 13 characters of one to four bytes; five of them plus two
  // malformed bytes make 97 bytes.
  for (int i = 0; i < 5; ++i) text += "abc\xC3\xA9" "defgh\xE2\x82\xAC\xF0\x9F\x98\x80ij";
  text += "\x80\xFF";  // malformed bytes count by the same rule
  // Starts 0 to 15 cover every alignment modulo eight twice, and each length runs to the end, so
  // multibyte characters straddle the eight-byte steps at every position.
  for (std::size_t start = 0; start < 16; ++start) {
    for (std::size_t len = 0; start + len <= text.size(); ++len) {
      const std::string_view slice(text.data() + start, len);
      std::size_t want = 0;
      // The reference count: bytes whose top two bits are not 10, so 0x80 is not counted and 0xFF
      // is.
      for (char c : slice) want += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      ASSERT_EQ(count_utf8_chars(slice), want) << start << "+" << len;
    }
  }
}

}  // namespace
}  // namespace qm
