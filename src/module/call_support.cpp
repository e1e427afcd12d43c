#include "module/call_support.hpp"

#include <cstdio>
#include <cstring>

#include "support/internal_failure.hpp"

namespace qm::py {

namespace {

PyObject* internal_failure_type = nullptr;

// A Python object the interpreter could not create for want of memory: its
// MemoryError is the call's error.
struct NotCreated {};

// Any other refusal is an internal failure.
PyObject* created(PyObject* object) {
  if (object != nullptr) return object;
  if (PyErr_ExceptionMatches(PyExc_MemoryError)) throw NotCreated{};
  PyErr_Clear();
  internal_failure("the interpreter could not create a result object");
}

// The str of each short text seen (a code, a severity): a text of up to 8
// bytes is found by its bytes as one number, in a small table of them.
class ShortTexts {
 public:
  // A borrowed str, alive as long as the table.
  PyObject* get(std::string_view value) {
    if (value.size() > sizeof(uint64_t) || used_ * 2 >= SLOTS) return long_text(value);
    const uint64_t bytes = packed(value);
    const uint64_t key = bytes * 0x9E3779B97F4A7C15u + value.size();
    for (std::size_t i = key >> 58;; i = (i + 1) % SLOTS) {
      Slot& slot = slots_[i];
      if (slot.text) {
        if (slot.bytes == bytes && slot.size == value.size()) return slot.text.get();
        continue;
      }
      slot = {bytes, value.size(), Ref(created(unicode_of(value)))};
      ++used_;
      return slot.text.get();
    }
  }

 private:
  static constexpr std::size_t SLOTS = 64;

  // The bytes of a text of at most 8 bytes as one number; with the size, it
  // tells the text (two loads that overlap, or three single bytes).
  static uint64_t packed(std::string_view value) {
    const auto* p = reinterpret_cast<const unsigned char*>(value.data());
    const std::size_t n = value.size();
    if (n >= 4) {
      uint32_t first = 0, last = 0;
      std::memcpy(&first, p, 4);
      std::memcpy(&last, p + n - 4, 4);
      return first | uint64_t{last} << 32;
    }
    if (n == 0) return 0;
    return p[0] | uint64_t{p[n / 2]} << 8 | uint64_t{p[n - 1]} << 16;
  }

  PyObject* long_text(std::string_view value) {
    for (const auto& [text, object] : long_) {
      if (text == value) return object.get();
    }
    long_.emplace_back(std::string(value), Ref(created(unicode_of(value))));
    return long_.back().second.get();
  }

  struct Slot {
    uint64_t bytes = 0;
    std::size_t size = 0;
    Ref text;
  };
  Slot slots_[SLOTS];
  std::size_t used_ = 0;
  std::vector<std::pair<std::string, Ref>> long_;
};

// Builds the results of one call. The diagnostics of one file share the str
// of its path; all share one str per code and per severity, and one int per
// line or column number below SHARED_NUMBERS. Each tuple is built
// with its items at hand, in one call. With the interpreter lock held, this
// conversion is the part of a batch that no worker can take over, and object
// creation (with the page faults of the interpreter's fresh memory) is most of
// its cost.
class ResultConverter {
 public:
  ResultConverter() = default;
  ResultConverter(const ResultConverter&) = delete;
  ResultConverter& operator=(const ResultConverter&) = delete;
  ~ResultConverter() {
    for (PyObject* number : numbers_) Py_XDECREF(number);
  }

  // None, or a new list of the file's tuples.
  PyObject* list_of(const FileResult& result) {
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
      Ref message(created(unicode_of(d.message)));
      Ref large_line, large_column;
      PyObject* tuple = created(PyTuple_Pack(6, path.get(), number(d.line, large_line),
                                             number(d.column, large_column), codes_.get(d.code),
                                             severities_.get(d.severity), message.get()));
      PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), tuple);
    }
    return list.release();
  }

 private:
  static constexpr uint64_t SHARED_NUMBERS = 1 << 16;

  // A borrowed int of the value: a shared one, or one that `large` owns.
  PyObject* number(uint64_t value, Ref& large) {
    if (value >= SHARED_NUMBERS) {
      large = Ref(created(PyLong_FromUnsignedLongLong(value)));
      return large.get();
    }
    if (value >= numbers_.size()) numbers_.resize(value + 1, nullptr);
    if (numbers_[value] == nullptr) numbers_[value] = created(PyLong_FromUnsignedLongLong(value));
    return numbers_[value];
  }

  std::vector<PyObject*> numbers_;
  ShortTexts codes_;
  ShortTexts severities_;
};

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
  const char* text = message.empty() ? "panic from Tern code" : message.c_str();
  std::fprintf(stderr, "%s\n", text);
  PyErr_SetString(internal_failure_type, text);
}

PyObject* unicode_of(std::string_view text) {
  return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
}

PyObject* result_text(std::string_view text) {
  try {
    return created(unicode_of(text));
  } catch (const NotCreated&) {
    return nullptr;
  }
}

PyObject* file_result_to_python(const FileResult& result) {
  try {
    return ResultConverter().list_of(result);
  } catch (const NotCreated&) {
    return nullptr;
  }
}

PyObject* file_results_to_python(std::vector<FileResult>&& results) {
  try {
    ResultConverter converter;
    Ref list(created(PyList_New(static_cast<Py_ssize_t>(results.size()))));
    for (std::size_t i = 0; i < results.size(); ++i) {
      PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), converter.list_of(results[i]));
      FileResult().swap(results[i]);
    }
    return list.release();
  } catch (const NotCreated&) {
    return nullptr;
  }
}

void raise_os_error(std::string_view text) {
  Ref object(unicode_of(text));
  if (object) PyErr_SetObject(PyExc_OSError, object.get());
}

}  // namespace qm::py
