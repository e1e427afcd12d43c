#include "parser/ast/node.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm {
namespace {

Loc at(std::uint32_t line, std::uint32_t col, std::uint32_t end_col) { return Loc{line, col, line, end_col}; }

TEST(Node, BuildAndReadByKind) {
  Arena arena;
  Expr* x = arena.node<ast::Name>(at(1, 0, 1), SmallStr("x"));
  Expr* one = arena.node<ast::Constant>(at(1, 4, 5), ConstantValue::make_int(SmallStr("1")));
  Expr* sum = arena.node<ast::BinOp>(at(1, 0, 5), x, BinaryOperator::Add, one);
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

TEST(Node, OmittedFieldsAreAbsentOrEmpty) {
  Arena arena;
  auto* ret = arena.node<ast::Return>(at(1, 0, 6));
  EXPECT_EQ(ret->value, nullptr);
  auto* imp = arena.node<ast::ImportFrom>(at(1, 0, 20));
  EXPECT_FALSE(imp->module.has_value());
  EXPECT_TRUE(imp->names.empty());
  auto* fv = arena.node<ast::FormattedValue>(at(1, 0, 3), static_cast<Expr*>(nullptr));
  EXPECT_EQ(fv->conversion, -1);
  auto* args = arena.make<Arguments>();
  EXPECT_EQ(args->vararg, nullptr);
  EXPECT_TRUE(args->kw_defaults.empty());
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
  Expr* e = m.arena.node<ast::Name>(at(1, 0, 1), SmallStr(std::string(30, 'n')));
  for (int i = 0; i < 1'000'000; ++i) {
    e = m.arena.node<ast::UnaryOp>(at(1, 0, 1), UnaryOperator::Not, e);
  }
  auto* stmt = m.arena.node<ast::ExprStmt>(at(1, 0, 1), e);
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
  (void)arena.node<ast::Name>(loc, SmallStr("warm"));
  std::size_t before = arena.bytes_used();
  (void)arena.node<ast::Name>(loc, SmallStr("short"));
  std::size_t inline_cost = arena.bytes_used() - before;
  before = arena.bytes_used();
  (void)arena.node<ast::Name>(loc, SmallStr(std::string(40, 'x')));
  std::size_t heap_cost = arena.bytes_used() - before;
  EXPECT_EQ(inline_cost, sizeof(ast::Name));
  EXPECT_GT(heap_cost, sizeof(ast::Name));
  before = arena.bytes_used();
  (void)arena.node<ast::Constant>(loc, ConstantValue::make_int(SmallStr("12")));
  EXPECT_EQ(arena.bytes_used() - before, sizeof(ast::Constant));
  before = arena.bytes_used();
  (void)arena.node<ast::Constant>(loc, ConstantValue::make_str("text"));
  EXPECT_GT(arena.bytes_used() - before, sizeof(ast::Constant));
  // The parser's Str values view arena bytes: no destructor to register.
  const std::string_view text = arena.copy_text("text");
  before = arena.bytes_used();
  (void)arena.node<ast::Constant>(loc, ConstantValue::make_str_view(text));
  EXPECT_LT(arena.bytes_used() - before, sizeof(ast::Constant) + alignof(ast::Constant));
}

}  // namespace
}  // namespace qm
