// Formatted notebooks read back by Python's json module. Over generated
// notebooks (sources as strings and as lists of lines, LF and CRLF, escapes
// written in several styles, compact and indented layouts, markdown cells
// beside the code) the output must load to the input's document with only the
// code cells' sources changed, each to its formatted text in the input's form;
// and every byte outside the changed sources must be the input's.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "../source/test_support.hpp"
#include "engine/format/format_source.hpp"
#include "engine/notebook/format_document.hpp"
#include "engine/notebook/json_reader.hpp"
#include "support/utf8.hpp"

namespace qm {
namespace {

using namespace std::literals;

// Reads lines "input output source..." (hex): the input and output notebooks
// and, per code cell, the text that cell had and the text it must have now.
// Prints one line per notebook: "ok" or what differs.
constexpr std::string_view ORACLE = R"py(
import json, re, sys

def load(text):
    return json.loads(text, object_pairs_hook=lambda pairs: ('O', pairs))

def lines(text):
    return re.findall(r'[^\r\n]*(?:\r\n|\r|\n)|[^\r\n]+$', text)

out = []
for line in open(sys.argv[1], encoding='ascii').read().split('\n')[:-1]:
    fields = [bytes.fromhex(f).decode('utf-8') for f in line.split(' ')]
    before, after, texts = load(fields[0]), load(fields[1]), fields[2:]
    problems = []
    code = 0
    for _, members in [p for p in before[1] if p[0] == 'cells'][0][1]:
        if ('cell_type', 'code') not in members:
            continue
        for i, (key, value) in enumerate(members):
            if key != 'source':
                continue
            was_array = isinstance(value, list)
            if (''.join(value) if was_array else value) != texts[code]:
                problems.append('cell %d read as %r' % (code, value))
            new = texts[code + 1]
            members[i] = (key, lines(new) if was_array else new)
        code += 2
    if before != after:
        problems.append('documents differ')
    out.append('; '.join(problems) or 'ok')
sys.stdout.write('\n'.join(out) + '\n')
)py";

// A JSON string literal in one of three styles: 0 as the writer gives it, 1
// with every non-ASCII character as \u escapes (pairs above U+FFFF), 2 with
// slashes and the letter x escaped too.
std::string literal(std::string_view text, int style) {
  std::string out;
  if (style == 0) {
    write_json_string(out, text);
    return out;
  }
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    const auto [cp, length] = utf8_char_at(text, i);
    i += length;
    auto escape = [&](unsigned unit) { out += fmt::format("\\u{:04X}", unit); };
    if (cp >= 0x10000) {
      escape(0xD800 + ((cp - 0x10000) >> 10));
      escape(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else if (cp >= 0x80 || cp < 0x20) {
      escape(cp);
    } else if (style == 2 && (cp == '/' || cp == 'x')) {
      out += cp == '/' ? "\\/" : "\\u0078";
    } else {
      if (cp == '"' || cp == '\\') out += '\\';
      out += static_cast<char>(cp);
    }
  }
  return out + '"';
}

// The text cut after each terminator (the last piece kept when not empty).
std::vector<std::string> source_lines(std::string_view text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    if (text[i] == '\n' || text[i] == '\r') {
      pieces.emplace_back(text.substr(start, i + 1 - start));
      start = i + 1;
    }
  }
  if (start < text.size()) pieces.emplace_back(text.substr(start));
  return pieces;
}

std::string source_json(std::string_view text, bool as_array, int style, std::string_view indent) {
  if (!as_array) return literal(text, style);
  std::string out = "[";
  const std::vector<std::string> pieces = source_lines(text);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    out += i > 0 ? "," : "";
    out += indent.empty() ? "" : "\n" + std::string(indent) + "  ";
    out += literal(pieces[i], style);
  }
  return out + (indent.empty() || pieces.empty() ? "" : "\n" + std::string(indent)) + "]";
}

struct Generated {
  std::string notebook;
  std::vector<std::string> code_sources;
};

