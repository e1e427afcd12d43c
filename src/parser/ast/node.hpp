#pragma once
// The syntax tree: node kinds, fields and field order follow Python's ast module,
// so that a writer printing fields in declaration order gives the text of
// ast.dump. The kinds and their fields are described once, in tree.def; the
// kind lists and the structs below are generated from it (tools/gen_tree.py),
// and so are the per-field visitors of tree_fields.hpp.
//
// Representation
// - Every node lives in the Arena owned by its Module (parser/arena.hpp).
//   Children are plain pointers (`Expr*`, `Stmt*`, `Pattern*`, ...); an optional
//   child is a pointer that may be null; a list is a NodeList<T> (pointer +
//   length) copied into the arena once a rule has collected its elements. A list
//   of optional expressions (Dict.keys, Arguments.kw_defaults) holds null for an
//   absent element.
// - The four node families Stmt, Expr, Pattern and TypeParam are small headers
//   (a kind tag and a Loc; Expr also holds the context) followed, in a struct
//   derived from the header, by the fields of one kind: `ast::BinOp`,
//   `ast::If`, `ast::MatchAs`, `ast::TypeVar`... The statement kind `Expr` is
//   `ast::ExprStmt`.
// - Optional identifiers are std::optional<SmallStr>; optional texts
//   (type comments, never filled by the parser) are nullable pointers.
//
// Building (in a parser rule): every node and record is built from its
// generated Fields, which name every field of the description in order. A
// field left out, or given out of order, does not compile, so a field added to
// tree.def is a compile error at every place that builds that node until the
// place gives it; an absent value is given explicitly (nullptr, {}, nullopt).
//   Expr* e = arena.node<ast::BinOp>(loc, {.left = l, .op = BinaryOperator::Add, .right = r});
//   (gives an ast::BinOp*, which converts to Expr*)
//   Expr* n = arena.node<ast::Name>(loc, {.id = SmallStr("x"), .ctx = ExprContext::Store});
//   auto elts = arena.make_list(tmp_vector);                // NodeList<Expr*>
//   Keyword* k = arena.make<Keyword>({.loc = loc, .arg = std::nullopt, .value = v});
// Identifiers and constants are moved in (an rvalue is needed); the rest is
// copied. The identifier and constant fields of every node and record are set
// at construction and not changed afterwards: the arena decides then whether
// the node's destructor has to run on release (arena_owns_memory).
//
// Reading (in a walker):
//   switch (e->kind) {
//     case ExprKind::BinOp: { auto& b = e->as<ast::BinOp>(); walk(b.left); ... }
//     ...
//   }
// or, with one overload set for all kinds:
//   visit(*e, [&](auto& node) { ... });      // node is ast::BinOp&, ast::Name&...
// `as<T>()` checks the kind (a mismatch is an internal failure); `get_if<T>()`
// gives null instead.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "support/internal_failure.hpp"
#include "lexer/token.hpp"
#include "parser/ast/arena.hpp"
#include "parser/ast/constant_value.hpp"
#include "parser/ast/small_str.hpp"

