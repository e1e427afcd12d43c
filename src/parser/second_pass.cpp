// Error rules of the second pass: two expressions side by side inside brackets,
// a misplaced "=" or ":=", a bad except target, and CPython's words for the
// kinds of expression that the messages quote.

#include <fmt/format.h>

#include "parser/parser.hpp"

namespace qm {

// Gives the word CPython's messages use for an expression node. All operator kinds and slices read
// "expression", and yield and yield-from share "yield expression". Constants other than None,
// True, False and Ellipsis read "literal". A kind the switch does not list is an internal failure.
std::string_view expression_name(const Expr& e) {
  switch (e.kind) {
    case ExprKind::BoolOp:
    case ExprKind::BinOp:
    case ExprKind::UnaryOp:
    case ExprKind::Slice:
      return "expression";
    case ExprKind::NamedExpr: return "named expression";
    case ExprKind::Lambda: return "lambda";
    case ExprKind::IfExp: return "conditional expression";
    case ExprKind::Dict: return "dict literal";
    case ExprKind::Set: return "set display";
    case ExprKind::ListComp: return "list comprehension";
    case ExprKind::SetComp: return "set comprehension";
    case ExprKind::DictComp: return "dict comprehension";
    case ExprKind::GeneratorExp: return "generator expression";
    case ExprKind::Await: return "await expression";
    case ExprKind::Yield:
    case ExprKind::YieldFrom:
      return "yield expression";
    case ExprKind::Compare: return "comparison";
    case ExprKind::Call: return "function call";
    case ExprKind::FormattedValue:
    case ExprKind::JoinedStr:
      return "f-string expression";
    case ExprKind::Interpolation:
    case ExprKind::TemplateStr:
      return "t-string expression";
    case ExprKind::Constant:
      switch (e.as<ast::Constant>().value.kind()) {
        case ConstantKind::None: return "None";
        case ConstantKind::True: return "True";
        case ConstantKind::False: return "False";
        case ConstantKind::Ellipsis: return "ellipsis";
        default: return "literal";
      }
    case ExprKind::Attribute: return "attribute";
    case ExprKind::Subscript: return "subscript";
    case ExprKind::Starred: return "starred";
    case ExprKind::Name: return "name";
    case ExprKind::List: return "list";
    case ExprKind::Tuple: return "tuple";
  }
  internal_failure("expression of unknown kind");
}

namespace {

// Switches the second pass off for the inner parses of a rule and back on after.
class FirstPassScope {
 public:
  // Saves second_pass and clears it, so the rules called inside give only first-pass results and
  // raise no nested second-pass diagnostics. The destructor restores the saved value on every
  // return path, and copying is deleted so the restore happens once.
  explicit FirstPassScope(Parser& p) noexcept : p_(p), saved_(p.second_pass) { p_.second_pass = false; }
  ~FirstPassScope() { p_.second_pass = saved_; }
  FirstPassScope(const FirstPassScope&) = delete;
  FirstPassScope& operator=(const FirstPassScope&) = delete;

