#pragma once
// The entries of an embedded name list: one name per line, lines ended by LF
// (a CR before the LF is dropped), empty lines skipped.

#include <string_view>
#include <vector>

namespace qm {

std::vector<std::string_view> name_lines(std::string_view text);

}  // namespace qm
