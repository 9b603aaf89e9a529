#include "pdflib/content/Shading.h"

#include <algorithm>
#include <cmath>

#include "pdflib/base/WorkCancellation.h"
#include "pdflib/canvas/Pintoro.h"
#include "pdflib/image/Bitmap.h"
#include "pdflib/objects/PDFObject.h"

namespace orvane::pdf {

namespace {

struct Point {
  double x, y;
};

bool Invert(const TPDFMatrix& m, TPDFMatrix& inverse) {
  const double det = m[0] * m[3] - m[1] * m[2];
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
  inverse = {m[3] / det, -m[1] / det, -m[2] / det, m[0] / det, (m[2] * m[5] - m[3] * m[4]) / det,
             (m[1] * m[4] - m[0] * m[5]) / det};
  for (double v : inverse)
    if (!std::isfinite(v)) return false;
  return true;
}

// The corners of the device area in the space that matrix maps onto the device.
bool AreaCorners(const TPDFMatrix& matrix, const double area[4], Point corners[4]) {
  TPDFMatrix inverse;
  if (!Invert(matrix, inverse)) return false;
  const double xs[4] = {area[0], area[2], area[2], area[0]}, ys[4] = {area[1], area[1], area[3], area[3]};
  for (int i = 0; i < 4; ++i) TransformPoint(inverse, xs[i], ys[i], corners[i].x, corners[i].y);
  return true;
}

// The device length of the vector (dx, dy) of the space matrix maps from.
double DeviceLength(const TPDFMatrix& m, double dx, double dy) { return std::hypot(m[0] * dx + m[2] * dy, m[1] * dx + m[3] * dy); }

// The largest factor by which matrix stretches any length.
double LargestStretch(const TPDFMatrix& m) {
  const double a = m[0] * m[0] + m[1] * m[1], b = m[0] * m[2] + m[1] * m[3], d = m[2] * m[2] + m[3] * m[3];
  return std::sqrt((a + d) / 2 + std::sqrt((a - d) * (a - d) / 4 + b * b));
}

int BandCount(double deviceLength) {
  if (!(deviceLength >= 1)) return 1;
  return static_cast<int>(std::min(std::ceil(deviceLength), static_cast<double>(TPDFShading::kMaxBands)));
}

void AddPolygon(TPDFPintoro& canvas, const TPDFMatrix& m, const Point* points, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    double x, y;
    TransformPoint(m, points[i].x, points[i].y, x, y);
    if (i == 0) {
      canvas.MoveTo(x, y);
    } else {
      canvas.LineTo(x, y);
    }
  }
  canvas.ClosePath();
}

void FillPolygon(TPDFPintoro& canvas, const TPDFMatrix& m, const Point* points, std::size_t count) {
  canvas.NewPath();
  AddPolygon(canvas, m, points, count);
  canvas.Fill();
}

// A circle of the space m maps from, as four cubic arcs (exact enough, and affine maps keep
// them arcs of the mapped ellipse).
void AddCircle(TPDFPintoro& canvas, const TPDFMatrix& m, double cx, double cy, double r) {
  constexpr double k = 0.5522847498307936;
  const double pts[13][2] = {{cx + r, cy},         {cx + r, cy + k * r}, {cx + k * r, cy + r}, {cx, cy + r},
                             {cx - k * r, cy + r}, {cx - r, cy + k * r}, {cx - r, cy},         {cx - r, cy - k * r},
                             {cx - k * r, cy - r}, {cx, cy - r},         {cx + k * r, cy - r}, {cx + r, cy - k * r},
                             {cx + r, cy}};
  double d[13][2];
  for (int i = 0; i < 13; ++i) TransformPoint(m, pts[i][0], pts[i][1], d[i][0], d[i][1]);
  canvas.MoveTo(d[0][0], d[0][1]);
  for (int i = 1; i < 13; i += 3) canvas.CurveTo(d[i][0], d[i][1], d[i + 1][0], d[i + 1][1], d[i + 2][0], d[i + 2][1]);
  canvas.ClosePath();
}

double Cross(const Point& o, const Point& a, const Point& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// The convex hull of points, counter-clockwise.
std::vector<Point> ConvexHull(std::vector<Point> points) {
  std::sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  std::vector<Point> hull(2 * points.size());
  std::size_t k = 0;
  for (const Point& p : points) {
    while (k >= 2 && Cross(hull[k - 2], hull[k - 1], p) <= 0) --k;
    hull[k++] = p;
  }
  for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
    hull[k++] = points[i];
  }
  hull.resize(k > 1 ? k - 1 : k);
  return hull;
}

// Numbers of an array object (references resolved); false when it is no array of exactly
// count finite numbers.
bool ReadNumbers(TPDFObject* object, const TPDFResolveEvent& resolve, int count, double* out) {
  auto resolved = [&](TPDFObject* o) { return PDFCast<TPDFIndRef>(o) && resolve ? resolve(o) : o; };
  auto* array = PDFCast<TPDFArray>(resolved(object));
  if (!array || array->GetCount() != count) return false;
  for (int i = 0; i < count; ++i) {
    auto* n = PDFCast<TPDFNumeric>(resolved(array->GetItem(i)));
    if (!n || !std::isfinite(n->Number)) return false;
    out[i] = n->Number;
  }
  return true;
}

}  // namespace

