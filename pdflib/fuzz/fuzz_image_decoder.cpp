// libFuzzer target: an image XObject through the image decoder and onto a canvas. The input is
// the image dictionary's text, "\nstream\n" and the data; data holding "\nendstream\n" carry
// after it a second dictionary and data in the same form, which become the image's /SMask
// (or its /Mask when that dictionary is a stencil).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pdflib/canvas/PageSurface.h"
#include "pdflib/canvas/Pintoro.h"
#include "pdflib/image/ImageDecoder.h"
#include "pdflib/objects/PDFObject.h"
#include "pdflib/objects/PDFStructure.h"

using namespace orvane::pdf;

namespace {

TPDFStream* MakeStream(TPDFStructure& pool, std::string_view text) {
  const std::size_t split = text.find("\nstream\n");
  if (split == std::string_view::npos) return nullptr;
  auto* dict = PDFCast<TPDFDictionary>(pool.StrToObject(text.substr(0, split)));
  if (!dict) return nullptr;
  return pool.NewStreamFromDict(std::string(text.substr(split + 8)), dict);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TPDFStructure pool;
  const std::size_t end = text.find("\nendstream\n");
  TPDFStream* image = MakeStream(pool, text.substr(0, end));
  if (!image) return 0;
  if (end != std::string_view::npos) {
    if (TPDFStream* mask = MakeStream(pool, text.substr(end + 11))) {
      const bool stencil = mask->GetDictionary()->IndexOfKey("ImageMask") >= 0;
      image->GetDictionary()->SetValue(stencil ? "Mask" : "SMask", mask);
    }
  }
  TPDFImageDecoder decoder;
  decoder.LoadImageStream(image);
  TPDFPageSurface surface;
  if (!surface.SetSize(24, 24)) return 0;
  TPDFPintoro canvas;
  TGDIPlusSettings settings;
  settings.Enabled = 1;
  canvas.AttachCanvasGDIPlus(surface, settings);
  const double matrix[6] = {24, 0, 0, -24, 0, 24};
  decoder.DrawToCanvas(canvas, matrix, 0x0000FF);
  decoder.DrawToCanvas(canvas, matrix, 0x00FF00);
  return 0;
}
