#include "parser/ast/key_text.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "parser/literals/constant_repr.hpp"
#include "support/utf8.hpp"

namespace qm {
namespace {

// Writes one record: "Name { " fields " }", with ", " between the fields.
class Record {
 public:
  Record(std::string& out, std::string_view name) : out_(out) {
    out_ += name;
    out_ += " { ";
  }
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;
  ~Record() { out_ += " }"; }

  std::string& field(std::string_view name) {
    if (!first_) out_ += ", ";
    first_ = false;
    out_ += name;
    out_ += ": ";
    return out_;
  }
  void expr(std::string_view name, const Expr& e) { debug_expr(field(name), e); }
  void opt_expr(std::string_view name, const Expr* e) { write_opt_expr(field(name), e); }
  void exprs(std::string_view name, NodeList<Expr*> list) {
    write_list(field(name), list, [](std::string& out, const Expr* e) { debug_expr(out, *e); });
  }
  // A list whose null elements are absent values ("**" keys, missing defaults).
  void opt_exprs(std::string_view name, NodeList<Expr*> list) {
    write_list(field(name), list, write_opt_expr);
  }
  void word(std::string_view name, std::string_view value) { field(name) += value; }
  void text(std::string_view name, const SmallStr& value) { value.fmt_debug(field(name)); }
  void opt_text(std::string_view name, const std::optional<SmallStr>& value) {
    std::string& out = field(name);
    if (!value) {
      out += "None";
      return;
    }
    out += "Some(";
    value->fmt_debug(out);
    out += ')';
  }
  void integer(std::string_view name, std::int64_t value) { field(name) += std::to_string(value); }

