#pragma once
// Turns one character of an installed font into contours of straight lines and cubic Bézier
// curves, in the font's device units (pixels at 96 dots per inch) with y upward from the
// baseline. The outline comes from the installed file, read with our own TrueType parser
// through its Unicode map and horizontal metrics.
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "pdflib/fonts/TrueTypeParser.h"

namespace orvane::pdf {

// An installed font as a family, a style and a size in points.
struct TInstalledFontSpec {
  std::string Name = "Arial";
  bool Bold = false;
  bool Italic = false;
  int Charset = 1;
  int Size = 28;
};

struct TFontPoint {
  double X = 0;
  double Y = 0;
};

// The segments of a contour: a line to End, or a cubic curve through two controls to End.
struct TFontLine {
  TFontPoint End;
};
struct TFontSpline {
  TFontPoint Control1, Control2, End;
};
using TFontSegment = std::variant<TFontLine, TFontSpline>;

// Contours, each a start point and its segments in order.
class TFontCurveCollection {
 public:
  void AddContour(TFontPoint start);
  // Appended to the last contour; ignored before the first.
  void AddSegment(const TFontSegment& segment);
  void Clear();
  std::vector<TFontPoint> StartPoints;
  std::vector<std::vector<TFontSegment>> Parts;
};

class TTTFToVectorConverter {
 public:
  virtual ~TTTFToVectorConverter() = default;
  // Takes the font's attributes; the file is read at the next conversion that needs it.
  virtual void SetFont(const TInstalledFontSpec& font);
  // Appends the contours of the UTF-16 code to Contours and sets AdvanceWidth. A character
  // the font lacks gives no contours; the advance is then that of the font's first glyph.
  void ConvertChar(char16_t code);

  const TInstalledFontSpec& Font() const { return font_; }
  TFontCurveCollection Contours;
  int AdvanceWidth = 0;  // device units of the font, rounded

 private:
  bool EnsureLoaded();
  TInstalledFontSpec font_;
  std::unique_ptr<TPDFTrueTypeParser> parser_;  // nullptr until the font's file is read
  bool loadTried_ = false;
};

}  // namespace orvane::pdf
