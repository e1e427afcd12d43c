#include "engine/format/same_tree.hpp"

#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>

#include "parser/ast/dump.hpp"
#include "parser/ast/tree_fields.hpp"

namespace qm {

namespace {

// Compares two trees field by field: every field that tree.def does not mark
// uncompared, so a field added to the description is compared without a change
// here (and a new type of field does not compile until it is handled). After
// the first difference `same_` is false and every further member returns at
// once. Texts are compared byte for byte (equal bytes give equal reprs),
// numbers bit for bit (so 0.0 and -0.0 differ, as their reprs do), and kinds,
// operators and contexts by their tags (equal tags give equal names). The
// comparison recurses once per level of the tree, as the dump does, on the
// analysis threads' large stacks.
class NodeComparison {
 public:
  bool same_statements(NodeList<Stmt*> a, NodeList<Stmt*> b) {
    stmts(a, b);
    return same_;
  }

  // The members called by compare_fields, one per type of field.
  void expr(const Expr* a, const Expr* b) { node(a, b); }
  void opt_expr(const Expr* a, const Expr* b) { node(a, b); }
  void exprs(NodeList<Expr*> a, NodeList<Expr*> b) { nodes(a, b); }
  void opt_exprs(NodeList<Expr*> a, NodeList<Expr*> b) { nodes(a, b); }
  void stmts(NodeList<Stmt*> a, NodeList<Stmt*> b) { nodes(a, b); }
  void pattern(const Pattern* a, const Pattern* b) { node(a, b); }
  void opt_pattern(const Pattern* a, const Pattern* b) { node(a, b); }
  void patterns(NodeList<Pattern*> a, NodeList<Pattern*> b) { nodes(a, b); }
  void type_params(NodeList<TypeParam*> a, NodeList<TypeParam*> b) { nodes(a, b); }
  void keywords(NodeList<Keyword*> a, NodeList<Keyword*> b) { nodes(a, b); }
  void opt_arg(const Arg* a, const Arg* b) { node(a, b); }
  void args(NodeList<Arg*> a, NodeList<Arg*> b) { nodes(a, b); }
  void arguments(const Arguments* a, const Arguments* b) { node(a, b); }
  void comprehensions(NodeList<Comprehension*> a, NodeList<Comprehension*> b) { nodes(a, b); }
  void with_items(NodeList<WithItem*> a, NodeList<WithItem*> b) { nodes(a, b); }
  void handlers(NodeList<ExceptHandler*> a, NodeList<ExceptHandler*> b) { nodes(a, b); }
  void cases(NodeList<MatchCase*> a, NodeList<MatchCase*> b) { nodes(a, b); }
  void aliases(NodeList<Alias*> a, NodeList<Alias*> b) { nodes(a, b); }
  void ident(const SmallStr& a, const SmallStr& b) { same_ = same_ && a.as_str() == b.as_str(); }
  void opt_ident(const std::optional<SmallStr>& a, const std::optional<SmallStr>& b) {
    if (!a || !b) {
      same_ = same_ && a.has_value() == b.has_value();
    } else {
      ident(*a, *b);
    }
  }
  void idents(NodeList<SmallStr> a, NodeList<SmallStr> b) {
    list(a, b, [&](const SmallStr& x, const SmallStr& y) { ident(x, y); });
  }
  void opt_text(OptText a, OptText b) {
    if (a == nullptr || b == nullptr) {
      same_ = same_ && a == b;
    } else {
      same_ = same_ && *a == *b;
    }
  }
  void constant(const ConstantValue& a, const ConstantValue& b) { same_ = same_ && same_constant(a, b); }
  void integer(std::int64_t a, std::int64_t b) { same_ = same_ && a == b; }
  template <class Tag>
  void op(Tag a, Tag b) {
    same_ = same_ && a == b;
  }
  void ops(NodeList<CmpOperator> a, NodeList<CmpOperator> b) {
    list(a, b, [&](CmpOperator x, CmpOperator y) { op(x, y); });
  }
  void context(ExprContext a, ExprContext b) { op(a, b); }
  void u_prefix(bool a, bool b) { same_ = same_ && a == b; }

 private:
  template <class T, class F>
  void list(NodeList<T> a, NodeList<T> b, F&& same) {
    if (a.size() != b.size()) same_ = false;
    for (std::size_t i = 0; same_ && i < a.size(); ++i) same(a.data()[i], b.data()[i]);
  }
  template <class T>
  void nodes(NodeList<T*> a, NodeList<T*> b) {
    list(a, b, [&](const T* x, const T* y) { node(x, y); });
  }
  // Two optional parts: both absent, or both present and the same. Nodes of a
  // family are of the same kind, then the same in the fields of that kind.
  template <class T>
  void node(const T* a, const T* b) {
    if (!same_) return;
    if (a == nullptr || b == nullptr) {
      same_ = a == b;
      return;
    }
    if constexpr (requires { a->kind; }) {
      if (a->kind != b->kind) {
        same_ = false;
        return;
      }
      visit(*a, [&](const auto& x) { compare_fields(*this, x, b->template as<std::remove_cvref_t<decltype(x)>>()); });
    } else {
      compare_fields(*this, *a, *b);
    }
  }

  static bool same_constant(const ConstantValue& a, const ConstantValue& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
      case ConstantKind::Str: return std::string_view(a.str()) == std::string_view(b.str());
      case ConstantKind::Bytes: return std::string_view(a.bytes()) == std::string_view(b.bytes());
      case ConstantKind::Int: return a.int_digits().as_str() == b.int_digits().as_str();
      case ConstantKind::Float:
      case ConstantKind::Complex: {
        const double x = a.number();
        const double y = b.number();
        return std::memcmp(&x, &y, sizeof x) == 0;
      }
      default: return true;  // None, True, False, Ellipsis
    }
  }

  bool same_ = true;
};

}  // namespace

bool same_tree_nodes(NodeList<Stmt*> a, NodeList<Stmt*> b) { return NodeComparison{}.same_statements(a, b); }

bool same_tree_dump(NodeList<Stmt*> a, NodeList<Stmt*> b) {
  if (same_tree_nodes(a, b)) return true;
  const std::string dump_a = dump_module(a);
  const std::string dump_b = dump_module(b);
  return dump_a == dump_b;
}

}  // namespace qm
