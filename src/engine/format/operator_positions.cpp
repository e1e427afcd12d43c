/*
 * Finds the tokens the syntax tree confirms as operators. A tree walk records, for assignments,
 * augmented and annotated assignments with a value, walrus expressions, binary operations and
 * comparisons, the operator text expected in the gap between one operand's end and the next one's
 * start; the collector converts those byte columns to character columns and queues the gap.
 * resolve, once the tokens exist, scans the tokens in each gap and records the start of each whose
 * text matches. OperatorPositions sorts and deduplicates its starts on first request.
 */
#include "engine/format/operator_positions.hpp"

#include <algorithm>
#include <string>

#include "parser/ast/walk.hpp"

namespace qm {

// Each operator's source text; a value outside the listed ones reaches internal_failure.
std::string_view binary_operator_text(BinaryOperator op) {
  switch (op) {
    case BinaryOperator::Add: return "+";
    case BinaryOperator::Sub: return "-";
    case BinaryOperator::Mult: return "*";
    case BinaryOperator::MatMult: return "@";
    case BinaryOperator::Div: return "/";
    case BinaryOperator::Mod: return "%";
    case BinaryOperator::Pow: return "**";
    case BinaryOperator::LShift: return "<<";
    case BinaryOperator::RShift: return ">>";
    case BinaryOperator::BitOr: return "|";
    case BinaryOperator::BitXor: return "^";
    case BinaryOperator::BitAnd: return "&";
    case BinaryOperator::FloorDiv: return "//";
  }
  internal_failure("binary operator of unknown kind");
}

// The binary operator's text followed by "=".
std::string_view augmented_operator_text(BinaryOperator op) {
  switch (op) {
    case BinaryOperator::Add: return "+=";
    case BinaryOperator::Sub: return "-=";
    case BinaryOperator::Mult: return "*=";
    case BinaryOperator::MatMult: return "@=";
    case BinaryOperator::Div: return "/=";
    case BinaryOperator::Mod: return "%=";
    case BinaryOperator::Pow: return "**=";
    case BinaryOperator::LShift: return "<<=";
    case BinaryOperator::RShift: return ">>=";
    case BinaryOperator::BitOr: return "|=";
    case BinaryOperator::BitXor: return "^=";
    case BinaryOperator::BitAnd: return "&=";
    case BinaryOperator::FloorDiv: return "//=";
  }
  internal_failure("binary operator of unknown kind");
}

std::string_view compare_operator_text(CmpOperator op) {
  switch (op) {
    case CmpOperator::Eq: return "==";
    case CmpOperator::NotEq: return "!=";
    case CmpOperator::Lt: return "<";
    case CmpOperator::LtE: return "<=";
    case CmpOperator::Gt: return ">";
    case CmpOperator::GtE: return ">=";
    case CmpOperator::Is: return "is";
    // Two-word comparisons keep their space; resolve matches each word as its own token.
    case CmpOperator::IsNot: return "is not";
    case CmpOperator::In: return "in";
    case CmpOperator::NotIn: return "not in";
  }
  internal_failure("comparison operator of unknown kind");
}

const std::vector<TokenStart>& OperatorPositions::sorted() const {
  // Sorted and deduplicated on the first call only, so a start recorded by two requests appears
  // once.
  if (!sorted_) {
    std::ranges::sort(starts_);
    const auto repeats = std::ranges::unique(starts_);
    starts_.erase(repeats.begin(), repeats.end());
    sorted_ = true;
  }
  return starts_;
}

OperatorCollector::OperatorCollector(const std::vector<std::string_view>& lines)
    : lines_(lines), ascii_(lines.size(), -1) {}

std::uint32_t OperatorCollector::char_column(std::uint32_t line, std::uint32_t byte_col) {
  // A line outside the text maps to column 0.
  if (line == 0 || line > lines_.size()) return 0;
  std::string_view text = lines_[line - 1];
  std::int8_t& ascii = ascii_[line - 1];
  if (ascii < 0) {
    ascii = std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; }) ? 1 : 0;
  }
  std::size_t cut = std::min<std::size_t>(byte_col, text.size());
  if (ascii == 1) return static_cast<std::uint32_t>(cut);
  // The offset table of a non-ASCII line is built on its first request and reused after.
  auto [it, fresh] = char_offsets_.try_emplace(line);
  std::vector<std::uint32_t>& offsets = it->second;
  if (fresh) {
    // offsets[b] = characters that begin before byte b; offsets[size] = all.
    offsets.resize(text.size() + 1);
    std::uint32_t count = 0;
    for (std::size_t b = 0; b < text.size(); ++b) {
      // For "é+x" (bytes C3 A9 2B 78) offsets is {0, 1, 1, 2, 3}, so byte 2, the "+", is character
      // 1.
      offsets[b] = count;
      if ((static_cast<unsigned char>(text[b]) & 0xC0) != 0x80) ++count;
    }
    offsets[text.size()] = count;
  }
  // A byte column that falls on a continuation byte maps to the line's character count.
  if (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) return offsets[text.size()];
  return offsets[cut];
}

