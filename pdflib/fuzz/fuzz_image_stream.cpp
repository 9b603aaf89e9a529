// libFuzzer target: bytes as an encoded picture (PNG, BMP, JPEG) drawn by the canvas and
// re-encoded. The first byte chooses colour management and the colour key; the rest is the
// stream, so that the committed seeds start with the format's signature after one byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pdflib/canvas/PageSurface.h"
#include "pdflib/canvas/Pintoro.h"

using namespace orvane::pdf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t flags = data[0];
  const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
  TPDFPageSurface surface;
  if (!surface.SetSize(32, 32)) return 0;
  TPDFPintoro canvas;
  TGDIPlusSettings settings;
  settings.Enabled = 1;
  settings.KeepQualityForImages = flags & 2;
  canvas.AttachCanvasGDIPlus(surface, settings);
  canvas.DrawImageStream(stream, flags & 1, 0, 0, 32, 32);
  const double points[6] = {32, 0, 32, 32, 0, 0};
  canvas.DrawImageStreamColorKey(stream, 0x000000, 0x7F7F7F * (flags >> 7), 4, 4, points);
  std::string png, bmp;
  canvas.ConvertImageStream(stream, png, kPngEncoderClassId);
  canvas.ConvertImageStream(stream, bmp, kBmpEncoderClassId);
  return 0;
}
