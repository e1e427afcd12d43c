// The parser's module entry: the two passes, the reconciliation of the lexer's
// error with the parser's, the comment ranges, the cursor's texts and spans, and
// the depth bound on the trees it builds.

#include <gtest/gtest.h>
#include <sys/mman.h>


#include <functional>
#include <optional>
#include <string>

#include "support/grammar_version.hpp"
#include "support/internal_failure.hpp"
#include "support/stack_thread.hpp"
#include "parser/grammar/parser.hpp"

namespace qm {

// The cursor of a Parser, reached for its own tests.
struct ParserTestAccess {
  Parser& p;

  std::string_view token_text(std::uint64_t index) { return p.token_text(index); }
  std::uint64_t furthest() const { return p.furthest; }
  std::uint64_t& pos() { return p.pos; }
  void advance() { p.advance(); }
  Loc node_loc(std::uint64_t first) const { return p.node_loc(first); }
  Loc loc(std::uint64_t index) const { return p.locs[index]; }
};

}  // namespace qm

namespace {

using qm::GrammarTier;
using qm::Parser;

qm::ModuleResult parse(std::string_view src, GrammarTier tier = GrammarTier::Py312) {
  Parser p = Parser::create(src, tier);
  return std::move(p).parse_module();
}

// Runs `work` on a thread with a 64 MiB stack, as the analysis threads do.
void on_big_stack(const std::function<void()>& work) {
  ASSERT_TRUE(qm::run_with_stack(qm::ANALYSIS_STACK_BYTES, work));
}

std::string repeat(std::string_view piece, std::size_t n) {
  std::string s;
  s.reserve(piece.size() * n);
  for (std::size_t i = 0; i < n; ++i) s += piece;
  return s;
}

TEST(ModuleEntry, EmptyTextIsAnEmptyModule) {
  auto m = parse("");
  ASSERT_TRUE(m.has_value());
  EXPECT_TRUE(m->body.empty());
  auto blank = parse("\n\n# only a comment\n");
  ASSERT_TRUE(blank.has_value());
  EXPECT_TRUE(blank->body.empty());
}

TEST(ModuleEntry, ErrorReconciliation) {
  struct Case {
    const char* src;
    const char* message;
    std::uint32_t line;
    std::uint32_t col;
    std::optional<std::uint32_t> offset;
  };
  const Case cases[] = {
      // The first pass fails at the Indent; "unexpected indent" carries its end column.
      {"x\n  y\n", "unexpected indent", 2, 0, 2},
      // A bracket never closed, with the parser's furthest token on a later line: the lexer's error.
      {"f(a,\nb c\n", "'(' was never closed", 1, 0, 2},
      {"f(a b\n", "'(' was never closed", 1, 0, 2},
      // ... and with the furthest token on the bracket's own line: the parser's error.
      {"f(a b,\nc", "invalid syntax. Perhaps you forgot a comma?", 1, 2, std::nullopt},
      // A specific first-pass message ends the parse without a second pass.
      {"1 if 2\n", "expected 'else' after 'if' expression", 1, 0, std::nullopt},
      // A plain "invalid syntax" is placed at the furthest token of the first pass.
      {"a b\n", "invalid syntax", 1, 2, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    auto m = parse(c.src);
    ASSERT_FALSE(m.has_value());
    EXPECT_EQ(m.error().message, c.message);
    EXPECT_EQ(m.error().line, c.line);
    EXPECT_EQ(m.error().col, c.col);
    EXPECT_EQ(m.error().offset, c.offset);
  }
}

TEST(ModuleEntry, LexerErrorAtTheEndIsReported) {
  // The parser reaches the final EndOfFile token: the lexer's error wins.
  auto m = parse("x + 'abc\n");
  ASSERT_FALSE(m.has_value());
  EXPECT_EQ(m.error().line, 1u);
  EXPECT_TRUE(m.error().offset.has_value());
}

// A source of 4 GiB or more is refused before anything reads it: the view
// below covers memory that may not be read at all.
TEST(ModuleEntry, SourceOf4GiBOrMoreIsRefusedUpFront) {
  EXPECT_FALSE(qm::source_size_error(qm::MAX_SOURCE_BYTES - 1));
  auto refusal = qm::source_size_error(qm::MAX_SOURCE_BYTES);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->kind, qm::ErrorKind::Limit);
  void* region = mmap(nullptr, qm::MAX_SOURCE_BYTES, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(region, MAP_FAILED);
  const std::string_view huge(static_cast<const char*>(region), qm::MAX_SOURCE_BYTES);
  for (std::uint32_t minor : {12u, 14u}) {
    qm::GRAMMAR_MINOR_VERSION = minor;
    auto body = qm::parse_module_body(huge);
    ASSERT_FALSE(body);
    EXPECT_EQ(body.error(), *refusal);
    auto with_comments = qm::parse_module_with_comments(huge);
    ASSERT_FALSE(with_comments);
    EXPECT_EQ(with_comments.error(), *refusal);
  }
  munmap(region, qm::MAX_SOURCE_BYTES);
  qm::SyntaxErrorReport report = qm::locate_syntax_error(*refusal, "");
  EXPECT_EQ(report.message, "source too large to parse (4 GiB or more)");
  EXPECT_EQ(report.line, 1u);
}

// parse_module consumes its Parser: calling it again is an internal failure,
// not another answer from the state the first parse left.
TEST(ModuleEntry, AParserParsesOnce) {
  Parser p = Parser::create("a b c d\n", GrammarTier::Py312);
  auto first = std::move(p).parse_module();
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().col, 2u);
  EXPECT_THROW((void)std::move(p).parse_module(), qm::InternalFailure);  // NOLINT(bugprone-use-after-move)
}

TEST(ModuleEntry, CommentsComeBackWithTheModule) {
  qm::GRAMMAR_MINOR_VERSION = 12;
  auto r = qm::parse_module_with_comments("x + 1  # one\n# two\ny\n");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->first.body.size(), 2u);
  ASSERT_EQ(r->second.size(), 2u);
  EXPECT_EQ(r->second[0], (std::pair<std::uint64_t, std::uint64_t>{7, 12}));
  EXPECT_EQ(r->second[1], (std::pair<std::uint64_t, std::uint64_t>{13, 18}));
  EXPECT_FALSE(qm::parse_module_with_comments("x + (\n# c\n").has_value());
}

