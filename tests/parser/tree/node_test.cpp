#include "parser/ast/node.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace qm {
namespace {

Loc at(std::uint32_t line, std::uint32_t col, std::uint32_t end_col) { return Loc{line, col, line, end_col}; }

Expr* name(Arena& arena, Loc loc, SmallStr id) {
  return arena.node<ast::Name>(loc, {.id = std::move(id), .ctx = ExprContext::Load});
}

TEST(Node, BuildAndReadByKind) {
  Arena arena;
  Expr* x = name(arena, at(1, 0, 1), SmallStr("x"));
  Expr* one = arena.node<ast::Constant>(at(1, 4, 5),
                                        {.value = ConstantValue::make_int(SmallStr("1")), .kind_u = false});
  Expr* sum = arena.node<ast::BinOp>(at(1, 0, 5), {.left = x, .op = BinaryOperator::Add, .right = one});
  EXPECT_EQ(sum->kind, ExprKind::BinOp);
  EXPECT_EQ(sum->loc, at(1, 0, 5));
  auto& b = sum->as<ast::BinOp>();
  EXPECT_EQ(b.left, x);
  EXPECT_EQ(b.op, BinaryOperator::Add);
  EXPECT_EQ(b.right->as<ast::Constant>().value.int_digits(), "1");
  EXPECT_EQ(x->ctx, ExprContext::Load);
  EXPECT_EQ(sum->get_if<ast::Name>(), nullptr);
  EXPECT_THROW((void)sum->as<ast::Name>(), InternalFailure);
  EXPECT_EQ(visit(*sum, [](auto& n) { return kind_name(n.KIND); }), "BinOp");
}

// A node or record is built from its Fields, every field named in order: one
// left out or given out of order does not compile, and neither does building
// by position, so a field added to tree.def is an error wherever that node is
// built. (Checked on BinOp and Keyword; every Fields struct is generated alike.)
template <class F>
concept BuildsInOrder = requires(Expr* e, BinaryOperator op) {
  F{.left = e, .op = op, .right = e};
};
template <class F>
concept BuildsWithoutOp = requires(Expr* e) {
  F{.left = e, .right = e};
};
template <class F>
concept BuildsOutOfOrder = requires(Expr* e, BinaryOperator op) {
  F{.op = op, .left = e, .right = e};
};
template <class T>
concept NodeByPosition = requires(Arena& a, Loc loc, Expr* e) {
  a.node<T>(loc, e, BinaryOperator::Add, e);
};
template <class F>
concept KeywordWithoutArg = requires(Loc loc, Expr* e) {
  F{.loc = loc, .value = e};
};
static_assert(BuildsInOrder<ast::BinOp::Fields>);
static_assert(!BuildsWithoutOp<ast::BinOp::Fields>);
static_assert(!BuildsOutOfOrder<ast::BinOp::Fields>);
static_assert(!NodeByPosition<ast::BinOp>);
static_assert(!KeywordWithoutArg<Keyword::Fields>);
static_assert(!std::is_constructible_v<Keyword, Loc, std::nullopt_t, Expr*>);

TEST(Node, BuiltWithEveryFieldNamed) {
  Arena arena;
  auto* imp = arena.node<ast::ImportFrom>(at(1, 0, 20), {.module = SmallStr("m"), .names = {}, .level = 2});
  EXPECT_EQ(imp->kind, StmtKind::ImportFrom);
  EXPECT_EQ(imp->loc, at(1, 0, 20));
  EXPECT_EQ(imp->module, SmallStr("m"));
  EXPECT_EQ(imp->level, 2);
  auto* target = arena.node<ast::Name>(at(1, 0, 1), {.id = SmallStr("t"), .ctx = ExprContext::Store});
  EXPECT_EQ(target->ctx, ExprContext::Store);
  auto* k = arena.make<Keyword>({.loc = at(1, 2, 5), .arg = SmallStr("k"), .value = target});
  EXPECT_EQ(k->loc, at(1, 2, 5));
  EXPECT_EQ(k->arg, SmallStr("k"));
  EXPECT_EQ(k->value, target);
}

TEST(Node, KindNamesFollowTheAstModule) {
  EXPECT_EQ(kind_name(StmtKind::Expr), "Expr");
  EXPECT_EQ(static_cast<int>(StmtKind::Continue), 27);
  EXPECT_EQ(static_cast<int>(ExprKind::Slice), 28);
  EXPECT_EQ(kind_name(ExprKind::TemplateStr), "TemplateStr");
  EXPECT_EQ(kind_name(PatternKind::MatchOr), "MatchOr");
  EXPECT_EQ(kind_name(TypeParamKind::TypeVarTuple), "TypeVarTuple");
  EXPECT_EQ(operator_name(BinaryOperator::FloorDiv), "FloorDiv");
  EXPECT_EQ(operator_name(CmpOperator::NotIn), "NotIn");
  EXPECT_EQ(operator_name(UnaryOperator::USub), "USub");
  EXPECT_EQ(context_name(ExprContext::Del), "Del");
  EXPECT_THROW((void)kind_name(static_cast<ExprKind>(29)), InternalFailure);
}

TEST(Node, ListsCopyIntoTheArena) {
  Arena arena;
  std::vector<SmallStr> names{SmallStr("a"), SmallStr(std::string(40, 'b'))};
  auto list = arena.make_list(std::move(names));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].as_str(), std::string(40, 'b'));
  EXPECT_THROW((void)list[2], InternalFailure);
  auto ops = arena.make_list({CmpOperator::Lt, CmpOperator::In});
  EXPECT_EQ(ops.back(), CmpOperator::In);
  EXPECT_TRUE(arena.make_list(std::vector<Expr*>{}).empty());
}

