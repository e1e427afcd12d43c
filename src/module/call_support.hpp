#pragma once
// What every function body of the module shares: the internal-failure
// exception, running native work without the interpreter lock, converting a
// parameter with its note, and turning diagnostics into Python results.

#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/source/diagnostic.hpp"
#include "module/conversion.hpp"
#include "module/python_api.hpp"

namespace qm::py {

// The exception of an internal failure: derived from BaseException so that no
// `except Exception` in the caller swallows a broken invariant. Created once
// per process by create_internal_failure_type (false with the error set when
// the interpreter refuses).
bool create_internal_failure_type();
void raise_internal_failure(const std::string& message);

// Runs `work` with the interpreter lock released; an exception that leaves it
// comes back as `failure` (its message) with the lock held again and nothing
// returned.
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

PyObject* unicode_of(std::string_view text);

// Nothing (the file goes back to the Python package), or the diagnostics.
using FileResult = std::optional<std::vector<Diagnostic>>;

// A Python object the interpreter could not create is an internal failure
// (thrown).
PyObject* created(PyObject* object);

// Turns results into None or lists of (path, line, column, code, severity,
// message) tuples. The diagnostics of one file share the str of its path, and
// all share one str per code and severity: with the interpreter lock held,
// this conversion is the part of a batch that no worker can take over, and
// object creation is most of its cost.
class DiagnosticConverter {
 public:
  PyObject* list_of(const FileResult& result);

 private:
  // A new reference to the one str of a code or a severity.
  PyObject* shared_text(std::string_view value);

  std::map<std::string, Ref, std::less<>> shared_;
};

PyObject* file_result_to_python(const FileResult& result);

// The list of a batch's results in input order; an internal failure while
// building it is raised as such.
PyObject* file_results_to_python(const std::vector<FileResult>& results);

// Raises OSError with the text as its only argument.
void raise_os_error(std::string_view text);

}  // namespace qm::py
