#pragma once
// Helpers of the string atoms and f-string bodies that are useful on their own.

#include <string>
#include <string_view>

namespace qm {

// The source text of a replacement field's expression as a self-documenting
// field or a t-string shows it: line breaks normalised to "\n" and comments
// removed ("#" up to, not including, the next line feed). With `quotes`, a "#"
// between a pair of quotes of the same kind is text, not a comment (Python 3.14
// does this; 3.12 and 3.13 treat every "#" as a comment).
std::string strip_expression_comments(std::string_view text, bool quotes);

}  // namespace qm
