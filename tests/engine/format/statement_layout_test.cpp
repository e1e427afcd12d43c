// The statement layout against its rule read literally: every bracket pair of
// a range tried in turn, its head and tail laid out again the same way. The two
// must choose the same lines on generated statements of every shape (calls,
// methods, subscripts, empty and doubled brackets, wide strings) with and
// without hug, as block headers or not. Then the layout's work on chains of n
// and 4n links, counted in layout steps.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "engine/format/format_tokens.hpp"
#include "engine/format/line_measures.hpp"
#include "engine/format/relayout.hpp"
#include "engine/format/statement_layout.hpp"
#include "format_test_support.hpp"

namespace qm {
namespace {

using test::ChainForm;
using test::MinorVersion;
using test::segments_of;

// The layout as its rule is written: the candidates of every pair, heads and
// tails recursively, memoised by range. Contents of brackets are laid out by
// split_at_delimiters as in the system.
class LiteralLayout {
 public:
  explicit LiteralLayout(LayoutContext& context) : context_(context) {}

  std::optional<Lines> lay_out(std::size_t start, std::size_t end, const std::string& indent, bool header) {
    const auto key = std::make_tuple(indent, start, end, header);
    if (auto found = memo_.find(key); found != memo_.end()) return found->second;
    std::optional<Lines> result;
    const std::string flat = indent + joined(start, end);
    if (char_count(flat) <= context_.width) {
      result = Lines{flat};
    } else {
      auto pairs = outermost_bracket_pairs(context_.segments.subspan(start, end - start));
      std::erase_if(pairs, [](const auto& p) { return p.second <= p.first + 1; });
      if (context_.hug) {
        for (auto& p : pairs) p = hug_narrow(context_, start, end, p.first, p.second);
      }
      if (!header) std::ranges::reverse(pairs);
      std::string body_indent = indent + "    ";
      if (context_.hug && header) body_indent += "    ";
      std::optional<Lines> fewest;
      std::optional<Lines> narrowest;
      for (const auto& [open, close] : pairs) {
        Lines candidate = lay_out(start, start + open + 1, indent, header)
                              .value_or(Lines{indent + joined(start, start + open + 1)});
        const Lines body = split_at_delimiters(context_, start + open + 1, start + close, body_indent);
        const std::string tail = joined(start + close, end);
        candidate.insert(candidate.end(), body.begin(), body.end());
        if (context_.hug && char_count(body.back()) + char_count(tail) <= context_.width) {
          candidate.back() += tail;
        } else {
          const Lines rest = lay_out(start + close, end, indent, header).value_or(Lines{indent + tail});
          candidate.insert(candidate.end(), rest.begin(), rest.end());
        }
        const std::uint64_t width = max_line_width(candidate);
        if (width <= context_.width && (!fewest || candidate.size() < fewest->size())) fewest = candidate;
        if (!narrowest || width < max_line_width(*narrowest)) narrowest = candidate;
      }
      if (fewest) {
        result = fewest;
      } else if (narrowest && max_line_width(*narrowest) < char_count(flat)) {
        result = narrowest;
      }
    }
    memo_.emplace(key, result);
    return result;
  }

 private:
  std::string joined(std::size_t start, std::size_t end) {
    return join_segments(context_.segments.subspan(start, end - start));
  }

  LayoutContext& context_;
  std::map<std::tuple<std::string, std::size_t, std::size_t, bool>, std::optional<Lines>> memo_;
};

// Statements with runs of bracket pairs: chains of calls, methods and
// subscripts, empty pairs, pairs holding one pair (which hug narrows), wide
// strings that fit nowhere, nested chains and operators between the links.
class Statements {
 public:
  explicit Statements(std::uint32_t seed) : random_(seed) {}

  std::string make(std::size_t links, bool header) {
    return (header ? "if " : "x = ") + chain(links, 0) + (header ? ":\n" : "\n");
  }

 private:
  std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

  std::string name() { return std::string(1 + below(below(4) == 0 ? 14 : 6), static_cast<char>('a' + below(6))); }

  std::string item(int depth) {
    switch (below(8)) {
      case 0: return "'" + std::string(below(3) == 0 ? 30 + below(20) : 1 + below(8), 's') + "'";
      case 1:
        if (depth < 2) return chain(1 + below(3), depth + 1);
        return name();
      case 2: return "*" + name();
      default: return name();
    }
  }

