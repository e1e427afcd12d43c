#pragma once
// The parameters of a def or a lambda, one at a time, in the order of the
// fields of Python's ast module: positional-only, positional, the *args
// parameter, keyword-only, the **kwargs parameter.
//
//   for_each_parameter(*def.args, [&](const Arg& p) { bind(p.arg, p.loc); });
//
// The symbol-table builder, and the lexical walk that follows it, take the
// parameters in the interpreter's orders instead, which differ from this one;
// the compile checks stop at their first error. They keep their own loops.

#include "parser/ast/node.hpp"

namespace qm {

// Calls f(parameter) for each parameter of `a`; an absent *args or **kwargs is
// passed over. Defaults and annotations are not visited: f reads what it needs
// of each parameter.
template <class F>
void for_each_parameter(const Arguments& a, F&& f) {
  for (const Arg* p : a.posonlyargs) f(*p);
  for (const Arg* p : a.args) f(*p);
  if (a.vararg != nullptr) f(*a.vararg);
  for (const Arg* p : a.kwonlyargs) f(*p);
  if (a.kwarg != nullptr) f(*a.kwarg);
}

}  // namespace qm
