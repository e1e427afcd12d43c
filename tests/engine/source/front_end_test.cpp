// The front end that the check road, the lint road and the formatter share:
// each refusal comes from one step, and the three roads report it alike (the
// check road as its CompileFailure, the lint road with no result, the
// formatter as Refused or Failed with the same message and line).

#include "engine/source/front_end.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "engine/format/format_source.hpp"
#include "engine/lint/lint_road.hpp"
#include "engine/road/check_road.hpp"
#include "parser/compile/compile_checks.hpp"
#include "parser/grammar/parse.hpp"
#include "support/stack_thread.hpp"

namespace qm {
namespace {

using namespace std::string_literals;

struct Case {
  std::string raw;
  FrontStep step;
  std::string message;  // empty: not pinned here (the parser's own tests do)
  uint64_t line = 0;
};

const Case CASES[] = {
    {"x = 1\0\n"s, FrontStep::NulCharacter, "source code string cannot contain null bytes", 1},
    {"\xEF\xBB\xBF# coding: utf8\nx = 1\n", FrontStep::CodingDeclaration, "encoding problem: utf8 with BOM", 1},
    {"x = (\n", FrontStep::Parse, "", 1},
    {"x = 1\n\ndef f(:\n    pass\n", FrontStep::Parse, "", 3},
    {"return 1\n", FrontStep::CompileChecks, "'return' outside function", 1},
    {"x = 1\nfrom __future__ import annotations\n", FrontStep::CompileChecks,
     "from __future__ imports must occur at the beginning of the file", 2},
    {"def f():\n    nonlocal x\n", FrontStep::CompileChecks, "no binding for nonlocal 'x' found", 2},
    {"def f(a):\n    global a\n", FrontStep::CompileChecks, "name 'a' is parameter and global", 2},
    {"x = 1\ndef f():\n    print(x)\n    global x\n", FrontStep::CompileChecks,
     "name 'x' is used prior to global declaration", 4},
};

template <class Run>
void on_analysis_thread(Run&& run) {
  ASSERT_TRUE(run_with_stack(ANALYSIS_STACK_BYTES, run).has_value());
}

TEST(FrontEnd, EachRefusalComesFromOneStepAndEveryRoadReportsIt) {
  const Settings settings = lint_road_settings({"F", "E", "QK"}, {});
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.raw);
    on_analysis_thread([&] {
      for (const FrontOptions options : {FrontOptions{}, FrontOptions{.tokens = true, .keep_table = true}}) {
        auto read = read_source(c.raw, options);
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error().step, c.step);
        if (!c.message.empty()) {
          EXPECT_EQ(read.error().failure.message, c.message);
        }
        EXPECT_EQ(read.error().failure.line, c.line);
      }
      const FrontFailure failed = read_source(c.raw, {}).error();
      const CheckResult checked = check_file_rules("p.py", c.raw, settings);
      ASSERT_FALSE(checked.has_value());
      EXPECT_EQ(checked.error(), failed.failure);
      EXPECT_EQ(lint_snapshot("p.py", c.raw, settings), std::nullopt);
      // The formatter reads texts, not bytes: it has no coding declaration.
      if (c.step == FrontStep::CodingDeclaration) return;
      const FormatResult formatted = format_source(c.raw, 88, false);
      if (c.step == FrontStep::NulCharacter) {
        EXPECT_EQ(formatted, FormatResult(Refused{std::string(NUL_MESSAGE)}));
      } else {
        EXPECT_EQ(formatted, FormatResult(Failed{failed.failure.message, static_cast<std::uint32_t>(c.line)}));
      }
    });
  }
}

TEST(FrontEnd, UndecodableBytesStopAtDecoding) {
  auto read = read_source("x = '\xFF'\n", {});
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().step, FrontStep::Decoding);
}

// A module parsed alone and checked afterwards is refused as check_text
// refuses it, and the checks that keep the symbol table refuse what the others
// refuse.
TEST(FrontEnd, CheckingAParsedModuleAgreesWithCheckingTheText) {
  for (const Case& c : CASES) {
    if (c.step != FrontStep::CompileChecks) continue;
    SCOPED_TRACE(c.raw);
    on_analysis_thread([&] {
      auto parsed = parse_source(c.raw, {.comments = false});
      ASSERT_TRUE(parsed.has_value());
      const std::optional<FrontFailure> later = check_parsed(c.raw, parsed->module);
      ASSERT_TRUE(later.has_value());
      EXPECT_EQ(later->step, FrontStep::CompileChecks);
      EXPECT_EQ(later->failure, check_text(c.raw, {}).error().failure);
      auto plain = run_compile_checks(parsed->module.body);
      auto keeping = run_compile_checks_keeping_table(parsed->module.body);
      ASSERT_FALSE(plain.has_value());
      ASSERT_FALSE(keeping.has_value());
      EXPECT_EQ(plain.error(), keeping.error());
    });
  }
}

TEST(FrontEnd, ReadsWhatTheRoadAsksFor) {
  const std::string raw = "\xEF\xBB\xBFimport os  # the one import\n\ndef f():\n    return os\n";
  on_analysis_thread([&] {
    auto plain = read_source(raw, {});
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->text, std::string_view(raw).substr(3));
    EXPECT_EQ(plain->comments.size(), 1u);
    EXPECT_TRUE(plain->tokens.empty());
    EXPECT_FALSE(plain->table.has_value());

    auto full = read_source(raw, {.tokens = true, .keep_table = true});
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->comments, plain->comments);
    ASSERT_FALSE(full->tokens.empty());
    EXPECT_EQ(full->tokens.front().kind, TokenKind::Name);
    ASSERT_TRUE(full->table.has_value());
    EXPECT_FALSE(full->table->scopes.empty());

    auto bare = check_text(plain->text, {.comments = false});
    ASSERT_TRUE(bare.has_value());
    EXPECT_TRUE(bare->comments.empty());
  });
}

}  // namespace
}  // namespace qm
