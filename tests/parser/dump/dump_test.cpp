// The tree dump on hand-built trees: the shapes that real code rarely or never
// produces (type comments, unusual identifiers, every optional field absent or
// present). The conformance test compares the dump of every parsed standard
// library file with the interpreter's ast.dump.

#include "parser/ast/dump.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qm {
namespace {

// Holds one Module whose arena owns every node a test builds. The helpers below allocate there and
// dump one node into a fresh string, so each expected text covers exactly that node.
struct Fixture : ::testing::Test {
  Module m;
  // Every node gets this same location. None of the expected dumps below carries a position, so
  // its value affects no result.
  Loc loc{1, 0, 1, 1};

  // The context defaults to Load, which every dump shows as ctx=Load(). Targets pass Store or Del
  // explicitly.
  Expr* name(std::string_view id, ExprContext ctx = ExprContext::Load) {
    return m.arena.node<ast::Name>(loc, {.id = SmallStr(id), .ctx = ctx});
  }
  // Builds an integer Constant from its digit text. With kind_u false the dump leaves kind out, so
  // num("2") dumps as Constant(value=2).
  Expr* num(std::string_view digits) {
    return m.arena.node<ast::Constant>(loc,
                                       {.value = ConstantValue::make_int(SmallStr(digits)), .kind_u = false});
  }
  // Builds arguments with every list empty and vararg and kwarg null. It dumps as
  // arguments(posonlyargs=[], args=[], kwonlyargs=[], kw_defaults=[], defaults=[]): the null
  // fields are dropped while the empty lists are still written.
  Arguments* no_arguments() {
    return m.arena.make<Arguments>({.posonlyargs = {},
                                    .args = {},
                                    .vararg = nullptr,
                                    .kwonlyargs = {},
                                    .kw_defaults = {},
                                    .kwarg = nullptr,
                                    .defaults = {}});
  }
  // The stmt, expr and pattern helpers each start from an empty string because the dump functions
  // append to out rather than replace it.
  std::string stmt(Stmt* s) {
    std::string out;
    dump_stmt(out, *s);
    return out;
  }
  std::string expr(Expr* e) {
    std::string out;
    dump_expr(out, *e);
    return out;
  }
  std::string pattern(Pattern* p) {
    std::string out;
    dump_pattern(out, *p);
    return out;
  }
  // Copies the items into an arena-backed NodeList. T is spelled out where the braces alone would
  // deduce another element type; for example {nullptr} would deduce std::nullptr_t instead of
  // Expr*.
  template <class T>
  NodeList<T> list(std::initializer_list<T> items) {
    return m.arena.make_list(items);
  }
};

// An empty module still writes both lists. type_ignores is never filled in these tests, so it
// always shows [].
TEST_F(Fixture, ModuleFrame) {
  EXPECT_EQ(dump_module(m), "Module(body=[], type_ignores=[])");
  // Statements appear in list order, so Pass then Break dumps as [Pass(), Break()].
  m.body = list<Stmt*>({m.arena.node<ast::Pass>(loc), m.arena.node<ast::Break>(loc)});
  EXPECT_EQ(dump_module(m), "Module(body=[Pass(), Break()], type_ignores=[])");
}

// A null pointer or an empty optional is left out of the dump entirely rather than written as
// None. So Raise with only a cause shows just cause=..., and the exc field it skipped leaves no
// trace.
TEST_F(Fixture, AbsentOptionalFieldsAreLeftOut) {
  EXPECT_EQ(stmt(m.arena.node<ast::Return>(loc, {.value = nullptr})), "Return()");
  EXPECT_EQ(stmt(m.arena.node<ast::Raise>(loc, {.exc = nullptr, .cause = nullptr})), "Raise()");
  EXPECT_EQ(stmt(m.arena.node<ast::Raise>(loc, {.exc = nullptr, .cause = name("C")})),
            "Raise(cause=Name(id='C', ctx=Load()))");
  EXPECT_EQ(expr(m.arena.node<ast::Yield>(loc, {.value = nullptr})), "Yield()");
  // With lower, upper and step all null, nothing is left but the bare Slice().
  EXPECT_EQ(expr(m.arena.node<ast::Slice>(loc, {.lower = nullptr, .upper = nullptr, .step = nullptr})),
            "Slice()");
  EXPECT_EQ(expr(m.arena.node<ast::Slice>(loc, {.lower = nullptr, .upper = nullptr, .step = num("2")})),
            "Slice(step=Constant(value=2))");
  EXPECT_EQ(expr(m.arena.node<ast::Slice>(loc, {.lower = nullptr, .upper = num("1"), .step = nullptr})),
            "Slice(upper=Constant(value=1))");
  // An alias without asname dumps as alias(name='x'). An ImportFrom without module keeps level=1,
  // because level is an integer and never absent.
  auto* x = m.arena.make<Alias>({.loc = loc, .name = SmallStr("x"), .asname = std::nullopt});
  auto* from =
      m.arena.node<ast::ImportFrom>(loc, {.module = std::nullopt, .names = list<Alias*>({x}), .level = 1});
  EXPECT_EQ(stmt(from), "ImportFrom(names=[alias(name='x')], level=1)");
  std::string out;
  // A keyword whose arg is empty (the **d form) shows only its value.
  dump_keyword(out, *m.arena.make<Keyword>({.loc = loc, .arg = std::nullopt, .value = name("d")}));
  EXPECT_EQ(out, "keyword(value=Name(id='d', ctx=Load()))");
  // MatchAs with neither pattern nor name prints MatchAs(), the wildcard form. Adding only a name
  // gives MatchAs(name='x').
  EXPECT_EQ(pattern(m.arena.node<ast::MatchAs>(loc, {.pattern = nullptr, .name = std::nullopt})), "MatchAs()");
  EXPECT_EQ(pattern(m.arena.node<ast::MatchStar>(loc, {.name = std::nullopt})), "MatchStar()");
  EXPECT_EQ(pattern(m.arena.node<ast::MatchAs>(loc, {.pattern = nullptr, .name = SmallStr("x")})),
            "MatchAs(name='x')");
}

// Unlike absent single fields, list fields are written even when empty. That is why
// decorator_list=[] and type_params=[] appear while the null returns and type_comment do not.
TEST_F(Fixture, EmptyListsAreWritten) {
  auto* def = m.arena.node<ast::FunctionDef>(loc, {.name = SmallStr("f"),
                                                   .args = no_arguments(),
                                                   .body = list<Stmt*>({m.arena.node<ast::Pass>(loc)}),
                                                   .decorator_list = {},
                                                   .returns = nullptr,
                                                   .type_comment = nullptr,
                                                   .type_params = {}});
  EXPECT_EQ(stmt(def),
            "FunctionDef(name='f', args=arguments(posonlyargs=[], args=[], kwonlyargs=[], kw_defaults=[], "
            "defaults=[]), body=[Pass()], decorator_list=[], type_params=[])");
  auto* lambda = m.arena.node<ast::Lambda>(loc, {.args = no_arguments(), .body = num("0")});
  EXPECT_EQ(expr(lambda),
            "Lambda(args=arguments(posonlyargs=[], args=[], kwonlyargs=[], kw_defaults=[], defaults=[]), "
            "body=Constant(value=0))");
}

// A null inside a list is written as None instead of being dropped, because list positions pair
// up. Dict key None at index 0 belongs to the value at index 0, and kw_defaults None is the
// missing default of the keyword-only arg at the same index.
TEST_F(Fixture, AbsentListElementsAreNone) {
  auto* dict =
      m.arena.node<ast::Dict>(loc, {.keys = list<Expr*>({nullptr}), .values = list<Expr*>({name("d")})});
  EXPECT_EQ(expr(dict), "Dict(keys=[None], values=[Name(id='d', ctx=Load())])");
  // An arg with neither annotation nor type comment dumps as arg(arg='a').
  auto* a =
      m.arena.make<Arg>({.loc = loc, .arg = SmallStr("a"), .annotation = nullptr, .type_comment = nullptr});
  auto* args = m.arena.make<Arguments>({.posonlyargs = {},
                                        .args = {},
                                        .vararg = nullptr,
                                        .kwonlyargs = list<Arg*>({a}),
                                        .kw_defaults = list<Expr*>({nullptr}),
                                        .kwarg = nullptr,
                                        .defaults = {}});
  std::string out;
  dump_arguments(out, *args);
  EXPECT_EQ(out,
            "arguments(posonlyargs=[], args=[], kwonlyargs=[arg(arg='a')], kw_defaults=[None], defaults=[])");
}

// Operators and contexts dump as empty calls such as Lt() or NotIn(), in list order. The Compare
// ops list deduces CmpOperator from its items, so no template argument is needed.
TEST_F(Fixture, OperatorsContextsAndIntegers) {
  auto* cmp = m.arena.node<ast::Compare>(loc, {.left = name("a"),
                                               .ops = list({CmpOperator::Lt, CmpOperator::NotIn}),
                                               .comparators = list<Expr*>({name("b"), name("c")})});
  EXPECT_EQ(expr(cmp),
            "Compare(left=Name(id='a', ctx=Load()), ops=[Lt(), NotIn()], comparators=[Name(id='b', "
            "ctx=Load()), Name(id='c', ctx=Load())])");
  auto* aug = m.arena.node<ast::AugAssign>(
      loc, {.target = name("x", ExprContext::Store), .op = BinaryOperator::FloorDiv, .value = num("1")});
  EXPECT_EQ(stmt(aug), "AugAssign(target=Name(id='x', ctx=Store()), op=FloorDiv(), value=Constant(value=1))");
  // simple=true is written as simple=1, and the null value is left out.
  auto* ann = m.arena.node<ast::AnnAssign>(
      loc,
      {.target = name("x", ExprContext::Store), .annotation = name("int"), .value = nullptr, .simple = true});
  EXPECT_EQ(stmt(ann), "AnnAssign(target=Name(id='x', ctx=Store()), annotation=Name(id='int', ctx=Load()), simple=1)");
  // conversion -1 is written as-is: it is an integer field, not an absent one.
  auto* fv =
      m.arena.node<ast::FormattedValue>(loc, {.value = name("x"), .conversion = -1, .format_spec = nullptr});
  EXPECT_EQ(expr(fv), "FormattedValue(value=Name(id='x', ctx=Load()), conversion=-1)");
  auto* del = m.arena.node<ast::Delete>(loc, {.targets = list<Expr*>({name("x", ExprContext::Del)})});
  EXPECT_EQ(stmt(del), "Delete(targets=[Name(id='x', ctx=Del())])");
  // is_async=true dumps as is_async=1, like simple. The empty ifs list is still written as ifs=[].
  auto* comp = m.arena.make<Comprehension>(
      {.target = name("x", ExprContext::Store), .iter = name("y"), .ifs = {}, .is_async = true});
  std::string out;
  dump_comprehension(out, *comp);
  EXPECT_EQ(out, "comprehension(target=Name(id='x', ctx=Store()), iter=Name(id='y', ctx=Load()), ifs=[], is_async=1)");
}

TEST_F(Fixture, TextsAreWrittenAsPythonRepr) {
  // kind_u true adds kind='u' after the value.
  auto* c = m.arena.node<ast::Constant>(loc, {.value = ConstantValue::make_str("a"), .kind_u = true});
  EXPECT_EQ(expr(c), "Constant(value='a', kind='u')");
  EXPECT_EQ(expr(name("\xC3\xA9")), "Name(id='\xC3\xA9', ctx=Load())");  // é unchanged
  // Each identifier in a names list is written as a quoted string.
  auto* g = m.arena.node<ast::Global>(loc, {.names = list({SmallStr("a"), SmallStr("b")})});
  EXPECT_EQ(stmt(g), "Global(names=['a', 'b'])");
  // Type comments are never filled by the parser, but a tree that has one shows it.
  std::string_view comment = "int # it's";
  // type_comment points at a string_view. The text holds a single quote and no double quote, so
  // the repr switches to double quotes.
  auto* assign = m.arena.node<ast::Assign>(
      loc,
      {.targets = list<Expr*>({name("x", ExprContext::Store)}), .value = num("1"), .type_comment = &comment});
  EXPECT_EQ(stmt(assign),
            "Assign(targets=[Name(id='x', ctx=Store())], value=Constant(value=1), type_comment=\"int # it's\")");
  struct Case {
    std::string_view text, repr;
  } cases[] = {
      {"", "''"},
      {"abc", "'abc'"},
      {"a b", "'a b'"},
      {"it's", "\"it's\""},
      {"'\"", "'\\'\"'"},
      {"a\\b", "'a\\\\b'"},
      {"\t\n\r\x01\x7f", "'\\t\\n\\r\\x01\\x7f'"},
      {"\xC2\xA0", "'\\xa0'"},
      {"\xE2\x80\x8B", "'\\u200b'"},
  };
  // Each case gets a fresh string. The raw text goes to the failure message to show which case
  // broke.
  for (const auto& [text, repr] : cases) {
    std::string out;
    python_repr_utf8(out, text);
    EXPECT_EQ(out, repr) << text;
  }
}

TEST_F(Fixture, PatternsAndTypeParams) {
  auto* wildcard = m.arena.node<ast::MatchAs>(loc, {.pattern = nullptr, .name = std::nullopt});
  auto* none = m.arena.node<ast::MatchSingleton>(loc, {.value = ConstantValue::make_none()});
  // kwd_attrs and kwd_patterns pair up by index: x goes with the MatchSingleton, whose None value
  // prints as value=None.
  auto* cls = m.arena.node<ast::MatchClass>(loc, {.cls = name("P"),
                                                  .patterns = list<Pattern*>({wildcard}),
                                                  .kwd_attrs = list({SmallStr("x")}),
                                                  .kwd_patterns = list<Pattern*>({none})});
  EXPECT_EQ(pattern(cls),
            "MatchClass(cls=Name(id='P', ctx=Load()), patterns=[MatchAs()], kwd_attrs=['x'], "
            "kwd_patterns=[MatchSingleton(value=None)])");
  // Empty keys and patterns are still written, and rest shows as a quoted name.
  auto* mapping = m.arena.node<ast::MatchMapping>(loc, {.keys = {}, .patterns = {}, .rest = SmallStr("rest")});
  EXPECT_EQ(pattern(mapping), "MatchMapping(keys=[], patterns=[], rest='rest')");
  std::string out;
  // TypeVar leaves out the null bound but writes default_value. A ParamSpec with no default is
  // just its name.
  dump_type_param(out, *m.arena.node<ast::TypeVar>(
                           loc, {.name = SmallStr("T"), .bound = nullptr, .default_value = name("int")}));
  EXPECT_EQ(out, "TypeVar(name='T', default_value=Name(id='int', ctx=Load()))");
  out.clear();
  dump_type_param(out, *m.arena.node<ast::ParamSpec>(loc, {.name = SmallStr("P"), .default_value = nullptr}));
  EXPECT_EQ(out, "ParamSpec(name='P')");
}

TEST_F(Fixture, HandlersAndCases) {
  // Takes the storage of a one-element Pass list and wraps it in a NodeList of length 1. The
  // handler, case and With below all reuse it as their body.
  auto* body = list<Stmt*>({m.arena.node<ast::Pass>(loc)}).data();
  NodeList<Stmt*> pass(body, 1);
  std::string out;
  // A bare except with no type and no name dumps only its body.
  dump_except_handler(
      out, *m.arena.make<ExceptHandler>({.loc = loc, .type = nullptr, .name = std::nullopt, .body = pass}));
  EXPECT_EQ(out, "ExceptHandler(body=[Pass()])");
  out.clear();
  dump_except_handler(
      out, *m.arena.make<ExceptHandler>({.loc = loc, .type = name("E"), .name = SmallStr("e"), .body = pass}));
  EXPECT_EQ(out, "ExceptHandler(type=Name(id='E', ctx=Load()), name='e', body=[Pass()])");
  out.clear();
  auto* wildcard = m.arena.node<ast::MatchAs>(loc, {.pattern = nullptr, .name = std::nullopt});
  // A match_case writes pattern, guard and body in that order. A null guard would be left out.
  dump_match_case(out, *m.arena.make<MatchCase>({.pattern = wildcard, .guard = name("g"), .body = pass}));
  EXPECT_EQ(out, "match_case(pattern=MatchAs(), guard=Name(id='g', ctx=Load()), body=[Pass()])");
  // A withitem with null optional_vars shows only context_expr. The With leaves out its null
  // type_comment.
  auto* item = m.arena.make<WithItem>({.context_expr = name("a"), .optional_vars = nullptr});
  auto* with =
      m.arena.node<ast::With>(loc, {.items = list<WithItem*>({item}), .body = pass, .type_comment = nullptr});
  EXPECT_EQ(stmt(with), "With(items=[withitem(context_expr=Name(id='a', ctx=Load()))], body=[Pass()])");
}

}  // namespace
}  // namespace qm
