// A shared walk calls each visit at every node, parents before children, in
// the order of the tree walker, and the visits in the order given.

#include "parser/ast/shared_walk.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "parser/grammar/parser.hpp"

namespace qm {
namespace {

using Trace = std::vector<std::pair<char, const void*>>;

// The nodes a plain walker enters, parents first.
struct PreOrder : TreeWalker<PreOrder> {
  Trace trace;
  void stmt(const Stmt& s) {
    trace.emplace_back('s', &s);
    walk_children(s);
  }
  void expr(const Expr& e) {
    trace.emplace_back('e', &e);
    walk_children(e);
  }
  void pattern(const Pattern& p) {
    trace.emplace_back('p', &p);
    walk_children(p);
  }
  void arg(const Arg& a) {
    trace.emplace_back('a', &a);
    walk_children(a);
  }
  void except_handler(const ExceptHandler& h) {
    trace.emplace_back('h', &h);
    walk_children(h);
  }
};

// Records statements, expressions, patterns, parameters and handlers.
struct Recorder {
  Trace& trace;
  void enter(const Stmt& s) { trace.emplace_back('s', &s); }
  void enter(const Expr& e) { trace.emplace_back('e', &e); }
  void enter(const Pattern& p) { trace.emplace_back('p', &p); }
  void enter(const Arg& a) { trace.emplace_back('a', &a); }
  void enter(const ExceptHandler& h) { trace.emplace_back('h', &h); }
};

// Records statements only, tagged to tell it from the recorder.
struct StatementTagger {
  Trace& trace;
  void enter(const Stmt& s) { trace.emplace_back('S', &s); }
};

TEST(SharedWalk, VisitsEveryNodeInWalkerOrder) {
  const std::string source =
      "@d(lambda x=1: x)\n"
      "def f(a: int, *b, c=[i for i in y if i], **k) -> r:\n"
      "    try:\n"
      "        g(a, key=b)\n"
      "    except E as e:\n"
      "        match e:\n"
      "            case [1, *rest] | {\"k\": C(v=2)} if rest:\n"
      "                return f\"{a!r:>{b}}\"\n"
      "class C(B, metaclass=M):\n"
      "    x: int = (y := 2)\n"
      "type T[U: int] = list[U]\n";
  Parser parser = Parser::create(source, GrammarTier::Py312);
  auto module = std::move(parser).parse_module();
  ASSERT_TRUE(module.has_value());

  PreOrder plain;
  plain.stmts(module->body);

  Trace shared;
  Recorder recorder{shared};
  StatementTagger tagger{shared};
  SharedWalk(recorder, tagger).stmts(module->body);

  // The recorder sees what the plain walker sees; the tagger follows it at
  // each statement.
  Trace expected;
  for (const auto& entry : plain.trace) {
    expected.push_back(entry);
    if (entry.first == 's') expected.emplace_back('S', entry.second);
  }
  EXPECT_EQ(shared, expected);
  EXPECT_GT(plain.trace.size(), 60u);
}

}  // namespace
}  // namespace qm
