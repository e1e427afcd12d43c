// The extension module quillmarsh_core: its initialisation, its functions with
// their argument binding, and the conversion of the results back to Python.

#include <fmt/format.h>

#include <array>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "engine/lib/analysis_thread.hpp"
#include "engine/road/check_road.hpp"
#include "engine/source/decoding.hpp"
#include "module/call_support.hpp"
#include "module/conversion.hpp"
#include "module/format_text.hpp"
#include "module/input_files.hpp"
#include "module/lint_files.hpp"
#include "module/result_conversion.hpp"
#include "support/grammar_version.hpp"
#include "support/internal_failure.hpp"
#include "support/work_pool.hpp"

namespace qm::py {

namespace {

// Exported as __version__ by fill_module.
constexpr const char* VERSION = "0.5.1";
// Exported as the module attribute RULE_CONTRACT_VERSION.
constexpr long RULE_CONTRACT_VERSION = 5;

// A file the check road refused goes back to the Python package, whose
// quillmarsh.validation.compile_error_tuple compiles it with the interpreter:
// None leaves the file to the package's own engine, (line, column, message)
// becomes the single QX001 diagnostic.
std::optional<FileResult> resolve_compile_failure(std::string_view path, std::string_view raw,
                                                  CheckResult outcome, const Settings& settings) {
  // A successful outcome is returned as is; only a refused one goes on to the Python package
  // below.
  if (outcome) return FileResult(std::move(*outcome));
  // If decode_source yields no value, the Python side receives an empty text instead of the call
  // failing here.
  const std::string_view text = decode_source(raw).value_or(std::string_view());
  // The module is imported on every refused file, with the lock held; any failure leaves its
  // Python error set and returns nullopt.
  Ref module(PyImport_ImportModule("quillmarsh.validation"));
  if (!module) return std::nullopt;
  Ref function(PyObject_GetAttrString(module.get(), "compile_error_tuple"));
  if (!function) return std::nullopt;
  Ref text_object(unicode_of(text));
  if (!text_object) return std::nullopt;
  Ref path_object(unicode_of(path));
  if (!path_object) return std::nullopt;
  Ref answer(PyObject_CallFunctionObjArgs(function.get(), text_object.get(), path_object.get(), nullptr));
  if (!answer) return std::nullopt;
  // A FileResult with no value converts to None, which the check_source doc gives as: check this
  // file with the Python engine.
  if (answer.get() == Py_None) return FileResult();
  if (!PyTuple_Check(answer.get())) {
    raise_downcast_error(answer.get(), "tuple");
    return std::nullopt;
  }
  const Py_ssize_t length = PyTuple_Size(answer.get());
  if (length != 3) {
    PyErr_SetString(PyExc_ValueError,
                    fmt::format("expected tuple of length 3, but got tuple of length {}", length).c_str());
    return std::nullopt;
  }
  const std::optional<uint64_t> line = unsigned_of(PyTuple_GetItem(answer.get(), 0));
  if (!line) return std::nullopt;
  const std::optional<uint64_t> column = unsigned_of(PyTuple_GetItem(answer.get(), 1));
  if (!column) return std::nullopt;
  const std::optional<std::string_view> message = text_of(PyTuple_GetItem(answer.get(), 2));
  if (!message) return std::nullopt;
  std::vector<Diagnostic> diagnostics;
  // When QX001 is not selected the result is an empty list, not None: the file counts as checked,
  // with nothing to report, and is not handed to the Python engine.
  if (is_rule_selected(settings, "QX001")) {
    diagnostics.push_back(make_diagnostic(path, *line, *column, "QX001", std::string(*message)));
  }
  return FileResult(std::move(diagnostics));
}

constexpr std::array<const char*, 3> CHECK_SOURCE_PARAMETERS = {"path", "raw", "settings"};
// All three parameters are required.
constexpr Signature CHECK_SOURCE{"check_source", CHECK_SOURCE_PARAMETERS, 3};

PyObject* check_source(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    std::array<PyObject*, 3> bound{};
    if (!bind_arguments(CHECK_SOURCE, args, nargs, kwnames, bound)) return nullptr;
    const std::optional<std::string_view> path = convert_parameter("path", bound[0], text_of);
    if (!path) return nullptr;
    const std::optional<std::string_view> raw = convert_parameter("raw", bound[1], bytes_of);
    if (!raw) return nullptr;
    const std::optional<Settings> settings = settings_of(bound[2]);
    if (!settings) return nullptr;
    // The check runs on an analysis thread while the lock is released; the calling thread waits
    // for its result.
    std::expected<CheckResult, ThreadStartError> outcome =
        without_lock([&] { return run_analysis_thread([&] { return check_file_rules(*path, *raw, *settings); }); });
    if (!outcome) {
      raise_thread_start_error(outcome.error());
      return nullptr;
    }
    // Resolved only after the lock is back, because resolve_compile_failure calls into Python.
    const std::optional<FileResult> result = resolve_compile_failure(*path, *raw, std::move(*outcome), *settings);
    if (!result) return nullptr;
    return file_result_to_python(*result);
  });
}

