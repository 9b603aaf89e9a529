/*
 * Turns glyph outlines into byte coverage masks, keeps them in a size-bounded cache and adds
 * placed masks into a one-byte-per-pixel buffer. TGlyphOutlineRecorder takes canvas path calls,
 * flattens curves into straight segments and closes each figure. Rasterize fills those segments by
 * adding signed cell areas and summing them along each row. TGlyphMaskCache keys masks by font
 * pointer, linear transform, phase and glyph text, and hashes and compares borrowed and stored
 * keys alike. AddGlyphMasks then sums masks at their placements with saturation.
 */
#include "pdflib/canvas/GlyphMasks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace orvane::pdf {

// Clearing broken_ here means a non-finite point spoils only the path it was given in, not later
// ones.
void TGlyphOutlineRecorder::NewPath() {
  lines_.clear();
  figure_ = broken_ = false;
}

void TGlyphOutlineRecorder::CloseFigure() {
  // A closing edge is added only when the figure drew something and the pen is away from its
  // start; the pen always returns to the start.
  if (figure_ && (x_ != startX_ || y_ != startY_)) lines_.push_back({x_, y_, startX_, startY_});
  x_ = startX_;
  y_ = startY_;
  figure_ = false;
}

void TGlyphOutlineRecorder::MoveTo(double x, double y) {
  // A non-finite point is not recorded; it marks the path broken, and Rasterize then refuses it.
  if (!std::isfinite(x) || !std::isfinite(y)) {
    broken_ = true;
    return;
  }
  // Filling closes every figure.
  CloseFigure();
  startX_ = x_ = x;
  startY_ = y_ = y;
}

void TGlyphOutlineRecorder::LineTo(double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) {
    broken_ = true;
    return;
  }
  // Zero-length segments add no edge, but they still mark the figure as drawn.
  if (x != x_ || y != y_) lines_.push_back({x_, y_, x, y});
  x_ = x;
  y_ = y;
  figure_ = true;
}

void TGlyphOutlineRecorder::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  // Pieces enough that the flattened curve strays less than a twentieth of a pixel.
  const double ddx = std::max(std::fabs(x_ - 2 * x1 + x2), std::fabs(x1 - 2 * x2 + x3));
  const double ddy = std::max(std::fabs(y_ - 2 * y1 + y2), std::fabs(y1 - 2 * y2 + y3));
  const double dd = std::hypot(ddx, ddy);
  // Any NaN or infinite control point or current point makes dd non-finite, so this one test
  // covers them along with the end point.
  if (!std::isfinite(dd) || !std::isfinite(x3) || !std::isfinite(y3)) {
    broken_ = true;
    return;
  }
  // Worked example: with dd = 15 pixels, 15 × 0.75 / 0.05 = 225, and its root gives 15 pieces; a
  // straight curve (dd = 0) still gets one piece, and very bent ones stop at 100.
  const int pieces = std::clamp(static_cast<int>(std::ceil(std::sqrt(dd * 0.75 / 0.05))), 1, 100);
  // The start is saved because each LineTo below moves x_ and y_.
  const double x0 = x_, y0 = y_;
  for (int i = 1; i <= pieces; ++i) {
    const double t = static_cast<double>(i) / pieces, u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    LineTo(a * x0 + b * x1 + c * x2 + d * x3, a * y0 + b * y1 + c * y2 + d * y3);
  }
}

void TGlyphOutlineRecorder::QuadCurveTo(double x1, double y1, double x2, double y2) {
  const double cx = x_, cy = y_;
  // The quadratic becomes a cubic whose control points lie two thirds of the way from each end
  // toward the quadratic's control point.
  CurveTo(cx + (x1 - cx) * 2 / 3, cy + (y1 - cy) * 2 / 3, x2 + (x1 - x2) * 2 / 3, y2 + (y1 - y2) * 2 / 3, x2, y2);
}

void TGlyphOutlineRecorder::ClosePath() { CloseFigure(); }

