// libFuzzer target: font file bytes through the TrueType parser, then every glyph drawn on a
// canvas that draws nothing, under each glyph-string form (index, code, post name, Unicode
// name), by a plain and a symbolic rasterizer. The first byte chooses the face of a collection.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pdflib/canvas/Pintoro.h"
#include "pdflib/fonts/TrueTypeRasterizer.h"

using namespace orvane::pdf;

namespace {
// Enough glyphs to reach every table path; a font's later glyphs add nothing new.
constexpr int kMaxGlyphs = 64;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  TPDFPintoro canvas;  // mode 0: accepts every call
  for (int symbolic = 0; symbolic < 2; ++symbolic) {
    TPDFTrueTypeRasterizer2 r;
    r.SetSymbolic(symbolic ? 4 : 0);
    r.Parser.LoadFromString(bytes, data[0] % 4);
    const int glyphs = std::min(r.Parser.GlyphCount(), kMaxGlyphs);
    for (int g = 0; g < glyphs; ++g) {
      const std::string number = std::to_string(g);
      r.DrawGlyph(canvas, {0.01, 0, 0, 0.01, 1, 2}, "GID:" + number, 3, 4);
      r.DrawGlyph(canvas, kIdentityMatrix, "CID:" + number, 0, 0);
      if (g < r.Parser.GlyphNameCount()) r.DrawGlyph(canvas, kIdentityMatrix, r.Parser.GlyphName(g), 0, 0);
      r.Parser.AdvanceWidth(g);
    }
    for (const char* name : {"A", "Aacute", "uni01D5", "space", "", "GID:", "CID:x"})
      r.DrawGlyph(canvas, kIdentityMatrix, name, 0, 0);
    TPDFCharsetNames names;
    StandardEncodingNames(kWinAnsiEncoding, names);
    std::array<double, 256> widths{};
    r.FillWidths(names, widths);
  }
  return 0;
}
