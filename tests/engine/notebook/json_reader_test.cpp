// The notebook JSON reader's own behaviour beyond what Python's json module
// shows: what a value read leaves behind, the spans of the cells' sources, the
// texts of its own refusals, the nesting bound, value equality and the string
// writer.

#include "engine/notebook/json_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "../source/test_support.hpp"
#include "support/stack_thread.hpp"

namespace qm {
namespace {

// Folds acceptance into the same string as a refusal, so one EXPECT_EQ checks both outcomes.
std::string error_of(std::string_view text) {
  auto doc = read_json_document(text);
  return doc ? std::string("(accepted)") : doc.error();
}

// A refusal records a test failure but returns a default value, so the calling test goes on to its
// later checks.
JsonValue value_of(std::string_view text) {
  auto doc = read_json_document(text);
  EXPECT_TRUE(doc.has_value()) << text << ": " << (doc ? "" : doc.error());
  return doc ? std::move(doc->root) : JsonValue{};
}

// parse_json_value reads one value and leaves parser.pos just after it, without looking at what
// follows. In "01" it reads "0" and stops at 1; in "1.e5" and "2e+x" a dot or exponent with no
// digit after it is not taken, so the number ends at 1. Refusing trailing data is left to the
// document reader.
TEST(JsonReader, ValueReadStopsRightAfterTheValue) {
  struct Case {
    std::string_view text;
    JsonKind kind;
    std::string_view payload;  // Number text or String text
    std::size_t end;
  };
  const Case cases[] = {
      {"01", JsonKind::Number, "0", 1},
      {"1.5e3,", JsonKind::Number, "1.5e3", 5},
      {"-0.0E+00]", JsonKind::Number, "-0.0E+00", 8},
      {"1.e5", JsonKind::Number, "1", 1},
      {"2e+x", JsonKind::Number, "2", 1},
      {"truex", JsonKind::Bool, "", 4},
      {"nullnull", JsonKind::Null, "", 4},
      {"\"a\"b", JsonKind::String, "a", 3},
      {"[] ", JsonKind::Array, "", 2},
      {"{}}", JsonKind::Object, "", 2},
  };
  for (const Case& c : cases) {
    NotebookJsonParser parser(c.text);
    // An empty path places the value at the document root.
    std::vector<JsonPathStep> path;
    auto value = parse_json_value(parser, path);
    ASSERT_TRUE(value.has_value()) << c.text;
    EXPECT_EQ(value->kind, c.kind) << c.text;
    EXPECT_EQ(value->text, c.payload) << c.text;
    EXPECT_EQ(parser.pos, c.end) << c.text;
  }
}

TEST(JsonReader, StringsDecodeEscapesAndSurrogates) {
  // A lone surrogate is read as U+FFFD, and the value says so.
  const std::tuple<std::string_view, std::string_view, bool> cases[] = {
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80", false},
      {R"("\ud83d")", "\xEF\xBF\xBD", true},
      {R"("\ud83dx")", "\xEF\xBF\xBDx", true},
      {R"("\ude00\ud83d")", "\xEF\xBF\xBD\xEF\xBF\xBD", true},
      {R"("\ud83d\ud83d\ude00")", "\xEF\xBF\xBD\xF0\x9F\x98\x80", true},
      {R"("\ud800\u0041")", "\xEF\xBF\xBD" "A", true},
      {"\"\\ufffd\\uFFFD\xEF\xBF\xBD\"", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", false},
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t", false},
      {R"("\u00E9\u00e9")", "\xC3\xA9\xC3\xA9", false},
  };
  for (const auto& [text, decoded, replaced] : cases) {
    const JsonValue value = value_of(text);
    EXPECT_EQ(value.text, decoded) << text;
    EXPECT_EQ(value.replaced_surrogate, replaced) << text;
  }
}

TEST(JsonReader, OwnRefusalsCarryNoPosition) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"NaN", "Unsupported notebook JSON constant: NaN"},
      {"[1, {\"a\": Infinity}]", "Unsupported notebook JSON constant: Infinity"},
      {"{\"a\": [-Infinity", "Unsupported notebook JSON constant: -Infinity"},
      {"{\"a\": 1, \"b\": {\"c\": 2}, \"d\": 3, \"a\": 4}", "Notebook contains duplicate JSON keys"},
      {"{\"x\": {\"a\": 1, \"\\u0061\": 2}}", "Notebook contains duplicate JSON keys"},
      {"[{\"a\": 1}, {\"a\": 1}, {\"b\": {\"a\": 1}}]", "(accepted)"},
  };
  for (const auto& [text, error] : cases) EXPECT_EQ(error_of(text), error) << text;
}

