#pragma once
// A path recorded once and replayed through any matrix onto any canvas; glyph rasterizers keep
// one per glyph.
#include <cstdint>
#include <vector>

#include "pdflib/canvas/GenericCanvas.h"
#include "pdflib/canvas/Matrix.h"

namespace orvane::pdf {

struct TPDFShapeCommand {
  // 0 new path, 1 move, 2 line, 3 curve, 4 quadratic, 5 close, 6 stroke, 7 fill, 8 both.
  std::uint8_t Kind = 0;
  double Args[6] = {0, 0, 0, 0, 0, 0};
};

class TPDFGenericShape {
 public:
  void MoveTo(double x, double y) { Commands.push_back({1, {x, y}}); }
  void LineTo(double x, double y) { Commands.push_back({2, {x, y}}); }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    Commands.push_back({3, {x1, y1, x2, y2, x3, y3}});
  }
  void QuadCurveTo(double x1, double y1, double x2, double y2) { Commands.push_back({4, {x1, y1, x2, y2}}); }
  void ClosePath() { Commands.push_back({5, {}}); }
  std::vector<TPDFShapeCommand> Commands;
};

// Sends every command of shape, in order, to the canvas operation of its kind, points through
// matrix.
void ReplayShape(TPDFGenericCanvas& canvas, const TPDFGenericShape& shape, const TPDFMatrix& matrix);

}  // namespace orvane::pdf
