#pragma once
// How the converted-document window follows the marked word across a page sheet wider
// than its book area (a large reading font). No Qt, no window.
namespace orvane::txt {

// The horizontal bar's position that shows a word lying from wordLeft to wordRight (in the
// book area's pixels at the bar's position) in an area areaWidth pixels wide: the
// position itself while the word is wholly in view; otherwise the one that puts the word
// margin pixels from the area's left edge, so that as much as can be of the line after it
// shows and the following words need no move, held within 0..maximum (at a line's end,
// the sheet's right edge comes into view with the word).
int FollowAcross(int position, int maximum, int wordLeft, int wordRight, int areaWidth, int margin);

}  // namespace orvane::txt