  std::string items(int depth) {
    std::string out;
    const std::size_t n = below(4);
    for (std::size_t i = 0; i < n; ++i) out += (i ? ", " : "") + item(depth);
    if (n > 0 && below(5) == 0) out += ",";
    return out;
  }

  std::string chain(std::size_t links, int depth) {
    std::string out = name();
    for (std::size_t i = 0; i < links; ++i) {
      switch (below(7)) {
        case 0: out += "." + name() + "(" + items(depth) + ")"; break;
        case 1: out += "(" + items(depth) + ")"; break;
        case 2: out += "[" + items(depth) + "]"; break;
        case 3: out += " + " + name() + "(" + items(depth) + ")"; break;
        case 4: out += below(2) ? "()" : "." + name(); break;
        case 5: out += "((" + items(depth) + "))"; break;
        default: out += "." + name() + "(" + item(depth) + ")"; break;
      }
    }
    return out;
  }

  std::mt19937 random_;
};

TEST(StatementLayout, ChoosesAsTheRuleReads) {
  MinorVersion version(12);
  Statements statements(20240611);
  std::mt19937 random(7);
  auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  int laid_out = 0;
  for (int n = 0; n < 20000; ++n) {
    const bool header = below(2) == 0;
    const bool hug = below(2) == 0;
    const std::uint64_t width = 10 + below(100);
    const std::string indent(4 * below(2), ' ');
    const std::string text = statements.make(1 + below(n % 6 ? 7 : 12), header);
    const auto segments = segments_of(text);
    ASSERT_FALSE(segments.empty()) << text;
    LayoutContext fast{segments, width, hug, {}};
    LayoutContext literal_context{segments, width, hug, {}};
    LiteralLayout literal(literal_context);
    const auto expected = literal.lay_out(0, segments.size(), indent, header);
    const auto where = [&] {
      return "width " + std::to_string(width) + (hug ? " hug" : "") + (header ? " header" : "") + " indent " +
             std::to_string(indent.size()) + ": " + text;
    };
    std::optional<Lines> got;
    ASSERT_NO_THROW(got = layout_statement(fast, 0, segments.size(), indent, header)) << where();
    ASSERT_EQ(got, expected) << where();
    laid_out += expected.has_value() && expected->size() > 1;
  }
  EXPECT_GT(laid_out, 3000);  // most statements are opened up
}

// The layout's counted work on chains of n and 4n links grows about as the
// chain: every link is wrapped under the width, none left over.
TEST(StatementLayout, ChainWorkGrowsLinearly) {
  MinorVersion version(12);
  const std::string wide = "m(\"" + std::string(120, 's') + "_";
  const ChainForm forms[] = {
      {"methods with arguments", "x = q", ".", "filter_", "(alpha, beta)", ""},
      {"calls", "x = f", "", "(arg_", ")", ""},
      {"subscripts", "x = a", "", "[key_", "]", ""},
      {"methods in a header", "for row in q", ".", "filter_", "(alpha, beta)", ":"},
      {"calls in brackets", "x = [f", "", "(arg_", ")", "]"},
      {"wide strings", "x = q", ".", wide, "\")", ""},
  };
  constexpr std::size_t N = 150;
  for (const ChainForm& f : forms) {
    for (std::uint64_t width : {40u, 88u, 200u}) {
      for (bool hug : {false, true}) {
        std::uint64_t work[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
          const std::size_t n = k == 0 ? N : 4 * N;
          const auto segments = segments_of(f.text(n));
          const bool header = segments.front().text == "for";
          LayoutContext context{segments, width, hug, {}};
          const auto lines = layout_statement(context, 0, segments.size(), "", header);
          ASSERT_TRUE(lines.has_value()) << f.name << " " << n << " width " << width;
          EXPECT_GT(lines->size(), 1u) << f.name;
          if (f.before.size() < 20) {
            for (const std::string& line : *lines) EXPECT_LE(char_count(line), width) << f.name << ": " << line;
          }
          work[k] = context.work;
        }
        // Linear work gives 4 times as much; quadratic would give 16.
        EXPECT_LT(work[1], 5 * work[0]) << f.name << " width " << width << (hug ? " hug: " : ": ") << work[0]
                                        << " then " << work[1];
      }
    }
  }
}

}  // namespace
}  // namespace qm
