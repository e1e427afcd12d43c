// Formatting a document: plain text goes to the formatter unchanged; a notebook
// has its code cells formatted and only their changed sources rewritten, every
// other byte of the input kept; the reasons why a notebook gives no result.

#include "engine/notebook/format_document.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "../format/format_test_support.hpp"
#include "engine/notebook/json_reader.hpp"
#include "support/stack_thread.hpp"

namespace qm {
namespace {

// A notebook with the given cells (JSON texts joined by ",") and, when given,
// metadata; compact, as nbformat writers with no indentation give it.
std::string notebook(std::string_view cells, std::string_view metadata = "") {
  std::string out = R"({"nbformat": 4, "nbformat_minor": 5, )";
  if (!metadata.empty()) out += "\"metadata\": " + std::string(metadata) + ", ";
  return out + "\"cells\": [" + std::string(cells) + "]}";
}

std::string code(std::string_view source_json) {
  return R"({"cell_type": "code", "metadata": {}, "outputs": [], "source": )" + std::string(source_json) + "}";
}

std::string markdown(std::string_view source_json) {
  return R"({"cell_type": "markdown", "metadata": {}, "source": )" + std::string(source_json) + "}";
}

std::string outcome(std::string_view text, std::optional<std::uint64_t> width = std::nullopt) {
  auto result = format_notebook(text, "C:\\work\\nb.ipynb", width, false);
  return result ? *result : "<" + result.error() + ">";
}

TEST(FormatNotebook, ChangedCodeSourcesAreSplicedBack) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      // A source string gets its final line break.
      {notebook(code(R"("x=1")")), notebook(code(R"("x = 1\n")"))},
      // An array of lines becomes a one-line array, one string per line.
      {notebook(code("[\n    \"if x:\\n\",\n    \"    y=2\"\n   ]")),
       notebook(code(R"(["if x:\n", "    y = 2\n"])"))},
      // Markdown and raw cells are left alone, however they look; every code
      // cell is formatted on its own.
      {notebook(markdown(R"("x=1")") + ", " + code(R"("a=1\n")") + R"(, {"cell_type": "raw", "source": "b=2"}, )" +
                code(R"(["b  =  2"])")),
       notebook(markdown(R"("x=1")") + ", " + code(R"("a = 1\n")") + R"(, {"cell_type": "raw", "source": "b=2"}, )" +
                code(R"(["b = 2\n"])"))},
      // Line terminators inside a source are kept, each line piece with its own.
      {notebook(code(R"("x=1\r\ny=2\r\n")")), notebook(code(R"("x = 1\r\ny = 2\r\n")"))},
      {notebook(code(R"(["x=1\r\n", "y=2\r\n"])")), notebook(code(R"(["x = 1\r\n", "y = 2\r\n"])"))},
      {notebook(code(R"(["x=1\r", "y=2\r"])")), notebook(code(R"(["x = 1\r", "y = 2\r"])"))},
      // A code cell holding an escaped lone surrogate, which its text can only
      // hold as U+FFFD, stays byte for byte; the other cells are formatted. A
      // pair of surrogates is a character like any other.
      {notebook(code(R"("s='\ud800'\nx=1\n")") + ", " + code(R"("y=2")")),
       notebook(code(R"("s='\ud800'\nx=1\n")") + ", " + code(R"("y = 2\n")"))},
      {notebook(code(R"(["x=1\n", "s='\udc00\ud800\u0041'"])")),
       notebook(code(R"(["x=1\n", "s='\udc00\ud800\u0041'"])"))},
      {notebook(code(R"("s='\ud83d\ude00'\nx=1")")), notebook(code("\"s = '\xf0\x9f\x98\x80'\\nx = 1\\n\""))},
      // A line of blanks between a lone "\r" and a "\n" stays: emptied, it
      // would take a line from the cell.
      {notebook(code(R"("import sys\r \nx=1\n")")), notebook(code(R"("import sys\r \nx = 1\n")"))},
      {notebook(code(R"(["x=1\r", " \n", "y=2\n"])")), notebook(code(R"(["x = 1\r", " \n", "y = 2\n"])"))},
      // A changed source is written with the writer's escapes (non-ASCII as its
      // own bytes, control characters escaped); escapes elsewhere stay as written.
      {notebook(markdown(R"("caf\u00e9 \ud83d\ude00 \/")") + ", " + code(R"("s='\u00e9\t'\n")"),
                R"({"language_info": {"name": "p\u0079thon"}})"),
       notebook(markdown(R"("caf\u00e9 \ud83d\ude00 \/")") + ", " + code("\"s = '\xc3\xa9\\t'\\n\""),
                R"({"language_info": {"name": "p\u0079thon"}})")},
      // Sources that come out as they went in stay byte for byte, escapes and all.
      {notebook(code(R"("\u0078 = 1\n")") + ", " + code(R"(["x = 1\n", "\n", "y = 2\n"])")),
       notebook(code(R"("\u0078 = 1\n")") + ", " + code(R"(["x = 1\n", "\n", "y = 2\n"])"))},
      {notebook(code(R"("")") + ", " + code("[]")), notebook(code(R"("")") + ", " + code("[]"))},
      // Blank sources come back empty.
      {notebook(code(R"("   ")") + ", " + code(R"(["  ", " "])")), notebook(code(R"("")") + ", " + code("[]"))},
      // An empty notebook, and one without code cells, are their input.
      {notebook(""), notebook("")},
      {"{\"cells\":[],\"nbformat\":4}", "{\"cells\":[],\"nbformat\":4}"},
      // Languages: both probes say Python, in any case, or are missing.
      {notebook(code(R"("x=1\n")"), R"({"kernelspec": {"language": "Python3"}, "language_info": {}})"),
       notebook(code(R"("x = 1\n")"), R"({"kernelspec": {"language": "Python3"}, "language_info": {}})")},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(c.input), c.expected) << c.input;
}

