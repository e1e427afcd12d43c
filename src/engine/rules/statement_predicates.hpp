#pragma once
// Tests of top-level statements shared by the constant, size and module-code
// rules.

#include <string_view>
#include <vector>

#include "parser/ast/node.hpp"

namespace qm {

// An If whose test is the Name TYPE_CHECKING or the Attribute typing.TYPE_CHECKING.
bool is_type_checking_block(const Stmt& s);

// The ids of an Assign's Name targets in order, the id of an AnnAssign's Name
// target, and nothing for any other statement.
std::vector<std::string_view> assigned_names(const Stmt& s);

// 'if __name__ == "__main__":' with the operands in either order.
bool is_main_block(const Stmt& s);
// A Constant holding exactly the string "__main__".
bool is_main_string(const Expr& e);

// Whether a top-level statement may stand in a module that only defines things
// (the module-code rule).
bool is_allowed_at_import(const Stmt& s);
// Whether a Call occurs anywhere in the expression, lambdas included.
bool contains_call(const Expr& e);

}  // namespace qm
