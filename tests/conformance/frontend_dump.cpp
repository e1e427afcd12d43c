// frontend_dump: the front end's side of the conformance test.
//
//   frontend_dump --minor {12|13|14} [--symtable] [--every-statement] [--list FILE] [--bundle FILE] [PATH...]
//
// Parses each input with the grammar of that Python version and prints one JSON
// line per input, in input order:
//   {"path": P, "ok": true, "dump": D, "posdump": S}
//   {"path": P, "ok": false, "stage": "parse", "msg": M, "lineno": L, "offset": O}
// A parsed input then goes through the compile-time checks (run_compile_checks,
// as compile(source, path, "exec") does); a refusal there is a record with
// "stage": "compile" and the error's message, line and column.
// D is the tree dump; S lists every node that has a position, depth first in
// field order, as Type@line:col-end_line:end_col. Inputs are the PATHs, the
// files named one per line in a --list file, and the sources of a --bundle file
// (records of "<byte length> <name>\n" followed by that many bytes of UTF-8
// source, parsed as they are). A file whose bytes are not UTF-8 gives
// "stage": "decode"; a broken invariant of the front end gives "stage":
// "internal". Parsing runs on a thread with a 64 MiB stack, as in the system.
//
// With --every-statement the parser's second pass reads again every statement
// the first pass accepted (ParseWork::read_every_statement_again): its records
// must be the same as without.
//
// With --symtable each parsed input goes on, as Python's symtable.symtable()
// does, through the future-import check, the symbol-table builder and the
// analysis; the record is
//   {"path": P, "ok": true, "symtable": T}
// with T the table's text (symbol_table_text), or a refusal with "stage":
// "compile" and the error's message, line and column as "lineno" and "offset".

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "json_text.hpp"

#include "support/grammar_version.hpp"
#include "support/parse_error.hpp"
#include "support/stack_thread.hpp"
#include "support/utf8.hpp"
#include "parser/ast/dump.hpp"
#include "parser/grammar/parser.hpp"
#include "parser/compile/compile_checks.hpp"
#include "parser/symtable/symbol_table.hpp"
#include "bundle.hpp"
#include "positions.hpp"

namespace {

struct Input {
  std::string name;
  std::string source;  // raw bytes (files) or text (bundle records)
  bool from_file = false;
  bool readable = true;
};

using qm_conformance::json_string;

bool g_symtable = false;
bool g_every_statement = false;

qm::ModuleResult parse_text(std::string_view text) {
  if (!g_every_statement) return qm::parse_module_body(text);
  qm::ParseWork work;
  work.read_every_statement_again = true;
  return qm::Parser::create(text, qm::current_grammar_tier()).parse_module(&work);
}
qm::CompileResult<std::string> symtable_text(const qm::Module& module);

std::string record(const Input& in) {
  std::string out = "{\"path\": ";
  json_string(out, in.name);
  auto fail = [&](std::string_view stage, std::string_view msg, long line, long offset) {
    out += ", \"ok\": false, \"stage\": ";
    json_string(out, stage);
    out += ", \"msg\": ";
    json_string(out, msg);
    fmt::format_to(std::back_inserter(out), ", \"lineno\": {}, \"offset\": {}}}", line, offset);
    return out;
  };
  if (!in.readable) return fail("read", "unreadable file", 0, 0);
  std::string_view text = in.source;
  if (in.from_file && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  if (!qm::is_valid_utf8(text)) return fail("decode", "not UTF-8", 0, 0);
  try {
    auto parsed = parse_text(text);
    if (!parsed) {
      auto report = qm::locate_syntax_error(std::move(parsed.error()), text);
      return fail("parse", report.message, report.line, report.offset);
    }
    if (g_symtable) {
      auto text = symtable_text(*parsed);
      if (!text) return fail("compile", text.error().message, text.error().line, text.error().column);
      out += ", \"ok\": true, \"symtable\": ";
      json_string(out, *text);
      out += '}';
      return out;
    }
    if (auto checked = qm::run_compile_checks(parsed->body); !checked) {
      const qm::CompileError& e = checked.error();
      return fail("compile", e.message, e.line, e.column);
    }
    std::string dump = qm::dump_module(*parsed);
    std::string positions = qm::dump_positions(*parsed);
    out += ", \"ok\": true, \"dump\": ";
    json_string(out, dump);
    out += ", \"posdump\": ";
    json_string(out, positions);
    out += '}';
    return out;
  } catch (const std::exception& e) {
    return fail("internal", e.what(), 0, 0);
  }
}

// What Python's symtable.symtable(source, path, "exec") computes.
qm::CompileResult<std::string> symtable_text(const qm::Module& module) {
  auto tier = qm::current_grammar_tier();
  if (auto future = qm::check_future_imports(module.body); !future) return std::unexpected(future.error());
  bool annotations = qm::has_future_annotations(module.body);
  auto table = qm::build_symbol_table(module.body, annotations, tier);
  if (!table) return std::unexpected(table.error());
  if (auto done = qm::analyze_symbol_table(*table, tier); !done) return std::unexpected(done.error());
  return qm::symbol_table_text(*table);
}

using qm::test::read_file;

bool read_bundle(const std::string& path, std::vector<Input>& inputs) {
  std::string data;
  if (!read_file(path, data)) return false;
  std::vector<std::pair<std::string, std::string>> records;
  if (!qm::test::parse_bundle(data, records)) return false;
  for (auto& [name, source] : records) inputs.push_back(Input{std::move(name), std::move(source), false, true});
  return true;
}

// Writes each input's record to stdout.
void run(std::vector<Input>& inputs) {
  std::string out;
  for (Input& in : inputs) {
    if (in.from_file) in.readable = read_file(in.name, in.source);
    out = record(in);
    out += '\n';
    std::fwrite(out.data(), 1, out.size(), stdout);
    in.source.clear();
    in.source.shrink_to_fit();
  }
  std::fflush(stdout);
}

int usage() {
  std::fprintf(stderr, "usage: frontend_dump --minor {12|13|14} [--symtable] [--every-statement] [--list FILE] [--bundle FILE] [PATH...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int minor = 0;
  std::vector<Input> inputs;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--symtable") {
      g_symtable = true;
    } else if (a == "--every-statement") {
      g_every_statement = true;
    } else if (a == "--minor" && i + 1 < argc) {
      minor = std::atoi(argv[++i]);
    } else if (a == "--list" && i + 1 < argc) {
      std::ifstream f(argv[++i]);
      if (!f) return usage();
      for (std::string line; std::getline(f, line);) {
        if (!line.empty()) inputs.push_back(Input{line, {}, true, true});
      }
    } else if (a == "--bundle" && i + 1 < argc) {
      if (!read_bundle(argv[++i], inputs)) {
        std::fprintf(stderr, "frontend_dump: unreadable bundle %s\n", argv[i]);
        return 2;
      }
    } else if (a.starts_with("--")) {
      return usage();
    } else {
      inputs.push_back(Input{std::string(a), {}, true, true});
    }
  }
  if (minor != 12 && minor != 13 && minor != 14) return usage();
  qm::GRAMMAR_MINOR_VERSION.store(static_cast<std::uint32_t>(minor));

  if (!qm::run_with_stack(qm::ANALYSIS_STACK_BYTES, [&] { run(inputs); })) {
    std::fprintf(stderr, "frontend_dump: cannot start the parsing thread\n");
    return 1;
  }
  return 0;
}
