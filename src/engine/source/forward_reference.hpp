#pragma once
// The text of a string annotation, read as the interpreter reads a forward
// reference: typing compiles it with compile(text, "<string>", "eval"). One
// reading serves every pass that reads string annotations (the pyflakes-like
// F722 check and the scope analysis), and when both run over one module each
// string annotation is read once.

#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "parser/ast/node.hpp"

namespace qm {

// The module of a text that holds exactly one expression statement, parsed by
// the front end's parse (parse_source), with white space read as the
// interpreter's "eval" mode reads it: nothing is trimmed, so a text that starts
// with spaces or tabs is refused (an unexpected indent) and Unicode spaces that
// are no Python white space are refused at either end; and a last line of
// spaces and tabs with no line end after it indents a new logical line, which
// that mode refuses. Nothing for any other text. The tree may view `text`,
// which must outlive it.
std::optional<Module> parse_forward_reference(std::string_view text);

// A string annotation read as a forward reference: the module of its one
// expression statement, which holds the text its tree may view; null when the
// text is not one expression.
using ForwardReference = std::shared_ptr<const Module>;

// The text of a Str constant (docstring_text: lone surrogates as U+FFFD) read
// by parse_forward_reference. Any other expression is an internal failure.
ForwardReference read_forward_reference(const Expr& constant);

// The readings of one module's string annotations, by their constant node, for
// two passes over the same tree that both read them: the first pass keeps each
// reading it makes, the later pass takes it instead of reading the text again.
// Unshared, nothing is kept and each call reads. The tree outlives it.
class ForwardReferences {
 public:
  explicit ForwardReferences(bool shared) : shared_(shared) {}

  // The constant's reading, kept for a later take when shared.
  ForwardReference keep(const Expr& constant);
  // The reading kept for the constant, no longer kept; read now when there is
  // none.
  ForwardReference take(const Expr& constant);

 private:
  bool shared_;
  std::unordered_map<const Expr*, ForwardReference> kept_;
};

}  // namespace qm
