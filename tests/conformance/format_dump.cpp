// format_dump: the formatter's side of the layout safety run.
//
//   format_dump --minor {12|13|14} [--width W [--hug]] IN.bundle OUT.bundle
//   format_dump --minor {12|13|14} [--width W [--hug]] --print FILE
//
// IN.bundle holds records of "<byte length> <name>\n" followed by that many
// bytes of UTF-8 source text. Without a width each text is normalised with
// normalize_layout, and the result normalised once more; with a width each
// text goes through format_source with that width (its proofs included), and
// a changed result once more.
// OUT.bundle gets one record per input, in order:
// "<byte length> <status> <name>\n" followed by the payload, where the status is
//   same      the text came back unchanged (empty payload)
//   changed   the payload is the formatted text
//   unstable  normalising the result (with a width: formatting it at that
//             width) changed it again (payload: the result)
//   refused   the payload is "0:<message>"
//   failed    the payload is "<line>:<message>"
//   internal  a broken invariant (payload: its message)
// --print writes the normalised text of one file to standard output (the
// outcome's message to standard error when it is not Formatted). Everything
// runs on a thread with a 64 MiB stack, as in the system.

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <fstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "support/grammar_version.hpp"
#include "support/stack_thread.hpp"
#include "engine/format/format_source.hpp"
#include "engine/format/layout.hpp"
#include "bundle.hpp"

namespace {

// (status, payload) of one text.
std::optional<std::uint64_t> width;
bool hug = false;

qm::FormatResult format_once(std::string_view text) {
  return width ? qm::format_source(text, width, hug) : qm::normalize_layout(text);
}

std::pair<std::string_view, std::string> normalise(const std::string& text) {
  try {
    qm::FormatResult first = format_once(text);
    if (auto* r = std::get_if<qm::Refused>(&first)) return {"refused", "0:" + r->message};
    if (auto* f = std::get_if<qm::Failed>(&first)) return {"failed", fmt::format("{}:{}", f->line, f->message)};
    std::string out = std::move(std::get<qm::Formatted>(first).text);
    if (width && out == text) return {"same", ""};
    qm::FormatResult second = format_once(out);
    auto* again = std::get_if<qm::Formatted>(&second);
    if (again == nullptr || again->text != out) return {"unstable", std::move(out)};
    if (out == text) return {"same", ""};
    return {"changed", std::move(out)};
  } catch (const std::exception& e) {
    return {"internal", e.what()};
  }
}

int usage() {
  std::fprintf(stderr,
               "usage: format_dump --minor {12|13|14} [--width W [--hug]] (IN.bundle OUT.bundle | --print FILE)\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || std::strcmp(argv[1], "--minor") != 0) return usage();
  qm::GRAMMAR_MINOR_VERSION.store(static_cast<std::uint32_t>(std::stoul(argv[2])));
  if (std::strcmp(argv[3], "--width") == 0) {
    width = std::stoull(argv[4]);
    argv += 2;
    argc -= 2;
    if (argc >= 4 && std::strcmp(argv[3], "--hug") == 0) {
      hug = true;
      ++argv;
      --argc;
    }
  }
  if (argc != 5) return usage();
  const bool print = std::strcmp(argv[3], "--print") == 0;
  std::string data;
  if (!qm::test::read_file(argv[print ? 4 : 3], data)) {
    std::fprintf(stderr, "format_dump: unreadable %s\n", argv[print ? 4 : 3]);
    return 1;
  }
  int status = 0;
  auto work = [&] {
    if (print) {
      qm::FormatResult r = format_once(data);
      if (auto* f = std::get_if<qm::Formatted>(&r)) {
        std::fwrite(f->text.data(), 1, f->text.size(), stdout);
      } else if (auto* refused = std::get_if<qm::Refused>(&r)) {
        std::fprintf(stderr, "refused: %s\n", refused->message.c_str());
        status = 1;
      } else {
        auto& failed = std::get<qm::Failed>(r);
        std::fprintf(stderr, "failed: line %u: %s\n", failed.line, failed.message.c_str());
        status = 1;
      }
      return;
    }
    std::vector<std::pair<std::string, std::string>> records;
    if (!qm::test::parse_bundle(data, records)) {
      std::fprintf(stderr, "format_dump: malformed bundle %s\n", argv[3]);
      status = 1;
      return;
    }
    data.clear();
    std::ofstream out(argv[4], std::ios::binary);
    for (auto& [name, text] : records) {
      auto [what, payload] = normalise(text);
      out << payload.size() << ' ' << what << ' ' << name << '\n' << payload;
      text.clear();
      text.shrink_to_fit();
    }
    if (!out) status = 1;
  };
  if (!qm::run_with_stack(qm::ANALYSIS_STACK_BYTES, work)) {
    std::fprintf(stderr, "format_dump: no analysis thread\n");
    return 1;
  }
  return status;
}