void OperatorCollector::record_between(const Loc& a, const Loc& b, std::string_view op) {
  // The gap runs from the end of `a` to the start of `b`.
  requests_.push_back({{a.end_line, char_column(a.end_line, a.end_col)}, {b.line, char_column(b.line, b.col)}, op});
}

OperatorPositions OperatorCollector::resolve(const FormatTokens& tokens) {
  OperatorPositions positions;
  for (const OperatorRequest& request : requests_) {
    // The gap's tokens are those from first_token_at of its start up to that of its end; hi is
    // raised to lo when the second index is the smaller.
    const std::size_t lo = first_token_at(tokens, request.after);
    const std::size_t hi = std::max(first_token_at(tokens, request.before), lo);
    // examined_ sums the tokens scanned over all requests.
    examined_ += hi - lo;
    std::string_view first = request.op;
    std::string_view second;
    if (std::size_t space = request.op.find(' '); space != std::string_view::npos) {
      first = request.op.substr(0, space);
      second = request.op.substr(space + 1);
    }
    for (std::size_t i = lo; i < hi; ++i) {
      const FormatToken& t = tokens.tokens[i];
      // For "not in" both the "not" and the "in" token starts are recorded.
      if (t.text == first || (!second.empty() && t.text == second)) positions.insert(start_of(t));
    }
  }
  // Replacing the requests with an empty vector releases them, and a second resolve finds none.
  requests_ = std::vector<OperatorRequest>();
  return positions;
}

namespace {

// Records each statement's and expression's operators, parents before children.
class OperatorWalk : public TreeWalker<OperatorWalk> {
 public:
  explicit OperatorWalk(OperatorCollector& collector) : c_(collector) {}

  void stmt(const Stmt& s) {
    record(s);
    walk_children(s);
  }
  void expr(const Expr& e) {
    record(e);
    walk_children(e);
  }

 private:
  void record(const Stmt& stmt) {
    if (const auto* s = stmt.get_if<ast::Assign>()) {
      const Expr* previous = nullptr;
      for (const Expr* target : s->targets) {
        // For "a = b = 1" the gaps are a to b and b to 1, one "=" each.
        if (previous != nullptr) c_.record_between(previous->loc, target->loc, "=");
        previous = target;
      }
      if (previous != nullptr) c_.record_between(previous->loc, s->value->loc, "=");
    } else if (const auto* s = stmt.get_if<ast::AugAssign>()) {
      c_.record_between(s->target->loc, s->value->loc, augmented_operator_text(s->op));
    } else if (const auto* s = stmt.get_if<ast::AnnAssign>()) {
      // An annotation without a value has no "=" to record.
      if (s->value != nullptr) c_.record_between(s->annotation->loc, s->value->loc, "=");
    }
  }

  void record(const Expr& expr) {
    if (const auto* e = expr.get_if<ast::NamedExpr>()) {
      c_.record_between(e->target->loc, e->value->loc, ":=");
    } else if (const auto* e = expr.get_if<ast::BinOp>()) {
      c_.record_between(e->left->loc, e->right->loc, binary_operator_text(e->op));
    } else if (const auto* e = expr.get_if<ast::Compare>()) {
      // For "a < b <= c" the gaps are a to b with "<" and b to c with "<="; the loop stops at the
      // shorter of ops and comparators.
      const Expr* previous = e->left;
      for (std::size_t i = 0; i < e->ops.size() && i < e->comparators.size(); ++i) {
        c_.record_between(previous->loc, e->comparators[i]->loc, compare_operator_text(e->ops[i]));
        previous = e->comparators[i];
      }
    }
  }

  OperatorCollector& c_;
};

}  // namespace

void collect_operator_positions(OperatorCollector& context, NodeList<Stmt*> body) {
  OperatorWalk walk(context);
  walk.stmts(body);
}

}  // namespace qm
