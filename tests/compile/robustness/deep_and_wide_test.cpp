// The compile-time checks on the deepest trees the parser accepts (on the
// 64 MiB analysis stack), on wide modules and on single statements that bind
// or name very many names, whose cost must grow linearly: the work counted in
// the checks (not the parse) at n/4 and n.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "../../deep_forms.hpp"
#include "../run_checks.hpp"
#include "../../work_growth.hpp"

namespace {

using qm::test::FormTestName;
using qm::test::repeat;
using qm::test::WideForm;

// One run: whether it parsed, the message of the check that refused it, and the work counted while
// the checks ran.
struct CheckRun {
  bool parsed = false;
  std::string error;  // empty when the module compiles
  qm::test::WorkCounts work;
};

// Sets the grammar version before parsing, then wraps only run_compile_checks in work_of. The
// parse's own work is therefore left out of the counts that the growth tests compare.
CheckRun run(const std::string& source, unsigned minor) {
  CheckRun out;
  auto started = qm::run_with_stack(qm::ANALYSIS_STACK_BYTES, [&] {
    qm::GRAMMAR_MINOR_VERSION.store(minor);
    auto module = qm::parse_module_body(source);
    if (!module) return;
    out.parsed = true;
    out.work = qm::test::work_of([&] {
      if (auto r = qm::run_compile_checks(module->body); !r) out.error = r.error().message;
    });
  });
  // A run that run_with_stack could not start fails the test instead of leaving empty results.
  EXPECT_TRUE(started.has_value());
  return out;
}

struct Form {
  const char* name;
  std::function<std::string(std::size_t)> make;
};

// Lets googletest print a parameter by its name instead of by its bytes.
void PrintTo(const Form& f, std::ostream* out) { *out << f.name; }

// Writes n heads, each indented one space more, around a yield. For example, nested_blocks("if
// x:", 2) is "if x:\n if x:\n  x = (yield)\n". Whether the yield is allowed depends on the head;
// the deep test records that outcome but does not check it.
std::string nested_blocks(std::string_view head, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += std::string(i, ' ') + std::string(head) + "\n";
  return s + std::string(n, ' ') + "x = (yield)\n";
}

// Each form nests one construct n deep; "starred in tuples" at n = 2 writes "(*(*a,),)".
const Form DEEP_FORMS[] = {
    {"lambdas", [](std::size_t n) { return "f = " + repeat("lambda: ", n) + "(yield)\n"; }},
    {"starred in tuples", [](std::size_t n) { return repeat("(*", n) + "a" + repeat(",)", n) + "\n"; }},
    {"comprehensions", [](std::size_t n) { return "async def f():\n  " + repeat("[x async for x in ", n) + "y" + repeat("]", n) + "\n"; }},
    {"generator expressions", [](std::size_t n) { return repeat("(await x for x in ", n) + "y" + repeat(")", n) + "\n"; }},
    {"calls with keywords", [](std::size_t n) { return repeat("f(a=1, b=", n) + "x" + repeat(")", n) + "\n"; }},
    {"nested async defs", [](std::size_t n) { return nested_blocks("async def f():", n); }},
    {"nested classes", [](std::size_t n) { return nested_blocks("class C:", n); }},
    {"nested ifs", [](std::size_t n) { return nested_blocks("if x:", n); }},
    {"or patterns", [](std::size_t n) { return "match x:\n case " + repeat("[a] | (", n) + "[a]" + repeat(")", n) + ": pass\n"; }},
    {"sequence patterns", [](std::size_t n) { return "match x:\n case " + repeat("[", n) + "a" + repeat("]", n) + ": pass\n"; }},
};

class DeepChecks : public ::testing::TestWithParam<Form> {};

TEST_P(DeepChecks, DeepestAcceptedFormIsChecked) {
  const Form& f = GetParam();
  for (unsigned minor : {12u, 13u, 14u}) {
    // n is the deepest count that deepest_accepted finds for this form at this version, so the
    // checks walk the deepest tree the parser lets through. Only parsing is asserted; the refusal
    // message, or an empty one, is recorded as a property.
    std::size_t n = qm::test::deepest_accepted(f.make, minor, f.name);
    CheckRun r = run(f.make(n), minor);
    ASSERT_TRUE(r.parsed) << f.name << " n=" << n;
    RecordProperty(std::string(f.name) + " 3." + std::to_string(minor), std::to_string(n) + " " + r.error);
  }
}

INSTANTIATE_TEST_SUITE_P(Robustness, DeepChecks, ::testing::ValuesIn(DEEP_FORMS), FormTestName());

// The third field is the full size n, and the test builds both n/4 and n. The keyword form ends in
// ", )", a trailing comma the grammar takes.
const WideForm WIDE_FORMS[] = {
    {"statements in loops", [](std::size_t n) { return "for i in j:\n" + repeat("    while x:\n        break\n", n); },
     100'000},
    {"async defs that yield", [](std::size_t n) { return repeat("async def f():\n    yield 1\n    return\n", n); },
     50'000},
    {"keywords of one call", [](std::size_t n) {
       std::string s = "f(";
       for (std::size_t i = 0; i < n; ++i) s += "a" + std::to_string(i) + "=1, ";
       return s + ")\n";
     },
     3'000},
    {"cases of one match", [](std::size_t n) {
       std::string s = "match x:\n";
       // Each case pairs its own integer key with 'k', so no mapping repeats a key. No case is a
       // bare capture, so none makes the later cases unreachable.
       for (std::size_t i = 0; i < n; ++i) s += "    case {" + std::to_string(i) + ": a, 'k': [b, *c]}: pass\n";
       return s;
     },
     50'000},
    {"comprehensions side by side", [](std::size_t n) { return "async def f():\n    return [" + repeat("[x async for x in y], ", n) + "]\n"; },
     50'000},
};

class WideChecks : public ::testing::TestWithParam<WideForm> {};

TEST_P(WideChecks, LinearInTheSizeOfTheModule) {
  const WideForm& f = GetParam();
  // Both runs use 3.14, and the larger one must compile. The check steps and symbol table steps of
  // the two runs are compared; an empty text means neither counter grew out of line.
  CheckRun small = run(f.make(f.n / 4), 14);
  CheckRun large = run(f.make(f.n), 14);
  ASSERT_TRUE(small.parsed && large.parsed);
  EXPECT_EQ(large.error, "");
  EXPECT_EQ(qm::test::work_growth_problems(small.work, large.work, {"compile check steps", "symbol table build steps"}),
            "")
      << f.name;
}

INSTANTIATE_TEST_SUITE_P(Robustness, WideChecks, ::testing::ValuesIn(WIDE_FORMS), FormTestName());

// n items written by item(i), joined by ", ".
std::string items(std::size_t n, const std::function<std::string(std::size_t)>& item) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += (i ? ", " : "") + item(i);
  return s;
}

// One statement whose names the checks compare with one another: every name
// is looked up in, or added to, a set of the names before it, so the name
// checks grow with the names, not with their pairs.
const Form NAME_FORMS[] = {
    {"keywords of one call", [](std::size_t n) {
       return "f(" + items(n, [](std::size_t i) { return "k" + std::to_string(i) + "=1"; }) + ")\n";
     }},
    {"captures of a sequence pattern", [](std::size_t n) {
       return "match x:\n    case [" + items(n, [](std::size_t i) { return "x" + std::to_string(i); }) + "]: pass\n";
     }},
    {"keys of a mapping pattern", [](std::size_t n) {
       return "match x:\n    case {" + items(n, [](std::size_t i) { return std::to_string(i) + ": x" + std::to_string(i); }) +
              "}: pass\n";
     }},
    {"keywords of a class pattern", [](std::size_t n) {
       return "match x:\n    case C(" +
              items(n, [](std::size_t i) { return "k" + std::to_string(i) + "=x" + std::to_string(i); }) + "): pass\n";
     }},
    {"alternatives binding many names", [](std::size_t n) {
       // With n = 3 the statement reads "case [x0, x1, x2] | [x2, x1, x0]". The alternatives bind
       // the same set of names in opposite orders, so the module compiles.
       std::string forward = items(n, [](std::size_t i) { return "x" + std::to_string(i); });
       std::string backward = items(n, [n](std::size_t i) { return "x" + std::to_string(n - 1 - i); });
       return "match x:\n    case [" + forward + "] | [" + backward + "]: pass\n";
     }},
};

class NameChecks : public ::testing::TestWithParam<Form> {};

TEST_P(NameChecks, LinearInTheNumberOfNames) {
  const Form& f = GetParam();
  // The small run has N / 4 = 20,000 names and the large run 80,000. Both must compile, and the
  // recorded property keeps both work texts for comparison.
  constexpr std::size_t N = 80'000;
  CheckRun small = run(f.make(N / 4), 14);
  CheckRun large = run(f.make(N), 14);
  ASSERT_TRUE(small.parsed && large.parsed);
  EXPECT_EQ(small.error, "");
  EXPECT_EQ(large.error, "");
  RecordProperty(f.name, qm::test::work_text(small.work) + " at n/4; " + qm::test::work_text(large.work) + " at n");
  // Here the name checks are compared next to the check steps; the symbol table steps, which the
  // wide forms compare, are left out.
  EXPECT_EQ(qm::test::work_growth_problems(small.work, large.work, {"compile check steps", "compile name checks"}), "")
      << f.name;
}

INSTANTIATE_TEST_SUITE_P(Robustness, NameChecks, ::testing::ValuesIn(NAME_FORMS), FormTestName());

}  // namespace
