// Parameter lists of def and lambda, with CPython's parameter-order errors.

#include "parser/parser.hpp"

namespace qm {

// Reads the parameters of a def, which end at ")", or of a lambda, which end at ":". Each turn of
// the loop takes one of four items: a "/", a "*" or "*name", a "**name", or a plain parameter. The
// loop stops at the closing token, which it leaves unconsumed, or after any item not followed by a
// comma. E.g. "a, /, b=1, *, c" gives posonlyargs [a], args [b], defaults [1], kwonlyargs [c] and
// kw_defaults [null].
PResult<Arguments*> Parser::parameters(bool lambda) {
  const OperatorCode closing = lambda ? OperatorCode::Colon : OperatorCode::RPar;
  // posonlyargs and args share one scratch list: the first `posonly` entries
  // are positional-only. Keyword-only parameters have their own list; defaults
  // and kw_defaults are expressions on the expression scratch stack, tagged by
  // which list they belong to.
  ScratchList<Arg*> positional(scratch_args);
  std::size_t posonly = 0;
  std::vector<Arg*> kwonly;
  std::vector<Expr*> kw_defaults;
  ScratchList<Expr*> defaults(scratch_exprs);
  Arg* vararg = nullptr;
  Arg* kwarg = nullptr;
  bool keyword_only = false;
  bool slash_seen = false;
  // CPython's own order checks, beyond those of the grammar: a second "/" or
  // "*", a "/" after "*" or with nothing before it, anything after "**name",
  // and a default on a star parameter are all refused.
  auto refuse_at = [&](std::uint64_t token, const char* message) {
    const Loc& l = locs[token];
    return std::unexpected(pass_error(ParseError::make(l.line, l.col, message)));
  };
  for (;;) {
    if (at_op(closing)) break;
    // Only in the second pass, and only before any default, "*" or "/", an opening parenthesis is
    // probed as a tuple parameter. parenthesized_parameters puts pos back on the "(", so when
    // nothing matches the loop goes on from it.
    if (second_pass && at_op(OperatorCode::LPar) && defaults.empty() && !keyword_only && !slash_seen) {
      if (auto err = parenthesized_parameters(lambda)) return std::unexpected(std::move(*err));
    }
    // An item reached through the comma after "**name" is refused here. A bare trailing comma, as
    // in "**k,)", is accepted because the closing check above breaks first.
    if (kwarg != nullptr) {
      return std::unexpected(pass_error(error_here("arguments cannot follow var-keyword argument")));
    }
    if (at_op(OperatorCode::Slash)) {
      const std::uint64_t slash = advance();
      if (slash_seen) return refuse_at(slash, "/ may appear only once");
      if (keyword_only) return refuse_at(slash, "/ must be ahead of *");
      // A "/" with no parameter before it fails with the bare "invalid syntax" message.
      if (positional.empty()) {
        const Loc& l = locs[slash];
        return std::unexpected(ParseError::make(l.line, l.col, "invalid syntax"));
      }
      slash_seen = true;
      // posonly counts the entries pushed before the "/"; entries pushed later become args.
      posonly = positional.size();
    } else if (at_op(OperatorCode::Star)) {
      const std::uint64_t star = advance();
      if (keyword_only) {
        // A second "*" followed by a name or a comma is a repeated star parameter. Anything else
        // after it is a plain syntax error.
        if (at_plain_name() || at_op(OperatorCode::Comma)) return refuse_at(star, "* argument may appear only once");
        const Loc& l = locs[star];
        return std::unexpected(ParseError::make(l.line, l.col, "invalid syntax"));
      }
      if (at_plain_name()) {
        auto p = parameter(lambda, true);
        if (!p) return std::unexpected(std::move(p.error()));
        vararg = *p;
        keyword_only = true;
        // Here pos sits on the "=" after the star parameter's name and annotation, so the error
        // points at the "=".
        if (at_op(OperatorCode::Equal)) return refuse_at(pos, "var-positional argument cannot have default value");
      } else {
        // A bare "*" needs a keyword-only parameter after it. It is refused when the closing token
        // follows directly, or a comma and then the closing token or "**". E.g. "def f(*)", "def
        // f(*,)" and "def f(*, **k)" are refused; "def f(*, a)" is not.
        const bool bare_at_end =
            at_op(closing) ||
            (at_op(OperatorCode::Comma) && (code_ahead(1) == code_of(closing) ||
                                            code_ahead(1) == code_of(OperatorCode::DoubleStar)));
        if (bare_at_end) {
          const Loc& l = locs[star];
          return std::unexpected(
              pass_error(ParseError::make(l.line, l.col, "named arguments must follow bare *")));
        }
        keyword_only = true;
      }
    } else if (eat_op(OperatorCode::DoubleStar)) {
      auto p = parameter(lambda, false);
      if (!p) return std::unexpected(std::move(p.error()));
      kwarg = *p;
      if (at_op(OperatorCode::Equal)) return refuse_at(pos, "var-keyword argument cannot have default value");
    } else {
      auto p = parameter(lambda, false);
      if (!p) return std::unexpected(std::move(p.error()));
      Expr* value = nullptr;
      if (eat_op(OperatorCode::Equal)) {
        auto d = expression();
        if (!d) return std::unexpected(std::move(d.error()));
        value = *d;
      }
      // Keyword-only parameters push a null default when they have none, so kwonly and kw_defaults
      // stay the same length. Positional defaults are pushed only for parameters that have one;
      // they belong to the last entries of posonlyargs followed by args.
      if (keyword_only) {
        kwonly.push_back(*p);
        kw_defaults.push_back(value);
      } else {
        // After a positional default, every later positional parameter needs one too; keyword-only
        // parameters are exempt. The "/" does not clear defaults, so "a=1, /, b" is refused.
        if (value == nullptr && !defaults.empty()) {
          const Loc& l = (*p)->loc;
          return std::unexpected(pass_error(ParseError::make(
              l.line, l.col, "parameter without a default follows parameter with a default")));
        }
        positional.push(*p);
        if (value != nullptr) defaults.push(value);
      }
    }
    if (!eat_op(OperatorCode::Comma)) break;
  }
  // The shared list is split at posonly. With no "/", posonly stays 0 and every positional
  // parameter goes to args.
  auto all = positional.items();
  Arguments* a = arena->make<Arguments>();
  a->posonlyargs = arena->make_list(all.subspan(0, posonly));
  a->args = arena->make_list(all.subspan(posonly));
  a->vararg = vararg;
  a->kwonlyargs = arena->make_list(kwonly);
  a->kw_defaults = arena->make_list(kw_defaults);
  a->kwarg = kwarg;
  a->defaults = defaults.finish(*arena);
  return a;
}

// Scans from "(" for one or more plain names separated by commas, with an optional trailing comma,
// then ")". E.g. "(a, b)" and "(a,)" match; "()" and "(a b)" do not. pos is reset to the "("
// either way, and an error is returned only on a match.
std::optional<ParseError> Parser::parenthesized_parameters(bool lambda) {
  // Python 2's tuple parameters: "(" name ("," name)* [","] ")".
  const std::uint64_t open = advance();
  bool names = false;
  while (at_plain_name()) {
    advance();
    names = true;
    if (!eat_op(OperatorCode::Comma)) break;
  }
  const bool group = names && at_op(OperatorCode::RPar);
  pos = open;
  if (!group) return std::nullopt;
  return ParseError::make(locs[open].line, locs[open].col,
                          lambda ? "Lambda expression parameters cannot be parenthesized"
                                 : "Function parameters cannot be parenthesized");
}

// One parameter: a name, then, outside a lambda, an optional ":" annotation. For star parameters
// the annotation may be a starred expression. The Arg's location starts at the name token.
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
  return arena->make<Arg>(node_loc(start), std::move(name->first), annotation);
}

}  // namespace qm
