/*
 * Replays a recorded shape onto a canvas. Each command's points are first mapped through the
 * matrix, then passed to the canvas call of its kind.
 */
#include "pdflib/canvas/GenericShape.h"

namespace orvane::pdf {

void ReplayShape(TPDFGenericCanvas& canvas, const TPDFGenericShape& shape, const TPDFMatrix& matrix) {
  double p[6];
  for (const auto& c : shape.Commands) {
    // Kinds 1 and 2 carry one point, kind 3 three and kind 4 two; the others carry none. Only that
    // many Args pairs are transformed, and unknown kinds do nothing.
    const int points = c.Kind == 1 || c.Kind == 2 ? 1 : c.Kind == 3 ? 3 : c.Kind == 4 ? 2 : 0;
    for (int i = 0; i < points; ++i) TransformPoint(matrix, c.Args[2 * i], c.Args[2 * i + 1], p[2 * i], p[2 * i + 1]);
    switch (c.Kind) {
      case 0: canvas.NewPath(); break;
      case 1: canvas.MoveTo(p[0], p[1]); break;
      case 2: canvas.LineTo(p[0], p[1]); break;
      case 3: canvas.CurveTo(p[0], p[1], p[2], p[3], p[4], p[5]); break;
      case 4: canvas.QuadCurveTo(p[0], p[1], p[2], p[3]); break;
      case 5: canvas.ClosePath(); break;
      case 6: canvas.Stroke(); break;
      case 7: canvas.Fill(); break;
      case 8: canvas.FillAndStroke(); break;
      default: break;
    }
  }
}

}  // namespace orvane::pdf
