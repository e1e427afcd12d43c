#pragma once
// The syntax tree: node kinds, fields and field order follow Python's ast module,
// so that a writer printing fields in declaration order gives the text of
// ast.dump.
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
// Building (in a parser rule):
//   Expr* e = arena.node<ast::BinOp>(loc, left, BinaryOperator::Add, right);
//   (gives an ast::BinOp*, which converts to Expr*)
//   Expr* n = arena.node<ast::Name>(loc, SmallStr("x"));   // ctx Load
//   n->ctx = ExprContext::Store;                            // for targets
//   auto elts = arena.make_list(tmp_vector);                // NodeList<Expr*>
//   Keyword* k = arena.make<Keyword>(loc, std::optional<SmallStr>{}, value);
// Fields not given are value-initialised (null pointers, empty lists, absent).
// The identifier and constant fields of Name, Attribute, Constant, FunctionDef,
// AsyncFunctionDef, ClassDef, Arg, Keyword and Alias are set at construction
// and not changed afterwards: the arena decides then whether the node's
// destructor has to run on release (arena_owns_memory below).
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
// X-macro lists of the kinds in ast order; each entry is (enumerator, struct in
// namespace ast, class name as written by ast.dump).
#define QM_STMT_KINDS(X)                                 \
  X(FunctionDef, FunctionDef, "FunctionDef")             \
  X(AsyncFunctionDef, AsyncFunctionDef, "AsyncFunctionDef") \
  X(ClassDef, ClassDef, "ClassDef")                      \
  X(Return, Return, "Return")                            \
  X(Delete, Delete, "Delete")                            \
  X(Assign, Assign, "Assign")                            \
  X(TypeAlias, TypeAlias, "TypeAlias")                   \
  X(AugAssign, AugAssign, "AugAssign")                   \
  X(AnnAssign, AnnAssign, "AnnAssign")                   \
  X(For, For, "For")                                     \
  X(AsyncFor, AsyncFor, "AsyncFor")                      \
  X(While, While, "While")                               \
  X(If, If, "If")                                        \
  X(With, With, "With")                                  \
  X(AsyncWith, AsyncWith, "AsyncWith")                   \
  X(Match, Match, "Match")                               \
  X(Raise, Raise, "Raise")                               \
  X(Try, Try, "Try")                                     \
  X(TryStar, TryStar, "TryStar")                         \
  X(Assert, Assert, "Assert")                            \
  X(Import, Import, "Import")                            \
  X(ImportFrom, ImportFrom, "ImportFrom")                \
  X(Global, Global, "Global")                            \
  X(Nonlocal, Nonlocal, "Nonlocal")                      \
  X(Expr, ExprStmt, "Expr")                              \
  X(Pass, Pass, "Pass")                                  \
  X(Break, Break, "Break")                               \
  X(Continue, Continue, "Continue")

#define QM_EXPR_KINDS(X)                              \
  X(BoolOp, BoolOp, "BoolOp")                         \
  X(NamedExpr, NamedExpr, "NamedExpr")                \
  X(BinOp, BinOp, "BinOp")                            \
  X(UnaryOp, UnaryOp, "UnaryOp")                      \
  X(Lambda, Lambda, "Lambda")                         \
  X(IfExp, IfExp, "IfExp")                            \
  X(Dict, Dict, "Dict")                               \
  X(Set, Set, "Set")                                  \
  X(ListComp, ListComp, "ListComp")                   \
  X(SetComp, SetComp, "SetComp")                      \
  X(DictComp, DictComp, "DictComp")                   \
  X(GeneratorExp, GeneratorExp, "GeneratorExp")       \
  X(Await, Await, "Await")                            \
  X(Yield, Yield, "Yield")                            \
  X(YieldFrom, YieldFrom, "YieldFrom")                \
  X(Compare, Compare, "Compare")                      \
  X(Call, Call, "Call")                               \
  X(FormattedValue, FormattedValue, "FormattedValue") \
  X(Interpolation, Interpolation, "Interpolation")    \
  X(JoinedStr, JoinedStr, "JoinedStr")                \
  X(TemplateStr, TemplateStr, "TemplateStr")          \
  X(Constant, Constant, "Constant")                   \
  X(Attribute, Attribute, "Attribute")                \
  X(Subscript, Subscript, "Subscript")                \
  X(Starred, Starred, "Starred")                      \
  X(Name, Name, "Name")                               \
  X(List, List, "List")                               \
  X(Tuple, Tuple, "Tuple")                            \
  X(Slice, Slice, "Slice")

