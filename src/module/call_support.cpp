/*
 * Keeps the process-wide internal-failure exception type and the raising helpers that module
 * functions share, along with the step that hands a call's surplus memory back while the
 * interpreter lock is released.
 */
#include "module/call_support.hpp"

#include <cstdio>

namespace qm::py {

namespace {

PyObject* internal_failure_type = nullptr;

}  // namespace

bool create_internal_failure_type() {
  // The type is created only on the first call. Later calls keep the existing object, so running
  // the module again reuses one type.
  if (internal_failure_type == nullptr) {
    internal_failure_type =
        PyErr_NewExceptionWithDoc("quillmarsh_core.InternalFailure",
                                  "A broken invariant inside the native core.", PyExc_BaseException, nullptr);
  }
  return internal_failure_type != nullptr;
}

void raise_internal_failure(const std::string& message) {
  // An empty message, which guarded_body passes for an exception outside std::exception, is
  // replaced by a fixed default text.
  const char* text = message.empty() ? "panic from Tern code" : message.c_str();
  std::fprintf(stderr, "%s\n", text);
  // Before the type exists (early in the module's execution), the
  // interpreter's own error for a fault of an extension.
  PyErr_SetString(internal_failure_type != nullptr ? internal_failure_type : PyExc_SystemError, text);
}

PyObject* unicode_of(std::string_view text) {
  return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
}

void give_back_after_call() {
  if (!call_memory_to_give_back()) return;
  // The lock is dropped only when there is memory to return, so that other Python threads can run
  // while it is given back.
  PyThreadState* state = PyEval_SaveThread();
  give_back_call_memory();
  PyEval_RestoreThread(state);
}

void raise_os_error(std::string_view text) {
  Ref object(unicode_of(text));
  // If the str cannot be built, the error from building it stays set in place of OSError.
  if (object) PyErr_SetObject(PyExc_OSError, object.get());
}

void raise_thread_start_error(const ThreadStartError& error) { raise_os_error(thread_start_message(error)); }

}  // namespace qm::py
