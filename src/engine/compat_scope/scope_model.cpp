// The scope model's shared operations: the builtin-name set, branch-path
// comparison, the scope stack, the deferred queue, the lookup of the binding a
// read sees, and the placing of findings at their anchors.
#include "engine/compat_scope/scope_model.hpp"

#include <algorithm>
#include <array>

#include "data/lexical_builtins.hpp"
#include "engine/compat_pycodestyle/word_position.hpp"
#include "engine/source/name_lines.hpp"
#include "engine/source/unicode_classes.hpp"
#include "engine/source/word_chars.hpp"
#include "support/internal_failure.hpp"
#include "support/utf8.hpp"

namespace qm {

WorkCounter COMPAT_SCOPE_STEPS("compat scope steps");

namespace {

// Module attributes every module has, and the one builtin that exists only on
// Windows; some are already in the builtins list.
constexpr std::array<std::string_view, 13> MODULE_NAMES = {
    "__file__",    "__name__",   "__doc__",   "__package__", "__spec__",  "__loader__",  "__builtins__",
    "__annotations__", "__path__", "__cached__", "__dict__", "__debug__", "WindowsError"};

std::unordered_set<std::string_view> build_builtin_names() {
  const auto lines = name_lines(LEXICAL_BUILTINS_TEXT);
  std::unordered_set<std::string_view> names(lines.begin(), lines.end());
  for (std::string_view n : MODULE_NAMES) names.insert(n);
  return names;
}

uint64_t path_length(const BranchPath& p) { return p ? p->depth : 0; }

std::string_view line_text(const SourceFile& source, uint64_t line) {
  return line >= 1 && line <= source.lines.size() ? source.lines[line - 1] : std::string_view{};
}

// The code point that ends just before byte `pos` (pos > 0).
char32_t char_before(std::string_view text, std::size_t pos) {
  std::size_t begin = pos - 1;
  while (begin > 0 && pos - begin < 4 && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80) --begin;
  return utf8_char_at(text, begin).cp;
}

// Whether `word` stands at byte `pos` of the line as a whole word.
bool whole_word_at(std::string_view line, std::size_t pos, std::string_view word) {
  if (line.substr(pos, word.size()) != word) return false;
  if (pos > 0 && is_word_char(char_before(line, pos))) return false;
  const std::size_t after = pos + word.size();
  return after >= line.size() || !is_word_char(utf8_char_at(line, after).cp);
}

// The byte offset in the line of the character at 1-based `column`.
std::size_t byte_of_column(std::string_view line, uint64_t column) {
  std::size_t pos = 0;
  for (uint64_t k = 1; k < column && pos < line.size(); ++k) pos += utf8_char_at(line, pos).size;
  return pos;
}

// Where a search along the line of `start` begins: the byte of loc's column
// when loc lies on that line, else the byte of start's column.
std::size_t search_start(std::string_view line, const Position& start, const Loc& loc) {
  if (loc.line == start.line && loc.col <= line.size()) return loc.col;
  return byte_of_column(line, start.column);
}

// The first position from byte `from` of the line where the test holds on a
// character boundary, as (byte, 1-based column), given the column of `from`.
template <class Test>
std::optional<std::pair<std::size_t, uint64_t>> scan_line(std::string_view line, std::size_t from, uint64_t column,
                                                          Test test) {
  for (std::size_t pos = from; pos < line.size();) {
    if (test(pos)) return std::pair{pos, column};
    pos += utf8_char_at(line, pos).size;
    ++column;
  }
  return std::nullopt;
}

// The `as` name of an import alias: "as", white space, the name, each a whole
// word, searched on the alias's line from its start.
Position import_alias_position(const CompatChecker& c, const FindingAnchor& anchor, const Position& start) {
  if (!anchor.text) return start;
  const std::string_view line = line_text(c.source, start.line);
  const std::string_view name = *anchor.text;
  const std::size_t from = search_start(line, start, anchor.loc);
  if (from != anchor.loc.col) c.steps += start.column;
  const auto found = scan_line(line, from, start.column, [&](std::size_t i) {
    ++c.steps;
    if (line.substr(i, 2) != "as") return false;
    if (i > 0 && is_word_char(char_before(line, i))) return false;
    std::size_t j = i + 2;
    while (j < line.size()) {
      const DecodedChar d = utf8_char_at(line, j);
      if (!is_white_space(d.cp)) break;
      j += d.size;
    }
    return j > i + 2 && whole_word_at(line, j, name);
  });
  if (!found) return start;
  // The column of the name: past "as" and the white space.
  std::size_t j = found->first + 2;
  uint64_t column = found->second + 2;
  while (j < line.size()) {
    const DecodedChar d = utf8_char_at(line, j);
    if (!is_white_space(d.cp)) break;
    j += d.size;
    ++column;
  }
  return {start.line, column};
}

}  // namespace

const std::unordered_set<std::string_view>& BuiltinNames::get() const {
  // Never destroyed: workers may still read it while the process exits.
  static const auto& names = *new std::unordered_set<std::string_view>(build_builtin_names());
  return names;
}

BranchPath branch_node(const Stmt& statement, uint64_t index, BranchPath next) {
  const uint64_t depth = path_length(next) + 1;
  return std::make_shared<const BranchNode>(BranchNode{&statement, index, std::move(next), depth});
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
  CompatScope scope;
  scope.kind = kind;
  c.scopes.push_back(scope);
  c.scope_stack.push_back(c.scopes.size() - 1);
}

void pop_scope(CompatChecker& c) {
  ensure(c.scope_stack.size() > 1, "module scope");
  c.scope_stack.pop_back();
}

void defer_work(CompatChecker& c, DeferredFunction work) {
  // With room for the scopes the work pushes when it runs.
  work.scope_stack.reserve(c.scope_stack.size() + 2);
  work.scope_stack.assign(c.scope_stack.begin(), c.scope_stack.end());
  work.branch_path = c.branch_path;
  work.position_override = c.position_override;
  c.deferred.push_back(std::move(work));
}

const ScopeName* find_scope_name(const CompatChecker& c, uint64_t scope, std::string_view name) {
  return c.names.find(scope, name, ScopeNames::hash_name(name));
}

ScopeName& scope_name(CompatChecker& c, uint64_t scope, std::string_view name) {
  return c.names.get(scope, name, ScopeNames::hash_name(name));
}

std::optional<uint64_t> scope_binding(const CompatChecker& c, uint64_t scope, std::string_view name) {
  const ScopeName* entry = find_scope_name(c, scope, name);
  if (entry == nullptr || entry->binding == ScopeName::NONE) return std::nullopt;
  return entry->binding;
}

bool is_loaded_name(CompatChecker& c, std::string_view name) {
  if (!c.loaded_names) c.loaded_names.emplace(c.loaded_name_list.begin(), c.loaded_name_list.end());
  return c.loaded_names->contains(name);
}

bool is_builtin_name(const CompatChecker& c, std::string_view name) {
  // Only a package's module has a `__path__`.
  return BUILTIN_NAMES.contains(name) && (name != "__path__" || c.is_init_file);
}

bool nested_nonlocal(const CompatChecker& c, uint64_t scope, std::string_view name) {
  ensure(scope < c.scopes.size(), "scope index out of range");
  const Loc& span = c.scopes[scope].body_span;
  if (span.line == 0) return false;
  ++c.steps;
  const auto found = c.nonlocal_declarations.find(name);
  if (found == c.nonlocal_declarations.end()) return false;
  // A declaration inside the body is one of a function nested in it: the
  // body's own declarations make the name not local, and this is not asked.
  const std::vector<std::pair<uint32_t, uint32_t>>& at = found->second;
  const auto first = std::ranges::lower_bound(at, std::pair{span.line, span.col});
  return first != at.end() && *first <= std::pair{span.end_line, span.end_col};
}

bool bound_by_nested_nonlocal(const CompatChecker& c, std::string_view name) {
  if (c.nonlocal_declarations.empty()) return false;
  for (std::size_t k = c.scope_stack.size(); k-- > 0;) {
    const uint64_t index = c.scope_stack[k];
    ensure(index < c.scopes.size(), "scope index out of range");
    ++c.steps;
    if (c.scopes[index].kind != CompatScopeKind::Function) continue;
    const ScopeName* entry = find_scope_name(c, index, name);
    if (entry != nullptr && entry->local) return nested_nonlocal(c, index, name);
  }
  return false;
}

ScopeBindingLists list_scope_bindings(const CompatChecker& c) {
  ScopeBindingLists lists;
  const std::size_t n = c.scopes.size();
  lists.current_start.assign(n + 1, 0);
  lists.imports_start.assign(n + 1, 0);
  auto is_current = [&](uint64_t i) {
    const CompatBinding& b = c.bindings[i];
    const ScopeName* entry = find_scope_name(c, b.scope, b.name);
    return entry != nullptr && entry->binding == i;
  };
  std::vector<bool> current(c.bindings.size());
  c.steps += c.bindings.size();
  for (uint64_t i = 0; i < c.bindings.size(); ++i) {
    const CompatBinding& b = c.bindings[i];
    ensure(b.scope < n, "scope index out of range");
    current[i] = is_current(i);
    lists.current_start[b.scope + 1] += current[i];
    lists.imports_start[b.scope + 1] += b.kind == CompatBindingKind::Import;
  }
  for (std::size_t s = 0; s < n; ++s) {
    lists.current_start[s + 1] += lists.current_start[s];
    lists.imports_start[s + 1] += lists.imports_start[s];
  }
  lists.current.resize(lists.current_start[n]);
  lists.imports.resize(lists.imports_start[n]);
  std::vector<uint64_t> current_next(lists.current_start.begin(), lists.current_start.end() - 1);
  std::vector<uint64_t> imports_next(lists.imports_start.begin(), lists.imports_start.end() - 1);
  for (uint64_t i = 0; i < c.bindings.size(); ++i) {
    const CompatBinding& b = c.bindings[i];
    if (current[i]) lists.current[current_next[b.scope]++] = i;
    if (b.kind == CompatBindingKind::Import) lists.imports[imports_next[b.scope]++] = i;
  }
  return lists;
}

std::optional<uint64_t> lookup_visible_binding(const CompatChecker& c, std::string_view name) {
  return lookup_visible_binding(c, name, ScopeNames::hash_name(name));
}

namespace {

// The first binding of the name, from the innermost scope outwards, that
// `take` accepts.
template <class Take>
std::optional<uint64_t> find_visible_binding(const CompatChecker& c, std::string_view name, uint64_t hash,
                                             const Take& take) {
  ensure(!c.scope_stack.empty(), "module scope");
  // A class body is seen by code directly inside it, and by the type-parameter
  // scopes opened directly inside it: their bounds, constraints and defaults,
  // and the annotations, bases and alias values evaluated there, read the
  // class's names first. No other scope nested in a class sees them.
  bool sees_class = true;
  for (std::size_t k = c.scope_stack.size(); k-- > 0;) {
    const uint64_t index = c.scope_stack[k];
    ensure(index < c.scopes.size(), "scope index out of range");
    ++c.steps;
    const CompatScopeKind kind = c.scopes[index].kind;
    const bool skip = kind == CompatScopeKind::Class && !sees_class;
    sees_class = sees_class && kind == CompatScopeKind::TypeParameters;
    if (skip) continue;
    const ScopeName* entry = c.names.find(index, name, hash);
    if (entry != nullptr && entry->binding != ScopeName::NONE && take(entry->binding)) return entry->binding;
  }
  return std::nullopt;
}

}  // namespace

std::optional<uint64_t> lookup_visible_binding(const CompatChecker& c, std::string_view name, uint64_t hash) {
  return find_visible_binding(c, name, hash, [](uint64_t) { return true; });
}

std::optional<uint64_t> lookup_read_binding(CompatChecker& c, std::string_view name, uint64_t hash) {
  return find_visible_binding(c, name, hash, [&c](uint64_t i) {
    CompatBinding& b = binding_at(c, i);
    if (b.kind != CompatBindingKind::Annotation || c.in_postponed_annotation) return true;
    b.used = true;
    return false;
  });
}

void push_compat_finding(CompatChecker& c, std::string_view code, const FindingAnchor& anchor,
                         std::string message, uint64_t also_line) {
  Position p;
  switch (anchor.kind) {
    case AnchorKind::TextAfter:
      p = c.source.name_position(anchor.loc.line, anchor.loc.col, anchor.text.value_or(std::string_view{}));
      break;
    case AnchorKind::NameInLine:
      p = find_word_position(c.source, anchor.loc, anchor.text.value_or(std::string_view{}));
      break;
    case AnchorKind::ImportAlias:
      p = import_alias_position(c, anchor, c.source.position(anchor.loc.line, anchor.loc.col));
      break;
    case AnchorKind::At:
    default: p = c.source.position(anchor.loc.line, anchor.loc.col); break;
  }
  c.findings.push_back(LintFinding{std::move(message), std::string(code), p.line, p.column, also_line});
}

}  // namespace qm
