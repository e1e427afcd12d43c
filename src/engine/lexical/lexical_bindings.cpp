// Lexical binding analysis: the unreliability scan, the classification of the
// reads that the scope correlation walk recorded, and the judgement of the
// import bindings.

#include "engine/lexical/lexical_bindings.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "engine/lexical/lexical_builtins.hpp"
#include "engine/lexical/scope_correlation.hpp"
#include "engine/source/scope_name_table.hpp"
#include "engine/source/block_bindings.hpp"
#include "engine/source/word_chars.hpp"
#include "parser/ast/walk.hpp"
#include "support/utf8.hpp"

namespace qm {

namespace {

constexpr std::array<std::string_view, 10> MODULE_ATTRIBUTES = {
    "__doc__",    "__name__",    "__file__",     "__spec__",     "__path__",
    "__loader__", "__cached__", "__package__", "__builtins__", "__annotations__"};

constexpr std::array<std::string_view, 5> DYNAMIC_SCOPE_CALLS = {"exec", "eval", "vars", "locals", "globals"};

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& words, std::string_view name) {
  for (std::string_view w : words)
    if (w == name) return true;
  return false;
}

// Whether the module uses a construct that makes lexical binding unreliable: a
// read of exec, eval, vars, locals or globals, type parameters, a type alias, or
// a star import.
struct UnreliableScan : TreeWalker<UnreliableScan> {
  bool found = false;

  void stmt(const Stmt& s) {
    if (found) return;
    switch (s.kind) {
      case StmtKind::FunctionDef: found = !s.as<ast::FunctionDef>().type_params.empty(); break;
      case StmtKind::AsyncFunctionDef: found = !s.as<ast::AsyncFunctionDef>().type_params.empty(); break;
      case StmtKind::ClassDef: found = !s.as<ast::ClassDef>().type_params.empty(); break;
      case StmtKind::TypeAlias: found = true; break;
      case StmtKind::ImportFrom:
        for (const Alias* a : s.as<ast::ImportFrom>().names) found = found || a->name == "*";
        break;
      default: break;
    }
    if (!found) walk_children(s);
  }
  void expr(const Expr& e) {
    if (found) return;
    if (const auto* n = e.get_if<ast::Name>()) {
      found = e.ctx == ExprContext::Load && one_of(DYNAMIC_SCOPE_CALLS, n->id.as_str());
      return;
    }
    walk_children(e);
  }
};

// Marks the names of `wanted` that occur as words (maximal runs of word
// characters) of a text. Only a word whose length and first byte some wanted
// name has is looked up.
class WordFinder {
 public:
  explicit WordFinder(const std::unordered_set<std::string_view>& wanted) : wanted_(wanted) {
    for (std::string_view w : wanted) {
      if (w.empty()) continue;
      shortest_ = std::min(shortest_, w.size());
      longest_ = std::max(longest_, w.size());
      first_bytes_[static_cast<unsigned char>(w[0])] = true;
    }
  }
  std::unordered_set<std::string_view> found;

  void scan(std::string_view text) {
    std::size_t start = 0;
    bool in_word = false;
    for (std::size_t i = 0; i < text.size();) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      std::size_t size = 1;
      bool word;
      if (c < 0x80) {
        word = ASCII_WORD_CHARS[c];
      } else {
        const DecodedChar d = utf8_char_at(text, i, Surrogates::Pass);
        size = d.size;
        word = is_word_char(static_cast<uint32_t>(d.cp));
      }
      if (word != in_word) {
        if (word) {
          start = i;
        } else {
          take(text.substr(start, i - start));
        }
        in_word = word;
      }
      i += size;
    }
    if (in_word) take(text.substr(start));
  }

 private:
  static constexpr std::array<bool, 128> ASCII_WORD_CHARS = [] {
    std::array<bool, 128> table{};
    for (unsigned c = 0; c < 128; ++c) table[c] = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                                                   (c >= 'a' && c <= 'z') || c == '_';
    return table;
  }();

  void take(std::string_view word) {
    if (word.size() < shortest_ || word.size() > longest_) return;
    if (first_bytes_[static_cast<unsigned char>(word[0])] && wanted_.contains(word)) found.insert(word);
  }
  const std::unordered_set<std::string_view>& wanted_;
  std::size_t shortest_ = SIZE_MAX;
  std::size_t longest_ = 0;
  std::array<bool, 256> first_bytes_{};
};

