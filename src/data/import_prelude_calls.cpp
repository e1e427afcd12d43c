/*
 * Holds the callee names as dotted text, one string per name, grouped by root: os, then
 * os.environ, then sys.path, then two others.
 */
#include "data/import_prelude_calls.hpp"

namespace qm {

// The bound 17 must equal the header's, or this definition no longer matches its declaration.
const std::array<std::string_view, 17> IMPORT_PRELUDE_CALLS = {
    "os.putenv",          "os.unsetenv",

    "os.environ.pop",     "os.environ.clear",      "os.environ.update",
    "os.environ.popitem", "os.environ.setdefault",

    "sys.path.pop",       "sys.path.sort",         "sys.path.clear",
    "sys.path.append",    "sys.path.insert",       "sys.path.extend",
    "sys.path.remove",    "sys.path.reverse",

    "matplotlib.use",     "pytest.importorskip",
};

}  // namespace qm
