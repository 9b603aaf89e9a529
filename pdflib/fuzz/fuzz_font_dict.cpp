// libFuzzer target: a font dictionary with its descendant and stream data through the font
// collection, then widths, codes, texts and glyph drawing for some codes. The input is split at
// "\n%%\n" into the text of object 1 (the font), the text of object 2, and the data of the
// stream objects 8 and 9 (the second with the dictionary text that follows a last "\n%%\n").
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "pdflib/canvas/Pintoro.h"
#include "pdflib/fonts/FontCollection.h"
#include "pdflib/objects/PDFObject.h"
#include "pdflib/objects/PDFStructure.h"

using namespace orvane::pdf;

// fontconfig keeps a few hundred bytes of its start-up for good, unreferenced; installed fonts
// are found through it, so that one allocation is not this target's leak.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  while (parts.size() < 4) {
    const std::size_t at = input.find("\n%%\n", from);
    parts.push_back(input.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) break;
    from = at + 4;
  }
  parts.resize(4);

  TPDFStructure pool;
  std::map<int, TPDFObject*> objects;
  objects[1] = pool.StrToObject(parts[0]);
  objects[2] = pool.StrToObject(parts[1]);
  objects[8] = pool.NewStream(parts[2], false);
  auto* dictionary = PDFCast<TPDFDictionary>(pool.StrToObject(parts[3]));
  objects[9] = pool.NewStreamFromDict(std::string(parts[2]), dictionary);
  int decrypts = 0;
  TPDFFontCollection fonts;
  fonts.CreateRasterizers = true;
  fonts.OnResolveObject = [&](TPDFObject* r) -> TPDFObject* {
    auto* ref = PDFCast<TPDFIndRef>(r);
    auto found = ref ? objects.find(ref->RefObjNumber) : objects.end();
    return found == objects.end() ? nullptr : found->second;
  };
  fonts.OnDecryptStream = [&](TPDFStream*, TPDFIndRef*) { ++decrypts; };
  fonts.OnRestoreStream = [&](TPDFStream*, TPDFIndRef*) { --decrypts; };
  fonts.SelectFont(pool.NewIndRef(1, 0));
  if (auto* direct = PDFCast<TPDFDictionary>(objects[2])) fonts.SelectFontDictionary(direct);
  fonts.SelectFontByNumber(1);
  if (decrypts != 0) __builtin_trap();  // every decrypt is restored

  TPDFFontCollectionData* font = fonts.CurrentFont;
  if (!font) return 0;
  TOndaraCodeList codes;
  fonts.StringToCodes(parts[2].substr(0, 64), codes);
  for (std::uint16_t code : codes) fonts.CodeToUnicode(code);
  TPDFPintoro canvas;  // mode 0
  for (int code = 0; code < 256; code += 7) {
    volatile double width = font->Widths[static_cast<std::size_t>(code)];
    (void)width;
    if (font->Rasterizer) {
      font->Rasterizer->DrawGlyph(canvas, {0.012, 0, 0, 0.012, 5, 5}, font->GlyphNames[static_cast<std::size_t>(code)],
                                  10, 0);
      font->Rasterizer->DrawGlyph(canvas, kIdentityMatrix, "GID:" + std::to_string(code), 0, 0);
    }
  }
  return 0;
}
