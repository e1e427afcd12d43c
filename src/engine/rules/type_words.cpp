/*
 * Derives type words from the syntax of values and annotations, and lazily collects the builtin
 * type names that the module rebinds. value_type_word maps literals, comprehensions, comparisons,
 * unary operations and calls of listed builtins to a word. annotation_type_word maps bare names,
 * subscripted containers and None. Both consult the context's shadow set, which is built once per
 * file by walking the whole module when a listed name first needs checking. A rebound name
 * therefore yields no word.
 */
#include "engine/rules/type_words.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "engine/rules/rule_context.hpp"
#include "parser/ast/walk.hpp"

namespace qm {

namespace {

// "len" and "sorted" are tracked because calls to them give int and list. "complex" counts in
// annotations but has no call word.
constexpr std::array<std::string_view, 12> BUILTIN_TYPE_NAMES = {
    "int", "len", "str", "set", "bool", "list", "dict", "float", "tuple", "bytes", "sorted", "complex"};

// The callees whose call gives a type word, with that word.
constexpr std::array<std::pair<std::string_view, std::string_view>, 11> CALL_WORDS = {{
    {"int", "int"},
    {"len", "int"},
    {"str", "str"},
    {"set", "set"},
    {"bool", "bool"},
    {"list", "list"},
    {"sorted", "list"},
    {"dict", "dict"},
    {"float", "float"},
    {"tuple", "tuple"},
    {"bytes", "bytes"},
}};

// The names that are their own type word in an annotation.
constexpr std::array<std::string_view, 10> ANNOTATION_WORDS = {"int",  "str",   "set",   "bool",  "list",
                                                               "dict", "float", "tuple", "bytes", "complex"};

// Walks every statement, parameter and expression of the module through TreeWalker and records
// each binding whose name is one of the twelve tracked builtin names.
struct ShadowCollector : TreeWalker<ShadowCollector> {
  BuiltinShadows shadows;

  void add(std::string_view name) {
    if (is_builtin_type_name(name)) shadows.insert(name);
  }

  // Records a def, class or import name and then still descends, so nested defs, parameters and
  // targets are seen too.
  void stmt(const Stmt& s) {
    switch (s.kind) {
      case StmtKind::FunctionDef:
      case StmtKind::AsyncFunctionDef: add(function_name(s)); break;
      case StmtKind::ClassDef: add(s.as<ast::ClassDef>().name.as_str()); break;
      case StmtKind::Import: aliases(s.as<ast::Import>().names); break;
      case StmtKind::ImportFrom: aliases(s.as<ast::ImportFrom>().names); break;
      default: break;
    }
    walk_children(s);
  }

  void aliases(NodeList<Alias*> names) {
    for (const Alias* a : names) add(import_bound_name(*a));
  }

  void arg(const Arg& a) {
    add(a.arg.as_str());
    walk_children(a);
  }

