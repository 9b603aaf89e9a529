#include "pdflib/fonts/GlyphOutline.h"

#include <vector>

namespace orvane::pdf {
namespace {

struct Point {
  double X, Y;
};

Point Mid(Point a, Point b) { return {(a.X + b.X) / 2, (a.Y + b.Y) / 2}; }

void WalkSimple(const TPDFTTglyfTable& glyph, const TPDFMatrix& m, TGlyphOutlineSink& sink) {
  auto mapped = [&](std::size_t i) {
    const double x = glyph.Points[i].X, y = glyph.Points[i].Y;
    return Point{m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]};
  };
  // One command per point at most, and a move and a close per contour.
  sink.Expect(glyph.Points.size() + 2 * glyph.EndPoints.size());
  auto onCurve = [&](std::size_t i) { return (glyph.Flags[i] & 1) != 0; };
  std::size_t first = 0;
  std::vector<Point> pending;
  for (std::uint16_t end : glyph.EndPoints) {
    const std::size_t last = end;
    if (last < first) continue;
    // A contour starts on the curve. When its first point is off the curve, the start is its
    // last point if that one is on the curve, else the midpoint between the two; the first
    // point then waits as a control point like any other.
    std::size_t from = first;
    std::size_t to = last;
    Point start;
    pending.clear();
    if (onCurve(first)) {
      start = mapped(first);
      from = first + 1;
    } else if (onCurve(last)) {
      start = mapped(last);
      to = last - 1;
    } else {
      start = Mid(mapped(last), mapped(first));
    }
    sink.MoveTo(start.X, start.Y);
    auto flush = [&](Point target) {
      for (std::size_t k = 0; k + 1 < pending.size(); ++k) {
        const Point m2 = Mid(pending[k], pending[k + 1]);
        sink.QuadTo(pending[k].X, pending[k].Y, m2.X, m2.Y);
      }
      sink.QuadTo(pending.back().X, pending.back().Y, target.X, target.Y);
      pending.clear();
    };
    for (std::size_t i = from; i <= to && i <= last; ++i) {
      const Point p = mapped(i);
      if (!onCurve(i)) {
        pending.push_back(p);
      } else if (pending.empty()) {
        sink.LineTo(p.X, p.Y);
      } else {
        flush(p);
      }
    }
    if (!pending.empty()) flush(start);
    sink.ClosePath();
    first = last + 1;
  }
}

void Walk(const TPDFTrueTypeParser& parser, int index, const TPDFMatrix& matrix, TGlyphOutlineSink& sink,
          std::vector<int>& path) {
  const TPDFTTglyfTable glyph = parser.GetGlyph(index);
  if (glyph.NumberOfContours > 0) {
    WalkSimple(glyph, matrix, sink);
    return;
  }
  if (glyph.Components.empty() || static_cast<int>(path.size()) >= kMaxCompositeDepth) return;
  path.push_back(index);
  for (const TPDFTTComponent& c : glyph.Components) {
    bool cycle = false;
    for (int on : path) cycle = cycle || on == c.GlyphIndex;
    if (cycle) continue;
    TPDFMatrix component{c.XScale, c.Scale01, c.Scale10, c.YScale, 0, 0};
    // Arguments that are point numbers (bit value 2 clear) place the component without offset.
    if (c.Flags & 2) {
      component[4] = c.Argument1;
      component[5] = c.Argument2;
    }
    TPDFMatrix placed;
    MultiplyMatrix(placed, component, matrix);
    Walk(parser, c.GlyphIndex, placed, sink, path);
  }
  path.pop_back();
}

}  // namespace

void WalkGlyphOutline(const TPDFTrueTypeParser& parser, int index, const TPDFMatrix& matrix, TGlyphOutlineSink& sink) {
  std::vector<int> path;
  Walk(parser, index, matrix, sink, path);
}

}  // namespace orvane::pdf
