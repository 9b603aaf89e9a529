#pragma once
// Smooth shadings: function-based (type 1), axial (type 2) and radial (type 3) colour
// gradients, read from a shading dictionary and painted onto the canvas in bands no wider than
// one device pixel. Mesh shadings (types 4 to 7) are read as known but paint nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "pdflib/canvas/Matrix.h"
#include "pdflib/color/ColorManager.h"
#include "pdflib/color/ColorSpaces.h"
#include "pdflib/color/PDFFunction.h"

namespace orvane::pdf {

class TPDFDictionary;
class TPDFObject;
class TPDFPintoro;

// The screen colour of one set of colour components of the shading's colour space.
using TPDFShadingColorEvent = std::function<TPDFColorValue(const std::vector<double>& components)>;

class TPDFShading {
 public:
  // Reads shading (a dictionary, or a stream's dictionary) whose colour space has components
  // components (1 to 32). False, and nothing to paint, when an entry the type needs is missing
  // or wrong: no /Coords of the right size, a negative radius, a /Function that does not take
  // the type's inputs to components outputs (one function, or one one-output function per
  // component). Mesh types answer false as well: they are not painted.
  bool Load(TPDFObject* shading, int components, const TPDFResolveEvent& resolve);

  // Paints the loaded shading onto canvas through matrix (shading space to device pixels),
  // within area (x0, y0, x1, y1 in device pixels, the part of the page that can be reached),
  // with color turning components into screen colours, in the canvas's FillOpacity. A
  // function that fails to evaluate ends the painting.
  void Paint(TPDFPintoro& canvas, const TPDFMatrix& matrix, const double area[4], const TPDFShadingColorEvent& color);

  std::int32_t ShadingType = 0;
  bool HasBBox = false;
  double BBox[4] = {0, 0, 0, 0};  // x0, y0, x1, y1 in shading space, ordered

  // Bands per painting at most, whatever the page size: a band count follows the device
  // length of the gradient within the reachable area, and this bound holds it when a
  // degenerate matrix would make that length huge.
  static constexpr int kMaxBands = 1 << 15;

 private:
  // The components at parameter t (types 2 and 3) or at (x, y) (type 1) into out; false when
  // a function fails.
  bool Components(const double* inputs, std::vector<double>& out);
  void PaintAxial(TPDFPintoro& canvas, const TPDFMatrix& matrix, const double area[4], const TPDFShadingColorEvent& color);
  void PaintRadial(TPDFPintoro& canvas, const TPDFMatrix& matrix, const double area[4], const TPDFShadingColorEvent& color);
  void PaintFunctionBased(TPDFPintoro& canvas, const TPDFMatrix& matrix, const double area[4],
                          const TPDFShadingColorEvent& color);

  int components_ = 0;
  int inputs_ = 1;
  std::vector<std::unique_ptr<TPDFFunction>> functions_;  // one, or one per component
  double domain_[4] = {0, 1, 0, 1};
  double coords_[6] = {0, 0, 0, 0, 0, 0};
  bool extend_[2] = {false, false};
  TPDFMatrix functionMatrix_ = kIdentityMatrix;  // type 1: domain space to shading space
  TPDFDoubleArray in_, out_;
};

}  // namespace orvane::pdf
