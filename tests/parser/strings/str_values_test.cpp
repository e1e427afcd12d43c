// The values of Str constants as the tree stores them: UTF-8, lone surrogates in
// their three-byte form (as Python's "surrogatepass" writes them, never paired
// up), copied into the tree's arena so that the tree outlives its source text.

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "parser/ast/dump.hpp"
#include "parser/grammar/parser.hpp"
#include "parser/literals/unicode.hpp"

namespace qm {
namespace {

// The Str values of the module's single expression statement: the constant
// itself, or the text pieces and interpolation texts of an f-string / t-string.
std::vector<std::string> str_values(const Module& m) {
  std::vector<std::string> out;
  EXPECT_EQ(m.body.size(), 1u);
  const Expr* e = m.body[0]->as<ast::ExprStmt>().value;
  auto add = [&](const Expr* v) {
    if (v->kind == ExprKind::Constant) out.emplace_back(v->as<ast::Constant>().value.str());
    if (v->kind == ExprKind::Interpolation) out.emplace_back(v->as<ast::Interpolation>().str.str());
  };
  if (e->kind == ExprKind::JoinedStr) {
    for (const Expr* v : e->as<ast::JoinedStr>().values) add(v);
  } else if (e->kind == ExprKind::TemplateStr) {
    for (const Expr* v : e->as<ast::TemplateStr>().values) add(v);
  } else {
    add(e);
  }
  return out;
}

struct StrCase {
  std::string_view source;
  std::vector<std::string> values;
};

TEST(StrValues, StoredAsUtf8) {
  const StrCase cases[] = {
      {"'plain'\n", {"plain"}},
      {"'caf\xC3\xA9 \xF0\x9F\x98\x80'\n", {"caf\xC3\xA9 \xF0\x9F\x98\x80"}},
      {"'a\\tb\\x41\\u00e9\\U0001F600\\N{BULLET}'\n", {"a\tbA\xC3\xA9\xF0\x9F\x98\x80\xE2\x80\xA2"}},
      // One-character escapes only, and a backslash before a line break.
      {"'a\\n\\\\\\'\\\"\\a\\b\\f\\r\\t\\v\\\nz'\n", {"a\n\\'\"\a\b\f\r\t\vz"}},
      // An unknown escape keeps its backslash.
      {"'\\d\\n'\n", {"\\d\n"}},
      // Lone surrogates, and two escapes that would pair up in UTF-16: each one
      // stays its own three-byte form.
      {"'\\ud800'\n", {"\xED\xA0\x80"}},
      {"'\\ud83d\\ude00'\n", {"\xED\xA0\xBD\xED\xB8\x80"}},
      {"r'\\ud800'\n", {"\\ud800"}},
      {"'''a\r\nb\rc'''\n", {"a\nb\nc"}},
      {"'ab' 'c\\n' u'd'\n", {"abc\nd"}},
      {"f'x{1}\\u00e9{2!r:>{3}}'\n", {"x", "\xC3\xA9"}},
      // A self-documenting field's text, taken from the source between the braces.
      {"f'{caf\xC3\xA9 = }'\n", {"caf\xC3\xA9 = "}},
  };
  for (const StrCase& c : cases) {
    Parser p = Parser::create(c.source, GrammarTier::Py312);
    auto m = p.parse_module();
    ASSERT_TRUE(m.has_value()) << c.source;
    EXPECT_EQ(str_values(*m), c.values) << c.source;
  }
  Parser t = Parser::create("t'{a = }{ b }'\n", GrammarTier::Py314);
  auto m = t.parse_module();
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(str_values(*m), (std::vector<std::string>{"a = ", "a", " b"}));
}

TEST(StrValues, CodePointsAndReprReadTheSurrogatesBack) {
  Parser p = Parser::create("'\\ud83d\\ude00\\U0001F600'\n", GrammarTier::Py312);
  auto m = p.parse_module();
  ASSERT_TRUE(m.has_value());
  const auto& value = m->body[0]->as<ast::ExprStmt>().value->as<ast::Constant>().value;
  EXPECT_EQ(utf8_to_code_points(value.str()), (std::u32string{0xD83D, 0xDE00, 0x1F600}));
  EXPECT_NE(dump_module(*m).find("'\\ud83d\\ude00\xF0\x9F\x98\x80'"), std::string::npos) << dump_module(*m);
}

TEST(StrValues, TreeOutlivesItsSourceAndCopiesOwnTheirText) {
  std::string source = "x = 'unescaped text that is long enough' + '\\tescaped'\n";
  Module m;
  {
    Parser p = Parser::create(source, GrammarTier::Py312);
    auto parsed = p.parse_module();
    ASSERT_TRUE(parsed.has_value());
    m = std::move(*parsed);
  }
  const std::string before = dump_module(m);
  source.assign(source.size(), '#');
  // Another parse on the thread reuses the workspace and released chunks.
  Parser other = Parser::create("y = 'other text, other bytes'\n", GrammarTier::Py312);
  ASSERT_TRUE(other.parse_module().has_value());
  EXPECT_EQ(dump_module(m), before);
  EXPECT_NE(before.find("'unescaped text that is long enough'"), std::string::npos);

  const auto& bin = m.body[0]->as<ast::Assign>().value->as<ast::BinOp>();
  ConstantValue copy = bin.left->as<ast::Constant>().value;
  EXPECT_FALSE(bin.left->as<ast::Constant>().value.owns_str_text());
  EXPECT_TRUE(copy.owns_str_text());
  EXPECT_EQ(copy, bin.left->as<ast::Constant>().value);
  m = Module();
  EXPECT_EQ(copy.str(), "unescaped text that is long enough");
}

}  // namespace
}  // namespace qm
