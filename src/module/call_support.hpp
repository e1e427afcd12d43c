#pragma once
// What every function body of the module shares: the internal-failure
// exception, the guard that turns whatever C++ throws into a Python error,
// running native work without the interpreter lock, and converting a
// parameter with its note.

#include <cxxabi.h>

#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/lib/analysis_thread.hpp"
#include "module/conversion.hpp"
#include "module/python_api.hpp"

namespace qm::py {

// The exception of an internal failure: derived from BaseException so that no
// `except Exception` in the caller swallows a broken invariant. Created once
// per process by create_internal_failure_type (false with the error set when
// the interpreter refuses).
bool create_internal_failure_type();
// Raises it with the failure's message, and writes the message to standard
// error as the short report of the failure.
void raise_internal_failure(const std::string& message);

// The body of `guarded`, whose exceptions it turns into Python errors.
template <class Body>
PyObject* guarded_body(Body& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::length_error&) {
    PyErr_NoMemory();
  } catch (const std::exception& e) {
    raise_internal_failure(e.what());
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (...) {
    raise_internal_failure("");
  }
  return nullptr;
}

// Gives back the memory the call took beyond the block pool's reserve, with
// the lock released while there is any.
void give_back_after_call();

// Runs the body of a module function, which returns a new reference or null
// with the Python error set, then gives back the memory the call took. No C++
// exception leaves: an allocation that failed raises MemoryError, as the
// interpreter's own containers do, and any other exception the internal
// failure. The forced unwind of a thread that the interpreter ends goes on.
template <class Body>
PyObject* guarded(Body&& body) {
  PyObject* result = guarded_body(body);
  give_back_after_call();
  return result;
}

// Runs `work` with the interpreter lock released. An exception that leaves
// `work` is rethrown once the lock is held again.
template <class Work>
std::invoke_result_t<Work&> without_lock(Work&& work) {
  using Result = std::invoke_result_t<Work&>;
  std::optional<Result> result;
  std::exception_ptr thrown;
  PyThreadState* state = PyEval_SaveThread();
  try {
    result.emplace(work());
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (...) {
    thrown = std::current_exception();
  }
  PyEval_RestoreThread(state);
  if (thrown) std::rethrow_exception(thrown);
  return std::move(*result);
}

// Converts one argument; a refusal gets the parameter's note.
template <class Convert>
auto convert_parameter(const char* name, PyObject* object, Convert convert) {
  auto value = convert(object);
  if (!value) add_parameter_note(name);
  return value;
}

PyObject* unicode_of(std::string_view text);

// Raises OSError with the text as its only argument.
void raise_os_error(std::string_view text);

// Raises what every function raises when an analysis thread or a pool worker
// cannot be started: an ordinary OSError (thread_start_message), which an
// `except Exception` catches, rather than the internal failure.
void raise_thread_start_error(const ThreadStartError& error);

}  // namespace qm::py
