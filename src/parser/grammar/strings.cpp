// String atoms: a run of adjacent string, bytes, f-string and t-string tokens
// that Python concatenates implicitly, built into one Constant, JoinedStr or
// TemplateStr, with the rules for prefixes, escapes and mixing kinds.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "parser/grammar/mode_scopes.hpp"
#include "parser/literals/literals.hpp"
#include "support/ascii.hpp"
#include "parser/grammar/parser.hpp"

namespace qm {

namespace {

// The parts of a String token's text: prefix flags and the body between the quotes.
struct StringToken {
  bool raw = false;
  bool bytes = false;
  bool u = false;  // a lower-case "u" in the prefix ("U" does not count)
  std::string_view body;
};

StringToken split_string_token(std::string_view text) {
  StringToken t;
  std::size_t q = text.find_first_of("'\"");
  ensure(q != std::string_view::npos, "string token without a quote");
  for (char c : text.substr(0, q)) {
    if (c == 'r' || c == 'R') t.raw = true;
    if (c == 'b' || c == 'B') t.bytes = true;
    if (c == 'u') t.u = true;
  }
  std::string_view rest = text.substr(q);
  std::size_t quote = 1;
  if (rest.size() >= 6 && (rest.starts_with("'''") || rest.starts_with("\"\"\""))) quote = 3;
  ensure(rest.size() >= 2 * quote, "string token shorter than its quotes");
  t.body = rest.substr(quote, rest.size() - 2 * quote);
  return t;
}

// Appends the value of a bytes body (already newline-normalised, not raw) to
// `out`; an error text for a malformed "\x" escape.
std::optional<std::string> decode_bytes_escapes(std::string_view body, std::string& out) {
  std::size_t n = body.size();
  for (std::size_t i = 0; i < n; ++i) {
    char c = body[i];
    if (c != '\\' || i + 1 == n) {
      out.push_back(c);
      continue;
    }
    std::size_t backslash = i;
    char e = body[++i];
    switch (e) {
      case '\n': break;
      case '\\': case '\'': case '"': out.push_back(e); break;
      case 'a': out.push_back('\a'); break;
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'v': out.push_back('\v'); break;
      case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
        unsigned value = static_cast<unsigned>(e - '0');
        for (int k = 0; k < 2 && i + 1 < n && body[i + 1] >= '0' && body[i + 1] <= '7'; ++k)
          value = value * 8 + static_cast<unsigned>(body[++i] - '0');
        out.push_back(static_cast<char>(value & 0xFF));
        break;
      }
      case 'x': {
        int hi = i + 1 < n ? hex_digit_value(body[i + 1]) : -1;
        int lo = i + 2 < n ? hex_digit_value(body[i + 2]) : -1;
        if (hi < 0 || lo < 0) return fmt::format("(value error) invalid \\x escape at position {}", backslash);
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        break;
      }
      default:
        out.push_back('\\');
        out.push_back(e);
        break;
    }
  }
  return std::nullopt;
}

}  // namespace

ParseError Parser::mixed_template_error(const std::vector<std::pair<bool, std::uint64_t>>& pieces) {
  // The run is read no further than its first piece unlike the first one (so
  // that nothing after it counts as looked at); the message stands on the piece
  // before that one, the first pass's plain error on that piece itself.
  if (!second_pass) {
    const Loc& at = at_checked(locs, pieces.back().second);
    return ParseError::invalid_syntax(at.line, at.col);
  }
  return error_at_token(pieces[pieces.size() - 2].second,
                        "cannot mix t-string literals with string or bytes literals");
}