// Scans every string constant of the tree (f-string and t-string parts
// included; byte strings are not text).
struct StringWords : TreeWalker<StringWords> {
  WordFinder* finder;
  void expr(const Expr& e) {
    if (const auto* c = e.get_if<ast::Constant>()) {
      if (c->value.is_str()) finder->scan(c->value.str());
      return;
    }
    walk_children(e);
  }
};

// Whether a comment (starting at its "#") is a type comment: "type:" after the
// "#" and any white space.
bool is_type_comment(std::string_view comment) {
  std::string_view rest = comment.substr(1);
  rest.remove_prefix(std::min(rest.find_first_not_of(" \t\f\v"), rest.size()));
  return rest.starts_with("type:");
}

// The names that a block of statements binds in its own scope by anything but
// an annotation without a value: targets, deletions, imports, the names of
// definitions and classes, handler names and pattern captures. Nested bodies
// of definitions, classes, lambdas and comprehensions are not entered.
struct BlockBindings : TreeWalker<BlockBindings> {
  const std::optional<SmallStr>* class_name = nullptr;
  std::unordered_set<std::string> names;

  void add(std::string_view name) { names.insert(mangle_private_name(*class_name, name)); }
  void stmt(const Stmt& s) {
    if (for_each_statement_name(s, [&](std::string_view name) { add(name); })) {
      exprs(decorators_of(s));
      return;
    }
    switch (s.kind) {
      case StmtKind::AnnAssign: {
        const auto& a = s.as<ast::AnnAssign>();
        if (a.value != nullptr || !a.simple) expr(*a.target);
        opt_expr(a.value);
        return;
      }
      default: walk_children(s); return;
    }
  }
  void expr(const Expr& e) {
    if (e.is<ast::Name>()) {
      if (e.ctx != ExprContext::Load) add(e.as<ast::Name>().id.as_str());
    } else if (!opens_scope(e)) {
      walk_children(e);
    }
  }
  void except_handler(const ExceptHandler& h) {
    if (h.name) add(h.name->as_str());
    walk_children(h);
  }
  void pattern(const Pattern& p) {
    if (const auto* as = p.get_if<ast::MatchAs>(); as != nullptr && as->name) add(as->name->as_str());
    if (const auto* star = p.get_if<ast::MatchStar>(); star != nullptr && star->name) add(star->name->as_str());
    if (const auto* m = p.get_if<ast::MatchMapping>(); m != nullptr && m->rest) add(m->rest->as_str());
    walk_children(p);
  }
};

// The (scope, name) pairs of the annotated names that their block binds in no
// other way.
ScopeNameTable<bool> annotation_only_names(const LexicalWalker& walker) {
  ScopeNameTable<bool> unbound;
  std::unordered_map<std::uint64_t, BlockBindings> blocks;
  for (const AnnotatedName& a : walker.annotated_names) {
    auto [it, fresh] = blocks.try_emplace(a.scope);
    if (fresh) {
      it->second.class_name = &a.class_name;
      it->second.stmts(a.block);
    }
    if (!it->second.names.contains(std::string(a.lookup_name))) {
      unbound.get(a.scope, a.lookup_name, ScopeNameTable<bool>::hash_name(a.lookup_name)) = true;
    }
  }
  return unbound;
}

// The class of a read and the scope of the binding it reaches.
struct Resolution {
  std::string_view binding_class;
  std::optional<std::uint64_t> binding_scope;
};

// Classifies reads by (scope, lookup name); each distinct pair is worked out
// once, and the children of a scope are read into a name set once.
class Classifier {
 public:
  Classifier(const SymbolTable& table, const LexicalWalker& walker)
      : table_(table), walker_(walker), child_names_(table.scopes.size()) {
    if (!walker.annotated_names.empty()) annotation_only_ = annotation_only_names(walker);
  }

  void reserve(std::size_t n) { memo_.reserve(n); }

