#pragma once
// How deeply the interpreters let source nest, per grammar tier, and what each
// kind of nesting costs against those bounds. A parse past a bound is refused
// ("too many nested expressions"); the interpreter then gives its own answer.
// Refusing is always safe, accepting what an interpreter refuses is not, so
// every figure below errs on the refusing side where it cannot be exact.
//
// Two resources bound nesting in the interpreters, and the parser keeps both:
//
// 1. The interpreter's parser stack: its generated parser counts one level per
//    rule call and gives up at MAXSTACK = 6000 levels ("Parser stack overflowed
//    - Python source too complex to parse", a MemoryError), the same fixed figure
//    in 3.12.1, 3.13.0 and 3.14 (measured in pyodide, whose figures match the
//    native builds' to the level). Its cost per construct is fixed by the
//    grammar: interpreter_stack below, the levels each construct adds, measured
//    as the room left for a unary chain (one level per operator) inside k
//    nestings of it, k = 50 and 150. The parser adds them up along the rules it
//    is in; where a construct's cost depends on more than the parser looks at,
//    the largest is taken.
//
// 2. The interpreter's compiler: the symbol table, the constant folder and the
//    code generator recurse once per tree level and give up ("maximum recursion
//    depth exceeded during compilation", a RecursionError). That bound is not
//    fixed: 3.12 and 3.13 count from the C recursion already in use when
//    compile() is called (3.12 loses 4 levels per C-level frame such as map(),
//    6 per __init__ call; 3.13 loses 2 per map() frame), and 3.14 measures the
//    machine stack itself. tier_depth_bounds() keeps the safe side of each.
//
// The parser's own recursion, and every walk over the trees it builds, must
// hold at these bounds on the 64 MiB analysis stacks; the robustness tests run
// the deepest accepted forms of every tier through every road.

#include <cstdint>

#include "support/grammar_version.hpp"

