// The template grammar against the interpreters' own str.format parser: random
// templates over the characters that matter, the fields (name and format spec)
// or the error text, as _string.formatter_parser gives them.

#include <random>

#include "../../python_runs.hpp"
#include "engine/compat_pyflakes/pyflakes_text.hpp"
#include "engine/compat_pyflakes/str_format.hpp"
#include "parser/literals/unicode.hpp"
#include "pyflakes_support.hpp"

namespace qm::test {
namespace {

// The script drops the empty piece after the final newline and prints one line per template. It
// prints "ok" and then name\x01spec for each field joined by \x02, skipping literal pieces whose
// name is None, or "error\x02" and the ValueError text.
const char* const SCRIPT = R"(import sys, _string
for t in open(sys.argv[1], encoding='utf-8').read().split('\n')[:-1]:
    try:
        fields = [f'{name}\x01{spec}' for _, name, spec, _ in _string.formatter_parser(t) if name is not None]
        print('\x02'.join(['ok'] + fields))
    except ValueError as e:
        print(f'error\x02{e}')
)";

// This builds the same line from parse_format_string, so equal lines mean the same fields in the
// same order, or the same error text.
std::string our_result(const std::string& template_text) {
  const std::u32string code_points = utf8_to_code_points(template_text);
  const auto fields = parse_format_string(code_points);
  if (!fields) return "error\x02" + std::string(fields.error());
  std::string out = "ok";
  for (const FormatField& f : *fields) out += "\x02" + utf8_of(f.field_name) + "\x01" + utf8_of(f.format_spec);
  return out;
}

TEST(StrFormatDifferential, TemplatesAgreeWithTheInterpreter) {
  // The fixed seed makes every run test the same templates.
  std::mt19937 random(20261214);
  // Braces appear three times each to weight the draw toward them. The alphabet holds no newline,
  // \x01 or \x02, so each template stays one line and never collides with the separators.
  const std::vector<std::string> alphabet = {"{", "{", "{", "}", "}", "}", "[", "]", "!", ":",
                                             ".", "0", "a", "r", " ", "é"};
  // Hand-picked edge cases come first, the empty template among them.
  std::vector<std::string> templates = {"", "{", "}", "{}", "{!}", "{0!}", "{!r", "{0[}", "{[}]}", "{a[]b}"};
  for (int i = 0; i < 30000; ++i) {
    std::string t;
    const int length = 1 + static_cast<int>(random() % 10);
    for (int k = 0; k < length; ++k) t += alphabet[random() % alphabet.size()];
    templates.push_back(t);
  }
  std::string input;
  for (const std::string& t : templates) input += t + "\n";
  // The disagreement count restarts for each interpreter.
  for (const unsigned minor : {12u, 13u, 14u}) {
    const std::vector<std::string> theirs = python_output_lines(minor, "str_format_templates", SCRIPT, input);
    // Results are paired with templates by index, so a line count that differs would misalign
    // every comparison after it.
    ASSERT_EQ(theirs.size(), templates.size()) << minor;
    int disagreements = 0;
    // The loop stops after ten disagreements per interpreter to keep the failure output readable.
    for (std::size_t i = 0; i < templates.size() && disagreements < 10; ++i) {
      if (our_result(templates[i]) == theirs[i]) continue;
      ++disagreements;
      ADD_FAILURE() << "3." << minor << " template " << templates[i] << ": ours " << our_result(templates[i])
                    << ", theirs " << theirs[i];
    }
  }
}

}  // namespace
}  // namespace qm::test