  // `moved_from_class`: the read is in a comprehension of a class body and `s`
  // the scope around the class, which the read is classified in; it runs in
  // the class body, so it never sees a class through `s`.
  Resolution classify(std::uint64_t s, std::string_view n, bool moved_from_class) {
    if (moved_from_class && table_.scopes[s].can_see_class_scope) return work_out(s, n, false);
    const std::uint64_t hash = ScopeNameTable<Resolution>::hash_name(n);
    if (const Resolution* known = memo_.find(s, n, hash)) return *known;
    const Resolution r = work_out(s, n, true);
    memo_.get(s, n, hash) = r;
    return r;
  }

 private:
  Resolution work_out(std::uint64_t s, std::string_view n, bool sees_class) {
    const ScopeEntry& scope = table_.scopes[s];
    const std::optional<std::size_t> at = scope.lookup(n);
    const std::uint32_t flags = at ? scope.flags[*at] : 0;
    if (binds_itself(s, n, at)) return {"local", s};
    // A scope that sees its class's names (a type-parameter, bound, alias or
    // annotation scope opened directly in a class) looks in the class's
    // namespace, held in a closure cell, before anything further out.
    if (sees_class && scope.can_see_class_scope) {
      std::uint64_t k = s;
      while (k != LexicalWalker::NO_SCOPE && table_.scopes[k].can_see_class_scope) k = walker_.parent[k];
      if (k != LexicalWalker::NO_SCOPE && table_.scopes[k].kind == ScopeKind::Class &&
          binds_itself(k, n, table_.scopes[k].lookup(n))) {
        return {"closure", k};
      }
    }
    if (at && resolved_scope(flags) == ResolvedScope::Free) {
      for (std::uint64_t a = walker_.parent[s]; a != LexicalWalker::NO_SCOPE; a = walker_.parent[a]) {
        const ScopeEntry& outer = table_.scopes[a];
        if (outer.kind != ScopeKind::Function && outer.kind != ScopeKind::TypeParams) continue;
        const std::optional<std::size_t> outer_at = outer.lookup(n);
        if (outer_at && binds_here(outer, outer.flags[*outer_at])) return {"closure", a};
      }
      if (n == "__class__") return {"implicit_class", std::nullopt};
    }
    const bool walrus_name =
        !walker_.module_walrus_names.empty() && walker_.module_walrus_names.contains(std::string(n));
    const ScopeEntry& module = table_.scopes[0];
    const std::optional<std::size_t> module_at = s == 0 ? at : module.lookup(n);
    if (walrus_name || (module_at && binds_name(0, n, module.flags[*module_at]) && !annotated_only(0, n))) {
      return {"module", 0};
    }
    if (LEXICAL_BUILTINS.contains(n) || one_of(MODULE_ATTRIBUTES, n)) return {"builtin_or_implicit", std::nullopt};
    return {"unresolved", std::nullopt};
  }

  // The scope binds the name (`at`: its symbol, if any) by more than an
  // annotation without a value.
  bool binds_itself(std::uint64_t s, std::string_view n, std::optional<std::size_t> at) {
    if (!at) return false;
    const std::uint32_t flags = table_.scopes[s].flags[*at];
    return binds_here(table_.scopes[s], flags) && binds_name(s, n, flags) && !annotated_only(s, n);
  }

  // The symbol is a binding of its own scope: resolved local or cell, or bound
  // at module level.
  static bool binds_here(const ScopeEntry& scope, std::uint32_t flags) {
    const ResolvedScope r = resolved_scope(flags);
    return r == ResolvedScope::Local || r == ResolvedScope::Cell ||
           (scope.name == "top" && (flags & SymbolFlags::DefBound) != 0);
  }

  // scope_binds_name with the symbol's flags (`flags`) already looked up and
  // the children's names read once per scope.
  bool binds_name(std::uint64_t s, std::string_view n, std::uint32_t flags) {
    const ScopeEntry& scope = table_.scopes[s];
    if ((flags & SymbolFlags::DefBound) != 0) return true;
    std::unique_ptr<std::unordered_set<std::string_view>>& names = child_names_[s];
    if (!names) {
      names = std::make_unique<std::unordered_set<std::string_view>>();
      for (std::uint64_t c : scope.children) names->insert(table_.scopes[c].name.as_str());
    }
    return names->contains(n);
  }

