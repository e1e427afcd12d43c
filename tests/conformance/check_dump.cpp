// check_dump: the check road over files, for tests and benchmarks.
//
//   check_dump [--settings JSON] [--minor N] [--list FILE] [PATH...]
//
// Runs check_file_rules on each file (on a thread with a 64 MiB stack, as in the
// system) and prints one JSON line per file, in input order:
//   {"path": P, "result": [[path, line, column, code, severity, message], ...]}
//   {"path": P, "result": null, "failure": [line, column, message]}
// The settings text is a JSON object holding any of the seven Settings fields by
// name; absent ones take the standard profile's values. An invalid settings
// text or an unreadable file is reported on standard error with exit status 2.

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/road/check_road.hpp"
#include "diagnostic_json.hpp"
#include "driver_files.hpp"
#include "json_text.hpp"
#include "support/grammar_version.hpp"
#include "support/stack_thread.hpp"

namespace {

using qm_conformance::json_diagnostics;
using qm_conformance::json_string;
using qm_conformance::read_file;
using qm_conformance::read_path_list;

// A reader of the settings object: strings, non-negative integers and arrays
// of strings, the only values the seven fields take.
class SettingsReader {
 public:
  // Only a view of the text is kept, so the text must outlive the reader; in main it is an argv
  // string, which lasts for the whole run.
  explicit SettingsReader(std::string_view text) : text_(text) {}

  // The settings, or an error message.
  std::optional<std::string> read(qm::Settings& settings) {
    skip();
    if (!eat('{')) return error("expected '{'");
    skip();
    // An empty object is accepted and leaves settings untouched.
    if (eat('}')) return end();
    while (true) {
      skip();
      std::string key;
      if (!string(key)) return error("expected a field name");
      skip();
      if (!eat(':')) return error("expected ':'");
      skip();
      std::optional<std::string> bad;
      if (key == "profile") {
        if (!string(settings.profile)) return error("profile must be a string");
      } else if (key == "line_length") {
        bad = number(settings.line_length, key);
      } else if (key == "function_preferred_lines") {
        bad = number(settings.function_preferred_lines, key);
      } else if (key == "function_max_lines") {
        bad = number(settings.function_max_lines, key);
      } else if (key == "main_max_lines") {
        bad = number(settings.main_max_lines, key);
      } else if (key == "select") {
        bad = strings(settings.select, key);
      } else if (key == "ignore") {
        bad = strings(settings.ignore, key);
      } else {
        return error("unknown field \"" + key + "\"");
      }
      // number and strings build their own messages, which are returned as they are.
      if (bad) return bad;
      skip();
      if (eat('}')) return end();
      // After a comma the loop demands another field name, so a trailing comma before '}' is
      // refused.
      if (!eat(',')) return error("expected ',' or '}'");
    }
  }

