#pragma once
// What every module function's body uses around its analysis: the note on a
// refused argument, the interpreter lock released for the native work, and the
// internal failure raised in Python.

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "module/conversion.hpp"
#include "module/python_api.hpp"

namespace qm::py {

// Raises the module's internal-failure exception (derived from BaseException)
// with `message`, or "panic from Tern code" when it is empty.
void raise_internal_failure(const std::string& message);

// Runs `work` with the interpreter lock released; an exception that leaves it
// comes back with the lock held again, as its message in `failure`.
template <class Work>
std::optional<std::invoke_result_t<Work&>> without_lock(Work&& work, std::string& failure) {
  std::optional<std::invoke_result_t<Work&>> result;
  PyThreadState* state = PyEval_SaveThread();
  try {
    result.emplace(work());
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "";
  }
  PyEval_RestoreThread(state);
  return result;
}

// Converts one argument; a refusal gets the parameter's note.
template <class Convert>
auto convert_parameter(const char* name, PyObject* object, Convert convert) {
  auto value = convert(object);
  if (!value) add_parameter_note(name);
  return value;
}

inline PyObject* unicode_of(std::string_view text) {
  return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
}

}  // namespace qm::py
