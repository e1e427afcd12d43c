#pragma once
// The positions of a tree as the conformance test compares them: every node
// that carries a position, depth first, children in the order of the node's
// fields (Python's ast.iter_child_nodes), as "Type@line:col-end_line:end_col"
// joined by single spaces.

#include <string>

#include "parser/ast/node.hpp"

namespace qm {

std::string dump_positions(const Module& module);

}  // namespace qm
