#pragma once
// Helpers of the lexical analysis tests: parse a program at a tier, build and
// analyse its symbol table, and run the correlation walk or the whole binding
// analysis on the analysis stack; the results as short texts.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/lexical/lexical_bindings.hpp"
#include "engine/lexical/scope_correlation.hpp"
#include "engine/source/source_file.hpp"
#include "parser/grammar/parse.hpp"
#include "parser/symtable/symbol_table.hpp"
#include "support/grammar_version.hpp"
#include "support/stack_thread.hpp"

namespace qm::test {

struct Analysed {
  std::string error;  // parse or compile error, empty when the table was built
  std::optional<LexicalReport> report;
  bool correlated = false;
  std::optional<CorrelationFailure> failure;
  // Per read, in walk order: "name@Kind:scope-name" of the scope it is read in,
  // and "name@scope<parent<...<top" along the walker's recorded parents.
  std::vector<std::string> read_scopes;
  std::vector<std::string> read_chains;
};

// Runs everything on the analysis stack. `minor`: 12, 13 or 14.
inline Analysed analyse(const std::string& source, unsigned minor, bool resolve_only = false,
                        bool exports_of_unread_only = false) {
  Analysed out;
  auto run = [&] {
    GRAMMAR_MINOR_VERSION.store(minor);
    const GrammarTier tier = tier_for_minor(minor);
    auto parsed = parse_module_with_comments(source);
    if (!parsed) {
      out.error = "parse: " + parsed.error().message;
      return;
    }
    const auto& body = parsed->first.body;
    const auto& comments = parsed->second;
    if (auto f = check_future_imports(body); !f) {
      out.error = "compile: " + f.error().message;
      return;
    }
    auto table = build_symbol_table(body, has_future_annotations(body), tier);
    if (!table) {
      out.error = "compile: " + table.error().message;
      return;
    }
    if (auto done = analyze_symbol_table(*table, tier); !done) {
      out.error = "compile: " + done.error().message;
      return;
    }
    const LexicalWalker walker = correlate_scopes(body, *table);
    out.correlated = !walker.failed;
    out.failure = walker.failure;
    for (const LexicalLoad& l : walker.loads) {
      const ScopeEntry& s = table->scopes[l.scope];
      out.read_scopes.push_back(std::string(l.name) + "@" + std::string(scope_kind_name(s.kind)) + ":" +
                                std::string(s.name.as_str()));
      std::string chain = std::string(l.name) + "@" + std::string(s.name.as_str());
      for (auto p = walker.parent[l.scope]; p != LexicalWalker::NO_SCOPE; p = walker.parent[p])
        chain += "<" + std::string(table->scopes[p].name.as_str());
      out.read_chains.push_back(std::move(chain));
    }
    const SourceFile file = SourceFile::build(source, comments);
    out.report = analyze_lexical_bindings(body, file, comments, *table, resolve_only, exports_of_unread_only);
  };
  EXPECT_TRUE(run_with_stack(ANALYSIS_STACK_BYTES, run).has_value());
  return out;
}

// "name=class" per use ("!" appended when suppressed), space-separated.
inline std::string joined(const std::vector<std::string>& parts) {
  std::string s;
  for (const std::string& p : parts) s += (s.empty() ? "" : " ") + p;
  return s;
}

inline std::string uses_text(const LexicalReport& r) {
  std::string s;
  for (const NameUse& u : r.uses) {
    if (!s.empty()) s += ' ';
    s += u.name + "=" + std::string(u.binding_class) + (u.suppressed ? "!" : "");
  }
  return s;
}

// "name:flags" per import binding, flags "r" (read) and "e" (exported) or "-".
inline std::string imports_text(const LexicalReport& r) {
  std::string s;
  for (const ImportUse& u : r.imports) {
    if (!s.empty()) s += ' ';
    std::string flags = std::string(u.read ? "r" : "") + (u.exported ? "e" : "");
    s += u.name + ":" + (flags.empty() ? "-" : flags);
  }
  return s;
}

}  // namespace qm::test