bool TPDFShading::Load(TPDFObject* shading, int components, const TPDFResolveEvent& resolve) {
  functions_.clear();
  auto resolved = [&](TPDFObject* o) { return PDFCast<TPDFIndRef>(o) && resolve ? resolve(o) : o; };
  TPDFObject* object = resolved(shading);
  auto* dictionary = PDFCast<TPDFDictionary>(object);
  if (auto* stream = PDFCast<TPDFStream>(object)) dictionary = stream->GetDictionary();
  if (!dictionary || components < 1 || components > 32) return false;
  auto* type = PDFCast<TPDFNumeric>(resolved(dictionary->GetValue("ShadingType", false)));
  ShadingType = type && std::isfinite(type->Number) ? static_cast<std::int32_t>(type->GetIntValue()) : 0;
  if (ShadingType < 1 || ShadingType > 3) return false;
  components_ = components;
  inputs_ = ShadingType == 1 ? 2 : 1;

  double box[4];
  HasBBox = ReadNumbers(dictionary->GetValue("BBox", false), resolve, 4, box);
  if (HasBBox) {
    BBox[0] = std::min(box[0], box[2]), BBox[2] = std::max(box[0], box[2]);
    BBox[1] = std::min(box[1], box[3]), BBox[3] = std::max(box[1], box[3]);
  }
  TPDFObject* domain = dictionary->GetValue("Domain", false);
  if (ShadingType == 1) {
    if (domain && !ReadNumbers(domain, resolve, 4, domain_)) return false;
    if (!domain) domain_[0] = 0, domain_[1] = 1, domain_[2] = 0, domain_[3] = 1;
    double m[6];
    TPDFObject* matrix = dictionary->GetValue("Matrix", false);
    if (matrix && !ReadNumbers(matrix, resolve, 6, m)) return false;
    functionMatrix_ = matrix ? TPDFMatrix{m[0], m[1], m[2], m[3], m[4], m[5]} : kIdentityMatrix;
  } else {
    if (domain && !ReadNumbers(domain, resolve, 2, domain_)) return false;
    if (!domain) domain_[0] = 0, domain_[1] = 1;
    if (!ReadNumbers(dictionary->GetValue("Coords", false), resolve, ShadingType == 2 ? 4 : 6, coords_)) return false;
    if (ShadingType == 3 && (coords_[2] < 0 || coords_[5] < 0)) return false;
    extend_[0] = extend_[1] = false;
    if (auto* extend = PDFCast<TPDFArray>(resolved(dictionary->GetValue("Extend", false))); extend && extend->GetCount() == 2) {
      for (int i = 0; i < 2; ++i)
        if (auto* b = PDFCast<TPDFBoolean>(resolved(extend->GetItem(i)))) extend_[i] = b->BoolValue;
    }
  }

  // One function with inputs_ inputs and components outputs, or one single-output function
  // per component. A trial evaluation at the start of the domain proves the output count.
  TPDFObject* function = resolved(dictionary->GetValue("Function", false));
  const bool perComponent = PDFCast<TPDFArray>(function) != nullptr;
  try {
    if (auto* array = PDFCast<TPDFArray>(function)) {
      if (array->GetCount() != components) return false;
      for (int i = 0; i < components; ++i) functions_.push_back(CreatePDFFunction(resolved(array->GetItem(i))));
    } else {
      functions_.push_back(CreatePDFFunction(function));
    }
    for (auto& f : functions_) {
      if (!f || f->M != inputs_) return false;
      in_.assign(domain_, domain_ + inputs_);
      if (inputs_ == 2) in_[1] = domain_[2];
      f->Evaluate(in_, out_);
      if (static_cast<int>(out_.size()) != (perComponent ? 1 : components)) return false;
    }
  } catch (const std::exception&) {
    functions_.clear();
    return false;
  }
  return true;
}

