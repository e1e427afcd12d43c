// The searches of a def's own scope: what each reach counts, the two told
// apart where they differ (nested headers, lambda defaults, generator
// expressions).

#include "parser/ast/scope_search.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "parser/grammar/parser.hpp"

namespace qm {
namespace {

TEST(ScopeSearch, YieldsByReach) {
  struct Case {
    std::string_view source;
    bool runs_in_scope;
    bool written_in_body;
  };
  const std::vector<Case> cases = {
      {"def f():\n    yield\n", true, true},
      {"def f():\n    return 1\n", false, false},
      {"def f():\n    match x:\n        case 1 if (yield):\n            pass\n", true, true},
      {"def f():\n    try:\n        pass\n    except (yield):\n        pass\n", true, true},
      {"def f():\n    with a as b:\n        while c:\n            return (yield)\n", true, true},
      {"def f():\n    def g():\n        yield\n", false, false},
      {"def f():\n    class C:\n        x = [(yield)]\n", false, false},
      {"def f():\n    h = lambda: (yield)\n", false, false},
      {"def f():\n    type T = int\n", false, false},
      // The parts of nested definitions and lambdas that run where they stand.
      {"def f():\n    @d((yield))\n    def g(): pass\n", true, false},
      {"def f():\n    def g(x=(yield)): pass\n", true, false},
      {"def f():\n    def g(x: (yield)): pass\n", true, false},
      {"def f():\n    def g() -> (yield): pass\n", true, false},
      {"def f():\n    class C((yield)): pass\n", true, false},
      {"def f():\n    class C(metaclass=(yield)): pass\n", true, false},
      {"def f():\n    h = lambda x=(yield): x\n", true, false},
      // A generator expression runs its first iterable in the scope only.
      {"def f():\n    g = (x for x in (yield))\n", true, true},
      {"def f():\n    g = ((yield) for x in y)\n", false, true},
      {"def f():\n    g = [(yield) for x in y]\n", true, true},
      {"def f():\n    g = {k: (yield) for k in y}\n", true, true},
  };
  for (const Case& c : cases) {
    Parser parser = Parser::create(c.source, GrammarTier::Py312);
    auto module = std::move(parser).parse_module();
    ASSERT_TRUE(module.has_value()) << c.source;
    const Stmt& def = *module->body[0];
    const NodeList<Stmt*> body = def.as<ast::FunctionDef>().body;
    EXPECT_EQ(body_yields(body, ScopeReach::RunsInScope), c.runs_in_scope) << c.source;
    EXPECT_EQ(body_yields(body, ScopeReach::WrittenInBody), c.written_in_body) << c.source;
    EXPECT_EQ(ScopeSearch(is_yield, ScopeReach::RunsInScope).def(def), c.runs_in_scope) << c.source;
  }
}

}  // namespace
}  // namespace qm