 private:
  // Success needs nothing but whitespace after the closing brace, so "{} x" gives "text after the
  // object".
  std::optional<std::string> end() {
    skip();
    if (pos_ != text_.size()) return error("text after the object");
    return std::nullopt;
  }
  // The byte is pos_ at the failure, counted from the start of the text: "[" gives "invalid
  // settings at byte 0: expected '{'", since skip does not move past '['.
  std::string error(std::string_view what) {
    return fmt::format("invalid settings at byte {}: {}", pos_, what);
  }
  void skip() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
      ++pos_;
  }
  bool eat(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  // Reads one JSON string literal into out. It returns false on an unterminated string, a raw
  // control byte or an unknown escape, leaving pos_ wherever reading stopped.
  bool string(std::string& out) {
    out.clear();
    if (!eat('"')) return false;
    while (pos_ < text_.size()) {
      char c = text_[pos_++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) return false;
      c = text_[pos_++];
      switch (c) {
        case '"':
        case '\\':
        case '/':
          out += c;
          break;
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'u': {
          if (pos_ + 4 > text_.size()) return false;
          unsigned cp = 0;
          for (int i = 0; i < 4; ++i) {
            const char h = text_[pos_++];
            cp <<= 4;
            if (h >= '0' && h <= '9')
              cp |= unsigned(h - '0');
            else if (h >= 'a' && h <= 'f')
              cp |= unsigned(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
              cp |= unsigned(h - 'A' + 10);
            else
              return false;
          }
          if (cp >= 0xD800 && cp <= 0xDFFF) return false;  // code lists are ASCII; no pairs needed
          if (cp < 0x80) {
            out += char(cp);
          } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
          } else {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
          }
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }
  // Only plain digits are read, with leading zeros allowed: "-1" gives "must be a non-negative
  // integer", and "1.5" stores 1 and then fails at '.' with "expected ',' or '}'".
  std::optional<std::string> number(uint64_t& out, std::string_view key) {
    const std::size_t start = pos_;
    uint64_t value = 0;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
      const uint64_t digit = uint64_t(text_[pos_] - '0');
      // value*10+digit fits in uint64_t exactly when value <= (UINT64_MAX-digit)/10, so
      // 18446744073709551615 is accepted and 18446744073709551616 is refused at its last digit.
      if (value > (UINT64_MAX - digit) / 10) return error(std::string(key) + " is too large");
      value = value * 10 + digit;
      ++pos_;
    }
    if (pos_ == start) return error(std::string(key) + " must be a non-negative integer");
    out = value;
    return std::nullopt;
  }
  // The list is replaced, not appended to, so "select": [] empties the default list; items are
  // kept in order, duplicates included.
  std::optional<std::string> strings(std::vector<std::string>& out, std::string_view key) {
    out.clear();
    if (!eat('[')) return error(std::string(key) + " must be a list of strings");
    skip();
    if (eat(']')) return std::nullopt;
    while (true) {
      skip();
      std::string s;
      if (!string(s)) return error(std::string(key) + " must be a list of strings");
      out.push_back(std::move(s));
      skip();
      if (eat(']')) return std::nullopt;
      if (!eat(',')) return error("expected ',' or ']'");
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// Builds one output line: a failed check gives the error's line, column and message, and a success
// gives the diagnostics array.
std::string record(const std::string& path, const qm::CheckResult& result) {
  std::string out = "{\"path\": ";
  json_string(out, path);
  if (!result) {
    fmt::format_to(std::back_inserter(out), ", \"result\": null, \"failure\": [{}, {}, ", result.error().line,
                   result.error().column);
    json_string(out, result.error().message);
    out += "]}";
    return out;
  }
  out += ", \"result\": ";
  json_diagnostics(out, *result);
  out += "}";
  return out;
}

// Status 2 is shared by usage errors, a bad settings text and an unreadable file.
int usage() {
  std::fprintf(stderr, "usage: check_dump [--settings JSON] [--minor N] [--list FILE] [PATH...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // The standard profile's values, which each --settings text overrides field by field.
  qm::Settings settings{"standard", 79, 40, 50, 100, {"QX"}, {}};
  int minor = 12;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // An option given as the last argument fails the i + 1 < argc test and falls to the "--"
    // branch, so it ends in usage.
    if (a == "--settings" && i + 1 < argc) {
      // Several --settings options apply in order onto the same settings.
      if (auto bad = SettingsReader(argv[++i]).read(settings)) {
        std::fprintf(stderr, "check_dump: %s\n", bad->c_str());
        return 2;
      }
    } else if (a == "--minor" && i + 1 < argc) {
      // atoi gives 0 for non-numeric text, which the range check then refuses; only 12, 13 and 14
      // pass.
      minor = std::atoi(argv[++i]);
      if (minor < 12 || minor > 14) return usage();
    } else if (a == "--list" && i + 1 < argc) {
      // Listed paths are appended, so they mix with PATH arguments in command-line order.
      if (!read_path_list("check_dump", argv[++i], paths)) return 2;
    } else if (a.starts_with("--")) {
      return usage();
    } else {
      paths.emplace_back(a);
    }
  }
  // Stored on the main thread before run_with_stack starts the analysis thread that reads it.
  qm::GRAMMAR_MINOR_VERSION.store(static_cast<std::uint32_t>(minor));

  int status = 0;
  auto run = [&] {
    std::string raw;
    for (const std::string& path : paths) {
      // The first unreadable file ends the run: lines already written stay, later files are not
      // checked, and the status becomes 2.
      if (!read_file(path, raw)) {
        std::fprintf(stderr, "check_dump: cannot read %s\n", path.c_str());
        status = 2;
        return;
      }
      // Each line is written as soon as its file is checked, which keeps the output in input
      // order.
      std::string line = record(path, qm::check_file_rules(path, raw, settings));
      line += '\n';
      std::fwrite(line.data(), 1, line.size(), stdout);
    }
  };
  // A thread that cannot start gives status 1, apart from the 2 of bad input.
  if (!qm::run_with_stack(qm::ANALYSIS_STACK_BYTES, run)) {
    std::fprintf(stderr, "check_dump: cannot start the analysis thread\n");
    return 1;
  }
  std::fflush(stdout);
  return status;
}
