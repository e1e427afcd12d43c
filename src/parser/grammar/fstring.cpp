// The inside of f-strings and t-strings: literal pieces and replacement fields
// ({expression[=][!conversion][:format specification]}), with the texts of
// self-documenting fields and of t-string interpolations, and CPython's
// messages for malformed fields.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "parser/grammar/mode_scopes.hpp"
#include "parser/literals/literals.hpp"
#include "parser/literals/unicode.hpp"
#include "parser/grammar/parser.hpp"
#include "parser/grammar/strings.hpp"

namespace qm {

namespace {

// A field's expression is looked at again, with its end masked, at most this
// many times to find where the longest valid expression stops (error placement
// only; bounds the work to a constant factor of the field's length).
constexpr std::uint64_t MAX_FIELD_PROBES = 64;


bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Whether a text that ends with "}" ends by closing a "\N{" escape: its last
// "\N{" has no "}" between it and the final character.
bool closes_named_escape(std::string_view text) {
  std::size_t at = text.rfind("\\N{");
  if (at == std::string_view::npos) return false;
  std::string_view between = text.substr(at + 3, text.size() - 1 - (at + 3));
  return between.find('}') == std::string_view::npos;
}

}  // namespace

std::string strip_expression_comments(std::string_view text, bool quotes) {
  LiteralText normalized = normalize_literal_newlines(text);
  std::string_view s = normalized.str();
  if (s.find('#') == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  char quote = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (quotes && (c == '\'' || c == '"')) {
      if (quote == 0)
        quote = c;
      else if (quote == c)
        quote = 0;
      out.push_back(c);
    } else if (c == '#' && quote == 0) {
      std::size_t nl = s.find('\n', i);
      if (nl == std::string_view::npos) break;
      i = nl - 1;  // the line feed itself is copied next
    } else {
      out.push_back(c);
    }
  }
  return out;
}

ParseError Parser::error_at_token(std::uint64_t index, std::string_view message) const {
  const Loc& at = at_checked(locs, index);
  return ParseError::make(at.line, at.col, std::string(message));
}

ParseError Parser::pass_error_here(std::string_view message) {
  return pass_error(error_here(message));
}

bool Parser::at_conversion_end() {
  std::uint8_t code = peek_code();
  return peek_kind() == TokenKind::Op && (code == code_of(OperatorCode::Colon) || code == code_of(OperatorCode::RBrace));
}

Parser::StringPart Parser::fstring_literal_piece(const FStringContext& ctx, std::uint64_t index) {
  std::string_view text = token_text(index);
  StringPart piece;
  piece.loc = locs[index];
  // The lexer leaves the second brace of a doubled "{{" or "}}" out of the
  // piece's token; the text's span still covers it.
  if (!text.empty() && (text.back() == '{' || text.back() == '}')) {
    std::uint64_t after = ranges[index].end;
    if (after < source.size() && source[after] == text.back() &&
        !(text.back() == '}' && !ctx.raw && closes_named_escape(text)))
      piece.loc.end_col += 1;
  }
  return piece;
}

PResult<void> Parser::fstring_body(FStringContext& ctx, StringParts& parts, bool in_spec, bool interpolations,
                                   unsigned level) {
  // In a format specification, fields that follow one another without text in
  // between form a run; CPython takes their expression texts from the first
  // field of the run (see replacement_field).
  std::uint64_t run_open = 0;
  bool after_text = false;
  std::uint64_t stop = 0;
  bool stop_nested = false;
  auto done = [&]() -> PResult<void> {
    ctx.spec_stop = stop;
    ctx.spec_stop_nested = stop_nested;
    return {};
  };
  for (;;) {
    TokenKind k = peek_kind();
    switch (k) {
      case TokenKind::FStringEnd:
      case TokenKind::TStringEnd:
        // In a format specification the enclosing field reports the missing "}".
        return done();
      case TokenKind::FStringMiddle:
      case TokenKind::TStringMiddle: {
        std::uint64_t index = advance();
        if (in_spec && k == TokenKind::TStringMiddle && stop == 0) stop = index;
        StringPart piece = fstring_literal_piece(ctx, index);
        // Before 3.14 a format specification's text has its escapes decoded
        // even in a raw string.
        const bool raw = ctx.raw && !(in_spec && tier != GrammarTier::Py314);
        auto decoded = decode_string_literal(token_text(index), raw, tier);
        if (decoded)
          piece.text = decoded->str();
        else if (!ctx.escape_error)
          ctx.escape_error = std::move(decoded.error());
        // An empty piece is no value of its own and does not widen the text
        // around it, except in a 3.12 format specification, where each piece
        // becomes a Constant.
        if (ranges[index].end > ranges[index].start) {
          run_open = 0;
          after_text = true;
        }
        if (!piece.text.empty() || (in_spec && tier == GrammarTier::Py312)) parts.push_back(std::move(piece));
        continue;
      }
      case TokenKind::Op:
        if (codes[pos] == code_of(OperatorCode::LBrace)) {
          if (in_spec && level >= MAX_FIELD_NESTING) {
            // Placed where CPython places it: one character before the brace.
            const Loc& at = locs[pos];
            std::uint32_t col = at.col;
            if (col > 0) {
              std::uint64_t b = ranges[pos].start - 1;
              while (col > 0 && b > 0 && (static_cast<unsigned char>(source[b]) & 0xC0) == 0x80) --b, --col;
              --col;
            }
            return std::unexpected(
                ParseError::make(at.line, col, fmt::format("{}-string: expressions nested too deeply", ctx.letter)));
          }
          const std::uint64_t open = pos;
          if (auto field = replacement_field(ctx, parts, interpolations && !in_spec, level + 1,
                                             in_spec ? run_open : 0, after_text);
              !field)
            return std::unexpected(std::move(field.error()));
          if (in_spec && run_open == 0) run_open = open;
          if (in_spec && stop == 0 && ctx.spec_stop != 0) {
            stop = ctx.spec_stop;
            stop_nested = true;
          }
          continue;
        }
        if (in_spec && codes[pos] == code_of(OperatorCode::RBrace)) return done();
        [[fallthrough]];
      default:
        if (in_spec) return done();
        return std::unexpected(pass_error_here(fmt::format("{}-string: expecting '}}'", ctx.letter)));
    }
  }
}

PResult<void> Parser::replacement_field(FStringContext& ctx, StringParts& parts, bool interpolations,
                                        unsigned level, std::uint64_t run_open, bool after_text) {
  // A field of a format spec (level 2 and up) lies a few levels
  // below the field around it; a field of the f-string itself well below
  // the f-string's atom.
  DepthGuard guard(*this, 1, level > 1 ? interpreter_stack::FSTRING_SPEC_FIELD : interpreter_stack::FSTRING_FIELD);
  if (guard.exceeded()) return std::unexpected(depth_error());
  const char letter = ctx.letter;
  const std::uint64_t open = advance();  // "{"

  auto at_op_in = [&](std::initializer_list<OperatorCode> ops) {
    if (peek_kind() != TokenKind::Op) return false;
    for (OperatorCode op : ops)
      if (codes[pos] == code_of(op)) return true;
    return false;
  };
  using enum OperatorCode;

  if (at_op_in({Exclamation, Colon, Equal, RBrace}))
    return std::unexpected(pass_error_here(
        fmt::format("{}-string: valid expression required before '{}'", letter, token_text(pos))));

  auto value = field_expression(ctx);
  if (!value) return std::unexpected(std::move(value.error()));

  if (!at_op_in({Exclamation, Colon, Equal, RBrace}))
    return std::unexpected(pass_error_here(fmt::format("{}-string: expecting '=', or '!', or ':', or '}}'", letter)));

  // A self-documenting field: its source text (comments removed) goes before
  // the field's node once the field is complete.
  std::uint64_t debug_end = 0;  // the token after "="
  if (eat_op(Equal)) {
    debug_end = pos;
    if (!at_op_in({Exclamation, Colon, RBrace}))
      return std::unexpected(pass_error_here(fmt::format("{}-string: expecting '!', or ':', or '}}'", letter)));
  }
  const std::uint64_t expr_end = pos;  // the token after the expression (and "=")

  std::int32_t conversion = -1;
  std::optional<ParseError> bad_conversion;
  if (peek_kind() == TokenKind::Op && codes[pos] == code_of(Exclamation)) {
    const std::uint64_t bang = advance();
    if (at_conversion_end())
      return std::unexpected(pass_error_here(fmt::format("{}-string: missing conversion character", letter)));
    if (peek_kind() != TokenKind::Name || is_hard_keyword(codes[pos]))
      return std::unexpected(pass_error_here(fmt::format("{}-string: invalid conversion character", letter)));
    const std::uint64_t name = advance();
    if (locs[name].line != locs[bang].line || locs[name].col != locs[bang].end_col)
      return std::unexpected(error_at_token(
          bang, fmt::format("{}-string: conversion type must come right after the {}", letter,
                            tier == GrammarTier::Py314 ? "exclamation mark" : "exclamanation mark")));
    std::string_view conv = token_text(name);
    if (conv != "s" && conv != "r" && conv != "a") {
      // 3.14 refuses the letter at once; 3.12 and 3.13 once the field is complete.
      ParseError bad = error_at_token(
          name, fmt::format("{}-string: invalid conversion character '{}': expected 's', 'r', or 'a'", letter, conv));
      if (tier == GrammarTier::Py314) return std::unexpected(std::move(bad));
      bad_conversion = std::move(bad);
    }
    if (!at_conversion_end()) return std::unexpected(pass_error_here(fmt::format("{}-string: expecting ':' or '}}'", letter)));
    conversion = static_cast<unsigned char>(conv[0]);
  }

  Expr* format_spec = nullptr;
  std::uint64_t spec_stop = 0;
  if (peek_kind() == TokenKind::Op && codes[pos] == code_of(Colon)) {
    const std::uint64_t colon = advance();
    StringParts spec_parts;
    if (auto body = fstring_body(ctx, spec_parts, true, false, level); !body)
      return std::unexpected(std::move(body.error()));
    spec_stop = ctx.spec_stop;
    NodeList<Expr*> values = merge_string_parts(spec_parts, tier == GrammarTier::Py312);
    if (values.size() == 1 && values[0]->kind == ExprKind::Constant) {
      const auto& c = values[0]->as<ast::Constant>().value;
      if (c.is_str() && c.str().empty()) values = {};
    }
    const Loc& c = locs[colon];
    const Loc& e = locs[pos > colon + 1 ? pos - 1 : colon];
    format_spec = arena->node<ast::JoinedStr>(Loc{c.line, c.col, e.end_line, e.end_col}, {.values = values});
    if (!(peek_kind() == TokenKind::Op && codes[pos] == code_of(RBrace))) {
      // A t-string field that lacks its "}" has its format specifier read
      // again as an f-string's, which takes no TStringMiddle: the reading
      // stops at the format specifier's first one, or inside the first field
      // nested in the format specifier that holds one, which is then refused
      // as an f-string field.
      if (spec_stop != 0) {
        const char stop_letter = interpolations && !ctx.spec_stop_nested ? 't' : 'f';
        return std::unexpected(pass_error(error_at_token(
            spec_stop, fmt::format("{}-string: expecting '}}', or format specs", stop_letter))));
      }
      return std::unexpected(pass_error_here(fmt::format("{}-string: expecting '}}', or format specs", letter)));
    }
  }

  if (!(peek_kind() == TokenKind::Op && codes[pos] == code_of(RBrace)))
    return std::unexpected(pass_error_here(fmt::format("{}-string: expecting '}}'", letter)));
  advance();
  if (bad_conversion) return std::unexpected(std::move(*bad_conversion));
  ctx.spec_stop = spec_stop;

  const bool debug = debug_end != 0;
  const bool explicit_conversion = conversion != -1;
  if (debug && conversion == -1 && format_spec == nullptr) conversion = 'r';

  // CPython's text of the expression. It starts after this field's "{", or,
  // for a field that follows another one in a format specification, after the
  // "{" of the first field of that run. Before 3.14 it ends at the first "!",
  // "!=", ":" or closing "}" of the field it starts in, except for a field
  // preceded by text in a format specification (3.13), which keeps its whole
  // text; 3.14 ends it so only when a format specification follows without a
  // conversion.
  const std::uint64_t text_open = run_open != 0 ? run_open : open;
  bool first_marker;
  if (tier == GrammarTier::Py314)
    first_marker = format_spec != nullptr && !explicit_conversion;
  else
    first_marker = run_open != 0 || level == 1 || !after_text;
  std::uint64_t text_end = expr_end;
  if (first_marker) text_end = std::min(text_end, expression_marker(text_open, expr_end));
  if (debug && level >= (tier == GrammarTier::Py312 ? 2u : 3u)) {
    // CPython builds a self-documenting field inside a format specification
    // (3.12), or inside a nested one (3.13, 3.14), into a broken tree and
    // refuses the module with this error.
    return std::unexpected(error_at_token(open, "field 'value' is required for Constant"));
  }
  if (debug) {
    // Before 3.14 the text of a field outside format specifications goes
    // through the string's escape decoding; its error shows at the closing
    // quote like that of a literal piece.
    const bool raw = ctx.raw || tier == GrammarTier::Py314 || level >= 2;
    const std::string debug_text = field_text(text_open, std::min(text_end, debug_end));
    auto decoded = decode_string_literal(debug_text, raw, tier);  // may view debug_text
    std::string text;
    if (decoded)
      text = decoded->str();
    else if (!ctx.escape_error)
      ctx.escape_error = std::move(decoded.error());
    const Loc& o = locs[open];
    const Loc& d = locs[debug_end];
    parts.push_back(StringPart{nullptr, std::move(text), Loc{o.end_line, o.end_col, d.line, d.col}, false});
  }
  std::string_view expr_text;
  if (interpolations) {
    // A t-string keeps the expression's text, without trailing blanks and "=".
    auto points = decode_string_escapes(field_text(text_open, text_end), true, tier);
    ensure(points.has_value(), "raw decoding failed");
    std::u32string& cps = *points;
    while (!cps.empty() && (cps.back() == U'=' || is_unicode_white_space(cps.back()))) cps.pop_back();
    expr_text = arena->copy_text(code_points_to_utf8(cps));
  }

  const Loc loc = node_loc(open);
  Expr* node;
  if (interpolations)
    node = arena->node<ast::Interpolation>(loc, {.value = *value,
                                                 .str = ConstantValue::make_str_view(expr_text),
                                                 .conversion = conversion,
                                                 .format_spec = format_spec});
  else
    node = arena->node<ast::FormattedValue>(
        loc, {.value = *value, .conversion = conversion, .format_spec = format_spec});
  parts.push_back(StringPart{node, {}, loc, false});
  return {};
}

PResult<Expr*> Parser::field_expression(const FStringContext& ctx) {
  const std::uint64_t start = pos;
  auto value = peek_code() == code_of(KeywordCode::Yield) ? yield_expr() : star_expressions();
  if (!second_pass) return value;
  // Whether the lambda at token `l` has its ":" (at its own bracket depth) read
  // by the lexer as the start of a format specifier.
  auto lambda_opens_spec = [&](std::uint64_t l) {
    if (kinds[l] != TokenKind::Name || codes[l] != code_of(KeywordCode::Lambda)) return false;
    for (std::uint64_t j = l + 1; j < last_index() && depths[j] >= depths[l]; ++j) {
      if (kinds[j] != TokenKind::Op || codes[j] != code_of(OperatorCode::Colon) || depths[j] != depths[l]) continue;
      const TokenKind next = kinds[j + 1];
      return next == TokenKind::FStringMiddle || next == TokenKind::TStringMiddle ||
             (next == TokenKind::Op && codes[j + 1] == code_of(OperatorCode::LBrace));
    }
    return false;
  };
  auto lambda_error = [&](std::uint64_t l) -> PResult<Expr*> {
    pos = l;
    return std::unexpected(
        error_at_token(l, fmt::format("{}-string: lambda expressions are not allowed without parentheses", ctx.letter)));
  };
  if (value) {
    // A conditional expression that stopped short of its "else" branch because
    // that branch is such a lambda: the interpreters refuse the lambda there.
    if (peek_kind() == TokenKind::Name && codes[pos] == code_of(KeywordCode::If)) {
      const std::uint64_t if_token = pos;
      std::uint64_t lambda_token = 0;
      {
        FirstPassScope first_pass(*this);
        pos = if_token + 1;
        if (disjunction() && peek_kind() == TokenKind::Name && codes[pos] == code_of(KeywordCode::Else) &&
            lambda_opens_spec(pos + 1))
          lambda_token = pos + 1;
      }
      pos = if_token;
      if (lambda_token != 0) return lambda_error(lambda_token);
    }
    return value;
  }
  const ParseError& err = value.error();
  // 3.14 reads what follows an "else" with the second-pass rules on, so a
  // lambda there whose ":" opened a format specifier is refused as such.
  const bool after_else = err.kind == ErrorKind::StatementAfterElse;
  if (!err.is_invalid_syntax() && !after_else) return value;

  // Find the token the failure was placed at.
  std::uint64_t failed = start;
  while (failed < last_index() &&
         (locs[failed].line < err.line || (locs[failed].line == err.line && locs[failed].col < err.col)))
    ++failed;

  if (after_else) return lambda_opens_spec(failed) ? lambda_error(failed) : std::move(value);

  // A lambda whose ":" the lexer took for the start of a format specification.
  const bool middle = kinds[failed] == TokenKind::FStringMiddle || kinds[failed] == TokenKind::TStringMiddle;
  if (middle && failed > start + 1 && kinds[failed - 1] == TokenKind::Op &&
      codes[failed - 1] == code_of(OperatorCode::Colon)) {
    for (std::uint64_t i = failed - 1; i-- > start;) {
      if (kinds[i] == TokenKind::Name && codes[i] == code_of(KeywordCode::Lambda) && depths[i] == depths[failed - 1]) {
        pos = failed;
        return std::unexpected(error_at_token(
            i, fmt::format("{}-string: lambda expressions are not allowed without parentheses", ctx.letter)));
      }
    }
  }

  // Otherwise the message goes where the longest valid expression would stop.
  std::uint64_t probes = 0;
  for (std::uint64_t end = failed; end > start + 1 && probes < MAX_FIELD_PROBES; ++probes) {
    --end;
    if (field_expression_ends_at(start, end)) {
      pos = end;
      return std::unexpected(
          error_at_token(end, fmt::format("{}-string: expecting '=', or '!', or ':', or '}}'", ctx.letter)));
    }
  }
  pos = start;
  return std::unexpected(error_at_token(start, fmt::format("{}-string: expecting a valid expression after '{{'", ctx.letter)));
}

std::uint64_t Parser::expression_marker(std::uint64_t open, std::uint64_t limit) {
  unsigned nesting = 0;
  for (std::uint64_t i = open + 1; i < limit; ++i) {
    if (kinds[i] != TokenKind::Op) continue;
    switch (static_cast<OperatorCode>(codes[i])) {
      case OperatorCode::LPar: case OperatorCode::LSqb: case OperatorCode::LBrace: ++nesting; break;
      case OperatorCode::RPar: case OperatorCode::RSqb: if (nesting > 0) --nesting; break;
      case OperatorCode::RBrace:
        if (nesting == 0) return i;
        --nesting;
        break;
      case OperatorCode::Exclamation: case OperatorCode::NotEqual: case OperatorCode::Colon:
        if (nesting == 0) return i;
        break;
      default: break;
    }
  }
  return limit;
}

std::string Parser::field_text(std::uint64_t open, std::uint64_t end) {
  const std::uint64_t from = ranges[open].end;
  const std::uint64_t to = ranges[end].start;
  return strip_expression_comments(source.substr(from, to - from), tier == GrammarTier::Py314);
}

bool Parser::field_expression_ends_at(std::uint64_t start, std::uint64_t end) {
  // Token `end` is masked as a "}", which no expression can consume, and the
  // expression is parsed again from `start` without the second-pass rules.
  TokenMaskScope mask(*this, end, OperatorCode::RBrace);
  pos = start;
  auto value = peek_code() == code_of(KeywordCode::Yield) ? yield_expr() : star_expressions();
  return value.has_value() && pos == end;
}

}  // namespace qm
