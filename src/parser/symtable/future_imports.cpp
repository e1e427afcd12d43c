// The leading block of 'from __future__' imports.

#include <array>

#include "parser/symtable/symbol_table.hpp"

namespace qm {

namespace {

constexpr std::array<std::string_view, 10> KNOWN_FUTURE_FEATURES = {
    "nested_scopes",    "generators",    "division",       "absolute_import", "with_statement",
    "print_function",   "unicode_literals", "barry_as_FLUFL", "generator_stop", "annotations"};

// A future import: from __future__, or at 3.12 also from a relative
// __future__ ('from .__future__ import x'), which later versions import as a
// plain module.
const ast::ImportFrom* future_import(const Stmt& s) {
  auto* f = s.get_if<ast::ImportFrom>();
  bool future = f && f->module && *f->module == "__future__" &&
                (f->level == 0 || current_grammar_tier() == GrammarTier::Py312);
  return future ? f : nullptr;
}

bool is_docstring(const Stmt& s) {
  auto* e = s.get_if<ast::ExprStmt>();
  if (e == nullptr) return false;
  auto* c = e->value->get_if<ast::Constant>();
  return c != nullptr && c->value.is_str();
}

CompileError error_at(const Stmt& s, std::string message) {
  return CompileError{std::move(message), s.loc.line, s.loc.col + 1};
}

// Walks the leading block: only a docstring may stand before the future
// imports; after the first other statement, statements on the same line as
// their predecessor (joined by ';') are still examined. `on_import` sees each
// future import of the block; `late` is called for one that comes too late.
template <class OnImport, class OnLate>
auto walk_leading_block(NodeList<Stmt*> statements, OnImport on_import, OnLate late)
    -> CompileResult<std::uint32_t> {
  bool done = false;
  std::uint32_t previous = 0;
  std::uint32_t future_line = 0;
  for (std::size_t i = 0; i < statements.size(); ++i) {
    const Stmt& s = *statements[i];
    std::uint32_t line = s.loc.line;
    if (done && line > previous) break;
    previous = line;
    if (auto* f = future_import(s)) {
      if (done) {
        if (auto r = late(s); !r) return std::unexpected(std::move(r.error()));
        continue;
      }
      if (auto r = on_import(s, *f); !r) return std::unexpected(std::move(r.error()));
      future_line = line;
    } else if (i == 0 && is_docstring(s)) {
      // The docstring.
    } else {
      done = true;
    }
  }
  return future_line;
}

}  // namespace

CompileResult<std::uint32_t> check_future_imports(NodeList<Stmt*> statements) {
  return walk_leading_block(
      statements,
      [](const Stmt& s, const ast::ImportFrom& f) -> CompileResult<void> {
        for (const Alias* a : f.names) {
          std::string_view name = a->name.as_str();
          if (name == "braces") return std::unexpected(error_at(s, "not a chance"));
          bool known = false;
          for (auto k : KNOWN_FUTURE_FEATURES) known = known || k == name;
          if (!known) return std::unexpected(error_at(s, fmt::format("future feature {} is not defined", name)));
        }
        return {};
      },
      [](const Stmt& s) -> CompileResult<void> {
        return std::unexpected(error_at(s, "from __future__ imports must occur at the beginning of the file"));
      });
}

bool has_future_annotations(NodeList<Stmt*> statements) {
  bool found = false;
  (void)walk_leading_block(
      statements,
      [&](const Stmt&, const ast::ImportFrom& f) -> CompileResult<void> {
        for (const Alias* a : f.names) found = found || a->name == "annotations";
        return {};
      },
      [](const Stmt&) -> CompileResult<void> { return {}; });
  return found;
}

}  // namespace qm