// The character after a backslash that starts no escape is named between
// apostrophes; one that is not printable in its escaped form.
TEST(JsonReader, InvalidEscapeNamesTheCharacter) {
  // In the last case the input ends right after the backslash, so the named character is empty.
  // The position is the backslash at char 2, because the two-byte character before it counts as
  // one.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"("\q")", "Invalid \\escape: 'q': line 1 column 2 (char 1)"},
      {R"("\'")", "Invalid \\escape: ''': line 1 column 2 (char 1)"},
      {"\"\\\xC3\xA9\"", "Invalid \\escape: '\xC3\xA9': line 1 column 2 (char 1)"},
      {"\"\\\x01\"", "Invalid \\escape: '\\x01': line 1 column 2 (char 1)"},
      {"\"\\\xE2\x80\xA8\"", "Invalid \\escape: '\\u2028': line 1 column 2 (char 1)"},
      {"\"\xC3\xA9\\", "Invalid \\escape: '': line 1 column 3 (char 2)"},
  };
  for (const auto& [text, error] : cases) EXPECT_EQ(error_of(text), error) << text;
}

// The byte offset is turned into characters, and only "\n" starts a line. In "a\r\nb\rc" at offset
// 6 the one "\n" sits at index 2, so the column is 6 - 3 + 1 = 4. An offset past the end is
// clamped, so "ab" at 99 gives char 2.
TEST(JsonReader, ErrorPositionsCountCharactersAndLineFeedsOnly) {
  EXPECT_EQ(json_error_text("\xC3\xA9x", "M", 2), "M: line 1 column 2 (char 1)");
  EXPECT_EQ(json_error_text("a\r\nb\rc", "M", 6), "M: line 2 column 4 (char 6)");
  EXPECT_EQ(json_error_text("\xF0\x9F\x98\x80\n\xC3\xA9z", "M", 7), "M: line 2 column 2 (char 3)");
  EXPECT_EQ(json_error_text("ab", "M", 99), "M: line 1 column 3 (char 2)");
  EXPECT_EQ(json_error_text("", "M", 0), "M: line 1 column 1 (char 0)");
}

// A span runs from a cell source's first byte to just after its last, for
// "cells", index, "source" from the root and nowhere else, in the order the
// values end.
TEST(JsonReader, SpansOfCellSources) {
  // Cell 1's source 7 is spanned although it is no string. The "source" members under metadata,
  // outputs and "other" give no span.
  const std::string_view text =
      "{\"metadata\": {\"source\": \"m\"},\n"
      " \"cells\": [\n"
      "  {\"cell_type\": \"markdown\", \"source\": \"# T\"},\n"
      "  {\"source\": 7, \"outputs\": [{\"source\": \"no\"}]},\n"
      "  {\"cell_type\": \"code\", \"source\": [\"x = 1\\n\",\n     \"y\"], \"metadata\": {}}\n"
      " ],\n"
      " \"other\": {\"cells\": [{\"source\": \"no\"}]}}";
  auto doc = read_json_document(text);
  ASSERT_TRUE(doc.has_value()) << doc.error();
  std::vector<std::pair<uint64_t, std::string_view>> spans;
  for (const SourceSpan& s : doc->spans) spans.emplace_back(s.cell, text.substr(s.start, s.end - s.start));
  const std::vector<std::pair<uint64_t, std::string_view>> expected = {
      {0, "\"# T\""}, {1, "7"}, {2, "[\"x = 1\\n\",\n     \"y\"]"}};
  EXPECT_EQ(spans, expected);

  // No spans when the root is an array, cells is an object, a cell is an array, or a cell is a
  // string.
  for (std::string_view none :
       {"[{\"cells\": [{\"source\": \"a\"}]}]", "{\"cells\": {\"0\": {\"source\": \"a\"}}}",
        "{\"cells\": [[{\"source\": \"a\"}]]}", "{\"cells\": [\"source\"]}"}) {
    auto other = read_json_document(none);
    ASSERT_TRUE(other.has_value()) << none;
    EXPECT_TRUE(other->spans.empty()) << none;
  }
}

