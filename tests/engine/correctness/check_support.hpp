#pragma once
// Helpers of the correctness-check tests: parse a program at a tier and list
// its findings as "CODE line:col" (col the 0-based byte column), sorted, with
// exact repeats dropped as the lint road drops them; and the expected form
// of a finding given by the text it is anchored at.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/correctness/correctness.hpp"
#include "parser/grammar/parser.hpp"

namespace qm::test {

inline std::string position_text(std::string_view code, const Loc& loc) {
  return std::string(code) + " " + std::to_string(loc.line) + ":" + std::to_string(loc.col);
}

// The findings of the whole module, or {"parse error"} when it does not parse.
inline std::vector<std::string> findings_of(const std::string& source, GrammarTier tier,
                                            bool with_messages = false) {
  Parser p = Parser::create(source, tier);
  auto m = p.parse_module();
  if (!m) return {"parse error: " + m.error().message};
  std::vector<std::string> out;
  for (const CorrectnessFinding& f : check_module_correctness(m->body))
    out.push_back(position_text(f.code, f.loc) + (with_messages ? " " + f.message : ""));
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// "CODE line:col" of the nth occurrence (from 1) of `anchor` in `source`.
inline std::string expected_at(const std::string& source, std::string_view code, std::string_view anchor,
                               int nth = 1) {
  std::size_t at = source.find(anchor);
  for (int i = 1; i < nth && at != std::string::npos; ++i) at = source.find(anchor, at + 1);
  if (at == std::string::npos) return "anchor not found: " + std::string(anchor);
  const std::size_t line_start = source.rfind('\n', at) == std::string::npos ? 0 : source.rfind('\n', at) + 1;
  Loc loc;
  loc.line = static_cast<std::uint32_t>(std::count(source.begin(), source.begin() + at, '\n') + 1);
  loc.col = static_cast<std::uint32_t>(at - line_start);
  return position_text(code, loc);
}

}  // namespace qm::test
