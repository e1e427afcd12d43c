/*
 * Finds the lines a formatting pass must leave as they are, and classifies "type:" and "fmt:"
 * comments. The main overload works in two passes. A pass over the tokens protects comment lines
 * and every line of multi-line string tokens, and records each line's directive. A pass over the
 * lines then applies the off/on state, skip lines and backslash continuations. The other overloads
 * choose where f-string and t-string lines come from: a reading's stored set, a walk of the
 * module, or nowhere.
 */
#include "engine/format/protected_lines.hpp"

#include <algorithm>
#include <map>

#include "support/internal_failure.hpp"
#include "support/utf8.hpp"
#include "engine/source/word_chars.hpp"
#include "parser/ast/walk.hpp"

namespace qm {

namespace {

// The offset after the Python white space that starts at `pos`.
std::size_t skip_python_space(std::string_view text, std::size_t pos) {
  // Each character is decoded, so a multi-byte Python space is skipped whole and a cut never lands
  // inside a character.
  while (pos < text.size()) {
    DecodedChar d = utf8_char_at(text, pos);
    if (!is_python_space(d.cp)) break;
    pos += d.size;
  }
  return pos;
}

// Only spaces and tabs count here, unlike skip_python_space; type comments use this narrower rule.
std::size_t skip_blanks(std::string_view text, std::size_t pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  return pos;
}

// Whether `word` starts `rest` and is followed by its end or a non-word character.
bool starts_with_word(std::string_view rest, std::string_view word) {
  if (!rest.starts_with(word)) return false;
  if (rest.size() == word.size()) return true;
  // The word must end at a boundary, so "offset" does not match "off" but "off," does.
  return !is_word_char(utf8_char_at(rest, word.size()).cp);
}

// Whether a line ends with a backslash once trailing Python white space is gone.
bool ends_with_backslash(std::string_view line) {
  std::size_t end = line.size();
  while (end > 0) {
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(line[start]) & 0xC0) == 0x80) --start;
    char32_t c = utf8_char_at(line, start).cp;
    if (!is_python_space(c)) return c == '\\';
    end = start;
  }
  return false;
}

// Marks the lines of every f-string and t-string, nested ones included.
class StringExpressionLines : public TreeWalker<StringExpressionLines> {
 public:
  explicit StringExpressionLines(LineSet& lines) : lines_(lines) {}
  void expr(const Expr& e) {
    if (e.kind == ExprKind::JoinedStr || e.kind == ExprKind::TemplateStr) {
      // Marks every line from the node's first to its last, inclusive.
      for (std::uint64_t line = e.loc.line; line <= e.loc.end_line; ++line) {
        lines_.insert(static_cast<std::uint32_t>(line));
      }
    }
    walk_children(e);
  }

 private:
  LineSet& lines_;
};

}  // namespace

