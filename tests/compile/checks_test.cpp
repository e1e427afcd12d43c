// The compile-time checks on small programs, with the answers of CPython 3.12,
// 3.13 and 3.14 (compile(source, "<s>", "exec")) pinned per tier. The generated
// corpus (tools/conformance/compile_run.sh, run by tests/tools/compile_3*.sh)
// compares many more programs with the interpreters themselves; these pin the
// documented edge cases and the refusals added beyond them.

#include <gtest/gtest.h>

#include <string>

#include "run_checks.hpp"

namespace {

// "" for a program that compiles, else "message @line:column".
std::string outcome(std::string_view source, unsigned minor) {
  auto r = qm_test::run_checks(source, minor);
  if (!r.parsed) return "parse error";
  if (!r.error) return "";
  return r.error->message + " @" + std::to_string(r.error->line) + ":" + std::to_string(r.error->column);
}

struct Case {
  const char* source;
  const char* at312;  // the answer at 3.12; nullptr: as at 3.13
  const char* at313;  // nullptr: as at 3.14
  const char* at314;
};

// Answers that are the same at every tier give only at314.
const Case CASES[] = {
    // Frames: yield, await, return, async constructs.
    {"x = (yield)", nullptr, nullptr, "'yield' outside function @1:6"},
    {"class C:\n    yield", nullptr, nullptr, "'yield' outside function @2:5"},
    {"f = lambda: (yield)", nullptr, nullptr, ""},
    {"await x", nullptr, nullptr, "'await' outside function @1:1"},
    {"def f():\n    [x for x in await y]", nullptr, nullptr, "'await' outside async function @2:17"},
    {"def f():\n    [x async for x in y]", nullptr, nullptr,
     "asynchronous comprehension outside of an asynchronous function @2:5"},
    {"def f():\n    (x async for x in y)", nullptr, nullptr, ""},
    {"(await x for x in y)", nullptr, nullptr, ""},
    {"async def f():\n    yield from x", nullptr, nullptr, "'yield from' inside async function @2:5"},
    {"async def f():\n    yield 1\n    return 2", nullptr, nullptr, "'return' with value in async generator @3:5"},
    {"async def f():\n    g = lambda: (yield)\n    return 1", nullptr, nullptr, ""},
    {"return", nullptr, nullptr, "'return' outside function @1:1"},
    {"class C(metaclass=(yield)):\n    return", nullptr, nullptr, "'return' outside function @2:5"},
    {"def f():\n    async with a: pass", nullptr, nullptr, "'async with' outside async function @2:5"},
    // Loops.
    {"for x in y:\n    pass\nelse:\n    break", nullptr, nullptr, "'break' outside loop @4:5"},
    {"while x:\n    def f():\n        continue", nullptr, nullptr, "'continue' not properly in loop @3:9"},
    {"for x in y:\n    try: pass\n    finally: continue", nullptr, nullptr, ""},
    // Starred, keywords, handlers, future imports.
    {"*a, *b = c", nullptr, nullptr, "multiple starred expressions in assignment @1:1"},
    {"x = *a", nullptr, nullptr, "can't use starred expression here @1:5"},
    {"*a = b", nullptr, nullptr, "starred assignment target must be in a list or tuple @1:1"},
    {"f(a=1, **k, a=2)", nullptr, nullptr, "keyword argument repeated: a @1:13"},
    {"try: pass\nexcept: pass\nexcept E: pass", nullptr, nullptr, "default 'except:' must be last @2:1"},
    {"import os\nfrom __future__ import spam", nullptr, nullptr,
     "from __future__ imports must occur at the beginning of the file @2:1"},
    // Match patterns.
    {"match x:\n    case y:\n        pass\n    case 1:\n        pass", nullptr, nullptr,
     "name capture 'y' makes remaining patterns unreachable @2:10"},
    {"match x:\n    case [*a, *b]: pass", nullptr, nullptr, "multiple starred names in sequence pattern @2:10"},
    {"match x:\n    case {'a': y, \"a\": z}: pass", nullptr, nullptr,
     "mapping pattern checks duplicate key ('a') @2:10"},
    {"match x:\n    case C(x=1, x=2): pass", nullptr, nullptr, "attribute name repeated in class pattern: x @2:19"},
    // Refused beyond the documented checks, as every interpreter refuses them.
    {"match x:\n    case {1: y, 1.0: z}: pass", nullptr, nullptr, "mapping pattern checks duplicate key (1.0) @2:10"},
    {"match x:\n    case {-1: y, -1: z}: pass", nullptr, nullptr, "mapping pattern checks duplicate key (-1) @2:10"},
    {"match x:\n    case {True: y, 1: z}: pass", nullptr, nullptr, "mapping pattern checks duplicate key (1) @2:10"},
    {"match x:\n    case f'{y}': pass", nullptr, nullptr, "patterns may only match literals and attribute lookups @2:10"},
    {"match x:\n    case -1 | 1+2j | a.b: pass", nullptr, nullptr, ""},
    {"class A[T = int, U]: pass", "parse error", "non-default type parameter 'U' follows default type parameter @1:18",
     "non-default type parameter 'U' follows default type parameter @1:18"},
    {"class K(a=1, a=2): pass", nullptr, nullptr, "keyword argument repeated: a @1:14"},
    {"import __debug__.x", nullptr, nullptr, "cannot assign to __debug__ @1:8"},
    {"import a.__debug__", nullptr, nullptr, ""},
    {"from m import x as __debug__", nullptr, nullptr, "cannot assign to __debug__ @1:15"},
    {"x.__debug__ = 1", nullptr, nullptr, "cannot assign to __debug__ @1:1"},
    {"y = x.__debug__ = 1", nullptr, nullptr, "cannot assign to __debug__ @1:5"},
    {"x.__debug__ += 1", "", "", "cannot assign to __debug__ @1:1"},
    {"del x.__debug__", "", "", "cannot delete __debug__ @1:5"},
    {"def __debug__(): pass", nullptr, nullptr, "cannot assign to __debug__ @1:1"},
    {"async def __debug__(): pass", nullptr, nullptr, "cannot assign to __debug__ @1:1"},
    {"class __debug__: pass", nullptr, nullptr, "cannot assign to __debug__ @1:1"},
    {"type __debug__ = int", nullptr, "cannot assign to __debug__ @1:1", "cannot assign to __debug__ @1:6"},
    {"def f[__debug__](): pass", nullptr, nullptr, "cannot assign to __debug__ @1:7"},
    {"match x:\n    case C(__debug__=1): pass", nullptr, nullptr, "cannot assign to __debug__ @2:22"},
    {"for x in y:\n    try: pass\n    except* E: break", nullptr, nullptr,
     "'break', 'continue' and 'return' cannot appear in an except* block @3:16"},
    {"for x in y:\n    try: pass\n    except* E: continue", nullptr, nullptr,
     "'break', 'continue' and 'return' cannot appear in an except* block @3:16"},
    {"def f():\n    try: pass\n    except* E:\n        return 1", nullptr, nullptr,
     "'break', 'continue' and 'return' cannot appear in an except* block @4:16"},
    {"try: pass\nexcept* E:\n    for x in y: break", nullptr, nullptr, ""},
    {"try: pass\nexcept* E:\n    def f(): return 1", nullptr, nullptr, ""},
    // A return in an except* body is placed at its value when the value is a
    // constant on the statement's line, where 3.12 and 3.13 fold -1 and (1, 2)
    // into constants and 3.14 only __debug__. Leaving a with or finally block
    // the interpreters give line -1; the statement is reported.
    {"def f():\n    try: pass\n    except* E:\n        return -1", nullptr,
     "'break', 'continue' and 'return' cannot appear in an except* block @4:16",
     "'break', 'continue' and 'return' cannot appear in an except* block @4:9"},
    {"def f():\n    try: pass\n    except* E:\n        return (1, 'a' * 3)", nullptr,
     "'break', 'continue' and 'return' cannot appear in an except* block @4:16",
     "'break', 'continue' and 'return' cannot appear in an except* block @4:9"},
    {"def f():\n    try: pass\n    except* E:\n        return 'a' * 5000", nullptr, nullptr,
     "'break', 'continue' and 'return' cannot appear in an except* block @4:9"},
    {"def f():\n    try: pass\n    except* E:\n        return __debug__", nullptr, nullptr,
     "'break', 'continue' and 'return' cannot appear in an except* block @4:16"},
    {"def f():\n    try: pass\n    except* E:\n        return (\n            1)", nullptr, nullptr,
     "'break', 'continue' and 'return' cannot appear in an except* block @4:9"},
    {"def f():\n    try: pass\n    except* E:\n        with a:\n            return 1", nullptr, nullptr,
     "'break', 'continue' and 'return' cannot appear in an except* block @5:13"},
    {"def f():\n    try: pass\n    except* E:\n        try:\n            return 1\n        finally:\n            return 2",
     nullptr, nullptr, "'break', 'continue' and 'return' cannot appear in an except* block @7:20"},
    {"for x in y:\n    try: pass\n    except* E:\n        try:\n            break\n        finally:\n            [z for z in await w]",
     "'await' outside function @7:25", nullptr, "'await' outside function @7:25"},
    {"try: pass\nexcept* E:\n    for x in y:\n        with a: continue", nullptr, nullptr, ""},
    // Leaving a try with a finally clause, the compiler compiles the finally
    // body where the statement stands: an error there comes first.
    {"for x in y:\n    try:\n        break\n        f(a=1, a=2)\n    finally:\n        g(b=1, b=2)", nullptr, nullptr,
     "keyword argument repeated: b @6:16"},
    // A plain def that awaits is a coroutine to the compiler, an asynchronous
    // generator when it yields too (3.14 refuses the await first).
    {"def g():\n    yield\n    return 1\n    await x", nullptr, "'return' with value in async generator @3:5",
     "'await' outside async function @4:5"},
    // The else part of a try is compiled before its handlers.
    {"try: pass\nexcept: break\nelse: return", nullptr, nullptr, "'return' outside function @3:7"},
    // Annotations are compiled only in module and class bodies, not under the
    // annotations future import; from 3.14 on only those of plain names, after
    // the rest of the body. The assignment comes first.
    {"def f():\n    x: g(a=1, a=2) = 1", nullptr, nullptr, ""},
    {"def f():\n    x: (await y)", nullptr, "", "await expression cannot be used within an annotation @2:9"},
    {"from __future__ import annotations\nx: g(a=1, a=2)\ndef f(y: g(a=1, a=2)) -> g(a=1, a=2): pass", nullptr,
     nullptr, ""},
    {"x.y: g(a=1, a=2)", nullptr, "keyword argument repeated: a @1:13", ""},
    {"x: g(a=1, a=2)\nf(b=1, b=2)", nullptr, "keyword argument repeated: a @1:11", "keyword argument repeated: b @2:8"},
    {"class C:\n    x: g(a=1, a=2)\n    return", nullptr, "keyword argument repeated: a @2:15",
     "'return' outside function @3:5"},
    {"x: g(a=1, a=2) = f(b=1, b=2)", nullptr, nullptr, "keyword argument repeated: b @1:25"},
    {"(__debug__): int", nullptr, "cannot assign to __debug__ @1:1", ""},
    {"x[1:2, *a]: int", nullptr, nullptr, "can't use starred expression here @1:8"},
    {"def f():\n    (await x).y: int", nullptr, nullptr, "'await' outside async function @2:6"},
    {"def f():\n    x: lambda __debug__: 1", nullptr, "", "cannot assign to __debug__ @2:15"},
    // A yield in an async def's header belongs to the enclosing function;
    // yields in nested headers, lambda defaults and first iterables of
    // generator expressions belong to the function they stand in.
    {"def gen():\n    @(yield)\n    async def h():\n        return 1", nullptr, nullptr, ""},
    {"def gen():\n    async def h(x=(yield)):\n        return 1", nullptr, nullptr, ""},
    {"async def f():\n    g = lambda x=(yield): 0\n    return 1", nullptr, nullptr,
     "'return' with value in async generator @3:5"},
    {"async def f():\n    class C((yield)): pass\n    return 1", nullptr, nullptr,
     "'return' with value in async generator @3:5"},
    // 'from .__future__ import x' is a future import only at 3.12.
    {"from .__future__ import spam", "future feature spam is not defined @1:1", nullptr, ""},
    {"from .__future__ import annotations\nfrom __future__ import division", "",
     "from __future__ imports must occur at the beginning of the file @2:1",
     "from __future__ imports must occur at the beginning of the file @2:1"},
    {"from .__future__ import annotations\ndef f(x: g(a=1, a=2)): pass", "", "keyword argument repeated: a @2:17",
     "keyword argument repeated: a @2:17"},
    // Lambdas and comprehensions in annotation scopes that see a class: 3.12
    // refuses them, later versions compile them.
    {"class C:\n    type A = lambda: 1", "Cannot use lambda in annotation scope within class scope @2:14", nullptr, ""},
    {"class C:\n    x: Annotated[str, AfterValidator(lambda v: v.strip())]", nullptr, nullptr, ""},
    {"class C:\n    type A = [(y := 1) for z in w]", "Cannot use comprehension in annotation scope within class scope @2:14",
     nullptr, "assignment expression within a comprehension cannot be used in a type alias @2:16"},
    {"class C:\n    x: [(y := 1) for z in w]", nullptr, nullptr,
     "assignment expression within a comprehension cannot be used in a class body @2:10"},
    {"class C:\n    def f[T](self, x: [y for y in T]): pass",
     "Cannot use comprehension in annotation scope within class scope @2:23", nullptr, ""},
    // Bounds and defaults of type parameters are compiled, then the name is
    // bound (from 3.14 on the table refuses __debug__ first).
    {"def f[T: g(a=1, a=2)](): pass", nullptr, nullptr, "keyword argument repeated: a @1:17"},
    {"def f[T: g(b=1, b=2)](x: h(a=1, a=2)): pass", nullptr, nullptr, "keyword argument repeated: b @1:17"},
    {"def f[__debug__: g(a=1, a=2)](): pass", nullptr, "keyword argument repeated: a @1:25",
     "cannot assign to __debug__ @1:7"},
    {"def f[T: [x async for x in y]](): pass", nullptr, nullptr,
     "asynchronous comprehension outside of an asynchronous function @1:10"},
    {"type __debug__ = f(a=1, a=2)", nullptr, "keyword argument repeated: a @1:25", "cannot assign to __debug__ @1:6"},
    // A generic class's bases and keywords and a generic def's annotations are
    // compiled in the code of its type parameters, not in the async def
    // around it (from 3.14 on the table refuses first, in its own order).
    {"async def g():\n    class C[T]([i async for i in a]): pass", nullptr, nullptr,
     "asynchronous comprehension outside of an asynchronous function @2:16"},
    {"async def g():\n    def f[T](x: h(a=1, a=2)) -> [i async for i in a]: pass", nullptr,
     "keyword argument repeated: a @2:24", "asynchronous comprehension outside of an asynchronous function @2:33"},
    {"async def g():\n    def f[T](x=[i async for i in a]): pass", nullptr, nullptr, ""},
    // From 3.14 on the table binds a late future import's names first.
    {"def f():\n    from __future__ import *", nullptr, nullptr, "import * only allowed at module level @2:28"},
    {"def f():\n    from __future__ import a as __debug__", nullptr,
     "from __future__ imports must occur at the beginning of the file @2:5", "cannot assign to __debug__ @2:28"},
    // Keyword names: the first keyword that is __debug__ or that a later one
    // repeats, before anything else of the call; parameter names before the
    // decorators. From 3.14 on the table refuses __debug__ in its own order.
    {"f(__debug__=1, a=1, a=2)", nullptr, nullptr, "cannot assign to __debug__ @1:3"},
    {"f(a=1, b=1, b=2, a=2)", nullptr, nullptr, "keyword argument repeated: a @1:18"},
    {"f((yield), __debug__=1)", nullptr, nullptr, "cannot assign to __debug__ @1:12"},
    {"class C((yield), __debug__=1): pass", nullptr, nullptr, "cannot assign to __debug__ @1:18"},
    {"@d(a=1, a=2)\ndef f(__debug__): pass", nullptr, nullptr, "cannot assign to __debug__ @2:7"},
    {"__debug__ = 1\ndef f(a, a): pass", nullptr, "duplicate argument 'a' in function definition @2:10",
     "cannot assign to __debug__ @1:1"},
    {"match x:\n    case C(__debug__, __debug__=1): pass", nullptr, "cannot assign to __debug__ @2:33",
     "cannot assign to __debug__ @2:12"},
};

TEST(CompileChecks, AnswersOfEachInterpreter) {
  for (const Case& c : CASES) {
    const char* at313 = c.at313 ? c.at313 : c.at314;
    const char* at312 = c.at312 ? c.at312 : at313;
    EXPECT_EQ(outcome(c.source, 12), at312) << c.source;
    EXPECT_EQ(outcome(c.source, 13), at313) << c.source;
    EXPECT_EQ(outcome(c.source, 14), c.at314) << c.source;
  }
}

// n names "a0, a1, ...".
std::string names(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i ? ", a" : "a") + std::to_string(i);
  return s;
}

