/*
 * Builds an internal failure's message, including where it was raised, and throws it.
 */
#include "support/internal_failure.hpp"

#include <fmt/format.h>

namespace qm {

void internal_failure(std::string_view message, std::source_location where) {
  std::string_view file = where.file_name();
  // Keeps the path from its last "src/": ".../x/src/support/a.cpp" becomes "src/support/a.cpp".
  if (auto slash = file.rfind("/src/"); slash != std::string_view::npos) file.remove_prefix(slash + 1);
  throw InternalFailure(fmt::format("internal failure: {} ({}:{})", message, file, where.line()));
}

}  // namespace qm
