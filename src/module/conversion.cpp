/*
 * Maps a fast call's arguments onto a function's named parameters and converts the bound objects
 * into native values. Module functions call bind_arguments first, then pass each slot through
 * convert_parameter with one of the converters here: text_of, bytes_of, unsigned_of, flag_of,
 * text_list_of or settings_of. Each refusal leaves a Python exception set and returns false or an
 * empty optional. text_list_of builds on sequence_iterator and text_of, and settings_of composes
 * the scalar and list converters over seven attributes.
 */
#include "module/conversion.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace qm::py {

namespace {

// Joins names the way the TypeError texts list them. {a} gives "'a'", {a, b} gives "'a' and 'b'",
// and {a, b, c} gives "'a', 'b', and 'c'".
std::string quoted_list(std::span<const std::string_view> names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += names.size() > 2 ? ", " : " ";
    if (i > 0 && i + 1 == names.size()) out += "and ";
    out += fmt::format("'{}'", names[i]);
  }
  return out;
}

void raise_type_error(const std::string& text) { PyErr_SetString(PyExc_TypeError, text.c_str()); }

// The qualified name of an object's type, or "?" when the interpreter cannot
// give it.
std::string type_name(PyObject* object) {
  // Any failure of the lookup or the UTF-8 conversion is cleared, so an error message can still be
  // formed around "?".
  Ref name(PyType_GetQualName(Py_TYPE(object)));
  if (!name) {
    PyErr_Clear();
    return "?";
  }
  Py_ssize_t size = 0;
  const char* text = PyUnicode_AsUTF8AndSize(name.get(), &size);
  if (text == nullptr) {
    PyErr_Clear();
    return "?";
  }
  return std::string(text, static_cast<std::size_t>(size));
}

}  // namespace

bool bind_arguments(const Signature& signature, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                    std::span<PyObject*> bound) {
  const std::size_t count = signature.names.size();
  const std::size_t given = static_cast<std::size_t>(nargs);
  // Every slot starts unfilled, so a nullptr afterwards means the parameter was given neither
  // positionally nor by keyword.
  for (PyObject*& slot : bound) slot = nullptr;
  if (given > count) {
    const char* verb = given == 1 ? "was" : "were";
    // For format_text (required 2, count 5), six positionals give "format_text() takes from 2 to 5
    // positional arguments but 6 were given". "was" can only appear when the function takes no
    // parameters.
    if (signature.required == count) {
      raise_type_error(fmt::format("{}() takes {} positional arguments but {} {} given", signature.function,
                                   count, given, verb));
    } else {
      raise_type_error(fmt::format("{}() takes from {} to {} positional arguments but {} {} given",
                                   signature.function, signature.required, count, given, verb));
    }
    return false;
  }
  for (std::size_t i = 0; i < given; ++i) bound[i] = args[i];
  // A null kwnames means the call had no keyword arguments.
  const Py_ssize_t keywords = kwnames == nullptr ? 0 : PyTuple_Size(kwnames);
  for (Py_ssize_t k = 0; k < keywords; ++k) {
    PyObject* name = PyTuple_GetItem(kwnames, k);
    // PyTuple_GetItem has already set the error.
    if (name == nullptr) return false;
    // Compared as a str, so that a name with no UTF-8 form (a lone
    // surrogate) is only a name that matches no parameter.
    std::size_t index = 0;
    while (index < count && PyUnicode_CompareWithASCIIString(name, signature.names[index]) != 0) ++index;
    if (index == count) {
      const std::string function(signature.function);
      // The str object is formatted with %U, so a name with no UTF-8 form is still shown. The
      // function name is copied into a std::string because a string_view need not end in NUL.
      Ref message(PyUnicode_FromFormat("%s() got an unexpected keyword argument '%U'", function.c_str(), name));
      if (message) PyErr_SetObject(PyExc_TypeError, message.get());
      return false;
    }
    // The slot was filled earlier, by a positional argument or by an earlier keyword.
    if (bound[index] != nullptr) {
      raise_type_error(fmt::format("{}() got multiple values for argument '{}'", signature.function,
                                   signature.names[index]));
      return false;
    }
    // In a fast call, the keyword values follow the nargs positional values in args, in the order
    // of kwnames.
    bound[index] = args[nargs + k];
  }
  std::vector<std::string_view> missing;
  // Only the first `required` slots must be filled. Optional slots stay nullptr, and the caller
  // applies their defaults.
  for (std::size_t i = 0; i < signature.required; ++i) {
    if (bound[i] == nullptr) missing.push_back(signature.names[i]);
  }
  if (!missing.empty()) {
    raise_type_error(fmt::format("{}() missing {} required positional {}: {}", signature.function,
                                 missing.size(), missing.size() == 1 ? "argument" : "arguments",
                                 quoted_list(missing)));
    return false;
  }
  return true;
}

