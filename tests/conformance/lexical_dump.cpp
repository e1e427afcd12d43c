// lexical_dump: the scope correlation walk and the lexical binding analysis
// over files and bundles, for the correlation corpus run
// (tools/lexical/correlation_run.sh).
//
//   lexical_dump --minor N [--list FILE] [--bundle FILE] [--verbose] [--findings] [--classes]
//
// For each input (on a thread with a 64 MiB stack, as in the system): decode,
// parse, build and analyse the symbol table (inputs that fail the compile-time
// checks count as refused), correlate its scopes with the
// tree, and, when the module is reliable, run the binding analysis and count
// the reads with no binding (outside annotations) and the imports neither
// read nor exported. Prints a line per input whose correlation failed
// ("FAILED name name-looked-for line-looked-for"), that left a scope of the
// table unmatched ("UNMATCHED name scope-name line"), or that failed on a
// bound or default written below its type parameter ("late-type-param ..."); with
// --verbose also "ok", "refused" and "undecodable" lines; with --findings a line
// "unresolved PATH:LINE:COL NAME" or "unused-import PATH:LINE:COL NAME" for each
// read and import counted; then a summary line. With --classes it prints
// instead, per input, "== NAME" and then "LINE COLUMN IDENTIFIER CLASS" for each
// read of the resolve-only analysis, followed by " annotation" for a read in an
// annotation (the column the 0-based byte column; the
// class "module-local" for a local read in the module scope and
// "class-comprehension-local" for one in a comprehension of a class body), or
// one line "refused" or "failed" (the comparison with the interpreter's loads,
// tools/lexical/classes_compare.py, reads these).
// Exit status 1 when some correlation failed or left a scope unmatched, 2 on a
// usage error.

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bundle.hpp"
#include "engine/lexical/lexical_bindings.hpp"
#include "engine/lexical/scope_correlation.hpp"
#include "engine/source/decoding.hpp"
#include "engine/source/source_file.hpp"
#include "parser/compile/compile_checks.hpp"
#include "parser/grammar/parse.hpp"
#include "parser/symtable/symbol_table.hpp"
#include "support/grammar_version.hpp"
#include "support/stack_thread.hpp"

