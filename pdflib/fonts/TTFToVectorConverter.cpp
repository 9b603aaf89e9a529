/*
 * Converts a single character of an installed font into TFontCurveCollection contours in device
 * pixels. SetFont stores the spec. EnsureLoaded reads the file once for each family and style.
 * ConvertChar finds the glyph through the Windows Unicode cmap, sets the advance and walks the
 * outline into CurveSink. CurveSink turns quadratic arcs into cubic splines.
 */
#include "pdflib/fonts/TTFToVectorConverter.h"

#include <cmath>

#include "pdflib/fonts/FontSource.h"
#include "pdflib/fonts/GlyphOutline.h"

namespace orvane::pdf {
namespace {

// Points times 96/72 give pixels per em, so 28 pt gives 37.33.
constexpr double kScreenResolution = 96;

// Quadratic arcs become cubic curves: from P through Q to E, the controls are (P + 2Q)/3 and
// (E + 2Q)/3.
class CurveSink : public TGlyphOutlineSink {
 public:
  explicit CurveSink(TFontCurveCollection& c) : c_(c) {}
  void MoveTo(double x, double y) override {
    c_.AddContour({x, y});
    // current_ is the start point that QuadTo needs for the next arc.
    current_ = {x, y};
  }
  void LineTo(double x, double y) override {
    c_.AddSegment(TFontLine{{x, y}});
    current_ = {x, y};
  }
  void QuadTo(double qx, double qy, double x, double y) override {
    c_.AddSegment(TFontSpline{{(current_.X + 2 * qx) / 3, (current_.Y + 2 * qy) / 3},
                              {(x + 2 * qx) / 3, (y + 2 * qy) / 3},
                              {x, y}});
    current_ = {x, y};
  }
  // No closing segment is added; a contour ends where its last segment ends.
  void ClosePath() override {}

 private:
  TFontCurveCollection& c_;
  TFontPoint current_;
};


}  // namespace

void TFontCurveCollection::AddContour(TFontPoint start) {
  StartPoints.push_back(start);
  Parts.emplace_back();
}

void TFontCurveCollection::AddSegment(const TFontSegment& segment) {
  if (!Parts.empty()) Parts.back().push_back(segment);
}

void TFontCurveCollection::Clear() {
  StartPoints.clear();
  Parts.clear();
}

void TTTFToVectorConverter::SetFont(const TInstalledFontSpec& font) {
  // Size and Charset are not compared, so a size change keeps the parser; ConvertChar reads the
  // size afresh each time.
  const bool same = font.Name == font_.Name && font.Bold == font_.Bold && font.Italic == font_.Italic;
  font_ = font;
  if (!same) {
    parser_.reset();
    loadTried_ = false;
  }
}

bool TTTFToVectorConverter::EnsureLoaded() {
  if (!loadTried_) {
    // Set before the read, so a failed read is not retried until SetFont names another family or
    // style.
    loadTried_ = true;
    TInstalledFontFile file;
    if (ReadInstalledFont(font_.Name, font_.Bold, font_.Italic, file)) {
      parser_ = std::make_unique<TPDFTrueTypeParser>();
      parser_->LoadFromShared(file.Bytes, file.FaceIndex);
    }
  }
  return parser_ != nullptr;
}

void TTTFToVectorConverter::ConvertChar(char16_t code) {
  AdvanceWidth = 0;
  if (!EnsureLoaded()) return;
  const double pixelsPerEm = font_.Size * kScreenResolution / 72.0;
  const double scale = pixelsPerEm / parser_->HeadInfo().UnitsPerEm;
  // Platform 3, encoding 1 is the Windows Unicode (BMP) cmap.
  const int glyph = parser_->GlyphOfCode(parser_->FindEncoding(3, 1), code);
  // Divided by 1000, e.g. 500 at 37.33 pixels per em gives 18.67, rounded to 19.
  AdvanceWidth = static_cast<int>(std::lround(parser_->AdvanceWidth(glyph) * pixelsPerEm / 1000.0));
  if (glyph == 0) return;
  CurveSink sink(Contours);
  // scale maps font units to pixels; 2048 units per em at 37.33 pixels gives 0.0182.
  WalkGlyphOutline(*parser_, glyph, {scale, 0, 0, scale, 0, 0}, sink);
}

}  // namespace orvane::pdf
