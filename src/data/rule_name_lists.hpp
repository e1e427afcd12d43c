#pragma once
// The built-in name lists of the design rules: embedded texts of CR LF lines,
// beginning with "#" comment lines, then one entry per line.

#include <string_view>

namespace qm {

// The generic words of QX205 (17 entries).
extern const std::string_view GENERIC_BINDING_NAMES_TEXT;
// Method names imposed by frameworks (11 entries; "visit_*" is a prefix entry).
extern const std::string_view FRAMEWORK_METHOD_NAMES_TEXT;
// The verbs a function name may start with (482 entries).
extern const std::string_view FUNCTION_NAME_VERBS_TEXT;

}  // namespace qm
