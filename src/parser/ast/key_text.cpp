/*
 * Builds the text used to compare dictionary-display keys: a record-form rendering of an
 * expression tree. Record writes one record and, passed to visit_fields as the visitor, turns each
 * field into text, recursing through debug_expr, debug_arg, debug_keyword and debug_arguments,
 * while debug_kind uses visit to reach the concrete node. dictionary_key_text writes a constant's
 * value alone, or renders the whole key and strips its location records with without_locations.
 * Every writer appends to one caller-owned string, so the text comes out in call order.
 */
#include "parser/ast/key_text.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "parser/ast/tree_fields.hpp"
#include "parser/literals/constant_repr.hpp"
#include "support/utf8.hpp"

namespace qm {
namespace {

// Declared ahead because Record's field writers and these functions call each other recursively.
void debug_loc(std::string& out, const Loc& loc);
void debug_arg(std::string& out, const Arg& arg);
void debug_opt_arg(std::string& out, const Arg* arg);
void debug_arguments(std::string& out, const Arguments& a);
void debug_keyword(std::string& out, const Keyword& k);

// Writes one record: "Name { " fields " }", with ", " between the fields. As a
// visitor of tree_fields.hpp it writes each field in its debug form: a required
// child as itself, an optional one as "Some(...)" or "None", operators and
// contexts by name.
class Record {
 public:
  // The header is written here and the closing " }" by the destructor, so a Record's scope must
  // end exactly where its record ends, and nothing for an enclosing record may be written while it
  // lives.
  Record(std::string& out, std::string_view name) : out_(out) {
    out_ += name;
    out_ += " { ";
  }
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;
  ~Record() { out_ += " }"; }

  // Writes ", " before every field but the first, then the name, and returns the shared string so
  // the caller appends the value in place; that value must be complete before the next call to
  // field.
  std::string& field(std::string_view name) {
    if (!first_) out_ += ", ";
    first_ = false;
    out_ += name;
    out_ += ": ";
    return out_;
  }
  // The child is dereferenced directly, so a required child must not be null.
  void expr(std::string_view name, const Expr* e) { debug_expr(field(name), *e); }
  void opt_expr(std::string_view name, const Expr* e) { write_opt_expr(field(name), e); }
  void exprs(std::string_view name, NodeList<Expr*> list) {
    write_list(field(name), list, [](std::string& out, const Expr* e) { debug_expr(out, *e); });
  }
  // A list whose null elements are absent values ("**" keys, missing defaults).
  void opt_exprs(std::string_view name, NodeList<Expr*> list) {
    // write_opt_expr writes "None" for each null element, so a list holding a "**" entry gives,
    // for example, "[Some(...), None]".
    write_list(field(name), list, write_opt_expr);
  }
  void word(std::string_view name, std::string_view value) { field(name) += value; }
  void ident(std::string_view name, const SmallStr& value) { value.fmt_debug(field(name)); }
  void opt_ident(std::string_view name, const std::optional<SmallStr>& value) {
    std::string& out = field(name);
    if (!value) {
      out += "None";
      return;
    }
    out += "Some(";
    value->fmt_debug(out);
    out += ')';
  }
  void opt_text(std::string_view name, OptText value) {
    std::string& out = field(name);
    if (value == nullptr) {
      out += "None";
      return;
    }
    out += "Some(";
    SmallStr(*value).fmt_debug(out);
    out += ')';
  }
  void integer(std::string_view name, std::int64_t value) { field(name) += std::to_string(value); }
  template <class Operator>
  void op(std::string_view name, Operator value) {
    word(name, operator_name(value));
  }
  void ops(std::string_view name, NodeList<CmpOperator> list) {
    // Comparison operators are a list of enum values rather than nodes, so each element is written
    // by name.
    write_list(field(name), list, [](std::string& o, CmpOperator value) { o += operator_name(value); });
  }
  void context(std::string_view name, ExprContext ctx) { word(name, context_name(ctx)); }
  // An Interpolation's `str` is written "str_".
  void constant(std::string_view name, const ConstantValue& value) {
    debug_constant_key(field(name == "str" ? "str_" : name), value);
  }
  void u_prefix(std::string_view name, bool u) { word(name, u ? "Some(\"u\")" : "None"); }
  void arguments(std::string_view name, const Arguments* a) { debug_arguments(field(name), *a); }
  void args(std::string_view name, NodeList<Arg*> list) {
    write_list(field(name), list, [](std::string& o, const Arg* arg) { debug_arg(o, *arg); });
  }
  void opt_arg(std::string_view name, const Arg* arg) { debug_opt_arg(field(name), arg); }
  void keywords(std::string_view name, NodeList<Keyword*> list) {
    write_list(field(name), list, [](std::string& o, const Keyword* k) { debug_keyword(o, *k); });
  }
  void comprehensions(std::string_view name, NodeList<Comprehension*> list) {
    write_list(field(name), list, [](std::string& o, const Comprehension* c) {
      // Each comprehension clause is a nested record whose own Record closes it with " }" before
      // the list writes its next separator.
      Record g(o, "Comprehension");
      visit_fields(g, *c);
    });
  }
  // A record's position is written after its other fields, by its writer.
  void position(std::string_view, const Loc&) {}

