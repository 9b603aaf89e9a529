#include "pdflib/fonts/FontCollection.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>

#include "pdflib/encoding/PredefinedCMaps.h"
#include "pdflib/encoding/TeXEncodings.h"
#include "pdflib/fonts/InstalledFontFamilies.h"
#include "pdflib/fonts/StandardFonts.h"
#include "pdflib/fonts/TrueTypeRasterizer.h"
#include "pdflib/fonts/Type1Decoder.h"
#include "pdflib/fonts/Type3Rasterizer.h"
#include "pdflib/data/HeiseiWidths.h"
#include "pdflib/data/StandardFontData.h"
#include "pdflib/base/WorkCancellation.h"
#include "pdflib/objects/PDFObject.h"

namespace orvane::pdf {
namespace {

// Ascent and descent (thousandths of the em) of a font that gives none.
constexpr double kDefaultAscent = 800;
constexpr double kDefaultDescent = -200;

// The decoder of an installed font whose outlines are a "CFF " table.
std::unique_ptr<TPDFType1Decoder> InstalledCFFDecoder(const TPDFTrueTypeRasterizer2& installed) {
  auto decoder = std::make_unique<TPDFType1Decoder>();
  decoder->LoadCFF(installed.FontData);
  return decoder;
}

int EncodingNumber(const std::string& name) {
  if (name == "MacRomanEncoding") return kMacRomanEncoding;
  if (name == "WinAnsiEncoding") return kWinAnsiEncoding;
  if (name == "PDFDocEncoding") return kPDFDocEncoding;
  if (name == "MacExpertEncoding") return kMacExpertEncoding;
  return kStandardEncoding;
}

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

bool StartsWith(std::string_view s, std::string_view head) { return s.substr(0, head.size()) == head; }

std::string WithoutSpaces(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out.push_back(c);
  return out;
}

}  // namespace

TInstalledFontSpec ChooseInstalledFont(std::string_view fontName, std::int64_t flags) {
  std::string name(fontName);
  if (EndsWith(name, "MT")) name.resize(name.size() - 2);
  name = ODRStringReplace(name, "MT-", "", 0);
  if (name.size() > 7 && name[6] == '+' &&
      std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; }))
    name.erase(0, 7);
  if (const std::size_t plus = name.find('+'); plus != std::string::npos) name.resize(plus);
  // "Times-Bold" is a standard name only as written: its lists hold no "Times,Bold".
  const int standardAsWritten = StandardFontNumber(name);
  const bool windowsName =
      StartsWith(name, "Arial") || StartsWith(name, "TimesNewRoman") || StartsWith(name, "CourierNew");
  // Longer patterns first, so that "-BoldOblique" is not read as "-Bold" and "Oblique".
  for (auto [from, to] : {std::pair{"-BoldItalic", ",BoldItalic"},
                          {"-BoldOblique", ",BoldItalic"},
                          {"-Bold", ",Bold"},
                          {"-Italic", ",Italic"},
                          {"-Oblique", ",Italic"}})
    name = ODRStringReplace(name, from, to, kReplaceAll);
  name = ODRStringReplace(name, ",Bold,Bold", ",Bold", kReplaceAll);

  const TOndaraStringList& families = InstalledFontFamilies(kDefaultCharset);
  const auto installed = [&families](std::string_view family) {
    for (int i = 0; i < families.GetCount(); ++i)
      if (ODRCompareText(families.Get(i), family) == 0) return true;
    return false;
  };
  if (int n = StandardFontNumber(name); n || standardAsWritten) {
    if (!n) n = standardAsWritten;
    const std::string_view substitute = StandardFontSubstitutes[n - 1];
    name = substitute;
    // The standard names take the faces made as their stand-ins; the Windows names among the
    // aliases ("Arial,Bold", "TimesNewRoman") take the Windows faces' stand-ins.
    if (!windowsName && installed(StandardFontFamilies[n - 1])) {
      const std::size_t style = substitute.find(',');
      name = StandardFontFamilies[n - 1];
      if (style != std::string_view::npos) name += substitute.substr(style);
    }
  }

  TInstalledFontSpec spec;
  bool bold = false, italic = false;
  if (EndsWith(name, ",Bold")) {
    name.resize(name.size() - 5);
    bold = true;
  }
  if (EndsWith(name, ",Italic")) {
    name.resize(name.size() - 7);
    italic = true;
  }
  if (EndsWith(name, ",BoldItalic")) {
    name.resize(name.size() - 11);
    bold = italic = true;
  }
  for (int i = 0; i < families.GetCount(); ++i) {
    const std::string& family = families.Get(i);
    if (ODRCompareText(family, name) == 0 || ODRCompareText(WithoutSpaces(family), name) == 0) {
      spec.Name = family;
      spec.Bold = bold;
      spec.Italic = italic;
      return spec;
    }
    if (ODRCompareText(family + "Italic", name) == 0) {
      spec.Name = family;
      spec.Italic = true;
      return spec;
    }
  }
  // Fixed pitch before serif. "Courier New" rather than the bitmap-era "Courier", which on
  // this system resolves to a font without TrueType outlines. The style the name asks for
  // is kept: a missing "Palatino-Bold" is drawn bold.
  spec.Name = "Arial";
  if (flags & 1) spec.Name = "Courier New";
  else if (flags & 2) spec.Name = "Times New Roman";
  spec.Bold = bold;
  spec.Italic = italic || (flags & 64) != 0;
  return spec;
}

