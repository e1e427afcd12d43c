// The notebook JSON reader against Python 3.12's json module over a generated
// corpus of valid and broken texts. Python reads each text with hooks that keep
// numbers as their source text, objects as member lists, and that raise the
// reader's own refusals (NaN, Infinity, duplicate keys) at the moment the reader
// meets them; lone surrogates become U+FFFD as in the reader. Where Python
// accepts, the values must be equal; where it refuses, the message and position.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "../source/test_support.hpp"
#include "engine/notebook/json_reader.hpp"
#include "json_corpus.hpp"

namespace qm {
namespace {

constexpr std::string_view ORACLE = R"py(
import json, sys

class Refused(Exception):
    pass

def fix(s):
    return ''.join('\ufffd' if 0xD800 <= ord(c) <= 0xDFFF else c for c in s)

def constant(c):
    raise Refused('Unsupported notebook JSON constant: ' + c)

def pairs(members):
    keys = [fix(k) for k, _ in members]
    if len(set(keys)) != len(keys):
        raise Refused('Notebook contains duplicate JSON keys')
    return ('O', members)

def number(text):
    return ('N', text)

def string(s):
    return 'S' + fix(s).encode().hex()

def canon(v):
    if v is None: return 'n'
    if v is True: return 't'
    if v is False: return 'f'
    if isinstance(v, str): return string(v)
    if isinstance(v, list): return '[' + ','.join(canon(x) for x in v) + ']'
    if v[0] == 'N': return 'N' + v[1]
    return '{' + ','.join(string(k) + ':' + canon(x) for k, x in v[1]) + '}'

out = []
for line in open(sys.argv[1], encoding='ascii').read().split('\n')[:-1]:
    text = bytes.fromhex(line).decode('utf-8')
    try:
        v = json.loads(text, parse_int=number, parse_float=number, parse_constant=constant,
                       object_pairs_hook=pairs)
        out.append('V ' + canon(v))
    except json.JSONDecodeError as e:
        out.append('E ' + str(e))
    except Refused as e:
        out.append('E ' + str(e))
sys.stdout.write('\n'.join(out) + '\n')
)py";

void canon(std::string& out, const JsonValue& v) {
  switch (v.kind) {
    case JsonKind::Null:
      out += 'n';
      return;
    case JsonKind::Bool:
      out += v.flag ? 't' : 'f';
      return;
    case JsonKind::Number:
      out += 'N' + v.text;
      return;
    case JsonKind::String:
      out += 'S' + test::hex(v.text);
      return;
    case JsonKind::Array:
      out += '[';
      for (std::size_t i = 0; i < v.elements.size(); ++i) {
        if (i > 0) out += ',';
        canon(out, v.elements[i]);
      }
      out += ']';
      return;
    case JsonKind::Object:
      out += '{';
      for (std::size_t i = 0; i < v.members.size(); ++i) {
        if (i > 0) out += ',';
        out += 'S' + test::hex(v.members[i].key) + ':';
        canon(out, v.members[i].value);
      }
      out += '}';
      return;
  }
}

std::string answer(std::string_view text) {
  auto doc = read_json_document(text);
  if (!doc) return "E " + doc.error();
  std::string out = "V ";
  canon(out, doc->root);
  return out;
}

std::vector<std::string> split_lines(const std::string& out) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1) {
    lines.push_back(out.substr(start, nl - start));
  }
  return lines;
}

// Where the input ends inside an escape, Python's scanner and the reader word the
// failure differently; both refuse. The reader's answer for Python's:
// - the input ends with the backslash of an escape: Python finds the string
//   unterminated, the reader an "Invalid \escape" with nothing after it, at the
//   backslash;
// - the input ends with the fourth digit of a "\uXXXX" escape: Python finds the
//   escape invalid (it wants a character after it), the reader an unterminated
//   string, at the string's opening quote;
// - a text that begins with a byte-order mark: Python names the mark, the
//   reader expects a value there.
std::string expected_reader_answer(std::string_view text, const std::string& python) {
  // The opening quote of the string that the input ends inside, and the number
  // of backslashes that end the input.
  std::size_t quote = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (in_string && text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      in_string = !in_string;
      quote = i;
    }
  }
  std::size_t backslashes = 0;
  while (backslashes < text.size() && text[text.size() - 1 - backslashes] == '\\') ++backslashes;
  if (python.starts_with("E Unterminated string starting at") && backslashes % 2 == 1) {
    return "E " + json_error_text(text, "Invalid \\escape", text.size() - 1);
  }
  if (in_string && text.size() >= 6 && text.substr(text.size() - 6, 2) == "\\u" &&
      parse_unicode_escape(text, text.size() - 4) &&
      python == "E " + json_error_text(text, "Invalid \\uXXXX escape", text.size() - 5)) {
    return "E " + json_error_text(text, "Unterminated string starting at", quote);
  }
  if (python.starts_with("E Unexpected UTF-8 BOM")) return "E " + json_error_text(text, "Expecting value", 0);
  return python;
}

// The reader names the character after a backslash that starts no escape;
// Python's C scanner does not. Everything else of the message must agree.
std::string without_escape_char(std::string answer) {
  constexpr std::string_view PREFIX = "E Invalid \\escape";
  if (answer.starts_with(PREFIX)) {
    const std::size_t at = answer.rfind(": line ");
    answer.erase(PREFIX.size(), at - PREFIX.size());
  }
  return answer;
}

TEST(JsonDifferential, CorpusAgreesWithPython) {
  const std::vector<std::string> corpus = test::json_corpus();
  std::string input;
  for (const std::string& text : corpus) input += test::hex(text) + "\n";
  const std::vector<std::string> expected = split_lines(test::run_python("json_corpus", ORACLE, input));
  ASSERT_EQ(expected.size(), corpus.size());
  std::size_t failures = 0;
  for (std::size_t i = 0; i < corpus.size(); ++i) {
    const std::string want = expected_reader_answer(corpus[i], expected[i]);
    const std::string got = without_escape_char(answer(corpus[i]));
    if (got != want && ++failures <= 40) {
      ADD_FAILURE() << "input " << ::testing::PrintToString(corpus[i]) << "\n  python: " << want
                    << "\n  reader: " << got;
    }
  }
  EXPECT_EQ(failures, 0u) << "of " << corpus.size();
}

}  // namespace
}  // namespace qm