constexpr std::array<const char*, 3> CHECK_FILES_PARAMETERS = {"paths", "settings", "jobs"};
// paths and settings are required; jobs may be left out.
constexpr Signature CHECK_FILES{"check_files", CHECK_FILES_PARAMETERS, 2};

PyObject* check_files(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    std::array<PyObject*, 3> bound{};
    if (!bind_arguments(CHECK_FILES, args, nargs, kwnames, bound)) return nullptr;
    const std::optional<std::vector<std::string>> paths = convert_parameter("paths", bound[0], text_list_of);
    if (!paths) return nullptr;
    // 0 when jobs is omitted, as in lint_files.
    std::optional<uint64_t> jobs = 0;
    if (bound[2] != nullptr) jobs = convert_parameter("jobs", bound[2], unsigned_of);
    if (!jobs) return nullptr;
    const std::optional<Settings> settings = settings_of(bound[1]);
    if (!settings) return nullptr;
    const std::size_t count = paths->size();

    // Every file is read whole, in input order, before anything is analysed,
    // with the lock held: the paths mean what they mean at the call.
    FileStore store;
    // Views returned by store.read, used until the lambda returns, through the pool and the
    // hand-back.
    std::vector<std::string_view> contents;
    contents.reserve(count);
    for (const std::string& path : *paths) {
      // The first unreadable file raises OSError with its path in front of the message, and
      // nothing is analysed.
      const std::expected<std::string_view, std::string> bytes = store.read(path);
      if (!bytes) {
        raise_os_error(fmt::format("{}: {}", path, bytes.error()));
        return nullptr;
      }
      contents.push_back(*bytes);
    }

    // The pool checks the files with the lock free. Each worker packs the
    // results of a file; a file the road refused keeps its outcome, for the
    // hand-back.
    std::vector<PackedResult> results(count);
    // Each worker writes only index i of results and refused, so the two vectors need no lock; a
    // refused outcome waits here because resolving it calls into Python.
    std::vector<std::optional<CheckResult>> refused(count);
    const std::expected<void, ThreadStartError> ran = without_lock([&] {
      return run_pool(
          count, *jobs,
          [&](std::size_t i) {
            // paths, contents and settings are shared by all workers and only read.
            CheckResult outcome = check_file_rules((*paths)[i], contents[i], *settings);
            if (outcome) {
              results[i] = PackedResult(*outcome);
            } else {
              refused[i].emplace(std::move(outcome));
            }
          },
          start_kept_analysis_worker);
    });
    if (!ran) {
      raise_thread_start_error(ran.error());
      return nullptr;
    }
    // The hand-back runs on this thread with the lock held, in input order; the first file that
    // fails to resolve ends the call with its error and drops every result.
    for (std::size_t i = 0; i < count; ++i) {
      if (!refused[i]) continue;
      const std::optional<FileResult> result =
          resolve_compile_failure((*paths)[i], contents[i], std::move(*refused[i]), *settings);
      if (!result) return nullptr;
      // A None FileResult from the package is packed as a None entry.
      results[i] = PackedResult::of(*result);
      // Frees the refused outcome at once instead of at the end of the call.
      refused[i].reset();
    }
    return file_results_to_python(std::move(results));
  });
}

// The functions take the fastcall signature, not PyCFunction's; the flags in FUNCTIONS tell the
// interpreter which one to use, and casting through void (*)(void) is the form compilers accept
// without a function-type-cast warning.
#define QM_FASTCALL(function) reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(function))

// There is no null sentinel: the table is never given to the module definition, and fill_module
// walks it with a range loop.
PyMethodDef FUNCTIONS[] = {
    {"check_source", QM_FASTCALL(check_source), METH_FASTCALL | METH_KEYWORDS,
     "check_source(path, raw, settings)\n--\n\n"
     "Check one file's bytes; `settings` is a quillmarsh.models.Settings.\n"
     "None means: check this file with the Python engine (see `finish`)."},
    {"check_files", QM_FASTCALL(check_files), METH_FASTCALL | METH_KEYWORDS,
     "check_files(paths, settings, jobs=0)\n--\n\n"
     "Read and check many files in parallel (`jobs` threads, 0 = one per\n"
     "core); an unreadable file raises OSError."},
    {"lint_files", QM_FASTCALL(lint_files), METH_FASTCALL | METH_KEYWORDS, LINT_FILES_DOC},
    {"format_text", QM_FASTCALL(format_text), METH_FASTCALL | METH_KEYWORDS, FORMAT_TEXT_DOC},
};