// One font load: the dictionary's values resolved through the collection's resolver, streams
// decoded between its decrypt and restore events.
class TPDFFontCollection::Loader {
 public:
  explicit Loader(TPDFFontCollection& c) : c_(c) {}

  TPDFObject* Resolve(TPDFObject* o) const {
    auto* ref = PDFCast<TPDFIndRef>(o);
    if (!ref) return o;
    return c_.OnResolveObject ? c_.OnResolveObject(ref) : ref->Resolve();
  }
  TPDFObject* Value(const TPDFDictionary* d, std::string_view key) const {
    return d ? Resolve(d->GetValue(key, false)) : nullptr;
  }
  std::string Name(const TPDFDictionary* d, std::string_view key) const {
    const auto* n = PDFCast<TPDFName>(Value(d, key));
    return n ? n->NameValue : std::string();
  }
  const TPDFNumeric* Number(const TPDFDictionary* d, std::string_view key) const {
    return PDFCast<TPDFNumeric>(Value(d, key));
  }
  std::string Text(const TPDFDictionary* d, std::string_view key) const {
    const auto* s = PDFCast<TPDFString>(Value(d, key));
    return s ? s->GetValue() : std::string();
  }
  // The decoded data of the stream o is or points to; empty for anything else.
  std::string Decode(TPDFObject* o) const {
    auto* ref = PDFCast<TPDFIndRef>(o);
    auto* stream = PDFCast<TPDFStream>(Resolve(o));
    if (!stream) return {};
    if (ref && c_.OnDecryptStream) c_.OnDecryptStream(stream, ref);
    std::string data = stream->Decode();
    if (ref && c_.OnRestoreStream) c_.OnRestoreStream(stream, ref);
    return data;
  }
  std::string DecodeKey(const TPDFDictionary* d, std::string_view key) const {
    return d ? Decode(d->GetValue(key, false)) : std::string();
  }
  bool IsStream(const TPDFDictionary* d, std::string_view key) const {
    return PDFCast<TPDFStream>(Value(d, key)) != nullptr;
  }

 private:
  TPDFFontCollection& c_;
};

namespace {

// Glyph names "CID:" + code, for symbolic TrueType fonts whose codes index their own maps.
void CodeGlyphNames(TPDFCharsetNames& names) {
  for (int i = 0; i < 256; ++i) names[static_cast<std::size_t>(i)] = "CID:" + std::to_string(i);
}

// A code's text as a listener hears it and the word boxes part it: ligatures as their letters,
// and a tab as a blank, as Qt's maps give the blank glyph.
void ReadAsHeard(WideString& text) {
  SpellOutLigatures(text);
  std::replace(text.begin(), text.end(), u'\t', u' ');
}

}  // namespace