namespace qm {

// ---------------------------------------------------------------- kind lists
// QM_STMT_KINDS, QM_EXPR_KINDS, QM_PATTERN_KINDS and QM_TYPE_PARAM_KINDS, and
// the values of the operators and contexts (QM_BOOLOP_VALUES...), generated
// from the description of the tree (tree.def).
#include "parser/ast/tree_kinds.inc"

#define QM_ENUMERATOR_(kind, type, text) kind,
enum class StmtKind : std::uint8_t { QM_STMT_KINDS(QM_ENUMERATOR_) };
enum class ExprKind : std::uint8_t { QM_EXPR_KINDS(QM_ENUMERATOR_) };
enum class PatternKind : std::uint8_t { QM_PATTERN_KINDS(QM_ENUMERATOR_) };
enum class TypeParamKind : std::uint8_t { QM_TYPE_PARAM_KINDS(QM_ENUMERATOR_) };
#undef QM_ENUMERATOR_

// ---------------------------------------------------------------- enumerations
#define QM_ENUMERATOR_(value, text) value,
enum class BoolOperator : std::uint8_t { QM_BOOLOP_VALUES(QM_ENUMERATOR_) };
enum class BinaryOperator : std::uint8_t { QM_OPERATOR_VALUES(QM_ENUMERATOR_) };
enum class UnaryOperator : std::uint8_t { QM_UNARYOP_VALUES(QM_ENUMERATOR_) };
enum class CmpOperator : std::uint8_t { QM_CMPOP_VALUES(QM_ENUMERATOR_) };
enum class ExprContext : std::uint8_t { QM_EXPR_CONTEXT_VALUES(QM_ENUMERATOR_) };
#undef QM_ENUMERATOR_

// The ast class names of the kinds and the names of the enumerators ("BinOp",
// "Expr", "Add", "Load"...). An out-of-range value is an internal failure.
std::string_view kind_name(StmtKind k);
std::string_view kind_name(ExprKind k);
std::string_view kind_name(PatternKind k);
std::string_view kind_name(TypeParamKind k);
std::string_view operator_name(BoolOperator op);
std::string_view operator_name(BinaryOperator op);
std::string_view operator_name(UnaryOperator op);
std::string_view operator_name(CmpOperator op);
std::string_view context_name(ExprContext ctx);

// An optional text of the tree (a type comment): null when absent. The text
// itself lives in the arena (Arena::copy_text).
using OptText = const std::string_view*;

// ---------------------------------------------------------------- node headers
// Shared by the headers: checked and unchecked downcasts by kind tag.
template <class Base, class KindT>
struct NodeHeader {
  template <class T>
  T& as() {
    ensure(static_cast<Base*>(this)->kind == T::KIND, "syntax tree node of another kind");
    return static_cast<T&>(static_cast<Base&>(*this));
  }
  template <class T>
  const T& as() const {
    ensure(static_cast<const Base*>(this)->kind == T::KIND, "syntax tree node of another kind");
    return static_cast<const T&>(static_cast<const Base&>(*this));
  }
  template <class T>
  T* get_if() {
    return static_cast<Base*>(this)->kind == T::KIND ? &static_cast<T&>(static_cast<Base&>(*this)) : nullptr;
  }
  template <class T>
  const T* get_if() const {
    return static_cast<const Base*>(this)->kind == T::KIND
               ? &static_cast<const T&>(static_cast<const Base&>(*this))
               : nullptr;
  }
  template <class T>
  bool is() const {
    return static_cast<const Base*>(this)->kind == T::KIND;
  }
};

struct Stmt : NodeHeader<Stmt, StmtKind> {
  StmtKind kind;
  Loc loc;
};

struct Expr : NodeHeader<Expr, ExprKind> {
  ExprKind kind;
  // Meaningful for Attribute, Subscript, Starred, Name, List and Tuple only
  // (the kinds whose ast class has a ctx field); Load for every other kind.
  ExprContext ctx = ExprContext::Load;
  Loc loc;
};

struct Pattern : NodeHeader<Pattern, PatternKind> {
  PatternKind kind;
  Loc loc;
};

struct TypeParam : NodeHeader<TypeParam, TypeParamKind> {
  TypeParamKind kind;
  Loc loc;
};

// ---------------------------------------------------------------- records and kinds
// Whether a field's value holds memory outside the arena (most identifiers fit
// inline). The generated arena_owns_memory of a node or record asks it of each
// identifier and constant field, so that the arena runs the node's destructor
// on release (Arena::make) only when one of them does.
inline bool field_owns_memory(const SmallStr& s) { return !s.is_inline(); }
inline bool field_owns_memory(const std::optional<SmallStr>& s) { return s && !s->is_inline(); }
inline bool field_owns_memory(const ConstantValue& v) {
  switch (v.kind()) {
    case ConstantKind::Str: return v.owns_str_text();
    case ConstantKind::Bytes: return true;
    case ConstantKind::Int: return !v.int_digits().is_inline();
    default: return false;
  }
}

// The records (Arg, Arguments, Keyword...) and the structs of the kinds in
// namespace ast (ast::BinOp, ast::If...), each with the Fields it is built
// from, generated from the description of the tree (tree.def). Records with a
// position carry it first.
#include "parser/ast/tree_nodes.inc"

// ---------------------------------------------------------------- module
// The parse result: the top-level statements and the arena that holds the whole
// tree. Move-only; releasing it frees every node without recursion.
struct Module {
  NodeList<Stmt*> body;
  Arena arena;

