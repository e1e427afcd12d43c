#pragma once
// The operations of the rule groups, one file each (the group's message texts
// at the top of its file).

#include "engine/rules/rule_context.hpp"

namespace qm {

void check_line_length(RuleContext& context);            // QX101
void check_constant_names(RuleContext& context);         // QX102
void check_constant_placement(RuleContext& context);     // QX103
void check_module_code(RuleContext& context);            // QX504
void check_short_names(RuleContext& context);            // QX201
void check_verb_names(RuleContext& context);             // QX202
void check_dtype_suffixes(RuleContext& context);         // QX203
void check_conventions(RuleContext& context);            // QX204
void check_generic_names(RuleContext& context);          // QX205
void check_signature_suffixes(RuleContext& context);     // QX206, QX207
void check_missing_docstrings(RuleContext& context);     // QX301
void check_docstring_sections(RuleContext& context);     // QX302
void check_documented_arguments(RuleContext& context);   // QX303
void check_parameter_annotations(RuleContext& context);  // QX401
void check_return_annotations(RuleContext& context);     // QX402
void check_function_sizes(RuleContext& context);         // QX501, QX502
void check_main_block_size(RuleContext& context);        // QX503

}  // namespace qm