#define QM_PATTERN_KINDS(X)                           \
  X(MatchValue, MatchValue, "MatchValue")             \
  X(MatchSingleton, MatchSingleton, "MatchSingleton") \
  X(MatchSequence, MatchSequence, "MatchSequence")    \
  X(MatchMapping, MatchMapping, "MatchMapping")       \
  X(MatchClass, MatchClass, "MatchClass")             \
  X(MatchStar, MatchStar, "MatchStar")                \
  X(MatchAs, MatchAs, "MatchAs")                      \
  X(MatchOr, MatchOr, "MatchOr")

#define QM_TYPE_PARAM_KINDS(X)            \
  X(TypeVar, TypeVar, "TypeVar")          \
  X(ParamSpec, ParamSpec, "ParamSpec")    \
  X(TypeVarTuple, TypeVarTuple, "TypeVarTuple")

#define QM_ENUMERATOR_(kind, type, text) kind,
enum class StmtKind : std::uint8_t { QM_STMT_KINDS(QM_ENUMERATOR_) };
enum class ExprKind : std::uint8_t { QM_EXPR_KINDS(QM_ENUMERATOR_) };
enum class PatternKind : std::uint8_t { QM_PATTERN_KINDS(QM_ENUMERATOR_) };
enum class TypeParamKind : std::uint8_t { QM_TYPE_PARAM_KINDS(QM_ENUMERATOR_) };
#undef QM_ENUMERATOR_

// ---------------------------------------------------------------- enumerations
enum class BoolOperator : std::uint8_t { And, Or };
enum class BinaryOperator : std::uint8_t {
  Add, Sub, Mult, MatMult, Div, Mod, Pow, LShift, RShift, BitOr, BitXor, BitAnd, FloorDiv
};
enum class UnaryOperator : std::uint8_t { Invert, Not, UAdd, USub };
enum class CmpOperator : std::uint8_t { Eq, NotEq, Lt, LtE, Gt, GtE, Is, IsNot, In, NotIn };
enum class ExprContext : std::uint8_t { Load, Store, Del };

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

// ---------------------------------------------------------------- small records
// Records with a position carry it first. Build them with Arena::make.
struct Arg {
  Loc loc;
  SmallStr arg;
  Expr* annotation = nullptr;
  OptText type_comment = nullptr;
};

struct Arguments {
  NodeList<Arg*> posonlyargs;
  NodeList<Arg*> args;
  Arg* vararg = nullptr;
  NodeList<Arg*> kwonlyargs;
  NodeList<Expr*> kw_defaults;  // one per kwonlyargs element; null = no default
  Arg* kwarg = nullptr;
  NodeList<Expr*> defaults;     // for the last parameters of posonlyargs + args
};

struct Keyword {
  Loc loc;
  std::optional<SmallStr> arg;  // absent for "**" value
  Expr* value = nullptr;
};

struct Alias {
  Loc loc;
  SmallStr name;  // dotted name as one text, or "*"
  std::optional<SmallStr> asname;
};

struct WithItem {
  Expr* context_expr = nullptr;
  Expr* optional_vars = nullptr;
};

struct ExceptHandler {
  Loc loc;
  Expr* type = nullptr;
  std::optional<SmallStr> name;
  NodeList<Stmt*> body;
};

struct MatchCase {
  Pattern* pattern = nullptr;
  Expr* guard = nullptr;
  NodeList<Stmt*> body;
};

struct Comprehension {
  Expr* target = nullptr;
  Expr* iter = nullptr;
  NodeList<Expr*> ifs;
  bool is_async = false;
};

