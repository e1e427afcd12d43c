#pragma once
// The nested statement blocks of a compound statement that share its scope, in
// source order: the body and else block of for, while and if; the body of with;
// each case body of match; the body, each handler's body, the else and finally
// blocks of try. Definitions (def, class) and simple statements have none here.

#include "parser/ast/node.hpp"

namespace qm {

template <class F>
void for_each_block(const Stmt& s, F&& f) {
  auto try_blocks = [&](const auto& t) {
    f(t.body);
    for (const ExceptHandler* h : t.handlers) f(h->body);
    f(t.orelse);
    f(t.finalbody);
  };
  switch (s.kind) {
    case StmtKind::For:
      f(s.as<ast::For>().body);
      f(s.as<ast::For>().orelse);
      break;
    case StmtKind::AsyncFor:
      f(s.as<ast::AsyncFor>().body);
      f(s.as<ast::AsyncFor>().orelse);
      break;
    case StmtKind::While:
      f(s.as<ast::While>().body);
      f(s.as<ast::While>().orelse);
      break;
    case StmtKind::If:
      f(s.as<ast::If>().body);
      f(s.as<ast::If>().orelse);
      break;
    case StmtKind::With:
      f(s.as<ast::With>().body);
      break;
    case StmtKind::AsyncWith:
      f(s.as<ast::AsyncWith>().body);
      break;
    case StmtKind::Match:
      for (const MatchCase* c : s.as<ast::Match>().cases) f(c->body);
      break;
    case StmtKind::Try:
      try_blocks(s.as<ast::Try>());
      break;
    case StmtKind::TryStar:
      try_blocks(s.as<ast::TryStar>());
      break;
    default:
      break;
  }
}

}  // namespace qm
