#pragma once
// Glyph rasterizers for TrueType fonts. TPDFTrueTypeRasterizer2 parses the font file itself
// (embedded in the document, the embedded dingbats font, or an installed font's file) and
// keeps each glyph's outline, built once, in a 1000-unit em. TPDFSimpleTrueTypeRasterizer draws
// characters of an installed font through the outline converter.
#include <memory>
#include <string>
#include <unordered_map>

#include "pdflib/canvas/GenericShape.h"
#include "pdflib/fonts/FontRasterizer.h"
#include "pdflib/fonts/TTFToVectorConverter.h"
#include "pdflib/fonts/TrueTypeParser.h"
#include "pdflib/encoding/PDFEncodings.h"

namespace orvane::pdf {

class TPDFTrueTypeRasterizer2 : public TPDFFontRasterizer {
 public:
  // The installed font LoadInstalledFont reads; the collection sets name and style.
  TInstalledFontSpec& Font() { return font_; }
  void SetSymbolic(std::int64_t flags) { Symbolic = (flags & 4) != 0; }
  // Reads the file of Font into the parser. A font that cannot be found, or whose file is
  // bigger than 100 MiB, is replaced by "Arial". When the file holds a "CFF " table its bytes
  // are kept in FontData and IsCFFData is set.
  void LoadInstalledFont();
  // Width (thousandths of the em) of each code whose glyph name the font's post table knows
  // (the last equal name); other codes keep theirs.
  void FillWidths(const TPDFCharsetNames& names, std::array<double, 256>& widths) const;

  bool DrawGlyph(TPDFGenericCanvas& canvas, const TPDFMatrix& matrix, std::string_view glyph, double x,
                 double y) override;

  // The glyph index a glyph string stands for; 0 (the first glyph) when no lookup finds one.
  int GlyphIndex(std::string_view glyph) const;

  bool Symbolic = false;
  TPDFTrueTypeParser Parser;
  bool IsCFFData = false;
  std::string FontData;        // the installed file, kept only when IsCFFData is set
  std::string InstalledFamily;  // the family and file LoadInstalledFont read
  std::string InstalledPath;

 private:
  // Each glyph string's outline in a 1000-unit em; the cache only grows.
  std::unordered_map<std::string, TPDFGenericShape> glyphCache_;
  TInstalledFontSpec font_;
};

class TPDFSimpleTrueTypeRasterizer : public TPDFFontRasterizer {
 public:
  // The installed font to draw with.
  TInstalledFontSpec& Font() { return font_; }
  // Draws the character whose number follows "CID:" or "GID:"; True when that number is above 0.
  bool DrawGlyph(TPDFGenericCanvas& canvas, const TPDFMatrix& matrix, std::string_view glyph, double x,
                 double y) override;

 private:
  TInstalledFontSpec font_;
  // Kept for every glyph, so that the font's file is read once.
  TTTFToVectorConverter converter_;
};

}  // namespace orvane::pdf
