#pragma once
// Inverts the colours of a word's rectangle, or of bars beside it, on a picture: the PDF
// window marks the spoken word this way on a copy of the page picture's pixels.
class QImage;

namespace orvane {

// Inverts, on picture, one or two rectangles taken from a word's rectangle (left, top,
// right, bottom, right and bottom included): mode 0 the rectangle grown by one pixel on
// the left and at the top; 1 a bar two pixels high under it; 2 bars above and under it;
// any other mode nothing. Parts outside the picture are left out.
void InvertHighlight(QImage& picture, int left, int top, int right, int bottom, int mode);

}  // namespace orvane
