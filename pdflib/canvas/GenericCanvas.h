#pragma once
// The abstract vector canvas in device pixels on which the page renderer and every glyph
// rasterizer draw. Interpretation is kept apart from what consumes it: the Cairo canvas
// (TPDFPintoro) paints, other canvases may record or measure.
#include <string>

namespace orvane::pdf {

// A picture that can hand itself over as an encoded image file (BMP or PNG bytes).
class TPDFGraphic {
 public:
  virtual ~TPDFGraphic() = default;
  // Appends the encoded picture to out; false when it cannot be encoded.
  virtual bool SaveToImageStream(std::string& out) const = 0;
};

class TPDFGenericCanvas {
 public:
  virtual ~TPDFGenericCanvas() = default;
  virtual void NewPath() = 0;
  virtual void MoveTo(double x, double y) = 0;
  virtual void LineTo(double x, double y) = 0;
  virtual void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) = 0;
  virtual void QuadCurveTo(double x1, double y1, double x2, double y2) = 0;
  virtual void ClosePath() = 0;
  virtual void Stroke() = 0;
  virtual void Fill() = 0;
  virtual void FillAndStroke() = 0;
  // Draws graphic onto the parallelogram of three device points: upper-left (p[0], p[1]),
  // upper-right (p[2], p[3]) and lower-left (p[4], p[5]).
  virtual void DrawGraphic(const TPDFGraphic& graphic, const double points[6]) = 0;
};

}  // namespace orvane::pdf