 private:
  Parser& p_;
  bool saved_;
};

// True when the text is a non-empty prefix of "_", "case", "match" or "type". E.g. "ma" and "type"
// match; "types" and "" do not.
bool is_prefix_of_soft_keyword(std::string_view text) {
  if (text.empty()) return false;
  for (std::string_view word : {"_", "case", "match", "type"}) {
    if (word.substr(0, text.size()) == text && text.size() <= word.size()) return true;
  }
  return false;
}

}  // namespace

// Detects two expressions side by side and suggests a missing comma, e.g. "[a b]". Each start
// token is tried only once, recorded in visited, so repeated backtracking to the same position
// returns nothing at once. When no hint applies, it returns nothing with pos back at the start.
std::optional<ParseError> Parser::invalid_expression() {
  const std::uint64_t s = pos;
  if (!visited.insert(s).second) return std::nullopt;
  // A name followed by a string, f-string or t-string start, or a name that could begin a soft
  // keyword, is not taken as the first of two expressions.
  if (peek_kind() == TokenKind::Name && !is_hard_keyword(codes[s])) {
    const TokenKind next = kind_ahead(1);
    if (next == TokenKind::String || next == TokenKind::FStringStart || next == TokenKind::TStringStart) {
      return std::nullopt;
    }
    if (is_prefix_of_soft_keyword(token_text(s))) return std::nullopt;
  }
  // The first expression is parsed with longest_prefix on, and the previous mode is restored
  // afterwards. A failure passes through only if it is already a comma hint from a nested call.
  const bool saved_mode = longest_prefix;
  longest_prefix = true;
  auto a = disjunction();
  longest_prefix = saved_mode;
  if (!a) {
    if (a.error().message.starts_with("invalid syntax. Perhaps")) return std::move(a.error());
    pos = s;
    return std::nullopt;
  }
  // If the token after the first expression cannot begin an expression, or is a "*", there is no
  // second expression and no hint.
  if (!can_begin_expression(pos) || codes[pos] == code_of(OperatorCode::Star)) {
    pos = s;
    return std::nullopt;
  }
  bool b_ok = false;
  {
    // The second expression is parsed in first-pass mode, so only whether it parses matters, not
    // which second-pass error it would raise.
    FirstPassScope first_pass(*this);
    longest_prefix = true;
    b_ok = expression().has_value();
    longest_prefix = saved_mode;
  }
  // d is the depth recorded for the last token the second expression consumed. pos == 0 is guarded
  // so that last does not wrap. A depth of 0 gives no hint.
  const std::uint64_t last = pos == 0 ? 0 : pos - 1;
  const std::uint32_t d = pos == 0 || last >= depths.size() ? 0 : depths[last];
  pos = s;
  // "print" or "exec" followed by an expression is left for invalid_legacy_expression, which has
  // its own message.
  if ((*a)->kind == ExprKind::Name) {
    const SmallStr& id = (*a)->as<ast::Name>().id;
    if (id == "print" || id == "exec") return std::nullopt;
  }
  if (!b_ok || d == 0) return std::nullopt;
  return ParseError::make(locs[s].line, locs[s].col, "invalid syntax. Perhaps you forgot a comma?");
}

// A Python 2 style statement: "print" or "exec" not followed by "(" but followed by something
// star_expressions parses. E.g. "print x" gives "Missing parentheses in call to 'print'. Did you
// mean print(...)?". The name is matched by its text, and pos is restored on every path.
std::optional<ParseError> Parser::invalid_legacy_expression() {
  const std::uint64_t s = pos;
  if (peek_kind() != TokenKind::Name || code_ahead(1) == code_of(OperatorCode::LPar)) return std::nullopt;
  const std::string_view name = token_text(s);
  if (name != "print" && name != "exec") return std::nullopt;
  advance();
  const bool statement_follows = star_expressions().has_value();
  pos = s;
  if (!statement_follows) return std::nullopt;
  return ParseError::make(locs[s].line, locs[s].col,
                          fmt::format("Missing parentheses in call to '{0}'. Did you mean {0}(...)?", name));
}

// Runs three checks for "=" or ":=" out of place, each starting from the saved position. All
// parses run in first-pass mode, and Restore puts pos back at the start on every return.
std::optional<ParseError> Parser::check_misplaced_assignment(bool statement) {
  const std::uint64_t s = pos;
  FirstPassScope first_pass(*this);
  struct Restore {
    Parser& p;
    std::uint64_t s;
    ~Restore() { p.pos = s; }
  } restore{*this, s};

  // 1. An assignment expression whose target is not a plain name.
  const bool plain_walrus = peek_kind() == TokenKind::Name && !is_hard_keyword(codes[s]) &&
                            code_ahead(1) == code_of(OperatorCode::ColonEqual);
  // "name :=" is a valid walrus, so step 1 runs only for other targets. E.g. "a.b := 1" reports
  // "cannot use assignment expressions with attribute" at the target.
  if (!plain_walrus) {
    auto a = expression();
    if (a && eat_op(OperatorCode::ColonEqual)) {
      auto b = expression();
      if (b) {
        const Loc& l = (*a)->loc;
        return ParseError::make(l.line, l.col,
                                fmt::format("cannot use assignment expressions with {}", expression_name(**a)));
      }
    }
    pos = s;
  }

  // 2. A name assigned with "=" where no statement begins.
  if (!statement && peek_kind() == TokenKind::Name && !is_hard_keyword(codes[s]) &&
      code_ahead(1) == code_of(OperatorCode::Equal)) {
    // Skips the name and the "=", then the right side must parse with no further "=" or ":=" after
    // it. E.g. "if x = 1:" gives the '==' or ':=' hint, while "x = y = 1" gives none.
    advance();
    advance();
    auto b = binary_expression(1);
    if (b && !at_op(OperatorCode::Equal) && !at_op(OperatorCode::ColonEqual)) {
      return ParseError::make(locs[s].line, locs[s].col,
                              "invalid syntax. Maybe you meant '==' or ':=' instead of '='?");
    }
    pos = s;
  }

  // 3. Another expression followed by "=".
  const std::uint8_t c = peek_code();
  if (c == code_of(OperatorCode::LPar) || c == code_of(OperatorCode::LSqb) ||
      c == code_of(KeywordCode::True) || c == code_of(KeywordCode::None) ||
      c == code_of(KeywordCode::False)) {
    return std::nullopt;
  }
  // Both sides are binary_expression(1) parses. In a statement, a name, attribute, subscript or
  // starred target is a valid assignment, so only other kinds are reported, e.g. "f() = 1" reports
  // "cannot assign to function call here". Outside a statement every kind is reported.
  auto a = binary_expression(1);
  if (!a || !eat_op(OperatorCode::Equal)) return std::nullopt;
  auto b = binary_expression(1);
  if (!b || at_op(OperatorCode::Equal) || at_op(OperatorCode::ColonEqual)) return std::nullopt;
  const ExprKind k = (*a)->kind;
  if (statement && (k == ExprKind::Attribute || k == ExprKind::Subscript || k == ExprKind::Starred ||
                    k == ExprKind::Name)) {
    return std::nullopt;
  }
  const Loc& l = (*a)->loc;
  return ParseError::make(
      l.line, l.col,
      fmt::format("cannot assign to {} here. Maybe you meant '==' instead of '='?", expression_name(**a)));
}

// Builds the error for a failed except target and raises furthest. In the first pass it is always
// "invalid syntax". In the second pass, if an expression followed by ":" parses at pos, the
// message names its kind, e.g. "cannot use except statement with attribute"; star selects
// "except*". pos is restored before each return.
ParseError Parser::invalid_except_target(bool star) {
  touch();
  const Loc at = locs[pos];
  if (!second_pass) return ParseError::make(at.line, at.col, "invalid syntax");
  const std::uint64_t s = pos;
  auto e = expression();
  if (!e) {
    pos = s;
    return ParseError::make(at.line, at.col, "invalid syntax");
  }
  const bool colon = at_op(OperatorCode::Colon);
  pos = s;
  if (colon) {
    const Loc& l = (*e)->loc;
    return ParseError::make(l.line, l.col,
                            fmt::format("cannot use {} statement with {}", star ? "except*" : "except",
                                        expression_name(**e)));
  }
  return ParseError::make(at.line, at.col, "invalid syntax");
}

}  // namespace qm