  template <class List, class F>
  static void write_list(std::string& out, const List& list, F&& write_one) {
    // An empty list writes "[]".
    out += '[';
    bool first = true;
    for (const auto& item : list) {
      if (!first) out += ", ";
      first = false;
      write_one(out, item);
    }
    out += ']';
  }

  static void write_opt_expr(std::string& out, const Expr* e) {
    if (e == nullptr) {
      out += "None";
      return;
    }
    out += "Some(";
    debug_expr(out, *e);
    out += ')';
  }

 private:
  std::string& out_;
  bool first_ = true;
};

// Writes all four coordinates with no "}" among them, which is what lets without_locations stop at
// the first "}" after the marker.
void debug_loc(std::string& out, const Loc& loc) {
  out += "Loc { line: ";
  out += std::to_string(loc.line);
  out += ", col: ";
  out += std::to_string(loc.col);
  out += ", end_line: ";
  out += std::to_string(loc.end_line);
  out += ", end_col: ";
  out += std::to_string(loc.end_col);
  out += " }";
}

void debug_arg(std::string& out, const Arg& arg) {
  Record r(out, "Arg");
  visit_fields(r, arg);
  // position() writes nothing, so the location is appended here as the last field, after every
  // field from visit_fields.
  debug_loc(r.field("loc"), arg.loc);
}

void debug_opt_arg(std::string& out, const Arg* arg) {
  if (arg == nullptr) {
    out += "None";
    return;
  }
  out += "Some(";
  debug_arg(out, *arg);
  out += ')';
}

void debug_arguments(std::string& out, const Arguments& a) {
  Record r(out, "Arguments");
  visit_fields(r, a);
}

void debug_keyword(std::string& out, const Keyword& k) {
  Record r(out, "Keyword");
  visit_fields(r, k);
  debug_loc(r.field("loc"), k.loc);
}

void debug_kind(std::string& out, const Expr& expr) {
  Record r(out, kind_name(expr.kind));
  // visit hands the lambda the concrete ast:: struct, so visit_fields writes that kind's own
  // fields inside a record headed by the kind's name.
  visit(expr, [&](const auto& node) { visit_fields(r, node); });
}

// Removes every "loc: Loc { ... }" segment: the marker and everything up to and
// including the next "}". No rendering of a name or a constant holds the marker,
// and a location record holds no "}" before its own.
std::string without_locations(std::string_view text) {
  static constexpr std::string_view MARKER = "loc: Loc {";
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  // Example: "Expr { kind: K, loc: Loc { line: 1, col: 0, end_line: 1, end_col: 1 } }" becomes
  // "Expr { kind: K,  }". The ", " before each marker stays, which is the same for any two keys of
  // the same shape.
  for (std::size_t at; (at = text.find(MARKER, from)) != std::string_view::npos;) {
    out.append(text.substr(from, at - from));
    const std::size_t close = text.find('}', at + MARKER.size());
    // A marker with no "}" after it is an internal failure rather than a truncated copy.
    ensure(close != std::string_view::npos, "location record closed");
    from = close + 1;
  }
  out.append(text.substr(from));
  return out;
}

// The code points of a text held as code points, or as UTF-8 with lone
// surrogates in their three-byte form.
template <class Text>
std::u32string code_points_of(const Text& text) {
  // Chosen at compile time: text already held as char32_t is copied as it is; any other form is
  // decoded as UTF-8.
  if constexpr (std::is_same_v<std::remove_cvref_t<decltype(text[0])>, char32_t>) {
    return std::u32string(text.begin(), text.end());
  } else {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
      // With Surrogates::Pass, a lone surrogate's three-byte form decodes to its code point;
      // d.size moves i past the whole character.
      const DecodedChar d = utf8_char_at(text, i, Surrogates::Pass);
      out.push_back(d.cp);
      i += d.size;
    }
    return out;
  }
}

}  // namespace