// The unpacking instruction holds the count of targets before a starred one
// in 8 bits: 256 are refused, at the target, wherever it stands (the same at
// every tier); a sequence pattern has its own wording, and '*_' is matched
// without unpacking.
TEST(CompileChecks, StarUnpackingLimit) {
  const std::string many = names(256);
  struct Row {
    std::string source;
    const char* answer;
  } rows[] = {
      {names(255) + ", *b = c", ""},
      {many + ", *b = c", "too many expressions in star-unpacking assignment @1:1"},
      {many + ", *b, *d = c", "too many expressions in star-unpacking assignment @1:1"},
      {names(10) + ", *b, " + many + ", *d = c", "multiple starred expressions in assignment @1:1"},
      {"*b, " + many + " = c", ""},
      {"x, (" + many + ", *b) = c", "too many expressions in star-unpacking assignment @1:4"},
      {"for " + many + ", *b in c: pass", "too many expressions in star-unpacking assignment @1:5"},
      {"[0 for q in r for (" + many + ", *b) in c]", "too many expressions in star-unpacking assignment @1:19"},
      {"with a as (" + many + ", *b): pass", "too many expressions in star-unpacking assignment @1:11"},
      {"x = [*a, " + many + "]", ""},
      {"match x:\n    case [" + many + ", *b]: pass", "too many expressions in star-unpacking sequence pattern @2:10"},
      {"match x:\n    case [" + many + ", *_]: pass", ""},
      {"match x:\n    case 1 | [" + many + ", *b]: pass",
       "too many expressions in star-unpacking sequence pattern @2:14"},
      {"match x:\n    case [" + many + ", *b]: pass\n    case y: pass\n    case 1: pass",
       "too many expressions in star-unpacking sequence pattern @2:10"},
  };
  for (const Row& r : rows) {
    for (unsigned minor : {12u, 13u, 14u}) EXPECT_EQ(outcome(r.source, minor), r.answer) << r.source.substr(0, 60);
  }
}

