#pragma once
// Helpers of the correctness-check tests: parse a program at a tier and list
// its findings as "CODE line:col" (col the 0-based byte column), sorted, with
// exact repeats dropped as the lint road drops them; and the expected form
// of a finding given by the text it is anchored at.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "../../anchor_place.hpp"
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
  auto m = std::move(p).parse_module();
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
  const std::optional<AnchorPlace> place = find_anchor(source, anchor, nth);
  if (!place) return "anchor not found: " + std::string(anchor);
  Loc loc;
  loc.line = static_cast<std::uint32_t>(place->line);
  loc.col = static_cast<std::uint32_t>(place->before.size());
  return position_text(code, loc);
}

}  // namespace qm::test
