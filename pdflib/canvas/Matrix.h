#pragma once
// Matrices of six doubles (a, b, c, d, e, f) in the PDF convention: a point (x, y) maps to
// (a·x + c·y + e, b·x + d·y + f); M1 followed by M2 is M1 × M2.
#include <array>

namespace orvane::pdf {

using TPDFMatrix = std::array<double, 6>;

inline constexpr TPDFMatrix kIdentityMatrix{1, 0, 0, 1, 0, 0};

// result := m × n (m applied first). Every input is read before result is written, so result
// may be m or n.
void MultiplyMatrix(TPDFMatrix& result, const TPDFMatrix& m, const TPDFMatrix& n);
// (x, y) through m into (rx, ry).
void TransformPoint(const TPDFMatrix& m, double x, double y, double& rx, double& ry);
// points: where a picture's top-left, top-right and bottom-left corners land, in device pixels.
// When they make an upright rectangle, moves its edges out to the whole pixels it touches, so
// that a picture thinner than a pixel still covers one fully; any other shape is left as it is.
void CoverWholePixels(double points[6]);

}  // namespace orvane::pdf