bool TPDFShading::Components(const double* inputs, std::vector<double>& out) {
  out.resize(static_cast<std::size_t>(components_));
  try {
    for (std::size_t i = 0; i < functions_.size(); ++i) {
      in_.assign(inputs, inputs + inputs_);
      functions_[i]->Evaluate(in_, out_);
      if (functions_.size() == 1) {
        if (out_.size() != out.size()) return false;
        std::copy(out_.begin(), out_.end(), out.begin());
      } else {
        if (out_.empty()) return false;
        out[i] = out_[0];
      }
    }
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

void TPDFShading::Paint(TPDFPintoro& canvas, const TPDFMatrix& matrix, const double area[4],
                        const TPDFShadingColorEvent& color) {
  if (functions_.empty() || !(area[2] > area[0] && area[3] > area[1])) return;
  for (double v : matrix)
    if (!std::isfinite(v)) return;
  canvas.SetSmoothEdges(false);
  if (ShadingType == 1) PaintFunctionBased(canvas, matrix, area, color);
  if (ShadingType == 2) PaintAxial(canvas, matrix, area, color);
  if (ShadingType == 3) PaintRadial(canvas, matrix, area, color);
  canvas.SetSmoothEdges(true);
}

void TPDFShading::PaintAxial(TPDFPintoro& canvas, const TPDFMatrix& m, const double area[4],
                             const TPDFShadingColorEvent& color) {
  const double x0 = coords_[0], y0 = coords_[1], dx = coords_[2] - x0, dy = coords_[3] - y0;
  const double length2 = dx * dx + dy * dy;
  Point corners[4];
  if (!(length2 > 0) || !std::isfinite(length2) || !AreaCorners(m, area, corners)) return;
  // Each reachable corner as s along the axis (0 at the start, 1 at the end) and w across it.
  const double length = std::sqrt(length2);
  double sMin = INFINITY, sMax = -INFINITY, wMin = INFINITY, wMax = -INFINITY;
  for (const Point& p : corners) {
    const double s = ((p.x - x0) * dx + (p.y - y0) * dy) / length2;
    const double w = ((p.y - y0) * dx - (p.x - x0) * dy) / length;
    sMin = std::min(sMin, s), sMax = std::max(sMax, s), wMin = std::min(wMin, w), wMax = std::max(wMax, w);
  }
  const double from = extend_[0] ? sMin : std::max(sMin, 0.0), to = extend_[1] ? sMax : std::min(sMax, 1.0);
  if (!(from < to)) return;
  const double nx = -dy / length, ny = dx / length;  // across the axis
  auto band = [&](double s0, double s1, TPDFColorValue c) {
    canvas.FillColor = c;
    const Point q[4] = {{x0 + s0 * dx + wMin * nx, y0 + s0 * dy + wMin * ny},
                        {x0 + s1 * dx + wMin * nx, y0 + s1 * dy + wMin * ny},
                        {x0 + s1 * dx + wMax * nx, y0 + s1 * dy + wMax * ny},
                        {x0 + s0 * dx + wMax * nx, y0 + s0 * dy + wMax * ny}};
    FillPolygon(canvas, m, q, 4);
  };
  canvas.SetFillMode(1);
  const double t0 = domain_[0], t1 = domain_[1];
  std::vector<double> components;
  // Beyond the ends the colour is that of the end: one band each.
  if (from < 0) {
    if (!Components(&t0, components)) return;
    band(from, 0, color(components));
  }
  const double inFrom = std::max(from, 0.0), inTo = std::min(to, 1.0);
  if (inFrom < inTo) {
    const int n = BandCount((inTo - inFrom) * DeviceLength(m, dx, dy));
    const double step = (inTo - inFrom) / n;
    // Neighbouring bands of one colour are painted as one.
    double runStart = inFrom;
    TPDFColorValue runColor = 0;
    for (int i = 0; i < n; ++i) {
      TWorkCancellation::Check();
      const double s = inFrom + (i + 0.5) * step;
      const double t = t0 + s * (t1 - t0);
      if (!Components(&t, components)) return;
      const TPDFColorValue c = color(components);
      if (i > 0 && c != runColor) {
        band(runStart, inFrom + i * step, runColor);
        runStart = inFrom + i * step;
      }
      runColor = c;
    }
    band(runStart, inTo, runColor);
  }
  if (to > 1) {
    if (!Components(&t1, components)) return;
    band(1, to, color(components));
  }
}

void TPDFShading::PaintRadial(TPDFPintoro& canvas, const TPDFMatrix& m, const double area[4],
                              const TPDFShadingColorEvent& color) {
  const double cx0 = coords_[0], cy0 = coords_[1], r0 = coords_[2];
  const double dcx = coords_[3] - cx0, dcy = coords_[4] - cy0, dr = coords_[5] - r0;
  const double centreShift = std::hypot(dcx, dcy);
  Point corners[4];
  if (!(centreShift > 0 || dr != 0) || !AreaCorners(m, area, corners)) return;
  auto cx = [&](double s) { return cx0 + s * dcx; };
  auto cy = [&](double s) { return cy0 + s * dcy; };
  auto r = [&](double s) { return std::max(0.0, r0 + s * dr); };
  // The circle at s either holds every reachable corner, or lies outside them all and moves
  // further away as s goes on: beyond it nothing reachable changes.
  Point middle{0, 0};
  for (const Point& p : corners) middle.x += p.x / 4, middle.y += p.y / 4;
  double reach = 0;
  for (const Point& p : corners) reach = std::max(reach, std::hypot(p.x - middle.x, p.y - middle.y));
  auto gap = [&](double s) { return std::hypot(cx(s) - middle.x, cy(s) - middle.y) - r(s) - reach; };
  auto settled = [&](double s, double direction) {
    bool covers = true;
    for (const Point& p : corners) covers = covers && std::hypot(p.x - cx(s), p.y - cy(s)) <= r(s);
    return covers || (gap(s) > 0 && gap(s + direction) > gap(s));
  };
  // Where an extension ends: the radius reaches 0, or the circles have settled.
  auto extensionEnd = [&](double start, double direction) {
    if (dr * direction < 0) return start + direction * (start == 0 ? r0 : r(1)) / std::fabs(dr);
    double step = 1;
    for (int i = 0; i < 64 && !settled(start + direction * step, direction * step); ++i) step *= 2;
    return start + direction * step;
  };
  const double stretch = LargestStretch(m);
  // The circles between s0 and s1 pass over the convex hull of the two end circles, except
  // where the ends overlap: a point inside both lies inside every circle between them. When
  // one end circle holds the other, that is the ring between them; a band no wider than a
  // pixel is taken as that ring too.
  const bool nested = centreShift <= std::fabs(dr);
  auto sweep = [&](double s0, double s1, TPDFColorValue c, bool thin) {
    canvas.FillColor = c;
    canvas.SetFillMode(2);
    if (nested || thin) {
      canvas.NewPath();
      AddCircle(canvas, m, cx(s0), cy(s0), r(s0));
      AddCircle(canvas, m, cx(s1), cy(s1), r(s1));
      canvas.Fill();
      return;
    }
    std::vector<Point> points;
    for (const double s : {s0, s1}) {
      const double rs = r(s);
      const int k = static_cast<int>(std::clamp(std::ceil(M_PI * std::sqrt(std::max(rs * stretch, 1.0) / 0.2)), 16.0, 2048.0));
      for (int i = 0; i < k; ++i)
        points.push_back({cx(s) + rs * std::cos(2 * M_PI * i / k), cy(s) + rs * std::sin(2 * M_PI * i / k)});
    }
    const std::vector<Point> hull = ConvexHull(std::move(points));
    // The hull outside one end, then outside the other: together, outside their overlap.
    for (const double s : {s0, s1}) {
      canvas.NewPath();
      AddPolygon(canvas, m, hull.data(), hull.size());
      AddCircle(canvas, m, cx(s), cy(s), r(s));
      canvas.Fill();
    }
  };
  const double t0 = domain_[0], t1 = domain_[1];
  std::vector<double> components;
  // Circles of larger s are painted over those of smaller s.
  if (extend_[0]) {
    if (!Components(&t0, components)) return;
    sweep(extensionEnd(0, -1), 0, color(components), false);
  }
  // Bands of one colour are joined only when the circles nest: between circles that do not,
  // a band must stay thin for its two circles to stand for the ones between them.
  const int n = BandCount((centreShift + std::fabs(dr)) * stretch);
  double runStart = 0;
  TPDFColorValue runColor = 0;
  for (int i = 0; i < n; ++i) {
    TWorkCancellation::Check();
    const double s = (i + 0.5) / n;
    const double t = t0 + s * (t1 - t0);
    if (!Components(&t, components)) return;
    const TPDFColorValue c = color(components);
    if (i > 0 && (c != runColor || !nested)) {
      sweep(runStart, static_cast<double>(i) / n, runColor, true);
      runStart = static_cast<double>(i) / n;
    }
    runColor = c;
  }
  sweep(runStart, 1, runColor, true);
  if (extend_[1]) {
    if (!Components(&t1, components)) return;
    sweep(1, extensionEnd(1, 1), color(components), false);
  }
}

void TPDFShading::PaintFunctionBased(TPDFPintoro& canvas, const TPDFMatrix& m, const double area[4],
                                     const TPDFShadingColorEvent& color) {
  // Domain space to device, and the part of the domain that reaches the area.
  TPDFMatrix toDevice;
  MultiplyMatrix(toDevice, functionMatrix_, m);
  Point corners[4];
  if (!AreaCorners(toDevice, area, corners)) return;
  double x0 = std::min(domain_[0], domain_[1]), x1 = std::max(domain_[0], domain_[1]);
  double y0 = std::min(domain_[2], domain_[3]), y1 = std::max(domain_[2], domain_[3]);
  double ax0 = INFINITY, ax1 = -INFINITY, ay0 = INFINITY, ay1 = -INFINITY;
  for (const Point& p : corners) ax0 = std::min(ax0, p.x), ax1 = std::max(ax1, p.x), ay0 = std::min(ay0, p.y), ay1 = std::max(ay1, p.y);
  x0 = std::max(x0, ax0), x1 = std::min(x1, ax1), y0 = std::max(y0, ay0), y1 = std::min(y1, ay1);
  if (!(x0 < x1 && y0 < y1)) return;
  // One sample per device pixel or less, as a picture drawn over the domain part.
  int columns = BandCount(DeviceLength(toDevice, x1 - x0, 0));
  int rows = BandCount(DeviceLength(toDevice, 0, y1 - y0));
  // A slanted domain can span far more samples than the area has pixels: then the samples
  // grow past a pixel, so that their count stays within a few times the area's pixels.
  const double limit = std::max(4 * (area[2] - area[0]) * (area[3] - area[1]), 65536.0);
  if (const double samples = static_cast<double>(columns) * rows; samples > limit) {
    const double shrink = std::sqrt(limit / samples);
    columns = std::max(1, static_cast<int>(columns * shrink));
    rows = std::max(1, static_cast<int>(rows * shrink));
  }
  TBitmap picture(columns, rows, TPixelFormat::pf24bit);
  std::vector<double> components;
  for (int row = 0; row < rows; ++row) {
    // Each sample may run a long function: a page called off stops between rows.
    TWorkCancellation::Check();
    std::uint8_t* line = picture.ScanLine(row);
    // Row 0 is the picture's top, which is drawn at the domain's y1 edge.
    const double y = y1 - (row + 0.5) * (y1 - y0) / rows;
    for (int column = 0; column < columns; ++column) {
      const double xy[2] = {x0 + (column + 0.5) * (x1 - x0) / columns, y};
      if (!Components(xy, components)) return;
      const TPDFColorValue c = color(components);
      line[3 * column] = c >> 16 & 0xFF, line[3 * column + 1] = c >> 8 & 0xFF, line[3 * column + 2] = c & 0xFF;
    }
  }
  double points[6];
  TransformPoint(toDevice, x0, y1, points[0], points[1]);
  TransformPoint(toDevice, x1, y1, points[2], points[3]);
  TransformPoint(toDevice, x0, y0, points[4], points[5]);
  canvas.DrawBitmapMatrix(picture, points);
}

}  // namespace orvane::pdf