// ---------------------------------------------------------------- kinds
namespace ast {

#define QM_NODE_(Family, Tag, Type) \
  struct Type final : Family {      \
    using Header = Family;          \
    static constexpr Family##Kind KIND = Family##Kind::Tag;

// Statements.
QM_NODE_(Stmt, FunctionDef, FunctionDef)
  SmallStr name;
  Arguments* args = nullptr;
  NodeList<Stmt*> body;
  NodeList<Expr*> decorator_list;
  Expr* returns = nullptr;
  OptText type_comment = nullptr;
  NodeList<TypeParam*> type_params;
};
QM_NODE_(Stmt, AsyncFunctionDef, AsyncFunctionDef)
  SmallStr name;
  Arguments* args = nullptr;
  NodeList<Stmt*> body;
  NodeList<Expr*> decorator_list;
  Expr* returns = nullptr;
  OptText type_comment = nullptr;
  NodeList<TypeParam*> type_params;
};
QM_NODE_(Stmt, ClassDef, ClassDef)
  SmallStr name;
  NodeList<Expr*> bases;
  NodeList<Keyword*> keywords;
  NodeList<Stmt*> body;
  NodeList<Expr*> decorator_list;
  NodeList<TypeParam*> type_params;
};
QM_NODE_(Stmt, Return, Return)
  Expr* value = nullptr;
};
QM_NODE_(Stmt, Delete, Delete)
  NodeList<Expr*> targets;
};
QM_NODE_(Stmt, Assign, Assign)
  NodeList<Expr*> targets;  // one per "=", left to right
  Expr* value = nullptr;
  OptText type_comment = nullptr;
};
QM_NODE_(Stmt, TypeAlias, TypeAlias)
  Expr* name = nullptr;  // a Name in the Store context
  NodeList<TypeParam*> type_params;
  Expr* value = nullptr;
};
QM_NODE_(Stmt, AugAssign, AugAssign)
  Expr* target = nullptr;
  BinaryOperator op{};
  Expr* value = nullptr;
};
QM_NODE_(Stmt, AnnAssign, AnnAssign)
  Expr* target = nullptr;
  Expr* annotation = nullptr;
  Expr* value = nullptr;
  bool simple = false;  // a plain name not in parentheses
};
QM_NODE_(Stmt, For, For)
  Expr* target = nullptr;
  Expr* iter = nullptr;
  NodeList<Stmt*> body;
  NodeList<Stmt*> orelse;
  OptText type_comment = nullptr;
};
QM_NODE_(Stmt, AsyncFor, AsyncFor)
  Expr* target = nullptr;
  Expr* iter = nullptr;
  NodeList<Stmt*> body;
  NodeList<Stmt*> orelse;
  OptText type_comment = nullptr;
};
QM_NODE_(Stmt, While, While)
  Expr* test = nullptr;
  NodeList<Stmt*> body;
  NodeList<Stmt*> orelse;
};
QM_NODE_(Stmt, If, If)
  Expr* test = nullptr;
  NodeList<Stmt*> body;
  NodeList<Stmt*> orelse;  // an elif is a nested If alone in orelse
};
QM_NODE_(Stmt, With, With)
  NodeList<WithItem*> items;
  NodeList<Stmt*> body;
  OptText type_comment = nullptr;
};
QM_NODE_(Stmt, AsyncWith, AsyncWith)
  NodeList<WithItem*> items;
  NodeList<Stmt*> body;
  OptText type_comment = nullptr;
};
QM_NODE_(Stmt, Match, Match)
  Expr* subject = nullptr;
  NodeList<MatchCase*> cases;
};
QM_NODE_(Stmt, Raise, Raise)
  Expr* exc = nullptr;
  Expr* cause = nullptr;
};
QM_NODE_(Stmt, Try, Try)
  NodeList<Stmt*> body;
  NodeList<ExceptHandler*> handlers;
  NodeList<Stmt*> orelse;
  NodeList<Stmt*> finalbody;
};
QM_NODE_(Stmt, TryStar, TryStar)
  NodeList<Stmt*> body;
  NodeList<ExceptHandler*> handlers;
  NodeList<Stmt*> orelse;
  NodeList<Stmt*> finalbody;
};
QM_NODE_(Stmt, Assert, Assert)
  Expr* test = nullptr;
  Expr* msg = nullptr;
};
QM_NODE_(Stmt, Import, Import)
  NodeList<Alias*> names;
};
QM_NODE_(Stmt, ImportFrom, ImportFrom)
  std::optional<SmallStr> module;  // absent when only dots precede "import"
  NodeList<Alias*> names;
  std::int64_t level = 0;          // number of leading dots
};
QM_NODE_(Stmt, Global, Global)
  NodeList<SmallStr> names;
};
QM_NODE_(Stmt, Nonlocal, Nonlocal)
  NodeList<SmallStr> names;
};
QM_NODE_(Stmt, Expr, ExprStmt)
  Expr* value = nullptr;
};
QM_NODE_(Stmt, Pass, Pass)
};
QM_NODE_(Stmt, Break, Break)
};
QM_NODE_(Stmt, Continue, Continue)
};

