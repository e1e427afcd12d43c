#pragma once
// Whether two syntax trees have the same tree dump (parser/ast/dump.hpp), the
// formatter's proof that a result keeps its input's program. The trees are
// compared node by node over exactly the fields the dump writes; two equal
// trees (the proof's usual case) are never written out. A node comparison that
// finds a difference is settled by writing and comparing the two dumps, so
// the answer is always that of the dumps.

#include "parser/ast/node.hpp"

namespace qm {

// dump_module(a) == dump_module(b).
bool same_tree_dump(NodeList<Stmt*> a, NodeList<Stmt*> b);

// The node comparison alone: true only when the two bodies agree in every
// field that the dump writes (so their dumps are equal). False when they
// differ, or when two values differ in a way the dump might not show.
bool same_tree_nodes(NodeList<Stmt*> a, NodeList<Stmt*> b);

}  // namespace qm
