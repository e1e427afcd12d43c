#include "module/result_conversion.hpp"

#include <cstring>
#include <limits>
#include <unordered_map>

#include "module/call_support.hpp"
#include "support/internal_failure.hpp"

namespace qm::py {

namespace {

// The sizes of the texts of a packed entry, and the mark, in place of a size,
// of a text that an earlier entry holds: the path of the entry before, or the
// message of the entry whose index follows.
using TextSize = uint32_t;
constexpr TextSize REPEATED = std::numeric_limits<TextSize>::max();

void put_number(char*& out, uint64_t value) {
  std::memcpy(out, &value, sizeof value);
  out += sizeof value;
}

void put_size(char*& out, TextSize size) {
  std::memcpy(out, &size, sizeof size);
  out += sizeof size;
}

void put_text(char*& out, std::string_view text) {
  put_size(out, static_cast<TextSize>(text.size()));
  std::memcpy(out, text.data(), text.size());
  out += text.size();
}

template <class T>
T get(const char*& in) {
  T value;
  std::memcpy(&value, in, sizeof value);
  in += sizeof value;
  return value;
}

std::string_view get_text(const char*& in, TextSize size) {
  const std::string_view text(in, size);
  in += size;
  return text;
}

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
  PyObject* list_of(const PackedResult& result) {
    if (result.is_none()) return Py_NewRef(Py_None);
    Ref list(created(PyList_New(static_cast<Py_ssize_t>(result.size()))));
    Ref path;
    PackedResult::Reader reader(result);
    for (std::size_t i = 0; i < result.size(); ++i) {
      const PackedResult::Entry e = reader.next();
      if (e.path) path = Ref(created(unicode_of(*e.path)));
      Ref made;
      PyObject* message = e.message_of
                              ? PyTuple_GetItem(PyList_GetItem(list.get(), *e.message_of), 5)
                              : (made = Ref(created(unicode_of(e.message)))).get();
      Ref large_line, large_column;
      PyObject* tuple = created(PyTuple_Pack(6, path.get(), number(e.line, large_line),
                                             number(e.column, large_column), codes_.get(e.code),
                                             severities_.get(e.severity), message));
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

PackedResult::PackedResult(const std::vector<Diagnostic>& diagnostics) : none_(false), size_(diagnostics.size()) {
  ensure(diagnostics.size() < REPEATED, "too many diagnostics to pack");
  // A message that an earlier entry of the file has is packed as that entry's
  // index: the conversion then shares its str.
  std::vector<TextSize> message_of(diagnostics.size(), REPEATED);
  std::unordered_map<std::string_view, TextSize> first_with;
  first_with.reserve(diagnostics.size());
  constexpr std::size_t fixed = 2 * sizeof(uint64_t) + 4 * sizeof(TextSize);
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < diagnostics.size(); ++i) {
    const Diagnostic& d = diagnostics[i];
    ensure(d.path.size() < REPEATED && d.code.size() < REPEATED && d.severity.size() < REPEATED &&
               d.message.size() < REPEATED,
           "a diagnostic text too long to pack");
    bytes += fixed + d.code.size() + d.severity.size();
    if (i == 0 || d.path != diagnostics[i - 1].path) bytes += d.path.size();
    const auto [first, added] = first_with.emplace(d.message, static_cast<TextSize>(i));
    if (added) {
      bytes += d.message.size();
    } else {
      message_of[i] = first->second;
      bytes += sizeof(TextSize);
    }
  }
  bytes_.reserve(bytes);
  char* out = bytes_.data();
  for (std::size_t i = 0; i < diagnostics.size(); ++i) {
    const Diagnostic& d = diagnostics[i];
    if (i == 0 || d.path != diagnostics[i - 1].path) {
      put_text(out, d.path);
    } else {
      put_size(out, REPEATED);
    }
    put_number(out, d.line);
    put_number(out, d.column);
    put_text(out, d.code);
    put_text(out, d.severity);
    if (message_of[i] == REPEATED) {
      put_text(out, d.message);
    } else {
      put_size(out, REPEATED);
      put_size(out, message_of[i]);
    }
  }
  bytes_.set_size_unchecked(bytes);
}

PackedResult PackedResult::of(const FileResult& result) { return result ? PackedResult(*result) : PackedResult(); }

PackedResult::Entry PackedResult::Reader::next() {
  Entry e;
  const auto path_size = get<TextSize>(in_);
  if (path_size != REPEATED) e.path = get_text(in_, path_size);
  e.line = get<uint64_t>(in_);
  e.column = get<uint64_t>(in_);
  e.code = get_text(in_, get<TextSize>(in_));
  e.severity = get_text(in_, get<TextSize>(in_));
  const auto message_size = get<TextSize>(in_);
  if (message_size == REPEATED) {
    e.message_of = get<TextSize>(in_);
  } else {
    e.message = get_text(in_, message_size);
  }
  return e;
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
    return ResultConverter().list_of(PackedResult::of(result));
  } catch (const NotCreated&) {
    return nullptr;
  }
}

PyObject* file_results_to_python(std::vector<PackedResult>&& results) {
  try {
    ResultConverter converter;
    Ref list(created(PyList_New(static_cast<Py_ssize_t>(results.size()))));
    for (std::size_t i = 0; i < results.size(); ++i) {
      PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), converter.list_of(results[i]));
      results[i] = PackedResult();
    }
    return list.release();
  } catch (const NotCreated&) {
    return nullptr;
  }
}

}  // namespace qm::py