// A chain of a million nested nodes is released without recursion (the arena
// frees chunks in a loop), and long identifiers held on the heap are freed
// (checked by the sanitizers when they are on).
TEST(Node, DeepTreeReleaseDoesNotRecurse) {
  Module m;
  Expr* e = name(m.arena, at(1, 0, 1), SmallStr(std::string(30, 'n')));
  for (int i = 0; i < 1'000'000; ++i) {
    e = m.arena.node<ast::UnaryOp>(at(1, 0, 1), {.op = UnaryOperator::Not, .operand = e});
  }
  auto* stmt = m.arena.node<ast::ExprStmt>(at(1, 0, 1), {.value = e});
  m.body = m.arena.make_list({static_cast<Stmt*>(stmt)});
  Module moved = std::move(m);
  EXPECT_EQ(moved.body.size(), 1u);
  EXPECT_EQ(m.arena.bytes_reserved(), 0u);
  EXPECT_TRUE(m.body.empty());
  EXPECT_GT(moved.arena.bytes_used(), 1'000'000u * sizeof(ast::UnaryOp) - 1);
}

TEST(Node, NodesStaySmall) {
  EXPECT_LE(sizeof(ast::Name), 48u);
  EXPECT_LE(sizeof(ast::BinOp), 48u);
  EXPECT_LE(sizeof(ast::Call), 64u);
  EXPECT_LE(sizeof(ast::Attribute), 56u);
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// Nodes whose identifiers fit inline need no destructor call on release; those
// holding a heap text are registered for one.
TEST(Node, DestructorsRegisteredOnlyForHeapTexts) {
  Arena arena;
  Loc loc{1, 0, 1, 1};
  (void)name(arena, loc, SmallStr("warm"));
  std::size_t before = arena.bytes_used();
  (void)name(arena, loc, SmallStr("short"));
  std::size_t inline_cost = arena.bytes_used() - before;
  before = arena.bytes_used();
  (void)name(arena, loc, SmallStr(std::string(40, 'x')));
  std::size_t heap_cost = arena.bytes_used() - before;
  EXPECT_EQ(inline_cost, sizeof(ast::Name));
  EXPECT_GT(heap_cost, sizeof(ast::Name));
  auto constant = [&](ConstantValue v) {
    return arena.node<ast::Constant>(loc, {.value = std::move(v), .kind_u = false});
  };
  before = arena.bytes_used();
  (void)constant(ConstantValue::make_int(SmallStr("12")));
  EXPECT_EQ(arena.bytes_used() - before, sizeof(ast::Constant));
  before = arena.bytes_used();
  (void)constant(ConstantValue::make_str("text"));
  EXPECT_GT(arena.bytes_used() - before, sizeof(ast::Constant));
  // The parser's Str values view arena bytes: no destructor to register.
  const std::string_view text = arena.copy_text("text");
  before = arena.bytes_used();
  (void)constant(ConstantValue::make_str_view(text));
  EXPECT_LT(arena.bytes_used() - before, sizeof(ast::Constant) + alignof(ast::Constant));
  // Every identifier field is asked: an alias whose "as" name alone is long,
  // a capture pattern's optional name.
  struct Case {
    std::size_t as_length;
    bool heap;
  } cases[] = {{0, false}, {3, false}, {40, true}};
  for (const auto& [length, heap] : cases) {
    std::optional<SmallStr> asname;
    if (length != 0) asname = SmallStr(std::string(length, 'a'));
    before = arena.bytes_used();
    (void)arena.make<Alias>({.loc = loc, .name = SmallStr("m"), .asname = std::optional<SmallStr>(asname)});
    EXPECT_EQ(arena.bytes_used() - before > sizeof(Alias), heap) << length;
    before = arena.bytes_used();
    (void)arena.node<ast::MatchAs>(loc, {.pattern = nullptr, .name = std::move(asname)});
    EXPECT_EQ(arena.bytes_used() - before > sizeof(ast::MatchAs), heap) << length;
  }
}

}  // namespace
}  // namespace qm