void TPDFFontCollection::LoadFont(TPDFObject* fontObject) {
  // A page called off stops before a font and after its program is read; a font is found
  // again only once it has been loaded whole (SelectFont).
  TWorkCancellation::Check();
  Loader l(*this);
  auto rec = std::make_unique<TPDFFontCollectionData>();
  StandardEncodingNames(kStandardEncoding, rec->GlyphNames);
  auto* dict = PDFCast<TPDFDictionary>(l.Resolve(fontObject));
  const auto* ref = PDFCast<TPDFIndRef>(fontObject);
  std::string subtype;
  int encoding = kStandardEncoding;
  std::string encodingName;
  const TPDFArray* differences = nullptr;
  bool setAside = false;
  bool cidKeyedTexts = false;
  bool cmapOneByte = false;
  int standardNumber = 0;
  std::int64_t flags = 0;

  if (dict) {
    // 2. Descriptor and missing width.
    auto* descriptor = PDFCast<TPDFDictionary>(l.Value(dict, "FontDescriptor"));
    double missing = 750;
    if (const auto* m = l.Number(descriptor, "MissingWidth")) missing = m->GetValue();
    rec->Widths.fill(missing);
    // 3.
    if (const auto* base = PDFCast<TPDFName>(l.Value(dict, "BaseFont"))) rec->FontName = base->NameValue;
    // 4. Encoding.
    TPDFObject* enc = l.Value(dict, "Encoding");
    if (const auto* n = PDFCast<TPDFName>(enc)) {
      encodingName = n->NameValue;
      encoding = EncodingNumber(encodingName);
    } else if (const auto* d = PDFCast<TPDFDictionary>(enc)) {
      encodingName = l.Name(d, "BaseEncoding");
      encoding = EncodingNumber(encodingName);
      differences = PDFCast<TPDFArray>(l.Value(d, "Differences"));
    } else if (PDFCast<TPDFStream>(enc)) {
      ParseToUnicode(l.Decode(dict->GetValue("Encoding", false)), cmapOneByte);
    }
    // The Symbol font's own encoding is its Greek and mathematical one, not the Latin standard.
    if (encodingName.empty() && StandardFontNumber(rec->FontName) == kSymbolFont) encoding = kSymbolEncoding;
    StandardEncodingNames(encoding, rec->GlyphNames);
    // Symbol's own encoding is its built-in one: without a base encoding its codes name Greek
    // and mathematical glyphs. An embedded program's encoding replaces these names below.
    if (encodingName.empty() && StandardFontNumber(rec->FontName) == kSymbolFont)
      StandardEncodingNames(kSymbolEncoding, rec->GlyphNames);
    // 5. Rasterizer by subtype; 6. ascent and descent.
    subtype = l.Name(dict, "Subtype");
    auto readMetrics = [&] {
      if (const auto* a = l.Number(descriptor, "Ascent")) {
        rec->Ascent = std::nearbyint(a->GetValue());
        if (rec->Ascent <= 1) rec->Ascent = a->GetValue() * 1000;
      }
      if (const auto* d = l.Number(descriptor, "Descent")) {
        rec->Descent = std::nearbyint(d->GetValue());
        if (std::abs(rec->Descent) <= 1) rec->Descent = d->GetValue() * 1000;
      }
      if (const auto* f = l.Number(descriptor, "Flags")) flags = f->GetIntValue();
    };
    auto makeSymbolic = [&](TPDFTrueTypeRasterizer2& tt) {
      tt.SetSymbolic(flags);
      if (tt.Symbolic) {
        cidKeyedTexts = true;
        setAside = true;
        CodeGlyphNames(rec->GlyphNames);
      }
    };
    if (subtype == "Type1" || subtype == "MMType1" || subtype == "CIDFontType0") {
      if (descriptor) {
        readMetrics();
        if (l.IsStream(descriptor, "FontFile") || l.IsStream(descriptor, "FontFile3")) {
          const bool type1 = l.IsStream(descriptor, "FontFile");
          const std::string data = l.DecodeKey(descriptor, type1 ? "FontFile" : "FontFile3");
          if (CreateRasterizers) {
            auto decoder = std::make_unique<TPDFType1Decoder>();
            if (type1) {
              const auto* stream = PDFCast<TPDFStream>(l.Value(descriptor, "FontFile"));
              const TPDFDictionary* streamDict = stream ? stream->GetDictionary() : nullptr;
              auto length = [&](std::string_view key) {
                const auto* n = l.Number(streamDict, key);
                return n ? n->GetIntValue() : std::int64_t{0};
              };
              decoder->LoadType1(data, length("Length1"), length("Length2"), length("Length3"));
              decoder->ParseClearText();
              decoder->ParseEncryptedPart();
            } else {
              decoder->LoadCFF(data);
            }
            // The program's own encoding serves a font that names no base encoding.
            if (encodingName.empty() || (flags & 4) != 0) decoder->BuiltinEncoding(rec->GlyphNames);
            rec->Rasterizer = std::move(decoder);
          }
        }
        if (!rec->Rasterizer && CreateRasterizers && StartsWith(rec->FontName, "HeiseiKakuGo-W5")) {
          auto simple = std::make_unique<TPDFSimpleTrueTypeRasterizer>();
          simple->Font().Name = "MS UI Gothic";
          const std::string style = rec->FontName.size() > 15 ? rec->FontName.substr(15) : std::string();
          if (StartsWith(style, ",BoldItalic")) simple->Font().Bold = simple->Font().Italic = true;
          else if (StartsWith(style, ",Bold")) simple->Font().Bold = true;
          else if (StartsWith(style, ",Italic")) simple->Font().Italic = true;
          rec->Rasterizer = std::move(simple);
        }
      } else {
        standardNumber = StandardFontNumber(rec->FontName);
        if (standardNumber > 0) {
          rec->Ascent = StandardFontMetrics[standardNumber - 1].Ascent;
          rec->Descent = StandardFontMetrics[standardNumber - 1].Descent;
          if (CreateRasterizers) {
            auto tt = std::make_unique<TPDFTrueTypeRasterizer2>();
            // Chosen by the name as written: a standard name and its Windows alias take
            // different faces.
            tt->Font() = ChooseInstalledFont(rec->FontName, flags);
            rec->FontName = StandardFontSubstitutes[standardNumber - 1];
            tt->LoadInstalledFont();
            if (standardNumber == kZapfDingbatsFont && !(tt->IsCFFData && tt->Font().Name == "D050000L")) {
              // Without the installed dingbats face, the one built in stands in.
              rec->FontName = "ZerbelDingbats";
              tt = std::make_unique<TPDFTrueTypeRasterizer2>();
              tt->Parser.LoadFromString(DingbatsFontData());
            }
            if (tt->IsCFFData) {
              auto decoder = InstalledCFFDecoder(*tt);
              // The dingbats face names its glyphs a1, a2, ..., which no Latin encoding names:
              // codes reach them through its own encoding, which a /Differences array amends.
              if (standardNumber == kZapfDingbatsFont)
                decoder->BuiltinEncoding(rec->GlyphNames);
              rec->Rasterizer = std::move(decoder);
            } else {
              rec->Rasterizer = std::move(tt);
            }
          } else if (standardNumber != kZapfDingbatsFont) {
            rec->FontName = StandardFontSubstitutes[standardNumber - 1];
          } else {
            rec->FontName = "ZerbelDingbats";
          }
        }
      }
    } else if (subtype == "TrueType" || subtype == "CIDFontType2") {
      if (descriptor) {
        readMetrics();
        const std::string data = l.DecodeKey(descriptor, "FontFile2");
        if (!data.empty() && CreateRasterizers) {
          auto tt = std::make_unique<TPDFTrueTypeRasterizer2>();
          tt->Parser.LoadFromString(data);
          if (tt->Parser.FindTable("CFF ") < 0) {
            makeSymbolic(*tt);
            rec->Rasterizer = std::move(tt);
          } else {
            auto decoder = std::make_unique<TPDFType1Decoder>();
            decoder->LoadCFF(data);
            rec->Rasterizer = std::move(decoder);
          }
        }
      }
    } else if (subtype == "Type3") {
      // Made also when only widths and texts are wanted: text positions of a Type 3 font
      // depend on its font matrix.
      auto type3 = std::make_unique<TPDFType3Rasterizer>();
      BindEvents(*type3);
      type3->LoadFont(dict);
      // Word boxes need a height: the glyph-space box's, else the em's usual share.
      const auto* box = PDFCast<TPDFArray>(l.Value(dict, "FontBBox"));
      const auto* top = box && box->GetCount() == 4 ? PDFCast<TPDFNumeric>(l.Resolve(box->GetItem(3))) : nullptr;
      const auto* bottom = box && box->GetCount() == 4 ? PDFCast<TPDFNumeric>(l.Resolve(box->GetItem(1))) : nullptr;
      if (top && bottom && std::isfinite(top->Number - bottom->Number) && top->Number > bottom->Number) {
        rec->Ascent = top->Number;
        rec->Descent = bottom->Number;
      } else {
        const double em = std::hypot(type3->FontMatrix[2], type3->FontMatrix[3]);
        rec->Ascent = em > 0 ? 0.8 / em : 0.8;
        rec->Descent = em > 0 ? -0.2 / em : -0.2;
      }
      rec->Rasterizer = std::move(type3);
    } else if (subtype == "Type0") {
      const auto* descendants = PDFCast<TPDFArray>(l.Value(dict, "DescendantFonts"));
      TPDFObject* descendant = descendants && descendants->GetCount() == 1 ? descendants->GetItem(0) : nullptr;
      auto* descendantDict = PDFCast<TPDFDictionary>(l.Resolve(descendant));
      // A descendant that is composite itself, or the font again, is not followed: the font
      // gets an empty record of its own, as when it has no single descendant.
      const bool follow = descendantDict && descendantDict != dict && l.Name(descendantDict, "Subtype") != "Type0";
      LoadFont(follow ? descendant : nullptr);
    }
    // 7. An installed font for every other font without a rasterizer.
    if (subtype != "Type0" && !rec->Rasterizer && CreateRasterizers) {
      auto tt = std::make_unique<TPDFTrueTypeRasterizer2>();
      tt->Font() = ChooseInstalledFont(rec->FontName, flags);
      tt->LoadInstalledFont();
      if (tt->IsCFFData) {
        rec->Rasterizer = InstalledCFFDecoder(*tt);
      } else {
        makeSymbolic(*tt);
        tt->FillWidths(rec->GlyphNames, rec->Widths);
        rec->Rasterizer = std::move(tt);
      }
    }
    // Word boxes take their height from ascent and descent. Subset fonts of some writers
    // (LibreOffice) give both as 0, and a font without a descriptor may give none: the box
    // then spans the font's bounding box, or the em's usual share.
    if (subtype != "Type3" && subtype != "Type0" && !(rec->Ascent > 0)) {
      auto* descriptor = PDFCast<TPDFDictionary>(l.Value(dict, "FontDescriptor"));
      const auto* box = PDFCast<TPDFArray>(l.Value(descriptor, "FontBBox"));
      const auto corner = [&](int i) {
        const auto* n = box && box->GetCount() == 4 ? PDFCast<TPDFNumeric>(l.Resolve(box->GetItem(i))) : nullptr;
        return n && std::isfinite(n->Number) ? n->Number : 0.0;
      };
      rec->Ascent = corner(3) > 0 && corner(3) <= 2000 ? corner(3) : kDefaultAscent;
      if (!(rec->Descent < 0)) rec->Descent = corner(1) < 0 && corner(1) >= -1000 ? corner(1) : kDefaultDescent;
    }
    // 8. Differences and standard widths.
    if (!setAside) ApplyDifferencesArray(rec->GlyphNames, differences);
    if (standardNumber > 0 && standardNumber < kZapfDingbatsFont) {
      StandardFontWidths(standardNumber, rec->GlyphNames, rec->Widths);
    } else if (standardNumber == kZapfDingbatsFont && !differences) {
      // The built-in codes of ZapfDingbats have their published widths.
      for (int code = 32; code <= 254; ++code)
        rec->Widths[static_cast<std::size_t>(code)] = ZapfDingbatsCodeWidths[code - 32];
    }
    // 9.
    if (subtype == "CIDFontType0" || subtype == "CIDFontType2") {
      const auto* info = PDFCast<TPDFDictionary>(l.Value(dict, "CIDSystemInfo"));
      const auto* supplement = l.Number(info, "Supplement");
      rec->CIDRegistry = l.Text(info, "Registry") + "-" + l.Text(info, "Ordering") + "-" +
                         (supplement ? std::to_string(supplement->GetIntValue()) : std::string());
    }
    // 10. Widths.
    if (subtype == "CIDFontType0" || subtype == "CIDFontType2") {
      const auto* dw = l.Number(dict, "DW");
      const std::int64_t defaultWidth = dw ? static_cast<std::int64_t>(std::nearbyint(dw->GetValue())) : 1000;
      if (subtype == "CIDFontType0" && StartsWith(rec->FontName, "HeiseiKakuGo-W5")) {
        rec->CIDWidths = BuiltinCIDWidths(HeiseiKakuGoWidthTable(), defaultWidth);
      } else {
        rec->CIDWidths = ReadCIDWidths(PDFCast<TPDFArray>(l.Value(dict, "W")), defaultWidth,
                                       [&l](TPDFObject* o) { return l.Resolve(o); });
      }
      rec->CIDWidthIndex.Build(*rec->CIDWidths);
      if (subtype == "CIDFontType2") rec->CIDToGIDMap = l.DecodeKey(dict, "CIDToGIDMap");
    } else {
      const auto* first = l.Number(dict, "FirstChar");
      const auto* last = l.Number(dict, "LastChar");
      if (first && last) {
        rec->FirstChar = static_cast<std::int32_t>(std::clamp<std::int64_t>(first->GetIntValue(), INT32_MIN, INT32_MAX));
        rec->LastChar = static_cast<std::int32_t>(std::clamp<std::int64_t>(last->GetIntValue(), INT32_MIN, 255));
        if (const auto* widths = PDFCast<TPDFArray>(l.Value(dict, "Widths"))) {
          for (int i = 0; i < widths->GetCount(); ++i) {
            const std::int64_t code = std::int64_t(rec->FirstChar) + i;
            if (code > rec->LastChar) break;
            if (code < 0) continue;
            const auto* w = PDFCast<TPDFNumeric>(l.Resolve(widths->GetItem(i)));
            rec->Widths[static_cast<std::size_t>(code)] = w ? w->GetValue() : 0;
          }
        }
      }
    }
  } else {
    rec->Widths.fill(0);
  }

  if (subtype != "Type0") TWorkCancellation::Check();  // a Type 0 font's descendant is in already
  // 11. The record.
  TPDFFontCollectionData* target;
  if (subtype == "Type0") {
    target = Fonts.back().get();
    target->IsCIDFont = true;
    target->CMapName = encodingName;
    target->OneByteCodes = cmapOneByte;
    cidKeyedTexts = true;
  } else {
    rec->ObjectNumber = ref ? ref->RefObjNumber : 0;
    Fonts.push_back(std::move(rec));
    target = Fonts.back().get();
  }
  const TPDFCharsetNames& names = subtype == "Type0" && rec ? rec->GlyphNames : target->GlyphNames;

  // 12. Texts. A bitmap font of TeX's names its glyphs by their codes in the font's TeX
  // encoding.
  const TeXTextEncoding texEncoding =
      subtype == "Type3" && !setAside ? TeXEncodingOfDifferences(differences, target->Widths) : TeXTextEncoding::kNone;
  const auto namesToTexts = [&](const TPDFCharsetNames& glyphNames) {
    GlyphNamesToDisplay(glyphNames, target->CodeTexts);
    GlyphNamesToWide(glyphNames, target->UnicodeTexts);
    if (texEncoding == TeXTextEncoding::kNone) return;
    TeXGlyphNamesToWide(glyphNames, texEncoding, target->UnicodeTexts);
    for (std::size_t code = 0; code < 256; ++code)
      if (TeXGlyphCode(glyphNames[code]) >= 0) target->CodeTexts[code] = WindowsText(target->UnicodeTexts[code]);
  };
  if (dict) {
    const std::string toUnicode = l.DecodeKey(dict, "ToUnicode");
    if (!toUnicode.empty()) {
      bool oneByte = false;
      target->ToUnicodeMap = ParseToUnicode(toUnicode, oneByte);
      if (!target->OneByteCodes) target->OneByteCodes = oneByte;
      namesToTexts(names);
      ApplyToUnicodeTexts(target->ToUnicodeMap, target->CodeTexts);
      ApplyToUnicodeWide(target->ToUnicodeMap, target->UnicodeTexts);
    } else if ((cidKeyedTexts && setAside) || standardNumber == kZapfDingbatsFont) {
      // The dingbats face's glyph names (a1, a2, ...) name no characters: the texts come from
      // the names of the font's encoding.
      TPDFCharsetNames rebuilt;
      StandardEncodingNames(encoding, rebuilt);
      ApplyDifferencesArray(rebuilt, differences);
      GlyphNamesToDisplay(rebuilt, target->CodeTexts);
      GlyphNamesToWide(rebuilt, target->UnicodeTexts);
      // Without a base encoding ZapfDingbats' codes are its own: 108 is "●", not "l". A code a
      // /Differences array names keeps the text of that name.
      if (standardNumber == kZapfDingbatsFont && encodingName.empty()) {
        TPDFCharsetNames named;
        ApplyDifferencesArray(named, differences);
        for (std::size_t code = 0; code < 256; ++code) {
          const char16_t dingbat = ZapfDingbatsCharacter(static_cast<int>(code));
          if (!named[code].empty() || dingbat == 0) continue;
          target->UnicodeTexts[code] = WideString(1, dingbat);
          target->CodeTexts[code] = WindowsText(target->UnicodeTexts[code]);
        }
      }
    } else {
      namesToTexts(names);
    }
  }
  for (WideString& text : target->UnicodeTexts) ReadAsHeard(text);
  for (std::string& text : target->CodeTexts) std::replace(text.begin(), text.end(), '\t', ' ');
  // 13. Codes without any text read as themselves. A font whose glyphs all lie outside the
  // code page (a Greek symbol font) still has texts: its codes are no Latin letters.
  const auto none = [](const auto& t) { return t.empty(); };
  if (std::all_of(target->CodeTexts.begin(), target->CodeTexts.end(), none) &&
      std::all_of(target->UnicodeTexts.begin(), target->UnicodeTexts.end(), none))
    for (int i = 0; i < 256; ++i) {
      target->CodeTexts[static_cast<std::size_t>(i)] = std::string(1, static_cast<char>(i));
      target->UnicodeTexts[static_cast<std::size_t>(i)] = WideString(1, static_cast<char16_t>(i));
    }
}

