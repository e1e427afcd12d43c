// lint_dump: the lint road over files, for tests, the peer comparison and the
// benchmarks.
//
//   lint_dump [--select CODES] [--ignore CODES] [--minor N] [--jobs N] [--list FILE] [PATH...]
//
// CODES is a comma-separated list of code prefixes (an empty text is the empty
// list); the select list defaults to F,E,QK and the ignore list to nothing.
// Runs lint_snapshot on each file (on pool workers with the 64 MiB analysis
// stack, as the module does; --jobs 0 is one per core, default 1) and prints
// one JSON line per file, in input order:
//   {"path": P, "result": [[path, line, column, code, severity, message], ...]}
//   {"path": P, "result": null}
// An unreadable file is reported on standard error with exit status 2 before
// anything is printed.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostic_json.hpp"
#include "driver_files.hpp"
#include "engine/lint/lint_road.hpp"
#include "json_text.hpp"
#include "support/grammar_version.hpp"
#include "support/work_pool.hpp"

namespace {

using qm_conformance::json_diagnostics;
using qm_conformance::json_string;
using qm_conformance::read_file;
using qm_conformance::read_path_list;

std::vector<std::string> split_codes(std::string_view text) {
  std::vector<std::string> codes;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view code = text.substr(0, comma);
    if (!code.empty()) codes.emplace_back(code);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return codes;
}

std::string record(const std::string& path, const qm::FileResult& result) {
  std::string out = "{\"path\": ";
  json_string(out, path);
  out += ", \"result\": ";
  if (result) {
    json_diagnostics(out, *result);
  } else {
    out += "null";
  }
  out += "}\n";
  return out;
}

int usage() {
  std::fprintf(stderr,
               "usage: lint_dump [--select CODES] [--ignore CODES] [--minor N] [--jobs N] [--list FILE] "
               "[PATH...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> select = {"F", "E", "QK"};
  std::vector<std::string> ignore;
  int minor = 12;
  long jobs = 1;
  std::vector<qm::Snapshot> snapshots;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--select" && i + 1 < argc) {
      select = split_codes(argv[++i]);
    } else if (a == "--ignore" && i + 1 < argc) {
      ignore = split_codes(argv[++i]);
    } else if (a == "--minor" && i + 1 < argc) {
      minor = std::atoi(argv[++i]);
      if (minor < 12 || minor > 14) return usage();
    } else if (a == "--jobs" && i + 1 < argc) {
      jobs = std::atol(argv[++i]);
      if (jobs < 0) return usage();
    } else if (a == "--list" && i + 1 < argc) {
      if (!read_path_list("lint_dump", argv[++i], paths)) return 2;
    } else if (a.starts_with("--")) {
      return usage();
    } else {
      paths.emplace_back(a);
    }
  }
  qm::GRAMMAR_MINOR_VERSION.store(static_cast<std::uint32_t>(minor));
  const qm::Settings settings = qm::lint_road_settings(std::move(select), std::move(ignore));

  snapshots.reserve(paths.size());
  for (std::string& path : paths) {
    std::string raw;
    if (!read_file(path, raw)) {
      std::fprintf(stderr, "lint_dump: cannot read %s\n", path.c_str());
      return 2;
    }
    snapshots.push_back({std::move(path), std::move(raw)});
  }
  auto results = qm::parallel_map(snapshots.size(), static_cast<std::size_t>(jobs), [&](std::size_t i) {
    return record(snapshots[i].path, qm::lint_snapshot(snapshots[i], settings));
  });
  if (!results) {
    std::fprintf(stderr, "lint_dump: %s\n", results.error().description().c_str());
    return 1;
  }
  for (const std::string& line : *results) std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  return 0;
}