// Nesting deeper than the bound is a refusal at the bracket that opens one
// level too many, never a crash; Python 3.13 reads 9,998 levels, so do we.
TEST(JsonReader, NestingDepthIsBounded) {
  const auto nested = [](std::size_t depth, std::string_view open, std::string_view close) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += open;
    text += "0";
    for (std::size_t i = 0; i < depth; ++i) text += close;
    return text;
  };
  // Runs on a thread with a large stack, since each nesting level recurses.
  const auto run = [&] {
    EXPECT_EQ(error_of(nested(9998, "[", "]")), "(accepted)");
    EXPECT_EQ(error_of(nested(MAX_JSON_DEPTH, "[", "]")), "(accepted)");
    EXPECT_EQ(error_of(nested(MAX_JSON_DEPTH, "{\"a\":", "}")), "(accepted)");
    const std::string limit = std::to_string(MAX_JSON_DEPTH);
    // The refusal is at the bracket that opens level MAX_JSON_DEPTH + 1. Its zero-based char is
    // MAX_JSON_DEPTH, so its column is one more.
    EXPECT_EQ(error_of(nested(MAX_JSON_DEPTH + 1, "[", "]")),
              "Notebook JSON nests too deeply: line 1 column " + std::to_string(MAX_JSON_DEPTH + 1) +
                  " (char " + limit + ")");
    // Each repetition opens two levels, so MAX_JSON_DEPTH / 2 + 1 repetitions pass the bound. Only
    // the message is compared, because the position depends on the text.
    EXPECT_EQ(error_of(nested(MAX_JSON_DEPTH / 2 + 1, "[{\"a\":", "}]")).substr(0, 30),
              "Notebook JSON nests too deeply");
    EXPECT_EQ(error_of(std::string(1'000'000, '[')).substr(0, 30), "Notebook JSON nests too deeply");
    // Levels closed again do not count.
    std::string wide;
    // Three siblings, each MAX_JSON_DEPTH - 1 deep inside the outer array, reach the bound at
    // most. Depth is the current nesting, not a total.
    for (int i = 0; i < 3; ++i) wide += nested(MAX_JSON_DEPTH - 1, "[", "]") + ",";
    EXPECT_EQ(error_of("[" + wide + "0]"), "(accepted)");
  };
  ASSERT_TRUE(run_with_stack(ANALYSIS_STACK_BYTES, run).has_value());
}

// Numbers compare by their source text, so "4" differs from "4.0". Strings compare by decoded
// text, and objects by member order.
TEST(JsonReader, ValuesEqual) {
  const std::tuple<std::string_view, std::string_view, bool> cases[] = {
      {"4", "4", true},
      {"4", "4.0", false},
      {"4", "\"4\"", false},
      {"null", "null", true},
      {"true", "false", false},
      {"\"\\u0061\"", "\"a\"", true},
      {"[1, [2]]", "[1,[2]]", true},
      {"[1, 2]", "[1]", false},
      {"[1, [2]]", "[1, [3]]", false},
      {"{\"a\": 1, \"b\": 2}", "{\"a\":1,\"b\":2}", true},
      {"{\"a\": 1, \"b\": 2}", "{\"b\": 2, \"a\": 1}", false},
      {"{\"a\": 1}", "{\"a\": 1, \"b\": 2}", false},
      {"{\"a\": [null]}", "{\"a\": [false]}", false},
      {"[]", "{}", false},
  };
  // Both argument orders are checked, so equality must be symmetric.
  for (const auto& [a, b, equal] : cases) {
    EXPECT_EQ(json_values_equal(value_of(a), value_of(b)), equal) << a << " vs " << b;
    EXPECT_EQ(json_values_equal(value_of(b), value_of(a)), equal) << b << " vs " << a;
  }
}

// member gives the first member with that key, or nullptr when there is none or the value is not
// an object.
TEST(JsonReader, FirstMemberByKey) {
  const JsonValue doc = value_of(R"({"a": 1, "b": {"a": 2}})");
  ASSERT_NE(doc.member("a"), nullptr);
  EXPECT_EQ(doc.member("a")->text, "1");
  EXPECT_EQ(doc.member("b")->member("a")->text, "2");
  EXPECT_EQ(doc.member("c"), nullptr);
  EXPECT_EQ(value_of("[1]").member("a"), nullptr);
}

// The writer gives what Python's json.dumps gives with ensure_ascii off, and the
// reader reads it back to the same text.
TEST(JsonReader, StringWriterMatchesPythonAndReadsBack) {
  std::vector<std::string> texts;
  // Each ASCII character is bracketed, so stray or missing escapes show at the edges.
  for (char32_t c = 0; c < 0x80; ++c) texts.push_back("<" + test::utf8(c) + ">");
  for (char32_t c : {0x80u, 0x9fu, 0xa0u, 0xe9u, 0x2028u, 0x2029u, 0xfeffu, 0xfffdu, 0x1f600u, 0x10ffffu}) {
    texts.push_back(test::utf8(c));
  }
  texts.push_back("");
  texts.push_back("print(\"\\u00e9\")\r\n\tx = '/'\n");
  std::string input;
  for (const std::string& t : texts) input += test::hex(t) + "\n";
  const std::string out = test::run_python("json_writer", R"py(
import json, sys
for line in open(sys.argv[1]).read().split('\n')[:-1]:
    print(json.dumps(bytes.fromhex(line).decode(), ensure_ascii=False).encode().hex())
)py",
                                           input);
  // Python printed one hex line per text in input order, so the lines are consumed in step with
  // texts.
  std::size_t start = 0;
  for (const std::string& t : texts) {
    const std::size_t nl = out.find('\n', start);
    ASSERT_NE(nl, std::string::npos);
    std::string written;
    write_json_string(written, t);
    EXPECT_EQ(test::hex(written), out.substr(start, nl - start)) << ::testing::PrintToString(t);
    // Reading the written string back must give the original text, so writer and reader agree.
    EXPECT_EQ(value_of(written).text, t);
    start = nl + 1;
  }
}

}  // namespace
}  // namespace qm
