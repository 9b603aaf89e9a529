#include "pdflib/canvas/Matrix.h"

namespace orvane::pdf {

void MultiplyMatrix(TPDFMatrix& result, const TPDFMatrix& m, const TPDFMatrix& n) {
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

}  // namespace orvane::pdf