  Module() = default;
  Module(NodeList<Stmt*> b, Arena&& a) noexcept : body(b), arena(std::move(a)) {}
  // A moved-from Module is empty.
  Module(Module&& other) noexcept
      : body(std::exchange(other.body, {})), arena(std::move(other.arena)) {}
  Module& operator=(Module&& other) noexcept {
    if (this != &other) {
      body = std::exchange(other.body, {});
      arena = std::move(other.arena);
    }
    return *this;
  }
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
};

// ---------------------------------------------------------------- visiting
// Calls f with the node as its concrete ast:: type.
template <class F>
decltype(auto) visit(Stmt& s, F&& f) {
  switch (s.kind) {
#define QM_CASE_(kind, type, text) \
  case StmtKind::kind:             \
    return f(static_cast<ast::type&>(s));
    QM_STMT_KINDS(QM_CASE_)
#undef QM_CASE_
  }
  internal_failure("statement of unknown kind");
}
template <class F>
decltype(auto) visit(const Stmt& s, F&& f) {
  switch (s.kind) {
#define QM_CASE_(kind, type, text) \
  case StmtKind::kind:             \
    return f(static_cast<const ast::type&>(s));
    QM_STMT_KINDS(QM_CASE_)
#undef QM_CASE_
  }
  internal_failure("statement of unknown kind");
}
template <class F>
decltype(auto) visit(Expr& e, F&& f) {
  switch (e.kind) {
#define QM_CASE_(kind, type, text) \
  case ExprKind::kind:             \
    return f(static_cast<ast::type&>(e));
    QM_EXPR_KINDS(QM_CASE_)
#undef QM_CASE_
  }
  internal_failure("expression of unknown kind");
}
template <class F>
decltype(auto) visit(const Expr& e, F&& f) {
  switch (e.kind) {
#define QM_CASE_(kind, type, text) \
  case ExprKind::kind:             \
    return f(static_cast<const ast::type&>(e));
    QM_EXPR_KINDS(QM_CASE_)
#undef QM_CASE_
  }
  internal_failure("expression of unknown kind");
}
template <class F>
decltype(auto) visit(Pattern& p, F&& f) {
  switch (p.kind) {
#define QM_CASE_(kind, type, text) \
  case PatternKind::kind:          \
    return f(static_cast<ast::type&>(p));
    QM_PATTERN_KINDS(QM_CASE_)
#undef QM_CASE_
  }
  internal_failure("pattern of unknown kind");
}
template <class F>
decltype(auto) visit(const Pattern& p, F&& f) {
  switch (p.kind) {
#define QM_CASE_(kind, type, text) \
  case PatternKind::kind:          \
    return f(static_cast<const ast::type&>(p));
    QM_PATTERN_KINDS(QM_CASE_)
#undef QM_CASE_
  }
  internal_failure("pattern of unknown kind");
}
template <class F>
decltype(auto) visit(TypeParam& p, F&& f) {
  switch (p.kind) {
#define QM_CASE_(kind, type, text) \
  case TypeParamKind::kind:        \
    return f(static_cast<ast::type&>(p));
    QM_TYPE_PARAM_KINDS(QM_CASE_)
#undef QM_CASE_
  }
  internal_failure("type parameter of unknown kind");
}
template <class F>
decltype(auto) visit(const TypeParam& p, F&& f) {
  switch (p.kind) {
#define QM_CASE_(kind, type, text) \
  case TypeParamKind::kind:        \
    return f(static_cast<const ast::type&>(p));
    QM_TYPE_PARAM_KINDS(QM_CASE_)
#undef QM_CASE_
  }
  internal_failure("type parameter of unknown kind");
}

}  // namespace qm
