/*
 * Turns glyph strings into outlines drawn on a canvas, for TrueType fonts. TPDFTrueTypeRasterizer2
 * first resolves a string to a glyph index through a chain of lookups: a "GID:" number, the
 * symbolic cmaps, the Unicode cmap, the Mac cmap, then post-table names. It walks that glyph's
 * outline once into a shape scaled to a 1000-unit em, caches the shape by string, and replays it
 * under the placement matrix on each draw. LoadInstalledFont loads the parser and empties the
 * cache, so it must run before an installed font is drawn. TPDFSimpleTrueTypeRasterizer asks the
 * outline converter for a character's contours on every call and sends them straight to the
 * canvas.
 */
#include "pdflib/fonts/TrueTypeRasterizer.h"

#include <charconv>
#include <cmath>

#include "pdflib/data/StandardFontData.h"
#include "pdflib/fonts/FontSource.h"
#include "pdflib/fonts/GlyphOutline.h"

namespace orvane::pdf {

// Returns the decimal number after a four-character prefix such as "GID:" or "CID:", without
// checking the prefix. "GID:42" gives 42, "GID:" and "GID:x" give 0, and "GID:7a" gives 7 because
// from_chars stops at the first non-digit. A leading '-' parses, so "CID:-3" gives -3, and an
// overflowing number gives 0.
int GlyphStringNumber(std::string_view glyph) {
  if (glyph.size() <= 4) return 0;
  int value = 0;
  const char* begin = glyph.data() + 4;
  const auto result = std::from_chars(begin, glyph.data() + glyph.size(), value);
  return result.ec == std::errc() ? value : 0;
}

namespace {

// Records each outline command from WalkGlyphOutline into the cached shape, so that the outline is
// built once and replayed later. Expect reserves room for the announced commands beforehand.
class ShapeSink : public TGlyphOutlineSink {
 public:
  explicit ShapeSink(TPDFGenericShape& shape) : shape_(shape) {}
  void MoveTo(double x, double y) override { shape_.MoveTo(x, y); }
  void LineTo(double x, double y) override { shape_.LineTo(x, y); }
  void QuadTo(double cx, double cy, double x, double y) override { shape_.QuadCurveTo(cx, cy, x, y); }
  void ClosePath() override { shape_.ClosePath(); }
  void Expect(std::size_t commands) override { shape_.Commands.reserve(shape_.Commands.size() + commands); }

