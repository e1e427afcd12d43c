#include "engine/rules/rule_groups.hpp"

namespace qm {

// The groups without an operation are not built yet; the driver passes over them.
const std::array<RuleGroup, RULE_GROUP_COUNT> RULE_GROUPS = {{
    {"line_length", &check_line_length},
    {"constant_names", &check_constant_names},
    {"constant_placement", &check_constant_placement},
    {"module_code", &check_module_code},
    {"short_names", &check_short_names},
    {"verb_names", &check_verb_names},
    {"dtype_suffixes", nullptr},
    {"conventions", &check_conventions},
    {"generic_names", &check_generic_names},
    {"signature_suffixes", nullptr},
    {"missing_docstrings", nullptr},
    {"docstring_sections", nullptr},
    {"documented_arguments", nullptr},
    {"parameter_annotations", nullptr},
    {"return_annotations", nullptr},
    {"function_sizes", &check_function_sizes},
    {"main_block_size", &check_main_block_size},
}};

}  // namespace qm
