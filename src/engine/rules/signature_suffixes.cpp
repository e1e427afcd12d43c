// QX206, QX207 (strict profile): a function's name ends with the type word of
// its return annotation, a parameter's name with that of its annotation.
#include <fmt/format.h>

#include "engine/rules/name_lists.hpp"
#include "engine/rules/rule_groups.hpp"
#include "engine/rules/type_suffix.hpp"

namespace qm {

namespace {

// The type word fills {1} twice, so the advice repeats it as the suffix: a return type list gives
// "use suffix '_list'".
constexpr std::string_view QX206_MESSAGE = "Function '{0}' declares return type {1}; use suffix '_{1}'.";
constexpr std::string_view QX207_MESSAGE = "Parameter '{0}' declares type {1}; use suffix '_{1}'.";

// An unannotated parameter, or one whose annotation yields no type word, gets an empty word and is
// never reported. QX207 is placed at the parameter's own position.
void check_parameter(RuleContext& context, const Arg& p) {
  const std::string_view word = annotation_type_word(p.annotation, context);
  const std::string_view name = p.arg.as_str();
  if (word.empty() || has_type_suffix(name, word)) return;
  context.report("QX207", context.source.position(p.loc.line, p.loc.col),
                 fmt::format(QX207_MESSAGE, name, word));
}

}  // namespace

void check_signature_suffixes(RuleContext& context) {
  // QX206 and QX207 exist only in the strict profile; every other profile skips the whole group.
  if (context.settings.profile != "strict") return;
  for (const FunctionFact& f : context.functions) {
    ++context.steps;
    // An exempt function (dunder, "main", property, overload and the like) is skipped for both
    // codes, its parameters included.
    if (is_exempt_function(*f.stmt, f.in_class)) continue;
    const std::string_view name = f.name();
    // For example, "def get_items() -> list[int]" gives the word "list". Because "get_items" does
    // not end in "_list", QX206 is reported.
    const std::string_view word = annotation_type_word(f.returns(), context);
    if (!word.empty() && !has_type_suffix(name, word)) {
      context.report("QX206", context.source.name_position(f.stmt->loc.line, f.stmt->loc.col, name),
                     fmt::format(QX206_MESSAGE, name, word));
    }
    // The '*' and '**' parameters and the implicit self or cls are left out, so they are never
    // held to a suffix.
    for (const Arg* p : explicit_parameters(*f.stmt, f.in_class, false)) check_parameter(context, *p);
  }
}

}  // namespace qm