 private:
  TPDFGenericShape& shape_;
};


// The Unicode value of a glyph name: the glyph list's, or the first of a "uniXXXX" or "uXXXX"
// name, which fonts and documents use for characters the list does not name.
int NameUnicode(std::string_view g) {
  if (const int unicode = GlyphNameToUnicode(g)) return unicode;
  const std::u32string values = UnicodeValuesOfGlyphName(g);
  return values.empty() ? 0 : static_cast<int>(values.front());
}

}  // namespace

// Tries the lookups in order and keeps the first nonzero index. Glyph 0 also serves as the
// not-found result, so a lookup that lands on glyph 0 lets the next one try.
int TPDFTrueTypeRasterizer2::GlyphIndex(std::string_view g) const {
  // "GID:" names the glyph itself; no map is asked, also for glyph 0.
  if (g.substr(0, 4) == "GID:") return GlyphStringNumber(g);
  int index = 0;
  // In a symbolic font the string's number is a byte code, tried on the (3,0), (1,0) and (3,1)
  // cmaps in that order. A plain name has no number and is looked up as code 0.
  if (Symbolic) {
    const int code = GlyphStringNumber(g);
    for (auto [platform, encoding] : {std::pair{3, 0}, {1, 0}, {3, 1}})
      if (index == 0 && code >= 0 && code <= 255)
        index = Parser.GlyphOfLowByte(Parser.FindEncoding(platform, encoding), static_cast<std::uint32_t>(code));
  }
  if (index == 0) {
    // Looks the name's Unicode value up in the (3,1) cmap. A name with no Unicode value skips this
    // lookup.
    if (const int unicode = NameUnicode(g)) index = Parser.GlyphOfCode(Parser.FindEncoding(3, 1), unicode);
  }
  if (index == 0) {
    const int mac = Parser.FindEncoding(1, 0);
    // The Mac cmap is used only when it has exactly 256 codes.
    if (mac >= 0 && Parser.Encoding(mac).Codes.size() == 256) {
      // Only a Latin name has a MacRoman code; any other name would take code 0's glyph.
      const int latin = StandardGlyphIndex(g);
      // StandardGlyphIndex counts from 1 and uses 0 for a non-Latin name, so latin - 1 indexes
      // LatinGlyphNames.
      const int code = latin > 0 ? LatinGlyphNames[latin - 1].MacRomanCode : -1;
      if (code >= 0 && code <= 255) index = Parser.Encoding(mac).Glyphs[static_cast<std::size_t>(code)];
    }
  }
  // The post table's names come last, and a negative not-found result is clamped to 0.
  if (index == 0 && Parser.GlyphNameCount() > 0 && !g.empty()) index = std::max(0, Parser.GlyphIndexByName(g));
  return index;
}

bool TPDFTrueTypeRasterizer2::DrawGlyph(TPDFGenericCanvas& canvas, const TPDFMatrix& matrix, std::string_view glyph,
                                       double x, double y) {
  // A font without glyphs draws nothing and returns false.
  if (Parser.GlyphCount() == 0) return false;
  // The glyph string is the cache key; try_emplace builds the outline only the first time a string
  // is drawn.
  const auto [found, added] = glyphCache_.try_emplace(std::string(glyph));
  if (added) {
    // Font units are scaled to a 1000-unit em: with 2048 units per em the scale is 1000/2048 ≈
    // 0.488.
    const double scale = 1000.0 / Parser.HeadInfo().UnitsPerEm;
    ShapeSink sink(found->second);
    WalkGlyphOutline(Parser, GlyphIndex(glyph), {scale, 0, 0, scale, 0, 0}, sink);
  }
  TPDFMatrix placed;
  // Combines the translation to (x, y) with the caller's matrix, so the cached shape is placed
  // without being rebuilt.
  MultiplyMatrix(placed, {1, 0, 0, 1, x, y}, matrix);
  ReplayShape(canvas, found->second, placed);
  return true;
}

void TPDFTrueTypeRasterizer2::LoadInstalledFont() {
  TInstalledFontFile file;
  if (!ReadInstalledFont(font_.Name, font_.Bold, font_.Italic, file)) {
    font_.Name = "Arial";
    ReadInstalledFont(font_.Name, font_.Bold, font_.Italic, file);
  }
  InstalledFamily = file.Family;
  InstalledPath = file.Path;
  Parser.LoadFromShared(file.Bytes, file.FaceIndex);
  // Cached outlines belong to the previous font and must not survive the reload.
  glyphCache_.clear();
  // The file's bytes are copied only for CFF outlines. Otherwise FontData stays cleared, so it
  // never holds an earlier font.
  IsCFFData = Parser.FindTable("CFF ") >= 0 && file.Bytes && !file.Bytes->empty();
  FontData.clear();
  if (IsCFFData) FontData = *file.Bytes;
}

void TPDFTrueTypeRasterizer2::FillWidths(const TPDFCharsetNames& names, std::array<double, 256>& widths) const {
  for (std::size_t code = 0; code < 256; ++code) {
    if (names[code].empty()) continue;
    const int index = Parser.GlyphIndexByName(names[code]);
    if (index >= 0) widths[code] = Parser.AdvanceWidth(index);
  }
}

bool TPDFSimpleTrueTypeRasterizer::DrawGlyph(TPDFGenericCanvas& canvas, const TPDFMatrix& matrix,
                                            std::string_view glyph, double x, double y) {
  // At the screen's 96 dots per inch, 750 points make an em of 1000 device units.
  TInstalledFontSpec spec = font_;
  spec.Size = 750;
  converter_.SetFont(spec);
  const std::string_view prefix = glyph.substr(0, 4);
  // Only "CID:" and "GID:" strings carry a character number. Any other string converts character
  // 0, and the method then returns false.
  const int character = prefix == "CID:" || prefix == "GID:" ? GlyphStringNumber(glyph) : 0;
  // Clears the converter's contours so that only this character's contours are drawn.
  converter_.Contours.Clear();
  converter_.ConvertChar(static_cast<char16_t>(character));
  TPDFMatrix placed;
  MultiplyMatrix(placed, {1, 0, 0, 1, x, y}, matrix);
  const TFontCurveCollection& c = converter_.Contours;
  // Each contour moves to its start point, follows its line and cubic segments, and closes. Every
  // point passes through the placed matrix before it reaches the canvas.
  for (std::size_t i = 0; i < c.StartPoints.size(); ++i) {
    double px, py;
    TransformPoint(placed, c.StartPoints[i].X, c.StartPoints[i].Y, px, py);
    canvas.MoveTo(px, py);
    for (const TFontSegment& s : c.Parts[i]) {
      if (const auto* line = std::get_if<TFontLine>(&s)) {
        TransformPoint(placed, line->End.X, line->End.Y, px, py);
        canvas.LineTo(px, py);
      } else {
        const auto& spline = std::get<TFontSpline>(s);
        double x1, y1, x2, y2;
        TransformPoint(placed, spline.Control1.X, spline.Control1.Y, x1, y1);
        TransformPoint(placed, spline.Control2.X, spline.Control2.Y, x2, y2);
        TransformPoint(placed, spline.End.X, spline.End.Y, px, py);
        canvas.CurveTo(x1, y1, x2, y2, px, py);
      }
    }
    canvas.ClosePath();
  }
  return character > 0;
}

}  // namespace orvane::pdf