std::vector<Generated> corpus() {
  const std::string_view texts[] = {
      "x=1",
      "a = 1\n",
      "s = 'caf\xc3\xa9 \xf0\x9f\x98\x80 a/b'\nt=s\n",
      "if x:\n    y=2\n",
      "",
      "   ",
      "def f():\n    return {'k':1}\n",
      "import os\n\n\n\nprint(os.sep)",
  };
  std::vector<Generated> out;
  const std::size_t n = std::size(texts);
  for (std::size_t t = 0; t < n; ++t) {
    for (bool as_array : {false, true}) {
      for (std::string_view newline : {"\n"sv, "\r\n"sv}) {
        for (int style : {0, 1, 2}) {
          for (std::string_view indent : {""sv, " "sv}) {
            std::string first(texts[t]);
            std::string second(texts[(t + 3) % n]);
            for (std::string* s : {&first, &second}) {
              std::string replaced;
              for (char c : *s) replaced += c == '\n' ? std::string(newline) : std::string(1, c);
              *s = replaced;
            }
            const std::string sep = indent.empty() ? "" : "\n";
            auto cell = [&](std::string_view type, std::string_view source) {
              return "{" + sep + "\"cell_type\": \"" + std::string(type) + "\"," + sep + "\"metadata\": {}," +
                     sep + "\"source\": " + source_json(source, as_array, style, indent) + sep + "}";
            };
            Generated g;
            g.notebook = "{" + sep + "\"cells\": [" + sep + cell("markdown", first) + "," + sep +
                         cell("code", first) + "," + sep + cell("raw", second) + "," + sep + cell("code", second) +
                         sep + "]," + sep + "\"metadata\": {\"language_info\": {\"name\": " +
                         literal("python", style) + "}}," + sep + "\"nbformat\": 4," + sep +
                         "\"nbformat_minor\": 5" + sep + "}" + std::string(newline);
            g.code_sources = {first, second};
            out.push_back(std::move(g));
          }
        }
      }
    }
  }
  return out;
}

// The bytes of `text` outside its cells' source values.
std::vector<std::string_view> outside_sources(std::string_view text) {
  auto doc = read_json_document(text);
  EXPECT_TRUE(doc.has_value());
  std::vector<std::string_view> pieces;
  std::size_t from = 0;
  for (const SourceSpan& span : doc ? doc->spans : std::vector<SourceSpan>()) {
    pieces.push_back(text.substr(from, span.start - from));
    from = span.end;
  }
  pieces.push_back(text.substr(from));
  return pieces;
}

TEST(FormatNotebookDifferential, OutputLoadsToTheInputWithFormattedSources) {
  const std::vector<Generated> notebooks = corpus();
  std::string input;
  for (const Generated& g : notebooks) {
    auto formatted = format_notebook(g.notebook, "nb.ipynb", std::nullopt, false);
    ASSERT_TRUE(formatted.has_value()) << g.notebook << "\n" << formatted.error();
    EXPECT_EQ(outside_sources(*formatted), outside_sources(g.notebook)) << g.notebook;
    input += test::hex(g.notebook) + " " + test::hex(*formatted);
    for (const std::string& source : g.code_sources) {
      const FormatResult result = format_source(source, std::nullopt, false);
      ASSERT_TRUE(std::holds_alternative<Formatted>(result)) << source;
      input += " " + test::hex(source) + " " + test::hex(std::get<Formatted>(result).text);
    }
    input += "\n";
  }
  const std::string answers = test::run_python("notebook_splice", ORACLE, input);
  std::size_t start = 0;
  for (const Generated& g : notebooks) {
    const std::size_t end = answers.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(answers.substr(start, end - start), "ok") << g.notebook;
    start = end + 1;
  }
}

// The cells' sources as Python's json module reads the two notebooks of each
// line "input output" (hex), one line of ascii() forms per notebook.
constexpr std::string_view SOURCES_ORACLE = R"py(
import json, sys

for line in open(sys.argv[1], encoding='ascii').read().split('\n')[:-1]:
    for text in (bytes.fromhex(f).decode('utf-8') for f in line.split(' ')):
        print(' '.join(ascii(cell['source']) for cell in json.loads(text)['cells']))
)py";

// A code cell holding an escaped lone surrogate is left as it was: Python reads
// the same string from the output as from the input, the surrogate kept.
TEST(FormatNotebookDifferential, LoneSurrogatesKeepTheirCell) {
  const std::string input = R"({"nbformat": 4, "cells": [)"
                            R"({"cell_type": "code", "source": "s='\ud800'\nx=1\n"}, )"
                            R"({"cell_type": "code", "source": ["t='\udfff\ud83d\ude00'\n", "y=2"]}, )"
                            R"({"cell_type": "code", "source": "z=3"}]})";
  auto formatted = format_notebook(input, "nb.ipynb", std::nullopt, false);
  ASSERT_TRUE(formatted.has_value()) << formatted.error();
  const std::string answers =
      test::run_python("notebook_surrogates", SOURCES_ORACLE, test::hex(input) + " " + test::hex(*formatted) + "\n");
  EXPECT_EQ(answers, R"("s='\ud800'\nx=1\n" ["t='\udfff\U0001f600'\n", 'y=2'] 'z=3'
"s='\ud800'\nx=1\n" ["t='\udfff\U0001f600'\n", 'y=2'] 'z = 3\n'
)");
}

}  // namespace
}  // namespace qm
