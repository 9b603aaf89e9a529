#pragma once
// The glyph rasterizer of PostScript-outline fonts: Type 1 programs (/FontFile), compact font
// format programs (/FontFile3 /Type1C and /CIDFontType0C, CID-keyed or not) and OpenType fonts
// whose outlines are a "CFF " table. Loading reads glyph names, charstrings, subroutines, the
// built-in encoding and the glyph scale; drawing runs the Type 1 or Type 2 charstring
// interpreter once per glyph and keeps the outline.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdflib/canvas/GenericShape.h"
#include "pdflib/encoding/PDFEncodings.h"
#include "pdflib/fonts/FontRasterizer.h"

namespace orvane::pdf {

// One path command of a converted glyph, in glyph units.
struct TCharstringCommand {
  enum Kind : std::uint8_t {
    Hsbw,             // side bearing x, advance width
    Sbw,              // side bearing x, y, advance x, y
    RMoveTo,          // dx, dy
    RLineTo,          // dx, dy
    RRCurveTo,        // dx1, dy1, dx2, dy2, dx3, dy3
    Flex,             // Type 1: reference displacement and six point displacements (14 numbers)
    T2Flex,           // Type 2: six point displacements and the flex depth (13 numbers)
    SetCurrentPoint,  // x, y
    ClosePath,
    EndChar,
    Seac,             // accent side bearing x, accent x offset, accent y offset
  };
  Kind Op = EndChar;
  double Args[14] = {};
};

class TPDFType1Decoder : public TPDFFontRasterizer {
 public:
  TPDFType1Decoder();

  // Cuts decoded /FontFile data into ClearText, EncryptedPart and Trailer by the three lengths;
  // nothing is cut unless length1 and length2 are above 0. Lengths past the data are clipped.
  void LoadType1(std::string_view data, std::int64_t length1, std::int64_t length2, std::int64_t length3);
  // Reads the built-in encoding and the font matrix from ClearText.
  void ParseClearText();
  // Decrypts EncryptedPart (binary or hexadecimal) and reads lenIV, the subroutines and the
  // glyph names with their charstrings.
  void ParseEncryptedPart();
  // Reads a compact font format program, or an OpenType font holding one, starting at
  // position of data. True when a compact font format program was found.
  bool LoadCFF(std::string_view data, std::size_t position = 0);

  // The program's own encoding.
  void BuiltinEncoding(TPDFCharsetNames& names) const { names = Encoding; }
  // The charstring of the first glyph named name ("GID:n" falls back to "CID:n"); empty when
  // absent. Sets CurrentFD to the glyph's font DICT (-1 for none).
  std::string GetCharString(std::string_view name);
  // Type 1 subroutine n, decrypted; empty when absent.
  std::string GetSubr(int n) const;
  // Compact font format local (of CurrentFD, else the font's) and global subroutines.
  std::string_view GetLocalSubr(int n) const;
  std::string_view GetGlobalSubr(int n) const;

  // Fills Commands with the glyph's path commands. True when the glyph has a charstring.
  bool ConvertGlyph(std::string_view name);
  bool DrawGlyph(TPDFGenericCanvas& canvas, const TPDFMatrix& matrix, std::string_view glyph, double x,
                 double y) override;
  double GlyphScale() const override { return Scale; }

  // Type 1: subroutines by their number, still encrypted. CFF: the font's local subroutines.
  std::map<int, std::string> Subrs;
  std::vector<std::string> GlobalSubrs;
  std::vector<std::vector<std::string>> FDSubrs;  // CID-keyed: local subroutines of each font DICT
  std::vector<std::int32_t> FDSelect;             // CID-keyed: font DICT of each glyph
  std::string ClearText, EncryptedPart, Trailer;
  std::vector<TCharstringCommand> Commands;  // of the glyph last converted
  std::vector<std::string> GlyphNames;       // glyph order
  std::vector<std::string> CharStrings;      // same index (Type 1: still encrypted)
  std::int32_t CurrentFD = -1;
  std::string RDName = "RD", NDName = "ND", NPName = "NP";
  std::int32_t FontType = 1;  // 1 Type 1, 2 compact font format
  TPDFCharsetNames Encoding;
  double Scale = 1.0;  // thousandths of the em per glyph unit
  // The whole font matrix in thousandths of the em: slanted, narrowed or widened faces keep
  // their shape, while Scale alone sets the advance units.
  TPDFMatrix OutlineMatrix = kIdentityMatrix;
  // Takes the program's font matrix: the first count numbers of m (six make a full matrix;
  // fewer set only the scale, as a lone first number does).
  void SetFontMatrix(const double* m, std::size_t count);
  bool IsCIDKeyed = false;
  // Random bytes before each Type 1 charstring; -1: charstrings are not encrypted.
  std::int32_t LenIV = 0;

 private:
  // A converted outline as it is kept for the rest of the document: one kind byte per command
  // (those of TPDFShapeCommand) and only the coordinates each needs, two for a move or a line,
  // six for a curve, none for a close, without the spare room of a list that grew. A font that
  // shows thousands of glyphs keeps thousands of these.
  struct CachedGlyph {
    std::vector<std::uint8_t> Kinds;
    std::vector<double> Points;
    bool Complete = false;
  };
  void IndexGlyphNames();
  std::unordered_map<std::string, int> nameIndex_;  // first glyph of each name
  std::unordered_map<std::string, CachedGlyph> shapeCache_;
  TPDFGenericShape outline_;  // where a glyph is built before it is kept; reused
};

// Splits a Type 1 font file, PFB (segments) or PFA (text with a hexadecimal eexec section),
// into the three parts /FontFile holds: data and its /Length1, /Length2 and /Length3. False
// when the file is neither.
bool SplitType1File(std::string_view file, std::string& data, std::int64_t lengths[3]);

// Type 1 decryption: each cipher byte b gives b xor (r >> 8), then r := (b + r) * 52845 +
// 22719 in 16 bits; the first skip plain bytes are dropped.
std::string Type1Decrypt(std::string_view cipher, std::uint16_t key, std::size_t skip);

}  // namespace orvane::pdf
