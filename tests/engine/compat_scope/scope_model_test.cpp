// The scope model's building blocks: the builtin-name set, branch paths, dummy
// names and the import predicates.
#include <gtest/gtest.h>

#include "data/lexical_builtins.hpp"
#include "engine/compat_scope/scope_model.hpp"

namespace qm {
namespace {

TEST(BuiltinNames, SizeAndEnds) {
  // 157 builtins and 13 module names, six of which are builtins already.
  EXPECT_EQ(BUILTIN_NAMES.get().size(), 164u);
  // The builtin text is one name per line, starting with ArithmeticError and ending with zip
  // followed by a final newline.
  EXPECT_TRUE(LEXICAL_BUILTINS_TEXT.starts_with("ArithmeticError\n"));
  EXPECT_TRUE(LEXICAL_BUILTINS_TEXT.ends_with("\nzip\n"));
  // Names from both sources are present, including module names such as __file__ and __path__
  // alongside ordinary builtins and constants.
  for (std::string_view name : {"ArithmeticError", "zip", "print", "None", "WindowsError", "__file__", "__path__",
                                "__debug__", "__builtins__", "__cached__", "__dict__", "__annotations__"}) {
    EXPECT_TRUE(BUILTIN_NAMES.contains(name)) << name;
  }
  // The final newline yields no empty name, and no name keeps its newline; __qualname__, __class__
  // and TYPE_CHECKING are outside the set.
  for (std::string_view name : {"", "__qualname__", "__class__", "TYPE_CHECKING", "zip\n"}) {
    EXPECT_FALSE(BUILTIN_NAMES.contains(name)) << name;
  }
}

TEST(BranchPaths, Comparison) {
  ast::Pass a_stmt(Loc{}, {});
  ast::Pass b_stmt(Loc{}, {});
  const Stmt* a = &a_stmt;
  const Stmt* b = &b_stmt;
  // A BranchNode holds a statement, a branch index and the path it hangs from, so a path is a
  // chain of shared nodes from the innermost outward.
  auto node = [](const Stmt* s, uint64_t i, BranchPath next) {
    return std::make_shared<const BranchNode>(BranchNode{s, i, std::move(next)});
  };
  // A default BranchPath is null and stands for the empty path.
  const BranchPath empty;
  const BranchPath outer = node(a, 0, nullptr);
  EXPECT_TRUE(same_branch_path(empty, empty));
  EXPECT_FALSE(same_branch_path(empty, outer));
  EXPECT_FALSE(same_branch_path(outer, node(a, 1, nullptr)));
  EXPECT_FALSE(same_branch_path(outer, node(b, 0, nullptr)));
  // Equal by value, not only by node identity.
  EXPECT_TRUE(same_branch_path(outer, node(a, 0, nullptr)));
  // Paths compare node by node along their next links, so equal outer parts built separately still
  // match.
  EXPECT_TRUE(same_branch_path(node(b, 2, outer), node(b, 2, node(a, 0, nullptr))));
  EXPECT_FALSE(same_branch_path(node(b, 2, outer), node(b, 2, node(a, 1, nullptr))));
  // A path and its own tail differ in length and so differ.
  EXPECT_FALSE(same_branch_path(node(b, 2, outer), outer));
}

TEST(Names, DummyAndExempt) {
  // Leading underscores followed by ASCII letters, digits or inner underscores count; a trailing
  // underscore, a dunder, a non-ASCII letter or a hyphen does not.
  for (std::string_view n : {"_", "__", "___", "_x", "__y2", "_1", "_a_b"}) EXPECT_TRUE(is_dummy_name(n)) << n;
  for (std::string_view n : {"", "x", "_x_", "__init__", "x_", "_é", "_x-"}) EXPECT_FALSE(is_dummy_name(n)) << n;
  for (std::string_view n : {"__tracebackhide__", "__traceback_info__", "__traceback_supplement__",
                             "__debuggerskip__", "_tmp"}) {
    EXPECT_TRUE(is_unused_local_exempt(n)) << n;
  }
  // Exemption is by exact name, so a near neighbour of the traceback names is not exempt.
  EXPECT_FALSE(is_unused_local_exempt("__traceback__"));
}

TEST(Imports, SubmoduleAndSamePackage) {
  // Builds an Import binding with the bound name, the dotted qualified name, and whether it came
  // from a from-import.
  auto import = [](std::string_view name, std::string qualified, bool from = false) {
    CompatBinding b;
    b.kind = CompatBindingKind::Import;
    b.name = name;
    b.qualified_name = std::move(qualified);
    b.from_import = from;
    return b;
  };
  EXPECT_TRUE(is_submodule_import(import("os", "os.path")));
  // The bound name must be the first segment of the dotted qualified name.
  EXPECT_FALSE(is_submodule_import(import("p", "os.path")));
  EXPECT_FALSE(is_submodule_import(import("os", "os")));
  EXPECT_FALSE(is_submodule_import(import("os", "os.path", true)));
  EXPECT_TRUE(is_same_package_import(import("os", "os.path"), import("os", "os")));
  EXPECT_TRUE(is_same_package_import(import("os", "os"), import("os", "os.path")));
  // Two plain imports of the same module are not same-package imports; at least one side must be a
  // submodule import.
  EXPECT_FALSE(is_same_package_import(import("os", "os"), import("os", "os")));
  EXPECT_FALSE(is_same_package_import(import("a", "a.b"), import("c", "a.c")));
  // A default binding is not an Import, so it never pairs with an import.
  CompatBinding assignment;
  assignment.name = "os";
  EXPECT_FALSE(is_same_package_import(import("os", "os.path"), assignment));
}

}  // namespace
}  // namespace qm