TEST(Cursor, TextsSpansAndFurthest) {
  Parser parser = Parser::create("é + ab.cd\n", GrammarTier::Py312);
  qm::ParserTestAccess p{parser};
  EXPECT_EQ(p.token_text(0), "é");
  EXPECT_EQ(p.token_text(3), ".");
  EXPECT_EQ(p.furthest(), 3u);
  EXPECT_EQ(p.token_text(1000), "");
  EXPECT_EQ(p.furthest(), parser.token_count() - 1);
  p.pos() = 2;
  p.advance();
  p.advance();
  p.advance();
  const qm::Loc loc = p.node_loc(2);
  EXPECT_EQ(loc, (qm::Loc{1, 5, 1, 10}));
  // Before the cursor has passed the first token, the span is that token's own.
  EXPECT_EQ(p.node_loc(p.pos()), p.loc(p.pos()));
  // advance() never moves past EndOfFile.
  p.pos() = parser.token_count() - 1;
  p.advance();
  EXPECT_EQ(p.pos(), parser.token_count() - 1);
}

TEST(DepthBound, DeepInputsAreRefusedAtTheLimit) {
  const std::size_t over = qm::max_nesting_depth(GrammarTier::Py312) + 50;
  struct Case {
    const char* name;
    std::string src;
  };
  const Case cases[] = {
      {"unary", repeat("-", over) + "x\n"},
      {"not", repeat("not ", over) + "x\n"},
      {"power", repeat("x**", over) + "x\n"},
      {"sum", repeat("a+", over) + "a\n"},
      {"attributes", "a" + repeat(".b", over) + "\n"},
      {"calls", "f" + repeat("()", over) + "\n"},
      {"subscripts", "a" + repeat("[0]", over) + "\n"},
      {"lambdas", repeat("lambda: ", over) + "0\n"},
      {"conditionals", repeat("a if b else ", over) + "c\n"},
      {"walrus", repeat("(a := ", 150) + "0" + repeat(")", 150) + "\n"},
  };
  on_big_stack([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      auto m = parse(c.src);
      if (std::string_view(c.name) == "walrus") {
        EXPECT_TRUE(m.has_value());  // well inside the limit
        continue;
      }
      ASSERT_FALSE(m.has_value());
      EXPECT_EQ(m.error().message, qm::TOO_DEEP_MESSAGE);
      EXPECT_EQ(m.error().line, 1u);
      EXPECT_GT(m.error().col, 0u);
    }
  });
}

TEST(DepthBound, NestingBelowTheLimitParses) {
  on_big_stack([] {
    for (const std::string& src :
         {repeat("-", 1000) + "x\n", repeat("a+", 2800) + "a\n", "a" + repeat(".b", 2800) + "\n",
          repeat("not ", 1000) + "x\n", repeat("x**", 1000) + "x\n"}) {
      auto m = parse(src);
      EXPECT_TRUE(m.has_value()) << src.substr(0, 20);
    }
  });
}