  // Only a Name in a non-Load context (Store or Del) binds; "x.int = 1" binds nothing.
  void expr(const Expr& e) {
    if (const auto* n = e.get_if<ast::Name>(); n != nullptr && e.ctx != ExprContext::Load)
      add(n->id.as_str());
    walk_children(e);
  }
};

// Whether the file binds the builtin name itself; the set is built on the
// first question and kept for the rest of the file.
bool is_shadowed(std::string_view name, RuleContext& context) {
  // Built on the first listed name that gets checked and reused afterwards, so later checks are
  // hash lookups.
  if (!context.builtin_shadows) context.builtin_shadows = collect_builtin_shadows(context.module);
  return context.builtin_shadows->contains(name);
}

std::string_view call_word(const ast::Call& call, RuleContext& context) {
  const auto* callee = call.func->get_if<ast::Name>();
  // Only a plain Name callee counts, so builtins.int(x) and obj.list() give no word.
  if (callee == nullptr) return {};
  const std::string_view id = callee->id.as_str();
  const auto row = std::ranges::find(CALL_WORDS, id, &std::pair<std::string_view, std::string_view>::first);
  // len(xs) gives "int" unless the module binds len anywhere, at any depth. A parameter named len
  // in an unrelated function suppresses the word for the whole file.
  if (row == CALL_WORDS.end() || is_shadowed(id, context)) return {};
  return row->second;
}

std::string_view constant_word(const ConstantValue& value) {
  switch (value.kind()) {
    case ConstantKind::True:
    case ConstantKind::False: return "bool";
    case ConstantKind::Str: return "str";
    case ConstantKind::Bytes: return "bytes";
    case ConstantKind::Int: return "int";
    case ConstantKind::Float: return "float";
    // None, Ellipsis and complex constants have no type word.
    case ConstantKind::None:
    case ConstantKind::Ellipsis:
    case ConstantKind::Complex: return {};
  }
  return {};
}

bool is_identity_or_membership(CmpOperator op) {
  return op == CmpOperator::Is || op == CmpOperator::IsNot || op == CmpOperator::In ||
         op == CmpOperator::NotIn;
}

// A comparison is "bool" when every operand is a constant (1 < 2) or every operator is is, is not,
// in or not in (x in ys). "x < y" yields nothing.
std::string_view compare_word(const ast::Compare& c) {
  const bool constants = c.left->is<ast::Constant>() && std::ranges::all_of(c.comparators, [](const Expr* e) {
                           return e->is<ast::Constant>();
                         });
  if (constants || std::ranges::all_of(c.ops, is_identity_or_membership)) return "bool";
  return {};
}

}  // namespace

bool is_builtin_type_name(std::string_view name) {
  // Every listed name has three to seven bytes ("int" to "complex"), so names of any other length
  // are rejected before the linear search.
  if (name.size() < 3 || name.size() > 7) return false;
  return std::ranges::find(BUILTIN_TYPE_NAMES, name) != BUILTIN_TYPE_NAMES.end();
}

BuiltinShadows collect_builtin_shadows(NodeList<Stmt*> module) {
  ShadowCollector collector;
  collector.stmts(module);
  return std::move(collector.shadows);
}

// For example, [x for x in y] gives "list", an f-string gives "str" and -1.5 gives "float"; names,
// attributes and arithmetic give nothing.
std::string_view value_type_word(const Expr& value, RuleContext& context) {
  switch (value.kind) {
    case ExprKind::Dict:
    case ExprKind::DictComp: return "dict";
    case ExprKind::Set:
    case ExprKind::SetComp: return "set";
    case ExprKind::List:
    case ExprKind::ListComp: return "list";
    case ExprKind::Tuple: return "tuple";
    case ExprKind::JoinedStr: return "str";
    case ExprKind::Constant: return constant_word(value.as<ast::Constant>().value);
    case ExprKind::UnaryOp: {
      const auto& u = value.as<ast::UnaryOp>();
      if (u.op == UnaryOperator::Not) return "bool";
      if (u.op == UnaryOperator::Invert) return {};
      // Unary + or - passes on only an int or float word from its operand, recursively, so -(-3)
      // gives "int" while -"a" gives nothing.
      const std::string_view operand = value_type_word(*u.operand, context);
      return operand == "int" || operand == "float" ? operand : std::string_view{};
    }
    case ExprKind::Compare: return compare_word(value.as<ast::Compare>());
    case ExprKind::Call: return call_word(value.as<ast::Call>(), context);
    default: return {};
  }
}

// An absent annotation gives an empty word, so an unannotated def or parameter is never reported
// for a suffix.
std::string_view annotation_type_word(const Expr* annotation, RuleContext& context) {
  if (annotation == nullptr) return {};
  if (const auto* n = annotation->get_if<ast::Name>()) {
    const std::string_view id = n->id.as_str();
    // A bare name gives itself only when it is listed and not shadowed in the file.
    if (std::ranges::find(ANNOTATION_WORDS, id) == ANNOTATION_WORDS.end() || is_shadowed(id, context))
      return {};
    return id;
  }
  if (const auto* s = annotation->get_if<ast::Subscript>()) {
    const std::string_view word = annotation_type_word(s->value, context);
    // A subscript keeps only the four container words: list[int] gives "list", while int[...] or
    // typing.List[int] (an Attribute base) gives nothing.
    if (word == "set" || word == "tuple" || word == "list" || word == "dict") return word;
    return {};
  }
  // The constant None gives the lower-case word "none", so "-> None" expects a name ending in
  // "_none".
  if (const auto* c = annotation->get_if<ast::Constant>(); c != nullptr && c->value.is_none()) return "none";
  return {};
}

}  // namespace qm
