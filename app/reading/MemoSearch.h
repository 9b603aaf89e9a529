#pragma once
// The free-text window's search over its memo text, letter case ignored (code page 1252
// letters). Positions are the memo's: 0-based, a line end counts two. No Qt.
#include <optional>
#include <string_view>

namespace orvane {

// Where what occurs next in text from the memo's selection (selStart, selLength):
// - down: the first occurrence from the end of the selection, or from the caret when
//   nothing is selected; so a selected occurrence is not found again, and one at the very
//   start of the text is found with the caret there;
// - up: the occurrence starting nearest before selStart (the character before the caret
//   first); none at all with the caret at the start of the text.
// Nothing for an empty what.
std::optional<int> FindInMemo(std::string_view text, std::string_view what, int selStart, int selLength, bool down);

}  // namespace orvane