// Where exactly the bound falls: each operator of a unary run and each
// attribute of a chain is one level and one rule entry, so the deepest text
// accepted, the column of the refusal one level further, and the work counted
// stay put when these forms are read by loops rather than by recursion.
TEST(DepthBound, TheLimitFallsAtTheSameLevelAndColumn) {
  struct Case {
    const char* name;
    std::string prefix, unit, suffix;
    std::size_t deepest;  // units accepted at most
    std::uint32_t col;    // of the refusal with one unit more
  };
  // B: the tree bound of 3.12; S: the levels of the interpreter's parser
  // stack left to a unary run inside 150 parentheses, the first of them at
  // the start of an expression statement (depth_bounds.hpp).
  constexpr std::uint32_t B = qm::max_nesting_depth(GrammarTier::Py312);
  namespace levels = qm::interpreter_stack;
  constexpr std::uint32_t S = levels::LIMIT - levels::STATEMENT - 150 * levels::PARENTHESES +
                              levels::PROBED_BRACKET_DISCOUNT - levels::NUMBER_ATOM;
  const Case cases[] = {
      {"unary", "", "-", "1", B - 1, B - 1},
      {"unary in an assignment", "x = ", "~", "1", B - 1, B + 3},
      {"unary in parentheses", "(", "+", "1)", B - 2, B - 1},
      {"attributes in parentheses", "(a", ".b", ")", B - 2, 2 * B - 2},
      // Refused at the number, which descends one level more.
      {"unary in nested parentheses", std::string(150, '('), "-", "1" + std::string(150, ')'), S, 151 + S},
      {"attributes of a parenthesised name", "x = ((a))", ".b", "", B - 1, 2 * B + 7},
      {"attributes in nested parentheses", std::string(150, '(') + "a", ".b", std::string(150, ')'), B - 151,
       2 * B - 151},
  };
  on_big_stack([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      auto text = [&](std::size_t n) { return c.prefix + repeat(c.unit, n) + c.suffix + "\n"; };
      auto steps = [&](std::size_t n) {
        qm::ParseWork work;
        EXPECT_TRUE(Parser::create(text(n), GrammarTier::Py312).parse_module(&work).has_value());
        return work.rule_steps;
      };
      // Counted from one unit on: "x = 1" alone takes the first pass's
      // shortcut for a simple assignment, which enters no expression rule.
      EXPECT_EQ(steps(c.deepest), steps(1) + c.deepest - 1);
      auto refused = parse(text(c.deepest + 1));
      ASSERT_FALSE(refused.has_value());
      EXPECT_EQ(refused.error().message, qm::TOO_DEEP_MESSAGE);
      EXPECT_EQ(refused.error().col, c.col);
    }
  });
}

// Every level of parentheses around an expression is one level of nesting
// and two rule entries (the expression and its primary's trailers), whichever
// way the parser reads the parenthesised form: the work bound counts them so.
TEST(DepthBound, ParenthesisedLevelsCountTheirRuleEntries) {
  struct Case {
    const char* name;
    std::string open, inner, close;
    std::uint64_t per_level;
  };
  const Case cases[] = {
      {"group", "(", "1", ")", 2},
      {"group with an operator inside", "(", "a + 1", ")", 2},
      {"tuple", "(", "a", ",)", 2},
      {"group with a trailer", "(", "a", ").b", 3},
      {"unary inside", "(-", "a", ")", 3},
      {"power inside", "(a**", "b", ")", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto steps = [&](std::size_t n) {
      qm::ParseWork work;
      const std::string text = "x = " + repeat(c.open, n) + c.inner + repeat(c.close, n) + "\n";
      EXPECT_TRUE(Parser::create(text, GrammarTier::Py312).parse_module(&work).has_value());
      return work.rule_steps;
    };
    EXPECT_EQ(steps(11) - steps(10), c.per_level);
    EXPECT_EQ(steps(101) - steps(100), c.per_level);
  }
}

}  // namespace

namespace {

// Deeply nested brackets with an error at the end make the second pass re-parse
// every level at every level; its work stays within a budget linear in the token
// count, and the first pass's position is reported, as the interpreters report it.
TEST(SecondPassBudget, NestedBracketsBeforeAnErrorStayLinear) {
  std::string line = repeat("(", 196) + "x" + repeat(" +1)", 196) + "\n";
  std::string src = repeat(line, 8) + "x +\n";
  on_big_stack([&] {
    Parser p = Parser::create(src, GrammarTier::Py312);
    const std::size_t tokens = p.token_count();
    qm::ParseWork work;
    auto r = std::move(p).parse_module(&work);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "invalid syntax");
    EXPECT_EQ(r.error().line, 9u);
    EXPECT_EQ(r.error().col, 3u);  // the line break after "x +", as the interpreters say (9, 4)
    EXPECT_LE(work.rule_steps, 2 * (100 * tokens + 200'000 + 10'000));
  });
}

}  // namespace
