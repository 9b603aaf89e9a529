#pragma once
// The text collector: gathers the text runs (or words) a page's interpretation hands over,
// joins runs that continue one another into blocks, and writes the blocks as word-box lines:
//   "font",#RRGGBB,size,x1,y1,x2,y2,x3,y3,x4,y4,"text" CR LF
// with the corners start-bottom, end-bottom, end-top, start-top in output units from the
// chosen origin corner.
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdflib/base/TextRoutines.h"
#include "pdflib/text/DrawnGlyphs.h"

namespace orvane::pdf {

// A font name for the quoted font field of a text line: readers of these lines split at commas
// and strip quotes, so ',', '"', '#' and control characters are written as '#' and two hex
// digits, as in PDF names.
std::string EscapeFontName(std::string_view name);
void AppendEscapedFontName(std::string& out, std::string_view name);
// Appends text for the quoted text field of a text line: a double quote is written with a
// backslash before it, CR and LF as blanks (the opening and closing quotes are the caller's).
void AppendQuotedLineText(WideString& out, std::u16string_view text);

struct TPDFTextFunnelBlock {
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0, X3 = 0, Y3 = 0, X4 = 0, Y4 = 0;  // page space
  WideString Text;
  std::vector<double> GlyphOffsets;
  std::string FontName;
  std::string MatrixKey;  // a, b, c, d of the run's matrix, 4 decimals each, run together
  std::string ColourText;
  double FontSize = 0;
  // The advance of the block's last glyph in page space, for an accent drawn over it.
  double LastGlyphWidth = 0;
};

struct TPDFTextFunnelImage {
  std::string Name;
  std::string Identifier;
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0, X3 = 0, Y3 = 0, X4 = 0, Y4 = 0;
};

class TPDFTextFunnel {
 public:
  // Drops all blocks and images.
  void Clear();
  // One run (or word): its box is (X, Y)-(X + Width, Y + Height) in text space, mapped through
  // matrix (a, b, c, d, e, f) into page space. Glyph offsets are text-space advances, one for
  // each character of text (a glyph of several characters has its advance on the last). The
  // glyphs at the run's start that are drawn again over like ones (a bold look made by drawing
  // twice) are left out, the whole run when all are.
  void AddText(const std::array<double, 6>& matrix, const WideString& text, const std::vector<double>& glyphOffsets,
               double height, double width, double y, double x, double fontSize, const std::string& fontName,
               const std::string& colourText);
  void AddImage(const TPDFTextFunnelImage& image) { Images.push_back(image); }
  // Whether the next run may join an existing block; every AddText sets it again.
  void SetJoinNext(bool flag) { JoinNext = flag; }
  // All blocks as word-box lines (and glyph-offset lines when GlyphOffsetsOn is set). A block
  // that opens its line with a bullet-like mark standing alone reads it as the bullet "•".
  WideString GetText() const;
  // A page-space coordinate in output units from the origin corner, at most 4 decimals;
  // a non-finite value is written 0.
  std::string FormatX(double x) const;
  std::string FormatY(double y) const;
  // The same coordinates as numbers, before they are written.
  double OutputX(double x) const;
  double OutputY(double y) const;

  // Read them freely; blocks are added only through AddText.
  std::vector<TPDFTextFunnelBlock> Blocks;
  std::vector<TPDFTextFunnelImage> Images;
  // 0 bottom left, 1 top left, 2 top right, 3 bottom right.
  std::int32_t OriginCorner = 0;
  double UnitsFactor = 1.0;
  double PageWidth = 0, PageHeight = 0;  // in output units; used only to mirror
  bool WordMode = false;
  bool GlyphOffsetsOn = false;
  bool JoinNext = true;
  double WordGapFactor = 0.7;

 private:
  // AddText for the glyphs of a run not drawn before.
  void AddFreshText(const std::array<double, 6>& matrix, const WideString& text,
                    const std::vector<double>& glyphOffsets, double height, double width, double y, double x,
                    double fontSize, const std::string& fontName, const std::string& colourText);
  // Whether block i is the first of its line: the block drawn before it lies on another line
  // or further along this one.
  bool OpensLine(std::size_t i) const;
  // Blocks are found by their kind (font, matrix key, colour) and by the band of height 2
  // that their end point's y falls in, so that a page of many words is collected in time
  // linear in its words; candidates are still tried in block order.
  struct KindIndex {
    std::vector<std::uint32_t> all;
    std::unordered_map<std::int64_t, std::vector<std::uint32_t>> bands;
  };
  // Joins a run that starts back inside the width of the block the last run went into, just
  // above or below its line (the raised small A of the LaTeX logo, TeX's lowered E), or that
  // goes on from its end as a mark raised or lowered inside a word (the 2 of H2O), to that
  // block, whatever its font; answers whether it did. The run starts at (sx, sy), ends at
  // (ex, ey) and its start's top is (topX, topY), in page space.
  bool JoinRaisedLetter(const std::array<double, 6>& m, const WideString& text, const std::vector<double>& glyphOffsets,
                        double sx, double sy, double ex, double ey, double topX, double topY, double fontSize,
                        const std::string& colourText);
  // Whether a run gap after the end of block, in fontSize, is a word apart from the mark
  // that block ends in: set a script's space after a mark smaller than it.
  bool ApartFromMark(std::uint32_t block, double gap, double fontSize) const;
  // The index of the blocks of a kind; nullptr when it has none yet, unless make is set. The
  // kind looked up last is kept: a page's words come in runs of one font, matrix and colour.
  KindIndex* Kind(const std::string& font, const std::string& matrixKey, const std::string& colour, bool make);
  void IndexBlock(std::uint32_t index, KindIndex* kind);
  void UnindexEnd(std::uint32_t index);
  void RebuildIndex();
  // Blocks of kind whose end point's y may lie within radius of y, in block order.
  void Candidates(const KindIndex& kind, double y, double radius, std::vector<std::uint32_t>& out) const;
  std::unordered_map<std::string, KindIndex> index_;
  std::vector<KindIndex*> blockKinds_;  // the kind of each block; map nodes do not move
  std::string kindKey_, lastKindKey_;
  KindIndex* lastKind_ = nullptr;  // of lastKindKey_
  std::vector<std::uint32_t> candidates_;
  // The matrix key of the last run, reused while its a, b, c, d stay the same.
  double lastMatrix_[4] = {NAN, NAN, NAN, NAN};
  std::string lastMatrixKey_;
  std::size_t indexed_ = 0;
  // The block the last run went into.
  static constexpr std::uint32_t kNoBlock = 0xFFFFFFFF;
  std::uint32_t lastBlock_ = kNoBlock;
  // The block that ends in a mark in a smaller size set on from its end (the 2 of H2O), and
  // that mark's size.
  std::uint32_t markBlock_ = kNoBlock;
  double markEm_ = 0;
  // Every glyph the runs drew, by where it starts on the page.
  TDrawnGlyphs drawn_;
  std::vector<TPlacedGlyph> placed_;
};

}  // namespace orvane::pdf