namespace {

struct Tally {
  std::size_t inputs = 0, undecodable = 0, refused = 0, ok = 0, late = 0, failed = 0, unreliable = 0;
  std::size_t scopes = 0, reads = 0, unresolved = 0, unused_imports = 0;
};

struct Options {
  unsigned minor = 12;
  bool verbose = false;
  bool findings = false;
  bool classes = false;
};

void run_one(const std::string& name, const std::string& raw, const Options& o, Tally& t) {
  const unsigned minor = o.minor;
  const bool verbose = o.verbose && !o.classes;
  if (o.classes) std::printf("== %s\n", name.c_str());
  ++t.inputs;
  const auto text = qm::decode_source(raw);
  if (!text) {
    ++t.undecodable;
    if (o.classes) std::printf("refused\n");
    if (verbose) std::printf("undecodable %s\n", name.c_str());
    return;
  }
  const qm::GrammarTier tier = qm::tier_for_minor(minor);
  auto parsed = qm::parse_module_with_comments(*text);
  bool refused = !parsed;
  std::optional<qm::SymbolTable> table;
  if (!refused) {
    const auto& body = parsed->first.body;
    auto built = qm::check_future_imports(body).has_value()
                     ? qm::build_symbol_table(body, qm::has_future_annotations(body), tier)
                     : qm::CompileResult<qm::SymbolTable>(std::unexpected(qm::CompileError{}));
    // The lint road analyses only what passes every compile-time check.
    refused = !built || !qm::analyze_symbol_table(*built, tier) || !qm::run_compile_checks(body);
    if (!refused) table = std::move(*built);
  }
  if (refused) {
    ++t.refused;
    if (o.classes) std::printf("refused\n");
    if (verbose) std::printf("refused %s\n", name.c_str());
    return;
  }
  const auto& body = parsed->first.body;
  t.scopes += table->scopes.size();
  const qm::LexicalWalker walker = qm::correlate_scopes(body, *table);
  if (walker.failed) {
    const bool late = walker.failure && walker.failure->late_type_param_expression;
    ++(late ? t.late : t.failed);
    if (o.classes) {
      std::printf("failed\n");
      return;
    }
    std::printf("%s %s %s %u\n", late ? "late-type-param" : "FAILED", name.c_str(),
                walker.failure ? walker.failure->name.c_str() : "?", walker.failure ? walker.failure->line : 0u);
    return;
  }
  // Every scope the table links must have been met by the walk.
  std::vector<std::uint64_t> todo = {0};
  while (!todo.empty()) {
    const std::uint64_t s = todo.back();
    todo.pop_back();
    if (!walker.matched[s]) {
      ++t.failed;
      if (o.classes) {
        std::printf("failed\n");
        return;
      }
      const qm::ScopeEntry& e = table->scopes[s];
      std::printf("UNMATCHED %s %s %u\n", name.c_str(), std::string(e.name.as_str()).c_str(), e.line);
      return;
    }
    for (std::uint64_t c : table->scopes[s].children) todo.push_back(c);
  }
  ++t.ok;
  if (verbose) std::printf("ok %s\n", name.c_str());
  const qm::SourceFile source = qm::SourceFile::build(*text, parsed->second);
  if (o.classes) {
    const qm::LexicalReport all = qm::analyze_lexical_bindings(body, source, parsed->second, *table, true);
    for (std::size_t i = 0; i < all.uses.size(); ++i) {
      const qm::LexicalLoad& l = walker.loads[i];
      // A module-level read of a module binding: the compiler may load it as a
      // global (a global statement at module level, a class-level comprehension).
      // A read in a class-level comprehension is recorded in the scope around
      // the class, where the compiler reads it from the class body's code.
      std::string cls(all.uses[i].binding_class);
      if (cls == "local" && l.scope == 0) cls = "module-local";
      if (cls == "local" && l.moved_from_class) cls = "class-comprehension-local";
      std::printf("%u %u %s %s%s\n", l.loc.line, l.loc.col, std::string(l.name).c_str(), cls.c_str(),
                  l.in_annotation ? " annotation" : "");
    }
    return;
  }
  const qm::LexicalReport report = qm::analyze_lexical_bindings(body, source, parsed->second, *table, false);
  if (report.uses.empty() && report.imports.empty() && !walker.loads.empty()) ++t.unreliable;
  t.reads += report.uses.size();
  for (const qm::NameUse& u : report.uses) {
    if (u.binding_class != "unresolved" || u.suppressed) continue;
    ++t.unresolved;
    if (o.findings) std::printf("unresolved %s:%lu:%lu %s\n", name.c_str(), u.line, u.column, u.name.c_str());
  }
  for (const qm::ImportUse& u : report.imports) {
    if (u.read || u.exported) continue;
    ++t.unused_imports;
    if (o.findings) std::printf("unused-import %s:%lu:%lu %s\n", name.c_str(), u.line, u.column, u.name.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::vector<std::pair<std::string, std::string>> inputs;  // (kind, path)
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--minor" && i + 1 < argc) {
      o.minor = static_cast<unsigned>(std::stoul(argv[++i]));
    } else if ((arg == "--list" || arg == "--bundle") && i + 1 < argc) {
      inputs.emplace_back(arg, argv[++i]);
    } else if (arg == "--verbose") {
      o.verbose = true;
    } else if (arg == "--findings") {
      o.findings = true;
    } else if (arg == "--classes") {
      o.classes = true;
    } else {
      std::fprintf(stderr, "usage: lexical_dump --minor N [--list FILE] [--bundle FILE] [--verbose] [--findings] [--classes]\n");
      return 2;
    }
  }
  std::vector<std::pair<std::string, std::string>> sources;  // (name, raw bytes)
  for (const auto& [kind, path] : inputs) {
    std::string data;
    if (!qm::test::read_file(path, data)) {
      std::fprintf(stderr, "cannot read %s\n", path.c_str());
      return 2;
    }
    if (kind == "--bundle") {
      if (!qm::test::parse_bundle(data, sources)) {
        std::fprintf(stderr, "malformed bundle %s\n", path.c_str());
        return 2;
      }
      continue;
    }
    std::size_t start = 0;
    while (start < data.size()) {
      std::size_t eol = data.find('\n', start);
      if (eol == std::string::npos) eol = data.size();
      const std::string file = data.substr(start, eol - start);
      start = eol + 1;
      if (file.empty()) continue;
      std::string raw;
      if (!qm::test::read_file(file, raw)) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return 2;
      }
      sources.emplace_back(file, std::move(raw));
    }
  }
  Tally t;
  const auto started = qm::run_with_stack(qm::ANALYSIS_STACK_BYTES, [&] {
    qm::GRAMMAR_MINOR_VERSION.store(o.minor);
    for (const auto& [name, raw] : sources) run_one(name, raw, o, t);
  });
  if (!started) {
    std::fprintf(stderr, "cannot start the analysis thread\n");
    return 2;
  }
  if (o.classes) return t.failed == 0 ? 0 : 1;
  std::printf(
      "3.%u: %zu inputs, %zu undecodable, %zu refused, %zu correlated, %zu late type-parameter bounds, "
      "%zu failed; %zu scopes; %zu unreliable modules; %zu reads, %zu unresolved outside annotations, "
      "%zu imports neither read nor exported\n",
      o.minor, t.inputs, t.undecodable, t.refused, t.ok, t.late, t.failed, t.scopes, t.unreliable, t.reads,
      t.unresolved, t.unused_imports);
  return t.failed == 0 ? 0 : 1;
}
