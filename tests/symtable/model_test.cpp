// The scope entry's symbol store (scan up to 8 symbols, index from the 9th),
// private-name mangling and the table's text form.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "build_table.hpp"

namespace {

using qm::ScopeEntry;
using qm::SymbolFlags;

// The first eight symbols are found by scanning and leave name_index empty; the ninth builds the
// index, with one nonzero slot per symbol (so 0 marks an empty slot), and later symbols keep being
// indexed.
TEST(ScopeEntry, LookupScansThenIndexesFromTheNinthSymbol) {
  ScopeEntry s;
  for (int i = 0; i < 8; ++i) s.set_symbol_flags("n" + std::to_string(i), SymbolFlags::Use);
  EXPECT_TRUE(s.name_index.empty());
  EXPECT_EQ(s.lookup("n7"), 7u);
  s.set_symbol_flags("n8", SymbolFlags::DefLocal);
  EXPECT_EQ(std::count_if(s.name_index.begin(), s.name_index.end(), [](auto slot) { return slot != 0; }), 9);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(s.lookup("n" + std::to_string(i)), std::size_t(i));
  s.set_symbol_flags("n9", SymbolFlags::DefLocal);
  EXPECT_EQ(s.lookup("n9"), 9u);
  EXPECT_EQ(s.lookup("n10"), std::nullopt);
  // A name that was never set reads as flags 0, not an error.
  EXPECT_EQ(s.symbol_flags("absent"), 0u);
}

// Setting a name again replaces its flags outright, so "a" ends with DefLocal alone, keeps
// position 0, and is not duplicated.
TEST(ScopeEntry, SettingAnExistingSymbolKeepsItsPlace) {
  ScopeEntry s;
  s.set_symbol_flags("a", SymbolFlags::Use);
  s.set_symbol_flags("b", SymbolFlags::Use);
  s.set_symbol_flags("a", SymbolFlags::DefLocal);
  ASSERT_EQ(s.names.size(), 2u);
  EXPECT_EQ(s.lookup("a"), 0u);
  EXPECT_EQ(s.symbol_flags("a"), SymbolFlags::DefLocal);
}

// Removal shifts later positions down: n6 moves from 6 to 4 once n0 and n5 are gone, and the index
// is updated to match.
TEST(ScopeEntry, RemovingSymbolsKeepsOrderAndIndex) {
  ScopeEntry s;
  for (int i = 0; i < 12; ++i) s.set_symbol_flags("n" + std::to_string(i), SymbolFlags::Use);
  s.remove_symbols([](std::string_view n) { return n == "n0" || n == "n5"; });
  ASSERT_EQ(s.names.size(), 10u);
  EXPECT_EQ(s.lookup("n1"), 0u);
  EXPECT_EQ(s.lookup("n6"), 4u);
  EXPECT_EQ(s.lookup("n5"), std::nullopt);
  // Comparison is by string, so "n10" and "n11" sort below "n2" and survive; four names remain, at
  // or below the scan limit, so the index is dropped.
  s.remove_symbols([](std::string_view n) { return n > "n2"; });
  ASSERT_EQ(s.names.size(), 4u);  // n1 n2 n10 n11
  EXPECT_TRUE(s.name_index.empty());
  EXPECT_EQ(s.lookup("n2"), 1u);
  EXPECT_EQ(s.lookup("n11"), 3u);
}

// Leading underscores of the class name are stripped before prefixing, so "__C" gives "_C__x"; a
// class made only of underscores, dunder names, a bare "__", dotted names and names without two
// leading underscores are all left unchanged.
TEST(Mangling, PrivateNamesOnly) {
  struct Case {
    const char* cls;
    const char* name;
    const char* stored;
  } cases[] = {
      {"C", "__x", "_C__x"},       {"_Foo", "__bar", "_Foo__bar"}, {"__C", "__x", "_C__x"},
      {"__", "__x", "__x"},        {"C", "__x__", "__x__"},        {"C", "__", "__"},
      {"C", "__a.b", "__a.b"},     {"C", "_x", "_x"},              {"C", "x", "x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qm::mangle_private_name(qm::SmallStr(c.cls), c.name), c.stored) << c.cls << " " << c.name;
  }
  EXPECT_EQ(qm::mangle_private_name(std::nullopt, "__x"), "__x");
}

// An empty module still has its module scope, and its text form is a single line.
TEST(TableText, EmptyModule) {
  auto r = qm_test::build_table("", 12);
  ASSERT_TRUE(r.table);
  ASSERT_EQ(r.table->scopes.size(), 1u);
  EXPECT_EQ(qm::symbol_table_text(*r.table), "Module top 0\n");
}

}  // namespace