TEST(FormatNotebook, AnUnchangedNotebookIsItsInputByteForByte) {
  const std::string input =
      "{\n \"cells\": [\n  {\n   \"cell_type\": \"code\",\n   \"execution_count\": 1.0e0,\n"
      "   \"metadata\": {\"tags\": [\"\\u00e9\"]},\n   \"outputs\": [{\"text\": \"x=1\\r\\n\"}],\n"
      "   \"source\": [\n    \"import os\\n\",\n    \"\\n\",\n    \"print(os.sep)\\n\"\n   ]\n  }\n ],\n"
      " \"metadata\": {\"kernelspec\": {\"language\": \"python\", \"name\": \"python3\"}},\n"
      " \"nbformat\": 4,\n \"nbformat_minor\": 2\n}\r\n";
  EXPECT_EQ(outcome(input), input);
}

TEST(FormatNotebook, WidthReachesEveryCodeCell) {
  const std::string call = "result = compute(first_argument, second_argument, third_argument)\\n";
  EXPECT_EQ(outcome(notebook(code("\"" + call + "\"")), 40),
            notebook(code(R"("result = compute(\n    first_argument,\n    second_argument,\n    third_argument\n)\n")")));
  // A width the formatter refuses refuses every code cell, the empty one too.
  const FormatResult refused = format_source("", 10, false);
  ASSERT_TRUE(std::holds_alternative<Refused>(refused));
  EXPECT_EQ(outcome(notebook(code(R"("")")), 10),
            "<Cannot format C:\\work\\nb.ipynb#cell=1: " + std::get<Refused>(refused).message + ">");
  EXPECT_EQ(outcome(notebook(markdown(R"("x")")), 10), notebook(markdown(R"("x")")));
}

