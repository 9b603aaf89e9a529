#pragma once
// The per-document font cache. A font dictionary is read once, on first use, into one record:
// widths, glyph names, code texts, Unicode texts, the ToUnicode map, metrics and a rasterizer
// chosen from the font's subtype and embedded program, or, for a font that carries none, an
// installed font of a matching family.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdflib/base/IntegerLists.h"
#include "pdflib/base/OndaraStringList.h"
#include "pdflib/base/TextRoutines.h"
#include "pdflib/encoding/PDFEncodings.h"
#include "pdflib/fonts/CIDWidths.h"
#include "pdflib/fonts/FontRasterizer.h"
#include "pdflib/fonts/ToUnicodeMap.h"
#include "pdflib/fonts/TTFToVectorConverter.h"

namespace orvane::pdf {

class TPDFDictionary;
class TPDFObject;
class TPDFType3Rasterizer;

struct TPDFFontCollectionData {
  std::int32_t ObjectNumber = 0;  // 0 for a font given as a direct dictionary
  std::array<double, 256> Widths{};  // thousandths of the text size (glyph units for Type 3)
  TPDFCharsetDisplay CodeTexts;
  std::string FontName = "Arial";
  std::unique_ptr<TPDFFontRasterizer> Rasterizer;  // nullptr: nothing is drawn
  TPDFCharsetNames GlyphNames;
  bool IsCIDFont = false;
  // "CID:" + decimal CID with the width (an integer) as the item's object, and "Default".
  std::unique_ptr<TOndaraStringList> CIDWidths;
  TPDFCIDWidthIndex CIDWidthIndex;  // CIDWidths by CID
  double Ascent = 0;
  double Descent = 0;
  TPDFCharsetWide UnicodeTexts;
  TPDFCMap ToUnicodeMap;
  std::int32_t FirstChar = 0;
  std::int32_t LastChar = 0;
  std::string CIDToGIDMap;  // two bytes per CID, big-endian glyph index
  bool OneByteCodes = false;
  std::string CMapName;
  std::string CIDRegistry;
  bool LoadedWhole = false;  // loaded by reference, and the load ran to its end
  std::uint64_t LastSelected = 0;  // when the font was last selected, on its collection's count
  // A font given as a direct dictionary: that dictionary (not owned, never read through) and
  // its text, which tells it apart from a later dictionary made at the same address.
  const TPDFDictionary* DirectDictionary = nullptr;
  std::string DirectText;
};

class TPDFFontCollection {
 public:
  TPDFFontCollection() = default;
  TPDFFontCollection(const TPDFFontCollection&) = delete;
  TPDFFontCollection& operator=(const TPDFFontCollection&) = delete;

  // Selects the font reference names, loading it on first use. Whatever a load throws reaches
  // the caller.
  void SelectFont(TPDFIndRef* reference);
  // Selects a font given as a direct dictionary, loading it on the first use of that
  // dictionary.
  void SelectFontDictionary(TPDFDictionary* font);
  // Selects the cached font of that object number; nothing when there is none.
  void SelectFontByNumber(std::int32_t objectNumber);
  // Position in Fonts of the font of that object number, or -1.
  int FindFont(std::int32_t objectNumber) const;
  // Splits a shown string of the current (composite) font into character codes.
  void StringToCodes(std::string_view bytes, TOndaraCodeList& codes) const;
  // The Unicode text of a character code of the current font.
  WideString CodeToUnicode(std::uint32_t code) const;

  // The most fonts kept from one page to the next (KeepRecentFonts): a document that loads
  // more (a font of its own for every page) keeps those it used last, so that what is kept
  // stays within a few pages' fonts.
  static constexpr std::size_t kMaxKeptFonts = 64;

  // Moves out the fonts that another collection of the same file or document can use as they
  // are: those loaded whole by reference. A Type 3 font's glyphs are objects of the document
  // that loaded it: it lets go of them (TPDFType3Rasterizer::Detach) and takes them up again
  // from the collection that selects it next. No font is selected afterwards.
  std::vector<std::unique_ptr<TPDFFontCollectionData>> TakeReusableFonts();
  // For a caller about to free the objects the fonts were loaded from: the Type 3 fonts
  // loaded whole by reference let go of them, to take them up again when next selected; those
  // given as direct dictionaries, or whose load stopped part-way, are dropped. No font is
  // selected afterwards.
  void LetGoOfDocumentObjects();
  // Adds fonts that TakeReusableFonts gave out for the same file, found by their numbers; a
  // number loaded here already keeps its own font.
  void AddLoadedFonts(std::vector<std::unique_ptr<TPDFFontCollectionData>> fonts);
  // Drops all but the maxFonts fonts selected last; between pages, with no font selected.
  void KeepRecentFonts(std::size_t maxFonts = kMaxKeptFonts);

  std::vector<std::int32_t> FontKeys;       // object numbers, ascending
  std::vector<std::int32_t> FontPositions;  // index in Fonts of each key
  std::vector<std::unique_ptr<TPDFFontCollectionData>> Fonts;
  TPDFObjectResolver OnResolveObject;
  TPDFStreamEvent OnDecryptStream;
  TPDFStreamEvent OnRestoreStream;
  TPDFFontCollectionData* CurrentFont = nullptr;
  bool CreateRasterizers = false;

 private:
  class Loader;
  void LoadFont(TPDFObject* font);
  // Makes font current and notes its selection; a Type 3 font that let go of its document's
  // objects takes them up again from reference first.
  void Select(TPDFFontCollectionData& font, TPDFIndRef* reference = nullptr);
  // Points a Type 3 font's events at this collection's.
  void BindEvents(TPDFType3Rasterizer& type3);
  std::uint64_t selections_ = 0;  // the count LastSelected is taken from
  void RebuildIndex();
  // The fonts loaded from direct dictionaries, by dictionary; rebuilt with the index.
  std::unordered_map<const TPDFDictionary*, TPDFFontCollectionData*> directFonts_;
  // Moves the fonts for which take answers true out of Fonts, in order; selects no font.
  template <typename Take>
  std::vector<std::unique_ptr<TPDFFontCollectionData>> TakeFonts(Take take);
};

// What one unit of a font's Widths is in thousandths of the text size: 1, but for a Type 3
// font, whose widths are in its own glyph space, what its font matrix makes of one unit along
// the line.
double WidthUnit(const TPDFFontCollectionData& font);

// The installed family and style a TrueType rasterizer loads for a font name and the font
// descriptor's Flags.
TInstalledFontSpec ChooseInstalledFont(std::string_view fontName, std::int64_t flags);

}  // namespace orvane::pdf
