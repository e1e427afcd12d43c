#include "module/call_support.hpp"

#include "support/internal_failure.hpp"

namespace qm::py {

namespace {

PyObject* internal_failure_type = nullptr;

}  // namespace

PyObject* created(PyObject* object) {
  if (object == nullptr) internal_failure("the interpreter could not create a result object");
  return object;
}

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

PyObject* DiagnosticConverter::list_of(const FileResult& result) {
  if (!result) return Py_NewRef(Py_None);
  Ref list(created(PyList_New(static_cast<Py_ssize_t>(result->size()))));
  Ref path;
  std::string_view path_text;
  for (std::size_t i = 0; i < result->size(); ++i) {
    const Diagnostic& d = (*result)[i];
    if (!path || d.path != path_text) {
      path = Ref(created(unicode_of(d.path)));
      path_text = d.path;
    }
    Ref tuple(created(PyTuple_New(6)));
    PyTuple_SetItem(tuple.get(), 0, Py_NewRef(path.get()));
    PyTuple_SetItem(tuple.get(), 1, created(PyLong_FromUnsignedLongLong(d.line)));
    PyTuple_SetItem(tuple.get(), 2, created(PyLong_FromUnsignedLongLong(d.column)));
    PyTuple_SetItem(tuple.get(), 3, shared_text(d.code));
    PyTuple_SetItem(tuple.get(), 4, shared_text(d.severity));
    PyTuple_SetItem(tuple.get(), 5, created(unicode_of(d.message)));
    PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), tuple.release());
  }
  return list.release();
}

PyObject* DiagnosticConverter::shared_text(std::string_view value) {
  auto found = shared_.find(value);
  if (found == shared_.end()) {
    Ref text(created(unicode_of(value)));
    found = shared_.emplace(std::string(value), std::move(text)).first;
  }
  return Py_NewRef(found->second.get());
}

PyObject* file_result_to_python(const FileResult& result) { return DiagnosticConverter().list_of(result); }

PyObject* file_results_to_python(const std::vector<FileResult>& results) {
  try {
    DiagnosticConverter converter;
    Ref list(created(PyList_New(static_cast<Py_ssize_t>(results.size()))));
    for (std::size_t i = 0; i < results.size(); ++i) {
      PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), converter.list_of(results[i]));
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
