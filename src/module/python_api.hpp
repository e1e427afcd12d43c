#pragma once
// The interpreter's C API, restricted to the stable ABI of CPython 3.12 so that
// one binary loads in every later interpreter.

#ifndef Py_LIMITED_API
#define Py_LIMITED_API 0x030C0000
#endif
#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace qm::py {

// An owned reference, released when it goes out of scope. Once the
// interpreter is finalizing, the reference is left as it is: an exiting
// interpreter ends a thread that takes its lock (pthread_exit, a forced unwind
// through the module's frames), and that thread must touch no Python object on
// its way out.
class Ref {
 public:
  Ref() = default;
  explicit Ref(PyObject* object) : object_(object) {}
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  Ref(Ref&& other) noexcept : object_(other.release()) {}
  Ref& operator=(Ref&& other) noexcept {
    Py_XDECREF(object_);
    object_ = other.release();
    return *this;
  }
  ~Ref() {
    if (object_ != nullptr && Py_IsInitialized()) Py_DECREF(object_);
  }

  PyObject* get() const { return object_; }
  PyObject* release() {
    PyObject* object = object_;
    object_ = nullptr;
    return object;
  }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  PyObject* object_ = nullptr;
};

}  // namespace qm::py
