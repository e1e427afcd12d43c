// The names of `__all__` in a package's `__init__.py` may be the package's own
// modules and sub-packages: they are looked for beside the file, by metadata
// only, and never outside the package's folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/compat_scope/scope_model.hpp"
#include "scope_test_support.hpp"

namespace qm::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

class PackageProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::path(QM_BINARY_DIR) / "compat_scope_probe" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(root);
    fs::create_directories(root / "pkg" / "subdir");
    fs::create_directories(root / "outdir");
    std::ofstream(root / "pkg" / "sub.py") << "\n";
    std::ofstream(root / "outside.py") << "\n";
    // A directory named like a module file is not a module file.
    fs::create_directories(root / "pkg" / "fake.py");
  }
  void TearDown() override { fs::remove_all(root); }

  // The F822 messages, sorted.
  std::vector<std::string> reported(const std::string& file) {
    std::vector<std::string> names;
    for (const LintFinding& f : scope_findings(source, (root / "pkg" / file).string())) {
      if (f.code == "F822") names.push_back(f.message);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path root;
  const std::string source =
      "__all__ = ['sub', 'subdir', 'missing', 'fake', '../outside', '../outdir', '../../etc/passwd', '/etc',\n"
      "           '..', '.', '', 'subdir\\x00', 'sub\\x00.py']\n";
};

TEST_F(PackageProbe, InitFileFindsModulesAndPackagesBesideIt) {
  EXPECT_EQ(reported("__init__.py"),
            sorted({
                "Undefined name `` in `__all__`.", "Undefined name `.` in `__all__`.",
                "Undefined name `..` in `__all__`.", "Undefined name `../../etc/passwd` in `__all__`.",
                "Undefined name `../outdir` in `__all__`.", "Undefined name `../outside` in `__all__`.",
                "Undefined name `/etc` in `__all__`.", "Undefined name `fake` in `__all__`.",
                "Undefined name `missing` in `__all__`.", "Undefined name `sub\0.py` in `__all__`."s,
                "Undefined name `subdir\0` in `__all__`."s}));
}

TEST_F(PackageProbe, OtherFilesNeverProbe) {
  EXPECT_EQ(reported("module.py").size(), 13u);
  EXPECT_EQ(reported("x__init__.py").size(), 13u);
}

TEST_F(PackageProbe, BareFileNameProbesTheCurrentDirectory) {
  const fs::path before = fs::current_path();
  fs::current_path(root / "pkg");
  std::vector<std::string> names;
  for (const LintFinding& f : scope_findings("__all__ = ['sub', 'subdir', 'missing']\n", "__init__.py")) {
    names.push_back(f.message);
  }
  fs::current_path(before);
  EXPECT_EQ(names, (std::vector<std::string>{"Undefined name `missing` in `__all__`."}));
  // A path that ends in a separator names no file: nothing is probed.
  EXPECT_EQ(scope_findings("__all__ = ['sub']\n", (root / "pkg").string() + "/").size(), 1u);
  EXPECT_EQ(scope_findings("__all__ = ['sub']\n", (root / "pkg" / "__init__.py").string()).size(), 0u);
}

TEST(PackageProbeNames, UnsafeNamesNeverReachTheFileSystem) {
  // Each of these would exist if it were joined to the folder.
  const std::string folder = fs::path(QM_SOURCE_DIR).string();
  EXPECT_TRUE(package_member_exists(folder, "src"));
  for (std::string_view name : std::initializer_list<std::string_view>{"", ".", "..", "/etc", "../src", "src/engine", "src\\engine",
                                std::string_view("src\0", 4), "/"}) {
    EXPECT_FALSE(package_member_exists(folder, name)) << name;
  }
  EXPECT_FALSE(package_member_exists(std::string_view("/\0", 2), "etc"));
}

}  // namespace
}  // namespace qm::test
