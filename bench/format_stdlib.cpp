// format_source throughput over a list of files, one thread:
//
//   format_stdlib --minor {12|13|14} --list FILE [--width W] [--hug] [--hash]
//
// Reads every listed file into memory first (a BOM dropped; a file that is not
// UTF-8 counts as failed), then formats them one after another on a thread
// with a 64 MiB stack, proofs included, and prints
//
//   files=N bytes=B changed=C refused=R failed=F seconds=S
//
// With --hash it also prints hash=H, an FNV-1a hash of every outcome (its kind
// and text or message), to compare the results of two builds.
//
// The peer figure for the same list is Debian's black in one process:
//   black --fast -l 88 -W 1 on a copy of the files.

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "support/grammar_version.hpp"
#include "support/stack_thread.hpp"
#include "engine/format/format_source.hpp"

int main(int argc, char** argv) {
  std::uint32_t minor = 12;
  const char* list = nullptr;
  std::optional<std::uint64_t> width;
  bool hug = false;
  bool hash = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--minor") == 0 && i + 1 < argc) {
      minor = static_cast<std::uint32_t>(std::stoul(argv[++i]));
    } else if (std::strcmp(argv[i], "--list") == 0 && i + 1 < argc) {
      list = argv[++i];
    } else if (std::strcmp(argv[i], "--width") == 0 && i + 1 < argc) {
      width = std::stoull(argv[++i]);
    } else if (std::strcmp(argv[i], "--hug") == 0) {
      hug = true;
    } else if (std::strcmp(argv[i], "--hash") == 0) {
      hash = true;
    } else {
      list = nullptr;
      break;
    }
  }
  if (list == nullptr) {
    std::fprintf(stderr,
                 "usage: format_stdlib --minor {12|13|14} --list FILE [--width W] [--hug] [--hash]\n");
    return 2;
  }
  qm::GRAMMAR_MINOR_VERSION.store(minor);
  std::vector<std::string> texts;
  std::size_t bytes = 0;
  std::ifstream names(list);
  for (std::string path; std::getline(names, path);) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    bytes += text.size();
    texts.push_back(std::move(text));
  }
  std::size_t changed = 0, refused = 0, failed = 0;
  double seconds = 0;
  std::uint64_t digest = 0xcbf29ce484222325ULL;
  auto mix = [&](std::string_view bytes) {
    for (char c : bytes) digest = (digest ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  };
  std::vector<qm::FormatResult> results;
  const auto ran = qm::run_with_stack(qm::ANALYSIS_STACK_BYTES, [&] {
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& text : texts) {
      qm::FormatResult r = qm::format_source(text, width, hug);
      if (hash) results.push_back(r);
      if (auto* f = std::get_if<qm::Formatted>(&r)) {
        changed += f->text != text ? 1 : 0;
      } else if (std::holds_alternative<qm::Refused>(r)) {
        ++refused;
      } else {
        ++failed;
      }
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  });
  if (!ran.has_value()) return 1;
  std::printf("files=%zu bytes=%zu changed=%zu refused=%zu failed=%zu seconds=%.3f", texts.size(), bytes,
              changed, refused, failed, seconds);
  if (hash) {
    for (const qm::FormatResult& r : results) {
      mix(std::to_string(r.index()));
      std::visit(
          [&](const auto& outcome) {
            if constexpr (requires { outcome.text; }) mix(outcome.text);
            if constexpr (requires { outcome.message; }) mix(outcome.message);
            if constexpr (requires { outcome.line; }) mix(std::to_string(outcome.line));
          },
          r);
    }
    std::printf(" hash=%016llx", static_cast<unsigned long long>(digest));
  }
  std::printf("\n");
  return 0;
}
