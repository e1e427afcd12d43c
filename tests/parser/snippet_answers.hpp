#pragma once
// Answers to small programs, the interpreter's and ours, in one comparable form:
// "OK\t<ast.dump in its 3.12 form>", "ERR\t<message>\t<line>\t<offset>", or
// (the interpreter's only) "GAVEUP" when it ran out of recursion or memory.
// The interpreter is run once per call over all the programs, through the
// reference runner and tests/parser/expressions/snippet_oracle.py.

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/grammar_version.hpp"
#include "support/parse_error.hpp"
#include "parser/ast/dump.hpp"
#include "parser/grammar/parser.hpp"

namespace qm::testing {

// The interpreter's answers, one per program, in order; fewer when the run
// failed. `bundle_name` names the scratch file in the build folder.
inline std::vector<std::string> interpreter_answers(unsigned minor, const std::vector<std::string>& programs,
                                                    const std::string& bundle_name) {
  const std::string bundle =
      std::string(QM_BINARY_DIR) + "/" + bundle_name + "_" + std::to_string(minor) + ".bin";
  {
    std::ofstream f(bundle, std::ios::binary);
    for (const std::string& p : programs) f << p.size() << "\n" << p;
  }
  const std::string cmd = std::string(QM_PYREF) + " --minor " + std::to_string(minor) + " " + QM_SOURCE_DIR +
                          "/tests/parser/expressions/snippet_oracle.py " + bundle;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
  std::vector<std::string> lines;
  if (!pipe) return lines;
  std::string text;
  char buf[65536];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe.get())) > 0;) text.append(buf, n);
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Our answer to one program at a tier.
inline std::string our_answer(const std::string& src, GrammarTier tier) {
  Parser p = Parser::create(src, tier);
  auto m = std::move(p).parse_module();
  if (m) return "OK\t" + dump_module(*m);
  SyntaxErrorReport r = locate_syntax_error(m.error(), src);
  return "ERR\t" + r.message + "\t" + std::to_string(r.line) + "\t" + std::to_string(r.offset);
}

}  // namespace qm::testing
