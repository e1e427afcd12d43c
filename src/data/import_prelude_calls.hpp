#pragma once
// The dotted callee names whose calls may stand among a module's leading
// imports without ending them: environment and import-path preparation
// (17 names, "os.putenv" first, "pytest.importorskip" last).

#include <array>
#include <string_view>

namespace qm {

extern const std::array<std::string_view, 17> IMPORT_PRELUDE_CALLS;

}  // namespace qm
