// screen_check: the second pass's statement screen against reading every
// statement again, statement by statement.
//
//   screen_check --minor {12|13|14} [--show N] --list FILE
//
// The second pass skips the top-level statements that the first pass accepted
// and that its screen clears. For every file of the list that parses, each
// group of top-level statements (with the lines before it: comments,
// decorators; statements that share a line go together) is parsed alone
// followed by each of TAILS (an error, some after filler lines, some right
// after the group: an unexpected indent, a bracket or string left open), once
// with the screen and once reading every statement again. The two parses must
// give the same error. Prints the counts, the first N groups whose own text the
// second pass stops in (the constructs the screen must keep), and every
// difference; the exit status is 1 on a difference.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "driver_files.hpp"

#include "support/grammar_version.hpp"
#include "support/stack_thread.hpp"
#include "support/utf8.hpp"
#include "parser/grammar/parser.hpp"

namespace {

constexpr std::string_view TAILS[] = {
    "\npass\npass\nx +\n", "\nx +\n", "\n  y = 1\n", "\n)\n", "\n(\n", "\n'''\n", "\nf(a b)\n", "\nif x\n",
};

struct Outcome {
  bool refused = false;
  std::string message;
  std::uint32_t line = 0;
  std::uint32_t col = 0;
  std::uint32_t offset = 0;
  bool operator==(const Outcome&) const = default;
};

Outcome parse(std::string_view text, qm::GrammarTier tier, bool every_statement) {
  qm::ParseWork work;
  work.read_every_statement_again = every_statement;
  auto m = qm::Parser::create(text, tier).parse_module(&work);
  if (m) return Outcome{};
  const qm::ParseError& e = m.error();
  return Outcome{true, e.message, e.line, e.col, e.offset.value_or(UINT32_MAX)};
}

// Byte offsets of the starts of lines 1.. (and of the end of the text last).
std::vector<std::size_t> line_starts(std::string_view text) {
  std::vector<std::size_t> starts = {0};
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    if (text[i] == '\n' || text[i] == '\r') starts.push_back(i + 1);
  }
  starts.push_back(text.size());
  return starts;
}

struct Counts {
  std::size_t files = 0;
  std::size_t groups = 0;
  std::size_t stops = 0;
  std::size_t differences = 0;
};

void check_file(const std::string& path, std::string_view text, qm::GrammarTier tier, Counts& counts,
                std::size_t show) {
  auto m = qm::Parser::create(text, tier).parse_module();
  if (!m) return;
  ++counts.files;
  const std::vector<std::size_t> starts = line_starts(text);
  const std::size_t lines = starts.size() - 1;
  std::uint32_t group_first = 1;
  std::uint32_t group_last = 0;
  auto flush = [&] {
    if (group_last < group_first || group_last > lines) return;
    const std::size_t from = starts[group_first - 1];
    const std::size_t to = group_last < starts.size() - 1 ? starts[group_last] : text.size();
    const std::string piece(text.substr(from, to - from));
    const std::uint32_t piece_lines = group_last - group_first + 1;
    ++counts.groups;
    for (const std::string_view tail : TAILS) {
      const std::string source = piece + std::string(tail);
      const Outcome screened = parse(source, tier, false);
      const Outcome every = parse(source, tier, true);
      if (tail == TAILS[0] && every.refused && every.line <= piece_lines && counts.stops++ < show) {
        std::printf("stop %s:%u: %s (line %u of the group)\n", path.c_str(), group_first,
                    every.message.c_str(), every.line);
      }
      if (!(screened == every)) {
        ++counts.differences;
        std::printf("DIFFERENCE %s:%u-%u + %s: screened \"%s\" %u:%u, every statement \"%s\" %u:%u\n",
                    path.c_str(), group_first, group_last, std::string(tail.substr(1, 6)).c_str(),
                    screened.message.c_str(), screened.line, screened.col, every.message.c_str(), every.line,
                    every.col);
      }
    }
  };
  for (const qm::Stmt* s : m->body) {
    if (s->loc.line <= group_last) {
      group_last = std::max(group_last, s->loc.end_line);
      continue;
    }
    flush();
    group_first = group_last + 1;
    group_last = s->loc.end_line;
  }
  flush();
}

}  // namespace

int main(int argc, char** argv) {
  int minor = 0;
  std::size_t show = 20;
  std::vector<std::string> paths;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view a = argv[i];
    if (a == "--minor") {
      minor = std::atoi(argv[i + 1]);
    } else if (a == "--show") {
      show = static_cast<std::size_t>(std::atol(argv[i + 1]));
    } else if (a == "--list") {
      if (!qm_conformance::read_path_list("screen_check", argv[i + 1], paths)) return 2;
    } else {
      minor = 0;
      break;
    }
  }
  if ((minor != 12 && minor != 13 && minor != 14) || paths.empty()) {
    std::fprintf(stderr, "usage: screen_check --minor {12|13|14} [--show N] --list FILE\n");
    return 2;
  }
  qm::GRAMMAR_MINOR_VERSION.store(static_cast<std::uint32_t>(minor));
  const qm::GrammarTier tier = qm::tier_for_minor(static_cast<std::uint32_t>(minor));
  Counts counts;
  const auto started = qm::run_with_stack(qm::ANALYSIS_STACK_BYTES, [&] {
    for (const std::string& path : paths) {
      std::string text;
      if (!qm_conformance::read_file(path, text)) continue;
      std::string_view view = text;
      if (view.starts_with("\xEF\xBB\xBF")) view.remove_prefix(3);
      if (!qm::is_valid_utf8(view)) continue;
      check_file(path, view, tier, counts, show);
    }
  });
  if (!started) {
    std::fprintf(stderr, "screen_check: cannot start the parsing thread\n");
    return 1;
  }
  std::printf("3.%d: %zu files, %zu statement groups, %zu stop in the second pass, %zu differences\n", minor,
              counts.files, counts.groups, counts.stops, counts.differences);
  return counts.differences == 0 ? 0 : 1;
}
