/*
 * Reads a four-number array as a rectangle whose corners are put in order, and answers its sides
 * and size by name or through Value.
 */
#include "pdflib/document/PDFRectangle.h"

#include <algorithm>

namespace orvane::pdf {

TPDFRectangle::TPDFRectangle(TPDFObject* array) {
  auto* numbers = PDFCast<TPDFArray>(array);
  if (!numbers || numbers->GetCount() != 4 || !numbers->AllNumeric()) return;
  double v[4];
  for (int i = 0; i < 4; ++i) v[i] = PDFCast<TPDFNumeric>(numbers->GetItem(i))->GetValue();
  array_ = numbers;
  // Corners may come in either order: [612 792 0 0] gives left 0, right 612, bottom 0, top 792.
  left_ = std::min(v[0], v[2]);
  right_ = std::max(v[0], v[2]);
  bottom_ = std::min(v[1], v[3]);
  top_ = std::max(v[1], v[3]);
}

double TPDFRectangle::Value(int dimension) const {
  switch (dimension) {
    case kLeft: return left_;
    case kTop: return top_;
    case kWidth: return Width();
    case kHeight: return Height();
    case kRight: return right_;
    case kBottom: return bottom_;
    default: return 0;
  }
}

}  // namespace orvane::pdf
