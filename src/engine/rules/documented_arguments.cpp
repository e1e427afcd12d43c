// QX303: the arguments section of a def's docstring names exactly the def's
// parameters (Google style "Args:" with indented entries, NumPy style
// "Parameters" underlined, entries at the header's indentation).
#include <fmt/format.h>

#include <unordered_set>

#include "engine/rules/docstring_model.hpp"
#include "engine/source/newlines.hpp"
#include "engine/rules/rule_groups.hpp"

namespace qm {

namespace {

constexpr std::string_view QX303_UNDESCRIBED_MESSAGE =
    "Docstring of '{}' does not describe parameter '{}'.";
constexpr std::string_view QX303_UNKNOWN_MESSAGE =
    "Docstring of '{}' describes unknown parameter '{}'.";

// The entries of the arguments section whose header is line `h`, and the
// indentation that starts a new entry (none when the section is empty).
struct ArgsSection {
  std::vector<SectionEntry> entries;
  std::optional<std::size_t> expected_indentation;
};

// Blank lines are skipped and never end the section. A non-blank line ends it if it is another
// section's header or is indented less than the threshold. Google example: "Args:" at 4 gives
// threshold 5, so lines at 8 or more are entries. NumPy example: "Parameters" with "----" at 4
// gives threshold 4, and reading starts two lines after the header.
ArgsSection read_args_section(const std::vector<std::string_view> &lines,
                              std::size_t h,
                              const DocstringSections &sections,
                              WorkSteps &steps) {
  // Other headers are collected by line number because NumPy headers sit at the same indentation
  // as the entries. Without this set, a following "Returns" header would pass the threshold test
  // and be read as an entry.
  std::unordered_set<std::size_t> other_headers;
  for (const auto &[name, line] : sections)
    if (name != "Args")
      other_headers.insert(line);
  const std::size_t header_indentation = indentation_width(lines[h]);
  const bool underlined =
      h + 1 < lines.size() &&
      is_section_underline(strip_python_space(lines[h + 1]));
  const std::size_t threshold =
      underlined ? header_indentation : header_indentation + 1;
  ArgsSection section;
  for (std::size_t i = h + (underlined ? 2 : 1); i < lines.size(); ++i) {
    ++steps;
    const std::string_view text = strip_python_space(lines[i]);
    if (text.empty())
      continue;
    if (other_headers.contains(i))
      break;
    const std::size_t indentation = indentation_width(lines[i]);
    if (indentation < threshold)
      break;
    section.entries.push_back({indentation, text});
  }
  // NumPy entries sit at the header's indentation. Google entries sit wherever the first entry
  // sits, so deeper continuation lines are later passed over. For example, with entries at 8 and
  // descriptions at 12, only the lines at 8 name parameters.
  if (underlined) {
    section.expected_indentation = header_indentation;
  } else if (!section.entries.empty()) {
    section.expected_indentation = section.entries.front().indentation;
  }
  return section;
}

} // namespace

// Returns an empty list when there is no expected indentation, as with a Google header followed by
// no entries. Lines that name nothing, and a literal "None" entry, are not listed.
std::vector<std::string>
documented_parameters(const std::vector<SectionEntry> &entries,
                      std::optional<std::size_t> expected_indentation) {
  std::vector<std::string> names;
  if (!expected_indentation)
    return names;
  for (const SectionEntry &e : entries) {
    if (e.indentation != *expected_indentation)
      continue;
    const auto name = args_entry_name(e.text);
    if (!name || *name == "None")
      continue;
    names.emplace_back(*name);
  }
  return names;
}

void check_documented_arguments(RuleContext &context) {
  for (const FunctionFact &f : context.functions) {
    ++context.steps;
    const Expr *doc = docstring_of(f.body());
    if (!doc)
      continue;
    const std::string text =
        normalize_newlines(*docstring_text(*doc));
    const DocstringSections sections = parse_docstring_sections(text);
    const auto args = sections.find("Args");
    // Defs without an arguments section are skipped here, since QX302 reports a missing Args
    // section.
    if (args == sections.end())
      continue;
    const std::vector<std::string_view> lines = docstring_lines(text);
    const ArgsSection section =
        read_args_section(lines, args->second, sections, context.steps);
    const std::vector<std::string> documented =
        documented_parameters(section.entries, section.expected_indentation);
    const std::vector<std::string> parameters =
        parameter_names(*f.stmt, f.in_class);
    const std::string_view name = f.name();
    const Position at =
        context.source.name_position(f.stmt->loc.line, f.stmt->loc.col, name);
    // Each list is looked up in a set of the other's names, and reported in
    // its own order.
    const std::unordered_set<std::string_view> documented_names(
        documented.begin(), documented.end());
    const std::unordered_set<std::string_view> parameter_set(
        parameters.begin(), parameters.end());
    // Counts one step per element for building each set and one per lookup, which is two per name
    // in each list.
    context.steps += 2 * (documented.size() + parameters.size());
    // Both lists keep their repeats. A parameter documented twice is not reported, but an unknown
    // name documented twice is reported twice.
    for (const std::string &p : parameters) {
      if (documented_names.contains(p))
        continue;
      context.report(
          "QX303", at,
          fmt::format(QX303_UNDESCRIBED_MESSAGE, name, p));
    }
    for (const std::string &d : documented) {
      if (parameter_set.contains(d))
        continue;
      context.report("QX303", at,
                     fmt::format(QX303_UNKNOWN_MESSAGE, name, d));
    }
  }
}

} // namespace qm
