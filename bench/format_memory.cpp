// Peak memory of one call over one large text, on a thread with a 64 MiB stack:
//
//   format_memory --minor {12|13|14} [--width W] [--hug] [--check] FILE
//   format_memory --minor {12|13|14} [--width W] [--hug] [--check] --cr-lines N
//
// The text is the file's bytes, or N lines "x = 1" each ended by a lone "\r".
// It is formatted once with format_source (with --check, checked once with
// check_file_rules instead, every rule group on, for comparison) and the
// process's peak resident size is printed with its ratio to the text's size:
//
//   bytes=B peak_mb=P ratio=R before_mb=S outcome=O
//
// before_mb is the resident size just before the call, the text included.
// The figure is the whole process's, so run one call per process.

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <variant>

#include "engine/format/format_source.hpp"
#include "engine/road/check_road.hpp"
#include "support/grammar_version.hpp"
#include "support/stack_thread.hpp"

namespace {

// The resident size now, from /proc, in bytes.
std::size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * 4096;
}

std::size_t peak_resident_bytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint32_t minor = 12;
  const char* file = nullptr;
  std::optional<std::size_t> cr_lines;
  std::optional<std::uint64_t> width;
  bool hug = false;
  bool check = false;
  bool usage = false;
  for (int i = 1; i < argc && !usage; ++i) {
    if (std::strcmp(argv[i], "--minor") == 0 && i + 1 < argc) {
      minor = static_cast<std::uint32_t>(std::stoul(argv[++i]));
    } else if (std::strcmp(argv[i], "--width") == 0 && i + 1 < argc) {
      width = std::stoull(argv[++i]);
    } else if (std::strcmp(argv[i], "--cr-lines") == 0 && i + 1 < argc) {
      cr_lines = std::stoull(argv[++i]);
    } else if (std::strcmp(argv[i], "--hug") == 0) {
      hug = true;
    } else if (std::strcmp(argv[i], "--check") == 0) {
      check = true;
    } else if (argv[i][0] != '-' && file == nullptr) {
      file = argv[i];
    } else {
      usage = true;
    }
  }
  if (usage || (file == nullptr) == !cr_lines) {
    std::fprintf(stderr,
                 "usage: format_memory --minor {12|13|14} [--width W] [--hug] [--check] (FILE | --cr-lines N)\n");
    return 2;
  }
  qm::GRAMMAR_MINOR_VERSION.store(minor);
  std::string text;
  if (cr_lines) {
    text.reserve(*cr_lines * 6);
    for (std::size_t i = 0; i < *cr_lines; ++i) text += "x = 1\r";
  } else {
    std::ifstream in(file, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::size_t before = resident_bytes();
  std::string outcome;
  const auto ran = qm::run_with_stack(qm::ANALYSIS_STACK_BYTES, [&] {
    if (check) {
      const qm::Settings settings{"strict", 79, 40, 50, 100, {"QX"}, {}};
      const qm::CheckResult result = qm::check_file_rules("input.py", text, settings);
      outcome = result.has_value() ? "checked" : "refused";
      return;
    }
    const qm::FormatResult result = qm::format_source(text, width, hug);
    if (const auto* formatted = std::get_if<qm::Formatted>(&result)) {
      outcome = formatted->text == text ? "unchanged" : "changed";
    } else if (const auto* refused = std::get_if<qm::Refused>(&result)) {
      outcome = "refused:" + refused->message;
    } else {
      outcome = "failed:" + std::get<qm::Failed>(result).message;
    }
  });
  if (!ran.has_value()) return 1;
  const std::size_t peak = peak_resident_bytes();
  const double mb = 1024.0 * 1024.0;
  std::printf("bytes=%zu peak_mb=%.1f ratio=%.1f before_mb=%.1f outcome=%s\n", text.size(), peak / mb,
              text.empty() ? 0.0 : static_cast<double>(peak) / static_cast<double>(text.size()), before / mb,
              outcome.c_str());
  return 0;
}
