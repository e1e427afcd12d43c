// Error rules of the second pass for expressions: two expressions side by side
// inside brackets, a Python 2 statement where an expression belongs, and
// CPython's words for the kinds of expression that the messages quote.

#include <fmt/format.h>

#include "parser/grammar/mode_scopes.hpp"
#include "parser/grammar/parser.hpp"
#include "parser/literals/nfkc.hpp"

namespace qm {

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

bool is_prefix_of_soft_keyword(std::string_view text) {
  if (text.empty()) return false;
  for (std::string_view word : SOFT_KEYWORD_TEXTS) {
    if (word.substr(0, text.size()) == text && text.size() <= word.size()) return true;
  }
  return false;
}

}  // namespace


PResult<Expr*> Parser::plain_expression() {
  FirstPassScope first_pass(*this);
  LongestPrefixScope longest_prefix_reading(*this);
  const std::uint64_t saved_root = std::exchange(plain_reading_root, pos);
  auto e = expression();
  plain_reading_root = saved_root;
  return e;
}

std::optional<ParseError> Parser::expressions_between_strings() {
  const std::uint64_t s = pos;
  if (tier != GrammarTier::Py314 || peek_kind() != TokenKind::String || kind_ahead(1) == TokenKind::String) {
    return std::nullopt;
  }
  const Expr* first = nullptr;
  pos = s + 1;
  while (peek_kind() != TokenKind::String) {
    const std::uint64_t before = pos;
    auto e = plain_expression();
    if (!e) {
      pos = before;
      break;
    }
    if (first == nullptr) first = *e;
  }
  const bool string_follows = peek_kind() == TokenKind::String;
  pos = s;
  if (first == nullptr || !string_follows) return std::nullopt;
  return ParseError::make(first->loc.line, first->loc.col, "invalid syntax. Is this intended to be part of the string?");
}

std::optional<ParseError> Parser::invalid_expression() {
  const std::uint64_t s = pos;
  if (!set_flag(s, TokenFlag::ExpressionProbed)) return earlier_probe_error(2 * s);
  auto err = expressions_between_strings();
  if (!err) err = expressions_side_by_side();
  if (err) probe_errors.emplace(2 * s, *err);
  return err;
}

std::optional<ParseError> Parser::earlier_probe_error(std::uint64_t key) const {
  if (auto it = probe_errors.find(key); it != probe_errors.end()) return it->second;
  return std::nullopt;
}

std::optional<ParseError> Parser::expressions_side_by_side() {
  const std::uint64_t s = pos;
  // A name directly before a string, f-string or t-string is left alone
  // (string prefixes that are not prefixes), as is any soft keyword or prefix
  // of one. (The interpreters leave a name alone before a plain string only.)
  bool comma_rule = true;
  if (peek_kind() == TokenKind::Name && !is_hard_keyword(codes[s])) {
    const TokenKind next = kind_ahead(1);
    if (next == TokenKind::String || next == TokenKind::FStringStart || next == TokenKind::TStringStart) {
      comma_rule = false;
    }
    if (is_prefix_of_soft_keyword(token_text(s))) comma_rule = false;
  }
  auto a = longest(&Parser::disjunction);
  if (!a) {
    pos = s;
    if (comma_rule && !a.error().is_invalid_syntax()) return std::move(a.error());
    return std::nullopt;
  }
  if (at_keyword(KeywordCode::If)) {
    auto err = if_without_else(*a);
    pos = s;
    return err;
  }
  if (at_op(OperatorCode::LBrace)) {
    if (auto err = set_elements_after_expression()) {
      pos = s;
      return err;
    }
  }
  if (!comma_rule || !can_begin_expression(pos) || codes[pos] == code_of(OperatorCode::Star)) {
    pos = s;
    return std::nullopt;
  }
  // An error that every pass raises (bytes mixed with text, a bad escape)
  // stands, as in the interpreters; a plain failure only means no comma rule.
  auto b = plain_expression();
  if (!b && !b.error().is_invalid_syntax()) {
    pos = s;
    return std::move(b.error());
  }
  const bool b_ok = b.has_value();
  const std::uint64_t last = pos == 0 ? 0 : pos - 1;
  const std::uint32_t d = pos == 0 || last >= depths.size() ? 0 : depths[last];
  pos = s;
  if ((*a)->kind == ExprKind::Name) {
    const SmallStr& id = (*a)->as<ast::Name>().id;
    if (id == "print" || id == "exec") return std::nullopt;
  }
  if (!b_ok || d == 0) return std::nullopt;
  // Placed where the first expression's node begins: inside its parentheses
  // when it is a parenthesised one.
  const Loc& at = (*a)->loc;
  return ParseError::make(at.line, at.col, "invalid syntax. Perhaps you forgot a comma?");
}

