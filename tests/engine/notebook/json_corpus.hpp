#pragma once
// The generated corpus of JSON texts that the reader is compared on with
// Python's json module: valid and broken texts, every one valid UTF-8.

#include <string>
#include <vector>

namespace qm::test {

std::vector<std::string> json_corpus();

}  // namespace qm::test