// Appends `name` to the module's __all__ (created on first use) and sets the
// attribute; takes over `value`.
bool add_exported(PyObject* module, const char* name, PyObject* value) {
  // Owned at once so the value is released on every early return; a null value is a failed
  // creation whose Python error is left as the call's.
  Ref owned(value);
  if (!owned) return false;
  Ref all(PyObject_GetAttrString(module, "__all__"));
  // Only a missing attribute creates __all__; any other failure to read it is returned as an
  // error.
  if (!all) {
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return false;
    PyErr_Clear();
    all = Ref(PyList_New(0));
    if (!all || PyObject_SetAttrString(module, "__all__", all.get()) != 0) return false;
  }
  if (!PyList_Check(all.get())) {
    raise_downcast_error(all.get(), "list");
    return false;
  }
  Ref name_object(PyUnicode_FromString(name));
  if (!name_object) return false;
  if (PyList_Append(all.get(), name_object.get()) != 0) {
    PyErr_Clear();
    raise_internal_failure(std::string("could not append __name__ to __all__: ") + name);
    return false;
  }
  // The attribute is set only after the name is in __all__.
  return PyObject_SetAttrString(module, name, owned.get()) == 0;
}

int fill_module(PyObject* module) {
  if (!PyModule_Check(module)) {
    raise_downcast_error(module, "module");
    return -1;
  }
  // Created first, since later steps such as add_exported can raise an internal failure.
  if (!create_internal_failure_type()) return -1;
  Ref sys(PyImport_ImportModule("sys"));
  if (!sys) return -1;
  Ref version_info(PyObject_GetAttrString(sys.get(), "version_info"));
  if (!version_info) return -1;
  Ref minor_object(PyObject_GetAttrString(version_info.get(), "minor"));
  if (!minor_object) return -1;
  const std::optional<uint64_t> minor = unsigned_of(minor_object.get());
  if (!minor) return -1;
  // Checked before the narrowing to uint32_t below.
  if (*minor >= (uint64_t{1} << 32)) {
    PyErr_SetString(PyExc_OverflowError, "out of range integral type conversion attempted");
    return -1;
  }
  // Clamps the interpreter's minor version to the grammars the engine knows: 11 or 12 gives 12, 13
  // gives 13, 14 or 15 gives 14.
  const uint32_t grammar = *minor < 13 ? 12 : *minor == 13 ? 13 : 14;
  // Stored before any function is added, so no call made through this module can run before it.
  GRAMMAR_MINOR_VERSION.store(grammar, std::memory_order_relaxed);
  // For example the str "3.13" when the grammar is 13.
  if (!add_exported(module, "PYTHON_GRAMMAR", PyUnicode_FromFormat("3.%u", grammar))) return -1;
  Ref module_name(PyModule_GetNameObject(module));
  if (!module_name) return -1;
  for (PyMethodDef& def : FUNCTIONS) {
    // The module is each function's self and module_name its __module__; the static table outlives
    // the functions that point into it.
    Ref function(PyCFunction_NewEx(&def, module, module_name.get()));
    if (!function) return -1;
    // The exported name is the one the function reports, the entry's own name.
    Ref name(PyObject_GetAttrString(function.get(), "__name__"));
    if (!name) return -1;
    const std::optional<std::string_view> text = text_of(name.get());
    if (!text) return -1;
    // release hands the reference to add_exported, which releases it on failure too.
    if (!add_exported(module, std::string(*text).c_str(), function.release())) return -1;
  }
  if (!add_exported(module, "__version__", PyUnicode_FromString(VERSION))) return -1;
  if (!add_exported(module, "RULE_CONTRACT_VERSION", PyLong_FromLong(RULE_CONTRACT_VERSION))) return -1;
  return 0;
}

// The execution slot: fill_module, with no C++ exception let out.
int module_exec(PyObject* module) {
  // Py_None only marks success for guarded_body and is never returned to Python, so no reference
  // is taken.
  auto fill = [&]() -> PyObject* { return fill_module(module) == 0 ? Py_None : nullptr; };
  return guarded_body(fill) == nullptr ? -1 : 0;
}

// Multi-phase initialisation: the interpreter calls module_exec on the new module; the zeroed
// entry ends the slot list.
PyModuleDef_Slot SLOTS[] = {
    {Py_mod_exec, reinterpret_cast<void*>(module_exec)},
    {0, nullptr},
};

// No per-module state and no method table: every function and attribute is added by module_exec.
PyModuleDef MODULE = {
    PyModuleDef_HEAD_INIT, "quillmarsh_core", "", 0, nullptr, SLOTS, nullptr, nullptr, nullptr,
};

}  // namespace

}  // namespace qm::py

// Exported with default visibility so the interpreter can find it; it returns the definition, and
// the interpreter then runs the exec slot.
extern "C" __attribute__((visibility("default"))) PyObject* PyInit_quillmarsh_core() {
  return PyModuleDef_Init(&qm::py::MODULE);
}
