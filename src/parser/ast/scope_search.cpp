/*
 * Defines the shared step counter and body_yields, a search for yield or yield from.
 */
#include "parser/ast/scope_search.hpp"

namespace qm {

WorkCounter SCOPE_SEARCH_STEPS("scope search steps");

bool body_yields(NodeList<Stmt*> body, ScopeReach reach) { return ScopeSearch(is_yield, reach).body(body); }

}  // namespace qm
