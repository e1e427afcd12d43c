// QX202: a function's name must start with a verb.
#include <fmt/format.h>

#include <algorithm>

#include "engine/rules/name_lists.hpp"
#include "engine/rules/rule_groups.hpp"

namespace qm {

namespace {

constexpr std::string_view QX202_MESSAGE = "Function '{}' should start with a verb describing its operation.";

// The name's first word: leading underscores dropped, up to the next one.
std::string_view first_word(std::string_view name) {
  const std::size_t start = std::min(name.find_first_not_of('_'), name.size());
  name.remove_prefix(start);
  return name.substr(0, name.find('_'));
}

// The word has a lower-case letter and no upper-case one, and its lower-case
// form is a listed verb. The verbs are ASCII: a word with a character outside
// ASCII never qualifies, since under Unicode 15 the only such character whose
// lower-case form is all ASCII is the upper-case KELVIN SIGN, and every other
// one keeps a character outside ASCII in its lower-case form. For an ASCII word
// without capitals the lower-case form is the word itself.
bool starts_with_verb(std::string_view word) {
  if (word.empty()) return false;
  bool has_lower = false;
  for (char c : word) {
    if (static_cast<unsigned char>(c) >= 0x80 || (c >= 'A' && c <= 'Z')) return false;
    has_lower = has_lower || (c >= 'a' && c <= 'z');
  }
  return has_lower && function_name_verbs().contains(word);
}

}  // namespace

void check_verb_names(RuleContext& context) {
  for (const FunctionFact& f : context.functions) {
    ++context.steps;
    if (is_exempt_function(*f.stmt, f.in_class)) continue;
    const std::string_view name = f.name();
    if (starts_with_verb(first_word(name))) continue;
    context.report("QX202", context.source.name_position(f.stmt->loc.line, f.stmt->loc.col, name),
                   fmt::format(QX202_MESSAGE, name));
  }
}

}  // namespace qm
