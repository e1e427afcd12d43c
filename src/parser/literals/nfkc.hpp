#pragma once
// NFKC normalisation of identifiers (PEP 3131), with the Unicode 15.0 tables at
// every grammar tier.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qm {

// The result of normalize_identifier: either the input itself (borrowed; the
// caller keeps the input alive) or a new owned text.
class NormalizedIdentifier {
 public:
  explicit NormalizedIdentifier(std::string_view borrowed) : borrowed_(borrowed) {}
  explicit NormalizedIdentifier(std::string owned) : owned_(std::move(owned)) {}

  std::string_view str() const { return owned_ ? std::string_view(*owned_) : borrowed_; }
  bool is_borrowed() const { return !owned_.has_value(); }

 private:
  std::string_view borrowed_;
  std::optional<std::string> owned_;
};

// The NFKC form of a UTF-8 text; the input itself when it is all ASCII or
// already normal.
NormalizedIdentifier normalize_identifier(std::string_view text);

// The canonical combining class of a code point, 0 to 254.
std::uint8_t combining_class(char32_t cp);

// Sorts a run of code points in place, stably, by combining class.
void reorder_combining_marks(std::span<char32_t> run);

}  // namespace qm