PResult<Expr*> Parser::string_atom() {
  const std::uint64_t first = pos;
  StackGuard atom_levels(*this, interpreter_stack::STRING_ATOM);
  if (atom_levels.exceeded()) return std::unexpected(depth_error());
  std::optional<FirstPassScope> plain;
  if (second_pass && kinds[first] != TokenKind::String && read_plainly_after_name(first)) plain.emplace(*this);

  // The common case, one plain str token standing alone, needs no part list.
  // The token after it counts as looked at only once the string has decoded:
  // a bad escape is reported before anything that follows is read.
  if (kinds[first] == TokenKind::String) {
    TokenKind next = kinds[std::min<std::uint64_t>(first + 1, last_index())];
    if (next != TokenKind::String && next != TokenKind::FStringStart && next != TokenKind::TStringStart) {
      StringToken t = split_string_token(token_text(first));
      if (!t.bytes) {
        auto decoded = decode_string_literal(t.body, t.raw, tier);
        if (!decoded) return std::unexpected(error_at_token(first, decoded.error()));
        kind_ahead(1);
        advance();
        return arena->node<ast::Constant>(
            locs[first],
            {.value = ConstantValue::make_str_view(arena->copy_text(decoded->str())), .kind_u = t.u});
      }
    }
  }

  StringParts parts;
  std::string bytes;
  std::vector<std::pair<bool, std::uint64_t>> pieces;  // (is a t-string, token index)
  bool saw_str = false, saw_fstring = false, saw_bytes = false;
  enum class UState : std::uint8_t { Unset, Yes, No } u_state = UState::Unset;

  for (;;) {
    TokenKind k = peek_kind();
    std::uint64_t index = pos;
    if (k == TokenKind::TStringStart || k == TokenKind::FStringStart) {
      const bool is_t = k == TokenKind::TStringStart;
      pieces.emplace_back(is_t, index);
      if (!is_t && u_state == UState::Unset) u_state = UState::No;
      advance();
      std::string_view start_text = token_text(index);
      FStringContext ctx;
      ctx.raw = start_text.find_first_of("rR") != std::string_view::npos;
      ctx.letter = is_t ? 't' : 'f';
      if (auto body = fstring_body(ctx, parts, false, is_t, 0); !body) return std::unexpected(std::move(body.error()));
      const TokenKind end = is_t ? TokenKind::TStringEnd : TokenKind::FStringEnd;
      if (peek_kind() != end) return std::unexpected(pass_error_here(is_t ? "t-string: expecting '}'" : "f-string: expecting '}'"));
      // An escape error of a literal piece shows once the string is complete, at its closing quote.
      if (ctx.escape_error) return std::unexpected(error_at_token(pos, *ctx.escape_error));
      advance();
      if (!is_t) saw_fstring = true;
      if (is_t != pieces.front().first) return std::unexpected(mixed_template_error(pieces));
      continue;
    }
    if (k != TokenKind::String) break;
    pieces.emplace_back(false, index);
    advance();
    StringToken t = split_string_token(token_text(index));
    if (u_state == UState::Unset) u_state = t.u ? UState::Yes : UState::No;
    if (t.bytes) {
      for (char c : t.body)
        if (static_cast<unsigned char>(c) > 127)
          return std::unexpected(error_at_token(index, "bytes can only contain ASCII literal characters"));
      LiteralText body = normalize_literal_newlines(t.body);
      if (t.raw) {
        bytes.append(body.str());
      } else if (auto err = decode_bytes_escapes(body.str(), bytes)) {
        return std::unexpected(error_at_token(index, *err));
      }
      saw_bytes = true;
      if (pieces.front().first) return std::unexpected(mixed_template_error(pieces));
      continue;
    }
    auto decoded = decode_string_literal(t.body, t.raw, tier);
    if (!decoded) return std::unexpected(error_at_token(index, decoded.error()));
    parts.push_back(StringPart{nullptr, std::string(decoded->str()), locs[index], t.u});
    saw_str = true;
    if (pieces.front().first) return std::unexpected(mixed_template_error(pieces));
  }

  const Loc loc = node_loc(first);
  // A mixed run has ended at its first piece unlike the first one.
  if (pieces.front().first) {
    return arena->node<ast::TemplateStr>(loc, {.values = merge_string_parts(parts, false)});
  }
  if (saw_bytes) {
    if (saw_str || saw_fstring) return std::unexpected(error_here("cannot mix bytes and nonbytes literals"));
    return arena->node<ast::Constant>(loc,
                                      {.value = ConstantValue::make_bytes(std::move(bytes)), .kind_u = false});
  }
  if (saw_fstring) return arena->node<ast::JoinedStr>(loc, {.values = merge_string_parts(parts, false)});
  std::string text;
  for (StringPart& p : parts) text += p.text;
  return arena->node<ast::Constant>(
      loc, {.value = ConstantValue::make_str_view(arena->copy_text(text)), .kind_u = u_state == UState::Yes});
}

NodeList<Expr*> Parser::merge_string_parts(StringParts& parts, bool split) {
  ScratchList<Expr*> out(scratch.exprs);
  if (split) {
    for (StringPart& p : parts) {
      if (p.expr)
        out.push(p.expr);
      else
        out.push(arena->node<ast::Constant>(
            p.loc, {.value = ConstantValue::make_str_view(arena->copy_text(p.text)), .kind_u = false}));
    }
    return out.finish(*arena);
  }

  // One pending run of text pieces at a time; a field flushes it.
  bool pending = false;
  std::string text;
  Loc run{};
  bool u = false;  // the kind "u" of the run: that of its first piece, even an empty one
  auto flush = [&] {
    if (pending && !text.empty())
      out.push(arena->node<ast::Constant>(
          run, {.value = ConstantValue::make_str_view(arena->copy_text(text)), .kind_u = u}));
    pending = false;
    text.clear();
  };
  for (StringPart& p : parts) {
    if (p.expr) {
      flush();
      out.push(p.expr);
      continue;
    }
    if (!pending) {
      pending = true;
      text = std::move(p.text);
      run = p.loc;
      u = p.has_u_prefix;
    } else {
      text += p.text;
      run.end_line = p.loc.end_line;
      run.end_col = p.loc.end_col;
    }
  }
  flush();
  return out.finish(*arena);
}

// Whether the run at token `first`, an f-string or t-string, directly follows a
// name that the interpreters probe for a missing comma before it. They read
// the run there with the second-pass rules off and keep that reading, so the
// run gives no second-pass message of its own. Soft keywords are not probed
// (nor, before 3.14, the prefixes of one).
bool Parser::read_plainly_after_name(std::uint64_t first) const {
  if (first == 0 || kinds[first - 1] != TokenKind::Name || is_hard_keyword(codes[first - 1])) return false;
  const ByteRange& r = ranges[first - 1];
  const std::string_view name = source.substr(r.start, r.end - r.start);
  for (std::string_view word : SOFT_KEYWORD_TEXTS) {
    if (name == word) return false;
    if (tier != GrammarTier::Py314 && word.starts_with(name)) return false;
  }
  return true;
}

}  // namespace qm
