/*
 * Builds the word sets the naming rules consult from embedded newline-separated text. It decides
 * from a def's name and decorators which functions are exempt, and which parameters are explicit.
 * build_name_set turns one text into a set, and each accessor builds its set once on first call.
 * decorator_names reduces each decorator to a dotted name that is_exempt_function and
 * has_implicit_first_parameter compare with fixed strings. explicit_parameters relies on
 * has_implicit_first_parameter to drop the self or cls slot.
 */
#include "engine/rules/name_lists.hpp"

#include <algorithm>

#include "data/rule_name_lists.hpp"
#include "engine/facts/definitions.hpp"
#include "engine/facts/name_shapes.hpp"
#include "engine/source/unicode_classes.hpp"
#include "parser/ast/parameters.hpp"
#include "support/utf8.hpp"

namespace qm {

namespace {

// The trailing loop steps back over UTF-8 continuation bytes (10xxxxxx) to reach the first byte of
// the last code point before decoding it.
std::string_view strip_white_space(std::string_view s) {
  while (!s.empty()) {
    const DecodedChar c = utf8_char_at(s, 0);
    if (!is_white_space(c.cp)) break;
    s.remove_prefix(c.size);
  }
  while (!s.empty()) {
    std::size_t start = s.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    if (!is_white_space(utf8_char_at(s, start).cp)) break;
    s.remove_suffix(s.size() - start);
  }
  return s;
}

}  // namespace

// The loop condition "pos <= size" reads a final line that has no newline. A text ending in "\n"
// leaves an empty last piece, which is skipped. A line whose first byte is '#' is a comment. The
// entries are views into text.
NameSet build_name_set(std::string_view text) {
  NameSet set;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view piece = text.substr(pos, end - pos);
    const std::string_view entry = strip_white_space(piece);
    if (!entry.empty() && !piece.starts_with('#')) set.insert(entry);
    pos = end + 1;
  }
  return set;
}

// The sets are never destroyed: workers may still read them while the process
// exits.
const NameSet& generic_binding_names() {
  static const NameSet& set = *new NameSet(build_name_set(GENERIC_BINDING_NAMES_TEXT));
  return set;
}
const NameSet& framework_method_names() {
  static const NameSet& set = *new NameSet(build_name_set(FRAMEWORK_METHOD_NAMES_TEXT));
  return set;
}
const NameSet& function_name_verbs() {
  static const NameSet& set = *new NameSet(build_name_set(FUNCTION_NAME_VERBS_TEXT));
  return set;
}

// An entry ending in '*' is a prefix pattern: "test_*" matches "test_login". Any other entry must
// match exactly. Every entry is scanned for each query.
bool is_framework_method(std::string_view name) {
  return std::ranges::any_of(framework_method_names(), [&](std::string_view entry) {
    if (entry.ends_with('*')) return name.starts_with(entry.substr(0, entry.size() - 1));
    return entry == name;
  });
}

// Examples: "@app.route('/')" becomes "app.route" and "@functools.cached_property" stays
// "functools.cached_property". A decorator not rooted at a Name, such as "@x[0]", becomes "", so
// there is still one entry per decorator.
std::vector<std::string> decorator_names(NodeList<Expr*> decorators) {
  std::vector<std::string> names;
  names.reserve(decorators.size());
  for (const Expr* d : decorators) {
    if (auto* call = d->get_if<ast::Call>()) d = call->func;
    std::vector<std::string_view> attrs;
    while (auto* a = d->get_if<ast::Attribute>()) {
      attrs.push_back(a->attr.as_str());
      d = a->value;
    }
    std::string text;
    if (auto* n = d->get_if<ast::Name>()) {
      text = n->id.as_str();
      for (auto it = attrs.rbegin(); it != attrs.rend(); ++it) {
        text += '.';
        text += *it;
      }
    }
    names.push_back(std::move(text));
  }
  return names;
}

// Dunders, "main", class framework methods, and property, overload or cached_property accessors
// are all exempt. Any decorator ending in .setter, .getter or .deleter is also exempt.
bool is_exempt_function(const Stmt& def, bool in_class) {
  const std::string_view name = function_name(def);
  if (is_dunder(name) || name == "main") return true;
  if (in_class && is_framework_method(name)) return true;
  for (const std::string& d : decorator_names(function_decorators(def))) {
    if (d == "property" || d == "overload" || d == "cached_property" || d == "typing.overload" ||
        d == "functools.cached_property" || d.ends_with(".setter") || d.ends_with(".getter") ||
        d.ends_with(".deleter")) {
      return true;
    }
  }
  return false;
}

// count is the number of positional parameters, so "def f(*args)" in a class has no implicit first
// to drop. Only an exact "staticmethod" decorator suppresses it, so a classmethod still loses its
// cls.
bool has_implicit_first_parameter(const Stmt& def, bool in_class, unsigned count) {
  if (!in_class || count == 0) return false;
  const auto names = decorator_names(function_decorators(def));
  return std::ranges::find(names, "staticmethod") == names.end();
}

std::vector<const Arg*> explicit_parameters(const Stmt& def, bool in_class, bool with_variadic) {
  const Arguments& a = function_args(def);
  std::vector<const Arg*> params;
  for_each_parameter(a, [&](const Arg& p) {
    // *args and **kwargs only when asked for.
    if (with_variadic || (&p != a.vararg && &p != a.kwarg)) params.push_back(&p);
  });
  // The positional parameters come first.
  const auto positional = static_cast<unsigned>(a.posonlyargs.size() + a.args.size());
  // Example: "def m(self, x, *a)" in a class, with with_variadic true, gives [x, a].
  if (has_implicit_first_parameter(def, in_class, positional)) params.erase(params.begin());
  return params;
}

}  // namespace qm
