#pragma once
// Helpers of the source-text tests: UTF-8 encoding of single code points, and a
// run of a Python script under the 3.12 reference interpreter.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/source/source_file.hpp"

namespace qm {
inline void PrintTo(const Position& p, std::ostream* os) { *os << "(" << p.line << ", " << p.column << ")"; }
}  // namespace qm

namespace qm::test {

inline std::string utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// Lower-case hexadecimal of the bytes (Python's bytes.hex()).
inline std::string hex(std::string_view bytes) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string out;
  for (unsigned char ch : bytes) {
    out += DIGITS[ch >> 4];
    out += DIGITS[ch & 15];
  }
  return out;
}

// Every Unicode scalar value, in order.
template <class F>
void for_each_scalar(F f) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c < 0xD800 || c > 0xDFFF) f(c);
  }
}

inline std::filesystem::path scratch_path(std::string_view name) {
  return std::filesystem::path(QM_BINARY_DIR) / "test_scratch" / name;
}

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs `script` under Python 3.12 with `input` in a file whose path is the
// script's first argument; gives its standard output. A failed run fails the test.
inline std::string run_python(std::string_view name, std::string_view script, std::string_view input) {
  const auto script_path = scratch_path(std::string(name) + ".py");
  const auto input_path = scratch_path(std::string(name) + ".in");
  write_file(script_path, script);
  write_file(input_path, input);
  const std::string command = std::string(QM_PYREF) + " --minor 12 '" + script_path.string() + "' '" +
                              input_path.string() + "'";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return out;
  }
  char buf[65536];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  const int status = pclose(pipe);
  EXPECT_EQ(status, 0) << command;
  return out;
}

}  // namespace qm::test
