/*
 * Gives the grammar minor version its single definition, starting at 12.
 */
#include "support/grammar_version.hpp"

namespace qm {

std::atomic<std::uint32_t> GRAMMAR_MINOR_VERSION{12};

}  // namespace qm