void raise_downcast_error(PyObject* object, std::string_view expected) {
  // None gets its own wording, without "object".
  if (object == Py_None) {
    raise_type_error(fmt::format("'None' is not an instance of '{}'", expected));
  } else {
    raise_type_error(fmt::format("'{}' object is not an instance of '{}'", type_name(object), expected));
  }
}

void add_parameter_note(std::string_view name) {
  // The exception is taken out of the error indicator, so that calling add_note runs with no error
  // pending. When nothing is raised, there is nothing to annotate.
  PyObject* raised = PyErr_GetRaisedException();
  if (raised == nullptr) return;
  const std::string note = fmt::format("while processing '{}'", name);
  Ref result(PyObject_CallMethod(raised, "add_note", "s", note.c_str()));
  // A failed add_note is dropped, and the original exception is restored without its note.
  if (!result) PyErr_Clear();
  PyErr_SetRaisedException(raised);
}

std::optional<std::string_view> text_of(PyObject* object) {
  if (!PyUnicode_Check(object)) {
    raise_downcast_error(object, "str");
    return std::nullopt;
  }
  Py_ssize_t size = 0;
  const char* text = PyUnicode_AsUTF8AndSize(object, &size);
  // The str has no UTF-8 form (a lone surrogate, for example), and the encoding error is left set.
  if (text == nullptr) return std::nullopt;
  return std::string_view(text, static_cast<std::size_t>(size));
}

std::optional<std::string_view> bytes_of(PyObject* object) {
  if (!PyBytes_Check(object)) {
    raise_downcast_error(object, "bytes");
    return std::nullopt;
  }
  char* data = nullptr;
  Py_ssize_t size = 0;
  if (PyBytes_AsStringAndSize(object, &data, &size) != 0) return std::nullopt;
  return std::string_view(data, static_cast<std::size_t>(size));
}

std::optional<uint64_t> unsigned_of(PyObject* object) {
  // Anything without __index__, such as a float, is refused here with TypeError.
  Ref index(PyNumber_Index(object));
  if (!index) return std::nullopt;
  const unsigned long long value = PyLong_AsUnsignedLongLong(index.get());
  // -1 is also the valid result 2**64-1, so only a pending error marks a failure. Negative values
  // and values too large raise OverflowError.
  if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return std::nullopt;
  return static_cast<uint64_t>(value);
}

namespace {

// A type named "bool_" or "bool" whose __module__ is "numpy".
bool is_numpy_bool_type(PyObject* object) {
  // The attributes are read from the type, not the instance. Every lookup failure is cleared, so
  // it only means "not a numpy bool".
  PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(object));
  auto attribute_is = [&](const char* name, auto accept) {
    Ref value(PyObject_GetAttrString(type, name));
    if (!value) {
      PyErr_Clear();
      return false;
    }
    Py_ssize_t size = 0;
    const char* text = PyUnicode_Check(value.get()) ? PyUnicode_AsUTF8AndSize(value.get(), &size) : nullptr;
    if (text == nullptr) {
      PyErr_Clear();
      return false;
    }
    return accept(std::string_view(text, static_cast<std::size_t>(size)));
  };
  // The && stops after the module check, so __name__ is read only for types from numpy.
  return attribute_is("__module__", [](std::string_view m) { return m == "numpy"; }) &&
         attribute_is("__name__", [](std::string_view n) { return n == "bool_" || n == "bool"; });
}

}  // namespace