  // Whether the name is only annotated in that class body or module.
  bool annotated_only(std::uint64_t s, std::string_view n) const {
    return annotation_only_.find(s, n, ScopeNameTable<bool>::hash_name(n)) != nullptr;
  }

  const SymbolTable& table_;
  const LexicalWalker& walker_;
  std::vector<std::unique_ptr<std::unordered_set<std::string_view>>> child_names_;
  ScopeNameTable<Resolution> memo_;
  ScopeNameTable<bool> annotation_only_;
};

}  // namespace

bool has_unreliable_bindings(NodeList<Stmt*> statements) {
  UnreliableScan scan;
  scan.stmts(statements);
  return scan.found;
}

bool scope_binds_name(const SymbolTable& table, std::uint64_t scope, std::string_view name) {
  const ScopeEntry& entry = table.scopes[scope];
  if ((entry.symbol_flags(name) & SymbolFlags::DefBound) != 0) return true;
  for (std::uint64_t c : entry.children)
    if (table.scopes[c].name == name) return true;
  return false;
}

LexicalReport analyze_lexical_bindings(NodeList<Stmt*> statements, const SourceFile& source,
                                       std::span<const std::pair<uint64_t, uint64_t>> comments,
                                       const SymbolTable& table, bool resolve_only,
                                       bool exports_of_unread_only) {
  LexicalReport report;
  if (!resolve_only && has_unreliable_bindings(statements)) return report;
  const LexicalWalker walker = correlate_scopes(statements, table);
  if (walker.failed) return report;

  Classifier classifier(table, walker);
  classifier.reserve(walker.loads.size() / 2);
  // (binding scope, name) of every read that reaches a binding.
  ScopeNameTable<bool> read_set;
  read_set.reserve(walker.loads.size() / 4);
  report.uses.reserve(walker.loads.size());
  for (const LexicalLoad& load : walker.loads) {
    Resolution r = classifier.classify(load.scope, load.lookup_name, load.moved_from_class);
    if (load.comprehension_bound) r = {"comprehension", std::nullopt};
    if (r.binding_scope) {
      const std::uint64_t hash = ScopeNameTable<bool>::hash_name(load.lookup_name);
      read_set.get(*r.binding_scope, load.lookup_name, hash) = true;
    }
    const Position at = source.position(load.loc.line, load.loc.col);
    report.uses.push_back(NameUse{std::string(load.name), r.binding_class, at.line, at.column, load.in_annotation});
  }

  // Imports: read and exported; the word set is only looked at for the names
  // that nothing else marks as exported.
  struct Pending {
    std::size_t use;
    std::string_view name;
  };
  std::vector<Pending> pending;
  std::unordered_set<std::string_view> wanted;
  for (const ImportBinding& b : walker.imports) {
    const ScopeEntry& scope = table.scopes[b.scope];
    const std::optional<std::size_t> at = scope.lookup(b.lookup_name);
    if (!at) continue;
    const std::uint32_t flags = scope.flags[*at];
    const Position pos = source.position(b.alias->loc.line, b.alias->loc.col);
    ImportUse use{std::string(b.bound_name), pos.line, pos.column, false, false};
    const std::uint64_t hash = ScopeNameTable<bool>::hash_name(b.lookup_name);
    use.read = (flags & SymbolFlags::Use) != 0 || read_set.find(b.scope, b.lookup_name, hash) != nullptr;
    use.exported = b.as_itself || (flags & SymbolFlags::DefLocal) != 0;
    if (!use.exported && !(exports_of_unread_only && use.read)) {
      pending.push_back({report.imports.size(), b.bound_name});
      wanted.insert(b.bound_name);
    }
    report.imports.push_back(std::move(use));
  }
  if (!wanted.empty()) {
    WordFinder finder(wanted);
    StringWords strings;
    strings.finder = &finder;
    strings.stmts(statements);
    for (const auto& [start, end] : comments) {
      const std::string_view comment = source.text.substr(start, end - start);
      if (is_type_comment(comment)) finder.scan(comment);
    }
    for (const Pending& p : pending) report.imports[p.use].exported = finder.found.contains(p.name);
  }
  return report;
}

}  // namespace qm
