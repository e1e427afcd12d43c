#include "engine/format/tokenize_reading.hpp"

#include <cstring>

namespace qm {

namespace {

// The tokenizer's measures of indentation: a tab moves the column to the next
// multiple of 8, and the other column to the next multiple of 1; a form feed
// sets both back to 0. The two must agree in order for every line.
struct Indentation {
  std::uint32_t col = 0;
  std::uint32_t alt = 0;
};

// The most levels of indentation, the unindented one included.
constexpr std::size_t MAX_LEVELS = 100;

// Whether the tokenizer takes the indentation of a line that begins one of
// its lines (after a "\n", outside brackets), given those open before it.
bool indentation_read(std::string_view content, std::vector<Indentation>& open) {
  Indentation at;
  std::size_t i = 0;
  for (; i < content.size(); ++i) {
    const char c = content[i];
    if (c == ' ') {
      ++at.col;
      ++at.alt;
    } else if (c == '\t') {
      at.col = (at.col / 8 + 1) * 8;
      ++at.alt;
    } else if (c == '\f') {
      at = {};
    } else {
      break;
    }
  }
  // A line with nothing but blanks or a comment before its "\r" or "\n" is
  // a blank line, whose indentation counts for nothing.
  if (i == content.size() || content[i] == '#') return true;
  if (at.col == open.back().col) return at.alt == open.back().alt;
  if (at.col > open.back().col) {
    if (open.size() >= MAX_LEVELS || at.alt <= open.back().alt) return false;
    open.push_back(at);
    return true;
  }
  while (open.size() > 1 && at.col < open.back().col) open.pop_back();
  return at.col == open.back().col && at.alt == open.back().alt;
}

// Whether the tokenizer reads on after a lone "\r" where a token may start,
// given the line that follows it (its content and terminator).
bool read_after_lone_cr(std::string_view content, std::string_view terminator) {
  // At the end of the text a "\n" is added; another "\r" is refused.
  if (content.empty()) return terminator.empty();
  const auto c = static_cast<unsigned char>(content[0]);
  if (c < 0x20 || c == 0x7f || c >= 0x80) return false;
  if (c == '\\') return content.size() == 1 && (terminator == "\n" || terminator == "\r\n");
  return true;
}

// A token that, right after a lone "\r", tokenize reads in a way of its own.
bool read_its_own_way(TokenKind kind, std::string_view text) {
  switch (kind) {
    case TokenKind::Comment:
      return true;
    case TokenKind::FStringStart:
    case TokenKind::TStringStart:
      return !text.empty() && std::strchr("fFtT", text[0]) != nullptr;
    case TokenKind::Name: {
      if (text.size() < 2) return false;
      const auto c = static_cast<unsigned char>(text[1]);
      return !(c == '_' || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'));
    }
    default:
      return false;
  }
}

}  // namespace

bool has_lone_cr(std::string_view text) noexcept {
  for (std::size_t i = text.find('\r'); i != std::string_view::npos; i = text.find('\r', i + 1)) {
    if (i + 1 == text.size() || text[i + 1] != '\n') return true;
  }
  return false;
}

void TokenizeReader::token(TokenKind kind, std::uint32_t start_line, std::uint32_t start_col,
                           std::uint32_t end_line, std::string_view text) {
  switch (kind) {
    case TokenKind::Newline:
    case TokenKind::NL:
    case TokenKind::Indent:
    case TokenKind::Dedent:
    case TokenKind::EndOfFile:
      return;
    default:
      break;
  }
  while (depth_at_start_.size() <= start_line) depth_at_start_.push_back(depth_);
  if (end_line > start_line &&
      (kind == TokenKind::String || kind == TokenKind::FStringMiddle || kind == TokenKind::TStringMiddle)) {
    for (std::uint32_t line = start_line; line < end_line; ++line) inside_end_.insert(line);
  }
  if (kind == TokenKind::Comment) comment_lines_.insert(start_line);
  if (start_col == 0 && read_its_own_way(kind, text)) unfollowed_starts_.emplace_back(start_line, text);
  switch (kind) {
    case TokenKind::FStringStart:
    case TokenKind::TStringStart:
      ++depth_;
      break;
    case TokenKind::FStringEnd:
    case TokenKind::TStringEnd:
      --depth_;
      break;
    case TokenKind::Op:
      if (text == "(" || text == "[" || text == "{") ++depth_;
      if (text == ")" || text == "]" || text == "}") --depth_;
      break;
    default:
      break;
  }
}

bool TokenizeReader::continued(std::string_view content, std::uint32_t line) const noexcept {
  return !content.empty() && content.back() == '\\' && !comment_lines_.contains(line) && !inside_end_.contains(line);
}

TokenizeReading TokenizeReader::finish() {
  TokenizeReading reading;
  std::vector<Indentation> open{Indentation{}};
  std::size_t next_unfollowed = 0;
  LineCursor lines(text_);
  std::string_view content, terminator, previous_content, previous_terminator;
  bool starts_line = true;  // the line begins one of the tokenizer's lines
  for (std::uint32_t line = 1; lines.next(content, terminator); ++line) {
    if (previous_terminator == "\r" && !inside_end_.contains(line - 1)) {
      if (continued(previous_content, line - 1) || !read_after_lone_cr(content, terminator)) {
        reading.refused = true;
        return reading;
      }
      while (next_unfollowed < unfollowed_starts_.size() && unfollowed_starts_[next_unfollowed].first < line) {
        ++next_unfollowed;
      }
      if (next_unfollowed < unfollowed_starts_.size() && unfollowed_starts_[next_unfollowed].first == line) {
        reading.unfollowed.push_back(std::move(unfollowed_starts_[next_unfollowed].second));
      }
    }
    if (starts_line && depth_at(line) == 0 && !indentation_read(content, open)) {
      reading.refused = true;
      return reading;
    }
    starts_line = (terminator == "\n" || terminator == "\r\n") && !inside_end_.contains(line) &&
                  !continued(content, line);
    previous_content = content;
    previous_terminator = terminator;
  }
  return reading;
}

bool tokenize_reads_as_before(const TokenizeReading& before, const TokenizeReading& after) {
  return before.refused || (!after.refused && after.unfollowed == before.unfollowed);
}

}  // namespace qm
