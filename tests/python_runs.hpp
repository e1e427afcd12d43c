#pragma once
// Running the reference interpreters from tests: the output of a shell
// command, and a script (given as text) run over an input file, both written
// to the build folder.

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace qm::test {

// The standard output of a shell command; empty when it cannot be started.
inline std::string command_output(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  if (!pipe) return out;
  char buf[65536];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe.get())) > 0;) out.append(buf, n);
  return out;
}

// The lines of a text, without their terminators.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Runs `script` under the interpreter of `minor` with the path of a file
// holding `input` as its argument; gives its output lines. `name` names the
// two files in the build folder.
inline std::vector<std::string> python_output_lines(unsigned minor, const std::string& name,
                                                    const std::string& script, const std::string& input) {
  const std::string base = std::string(QM_BINARY_DIR) + "/" + name + "_" + std::to_string(minor);
  std::ofstream(base + ".py", std::ios::binary) << script;
  std::ofstream(base + ".in", std::ios::binary) << input;
  return lines_of(command_output(std::string(QM_PYREF) + " --minor " + std::to_string(minor) + " " + base +
                                 ".py " + base + ".in"));
}

}  // namespace qm::test