void TPDFFontCollection::RebuildIndex() {
  std::vector<std::pair<std::int32_t, std::int32_t>> index;
  for (std::size_t i = 0; i < Fonts.size(); ++i)
    if (Fonts[i]->ObjectNumber != 0) index.emplace_back(Fonts[i]->ObjectNumber, static_cast<std::int32_t>(i));
  std::stable_sort(index.begin(), index.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  FontKeys.clear();
  FontPositions.clear();
  for (const auto& [key, position] : index) {
    FontKeys.push_back(key);
    FontPositions.push_back(position);
  }
  directFonts_.clear();
  for (const auto& font : Fonts)
    if (font->DirectDictionary) directFonts_[font->DirectDictionary] = font.get();
}

int TPDFFontCollection::FindFont(std::int32_t objectNumber) const {
  const auto at = std::lower_bound(FontKeys.begin(), FontKeys.end(), objectNumber);
  if (at == FontKeys.end() || *at != objectNumber) return -1;
  return FontPositions[static_cast<std::size_t>(at - FontKeys.begin())];
}

void TPDFFontCollection::SelectFont(TPDFIndRef* reference) {
  if (!reference) return;
  const int found = FindFont(reference->RefObjNumber);
  if (found >= 0) {
    Select(*Fonts[static_cast<std::size_t>(found)], reference);
    return;
  }
  LoadFont(reference);
  Fonts.back()->ObjectNumber = reference->RefObjNumber;
  Fonts.back()->LoadedWhole = true;
  RebuildIndex();
  Select(*Fonts.back());
}

void TPDFFontCollection::BindEvents(TPDFType3Rasterizer& type3) {
  type3.OnResolveObject = [this](TPDFObject* o) { return Loader(*this).Resolve(o); };
  type3.OnDecryptStream = OnDecryptStream;
  type3.OnRestoreStream = OnRestoreStream;
}

void TPDFFontCollection::Select(TPDFFontCollectionData& font, TPDFIndRef* reference) {
  if (auto* type3 = dynamic_cast<TPDFType3Rasterizer*>(font.Rasterizer.get()); type3 && type3->Detached()) {
    // Without the reference it cannot be found again: as if it were not loaded.
    if (!reference) return;
    BindEvents(*type3);
    type3->Attach(PDFCast<TPDFDictionary>(Loader(*this).Resolve(reference)));
  }
  font.LastSelected = ++selections_;
  CurrentFont = &font;
}

namespace {

TPDFType3Rasterizer* Type3Of(const TPDFFontCollectionData& font) {
  return dynamic_cast<TPDFType3Rasterizer*>(font.Rasterizer.get());
}

bool Reusable(const TPDFFontCollectionData& font) { return font.LoadedWhole && font.ObjectNumber != 0; }

}  // namespace

double WidthUnit(const TPDFFontCollectionData& font) {
  const auto* type3 = Type3Of(font);
  if (!type3) return 1;
  const double unit = std::hypot(type3->FontMatrix[0], type3->FontMatrix[1]) * 1000;
  return unit > 0 && std::isfinite(unit) ? unit : 1;
}

template <typename Take>
std::vector<std::unique_ptr<TPDFFontCollectionData>> TPDFFontCollection::TakeFonts(Take take) {
  std::vector<std::unique_ptr<TPDFFontCollectionData>> taken;
  std::vector<std::unique_ptr<TPDFFontCollectionData>> kept;
  for (auto& font : Fonts) (take(*font) ? taken : kept).push_back(std::move(font));
  Fonts = std::move(kept);
  CurrentFont = nullptr;
  RebuildIndex();
  return taken;
}

std::vector<std::unique_ptr<TPDFFontCollectionData>> TPDFFontCollection::TakeReusableFonts() {
  auto taken = TakeFonts(Reusable);
  for (const auto& font : taken)
    if (TPDFType3Rasterizer* type3 = Type3Of(*font)) type3->Detach();
  return taken;
}

void TPDFFontCollection::LetGoOfDocumentObjects() {
  TakeFonts([](const TPDFFontCollectionData& font) { return Type3Of(font) && !Reusable(font); });
  for (const auto& font : Fonts)
    if (TPDFType3Rasterizer* type3 = Type3Of(*font)) type3->Detach();
}

void TPDFFontCollection::AddLoadedFonts(std::vector<std::unique_ptr<TPDFFontCollectionData>> fonts) {
  for (auto& font : fonts) {
    if (FindFont(font->ObjectNumber) >= 0) continue;
    selections_ = std::max(selections_, font->LastSelected);
    Fonts.push_back(std::move(font));
  }
  RebuildIndex();
}

void TPDFFontCollection::KeepRecentFonts(std::size_t maxFonts) {
  if (Fonts.size() <= maxFonts) return;
  std::vector<const TPDFFontCollectionData*> byUse;
  for (const auto& font : Fonts) byUse.push_back(font.get());
  // Of fonts selected alike, the ones loaded later stay.
  std::stable_sort(byUse.begin(), byUse.end(), [](const auto* a, const auto* b) { return a->LastSelected < b->LastSelected; });
  const std::unordered_set<const TPDFFontCollectionData*> dropped(byUse.begin(), byUse.end() - maxFonts);
  TakeFonts([&dropped](const TPDFFontCollectionData& font) { return dropped.count(&font) > 0; });
}

void TPDFFontCollection::SelectFontDictionary(TPDFDictionary* font) {
  // A page that switches fonts thousands of times must not load one font thousands of times.
  std::string text = font ? font->SaveToString() : std::string();
  if (const auto known = directFonts_.find(font); font && known != directFonts_.end()) {
    if (known->second->DirectText == text) {
      Select(*known->second);
      return;
    }
  }
  LoadFont(font);
  TPDFFontCollectionData& loaded = *Fonts.back();
  loaded.ObjectNumber = 0;
  if (font) {
    loaded.DirectDictionary = font;
    loaded.DirectText = std::move(text);
    directFonts_[font] = &loaded;
  }
  Select(loaded);
}

void TPDFFontCollection::SelectFontByNumber(std::int32_t objectNumber) {
  const int found = FindFont(objectNumber);
  if (found >= 0) Select(*Fonts[static_cast<std::size_t>(found)]);
}

void TPDFFontCollection::StringToCodes(std::string_view bytes, TOndaraCodeList& codes) const {
  codes.clear();
  if (bytes.empty() || !CurrentFont) return;
  if (CurrentFont->OneByteCodes) {
    for (char b : bytes) codes.push_back(static_cast<std::uint8_t>(b));
  } else if (CurrentFont->ToUnicodeMap.empty() && !CurrentFont->CIDRegistry.empty()) {
    SplitCharCodes(CurrentFont->CMapName, CurrentFont->CIDRegistry, bytes, codes);
  } else {
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
      codes.push_back(static_cast<std::uint16_t>((std::uint8_t(bytes[i]) << 8) | std::uint8_t(bytes[i + 1])));
  }
}

WideString TPDFFontCollection::CodeToUnicode(std::uint32_t code) const {
  if (!CurrentFont) return {};
  if (CurrentFont->IsCIDFont) {
    WideString text;
    if (!ToUnicodeText(CurrentFont->ToUnicodeMap, code, text) && CurrentFont->ToUnicodeMap.empty() &&
        !CurrentFont->CIDRegistry.empty())
      text = CIDCodeToUnicode(CurrentFont->CMapName, CurrentFont->CIDRegistry, code);
    ReadAsHeard(text);
    return text;
  }
  return code < 256 ? CurrentFont->UnicodeTexts[code] : WideString();
}

}  // namespace orvane::pdf
