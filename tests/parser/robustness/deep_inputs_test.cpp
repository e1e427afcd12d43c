// Hostile inputs: deep nesting, long chains, huge lines. Parsed on a 64 MiB
// stack as the analysis threads do, none may crash or hang, and the work must
// grow linearly with the input: the parser's counted work over an input four
// times larger grows as the input does (work_growth.hpp). Where all three
// interpreters agree on a verdict (checked when these cases were chosen), the
// parse must agree too.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "big_stack_run.hpp"

namespace {

using qm_test::ParseOutcome;

constexpr auto HANG_LIMIT = std::chrono::seconds(60);

std::string repeat(std::string_view piece, std::size_t n) {
  std::string s;
  s.reserve(piece.size() * n);
  for (std::size_t i = 0; i < n; ++i) s += piece;
  return s;
}

enum class Verdict { Refused, Accepted, Either };

struct Case {
  const char* name;
  std::function<std::string(std::size_t)> make;  // the input at size n
  std::size_t n;                                  // the large size; linearity compares n / 4 and n
  Verdict verdict;                                // at size n, at every tier
  const char* message = nullptr;                  // when refused, this exact message
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const std::vector<Case>& deep_cases() {
  static const std::vector<Case> cases = {
      {"nested_parentheses", [](std::size_t n) { return repeat("(", n) + "1" + repeat(")", n) + "\n"; },
       100'000, Verdict::Refused, "too many nested parentheses"},
      {"nested_brackets", [](std::size_t n) { return repeat("[", n) + repeat("]", n) + "\n"; }, 100'000,
       Verdict::Refused, "too many nested parentheses"},
      {"nested_braces", [](std::size_t n) { return repeat("{", n) + repeat("}", n) + "\n"; }, 100'000,
       Verdict::Refused, "too many nested parentheses"},
      {"unary_minus", [](std::size_t n) { return repeat("-", n) + "1\n"; }, 100'000, Verdict::Refused},
      {"unary_invert", [](std::size_t n) { return repeat("~", n) + "x\n"; }, 100'000, Verdict::Refused},
      {"not_chain", [](std::size_t n) { return repeat("not ", n) + "x\n"; }, 100'000, Verdict::Refused},
      {"await_chain", [](std::size_t n) { return repeat("await ", n) + "x\n"; }, 100'000,
       Verdict::Refused, "invalid syntax"},
      {"lambdas", [](std::size_t n) { return repeat("lambda: ", n) + "0\n"; }, 100'000, Verdict::Refused},
      {"conditionals", [](std::size_t n) { return repeat("a if b else ", n) + "c\n"; }, 100'000,
       Verdict::Refused},
      {"power_chain", [](std::size_t n) { return repeat("2**", n) + "2\n"; }, 100'000, Verdict::Refused},
      {"plus_chain", [](std::size_t n) { return "1" + repeat("+1", n) + "\n"; }, 100'000, Verdict::Refused},
      {"division_chain", [](std::size_t n) { return "a" + repeat("/a", n) + "\n"; }, 100'000,
       Verdict::Refused},
      {"attribute_chain", [](std::size_t n) { return "a" + repeat(".b", n) + "\n"; }, 100'000,
       Verdict::Refused},
      {"call_chain", [](std::size_t n) { return "f" + repeat("()", n) + "\n"; }, 100'000, Verdict::Refused},
      {"subscript_chain", [](std::size_t n) { return "a" + repeat("[0]", n) + "\n"; }, 100'000,
       Verdict::Refused},
      {"deep_blocks",
       [](std::size_t n) {
         std::string s;
         for (std::size_t i = 0; i < n; ++i) s += std::string(i, ' ') + "if x:\n";
         return s + std::string(n, ' ') + "pass\n";
       },
       4'000, Verdict::Refused},
      // Flat forms: as long as they are, the interpreters accept them.
      {"comparison_chain", [](std::size_t n) { return "a" + repeat(" < a", n) + "\n"; }, 100'000,
       Verdict::Accepted},
      {"or_chain", [](std::size_t n) { return "a" + repeat(" or a", n) + "\n"; }, 100'000, Verdict::Accepted},
      {"and_chain", [](std::size_t n) { return "a" + repeat(" and a", n) + "\n"; }, 100'000,
       Verdict::Accepted},
      {"long_tuple", [](std::size_t n) { return "a" + repeat(", a", n) + "\n"; }, 100'000, Verdict::Accepted},
      {"string_concatenation", [](std::size_t n) { return repeat("'a' ", n) + "\n"; }, 100'000,
       Verdict::Accepted},
      {"many_statements", [](std::size_t n) { return repeat("x = 1\n", n); }, 100'000, Verdict::Accepted},
      {"dict_10mb_one_line",
       [](std::size_t n) {
         std::string s = "d = {";
         s.reserve(n * 20);
         for (std::size_t i = 0; i < n; ++i) s += std::to_string(i) + ": 'v" + std::to_string(i) + "', ";
         return s + "}\n";
       },
       500'000, Verdict::Accepted},
      // CPython accepts hexadecimal literals of any length; a decimal value is
      // only needed here for the tree, so refusing one past the decimal digit
      // limit is safe as long as it is quick.
      {"huge_hexadecimal", [](std::size_t n) { return "x = 0x" + repeat("f", n) + "\n"; }, 10'000'000,
       Verdict::Either},
      {"huge_decimal", [](std::size_t n) { return "x = " + repeat("7", n) + "\n"; }, 10'000'000,
       Verdict::Refused},
      {"long_comment_line", [](std::size_t n) { return "# " + repeat("c", n) + "\nx = 1\n"; }, 10'000'000,
       Verdict::Accepted},
      {"long_string", [](std::size_t n) { return "s = '" + repeat("s", n) + "'\n"; }, 10'000'000,
       Verdict::Accepted},
      {"long_name", [](std::size_t n) { return repeat("n", n) + " = 1\n"; }, 10'000'000, Verdict::Accepted},
      // Errors at the end of a big file make the parser run its second pass.
      {"error_after_many_lines", [](std::size_t n) { return repeat("x = [a, (b, {c: d})]\n", n) + "x +\n"; },
       100'000, Verdict::Refused, "invalid syntax"},
      {"unclosed_after_many_lines", [](std::size_t n) { return repeat("f(a, b=[1, 2])\n", n) + "x = (\n"; },
       100'000, Verdict::Refused},
  };
  return cases;
}

ParseOutcome counted(const std::string& source, std::uint32_t minor, const char* what) {
  auto outcome = qm_test::parse_on_analysis_stack(std::make_shared<const std::string>(source), minor, false, HANG_LIMIT);
  if (!outcome) {
    ADD_FAILURE() << what << ": no result after " << HANG_LIMIT.count() << " s (hang)";
    return {};
  }
  return *outcome;
}

class DeepInput : public ::testing::TestWithParam<Case> {};

TEST_P(DeepInput, NoCrashVerdictAndLinearWork) {
  const Case& c = GetParam();
  const std::string small = c.make(c.n / 4);
  const std::string large = c.make(c.n);
  for (std::uint32_t minor : {12u, 13u, 14u}) {
    SCOPED_TRACE("Python 3." + std::to_string(minor));
    ParseOutcome a = counted(small, minor, c.name);
    ParseOutcome b = counted(large, minor, c.name);
    if (HasFailure()) return;
    switch (c.verdict) {
      case Verdict::Refused:
        EXPECT_FALSE(b.accepted) << c.name << " was accepted";
        if (c.message) {
          EXPECT_EQ(b.message, c.message);
        }
        break;
      case Verdict::Accepted:
        EXPECT_TRUE(b.accepted) << c.name << " was refused: " << b.message;
        break;
      case Verdict::Either:
        break;
    }
    EXPECT_EQ(qm::test::work_growth_problems(a.work, b.work, {}), "")
        << c.name << " at n = " << c.n / 4 << " and " << c.n;
  }
}

INSTANTIATE_TEST_SUITE_P(Robustness, DeepInput, ::testing::ValuesIn(deep_cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Nesting that every interpreter accepts must be accepted: a depth bound that
// refused it would refuse files the interpreters compile. Each tree is dumped
// too (the dump recurses once per level).
TEST(DeepInputAccepted, NestingTheInterpretersAccept) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"negated parentheses x199", repeat("-(", 199) + "1" + repeat(")", 199)},
      {"calls x199", repeat("f(", 199) + repeat(")", 199)},
      {"lambdas in parentheses x199", repeat("(lambda: ", 199) + "0" + repeat(")", 199)},
      {"not in parentheses x199", repeat("not (", 199) + "x" + repeat(")", 199)},
      {"lists x199", repeat("[", 199) + repeat("]", 199)},
      {"dicts x199", repeat("{1: ", 199) + "1" + repeat("}", 199)},
      {"subscripts x199", repeat("a[", 199) + "0" + repeat("]", 199)},
      {"f-strings x149", repeat("f'{", 149) + "1" + repeat("}'", 149)},
      {"unary minus x2000", repeat("-", 2000) + "1"},
      {"not x2000", repeat("not ", 2000) + "x"},
      {"plus x2000", "1" + repeat("+1", 2000)},
      {"attributes x2000", "a" + repeat(".b", 2000)},
      {"calls chained x2000", "f" + repeat("()", 2000)},
      {"power x2000", repeat("2**", 2000) + "2"},
      {"conditionals x2000", repeat("a if b else ", 2000) + "c"},
      {"lambdas x2000", repeat("lambda: ", 2000) + "0"},
      {"blocks x99", [] {
         std::string s;
         for (int i = 0; i < 99; ++i) s += std::string(i, ' ') + "if x:\n";
         return s + std::string(99, ' ') + "pass";
       }()},
  };
  for (std::uint32_t minor : {12u, 13u, 14u}) {
    for (const auto& [name, text] : cases) {
      auto source = std::make_shared<const std::string>(text + "\n");
      auto outcome = qm_test::parse_on_analysis_stack(source, minor, true, HANG_LIMIT);
      ASSERT_TRUE(outcome) << name << ": hang";
      EXPECT_TRUE(outcome->accepted) << name << " at 3." << minor << ": " << outcome->message;
      EXPECT_GT(outcome->dump_size, 0u) << name;
    }
  }
}

// CPython's tokenizer allows 99 nested indentation levels; a line at the 100th
// is refused with "too many levels of indentation" at column 1, unless the
// parser failed on an earlier line. Answers of all three interpreters.
TEST(DeepInputAccepted, IndentationLimitAsTheInterpreters) {
  auto nested = [](int levels, std::string_view last) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += std::string(i, ' ') + "if x:\n";
    return text + std::string(levels, ' ') + std::string(last);
  };
  std::string tabs;
  for (int i = 0; i < 100; ++i) tabs += std::string(i, '\t') + "if x:\n";
  tabs += std::string(100, '\t') + "pass\n";
  struct Case {
    std::string text;
    std::string message;  // empty: accepted
    std::uint32_t line, offset;
  };
  const std::string limit = "too many levels of indentation";
  const Case cases[] = {
      {nested(99, "pass\n"), "", 0, 0},
      {nested(100, "pass\n"), limit, 101, 1},
      {nested(101, "pass\n"), limit, 101, 1},
      {nested(100, "pass pass\n"), limit, 101, 1},
      {nested(100, "pass\n") + "y\n", limit, 101, 1},
      {nested(100, "(\n"), limit, 101, 1},
      {tabs, limit, 101, 1},
      {"x x\n" + nested(100, "pass\n"), "invalid syntax", 1, 3},
      {"x = $\n" + nested(100, "pass\n"), "invalid syntax", 1, 5},
  };
  for (std::uint32_t minor : {12u, 13u, 14u}) {
    qm::GRAMMAR_MINOR_VERSION.store(minor);
    for (const Case& c : cases) {
      auto parsed = qm::parse_module_with_comments(c.text);
      SCOPED_TRACE("3." + std::to_string(minor) + " " + c.text.substr(0, 12));
      if (c.message.empty()) {
        EXPECT_TRUE(parsed);
        continue;
      }
      ASSERT_FALSE(parsed);
      qm::SyntaxErrorReport report = qm::locate_syntax_error(parsed.error(), c.text);
      EXPECT_EQ(report.message, c.message);
      EXPECT_EQ(report.line, c.line);
      EXPECT_EQ(report.offset, c.offset);
    }
  }
}

}  // namespace
