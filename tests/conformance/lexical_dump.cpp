// lexical_dump: the scope correlation walk and the lexical binding analysis
// over files and bundles, for the correlation corpus run
// (tools/lexical/correlation_run.sh).
//
//   lexical_dump --minor N [--list FILE] [--bundle FILE] [--verbose]
//
// For each input (on a thread with a 64 MiB stack, as in the system): decode,
// parse, build and analyse the symbol table, correlate its scopes with the
// tree, and, when the module is reliable, run the binding analysis and count
// the reads with no binding (outside annotations) and the imports neither
// read nor exported. Prints a line per input whose correlation failed
// ("FAILED name line name-looked-for line-looked-for") or failed on a bound or
// default written below its type parameter ("late-type-param ..."); with
// --verbose also "ok", "refused" and "undecodable" lines; then a summary line.
// Exit status 1 when some correlation failed otherwise, 2 on a usage error.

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
#include "parser/grammar/parser.hpp"
#include "parser/symtable/symbol_table.hpp"
#include "support/grammar_version.hpp"
#include "support/stack_thread.hpp"

namespace {

struct Tally {
  std::size_t inputs = 0, undecodable = 0, refused = 0, ok = 0, late = 0, failed = 0, unreliable = 0;
  std::size_t scopes = 0, reads = 0, unresolved = 0, unused_imports = 0;
};

void run_one(const std::string& name, const std::string& raw, unsigned minor, bool verbose, Tally& t) {
  ++t.inputs;
  const auto text = qm::decode_source(raw);
  if (!text) {
    ++t.undecodable;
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
    refused = !built || !qm::analyze_symbol_table(*built, tier);
    if (!refused) table = std::move(*built);
  }
  if (refused) {
    ++t.refused;
    if (verbose) std::printf("refused %s\n", name.c_str());
    return;
  }
  const auto& body = parsed->first.body;
  t.scopes += table->scopes.size();
  const qm::LexicalWalker walker = qm::correlate_scopes(body, *table);
  if (walker.failed) {
    const bool late = walker.failure && walker.failure->late_type_param_expression;
    ++(late ? t.late : t.failed);
    std::printf("%s %s %s %u\n", late ? "late-type-param" : "FAILED", name.c_str(),
                walker.failure ? walker.failure->name.c_str() : "?", walker.failure ? walker.failure->line : 0u);
    return;
  }
  ++t.ok;
  if (verbose) std::printf("ok %s\n", name.c_str());
  const qm::SourceFile source = qm::SourceFile::build(*text, parsed->second);
  const qm::LexicalReport report = qm::analyze_lexical_bindings(body, source, parsed->second, *table, false);
  if (report.uses.empty() && report.imports.empty() && !walker.loads.empty()) ++t.unreliable;
  t.reads += report.uses.size();
  for (const qm::NameUse& u : report.uses) t.unresolved += u.binding_class == "unresolved" && !u.suppressed;
  for (const qm::ImportUse& u : report.imports) t.unused_imports += !u.read && !u.exported;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned minor = 12;
  bool verbose = false;
  std::vector<std::pair<std::string, std::string>> inputs;  // (kind, path)
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--minor" && i + 1 < argc) {
      minor = static_cast<unsigned>(std::stoul(argv[++i]));
    } else if ((arg == "--list" || arg == "--bundle") && i + 1 < argc) {
      inputs.emplace_back(arg, argv[++i]);
    } else if (arg == "--verbose") {
      verbose = true;
    } else {
      std::fprintf(stderr, "usage: lexical_dump --minor N [--list FILE] [--bundle FILE] [--verbose]\n");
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
    qm::GRAMMAR_MINOR_VERSION.store(minor);
    for (const auto& [name, raw] : sources) run_one(name, raw, minor, verbose, t);
  });
  if (!started) {
    std::fprintf(stderr, "cannot start the analysis thread\n");
    return 2;
  }
  std::printf(
      "3.%u: %zu inputs, %zu undecodable, %zu refused, %zu correlated, %zu late type-parameter bounds, "
      "%zu failed; %zu scopes; %zu unreliable modules; %zu reads, %zu unresolved outside annotations, "
      "%zu imports neither read nor exported\n",
      minor, t.inputs, t.undecodable, t.refused, t.ok, t.late, t.failed, t.scopes, t.unreliable, t.reads,
      t.unresolved, t.unused_imports);
  return t.failed == 0 ? 0 : 1;
}
