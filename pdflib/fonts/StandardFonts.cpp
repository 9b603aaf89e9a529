/*
 * Holds the parallel tables for the 14 standard fonts, where index n - 1 belongs to font n.
 * StandardFontNumber finds a font number from any of its names. TPDFFont::SetStandardFont turns a
 * number into a written Type 1 font. It builds the font dictionary in the structure's pool and
 * fills widths from the bundled glyph data and the bounding box and metrics from these tables. The
 * dictionary is then registered through the structure's OnAddIndirect event to get its reference.
 */
#include "pdflib/fonts/StandardFonts.h"

#include "pdflib/base/TextRoutines.h"
#include "pdflib/data/StandardFontData.h"
#include "pdflib/objects/PDFObject.h"
#include "pdflib/objects/PDFStructure.h"

namespace orvane::pdf {

const char* const StandardFontNames[kStandardFontCount] = {
    "Courier",     "Courier-Bold",   "Courier-BoldOblique", "Courier-Oblique",   "Helvetica",
    "Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica-Oblique", "Times-Roman", "Times-Bold",
    "Times-Italic", "Times-BoldItalic", "Symbol", "ZapfDingbats"};

// Names are separated by "*" with none before the first, so a lookup key can also match the tail
// of a longer name; StandardFontNumber resolves such overlaps by taking the highest font number.
const char* const StandardFontAliases[kStandardFontCount] = {
    "Courier*CourierNew*CourierNewPSMT*CourierNewPS*",
    "Courier-Bold*Courier,Bold*CourierNew-Bold*CourierNew,Bold*CourierNewPS,BoldMT*CourierNewPS,Bold*"
    "CourierNewPS,BoldMT,Bold*",
    "Courier-BoldOblique*Courier,BoldItalic*CourierNew-BoldItalic*CourierNew,BoldItalic*"
    "CourierNewPS-BoldItalicMT*",
    "Courier-Oblique*Courier,Italic*CourierNew-Italic*CourierNew,Italic*CourierNewPS-ItalicMT*"
    "CourierNewPS,ItalicMT,Italic*",
    "Helvetica*Arial*ArialMT*HelveticaNeue-Roman*HelveticaNeue-UltraLight*Arial,BoldMT,Bold*",
    "Helvetica-Bold*Helvetica,Bold*Arial-Bold*Arial,Bold*Arial-BoldMT*HelveticaNeue,Bold*",
    "Helvetica-BoldOblique*Helvetica-BoldItalic*Helvetica,BoldItalic*Arial-BoldItalic*Arial,BoldItalic*"
    "Arial-BoldItalicMT*",
    "Helvetica-Oblique*Helvetica-Italic*Helvetica,Italic*Arial-Italic*Arial,Italic*Arial-ItalicMT*",
    "Times-Roman*TimesNewRoman*TimesNewRomanPS*TimesNewRomanPSMT*",
    "Times-Bold*TimesNewRoman-Bold*TimesNewRoman,Bold*TimesNewRomanPS-Bold*TimesNewRomanPS-BoldMT*"
    "TimesNewRomanPS,Bold*TimesNewRomanPS,BoldMT*",
    "Times-Italic*TimesNewRoman-Italic*TimesNewRoman,Italic*TimesNewRomanPS-Italic*TimesNewRomanPS-ItalicMT*",
    "Times-BoldItalic*TimesNewRoman-BoldItalic*TimesNewRoman,BoldItalic*TimesNewRomanPS-BoldItalic*"
    "TimesNewRomanPS-BoldItalicMT*",
    "Symbol*",
    "ZapfDingbats*"};

const char* const StandardFontSubstitutes[kStandardFontCount] = {
    "CourierNew",    "CourierNew,Bold",    "CourierNew,BoldItalic",    "CourierNew,Italic",
    "Arial",         "Arial,Bold",         "Arial,BoldItalic",         "Arial,Italic",
    "TimesNewRoman", "TimesNewRoman,Bold", "TimesNewRoman,Italic",     "TimesNewRoman,BoldItalic",
    "Symbol",        "ZapfDingbats"};

const char* const StandardFontFamilies[kStandardFontCount] = {
    "Nimbus Mono PS", "Nimbus Mono PS", "Nimbus Mono PS", "Nimbus Mono PS", "Nimbus Sans",  "Nimbus Sans",
    "Nimbus Sans",    "Nimbus Sans",    "Nimbus Roman",   "Nimbus Roman",   "Nimbus Roman", "Nimbus Roman",
    "Standard Symbols PS", "D050000L"};

// Fields in the order of TStandardFontMetrics: Left, Bottom, Right, Top, Ascent, Descent.
const TStandardFontMetrics StandardFontMetrics[kStandardFontCount] = {
    {-28, -250, 628, 805, 629, -157},   {-113, -250, 749, 801, 626, -142}, {-56, -250, 868, 801, 626, -142},
    {-28, -250, 742, 805, 629, -157},   {-166, -225, 1000, 931, 718, -207}, {-170, -228, 1003, 962, 718, -207},
    {-174, -228, 1114, 962, 718, -207}, {-170, -225, 1116, 931, 718, -207}, {-168, -218, 1000, 898, 683, -217},
    {-168, -218, 1000, 935, 676, -205}, {-169, -217, 1010, 883, 683, -205}, {-200, -218, 996, 921, 699, -205},
    {-180, -293, 1090, 1010, 699, -205}, {-180, -293, 1090, 1010, 699, -205}};

int StandardFontNumber(std::string_view name) {
  // "*" alone is in every list; an empty name names no font.
  if (name.empty()) return 0;
  // The trailing "*" makes the key end where an alias ends: "Arial,Bold*" is found in list 6 but
  // not in list 5's "Arial,BoldMT,Bold*", so "Arial,Bold" gives 6, Helvetica-Bold.
  const std::string key = std::string(name) + "*";
  // Counting down makes the highest matching number win; ODRPos counts as found only when its
  // result is positive.
  for (int n = kStandardFontCount; n >= 1; --n)
    if (ODRPos(key, StandardFontAliases[n - 1]) > 0) return n;
  return 0;
}

TPDFFont::TPDFFont(TPDFStructure* structure, std::string resourceName)
    : Structure(structure), ResourceName(std::move(resourceName)) {}

void TPDFFont::SetStandardFont(const std::string& name, int n) {
  // An out-of-range number leaves the font unchanged, with no dictionary.
  if (n < 1 || n > kStandardFontCount) return;
  FontName = name;
  Dictionary = Structure->NewDictionary();
  Dictionary->SetValue("Type", Structure->SharedName("Font"));
  Dictionary->SetValue("Subtype", Structure->SharedName("Type1"));
  Dictionary->SetValue("BaseFont", Structure->SharedName(name));
  // Cleared because the Latin branch appends.
  Widths.clear();
  if (name != "Symbol" && name != "ZapfDingbats") {
    Dictionary->SetValue("Encoding", Structure->SharedName("WinAnsiEncoding"));
    // Codes 24..255 give 232 widths.
    FirstChar = 24;
    LastChar = 255;
    for (int code = FirstChar; code <= LastChar; ++code) {
      // Code 160 takes the width of the glyph whose WinAnsi code is 32.
      const int looked = code == 160 ? 32 : code;  // the non-breaking space is the space
      std::int32_t width = 0;
      // A code with no Latin glyph, or a font number above kLatinFontCount, keeps width 0; when
      // several glyphs share a code, the last one in the table wins.
      if (n <= kLatinFontCount)
        for (int i = 0; i < kLatinGlyphCount; ++i)
          if (LatinGlyphNames[i].WinAnsiCode == looked) width = LatinGlyphWidths[n - 1][i];
      Widths.push_back(width);
    }
  } else {
    FirstChar = 32;
    LastChar = 254;
    const std::int32_t* table = name == "Symbol" ? SymbolCodeWidths : ZapfDingbatsCodeWidths;
    // Widths takes kSymbolicCodeCount entries from the table, for codes 32..254.
    Widths.assign(table, table + kSymbolicCodeCount);
  }
  const TStandardFontMetrics& m = StandardFontMetrics[n - 1];
  Ascent = m.Ascent;
  Descent = m.Descent;
  BBoxLeft = m.Left;
  BBoxTop = m.Top;
  BBoxRight = m.Right;
  BBoxBottom = m.Bottom;
  std::int32_t objNumber = 0, genNumber = 0;
  // Registration comes after every dictionary key is set; the event fills in the object and
  // generation numbers passed by reference.
  if (Structure->OnAddIndirect) Structure->OnAddIndirect(Dictionary, objNumber, genNumber);
  Reference = Structure->NewIndRef(objNumber, genNumber);
  // Set last, once Dictionary and Reference both exist.
  HasDictionary = true;
}

}  // namespace orvane::pdf