// Expressions.
QM_NODE_(Expr, BoolOp, BoolOp)
  BoolOperator op{};
  NodeList<Expr*> values;  // two or more
};
QM_NODE_(Expr, NamedExpr, NamedExpr)
  Expr* target = nullptr;  // a Name in the Store context
  Expr* value = nullptr;
};
QM_NODE_(Expr, BinOp, BinOp)
  Expr* left = nullptr;
  BinaryOperator op{};
  Expr* right = nullptr;
};
QM_NODE_(Expr, UnaryOp, UnaryOp)
  UnaryOperator op{};
  Expr* operand = nullptr;
};
QM_NODE_(Expr, Lambda, Lambda)
  Arguments* args = nullptr;
  Expr* body = nullptr;
};
QM_NODE_(Expr, IfExp, IfExp)
  Expr* test = nullptr;
  Expr* body = nullptr;
  Expr* orelse = nullptr;
};
QM_NODE_(Expr, Dict, Dict)
  NodeList<Expr*> keys;  // null for a "**" entry
  NodeList<Expr*> values;
};
QM_NODE_(Expr, Set, Set)
  NodeList<Expr*> elts;
};
QM_NODE_(Expr, ListComp, ListComp)
  Expr* elt = nullptr;
  NodeList<Comprehension*> generators;
};
QM_NODE_(Expr, SetComp, SetComp)
  Expr* elt = nullptr;
  NodeList<Comprehension*> generators;
};
QM_NODE_(Expr, DictComp, DictComp)
  Expr* key = nullptr;
  Expr* value = nullptr;
  NodeList<Comprehension*> generators;
};
QM_NODE_(Expr, GeneratorExp, GeneratorExp)
  Expr* elt = nullptr;
  NodeList<Comprehension*> generators;
};
QM_NODE_(Expr, Await, Await)
  Expr* value = nullptr;
};
QM_NODE_(Expr, Yield, Yield)
  Expr* value = nullptr;
};
QM_NODE_(Expr, YieldFrom, YieldFrom)
  Expr* value = nullptr;
};
QM_NODE_(Expr, Compare, Compare)
  Expr* left = nullptr;
  NodeList<CmpOperator> ops;
  NodeList<Expr*> comparators;  // same length as ops
};
QM_NODE_(Expr, Call, Call)
  Expr* func = nullptr;
  NodeList<Expr*> args;
  NodeList<Keyword*> keywords;
};
QM_NODE_(Expr, FormattedValue, FormattedValue)
  Expr* value = nullptr;
  std::int32_t conversion = -1;  // -1, or 's' (115), 'r' (114), 'a' (97)
  Expr* format_spec = nullptr;   // a JoinedStr when present
};
QM_NODE_(Expr, Interpolation, Interpolation)
  Expr* value = nullptr;
  ConstantValue str;             // a Str: the source text of the expression
  std::int32_t conversion = -1;
  Expr* format_spec = nullptr;
};
QM_NODE_(Expr, JoinedStr, JoinedStr)
  NodeList<Expr*> values;
};
QM_NODE_(Expr, TemplateStr, TemplateStr)
  NodeList<Expr*> values;
};
QM_NODE_(Expr, Constant, Constant)
  ConstantValue value;
  bool kind_u = false;  // the ast's `kind` field: "u" when set, absent otherwise
};
QM_NODE_(Expr, Attribute, Attribute)
  Expr* value = nullptr;
  SmallStr attr;
};
QM_NODE_(Expr, Subscript, Subscript)
  Expr* value = nullptr;
  Expr* slice = nullptr;
};
QM_NODE_(Expr, Starred, Starred)
  Expr* value = nullptr;
};
QM_NODE_(Expr, Name, Name)
  SmallStr id;
};
QM_NODE_(Expr, List, List)
  NodeList<Expr*> elts;
};
QM_NODE_(Expr, Tuple, Tuple)
  NodeList<Expr*> elts;
};
QM_NODE_(Expr, Slice, Slice)
  Expr* lower = nullptr;
  Expr* upper = nullptr;
  Expr* step = nullptr;
};

