/*
 * Turns the recorded path commands into comparable text and into a bounding box over every
 * coordinate pair.
 */
#include "RecordingCanvas.h"

#include <cmath>
#include <limits>
#include <sstream>

namespace orvane::pdf::test {

std::string RecordingCanvas::Text() const {
  std::ostringstream out;
  for (std::size_t i = 0; i < Commands.size(); ++i) {
    if (i) out << ' ';
    out << Commands[i].Kind;
    // Rounding to thousandths hides floating-point noise, e.g. 1.23456 prints as 1.235.
    for (double a : Commands[i].Args) out << ' ' << std::round(a * 1000) / 1000;
  }
  return out.str();
}

// With no points, x0 and y0 stay at the largest double and x1 and y1 at the lowest, so x0 > x1;
// 'Z' gives no pair.
void RecordingCanvas::Bounds(double& x0, double& y0, double& x1, double& y1) const {
  x0 = y0 = std::numeric_limits<double>::max();
  x1 = y1 = std::numeric_limits<double>::lowest();
  for (const auto& c : Commands)
    for (std::size_t i = 0; i + 1 < c.Args.size(); i += 2) {
      x0 = std::min(x0, c.Args[i]);
      x1 = std::max(x1, c.Args[i]);
      y0 = std::min(y0, c.Args[i + 1]);
      y1 = std::max(y1, c.Args[i + 1]);
    }
}

}  // namespace orvane::pdf::test
