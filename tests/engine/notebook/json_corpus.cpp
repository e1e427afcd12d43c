/*
 * Builds the list of JSON texts, valid and broken, on which the notebook reader is compared with
 * Python's json module: strings and escapes, numbers, literal words and white space, bracket
 * shapes, and damaged copies of one small document. json_corpus calls the five adders in a fixed
 * order, and each appends to the same vector, so the order decides every text's index. The
 * differential test writes the texts in that order and pairs them by index with the oracle's
 * output lines. Truncations and deletions of the small document are made only at character starts,
 * so no multibyte character is split.
 */
#include "json_corpus.hpp"

#include <string_view>

#include "../source/test_support.hpp"

namespace qm::test {

namespace {

using namespace std::string_view_literals;

// A small document with a little of everything; the corpus truncates it at every
// character and mutates it at every character.
constexpr std::string_view SMALL_DOCUMENT =
    "{\"cells\": [{\"cell_type\": \"code\", \"source\": [\"x=1\\n\", "
    "\"print(\\\"\\u00e9\\ud83d\\ude00\\\")\"]},\r\n"
    " {\"n\": -12.5e+3, \"t\": true, \"f\": false, \"z\": null, \"e\": [], \"o\": {}, \"k\": "
    "\"\xc3\xa9\\t/\\/\"}],\n"
    "\t\"nbformat\": 4}";

std::string hex4(unsigned value) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string out = "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += DIGITS[(value >> shift) & 15];
  return out;
}

void add_strings(std::vector<std::string>& corpus) {
  // Every ASCII character after a backslash, and a few others.
  for (int c = 0x20; c < 0x7f; ++c) corpus.push_back(std::string("\"a\\") + static_cast<char>(c) + "b\"");
  // A backslash followed by bytes outside the printable ASCII range, each in a closed string, so
  // the reader must name or refuse these characters as Python does.
  for (std::string_view tail :
       {"\x01", "\n", "\t", "\x7f", "\xc3\xa9", "\xe2\x80\xa8", "\xf0\x9f\x98\x80", "\xc2\xa0"}) {
    corpus.push_back("\"\\" + std::string(tail) + "\"");
  }
  // Every control byte raw inside a string, and the first printable ones.
  for (int c = 0; c <= 0x20; ++c) corpus.push_back(std::string("[\"ab") + static_cast<char>(c) + "\"]");
  corpus.push_back("\"\x7f\xc2\x80\xc2\x9f\xe2\x80\xa8\xef\xbf\xbf\"");
  // Unicode escapes: every hexadecimal digit in both cases, the control range,
  // the edges of the surrogates and of the plane, and broken digits.
  for (unsigned v :
       {0x0u, 0x1fu, 0x20u, 0x7fu, 0xe9u, 0x1234u, 0xabcdu, 0xd7ffu, 0xe000u, 0xfeffu, 0xfffeu, 0xffffu}) {
    corpus.push_back("\"" + hex4(v) + "\"");
  }
  corpus.push_back("\"\\u0123\\u4567\\u89aB\\uCdEf\\uABCD\"");
  // Each malformed escape goes in twice, once closed and once running to the end of input, so both
  // the bad-digit path and the end-of-input path are reached.
  for (std::string_view bad :
       {"\\u12G4", "\\u12", "\\u", "\\U0041", "\\u 123", "\\u-123", "\\u+123", "\\u0x12"}) {
    corpus.push_back("\"" + std::string(bad) + "\"");
    corpus.push_back("\"" + std::string(bad));
  }
  // Surrogates: pairs at the edges, lone halves in every neighbourhood.
  const std::string pieces[] = {"\\ud800", "\\udbff", "\\udc00", "\\udfff", "\\ud83d", "\\ude00",
                                "\\u0041", "x",       "\\u12G4", "\\n",     "\\",      "\\u"};
  // Twelve pieces give 144 ordered pairs, each closed and unclosed, so every lone half meets every
  // neighbour, including another half that completes a pair.
  for (const std::string& a : pieces) {
    for (const std::string& b : pieces) {
      corpus.push_back("\"" + a + b + "\"");
      corpus.push_back("\"" + a + b);
    }
  }
  corpus.push_back("\"\\ud83d\\ud83d\\ude00\\ude00\"");
  corpus.push_back("\"\\ud83d\\ude00\\ud83d\"");
  // Strings as keys, escaped differently but equal, and empty.
  corpus.push_back("{\"a\": 1, \"\\u0061\": 2}");
  corpus.push_back("{\"\": 1, \"\": 2}");
  // Two different lone surrogates are both read as U+FFFD, so these keys collide after reading.
  corpus.push_back("{\"\\ud800\": 1, \"\\udfff\": 2}");
  // The same character as an escaped pair and as raw bytes, which must also collide as keys.
  corpus.push_back("{\"\\ud83d\\ude00\": 1, \"\xf0\x9f\x98\x80\": 2}");
  corpus.push_back("\"unterminated");
  corpus.push_back("\"");
  // Two strings with no comma between them.
  corpus.push_back("[\"a\" \"b\"]");
}

// Each number is tried alone, as an array element and as a member value, so it is met at the end
// of input and also before "]" or "}".
void add_numbers(std::vector<std::string>& corpus) {
  const std::string_view numbers[] = {"0",         "-0",
                                      "00",        "01",
                                      "-01",       "1",
                                      "9",         "10",
                                      "-10",       "123456789012345678901234567890123456789",
                                      "1.",        "1.5",
                                      ".5",        "-.5",
                                      "1.5.5",     "1e5",
                                      "1E5",       "1e+5",
                                      "1e-5",      "1E-05",
                                      "1e",        "1e+",
                                      "1e-",       "1.5e",
                                      "1.e5",      "0e0",
                                      "-0.0e-0",   "1ee5",
                                      "1e5.5",     "1e400",
                                      "-1e400",    "4.9e-324",
                                      "2.5e-324",  "1.7976931348623157e308",
                                      "-",         "--1",
                                      "+1",        "-a",
                                      "0x10",      "1_000",
                                      "0.0",       "-0.",
                                      "00.5",      "5e005",
                                      "Infinity",  "-Infinity",
                                      "NaN",       "-NaN",
                                      "nan",       "inf",
                                      "Inf",       "-Inf",
                                      "Infinit",   "NaNa",
                                      "Infinityx", "-Infinityx",
                                      "+Infinity", "Na",
                                      "I",         "N",
                                      "\xd9\xa1",  "1\xd9\xa1"};
  for (std::string_view n : numbers) {
    corpus.emplace_back(n);
    corpus.push_back("[" + std::string(n) + "]");
    corpus.push_back("{\"k\": " + std::string(n) + "}");
  }
}

void add_words_and_white_space(std::vector<std::string>& corpus) {
  for (std::string_view w : {"true", "false", "null", "tru", "fals", "nul", "True", "FALSE", "None", "t", "f",
                             "n", "truex", "nulll", "true1", "[truex]", "[nullnull]", "{\"a\": falsey}"}) {
    corpus.emplace_back(w);
  }
  // White space: the four JSON bytes anywhere they may stand, and bytes that
  // are not JSON white space.
  const std::string_view spaces[] = {" ",   "\t", "\n",       "\r",           "\r\n",         " \t\n\r ",
                                     "\f",  "\v", "\xc2\xa0", "\xe3\x80\x80", "\xef\xbb\xbf", "\x00"sv,
                                     "\x1c"};
  for (std::string_view ws : spaces) {
    // The "sv" suffix on the NUL entry gives that view a length of one; built from a plain C
    // string, it would be empty.
    const std::string s(ws.data(), ws.size());
    for (std::string_view shape :
         {"_1_", "[_1_,_2_]_", "{_\"a\"_:_1_,_\"b\"_:_[_]_}_", "_", "[_]", "{_}", "\"_\""}) {
      std::string text;
      // Each '_' of the shape becomes the white space text; for "\r\n" the shape "[_]" gives
      // "[\r\n]".
      for (char c : shape) text += c == '_' ? s : std::string(1, c);
      corpus.push_back(text);
    }
  }
}

// Bracket and separator shapes, duplicate keys, trailing data, and error positions after non-ASCII
// text or on later lines.
void add_structures(std::vector<std::string>& corpus) {
  for (std::string_view s :
       {"", "[", "]", "{", "}", "[]", "{}", "[,]", "[1,]", "[,1]", "[1,,2]", "[1 2]", "[1:2]", "[1}", "{]",
        "{\"a\"}", "{\"a\":}", "{\"a\":1,}", "{\"a\" 1}", "{a:1}", "{'a':1}", "{1:1}", "{\"a\":1 \"b\":2}",
        "{\"a\":1;\"b\":2}", "{\"a\"::1}", "{,}", "{\"a\":1,,\"b\":2}", "[[[]]]", "[[[]]",
        "[{}, {\"a\": [1, {}]}]", "{\"a\": {\"b\": {\"c\": [null]}}}", "[1, [2, [3, [4]]]]]",
        // Duplicate keys: neighbours, far apart, nested, in separate objects.
        "{\"a\": 1, \"a\": 2}", "{\"a\": 1, \"b\": 2, \"c\": 3, \"d\": 4, \"a\": 5}",
        "{\"x\": {\"a\": 1, \"a\": 1}}", "[{\"a\": 1}, {\"a\": 1}]", "{\"a\": {\"a\": {\"a\": 1}}}",
        "{\"a\": 1, \"a\": 2, \"b\": NaN}", "{\"a\": NaN, \"a\": 2}", "{\"b\": 1, \"a\": 2, \"b\" 3}",
        // Trailing data.
        "1 2", "[] []", "{}x", "\"a\"\"b\"", "1 ", " 1\n", "null,", "[1]]", "{}}", "1 //", "1 #",
        // Positions after non-ASCII text and on later lines.
        "[\"\xc3\xa9\", x]", "[\"\xf0\x9f\x98\x80\xc3\xa9\",\n\"\xe2\x82\xac\"\n,\n x]",
        "\n\n  \"\xc3\xa9\xc3\xa9\" 1", "[\"a\",\r\n\"b\"\r\n x]", "{\"\xc3\xa9\":\n\t\"\\q\"}",
        "[\"\xc3\xa9\"\n, \"\x01\"]"}) {
    corpus.emplace_back(s);
  }
}

// A UTF-8 continuation byte has its top two bits set to 10.
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// For each character start, adds the cut-off prefix, the text with that character dropped, and
// twelve one-byte insertions, so 14 texts per character plus the whole document.
void add_small_document_variants(std::vector<std::string>& corpus) {
  const std::string doc(SMALL_DOCUMENT);
  corpus.push_back(doc);
  for (std::size_t cut = 0; cut < doc.size(); ++cut) {
    // Skipping continuation bytes keeps every cut on a character boundary.
    if (is_continuation(doc[cut])) continue;
    corpus.push_back(doc.substr(0, cut));  // truncated
    std::size_t next = cut + 1;
    while (next < doc.size() && is_continuation(doc[next])) ++next;
    corpus.push_back(doc.substr(0, cut) + doc.substr(next));  // one character dropped
    for (char inserted : {'"', '\\', ',', ']', '}', ':', '1', '-', 'e', '.', ' ', '\x01'}) {
      corpus.push_back(doc.substr(0, cut) + inserted + doc.substr(cut));
    }
  }
}

}  // namespace

// The order of these calls fixes each text's index, which the differential test relies on when it
// matches answers to texts.
std::vector<std::string> json_corpus() {
  std::vector<std::string> corpus;
  add_strings(corpus);
  add_numbers(corpus);
  add_words_and_white_space(corpus);
  add_structures(corpus);
  add_small_document_variants(corpus);
  return corpus;
}

}  // namespace qm::test
