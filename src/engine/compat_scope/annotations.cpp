// Annotations: string annotations are parsed and their names resolved after the
// module walk, at positions inside the string; the arguments of typing.Literal
// are values, and only the first argument of typing.Annotated is an annotation.
#include "engine/compat_scope/scope_model.hpp"
#include "engine/source/unicode_classes.hpp"
#include "parser/grammar/parser.hpp"
#include "support/utf8.hpp"

namespace qm {

namespace {

template <class C>
void push_comprehension_parts(std::vector<const Expr*>& out, const C& comp) {
  for (const Comprehension* g : comp.generators) {
    out.push_back(g->target);
    out.push_back(g->iter);
    for (const Expr* cond : g->ifs) out.push_back(cond);
  }
}

void push_present(std::vector<const Expr*>& out, NodeList<Expr*> list) {
  for (const Expr* e : list) {
    if (e != nullptr) out.push_back(e);
  }
}

void push_if(std::vector<const Expr*>& out, const Expr* e) {
  if (e != nullptr) out.push_back(e);
}

// The annotation visit; `in_string` for the content of a string annotation,
// where Literal and Annotated metadata are only resolved, never walked.
void annotation_visit(CompatChecker& c, const Expr* e, bool in_string) {
  while (e != nullptr) {
    if (std::optional<std::string> text = docstring_text(*e)) {
      if (std::shared_ptr<const Module> parsed = parse_string_annotation(*text)) {
        const PositionOverride& o = c.position_override;
        DeferredFunction work;
        work.kind = DeferredKind::StringAnnotation;
        work.line = o.active ? o.line : e->loc.line;
        work.column_offset = e->loc.col + (o.active ? o.column_offset : 0) + 1;
        work.parsed = std::move(parsed);
        defer_work(c, std::move(work));
      }
      return;
    }
    if (const auto* name = e->get_if<ast::Name>()) {
      resolve_name_load(c, name->id.as_str(), name->loc);
      return;
    }
    if (const auto* sub = e->get_if<ast::Subscript>()) {
      if (is_typing_member(c, *sub->value, "Literal")) {
        if (in_string) {
          resolve_loads_in(c, *sub->value);
        } else {
          visit_expression(c, sub->value);
        }
        return;
      }
      const auto* tuple = sub->slice->get_if<ast::Tuple>();
      if (tuple != nullptr && is_typing_member(c, *sub->value, "Annotated")) {
        if (in_string) {
          resolve_loads_in(c, *sub->value);
        } else {
          visit_expression(c, sub->value);
        }
        for (std::size_t k = 1; k < tuple->elts.size(); ++k) {
          if (in_string) {
            resolve_loads_in(c, *tuple->elts[k]);
          } else {
            visit_expression(c, tuple->elts[k]);
          }
        }
        if (tuple->elts.size() == 0) return;
        e = tuple->elts[0];
        continue;
      }
    }
    for (const Expr* child : direct_subexpressions(*e)) annotation_visit(c, child, in_string);
    return;
  }
}

}  // namespace

std::vector<const Expr*> direct_subexpressions(const Expr& e) {
  std::vector<const Expr*> out;
  switch (e.kind) {
    case ExprKind::BoolOp: push_present(out, e.as<ast::BoolOp>().values); break;
    case ExprKind::NamedExpr:
      out.push_back(e.as<ast::NamedExpr>().target);
      out.push_back(e.as<ast::NamedExpr>().value);
      break;
    case ExprKind::BinOp:
      out.push_back(e.as<ast::BinOp>().left);
      out.push_back(e.as<ast::BinOp>().right);
      break;
    case ExprKind::UnaryOp: out.push_back(e.as<ast::UnaryOp>().operand); break;
    case ExprKind::Lambda: {
      const auto& l = e.as<ast::Lambda>();
      push_present(out, l.args->kw_defaults);
      push_present(out, l.args->defaults);
      out.push_back(l.body);
      break;
    }
    case ExprKind::IfExp: {
      const auto& i = e.as<ast::IfExp>();
      out.insert(out.end(), {i.test, i.body, i.orelse});
      break;
    }
    case ExprKind::Dict:
      push_present(out, e.as<ast::Dict>().keys);
      push_present(out, e.as<ast::Dict>().values);
      break;
    case ExprKind::Set: push_present(out, e.as<ast::Set>().elts); break;
    case ExprKind::ListComp:
      out.push_back(e.as<ast::ListComp>().elt);
      push_comprehension_parts(out, e.as<ast::ListComp>());
      break;
    case ExprKind::SetComp:
      out.push_back(e.as<ast::SetComp>().elt);
      push_comprehension_parts(out, e.as<ast::SetComp>());
      break;
    case ExprKind::GeneratorExp:
      out.push_back(e.as<ast::GeneratorExp>().elt);
      push_comprehension_parts(out, e.as<ast::GeneratorExp>());
      break;
    case ExprKind::DictComp:
      out.push_back(e.as<ast::DictComp>().key);
      out.push_back(e.as<ast::DictComp>().value);
      push_comprehension_parts(out, e.as<ast::DictComp>());
      break;
    case ExprKind::Await: out.push_back(e.as<ast::Await>().value); break;
    case ExprKind::Yield: push_if(out, e.as<ast::Yield>().value); break;
    case ExprKind::YieldFrom: out.push_back(e.as<ast::YieldFrom>().value); break;
    case ExprKind::Compare:
      out.push_back(e.as<ast::Compare>().left);
      push_present(out, e.as<ast::Compare>().comparators);
      break;
    case ExprKind::Call: {
      const auto& call = e.as<ast::Call>();
      out.push_back(call.func);
      push_present(out, call.args);
      for (const Keyword* k : call.keywords) out.push_back(k->value);
      break;
    }
    case ExprKind::FormattedValue:
      out.push_back(e.as<ast::FormattedValue>().value);
      push_if(out, e.as<ast::FormattedValue>().format_spec);
      break;
    case ExprKind::Interpolation:
      out.push_back(e.as<ast::Interpolation>().value);
      push_if(out, e.as<ast::Interpolation>().format_spec);
      break;
    case ExprKind::JoinedStr: push_present(out, e.as<ast::JoinedStr>().values); break;
    case ExprKind::TemplateStr: push_present(out, e.as<ast::TemplateStr>().values); break;
    case ExprKind::Attribute: out.push_back(e.as<ast::Attribute>().value); break;
    case ExprKind::Subscript:
      out.push_back(e.as<ast::Subscript>().value);
      out.push_back(e.as<ast::Subscript>().slice);
      break;
    case ExprKind::Starred: out.push_back(e.as<ast::Starred>().value); break;
    case ExprKind::List: push_present(out, e.as<ast::List>().elts); break;
    case ExprKind::Tuple: push_present(out, e.as<ast::Tuple>().elts); break;
    case ExprKind::Slice:
      push_if(out, e.as<ast::Slice>().lower);
      push_if(out, e.as<ast::Slice>().upper);
      push_if(out, e.as<ast::Slice>().step);
      break;
    case ExprKind::Constant:
    case ExprKind::Name: break;
  }
  return out;
}

void visit_annotation(CompatChecker& c, const Expr* e) { annotation_visit(c, e, false); }

void visit_string_annotation(CompatChecker& c, const Expr* e) { annotation_visit(c, e, true); }

void resolve_loads_in(CompatChecker& c, const Expr& e) {
  if (const auto* name = e.get_if<ast::Name>(); name != nullptr && e.ctx == ExprContext::Load) {
    resolve_name_load(c, name->id.as_str(), name->loc);
    return;
  }
  for (const Expr* child : direct_subexpressions(e)) resolve_loads_in(c, *child);
}


std::shared_ptr<const Module> parse_string_annotation(std::string_view text) {
  // Trim White_Space from both ends.
  std::size_t start = 0;
  while (start < text.size()) {
    const DecodedChar d = utf8_char_at(text, start);
    if (!is_white_space(d.cp)) break;
    start += d.size;
  }
  std::size_t end = text.size();
  while (end > start) {
    std::size_t begin = end - 1;
    while (begin > start && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80) --begin;
    if (!is_white_space(utf8_char_at(text, begin).cp)) break;
    end = begin;
  }
  if (start == end) return nullptr;
  // The tree keeps the text it was parsed from alive with it: some of its
  // nodes may view that text.
  struct ParsedText {
    std::string text;
    Module module;
  };
  auto holder = std::make_shared<ParsedText>();
  holder->text.assign(text.substr(start, end - start));
  PResult<Module> parsed = parse_module_body(holder->text);
  if (!parsed) return nullptr;
  if (parsed->body.size() != 1 || parsed->body[0]->kind != StmtKind::Expr) return nullptr;
  holder->module = std::move(*parsed);
  return std::shared_ptr<const Module>(holder, &holder->module);
}

bool is_typing_member(const CompatChecker& c, const Expr& e, std::string_view member) {
  if (const auto* name = e.get_if<ast::Name>()) {
    const std::optional<uint64_t> b = lookup_visible_binding(c, name->id.as_str());
    if (!b) return false;
    const std::string_view q = c.bindings[*b].qualified_name;
    for (std::string_view module : {std::string_view("typing."), std::string_view("typing_extensions.")}) {
      if (q.size() == module.size() + member.size() && q.starts_with(module) && q.ends_with(member)) return true;
    }
    return false;
  }
  if (const auto* attr = e.get_if<ast::Attribute>()) {
    if (attr->attr != member) return false;
    const auto* base = attr->value->get_if<ast::Name>();
    if (base == nullptr) return false;
    const std::optional<uint64_t> b = lookup_visible_binding(c, base->id.as_str());
    return b && is_typing_module_binding(c.bindings[*b]);
  }
  return false;
}

bool is_typing_module_binding(const CompatBinding& b) {
  return b.qualified_name == "typing" || b.qualified_name == "typing_extensions";
}

}  // namespace qm
