/*
 * Provides the text helpers that the docstring rules share. It finds a body's docstring node and
 * splits docstring text into lines. It measures and strips Python white space by decoded UTF-8
 * code points rather than bytes. It recognises Google and NumPy section headers and reads the
 * parameter name an arguments entry begins with. parse_docstring_sections combines
 * docstring_lines, strip_python_space and is_section_underline. The shown callers pass text
 * already normalised to "\n", which matters because docstring_lines splits on that character only.
 */
#include "engine/rules/docstring_model.hpp"

#include <array>
#include <utility>

#include "engine/facts/definitions.hpp"
#include "engine/rules/name_lists.hpp"
#include "engine/source/unicode_classes.hpp"
#include "parser/literals/unicode.hpp"
#include "support/utf8.hpp"

namespace qm {

// Only the first statement counts, so a string literal later in the body is never taken as the
// docstring. The returned value is the statement's expression rather than the Constant, which is
// what docstring_text is given.
const Expr *docstring_of(NodeList<Stmt *> body) {
  if (body.empty())
    return nullptr;
  auto *s = body[0]->get_if<ast::ExprStmt>();
  if (!s)
    return nullptr;
  auto *c = s->value->get_if<ast::Constant>();
  return c && c->value.is_str() ? s->value : nullptr;
}

// Counts code points, not bytes, so a leading multi-byte white-space character counts as 1. For
// example, "  x" gives 2.
std::size_t indentation_width(std::string_view line) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < line.size();) {
    const DecodedChar d = utf8_char_at(line, i);
    if (!is_python_space(d.cp))
      break;
    ++count;
    i += d.size;
  }
  return count;
}

std::string_view strip_python_space(std::string_view line) {
  std::size_t start = 0;
  while (start < line.size()) {
    const DecodedChar d = utf8_char_at(line, start);
    if (!is_python_space(d.cp))
      break;
    start += d.size;
  }
  line.remove_prefix(start);
  // Walk forward remembering the end of the last non-space character, since
  // UTF-8 is decoded front to back.
  std::size_t end = 0;
  // Inner white space is kept. For "a b ", end stops at 3 and the result is "a b".
  for (std::size_t i = 0; i < line.size();) {
    const DecodedChar d = utf8_char_at(line, i);
    i += d.size;
    if (!is_python_space(d.cp))
      end = i;
  }
  return line.substr(0, end);
}

// Always returns at least one element, so "" yields one empty line. "a\nb" yields "a" and "b". The
// views point into text, so text must outlive the vector.
std::vector<std::string_view> docstring_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string_view::npos;
       start = nl + 1) {
    lines.push_back(text.substr(start, nl - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

// "---" and "-----" pass, while "--" and "- - -" fail.
bool is_section_underline(std::string_view stripped) {
  return stripped.size() >= 3 &&
         stripped.find_first_not_of('-') == std::string_view::npos;
}

namespace {
bool is_ascii_word_start(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool is_ascii_word(char c) {
  return is_ascii_word_start(c) || (c >= '0' && c <= '9');
}
} // namespace

// Trace for "**kwargs (dict): x": two stars are skipped, the name is "kwargs", the space is
// skipped and '(' ends it, giving "kwargs". For "x y" the name "x" is followed by 'y', which gives
// nullopt. The result is a view into text.
std::optional<std::string_view> args_entry_name(std::string_view text) {
  std::size_t i = 0;
  while (i < 2 && i < text.size() && text[i] == '*')
    ++i;
  if (i >= text.size() || !is_ascii_word_start(text[i]))
    return std::nullopt;
  const std::size_t start = i;
  while (i < text.size() && is_ascii_word(text[i]))
    ++i;
  const std::string_view name = text.substr(start, i - start);
  // Backtracking cannot help: the name class and the tail never share a
  // character except through a shorter name, which then fails on the next word
  // character.
  while (i < text.size()) {
    const DecodedChar d = utf8_char_at(text, i);
    if (!is_white_space(d.cp))
      break;
    i += d.size;
  }
  if (i == text.size() || text[i] == '(' || text[i] == ':')
    return name;
  return std::nullopt;
}

DocstringSections parse_docstring_sections(std::string_view normalized) {
  struct Form {
    std::string_view text;
    bool underlined;
    std::string_view section;
  };
  // A header must be the whole stripped line, so "Args: see below" is not a header. The forms
  // without a colon count only when the next line is a dash underline.
  static constexpr std::array<Form, 11> FORMS = {{
      {"Args:", false, "Args"},
      {"Arguments:", false, "Args"},
      {"Parameters:", false, "Args"},
      {"Parameters", true, "Args"},
      {"Returns:", false, "Returns"},
      {"Returns", true, "Returns"},
      {"Yields:", false, "Yields"},
      {"Yields", true, "Yields"},
      {"Raises:", false, "Raises"},
      {"Warnings:", false, "Warnings"},
      {"Warnings", true, "Warnings"},
  }};
  DocstringSections sections;
  const auto lines = docstring_lines(normalized);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view stripped = strip_python_space(lines[i]);
    for (const Form &f : FORMS) {
      if (stripped != f.text)
        continue;
      // A colon-less header with no dash line beneath it is not a section, and this line is not
      // tried against the remaining forms.
      if (f.underlined &&
          (i + 1 >= lines.size() ||
           !is_section_underline(strip_python_space(lines[i + 1])))) {
        break;
      }
      // try_emplace keeps the first header line of a section. If "Args:" and a later "Parameters:"
      // both map to Args, the first one wins.
      sections.try_emplace(std::string(f.section), i);
      break;
    }
  }
  return sections;
}

// with_variadic is true, so *args and **kwargs are listed by their bare names. The self or cls
// that explicit_parameters drops is never listed.
std::vector<std::string> parameter_names(const Stmt &def, bool in_class) {
  std::vector<std::string> names;
  for (const Arg *p : explicit_parameters(def, in_class, true))
    names.emplace_back(p->arg.as_str());
  return names;
}

} // namespace qm
