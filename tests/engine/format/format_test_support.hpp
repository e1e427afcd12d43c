#pragma once
// Helpers of the formatter tests: the grammar tier of a test, and the
// normalised text of an input.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>

#include "support/grammar_version.hpp"
#include "engine/format/layout.hpp"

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

// The normalised text, or "<refused: message>" / "<failed line N: message>".
inline std::string layout_of(std::string_view text) {
  FormatResult r = normalize_layout(text);
  if (auto* f = std::get_if<Formatted>(&r)) return f->text;
  if (auto* refused = std::get_if<Refused>(&r)) return "<refused: " + refused->message + ">";
  const auto& failed = std::get<Failed>(r);
  return "<failed line " + std::to_string(failed.line) + ": " + failed.message + ">";
}

}  // namespace qm::test
