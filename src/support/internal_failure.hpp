#pragma once
// The one exception type of the system: a broken invariant. Errors that input can
// cause are values (std::expected); this is thrown only where the code itself is
// wrong, so that the fault surfaces as a clear failure instead of undefined
// behaviour.

#include <cstddef>
#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qm {

class InternalFailure : public std::runtime_error {
 public:
  explicit InternalFailure(const std::string& message) : std::runtime_error(message) {}
};

// Throws InternalFailure with the message and the place of the call.
[[noreturn]] void internal_failure(std::string_view message,
                                   std::source_location where = std::source_location::current());

// Checks an invariant; a false condition is an internal failure.
inline void ensure(bool condition, std::string_view message,
                   std::source_location where = std::source_location::current()) {
  if (!condition) [[unlikely]] internal_failure(message, where);
}

// Checked element access: an index out of range is an internal failure.
template <class Container>
decltype(auto) at_checked(Container&& c, std::size_t index,
                          std::source_location where = std::source_location::current()) {
  if (index >= std::size(c)) [[unlikely]] {
    internal_failure("index " + std::to_string(index) + " out of range (size " +
                         std::to_string(std::size(c)) + ")",
                     where);
  }
  return c[index];
}

}  // namespace qm
