#pragma once
// Line ends made uniform, for the passes (formatter, docstring rules) that work
// on text with "\n" as the only line end.

#include <string>
#include <string_view>

namespace qm {

// Every "\r\n", then every remaining "\r", becomes "\n".
std::string normalize_newlines(std::string_view text);

}  // namespace qm
