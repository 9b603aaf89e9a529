#pragma once
// Splits content-stream text into tokens. Comments are not skipped: "%" is an ordinary
// character, as the renderer has always read it.
#include <cstddef>
#include <string_view>

namespace orvane::pdf {

// The token at position (0-based) of text, moving position past it; the empty token when only
// white space is left. The last character of the text is a token on its own. "(" runs to the
// matching ")" (nesting counted, backslash escapes) or the end; "<" runs to the first ">"
// inclusive; "'", "[" and "]" stand alone; any other token runs up to white space or one of
// "(", "/", "<", "[", "]".
std::string_view NextContentToken(std::string_view text, std::size_t& position);

}  // namespace orvane::pdf