std::optional<bool> flag_of(PyObject* object) {
  // Exactly True or False. An int such as 1 falls through and is refused unless its type passes
  // the numpy check.
  if (PyBool_Check(object)) return object == Py_True;
  if (!is_numpy_bool_type(object)) {
    raise_downcast_error(object, "bool");
    return std::nullopt;
  }
  Ref method(PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(object)), "__bool__"));
  if (!method) {
    PyErr_Clear();
    raise_type_error(
        fmt::format("object of type '{}' does not define a '__bool__' conversion", type_name(object)));
    return std::nullopt;
  }
  // The method was taken from the type, so the object is passed as its first argument.
  Ref answer(PyObject_CallFunctionObjArgs(method.get(), object, nullptr));
  if (!answer) return std::nullopt;
  // The answer must itself be exactly True or False, or the conversion is refused as a non-bool.
  if (!PyBool_Check(answer.get())) {
    raise_downcast_error(answer.get(), "bool");
    return std::nullopt;
  }
  return answer.get() == Py_True;
}

Ref sequence_iterator(PyObject* object, std::size_t& size_hint) {
  size_hint = 0;
  // A str is a sequence, so it must be refused before the sequence check would accept it.
  if (PyUnicode_Check(object)) {
    raise_type_error("Can't extract `str` to `Vec`");
    return Ref();
  }
  if (!PySequence_Check(object)) {
    raise_downcast_error(object, "Sequence");
    return Ref();
  }
  const Py_ssize_t hint = PyObject_Size(object);
  if (hint < 0) {
    // A length that cannot be had only loses the hint; but an interrupt, an
    // exit or exhausted memory (anything that is no Exception, and
    // MemoryError) is no answer about the sequence, and goes on as list()
    // lets it.
    if (PyErr_ExceptionMatches(PyExc_MemoryError) || !PyErr_ExceptionMatches(PyExc_Exception)) return Ref();
    PyErr_Clear();
  } else {
    // A reported length of 10**12 reserves room for only 4096 items.
    size_hint = std::min(static_cast<std::size_t>(hint), MAX_HINTED_ITEMS);
  }
  // A null result carries the error from PyObject_GetIter.
  return Ref(PyObject_GetIter(object));
}

std::optional<std::vector<std::string>> text_list_of(PyObject* object) {
  std::size_t hint = 0;
  Ref iterator = sequence_iterator(object, hint);
  if (!iterator) return std::nullopt;
  std::vector<std::string> texts;
  texts.reserve(hint);
  // PyIter_Next returns null both at the end and on error, and the check after the loop tells the
  // two apart.
  while (Ref item{PyIter_Next(iterator.get())}) {
    std::optional<std::string_view> text = text_of(item.get());
    // A non-str item ends the conversion, and the partial list is discarded.
    if (!text) return std::nullopt;
    // The view points into the item, so it is copied into an owned string before the item's
    // reference is released.
    texts.emplace_back(*text);
  }
  if (PyErr_Occurred()) return std::nullopt;
  return texts;
}

std::optional<Settings> settings_of(PyObject* object) {
  Settings settings;
  // A missing attribute's AttributeError stays set and fails the conversion.
  auto read = [&](const char* name) { return Ref(PyObject_GetAttrString(object, name)); };
  auto read_text = [&](const char* name, std::string& into) {
    Ref value = read(name);
    if (!value) return false;
    std::optional<std::string_view> text = text_of(value.get());
    if (text) into = *text;
    return text.has_value();
  };
  auto read_unsigned = [&](const char* name, uint64_t& into) {
    Ref value = read(name);
    if (!value) return false;
    std::optional<uint64_t> number = unsigned_of(value.get());
    if (number) into = *number;
    return number.has_value();
  };
  auto read_list = [&](const char* name, std::vector<std::string>& into) {
    Ref value = read(name);
    if (!value) return false;
    std::optional<std::vector<std::string>> list = text_list_of(value.get());
    if (list) into = std::move(*list);
    return list.has_value();
  };
  // The attributes are read in this order, and the && chain stops at the first one that fails,
  // leaving that attribute's error set.
  if (read_text("profile", settings.profile) && read_unsigned("line_length", settings.line_length) &&
      read_unsigned("function_preferred_lines", settings.function_preferred_lines) &&
      read_unsigned("function_max_lines", settings.function_max_lines) &&
      read_unsigned("main_max_lines", settings.main_max_lines) && read_list("select", settings.select) &&
      read_list("ignore", settings.ignore)) {
    return settings;
  }
  return std::nullopt;
}

}  // namespace qm::py
