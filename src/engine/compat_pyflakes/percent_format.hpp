#pragma once
// F501 to F509: a str or bytes constant on the left of "%" read as a
// printf-style format and compared with what the right operand supplies.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <unordered_set>

#include "engine/compat_pyflakes/pyflakes_checker.hpp"

namespace qm {

// What a format asks for: the distinct mapping keys, the placeholders without
// a key plus one per "*" width or precision, and whether any "*" was seen.
struct PercentFormatSummary {
  std::unordered_set<std::u32string> named;
  uint64_t positional = 0;
  bool star = false;
};

// Why a format cannot be read: an incomplete placeholder (error text set), or
// an unsupported conversion character (error text empty).
struct PercentFormatError {
  std::string_view error;
  char32_t conversion = 0;
};

// One left-to-right pass over the format's code points; the first fault ends it.
std::expected<PercentFormatSummary, PercentFormatError> parse_percent_format(std::u32string_view format);

// The checks of one "left % right" expression; nothing unless left is a str or
// bytes constant. Every finding is positioned at the expression.
void check_percent_format(PyflakesChecker& checker, const ast::BinOp& binop);

}  // namespace qm
