#pragma once
// Where a test's expected finding sits: the nth occurrence (from 1) of an
// anchor text in a source, as its line (from 1) and the byte range of the
// line before it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qm::test {

struct AnchorPlace {
  std::uint64_t line = 0;
  std::string_view before;  // the anchor's line up to the anchor
};

inline std::optional<AnchorPlace> find_anchor(std::string_view source, std::string_view anchor, int nth = 1) {
  std::size_t at = source.find(anchor);
  for (int i = 1; i < nth && at != std::string_view::npos; ++i) at = source.find(anchor, at + 1);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t newline = source.rfind('\n', at);
  const std::size_t line_start = newline == std::string_view::npos ? 0 : newline + 1;
  const auto line = static_cast<std::uint64_t>(std::count(source.begin(), source.begin() + at, '\n') + 1);
  return AnchorPlace{line, source.substr(line_start, at - line_start)};
}

}  // namespace qm::test
