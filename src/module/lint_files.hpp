#pragma once
// The module function lint_files: (path, bytes) snapshots linted in parallel by
// the lint road, None for each file that does not compile.

#include "module/python_api.hpp"

namespace qm::py {

inline constexpr const char* LINT_FILES_DOC =
    "lint_files(snapshots, select, ignore, jobs=0)\n--\n\n"
    "Lint (path, bytes) snapshots in parallel (`jobs` threads, 0 = one per\n"
    "core). A file that does not compile gives None, so the caller can take\n"
    "CPython's exact refusal from the Python engine.";

PyObject* lint_files(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);

}  // namespace qm::py
