#include "module/call_support.hpp"

#include "support/internal_failure.hpp"

namespace qm::py {

namespace {

PyObject* internal_failure_type = nullptr;

// A Python object the interpreter could not create is an internal failure.
PyObject* created(PyObject* object) {
  if (object == nullptr) internal_failure("the interpreter could not create a result object");
  return object;
}

PyObject* diagnostic_to_tuple(const Diagnostic& d) {
  return created(Py_BuildValue("(NKKNNN)", created(unicode_of(d.path)),
                               static_cast<unsigned long long>(d.line),
                               static_cast<unsigned long long>(d.column), created(unicode_of(d.code)),
                               created(unicode_of(d.severity)), created(unicode_of(d.message))));
}

}  // namespace

bool create_internal_failure_type() {
  if (internal_failure_type == nullptr) {
    internal_failure_type =
        PyErr_NewExceptionWithDoc("quillmarsh_core.InternalFailure",
                                  "A broken invariant inside the native core.", PyExc_BaseException, nullptr);
  }
  return internal_failure_type != nullptr;
}

void raise_internal_failure(const std::string& message) {
  PyErr_SetString(internal_failure_type, message.empty() ? "panic from Tern code" : message.c_str());
}

PyObject* unicode_of(std::string_view text) {
  return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
}

PyObject* file_result_to_python(const FileResult& result) {
  if (!result) return Py_NewRef(Py_None);
  Ref list(created(PyList_New(static_cast<Py_ssize_t>(result->size()))));
  for (std::size_t i = 0; i < result->size(); ++i) {
    PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), diagnostic_to_tuple((*result)[i]));
  }
  return list.release();
}

PyObject* file_results_to_python(const std::vector<FileResult>& results) {
  try {
    Ref list(created(PyList_New(static_cast<Py_ssize_t>(results.size()))));
    for (std::size_t i = 0; i < results.size(); ++i) {
      PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), file_result_to_python(results[i]));
    }
    return list.release();
  } catch (const std::exception& e) {
    raise_internal_failure(e.what());
    return nullptr;
  }
}

void raise_os_error(std::string_view text) {
  Ref object(unicode_of(text));
  if (object) PyErr_SetObject(PyExc_OSError, object.get());
}

}  // namespace qm::py