TEST(FormatNotebook, ReasonsForNoResult) {
  struct Case {
    std::string input;
    std::string reason;
  };
  const std::string good = code(R"("x = 1\n")");
  const Case cases[] = {
      // Not JSON, or more than one value.
      {"\xef\xbb\xbf" + notebook(good), "Expecting value: line 1 column 1 (char 0)"},
      {notebook(good) + " {}", "Extra data: line 1 column " + std::to_string(notebook(good).size() + 2) +
                                   " (char " + std::to_string(notebook(good).size() + 1) + ")"},
      {R"({"nbformat": NaN})", "Unsupported notebook JSON constant: NaN"},
      {R"({"nbformat": 4, "cells": [], "nbformat": 4})", "Notebook contains duplicate JSON keys"},
      // The version is the Number 4 exactly.
      {"[]", "Expected a notebook with nbformat 4"},
      {R"({"nbformat": 4.0, "cells": []})", "Expected a notebook with nbformat 4"},
      {R"({"nbformat": "4", "cells": []})", "Expected a notebook with nbformat 4"},
      {R"({"nbformat_minor": 4, "cells": []})", "Expected a notebook with nbformat 4"},
      {notebook(good, "[]"), "Notebook metadata must be an object"},
      // Both language probes must pass.
      {notebook(good, R"({"kernelspec": {"language": "R"}, "language_info": {"name": "python"}})"),
       "Only Python notebooks are supported"},
      {notebook(good, R"({"language_info": {"name": "julia"}})"), "Only Python notebooks are supported"},
      {notebook(good, R"({"language_info": "python"})"), "Only Python notebooks are supported"},
      {notebook(good, R"({"kernelspec": {"language": null}})"), "Only Python notebooks are supported"},
      {notebook(good, R"({"kernelspec": {"language": "python 3"}})"), "Only Python notebooks are supported"},
      {notebook(good, "{\"kernelspec\": {\"language\": \"PYTHO\xe2\x84\xaa\"}}"), "Only Python notebooks are supported"},
      {R"({"nbformat": 4})", "Notebook cells must be an array"},
      {R"({"nbformat": 4, "cells": {}})", "Notebook cells must be an array"},
      // Every cell is checked before any is formatted; the first bad one decides.
      {notebook(good + R"(, {"cell_type": "heading", "source": "x"})"), "Invalid notebook cell 2"},
      {notebook(good + R"(, {"cell_type": "Code", "source": "x"})"), "Invalid notebook cell 2"},
      {notebook(good + ", []"), "Invalid notebook cell 2"},
      {notebook(markdown("3")), "Cell 1 source must be a string or string array"},
      {notebook(code(R"("x=")") + ", " + markdown(R"(["a", null])")),
       "Cell 2 source must be a string or string array"},
      {notebook(R"({"cell_type": "raw"})"), "Cell 1 source must be a string or string array"},
      // A code cell that cannot be formatted ends the whole notebook; its label
      // counts every cell and names the file after its last backslash.
      {notebook(markdown(R"("# Title")") + ", " + code(R"("%matplotlib inline\n")") + ", " + code(R"("x=1")")),
       "Cannot format C:\\work\\nb.ipynb#cell=2: invalid syntax (nb.ipynb#cell=2, line 1)"},
      {notebook(good + ", " + code(R"(["x = 1\n", "!ls\n"])")),
       "Cannot format C:\\work\\nb.ipynb#cell=2: invalid syntax (nb.ipynb#cell=2, line 2)"},
      {notebook(code(R"("x = 1\u0000")")),
       "Cannot format C:\\work\\nb.ipynb#cell=1: source code string cannot contain null bytes"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(c.input), "<" + c.reason + ">") << c.input;
}

TEST(FormatNotebook, NestingBeyondTheReadersBoundGivesNoResult) {
  for (std::string_view open : {"[", "{\"a\":"}) {
    const std::string deep = R"({"nbformat": 4, "cells": [], "x": )" + test::repeat(open, 1'000'000);
    std::optional<std::string> result = std::string("(not run)");
    auto ran = run_with_stack(ANALYSIS_STACK_BYTES, [&] { result = format_document(true, deep, "a", {}, false); });
    ASSERT_TRUE(ran.has_value());
    EXPECT_EQ(result, std::nullopt);
  }
}

TEST(FormatDocument, PlainTextGoesToTheFormatter) {
  const std::string_view inputs[] = {"x=1", "x = 1\r\n", "", "def f(:\n", std::string_view("x = 1\0\n", 7),
                                     "if x:\n  pass\n"};
  for (std::string_view text : inputs) {
    for (std::optional<std::uint64_t> width : {std::optional<std::uint64_t>(), std::optional<std::uint64_t>(40),
                                               std::optional<std::uint64_t>(10)}) {
      const FormatResult direct = format_source(text, width, false);
      const auto* formatted = std::get_if<Formatted>(&direct);
      EXPECT_EQ(format_document(false, text, "a.py", width, false),
                formatted ? std::optional(formatted->text) : std::nullopt)
          << text;
    }
  }
  // The notebook flag decides: a notebook read as plain text is a Python
  // expression statement, and Python read as a notebook is no JSON.
  EXPECT_EQ(format_document(true, "x = 1\n", "a.py", {}, false), std::nullopt);
}

TEST(CellSourceJson, LinesKeepTheirTerminators) {
  struct Case {
    std::string_view formatted;
    bool was_array;
    std::string_view json;
  };
  const Case cases[] = {
      {"", false, R"("")"},
      {"", true, "[]"},
      {"a\n", true, R"(["a\n"])"},
      {"a\nb", true, R"(["a\n", "b"])"},
      {"a\r\n\rb\n\n", true, R"(["a\r\n", "\r", "b\n", "\n"])"},
      {"\"\\\x01\x0b/\xc3\xa9\n", false, R"("\"\\\u0001\u000b/é\n")"},
  };
  for (const Case& c : cases) EXPECT_EQ(cell_source_json(c.formatted, c.was_array), c.json) << c.formatted;
}

}  // namespace
}  // namespace qm
