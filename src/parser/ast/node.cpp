/*
 * Maps the tree's kind tags, operators and expression contexts to their names. Each name table is
 * built from the same generated X-macro list as its enum, so an enumerator's numeric value indexes
 * its own name. pick turns an out-of-range value into an internal failure instead of reading past
 * the table.
 */
#include "parser/ast/node.hpp"

#include <array>

namespace qm {
namespace {

template <std::size_t N, class E>
std::string_view pick(const std::array<std::string_view, N>& names, E value, const char* what) {
  // The enumerators are declared without initializers, so they run from zero in list order and the
  // cast is the table index.
  auto i = static_cast<std::size_t>(value);
  if (i >= N) [[unlikely]] internal_failure(std::string("unknown ") + what);
  return names[i];
}

#define QM_TEXT_(kind, type, text) std::string_view(text),
constexpr std::array STMT_NAMES{QM_STMT_KINDS(QM_TEXT_)};
constexpr std::array EXPR_NAMES{QM_EXPR_KINDS(QM_TEXT_)};
constexpr std::array PATTERN_NAMES{QM_PATTERN_KINDS(QM_TEXT_)};
constexpr std::array TYPE_PARAM_NAMES{QM_TYPE_PARAM_KINDS(QM_TEXT_)};
#undef QM_TEXT_

#define QM_TEXT_(value, text) std::string_view(text),
constexpr std::array BOOL_OP_NAMES{QM_BOOLOP_VALUES(QM_TEXT_)};
constexpr std::array BIN_OP_NAMES{QM_OPERATOR_VALUES(QM_TEXT_)};
constexpr std::array UNARY_OP_NAMES{QM_UNARYOP_VALUES(QM_TEXT_)};
constexpr std::array CMP_OP_NAMES{QM_CMPOP_VALUES(QM_TEXT_)};
constexpr std::array CONTEXT_NAMES{QM_EXPR_CONTEXT_VALUES(QM_TEXT_)};
#undef QM_TEXT_

// Compile-time check on the table sizes: a kind added to or removed from the description stops the
// build here until these counts are updated.
static_assert(STMT_NAMES.size() == 28 && EXPR_NAMES.size() == 29);
static_assert(PATTERN_NAMES.size() == 8 && TYPE_PARAM_NAMES.size() == 3);

}  // namespace

std::string_view kind_name(StmtKind k) { return pick(STMT_NAMES, k, "statement kind"); }
std::string_view kind_name(ExprKind k) { return pick(EXPR_NAMES, k, "expression kind"); }
std::string_view kind_name(PatternKind k) { return pick(PATTERN_NAMES, k, "pattern kind"); }
std::string_view kind_name(TypeParamKind k) { return pick(TYPE_PARAM_NAMES, k, "type parameter kind"); }
std::string_view operator_name(BoolOperator op) { return pick(BOOL_OP_NAMES, op, "boolean operator"); }
std::string_view operator_name(BinaryOperator op) { return pick(BIN_OP_NAMES, op, "binary operator"); }
std::string_view operator_name(UnaryOperator op) { return pick(UNARY_OP_NAMES, op, "unary operator"); }
std::string_view operator_name(CmpOperator op) { return pick(CMP_OP_NAMES, op, "comparison operator"); }
std::string_view context_name(ExprContext ctx) { return pick(CONTEXT_NAMES, ctx, "expression context"); }

}  // namespace qm
