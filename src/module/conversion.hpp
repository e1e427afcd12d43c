#pragma once
// Binding a call's arguments to the parameters of a module function, and
// turning the bound Python objects into native values. Every function returns
// false (or an empty optional) with the Python error set when it refuses.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/settings.hpp"
#include "module/python_api.hpp"

namespace qm::py {

// One function's parameters: their names in order, and how many of the first
// ones are required (the rest have defaults).
struct Signature {
  std::string_view function;
  std::span<const char* const> names;
  std::size_t required;
};

// Binds the fast-call arguments (positional values, then the values of the
// keyword names) to `bound`, one borrowed object or nullptr (unfilled) per
// parameter. Raises CPython's TypeError texts for surplus, unknown, repeated
// and missing arguments.
bool bind_arguments(const Signature& signature, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                    std::span<PyObject*> bound);

// Raises TypeError "'{type}' object is not an instance of '{expected}'" (or
// "'None' is not an instance of '{expected}'" for None).
void raise_downcast_error(PyObject* object, std::string_view expected);

// Adds the note "while processing '{name}'" to the exception being raised.
void add_parameter_note(std::string_view name);

// A str (or subclass) as its UTF-8 text, read in place: valid as long as the
// object lives.
std::optional<std::string_view> text_of(PyObject* object);
// A bytes object (or subclass) as its contents, read in place.
std::optional<std::string_view> bytes_of(PyObject* object);
// An int, or an object with __index__, as an unsigned 64-bit value.
std::optional<uint64_t> unsigned_of(PyObject* object);
// The iterator over a sequence other than a str, with its length as a size hint
// (0 when the length cannot be asked). A str and an object that is no sequence
// are refused as text lists refuse them. A length that raises MemoryError, or
// a BaseException that is no Exception (KeyboardInterrupt, SystemExit), raises
// it; any other error of the length is dropped with the hint.
Ref sequence_iterator(PyObject* object, std::size_t& size_hint);
// The most items a size hint reserves room for. A length only hints: it may
// overstate (range(10**12), a __len__ that lies), so beyond this the list of
// converted items grows with the items actually seen.
inline constexpr std::size_t MAX_HINTED_ITEMS = 4096;
// Exactly True or False, or a numpy bool through its type's __bool__.
std::optional<bool> flag_of(PyObject* object);
// A sequence other than a str whose items are all str, as owned texts.
std::optional<std::vector<std::string>> text_list_of(PyObject* object);
// The seven attributes of a Settings object, read and converted in order.
std::optional<Settings> settings_of(PyObject* object);

}  // namespace qm::py