std::optional<ParseError> Parser::set_elements_after_expression() {
  // The interpreters read a "{" right after an expression as a set display's
  // elements, with their specific rules on: `x{a b}` is a missing comma at
  // `a`. Dictionary entries and comprehensions are not read there.
  const std::uint64_t saved = pos;
  advance();
  std::optional<ParseError> err;
  while (!at_op(OperatorCode::RBrace)) {
    auto element = starred_expression();
    if (!element) {
      if (!element.error().is_invalid_syntax()) err = std::move(element.error());
      break;
    }
    if (!eat_op(OperatorCode::Comma)) break;
  }
  pos = saved;
  return err;
}

std::optional<ParseError> Parser::if_without_else(Expr* body) {
  // Checked before any other reading of the expression (a Python 2 statement
  // word, say), so the message stands at the start of `body`, as in
  // `x = a + b if c`.
  advance();
  auto test = longest(&Parser::disjunction);
  if (!test) {
    if (!test.error().is_invalid_syntax()) return std::move(test.error());
    return std::nullopt;
  }
  if (at_keyword(KeywordCode::Else) || at_op(OperatorCode::Colon)) return std::nullopt;
  return ParseError::make(body->loc.line, body->loc.col, "expected 'else' after 'if' expression");
}

std::optional<ParseError> Parser::invalid_legacy_expression() {
  // Any name not followed by "(" is tried as a Python 2 statement word: what
  // follows is parsed as an expression list (with the second-pass rules on, so
  // their errors from there are reported), and only then is the word checked.
  const std::uint64_t s = pos;
  if (peek_kind() != TokenKind::Name || is_hard_keyword(codes[s]) ||
      code_ahead(1) == code_of(OperatorCode::LPar)) {
    return std::nullopt;
  }
  if (!set_flag(s, TokenFlag::LegacyProbed)) return earlier_probe_error(2 * s + 1);
  advance();
  auto rest = longest(&Parser::star_expressions);
  pos = s;
  std::optional<ParseError> err;
  if (!rest) {
    if (!rest.error().is_invalid_syntax()) err = std::move(rest.error());
  } else if (const std::string_view name = token_text(s); name == "print" || name == "exec") {
    err = ParseError::make(locs[s].line, locs[s].col,
                           fmt::format("Missing parentheses in call to '{0}'. Did you mean {0}(...)?", name));
  }
  if (err) probe_errors.emplace(2 * s + 1, *err);
  return err;
}

// The second pass reads a file again from its start, and could stop in a
// statement that the first pass accepted wherever one of its rules matches
// text that the plain grammar accepts too. Its rules are of two sorts:
//  - those tried only where the plain reading has failed (the ones after the
//    plain alternatives): they never run on such a statement;
//  - those tried before the plain reading or on a part of it. Each needs text
//    the plain grammar refuses (two expressions side by side, an "if" with no
//    "else", "=" where an expression ends, a header without its colon or
//    block, a parenthesised parameter list, misordered parameters or
//    arguments, an import's "as" followed by more than a name, ...), except
//    three: a name "print" or "exec" not followed by "(" that an expression
//    follows (`print -1`, `x = exec [y]`); a "match" that begins a
//    statement and is followed by an expression and the end of the line
//    (`match (x)`, `match -x`: "expected ':'"); and a type alias with type
//    parameters, whose name and parameters the assignment rules read first
//    as an expression (`type X[T = int] = int`: a misplaced "=").
// A statement without these parses in the second pass as it did in the first,
// and is not read again. The screen is coarser than the three rules: it keeps
// any statement with a "print" or "exec" before a token that can begin an
// expression other than "(", with a "match" after the start of a line, an
// indent, a dedent, ";" or ":" and before such a token, or with a "type"
// there before a name and "[". Names are compared by their normalised text,
// as the interpreters compare them.
bool Parser::second_pass_may_stop_in(std::uint64_t start, std::uint64_t end) const {
  auto begins_statement = [&](std::uint64_t i) {
    if (i == start) return true;
    const TokenKind k = kinds[i - 1];
    const std::uint8_t c = codes[i - 1];
    if (k == TokenKind::Newline || k == TokenKind::Indent || k == TokenKind::Dedent) return true;
    return k == TokenKind::Op && (c == code_of(OperatorCode::Semi) || c == code_of(OperatorCode::Colon));
  };
  for (std::uint64_t i = start; i + 1 < end; ++i) {
    if (kinds[i] != TokenKind::Name || is_hard_keyword(codes[i]) || !begins_expression(i + 1)) {
      continue;
    }
    const NormalizedIdentifier name = normalize_identifier(text_of(i));
    const std::string_view text = name.str();
    if (text == "print" || text == "exec") {
      const bool call = kinds[i + 1] == TokenKind::Op && codes[i + 1] == code_of(OperatorCode::LPar);
      if (!call) return true;
    } else if (text == "match") {
      if (begins_statement(i)) return true;
    } else if (text == "type") {
      const bool params = i + 2 < end && kinds[i + 1] == TokenKind::Name && kinds[i + 2] == TokenKind::Op &&
                          codes[i + 2] == code_of(OperatorCode::LSqb);
      if (params && begins_statement(i)) return true;
    }
  }
  return false;
}

}  // namespace qm