namespace qm {

// Levels of the interpreter's parser stack (1. above).
namespace interpreter_stack {
// MAXSTACK of the interpreters' generated parsers.
inline constexpr std::uint32_t LIMIT = 6000;
// A simple statement's expression at module level (`x = e`; a bare expression
// statement is at 31, `return e` in a function at 39 = 32 + a block).
inline constexpr std::uint32_t STATEMENT = 33;
// A block nested in a compound statement: 6 for if, while, for, with and try
// bodies; 7 for def, class, else, elif and finally bodies; 8 for except
// handlers and match cases.
inline constexpr std::uint32_t BLOCK = 6;
inline constexpr std::uint32_t DEFINITION_BLOCK = 7;
inline constexpr std::uint32_t HANDLER_BLOCK = 8;
// Each `elif` of a chain (elif_stmt calls itself).
inline constexpr std::uint32_t ELIF = 1;
// Each unary -, +, ~ and each `not` (factor and inversion call themselves).
inline constexpr std::uint32_t UNARY = 1;
// Each `**` (power calls factor, which calls power).
inline constexpr std::uint32_t POWER = 2;
// A lambda's body, and its parameters' defaults.
inline constexpr std::uint32_t LAMBDA_BODY = 2;
inline constexpr std::uint32_t LAMBDA_DEFAULT = 8;
// The `else` part of a conditional expression.
inline constexpr std::uint32_t CONDITIONAL_ELSE = 1;
// Brackets, from the expression around them to the one inside, and the more
// an element after a comma costs: parentheses 28 (+3), lists, sets,
// dictionaries and comprehensions 29 (+1), call arguments 27 for the first
// (24 for a plain one, 25 for an empty call, 27 for a starred or keyword
// one) and 28 for later ones, subscripts 24 (+3), an
// f-string's replacement field 26 below the f-string's atom (STRING_ATOM), and
// a field of its format spec 4 below the field.
inline constexpr std::uint32_t PARENTHESES = 28;
inline constexpr std::uint32_t PARENTHESES_LATER = 3;
inline constexpr std::uint32_t DISPLAY = 29;
inline constexpr std::uint32_t DISPLAY_LATER = 1;
inline constexpr std::uint32_t CALL = 27;
inline constexpr std::uint32_t CALL_LATER = 1;
inline constexpr std::uint32_t SUBSCRIPT = 24;
inline constexpr std::uint32_t SUBSCRIPT_LATER = 3;
inline constexpr std::uint32_t FSTRING_FIELD = 26;
inline constexpr std::uint32_t FSTRING_SPEC_FIELD = 4;
// The statement-level brackets: a def's parameters (4 to a default or an
// annotation), a class's arguments (4) and type parameters (3).
inline constexpr std::uint32_t HEADER_BRACKET = 4;
// Below an atom: a plain string descends 4 more levels, an f-string 7 (the
// parser counts 7 for every string atom), a number or `...` 1.
inline constexpr std::uint32_t STRING_ATOM = 7;
inline constexpr std::uint32_t NUMBER_ATOM = 1;
// Operands after the first: of a comparison 3, of `and` and `or` 2, of a
// tuple without brackets 2; the value of a walrus or a yield 1, of an
// annotated assignment 1.
inline constexpr std::uint32_t COMPARISON_OPERAND = 3;
inline constexpr std::uint32_t BOOL_OPERAND = 2;
inline constexpr std::uint32_t LATER_ELEMENT = 2;
inline constexpr std::uint32_t WALRUS_VALUE = 1;
inline constexpr std::uint32_t YIELD_VALUE = 1;
inline constexpr std::uint32_t ANNOTATED_VALUE = 1;
// A bracket that opens an expression statement or the value of an `=`
// assignment is first read by the interpreter's probe for an assignment
// target, 18 levels higher than the expression rules reach it, and its inside
// is memoised from there: `x = (` costs 10 levels instead of 28.
inline constexpr std::uint32_t PROBED_BRACKET_DISCOUNT = 18;
}  // namespace interpreter_stack

// The tree-level bounds of one tier (2. above), in the parser's nesting levels
// (an expression statement's value is at level 1, each operator, trailer,
// lambda, conditional, block and elif one level further).
struct TierDepthBounds {
  // The deepest nesting accepted.
  std::uint32_t tree_levels;
  // Levels each `elif` of a chain counts.
  std::uint32_t elif_levels;
};

// 3.12.1 compiles `x = -...-1` up to 2,994 operators (2,993 in a function)
// when compile() runs with no C frame above the interpreter's own, and less
// below each C frame (see above): 2,900 keeps room for about 24 such frames.
// 3.13.0 compiles trees up to 9,995 levels (`a.b.b...`, `a+a+...`, `f()()...`)
// on the same terms: 9,900 keeps room for about 48 frames. Its parser stack
// bounds the chains that recurse in the grammar well before that (unary,
// `not`, conditional and elif chains at about 5,966, lambdas and powers at
// 2,983).
// 3.14's compiler stops when the machine stack runs short, so its bound is a
// property of the build and the thread, not of the language: pyodide stops at
// 24,204 attributes or operators, 17,662 subscripts, 11,076 calls and 4,667
// elifs (about 0.4, 0.6, 0.9 and 2.2 KB of its stack per level). 9,000 levels
// stays below 3.13's bound and within pyodide's stack for calls; an elif
// counts two levels there (at most 4,499 of them).
// tools/conformance/depth_bounds.py compares these bounds with each
// interpreter, construct by construct.
constexpr TierDepthBounds tier_depth_bounds(GrammarTier tier) {
  switch (tier) {
    case GrammarTier::Py312: return {2900, 1};
    case GrammarTier::Py313: return {9900, 1};
    default: return {9000, 2};
  }
}

// The deepest nesting of rules (and so of tree levels) that a parse at `tier`
// accepts. The standard libraries nest below 100 levels.
constexpr std::uint32_t max_nesting_depth(GrammarTier tier) { return tier_depth_bounds(tier).tree_levels; }

}  // namespace qm