bool TGlyphOutlineRecorder::Rasterize(TGlyphMask& mask, int maxSide) const {
  // A copy lets the still-open figure get its closing edge without changing the recorder, so
  // Rasterize can be called again.
  std::vector<Line> lines = lines_;
  if (figure_ && (x_ != startX_ || y_ != startY_)) lines.push_back({x_, y_, startX_, startY_});
  if (broken_ || lines.empty()) return false;
  double minX = lines[0].x0, maxX = minX, minY = lines[0].y0, maxY = minY;
  for (const Line& l : lines) {
    minX = std::min({minX, l.x0, l.x1});
    maxX = std::max({maxX, l.x0, l.x1});
    minY = std::min({minY, l.y0, l.y1});
    maxY = std::max({maxY, l.y0, l.y1});
  }
  // The negated tests also refuse NaN extents.
  if (!(maxX - minX <= maxSide) || !(maxY - minY <= maxSide)) return false;
  // A small outline drawn far from its origin is no glyph worth a mask.
  if (!(std::fabs(minX) < 1e6 && std::fabs(maxX) < 1e6 && std::fabs(minY) < 1e6 && std::fabs(maxY) < 1e6))
    return false;
  // Worked example: x from 2.3 to 7.6 gives Left 2 and Width 8 − 2 + 2 = 8; y from 1.2 to 4.8
  // gives Top 1 and Height 4.
  mask.Left = static_cast<int>(std::floor(minX));
  mask.Top = static_cast<int>(std::floor(minY));
  // Two spare columns take the area that spills past the rightmost edge.
  mask.Width = static_cast<int>(std::ceil(maxX)) - mask.Left + 2;
  mask.Height = std::max(1, static_cast<int>(std::ceil(maxY)) - mask.Top);
  const auto w = static_cast<std::size_t>(mask.Width);
  std::vector<float> area(w * static_cast<std::size_t>(mask.Height), 0.0f);

  // Each edge adds, in every cell it crosses, its signed share of the cell's area to the right
  // of it; a running sum along a row then gives the winding-weighted coverage of each pixel.
  for (const Line& l : lines) {
    // Horizontal edges add no coverage. Each edge is turned to run downward, and dir keeps its
    // original sense so the winding sign survives.
    double x0 = l.x0 - mask.Left, y0 = l.y0 - mask.Top, x1 = l.x1 - mask.Left, y1 = l.y1 - mask.Top;
    if (y0 == y1) continue;
    double dir = 1;
    if (y0 > y1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
      dir = -1;
    }
    const double dxdy = (x1 - x0) / (y1 - y0);
    double x = x0;
    // Rows are clipped to the mask, and x is advanced to where the edge enters the first row kept.
    const int rowStart = std::max(0, static_cast<int>(std::floor(y0)));
    const int rowEnd = std::min(mask.Height, static_cast<int>(std::ceil(y1)));
    if (y0 < rowStart) x += (rowStart - y0) * dxdy;
    for (int row = rowStart; row < rowEnd; ++row) {
      float* cells = area.data() + static_cast<std::size_t>(row) * w;
      const double dy = std::min(row + 1.0, y1) - std::max(static_cast<double>(row), y0);
      const double xNext = x + dxdy * dy;
      const double d = dy * dir;
      // Clamping to Width − 2 keeps the writes to a cell and the cell after it inside the row.
      const double xa = std::clamp(std::min(x, xNext), 0.0, mask.Width - 2.0);
      const double xb = std::clamp(std::max(x, xNext), 0.0, mask.Width - 2.0);
      const int xaCell = static_cast<int>(std::floor(xa));
      const int xbCell = static_cast<int>(std::ceil(xb));
      // Worked example: an edge from x 3.2 to 3.6 gives mid 0.4, so cell 3 gets 0.6·d and cell 4
      // gets 0.4·d.
      if (xbCell <= xaCell + 1) {
        // Within one cell: the share right of the edge's mean position.
        const double mid = 0.5 * (x + xNext) - xaCell;
        cells[xaCell] += static_cast<float>(d - d * mid);
        cells[xaCell + 1] += static_cast<float>(d * mid);
      } else {
        // Worked example: xa 1.5 and xb 3.5 give s 0.5 and first = last = 0.0625. Cell 2 gets 0.5
        // − 0.0625, cell 3 gets 1 − 0.5 − 0.0625, and cells 1 and 4 get 0.0625 each. The four
        // shares sum to d.
        const double s = 1 / (xb - xa);
        const double xaFrac = xa - xaCell;
        const double first = 0.5 * s * (1 - xaFrac) * (1 - xaFrac);
        const double xbFrac = xb - xbCell + 1;
        const double last = 0.5 * s * xbFrac * xbFrac;
        cells[xaCell] += static_cast<float>(d * first);
        // With only two cells between the ends, the middle one takes whatever first and last
        // leave.
        if (xbCell == xaCell + 2) {
          cells[xaCell + 1] += static_cast<float>(d * (1 - first - last));
        } else {
          const double second = s * (1.5 - xaFrac);
          cells[xaCell + 1] += static_cast<float>(d * (second - first));
          for (int c = xaCell + 2; c < xbCell - 1; ++c) cells[c] += static_cast<float>(d * s);
          const double beforeLast = second + (xbCell - xaCell - 3) * s;
          cells[xbCell - 1] += static_cast<float>(d * (1 - beforeLast - last));
        }
        cells[xbCell] += static_cast<float>(d * last);
      }
      x = xNext;
    }
  }
  // The running sum is the signed winding coverage. Taking its absolute value and capping it at 1
  // fills by the non-zero rule; a sum of 0.5 becomes 128.
  mask.Coverage.assign(area.size(), 0);
  for (int row = 0; row < mask.Height; ++row) {
    const float* cells = area.data() + static_cast<std::size_t>(row) * w;
    std::uint8_t* out = mask.Coverage.data() + static_cast<std::size_t>(row) * w;
    float sum = 0;
    for (std::size_t c = 0; c < w; ++c) {
      sum += cells[c];
      const float cover = std::min(1.0f, std::fabs(sum));
      out[c] = static_cast<std::uint8_t>(cover * 255 + 0.5f);
    }
  }
  return true;
}