TypeComment classify_type_comment(std::string_view comment) {
  if (comment.empty() || comment[0] != '#') return TypeComment::None;
  std::size_t pos = skip_blanks(comment, 1);
  if (!comment.substr(pos).starts_with("type:")) return TypeComment::None;
  pos = skip_blanks(comment, pos + 5);
  std::string_view rest = comment.substr(pos);
  if (!rest.starts_with("ignore")) return TypeComment::Other;
  // A bare "ignore" that ends the comment is a type-ignore.
  if (rest.size() == 6) return TypeComment::Ignore;
  auto next = static_cast<unsigned char>(rest[6]);
  bool alnum = (next >= '0' && next <= '9') || (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z');
  // The next byte decides: "ignore[attr]" and "ignore_x" give Ignore, because '[' and '_' are
  // ASCII and not alphanumeric. "ignored", or a non-ASCII byte, gives Other.
  return next < 0x80 && !alnum ? TypeComment::Ignore : TypeComment::Other;
}

FormatDirective comment_directive(std::string_view comment) {
  // Every '#' is tried. "# x # fmt: skip" is therefore found at its second hash, and "fmt:"
  // followed by an unknown word moves on to the next hash.
  for (std::size_t hash = comment.find('#'); hash != std::string_view::npos; hash = comment.find('#', hash + 1)) {
    std::size_t pos = skip_python_space(comment, hash + 1);
    if (!comment.substr(pos).starts_with("fmt:")) continue;
    std::string_view rest = comment.substr(skip_python_space(comment, pos + 4));
    if (starts_with_word(rest, "off")) return FormatDirective::Off;
    if (starts_with_word(rest, "on")) return FormatDirective::On;
    if (starts_with_word(rest, "skip")) return FormatDirective::Skip;
  }
  return FormatDirective::None;
}

LineSet string_expression_lines(NodeList<Stmt*> body) {
  LineSet lines;
  StringExpressionLines walker(lines);
  walker.stmts(body);
  return lines;
}

namespace {

// Whether the tokens hold an f-string or a t-string: the tree's JoinedStr and
// TemplateStr nodes come from them, and without them it holds none.
bool has_string_expression_tokens(const FormatTokens& tokens) {
  return std::ranges::any_of(tokens.tokens, [](const FormatToken& t) {
    return t.kind == TokenKind::FStringStart || t.kind == TokenKind::TStringStart;
  });
}

}  // namespace

LineSet protected_lines(const FormatTokens& tokens, NodeList<Stmt*> body, bool string_expressions) {
  // With no f-string or t-string tokens the tree cannot hold such nodes, so the walk is skipped.
  if (!string_expressions || !has_string_expression_tokens(tokens)) return protected_lines(tokens, nullptr);
  const LineSet string_lines = string_expression_lines(body);
  return protected_lines(tokens, &string_lines);
}

LineSet protected_lines(const ParsedText& reading, bool string_expressions) {
  ensure(reading.tokens.has_value(), "protected lines of a reading without tokens");
  // A stored set is preferred over walking the module. If string expressions are asked for and
  // neither source exists, the second ensure fails.
  if (string_expressions && reading.string_lines) return protected_lines(*reading.tokens, &*reading.string_lines);
  if (string_expressions && reading.module) return protected_lines(*reading.tokens, reading.module->body, true);
  ensure(!string_expressions, "protected lines of a reading without its string expressions");
  return protected_lines(*reading.tokens, nullptr);
}

LineSet protected_lines(const FormatTokens& tokens, const LineSet* string_lines) {
  // Lines are numbered from 1, and the per-line pass uses i + 1.
  LineSet lines(tokens.lines.size());
  std::map<std::uint32_t, FormatDirective> directives;
  for (const FormatToken& t : tokens.tokens) {
    if (t.kind == TokenKind::Comment) {
      lines.insert(t.start_line);
      FormatDirective d = comment_directive(t.text);
      // emplace keeps the first directive recorded for a line.
      if (d != FormatDirective::None) directives.emplace(t.start_line, d);
    } else if (t.kind == TokenKind::String && t.start_line != t.end_line) {
      for (std::uint64_t line = t.start_line; line <= t.end_line; ++line) {
        lines.insert(static_cast<std::uint32_t>(line));
      }
    }
  }
  if (string_lines != nullptr) lines.merge(*string_lines);
  bool off = false;
  for (std::size_t i = 0; i < tokens.lines.size(); ++i) {
    const auto line = static_cast<std::uint32_t>(i + 1);
    auto found = directives.find(line);
    FormatDirective d = found == directives.end() ? FormatDirective::None : found->second;
    if (d == FormatDirective::Off) {
      off = true;
      lines.insert(line);
    } else if (off) {
      lines.insert(line);
      if (d == FormatDirective::On) off = false;
    } else if (d == FormatDirective::Skip) {
      lines.insert(line);
    }
    // The line after a backslash is protected too. For the last line this adds a number past the
    // text's line count.
    if (ends_with_backslash(tokens.lines[i])) {
      lines.insert(line);
      lines.insert(line + 1);
    }
  }
  return lines;
}

}  // namespace qm
