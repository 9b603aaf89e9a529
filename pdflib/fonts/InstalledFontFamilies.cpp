#include "pdflib/fonts/InstalledFontFamilies.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pdflib/base/FirstUseLock.h"
#include "pdflib/base/TextRoutines.h"
#include "pdflib/fonts/FontSource.h"

namespace orvane::pdf {
namespace {

// Characters of code page 1252 above ASCII; a font that covers them and ASCII is an
// ANSI-character-set font.
constexpr FcChar32 kCp1252High[] = {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
                                    0x0160, 0x2039, 0x0152, 0x017D, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};

// The fontconfig language that stands for a character set; nullptr when there is none.
const char* LanguageOf(int characterSet) {
  switch (characterSet) {
    case 128: return "ja";      // Shift-JIS
    case 129: return "ko";      // Hangul
    case 130: return "ko";      // Johab
    case 134: return "zh-cn";   // GB 2312
    case 136: return "zh-tw";   // Big5
    case 161: return "el";      // Greek
    case 162: return "tr";      // Turkish
    case 163: return "vi";      // Vietnamese
    case 177: return "he";      // Hebrew
    case 178: return "ar";      // Arabic
    case 186: return "lt";      // Baltic
    case 204: return "ru";      // Russian
    case 222: return "th";      // Thai
    case 238: return "pl";      // Eastern Europe
    default: return nullptr;
  }
}

// Adds to pattern what a font must have to belong to characterSet; false when the character
// set is not known.
bool Restrict(FcPattern* pattern, int characterSet) {
  if (characterSet == kDefaultCharset) return true;
  if (characterSet == kAnsiCharset) {
    FcCharSet* charset = FcCharSetCreate();
    for (FcChar32 c = 0x20; c < 0x7F; ++c) FcCharSetAddChar(charset, c);
    for (FcChar32 c = 0xA0; c <= 0xFF; ++c) FcCharSetAddChar(charset, c);
    for (FcChar32 c : kCp1252High) FcCharSetAddChar(charset, c);
    FcPatternAddCharSet(pattern, FC_CHARSET, charset);
    FcCharSetDestroy(charset);
    return true;
  }
  if (characterSet == kSymbolCharset) {
    // Symbol fonts map their glyphs into the private-use area at U+F020 and up.
    FcCharSet* charset = FcCharSetCreate();
    FcCharSetAddChar(charset, 0xF041);
    FcPatternAddCharSet(pattern, FC_CHARSET, charset);
    FcCharSetDestroy(charset);
    return true;
  }
  const char* language = LanguageOf(characterSet);
  if (!language) return false;
  FcLangSet* langs = FcLangSetCreate();
  FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>(language));
  FcPatternAddLangSet(pattern, FC_LANG, langs);
  FcLangSetDestroy(langs);
  return true;
}

void FillFamilies(int characterSet, TOndaraStringList& list) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return;
  if (Restrict(pattern, characterSet)) {
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = objects ? FcFontList(nullptr, pattern, objects) : nullptr;
    std::vector<std::string> families;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
      FcChar8* family = nullptr;
      // The first family name is the font's own; later ones are translations.
      if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family && *family)
        families.emplace_back(reinterpret_cast<const char*>(family));
    }
    if (fonts) FcFontSetDestroy(fonts);
    if (objects) FcObjectSetDestroy(objects);
    // Documents name Windows families; their installed stand-ins answer for them.
    std::vector<std::string> standIns;
    for (const auto& s : kStandInFamilies)
      for (const std::string& f : families)
        if (ODRCompareText(f, s.StandIn) == 0) {
          standIns.emplace_back(s.Name);
          break;
        }
    families.insert(families.end(), standIns.begin(), standIns.end());
    // fontconfig lists each font file; a family is kept once, whatever its case.
    std::sort(families.begin(), families.end(), [](const std::string& a, const std::string& b) {
      return ODRCompareText(a, b) < 0;
    });
    for (const std::string& f : families)
      if (list.GetCount() == 0 || ODRCompareText(list.Get(list.GetCount() - 1), f) != 0) list.Add(f);
    list.Sort();
  }
  FcPatternDestroy(pattern);
}

}  // namespace

const TOndaraStringList& InstalledFontFamilies(int characterSet) {
  static std::map<int, std::unique_ptr<TOndaraStringList>> lists;
  std::lock_guard<std::mutex> guard(FirstUseLock());
  auto& list = lists[characterSet];
  if (!list) {
    list = std::make_unique<TOndaraStringList>();
    FillFamilies(characterSet, *list);
  }
  return *list;
}

}  // namespace orvane::pdf
