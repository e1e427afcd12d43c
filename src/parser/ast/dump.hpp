#pragma once
// The tree dump: a syntax tree written as one line in the text form of Python
// 3.12's ast.dump (field names, no positions, no indentation; empty lists
// written, absent optional fields left out). The formatter compares the dumps of
// its input and output, so the text shows every value that tells two trees apart
// and nothing that layout may change.
//
// The writers recurse once per level of the tree; they run on the analysis
// threads' large stacks, and the parser bounds the depth of what it builds.

#include <string>
#include <string_view>

#include "parser/ast/node.hpp"

namespace qm {

// "Module(body=[...], type_ignores=[])".
std::string dump_module(const Module& module);
std::string dump_module(NodeList<Stmt*> body);

// Each appends the text of one node or record to `out`.
void dump_stmt(std::string& out, const Stmt& stmt);
void dump_except_handler(std::string& out, const ExceptHandler& handler);
void dump_expr(std::string& out, const Expr& expr);
void dump_arguments(std::string& out, const Arguments& arguments);
void dump_arg(std::string& out, const Arg& arg);
void dump_keyword(std::string& out, const Keyword& keyword);
void dump_alias(std::string& out, const Alias& alias);
void dump_withitem(std::string& out, const WithItem& item);
void dump_match_case(std::string& out, const MatchCase& match_case);
void dump_comprehension(std::string& out, const Comprehension& clause);
void dump_type_param(std::string& out, const TypeParam& param);
void dump_pattern(std::string& out, const Pattern& pattern);

// Appends the Python repr of a UTF-8 text (identifiers and the other texts of
// the tree).
void python_repr_utf8(std::string& out, std::string_view text);

}  // namespace qm