  template <class List, class F>
  static void write_list(std::string& out, const List& list, F&& write_one) {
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
  r.text("arg", arg.arg);
  r.opt_expr("annotation", arg.annotation);
  std::string& comment = r.field("type_comment");
  if (arg.type_comment == nullptr) {
    comment += "None";
  } else {
    comment += "Some(";
    SmallStr(*arg.type_comment).fmt_debug(comment);
    comment += ')';
  }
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
  auto args = [&](std::string_view name, NodeList<Arg*> list) {
    Record::write_list(r.field(name), list, [](std::string& o, const Arg* arg) { debug_arg(o, *arg); });
  };
  args("posonlyargs", a.posonlyargs);
  args("args", a.args);
  debug_opt_arg(r.field("vararg"), a.vararg);
  args("kwonlyargs", a.kwonlyargs);
  r.opt_exprs("kw_defaults", a.kw_defaults);
  debug_opt_arg(r.field("kwarg"), a.kwarg);
  r.exprs("defaults", a.defaults);
}

void debug_keyword(std::string& out, const Keyword& k) {
  Record r(out, "Keyword");
  r.opt_text("arg", k.arg);
  r.expr("value", *k.value);
  debug_loc(r.field("loc"), k.loc);
}

void debug_generators(Record& r, NodeList<Comprehension*> generators) {
  Record::write_list(r.field("generators"), generators, [](std::string& out, const Comprehension* c) {
    Record g(out, "Comprehension");
    g.expr("target", *c->target);
    g.expr("iter", *c->iter);
    g.exprs("ifs", c->ifs);
    g.integer("is_async", c->is_async ? 1 : 0);
  });
}

template <class F>
void debug_formatted(Record& r, const F& f) {
  r.expr("value", *f.value);
  if constexpr (requires { f.str; }) debug_constant_key(r.field("str_"), f.str);
  r.integer("conversion", f.conversion);
  r.opt_expr("format_spec", f.format_spec);
}

void debug_kind(std::string& out, const Expr& expr) {
  Record r(out, kind_name(expr.kind));
  switch (expr.kind) {
    case ExprKind::BoolOp: {
      auto& b = expr.as<ast::BoolOp>();
      r.word("op", operator_name(b.op));
      r.exprs("values", b.values);
      break;
    }
    case ExprKind::NamedExpr: {
      auto& e = expr.as<ast::NamedExpr>();
      r.expr("target", *e.target);
      r.expr("value", *e.value);
      break;
    }
    case ExprKind::BinOp: {
      auto& b = expr.as<ast::BinOp>();
      r.expr("left", *b.left);
      r.word("op", operator_name(b.op));
      r.expr("right", *b.right);
      break;
    }
    case ExprKind::UnaryOp: {
      auto& u = expr.as<ast::UnaryOp>();
      r.word("op", operator_name(u.op));
      r.expr("operand", *u.operand);
      break;
    }
    case ExprKind::Lambda: {
      auto& l = expr.as<ast::Lambda>();
      debug_arguments(r.field("args"), *l.args);
      r.expr("body", *l.body);
      break;
    }
    case ExprKind::IfExp: {
      auto& i = expr.as<ast::IfExp>();
      r.expr("test", *i.test);
      r.expr("body", *i.body);
      r.expr("orelse", *i.orelse);
      break;
    }
    case ExprKind::Dict: {
      auto& d = expr.as<ast::Dict>();
      r.opt_exprs("keys", d.keys);
      r.exprs("values", d.values);
      break;
    }
    case ExprKind::Set: r.exprs("elts", expr.as<ast::Set>().elts); break;
    case ExprKind::ListComp: {
      auto& c = expr.as<ast::ListComp>();
      r.expr("elt", *c.elt);
      debug_generators(r, c.generators);
      break;
    }
    case ExprKind::SetComp: {
      auto& c = expr.as<ast::SetComp>();
      r.expr("elt", *c.elt);
      debug_generators(r, c.generators);
      break;
    }
    case ExprKind::DictComp: {
      auto& c = expr.as<ast::DictComp>();
      r.expr("key", *c.key);
      r.expr("value", *c.value);
      debug_generators(r, c.generators);
      break;
    }
    case ExprKind::GeneratorExp: {
      auto& c = expr.as<ast::GeneratorExp>();
      r.expr("elt", *c.elt);
      debug_generators(r, c.generators);
      break;
    }
    case ExprKind::Await: r.expr("value", *expr.as<ast::Await>().value); break;
    case ExprKind::Yield: r.opt_expr("value", expr.as<ast::Yield>().value); break;
    case ExprKind::YieldFrom: r.expr("value", *expr.as<ast::YieldFrom>().value); break;
    case ExprKind::Compare: {
      auto& c = expr.as<ast::Compare>();
      r.expr("left", *c.left);
      Record::write_list(r.field("ops"), c.ops, [](std::string& o, CmpOperator op) { o += operator_name(op); });
      r.exprs("comparators", c.comparators);
      break;
    }
    case ExprKind::Call: {
      auto& c = expr.as<ast::Call>();
      r.expr("func", *c.func);
      r.exprs("args", c.args);
      Record::write_list(r.field("keywords"), c.keywords,
                         [](std::string& o, const Keyword* k) { debug_keyword(o, *k); });
      break;
    }
    case ExprKind::FormattedValue: debug_formatted(r, expr.as<ast::FormattedValue>()); break;
    case ExprKind::Interpolation: debug_formatted(r, expr.as<ast::Interpolation>()); break;
    case ExprKind::JoinedStr: r.exprs("values", expr.as<ast::JoinedStr>().values); break;
    case ExprKind::TemplateStr: r.exprs("values", expr.as<ast::TemplateStr>().values); break;
    case ExprKind::Constant: {
      auto& c = expr.as<ast::Constant>();
      debug_constant_key(r.field("value"), c.value);
      r.word("kind", c.kind_u ? "Some(\"u\")" : "None");
      break;
    }
    case ExprKind::Attribute: {
      auto& a = expr.as<ast::Attribute>();
      r.expr("value", *a.value);
      r.text("attr", a.attr);
      r.word("ctx", context_name(expr.ctx));
      break;
    }
    case ExprKind::Subscript: {
      auto& s = expr.as<ast::Subscript>();
      r.expr("value", *s.value);
      r.expr("slice", *s.slice);
      r.word("ctx", context_name(expr.ctx));
      break;
    }
    case ExprKind::Starred:
      r.expr("value", *expr.as<ast::Starred>().value);
      r.word("ctx", context_name(expr.ctx));
      break;
    case ExprKind::Name:
      r.text("id", expr.as<ast::Name>().id);
      r.word("ctx", context_name(expr.ctx));
      break;
    case ExprKind::List:
      r.exprs("elts", expr.as<ast::List>().elts);
      r.word("ctx", context_name(expr.ctx));
      break;
    case ExprKind::Tuple:
      r.exprs("elts", expr.as<ast::Tuple>().elts);
      r.word("ctx", context_name(expr.ctx));
      break;
    case ExprKind::Slice: {
      auto& s = expr.as<ast::Slice>();
      r.opt_expr("lower", s.lower);
      r.opt_expr("upper", s.upper);
      r.opt_expr("step", s.step);
      break;
    }
  }
}

// Removes every "loc: Loc { ... }" segment: the marker and everything up to and
// including the next "}". No rendering of a name or a constant holds the marker,
// and a location record holds no "}" before its own.
std::string without_locations(std::string_view text) {
  static constexpr std::string_view MARKER = "loc: Loc {";
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(MARKER, from)) != std::string_view::npos;) {
    out.append(text.substr(from, at - from));
    const std::size_t close = text.find('}', at + MARKER.size());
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
  if constexpr (std::is_same_v<std::remove_cvref_t<decltype(text[0])>, char32_t>) {
    return std::u32string(text.begin(), text.end());
  } else {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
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
      out += float_debug_text(value.number());
      out += ')';
      return;
  }
}

void debug_expr(std::string& out, const Expr& expr) {
  Record r(out, "Expr");
  debug_kind(r.field("kind"), expr);
  debug_loc(r.field("loc"), expr.loc);
}

std::string dictionary_key_text(const Expr& key) {
  std::string out;
  if (const auto* c = key.get_if<ast::Constant>()) {
    out += 'C';
    debug_constant_key(out, c->value);
    return out;
  }
  debug_expr(out, key);
  return without_locations(out);
}

}  // namespace qm
