#pragma once
// A page box (/MediaBox, /CropBox, ...) seen as a rectangle: a view of a four-number array,
// with its corners ordered so that left <= right and bottom <= top.
#include "pdflib/objects/PDFObject.h"

namespace orvane::pdf {

class TPDFRectangle {
 public:
  // Dimensions answered by Value.
  static constexpr int kLeft = 0, kTop = 1, kWidth = 2, kHeight = 3, kRight = 4, kBottom = 5;

  // array is not owned; a value that is not an array of four numbers gives an invalid
  // rectangle, all of whose values are 0.
  explicit TPDFRectangle(TPDFObject* array);

  bool IsValid() const { return array_ != nullptr; }
  // The array viewed, or nullptr when it was not four numbers.
  TPDFArray* GetArray() const { return array_; }
  // kLeft .. kBottom; 0 for other dimensions and for an invalid rectangle.
  double Value(int dimension) const;
  double Left() const { return left_; }
  double Bottom() const { return bottom_; }
  double Right() const { return right_; }
  double Top() const { return top_; }
  double Width() const { return right_ - left_; }
  double Height() const { return top_ - bottom_; }

 private:
  TPDFArray* array_ = nullptr;
  double left_ = 0, bottom_ = 0, right_ = 0, top_ = 0;
};

}  // namespace orvane::pdf
