// The readings of string annotations that two passes share: a reading kept by
// the first pass is the one the later pass takes, and nothing is kept unshared.

#include "engine/source/forward_reference.hpp"

#include <gtest/gtest.h>

#include <string>

#include "parser/grammar/parser.hpp"

namespace qm {
namespace {

TEST(ForwardReferences, KeptOnceTakenOnce) {
  const std::string source = "x: 'List[int]'\ny: 'List[int'\n";
  auto module = parse_module_body(source);
  ASSERT_TRUE(module.has_value());
  const Expr& good = *module->body[0]->as<ast::AnnAssign>().annotation;
  const Expr& bad = *module->body[1]->as<ast::AnnAssign>().annotation;

  ForwardReferences shared(true);
  const ForwardReference kept = shared.keep(good);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(shared.take(good), kept);  // the same reading, not a second one
  const ForwardReference again = shared.take(good);
  ASSERT_NE(again, nullptr);  // read anew once taken
  EXPECT_NE(again, kept);
  EXPECT_EQ(shared.keep(bad), nullptr);
  EXPECT_EQ(shared.take(bad), nullptr);

  ForwardReferences unshared(false);
  const ForwardReference first = unshared.keep(good);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(unshared.take(good), first);

  // The reading holds its own copy of the text: the expression is read there.
  ASSERT_EQ(kept->body.size(), 1u);
  const Expr& value = *kept->body[0]->as<ast::ExprStmt>().value;
  EXPECT_TRUE(value.is<ast::Subscript>());
}

}  // namespace
}  // namespace qm
