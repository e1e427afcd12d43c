// Parameter lists of def and lambda, with CPython's parameter-order errors.

#include "parser/grammar/parser.hpp"

namespace qm {

PResult<Arguments*> Parser::parameters(bool lambda) {
  const OperatorCode closing = lambda ? OperatorCode::Colon : OperatorCode::RPar;
  // A def's parameters are a bracket of the statement's header; a lambda's
  // defaults lie deeper in the interpreter's parser stack than its body.
  StackGuard header(*this, lambda ? 0 : interpreter_stack::HEADER_BRACKET);
  if (header.exceeded()) return std::unexpected(depth_error());
  // posonlyargs and args share one scratch list: the first `posonly` entries
  // are positional-only. Keyword-only parameters have their own list; defaults
  // and kw_defaults are expressions on the expression scratch stack, tagged by
  // which list they belong to.
  ScratchList<Arg*> positional(scratch.args);
  std::size_t posonly = 0;
  std::vector<Arg*> kwonly;
  std::vector<Expr*> kw_defaults;
  ScratchList<Expr*> defaults(scratch.exprs);
  Arg* vararg = nullptr;
  Arg* kwarg = nullptr;
  bool keyword_only = false;
  bool slash_seen = false;
  std::uint64_t slash_token = 0;  // the first "/", once slash_seen
  bool defaults_before_slash = false;
  // A "*name" with a starred annotation ("*a: *Ts") is not a plain parameter:
  // the interpreters' order messages that start from the "*" do not apply.
  bool star_annotated = false;
  // CPython's own order checks, beyond those of the grammar: a second "/" or
  // "*", a "/" after "*" or with nothing before it, anything after "**name",
  // and a default on a star parameter are all refused.
  //
  // refuse_at: an error at a token already looked at. The first pass only says
  // "invalid syntax" and looks no further (its error is reported at the
  // furthest token looked at). PLAIN is that plain failure in both passes.
  constexpr std::string_view PLAIN{};
  auto refuse_at = [&](std::uint64_t token, std::string_view message) {
    const Loc& l = locs[token];
    if (!second_pass || message.empty()) return std::unexpected(ParseError::invalid_syntax(l.line, l.col));
    return std::unexpected(ParseError::make(l.line, l.col, std::string(message)));
  };
  for (;;) {
    if (at_op(closing)) break;
    if (second_pass && at_op(OperatorCode::LPar) && defaults.empty() && !keyword_only && !slash_seen &&
        kwarg == nullptr) {
      if (auto err = parenthesized_parameters(lambda)) return std::unexpected(std::move(*err));
    }
    if (kwarg != nullptr) {
      // The message names only a parameter, "*", "**" or "/" there.
      const bool item = at_plain_name() || at_op(OperatorCode::Star) || at_op(OperatorCode::DoubleStar) ||
                        at_op(OperatorCode::Slash);
      return refuse_at(pos, item ? "arguments cannot follow var-keyword argument" : PLAIN);
    }
    if (at_op(OperatorCode::Slash)) {
      const std::uint64_t slash = advance();
      if (keyword_only) return refuse_at(slash, star_annotated ? PLAIN : "/ must be ahead of *");
      if (slash_seen) return refuse_at(slash, "/ may appear only once");
      if (positional.empty()) {
        // Only "/" first and followed by "," gets the message.
        const bool listed = second_pass && at_op(OperatorCode::Comma);
        return refuse_at(slash, listed ? "at least one argument must precede /" : PLAIN);
      }
      slash_seen = true;
      slash_token = slash;
      defaults_before_slash = !defaults.empty();
      posonly = positional.size();
      if (second_pass && at_op(OperatorCode::Star)) return refuse_at(pos, "expected comma between / and *");
    } else if (at_op(OperatorCode::Star)) {
      const std::uint64_t star = advance();
      if (keyword_only) {
        // The first pass stops at the second "*" without looking past it. The
        // message needs "," or a parameter without default after it.
        if (!second_pass || star_annotated) return refuse_at(star, PLAIN);
        bool named = at_op(OperatorCode::Comma);
        if (!named) {
          auto plain = plain_parameter_ahead(lambda);
          if (!plain) return std::unexpected(std::move(plain.error()));
          named = *plain;
        }
        return refuse_at(star, named ? "* argument may appear only once" : PLAIN);
      }
      if (at_plain_name()) {
        auto p = parameter(lambda, true);
        if (!p) return std::unexpected(std::move(p.error()));
        vararg = *p;
        keyword_only = true;
        star_annotated = vararg->annotation != nullptr && vararg->annotation->kind == ExprKind::Starred;
        if (!star_annotated && at_op(OperatorCode::Equal)) {
          return refuse_at(pos, "var-positional argument cannot have default value");
        }
      } else {
        // A bare "*" with nothing named after it: at the closing token, or at
        // "," before the closing token or "**". Reported at the "*" (in a
        // lambda the interpreters report it at the last token of that form).
        const bool bare_at_end =
            at_op(closing) ||
            (at_op(OperatorCode::Comma) && (code_ahead(1) == code_of(closing) ||
                                            code_ahead(1) == code_of(OperatorCode::DoubleStar)));
        if (bare_at_end) return refuse_at(star, "named arguments must follow bare *");
        keyword_only = true;
      }
    } else if (eat_op(OperatorCode::DoubleStar)) {
      auto p = parameter(lambda, false);
      if (!p) return std::unexpected(std::move(p.error()));
      kwarg = *p;
      if (at_op(OperatorCode::Equal)) return refuse_at(pos, "var-keyword argument cannot have default value");
    } else {
      const std::uint64_t name = pos;
      auto p = parameter(lambda, false);
      if (!p) return std::unexpected(std::move(p.error()));
      Expr* value = nullptr;
      if (at_op(OperatorCode::Equal)) {
        const std::uint64_t equal = advance();
        // "," or ")" (in a lambda too, not its ":") where the value belongs.
        if (second_pass && (at_op(OperatorCode::Comma) || at_op(OperatorCode::RPar))) {
          return refuse_at(equal, "expected default value expression");
        }
        StackGuard default_levels(*this, lambda ? interpreter_stack::LAMBDA_DEFAULT : 0);
        if (default_levels.exceeded()) return std::unexpected(depth_error());
        auto d = expression();
        if (!d) return std::unexpected(std::move(d.error()));
        value = *d;
      }
      if (keyword_only) {
        kwonly.push_back(*p);
        kw_defaults.push_back(value);
      } else {
        // Only a parameter that "," or the closing token ends is refused
        // here; otherwise the list ends and the caller fails.
        if (value == nullptr && !defaults.empty() && (at_op(OperatorCode::Comma) || at_op(closing))) {
          if (!second_pass) return refuse_at(name, PLAIN);
          return std::unexpected(missing_default_error(lambda, name, slash_seen ? slash_token : 0,
                                                       defaults_before_slash));
        }
        positional.push(*p);
        if (value != nullptr) defaults.push(value);
      }
    }
    if (!eat_op(OperatorCode::Comma)) break;
  }
  auto all = positional.items();
  return arena->make<Arguments>({.posonlyargs = arena->make_list(all.subspan(0, posonly)),
                                 .args = arena->make_list(all.subspan(posonly)),
                                 .vararg = vararg,
                                 .kwonlyargs = arena->make_list(kwonly),
                                 .kw_defaults = arena->make_list(kw_defaults),
                                 .kwarg = kwarg,
                                 .defaults = defaults.finish(*arena)});
}

std::optional<ParseError> Parser::parenthesized_parameters(bool lambda) {
  // Python 2's tuple parameters: "(" p ("," p)* [","] ")", each p a parameter
  // without default (in a def, annotations allowed). A def's group may also
  // end in ",," (each of its parameters takes its own ","). An annotation's own
  // second-pass error stands; the cursor is left at the "(" otherwise.
  const std::uint64_t open = advance();
  bool names = false;
  std::optional<ParseError> err;
  while (at_plain_name()) {
    auto p = parameter(lambda, false);
    if (!p) {
      if (!p.error().is_invalid_syntax()) err = std::move(p.error());
      break;
    }
    names = true;
    if (!eat_op(OperatorCode::Comma)) break;
  }
  bool group = false;
  if (names && !err) {
    if (!lambda) eat_op(OperatorCode::Comma);
    group = at_op(OperatorCode::RPar);
  }
  pos = open;
  if (err) return err;
  if (!group) return std::nullopt;
  return ParseError::make(locs[open].line, locs[open].col,
                          lambda ? "Lambda expression parameters cannot be parenthesized"
                                 : "Function parameters cannot be parenthesized");
}

PResult<Arg*> Parser::parameter(bool lambda, bool star) {
  const std::uint64_t start = pos;
  auto name = identifier();
  if (!name) return std::unexpected(std::move(name.error()));
  Expr* annotation = nullptr;
  if (!lambda && eat_op(OperatorCode::Colon)) {
    auto a = star ? star_expression() : expression();
    if (!a) return std::unexpected(std::move(a.error()));
    annotation = *a;
  }
  return arena->make<Arg>({.loc = node_loc(start),
                           .arg = std::move(name->first),
                           .annotation = annotation,
                           .type_comment = nullptr});
}

// Second pass: whether a parameter without default (a name, in a def with an
// optional annotation, then "," or the closing token) follows. Never consumes
// tokens; an annotation's own second-pass error is returned.
PResult<bool> Parser::plain_parameter_ahead(bool lambda) {
  const std::uint64_t start = pos;
  bool plain = false;
  if (at_plain_name()) {
    auto param = parameter(lambda, false);
    if (!param) {
      pos = start;
      if (!param.error().is_invalid_syntax()) return std::unexpected(std::move(param.error()));
      return false;
    }
    plain = at_op(OperatorCode::Comma) || at_op(lambda ? OperatorCode::Colon : OperatorCode::RPar);
  }
  pos = start;
  return plain;
}

// The run of parameters that the interpreters' order rules step over: each a
// name (in a def with an optional annotation) with an optional default, ended
// by "," (consumed) or the closing token. Stops before the first item that is
// not one. A second-pass error met on the way (in an annotation or a default,
// or "=" without a value) is returned.
std::optional<ParseError> Parser::skip_parameters(bool lambda) {
  const OperatorCode closing = lambda ? OperatorCode::Colon : OperatorCode::RPar;
  while (at_plain_name()) {
    const std::uint64_t start = pos;
    auto param = parameter(lambda, false);
    if (!param) {
      if (!param.error().is_invalid_syntax()) return std::move(param.error());
      pos = start;
      return std::nullopt;
    }
    if (at_op(OperatorCode::Equal)) {
      const std::uint64_t equal = advance();
      if (at_op(OperatorCode::Comma) || at_op(OperatorCode::RPar)) {
        return ParseError::make(locs[equal].line, locs[equal].col, "expected default value expression");
      }
      auto value = expression();
      if (!value) {
        if (!value.error().is_invalid_syntax()) return std::move(value.error());
        pos = start;
        return std::nullopt;
      }
    }
    if (eat_op(OperatorCode::Comma)) continue;
    if (!at_op(closing)) pos = start;
    break;
  }
  return std::nullopt;
}

// Second pass, at a positional parameter without default (its name at token
// `name`, ended by "," or the closing token) after one with a default. The
// interpreters look for the other "/" errors first when a "/" came before
// (`slash`, 0 if none): the parameters after it are stepped over to a second
// "/". Their rule for this error then needs the parameter right after that "/"
// when defaults stand before it; otherwise only a "/" after "*" further on is
// still reported, and the list is plain invalid syntax.
ParseError Parser::missing_default_error(bool lambda, std::uint64_t name, std::uint64_t slash, bool defaults_before_slash) {
  const OperatorCode closing = lambda ? OperatorCode::Colon : OperatorCode::RPar;
  auto at = [&](std::uint64_t token, const char* message) {
    return ParseError::make(locs[token].line, locs[token].col, message);
  };
  if (slash != 0) {
    pos = name;
    if (auto err = skip_parameters(lambda)) return std::move(*err);
    if (at_op(OperatorCode::Slash)) return at(pos, "/ may appear only once");
    if (defaults_before_slash && name != slash + 2) {
      // Then "*" and "," or a "*name" without default, more parameters, "/".
      if (eat_op(OperatorCode::Star)) {
        bool item = eat_op(OperatorCode::Comma);
        if (!item && at_plain_name()) {
          auto vararg = parameter(lambda, false);
          if (!vararg && !vararg.error().is_invalid_syntax()) return std::move(vararg.error());
          item = vararg && (eat_op(OperatorCode::Comma) || at_op(closing));
        }
        if (item) {
          if (auto err = skip_parameters(lambda)) return std::move(*err);
          if (at_op(OperatorCode::Slash)) return at(pos, "/ must be ahead of *");
        }
      }
      return ParseError::invalid_syntax(locs[name].line, locs[name].col);
    }
  }
  return at(name, "parameter without a default follows parameter with a default");
}

}  // namespace qm
