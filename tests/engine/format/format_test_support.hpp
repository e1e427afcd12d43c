#pragma once
// Helpers of the formatter tests: the grammar tier of a test, and the
// normalised text of an input.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "../../deep_forms.hpp"
#include "support/grammar_version.hpp"
#include "engine/format/format_source.hpp"
#include "engine/format/layout.hpp"
#include "engine/format/relayout.hpp"

namespace qm::test {

// Sets GRAMMAR_MINOR_VERSION for as long as it lives.
class MinorVersion {
 public:
  explicit MinorVersion(std::uint32_t minor) : saved_(GRAMMAR_MINOR_VERSION.load()) { GRAMMAR_MINOR_VERSION = minor; }
  ~MinorVersion() { GRAMMAR_MINOR_VERSION = saved_; }
  MinorVersion(const MinorVersion&) = delete;
  MinorVersion& operator=(const MinorVersion&) = delete;

 private:
  std::uint32_t saved_;
};

// The text of an outcome, or "<refused: message>" / "<failed line N: message>".
inline std::string outcome_text(const FormatResult& r) {
  if (auto* f = std::get_if<Formatted>(&r)) return f->text;
  if (auto* refused = std::get_if<Refused>(&r)) return "<refused: " + refused->message + ">";
  const auto& failed = std::get<Failed>(r);
  return "<failed line " + std::to_string(failed.line) + ": " + failed.message + ">";
}

// The normalised text, or "<refused: message>" / "<failed line N: message>".
inline std::string layout_of(std::string_view text) { return outcome_text(normalize_layout(text)); }

// The formatted text at a width, or the outcome's message as layout_of gives it.
inline std::string format_of(std::string_view text, std::optional<std::uint64_t> width, bool hug = false) {
  return outcome_text(format_source(text, width, hug));
}

// The segments of the first logical line of a token text (no parse needed),
// as the statement re-layout cuts them; none when it would leave it alone.
inline std::vector<Segment> segments_of(std::string_view text) {
  auto tokens = tokenize_for_format(text);
  EXPECT_TRUE(tokens.has_value()) << text;
  if (!tokens) return {};
  std::vector<FormatToken> line;
  for (const FormatToken& t : tokens->tokens) {
    line.push_back(t);
    if (t.kind == TokenKind::Newline) break;
  }
  return build_segments(line, tokens->lines).value_or(std::vector<Segment>{});
}

// A chain of links: text(n) has n links, the i-th written `before` i `after`,
// joined by `separator` after `head`, then `tail`: x = f(arg_0)(arg_1)...,
// x = a.m_0(v, w).m_1(v, w)...
struct ChainForm {
  const char* name;
  std::string_view head, separator, before, after, tail;

  std::string text(std::size_t n) const {
    std::string out(head);
    for (std::size_t i = 0; i < n; ++i) {
      out += separator;
      out += before;
      out += std::to_string(i);
      out += after;
    }
    return out + std::string(tail) + "\n";
  }
};

// Input and output pairs checked by the interpreter of 3.`minor` as the
// standard library is (tools/format_safety/safety.py): every output compiles,
// has its input's ast.dump and its STRING and COMMENT tokens, and with
// `same_lines` every node on its input's lines. Outputs that begin with "<"
// (outcomes other than a text) are left out.
inline void expect_interpreter_accepts(std::uint32_t minor, std::string_view folder,
                                       const std::vector<std::pair<std::string_view, std::string_view>>& pairs,
                                       bool same_lines = false) {
  const auto dir = std::filesystem::path(QM_BINARY_DIR) / folder / std::to_string(minor);
  std::filesystem::create_directories(dir);
  std::ofstream in(dir / "in.bundle", std::ios::binary);
  std::ofstream out(dir / "out.bundle", std::ios::binary);
  int index = 0;
  for (const auto& [input, output] : pairs) {
    if (output.starts_with("<")) continue;
    const std::string name = "case" + std::to_string(index++);
    in << input.size() << ' ' << name << '\n' << input;
    out << output.size() << " changed " << name << '\n' << output;
  }
  in.close();
  out.close();
  const std::string command = std::string(QM_PYREF) + " --minor " + std::to_string(minor) + " " + QM_SOURCE_DIR +
                              "/tools/format_safety/safety.py check " + (same_lines ? "--same-lines " : "") +
                              (dir / "in.bundle").string() + " " + (dir / "out.bundle").string();
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace qm::test