std::u32string str_constant_code_points(const ConstantValue& value) { return code_points_of(value.str()); }

std::string float_debug_text(double x) {
  // Python's repr has the same digits and the same positional form; only its
  // exponent is written differently ("1e+16", "1.5e-05").
  std::string text = python_float_repr(x, true);
  // Trace: "1e+16" has e at 1, '+' so not negative, digits starts at 3 and gives "1e16"; "1.5e-05"
  // has e at 3, '-', and the zero at 5 is skipped to give "1.5e-5".
  const std::size_t e = text.find('e');
  if (e == std::string::npos) return text;
  const bool negative = text[e + 1] == '-';
  std::size_t digits = e + 2;
  while (digits + 1 < text.size() && text[digits] == '0') ++digits;
  return text.substr(0, e + 1) + (negative ? "-" : "") + text.substr(digits);
}

void debug_constant_key(std::string& out, const ConstantValue& value) {
  switch (value.kind()) {
    case ConstantKind::None: out += "None"; return;
    case ConstantKind::True: out += "True"; return;
    case ConstantKind::False: out += "False"; return;
    case ConstantKind::Ellipsis: out += "Ellipsis"; return;
    case ConstantKind::Str:
      out += "Str(";
      Record::write_list(out, str_constant_code_points(value),
                         [](std::string& o, char32_t cp) { o += std::to_string(static_cast<std::uint32_t>(cp)); });
      out += ')';
      return;
    case ConstantKind::Bytes:
      out += "Bytes(";
      Record::write_list(out, value.bytes(),
                         [](std::string& o, char b) { o += std::to_string(static_cast<unsigned char>(b)); });
      out += ')';
      return;
    case ConstantKind::Int:
      out += "Int(";
      value.int_digits().fmt_debug(out);
      out += ')';
      return;
    case ConstantKind::Float:
      out += "Float(";
      out += float_debug_text(value.number());
      out += ')';
      return;
    case ConstantKind::Complex:
      out += "Complex(";
      // Only number() is written, so two Complex constants compare equal when those values render
      // the same.
      out += float_debug_text(value.number());
      out += ')';
      return;
  }
}

void debug_expr(std::string& out, const Expr& expr) {
  Record r(out, "Expr");
  // kind is written before loc, so each expression record ends with its location.
  debug_kind(r.field("kind"), expr);
  debug_loc(r.field("loc"), expr.loc);
}

std::string dictionary_key_text(const Expr& key) {
  std::string out;
  if (const auto* c = key.get_if<ast::Constant>()) {
    // The "C" prefix keeps a constant's text from matching any other key's text, which always
    // starts with "Expr"; the constant text holds no location, so nothing is stripped.
    out += 'C';
    debug_constant_key(out, c->value);
    return out;
  }
  debug_expr(out, key);
  // Any other key keeps its full structure, including nested constants, but loses every position,
  // so the same expression written on another line gives the same text.
  return without_locations(out);
}

}  // namespace qm