// This hashes the same fields Equal compares, so a borrowed Key and its stored copy land in the
// same bucket.
std::size_t TGlyphMaskCache::Hash::operator()(const Key& k) const {
  std::size_t h = std::hash<std::string_view>()(k.Glyph);
  auto mix = [&h](std::size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
  mix(std::hash<const void*>()(k.Font));
  for (double v : k.Linear) mix(std::hash<double>()(v));
  mix(k.Phase);
  return h;
}

// Transparent Hash and Equal let Find look up with a borrowed Key, so no glyph string has to be
// built for a lookup.
std::size_t TGlyphMaskCache::Hash::operator()(const StoredKey& k) const { return (*this)(Equal::View(k)); }

// The view borrows k's string, so it is valid only while k lives.
TGlyphMaskCache::Key TGlyphMaskCache::Equal::View(const StoredKey& k) {
  Key key;
  key.Font = k.Font;
  std::copy(k.Linear, k.Linear + 4, key.Linear);
  key.Phase = k.Phase;
  key.Glyph = k.Glyph;
  return key;
}

bool TGlyphMaskCache::Equal::operator()(const Key& a, const Key& b) const {
  return a.Font == b.Font && a.Phase == b.Phase && std::equal(a.Linear, a.Linear + 4, b.Linear) && a.Glyph == b.Glyph;
}

const TGlyphMask* TGlyphMaskCache::Find(const Key& key) const {
  const auto found = masks_.find(key);
  return found == masks_.end() ? nullptr : &found->second;
}

// After the clear, the new mask is stored even if it alone exceeds the bound. bytes_ grows only
// when the key is new.
const TGlyphMask* TGlyphMaskCache::Store(const Key& key, TGlyphMask mask) {
  const std::size_t size = EntryBytes(key, mask);
  if (Evicts(key, mask)) {
    masks_.clear();
    bytes_ = 0;
  }
  // The stored key owns a copy of the glyph text, so the map never keeps the caller's string_view.
  StoredKey stored{key.Font, {key.Linear[0], key.Linear[1], key.Linear[2], key.Linear[3]}, key.Phase,
                   std::string(key.Glyph)};
  const auto [at, added] = masks_.insert_or_assign(std::move(stored), std::move(mask));
  if (added) bytes_ += size;
  return &at->second;
}

void AddGlyphMasks(const std::vector<TPlacedGlyphMask>& placed, int left, int top, std::uint8_t* pixels,
                   std::size_t stride) {
  for (const TPlacedGlyphMask& p : placed) {
    const TGlyphMask& m = *p.Mask;
    // Worked example: a glyph placed at X 100 with mask Left −1 in a buffer starting at left 90
    // lands at column 9; nothing here checks the buffer's bounds.
    const int x0 = p.X + m.Left - left, y0 = p.Y + m.Top - top;
    for (int row = 0; row < m.Height; ++row) {
      std::uint8_t* out = pixels + static_cast<std::size_t>(y0 + row) * stride + x0;
      const std::uint8_t* in = m.Coverage.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(m.Width);
      for (int c = 0; c < m.Width; ++c) {
        // Overlapping glyphs add, and the sum stops at 255: 200 + 100 gives 255.
        const unsigned sum = out[c] + in[c];
        out[c] = static_cast<std::uint8_t>(sum > 255 ? 255 : sum);
      }
    }
  }
}

}  // namespace orvane::pdf
