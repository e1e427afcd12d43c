// The deepest trees the parser accepts (chains built by loops, unary and
// power chains) are dumped without exhausting the stack, on a thread with the
// system's 64 MiB stack, and the dump holds every level.

#include <gtest/gtest.h>

#include <string>

#include "support/stack_thread.hpp"
#include "parser/ast/dump.hpp"
#include "parser/grammar/depth_bounds.hpp"
#include "parser/grammar/parse.hpp"

namespace qm {
namespace {

struct Case {
  const char* name;
  std::string source;
  std::string_view node;  // the node text repeated once per level
};

std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

std::size_t count(const std::string& text, std::string_view part) {
  std::size_t n = 0;
  for (auto i = text.find(part); i != std::string::npos; i = text.find(part, i + 1)) ++n;
  return n;
}

// Near each tier's bounds: the chains of trailers and operators near its tree
// bound, the unary chains near the interpreter's parser stack.
TEST(DeepDump, ChainsAtTheDepthLimit) {
  for (std::uint32_t minor : {12u, 13u, 14u}) {
    const std::size_t n = max_nesting_depth(tier_for_minor(minor)) - 100;
    const std::size_t unary =
        std::min<std::size_t>(n, interpreter_stack::LIMIT - interpreter_stack::STATEMENT - 100);
    const Case cases[] = {
        {"additions", "1" + repeat("+1", n) + "\n", "BinOp("},
        {"attributes", "a" + repeat(".b", n) + "\n", "Attribute("},
        {"calls", "f" + repeat("()", n) + "\n", "Call("},
        {"subscripts", "a" + repeat("[0]", n) + "\n", "Subscript("},
        {"negations", repeat("-", unary) + "1\n", "UnaryOp("},
        {"nots", repeat("not ", unary) + "x\n", "UnaryOp("},
    };
    for (const Case& c : cases) {
      bool parsed = false;
      std::size_t found = 0;
      ASSERT_TRUE(run_with_stack(ANALYSIS_STACK_BYTES, [&] {
        GRAMMAR_MINOR_VERSION.store(minor);
        auto module = parse_module_body(c.source);
        if (module) {
          parsed = true;
          found = count(dump_module(*module), c.node);
        }
      }));
      ASSERT_TRUE(parsed) << c.name << " at 3." << minor;
      EXPECT_EQ(found, c.node == std::string_view("UnaryOp(") ? unary : n) << c.name << " at 3." << minor;
    }
  }
}

}  // namespace
}  // namespace qm
