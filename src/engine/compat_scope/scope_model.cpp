// The scope model's shared operations: the builtin-name set, branch-path
// comparison, the scope stack, the deferred queue, the lookup of the binding a
// read sees, and the placing of findings at their anchors.
#include "engine/compat_scope/scope_model.hpp"

#include <array>

#include "data/lexical_builtins.hpp"
#include "engine/source/unicode_classes.hpp"
#include "engine/source/word_chars.hpp"
#include "support/internal_failure.hpp"
#include "support/utf8.hpp"

namespace qm {

namespace {

// Module attributes every module has, and the one builtin that exists only on
// Windows; some are already in the builtins list.
constexpr std::array<std::string_view, 13> MODULE_NAMES = {
    "__file__",    "__name__",   "__doc__",   "__package__", "__spec__",  "__loader__",  "__builtins__",
    "__annotations__", "__path__", "__cached__", "__dict__", "__debug__", "WindowsError"};

std::unordered_set<std::string_view> build_builtin_names() {
  std::unordered_set<std::string_view> names;
  std::string_view rest = LEXICAL_BUILTINS_TEXT;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) names.insert(line);
  }
  for (std::string_view n : MODULE_NAMES) names.insert(n);
  return names;
}

std::size_t path_length(const BranchPath& p) {
  std::size_t n = 0;
  for (const BranchNode* node = p.get(); node != nullptr; node = node->next.get()) ++n;
  return n;
}

// The code points of a text.
std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t pos = 0; pos < text.size();) {
    const DecodedChar d = utf8_char_at(text, pos);
    out.push_back(d.cp);
    pos += d.size;
  }
  return out;
}

std::string_view line_text(const SourceFile& source, uint64_t line) {
  return line >= 1 && line <= source.lines.size() ? source.lines[line - 1] : std::string_view{};
}

// The `as` name of an import alias: "as", white space, the name, each a whole
// word, searched on the alias's line from its start.
Position import_alias_position(const SourceFile& source, const FindingAnchor& anchor) {
  const Position start = source.position(anchor.loc.line, anchor.loc.col);
  if (!anchor.text) return start;
  const std::vector<char32_t> line = code_points(line_text(source, start.line));
  const std::vector<char32_t> name = code_points(*anchor.text);
  const std::size_t n = line.size();
  for (std::size_t i = start.column - 1; i + 2 <= n; ++i) {
    if (line[i] != 'a' || line[i + 1] != 's') continue;
    if (i > 0 && is_word_char(line[i - 1])) continue;
    std::size_t j = i + 2;
    while (j < n && is_white_space(line[j])) ++j;
    if (j == i + 2 || j + name.size() > n) continue;
    if (!std::equal(name.begin(), name.end(), line.begin() + static_cast<std::ptrdiff_t>(j))) continue;
    const std::size_t after = j + name.size();
    if (after < n && is_word_char(line[after])) continue;
    return {start.line, j + 1};
  }
  return start;
}

}  // namespace

const std::unordered_set<std::string_view>& BuiltinNames::get() const {
  static const std::unordered_set<std::string_view> names = build_builtin_names();
  return names;
}

bool same_branch_path(const BranchPath& a, const BranchPath& b) {
  if (path_length(a) != path_length(b)) return false;
  const BranchNode* x = a.get();
  const BranchNode* y = b.get();
  while (x != nullptr) {
    if (x == y) return true;
    if (x->statement != y->statement || x->index != y->index) return false;
    x = x->next.get();
    y = y->next.get();
  }
  return true;
}

uint64_t current_scope(const CompatChecker& c) {
  ensure(!c.scope_stack.empty(), "module scope");
  return c.scope_stack.back();
}

CompatScope& scope_at(CompatChecker& c, uint64_t index) {
  ensure(index < c.scopes.size(), "scope index out of range");
  return c.scopes[index];
}

CompatBinding& binding_at(CompatChecker& c, uint64_t index) {
  ensure(index < c.bindings.size(), "binding index out of range");
  return c.bindings[index];
}

void push_scope(CompatChecker& c, CompatScopeKind kind) {
  CompatScope s;
  s.kind = kind;
  c.scopes.push_back(std::move(s));
  c.scope_stack.push_back(c.scopes.size() - 1);
}

void pop_scope(CompatChecker& c) {
  ensure(c.scope_stack.size() > 1, "module scope");
  c.scope_stack.pop_back();
}

void defer_work(CompatChecker& c, DeferredFunction work) {
  work.scope_stack = c.scope_stack;
  work.branch_path = c.branch_path;
  work.position_override = c.position_override;
  c.deferred.push_back(std::move(work));
}

std::optional<uint64_t> lookup_visible_binding(const CompatChecker& c, std::string_view name) {
  ensure(!c.scope_stack.empty(), "module scope");
  for (std::size_t k = c.scope_stack.size(); k-- > 0;) {
    const uint64_t index = c.scope_stack[k];
    ensure(index < c.scopes.size(), "scope index out of range");
    const CompatScope& s = c.scopes[index];
    // A class body is seen only by code directly inside it.
    if (s.kind == CompatScopeKind::Class && k + 1 != c.scope_stack.size()) continue;
    if (auto it = s.bindings.find(name); it != s.bindings.end()) return it->second;
  }
  return std::nullopt;
}

Position word_position_in(const SourceFile& source, const Loc& loc, std::string_view name) {
  const Position start = source.position(loc.line, loc.col);
  const uint64_t further = loc.end_line >= start.line ? loc.end_line - start.line : 0;
  const std::vector<char32_t> word = code_points(name);
  for (uint64_t k = start.line; k <= start.line + further && k <= source.lines.size(); ++k) {
    const std::vector<char32_t> line = code_points(source.lines[k - 1]);
    for (std::size_t i = k == start.line ? start.column - 1 : 0; i + word.size() <= line.size(); ++i) {
      if (!std::equal(word.begin(), word.end(), line.begin() + static_cast<std::ptrdiff_t>(i))) continue;
      if (i > 0 && is_word_char(line[i - 1])) continue;
      if (i + word.size() < line.size() && is_word_char(line[i + word.size()])) continue;
      return {k, i + 1};
    }
  }
  return start;
}

void push_compat_finding(CompatChecker& c, std::string_view code, const FindingAnchor& anchor,
                         std::string message, uint64_t also_line) {
  Position p;
  switch (anchor.kind) {
    case AnchorKind::TextAfter:
      p = c.source.name_position(anchor.loc.line, anchor.loc.col, anchor.text.value_or(std::string_view{}));
      break;
    case AnchorKind::NameInLine:
      p = word_position_in(c.source, anchor.loc, anchor.text.value_or(std::string_view{}));
      break;
    case AnchorKind::ImportAlias: p = import_alias_position(c.source, anchor); break;
    case AnchorKind::At:
    default: p = c.source.position(anchor.loc.line, anchor.loc.col); break;
  }
  c.findings.push_back(CompatFinding{std::move(message), std::string(code), p.line, p.column, also_line});
}

}  // namespace qm
