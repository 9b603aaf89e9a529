/*
 * Composes and applies six-number PDF matrices, and moves a picture's device corners out onto
 * whole pixels when they form an upright rectangle.
 */
#include "pdflib/canvas/Matrix.h"

#include <algorithm>
#include <cmath>

namespace orvane::pdf {

void MultiplyMatrix(TPDFMatrix& result, const TPDFMatrix& m, const TPDFMatrix& n) {
  // The translation of m (m[4], m[5]) passes through n's linear part before n's own translation is
  // added, so m acts first.
  const TPDFMatrix r{m[0] * n[0] + m[1] * n[2],        m[0] * n[1] + m[1] * n[3],
                     m[2] * n[0] + m[3] * n[2],        m[2] * n[1] + m[3] * n[3],
                     m[4] * n[0] + m[5] * n[2] + n[4], m[4] * n[1] + m[5] * n[3] + n[5]};
  result = r;
}

void TransformPoint(const TPDFMatrix& m, double x, double y, double& rx, double& ry) {
  const double nx = m[0] * x + m[2] * y + m[4];
  ry = m[1] * x + m[3] * y + m[5];
  rx = nx;
}

void CoverWholePixels(double points[6]) {
  // Coordinates nearer than this (in pixels) count as the same: rounding in the matrices
  // neither tilts a rectangle nor widens it by a pixel.
  constexpr double kSame = 1e-3;
  for (int i = 0; i < 6; ++i)
    if (!std::isfinite(points[i]) || std::fabs(points[i]) > 1e9) return;
  const double acrossX = points[2] - points[0], acrossY = points[3] - points[1];
  const double downX = points[4] - points[0], downY = points[5] - points[1];
  // Upright means the across edge is level and the down edge vertical, or the picture is turned a
  // quarter so the two swap.
  const bool upright = (std::fabs(acrossY) < kSame && std::fabs(downX) < kSame) ||
                       (std::fabs(acrossX) < kSame && std::fabs(downY) < kSame);
  if (!upright) return;
  double low[2], high[2];
  for (int axis = 0; axis < 2; ++axis) {
    low[axis] = std::min({points[axis], points[2 + axis], points[4 + axis]});
    high[axis] = std::max({points[axis], points[2 + axis], points[4 + axis]});
    if (high[axis] - low[axis] < kSame) return;  // no area: nothing to cover
  }
  for (int axis = 0; axis < 2; ++axis) {
    const double first = std::floor(low[axis] + kSame);
    const double last = std::max(std::ceil(high[axis] - kSame), first + 1);
    for (int corner = 0; corner < 3; ++corner) {
      double& v = points[2 * corner + axis];
      // Each corner goes to whichever edge it is nearer. Example: an x span of 10.4 to 10.6 gives
      // first 10 and last 11. Corners at 10.4 snap to 10 and corners at 10.6 snap to 11, so a
      // sliver covers pixel 10 whole.
      v = v - low[axis] < high[axis] - v ? first : last;
    }
  }
}

}  // namespace orvane::pdf