// A body of `n` nested statements of one kind, each opening a block.
std::string nested(std::string_view head, int n, int indent = 0) {
  std::string s;
  for (int i = 0; i < n; ++i) s += std::string(indent + i, ' ') + std::string(head) + "\n";
  return s + std::string(indent + n, ' ') + "pass\n";
}

// The compiler caps the blocks nested in one code unit: 20 at 3.12, 21 from
// 3.13 on, where the code of a coroutine or generator holds one of its own.
// The refusal is at the statement that opens the block one too many (from 3.13
// on a with item at its expression); `if` and else clauses hold none.
TEST(CompileChecks, StaticallyNestedBlocks) {
  EXPECT_EQ(outcome(nested("for x in y:", 20), 12), "");
  EXPECT_EQ(outcome(nested("for x in y:", 21), 12), "too many statically nested blocks @21:21");
  EXPECT_EQ(outcome(nested("for x in y:", 21), 13), "");
  EXPECT_EQ(outcome(nested("for x in y:", 22), 14), "too many statically nested blocks @22:22");
  EXPECT_EQ(outcome(nested("while x:", 21), 12), "too many statically nested blocks @21:21");
  EXPECT_EQ(outcome(nested("with a:", 22), 13), "too many statically nested blocks @22:27");
  EXPECT_EQ(outcome(nested("if x:", 40), 12), "");
  EXPECT_EQ(outcome("def f():\n" + nested("for x in y:", 21, 1), 12), "too many statically nested blocks @22:22");
  EXPECT_EQ(outcome("async def f():\n" + nested("for x in y:", 21, 1), 13),
            "too many statically nested blocks @22:22");
  EXPECT_EQ(outcome("def f():\n" + nested("for x in y:", 21, 1), 13), "");
  // Each handler body holds two blocks.
  std::string handlers = nested("for x in y:", 19) + std::string(19, ' ') + "try: pass\n" + std::string(19, ' ') +
                         "except: pass\n";
  EXPECT_EQ(outcome(handlers, 12), "too many statically nested blocks @22:20");
  EXPECT_EQ(outcome(handlers, 13), "");
}

}  // namespace
