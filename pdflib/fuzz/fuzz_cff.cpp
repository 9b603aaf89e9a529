// libFuzzer target: bytes read as a compact font format program, bare and inside an "OTTO"
// wrapper whose "CFF " table they are, then every glyph drawn on a mode 0 canvas.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pdflib/canvas/Pintoro.h"
#include "pdflib/fonts/Type1Decoder.h"

using namespace orvane::pdf;

namespace {

// An OpenType file with one table, "CFF ", holding cff.
std::string Wrapped(std::string_view cff) {
  std::string out("OTTO\0\x01\0\x10\0\0\0\0", 12);
  out += "CFF ";
  out += std::string(4, '\0');
  const std::uint32_t offset = 28, length = static_cast<std::uint32_t>(cff.size());
  for (const std::uint32_t v : {offset, length})
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>((v >> s) & 0xff));
  out += cff;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  TPDFPintoro canvas;  // mode 0: accepts every call
  for (const std::string& program : {std::string(bytes), Wrapped(bytes)}) {
    TPDFType1Decoder d;
    d.LoadCFF(program);
    const std::vector<std::string> names = d.GlyphNames;
    for (const std::string& name : names) d.DrawGlyph(canvas, {0.01, 0, 0, 0.01, 1, 2}, name, 3, 4);
    for (const char* name : {"A", "Aacute", "GID:1", "CID:1", ""}) d.DrawGlyph(canvas, kIdentityMatrix, name, 0, 0);
  }
  return 0;
}
