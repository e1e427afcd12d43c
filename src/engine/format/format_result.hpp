#pragma once
// The outcome of a formatting step: the formatted text, a refusal with a fixed
// message (the text is left as it was), or a failure with the message and line
// of a syntax, compile-time or lexical error met on the way.

#include <cstdint>
#include <string>
#include <variant>

namespace qm {

struct Formatted {
  std::string text;
  friend bool operator==(const Formatted&, const Formatted&) = default;
};

struct Refused {
  std::string message;
  friend bool operator==(const Refused&, const Refused&) = default;
};

struct Failed {
  std::string message;
  std::uint32_t line = 0;  // 1-based
  friend bool operator==(const Failed&, const Failed&) = default;
};

using FormatResult = std::variant<Formatted, Refused, Failed>;

}  // namespace qm
