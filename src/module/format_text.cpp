/*
 * Implements the format_text module function. It binds and converts the five arguments while
 * holding the lock, then releases the lock and runs format_document on a separately started
 * analysis thread. The outcome becomes a str, or None when the text cannot be formatted. A failure
 * to start the thread raises OSError, and guarded turns any other exception into a Python error.
 */
#include "module/format_text.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "engine/lib/analysis_thread.hpp"
#include "engine/notebook/format_document.hpp"
#include "module/call_support.hpp"
#include "module/conversion.hpp"
#include "module/result_conversion.hpp"

namespace qm::py {

namespace {

constexpr std::array<const char*, 5> FORMAT_TEXT_PARAMETERS = {"text", "path", "width", "hug", "notebook"};
// Only text and path are required. width, hug and notebook may be left out.
constexpr Signature FORMAT_TEXT{"format_text", FORMAT_TEXT_PARAMETERS, 2};

// None, like an unfilled parameter, is no width.
std::optional<std::optional<uint64_t>> width_of(PyObject* object) {
  // The outer optional is empty only on error. An empty inner optional means no width was given.
  if (object == nullptr || object == Py_None) return std::optional<uint64_t>();
  std::optional<uint64_t> width = unsigned_of(object);
  if (!width) return std::nullopt;
  return width;
}

// An unfilled flag is False.
std::optional<bool> flag_or_false(const char* name, PyObject* object) {
  if (object == nullptr) return false;
  return convert_parameter(name, object, flag_of);
}

}  // namespace

PyObject* format_text(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    // Value-initialised to nullptr. bind_arguments resets the slots anyway.
    std::array<PyObject*, 5> bound{};
    if (!bind_arguments(FORMAT_TEXT, args, nargs, kwnames, bound)) return nullptr;
    // The texts are read in place: the calling thread holds the objects and
    // waits while the analysis thread reads them.
    const std::optional<std::string_view> text = convert_parameter("text", bound[0], text_of);
    if (!text) return nullptr;
    const std::optional<std::string_view> path = convert_parameter("path", bound[1], text_of);
    if (!path) return nullptr;
    const std::optional<std::optional<uint64_t>> width = convert_parameter("width", bound[2], width_of);
    if (!width) return nullptr;
    const std::optional<bool> hug = flag_or_false("hug", bound[3]);
    if (!hug) return nullptr;
    const std::optional<bool> notebook = flag_or_false("notebook", bound[4]);
    if (!notebook) return nullptr;

    // There are two layers: the expected fails when the thread cannot start, and the inner
    // optional is empty when the document cannot be formatted.
    const std::expected<std::optional<std::string>, ThreadStartError> formatted = without_lock([&] {
      return run_analysis_thread([&] { return format_document(*notebook, *text, *path, *width, *hug); });
    });
    if (!formatted) {
      raise_thread_start_error(formatted.error());
      return nullptr;
    }
    // A new reference to None, as the calling convention requires of every non-error return.
    if (!*formatted) return Py_NewRef(Py_None);
    return result_text(**formatted);
  });
}

}  // namespace qm::py
