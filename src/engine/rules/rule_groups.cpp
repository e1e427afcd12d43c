/*
 * Fills the fixed table of rule groups, pairing each label with its check function. Since the
 * groups run in this array's order, a file's violations are appended group by group in this order.
 */
#include "engine/rules/rule_groups.hpp"

namespace qm {

// The initializer may not hold more than RULE_GROUP_COUNT entries. Fewer would still compile and
// leave the trailing groups with a null run pointer, so a new group needs this count raised as
// well.
const std::array<RuleGroup, RULE_GROUP_COUNT> RULE_GROUPS = {{
    {"line_length", &check_line_length},
    {"constant_names", &check_constant_names},
    {"constant_placement", &check_constant_placement},
    {"module_code", &check_module_code},
    {"short_names", &check_short_names},
    {"verb_names", &check_verb_names},
    {"dtype_suffixes", &check_dtype_suffixes},
    {"conventions", &check_conventions},
    {"generic_names", &check_generic_names},
    {"signature_suffixes", &check_signature_suffixes},
    {"missing_docstrings", &check_missing_docstrings},
    {"docstring_sections", &check_docstring_sections},
    {"documented_arguments", &check_documented_arguments},
    {"parameter_annotations", &check_parameter_annotations},
    {"return_annotations", &check_return_annotations},
    {"function_sizes", &check_function_sizes},
    {"main_block_size", &check_main_block_size},
}};

}  // namespace qm
