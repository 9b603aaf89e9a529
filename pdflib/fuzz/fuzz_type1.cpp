// libFuzzer target: a Type 1 program as /FontFile holds it. The first four bytes give /Length1
// and /Length2 (16 bits each, big-endian); the rest is the data, whose remainder is /Length3.
// Both parts are read, then every glyph and a few standard names are drawn on a mode 0 canvas.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pdflib/canvas/Pintoro.h"
#include "pdflib/fonts/Type1Decoder.h"

using namespace orvane::pdf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::int64_t length1 = data[0] << 8 | data[1], length2 = data[2] << 8 | data[3];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 4, size - 4);
  TPDFType1Decoder d;
  d.LoadType1(bytes, length1, length2, static_cast<std::int64_t>(bytes.size()));
  d.ParseClearText();
  d.ParseEncryptedPart();
  TPDFPintoro canvas;  // mode 0: accepts every call
  const std::vector<std::string> names = d.GlyphNames;
  for (const std::string& name : names) d.DrawGlyph(canvas, {0.01, 0, 0, 0.01, 1, 2}, name, 3, 4);
  for (const char* name : {"A", "Aacute", "GID:1", ""}) d.DrawGlyph(canvas, kIdentityMatrix, name, 0, 0);
  return 0;
}
