#pragma once
// A canvas that keeps every path command it is given, for tests of what rasterizers draw.
#include <string>
#include <vector>

#include "pdflib/canvas/GenericCanvas.h"

namespace orvane::pdf::test {

struct CanvasCommand {
  char Kind;  // 'M' move, 'L' line, 'C' curve, 'Q' quadratic, 'Z' close
  std::vector<double> Args;
};

class RecordingCanvas : public TPDFGenericCanvas {
 public:
  void NewPath() override {}
  void MoveTo(double x, double y) override { Commands.push_back({'M', {x, y}}); }
  void LineTo(double x, double y) override { Commands.push_back({'L', {x, y}}); }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
    Commands.push_back({'C', {x1, y1, x2, y2, x3, y3}});
  }
  void QuadCurveTo(double x1, double y1, double x2, double y2) override { Commands.push_back({'Q', {x1, y1, x2, y2}}); }
  void ClosePath() override { Commands.push_back({'Z', {}}); }
  void Stroke() override {}
  void Fill() override {}
  void FillAndStroke() override {}
  void DrawGraphic(const TPDFGraphic&, const double*) override {}

  // The commands as text, e.g. "M 0 0 L 10 0 Z", numbers rounded to 1/1000.
  std::string Text() const;
  // Smallest and largest x and y of every point given.
  void Bounds(double& x0, double& y0, double& x1, double& y1) const;
  std::vector<CanvasCommand> Commands;
};

}  // namespace orvane::pdf::test
