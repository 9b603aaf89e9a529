#pragma once
// Walks the outline of a TrueType glyph: contours of lines and quadratic arcs, composite glyphs
// resolved through their component matrices.
#include <cstddef>

#include "pdflib/canvas/Matrix.h"
#include "pdflib/fonts/TrueTypeParser.h"

namespace orvane::pdf {

// Receives one outline; points are already mapped through the walk's matrix.
class TGlyphOutlineSink {
 public:
  virtual ~TGlyphOutlineSink() = default;
  virtual void MoveTo(double x, double y) = 0;
  virtual void LineTo(double x, double y) = 0;
  virtual void QuadTo(double cx, double cy, double x, double y) = 0;
  virtual void ClosePath() = 0;
  // At most this many more commands follow for the next contours; a sink may make room.
  virtual void Expect(std::size_t commands) { (void)commands; }
};

// Composite glyphs inside composite glyphs are followed this deep; a component naming a glyph
// already being drawn is skipped.
constexpr int kMaxCompositeDepth = 8;

// Sends the outline of glyph index of parser, font units mapped through matrix, to sink. An
// index outside the font, or an empty glyph, sends nothing.
void WalkGlyphOutline(const TPDFTrueTypeParser& parser, int index, const TPDFMatrix& matrix, TGlyphOutlineSink& sink);

}  // namespace orvane::pdf
