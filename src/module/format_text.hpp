#pragma once
// The module function format_text: plain text or a notebook's JSON formatted
// on the analysis thread, or None when it cannot be formatted.

#include "module/python_api.hpp"

namespace qm::py {

// The method record's docstring: text signature, "--", then the documentation.
inline constexpr const char* FORMAT_TEXT_DOC =
    "format_text(text, path, width=None, hug=False, notebook=False)\n--\n\n"
    "Format decoded source (or notebook JSON when `notebook`), or None when\n"
    "it cannot be formatted (the caller then reports the Python engine's\n"
    "exact refusal).";

// format_text(text, path, width=None, hug=False, notebook=False), fast call
// with keyword names.
PyObject* format_text(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);

}  // namespace qm::py