// Match patterns.
QM_NODE_(Pattern, MatchValue, MatchValue)
  Expr* value = nullptr;
};
QM_NODE_(Pattern, MatchSingleton, MatchSingleton)
  ConstantValue value;  // None, True or False
};
QM_NODE_(Pattern, MatchSequence, MatchSequence)
  NodeList<Pattern*> patterns;
};
QM_NODE_(Pattern, MatchMapping, MatchMapping)
  NodeList<Expr*> keys;
  NodeList<Pattern*> patterns;  // same length as keys
  std::optional<SmallStr> rest;
};
QM_NODE_(Pattern, MatchClass, MatchClass)
  Expr* cls = nullptr;
  NodeList<Pattern*> patterns;
  NodeList<SmallStr> kwd_attrs;
  NodeList<Pattern*> kwd_patterns;  // same length as kwd_attrs
};
QM_NODE_(Pattern, MatchStar, MatchStar)
  std::optional<SmallStr> name;  // absent for "*_"
};
QM_NODE_(Pattern, MatchAs, MatchAs)
  Pattern* pattern = nullptr;
  std::optional<SmallStr> name;  // both absent: the wildcard "_"
};
QM_NODE_(Pattern, MatchOr, MatchOr)
  NodeList<Pattern*> patterns;
};

// Type parameters.
QM_NODE_(TypeParam, TypeVar, TypeVar)
  SmallStr name;
  Expr* bound = nullptr;
  Expr* default_value = nullptr;
};
QM_NODE_(TypeParam, ParamSpec, ParamSpec)
  SmallStr name;
  Expr* default_value = nullptr;
};
QM_NODE_(TypeParam, TypeVarTuple, TypeVarTuple)
  SmallStr name;
  Expr* default_value = nullptr;
};

#undef QM_NODE_

// Whether a node holds memory outside the arena, so that the arena must run its
// destructor on release (Arena::make). Most identifiers fit inline.
inline bool arena_owns_memory(const SmallStr& s) { return !s.is_inline(); }
inline bool arena_owns_memory(const std::optional<SmallStr>& s) { return s && !s->is_inline(); }
inline bool arena_owns_memory(const ConstantValue& v) {
  switch (v.kind()) {
    case ConstantKind::Str: return v.owns_str_text();
    case ConstantKind::Bytes: return true;
    case ConstantKind::Int: return !v.int_digits().is_inline();
    default: return false;
  }
}
inline bool arena_owns_memory(const Name& n) { return arena_owns_memory(n.id); }
inline bool arena_owns_memory(const Attribute& n) { return arena_owns_memory(n.attr); }
inline bool arena_owns_memory(const Constant& n) { return arena_owns_memory(n.value); }
inline bool arena_owns_memory(const FunctionDef& n) { return arena_owns_memory(n.name); }
inline bool arena_owns_memory(const AsyncFunctionDef& n) { return arena_owns_memory(n.name); }
inline bool arena_owns_memory(const ClassDef& n) { return arena_owns_memory(n.name); }

}  // namespace ast

inline bool arena_owns_memory(const Arg& a) { return ast::arena_owns_memory(a.arg); }
inline bool arena_owns_memory(const Keyword& k) { return ast::arena_owns_memory(k.arg); }
inline bool arena_owns_memory(const Alias& a) {
  return ast::arena_owns_memory(a.name) || ast::arena_owns_memory(a.asname);
}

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
