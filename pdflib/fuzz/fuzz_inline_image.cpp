// libFuzzer target: content text after BI through ParseInlineImage and the image decoder, with
// resources that name a few colour spaces (/CS0 ICCBased RGB, /CS1 Indexed, /CS2 Separation).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pdflib/canvas/PageSurface.h"
#include "pdflib/canvas/Pintoro.h"
#include "pdflib/image/ImageDecoder.h"
#include "pdflib/image/InlineImage.h"
#include "pdflib/objects/PDFObject.h"
#include "pdflib/objects/PDFStructure.h"

using namespace orvane::pdf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TPDFStructure pool;
  auto* resources = PDFCast<TPDFDictionary>(pool.StrToObject(
      "<< /ColorSpace << /CS1 [/Indexed /DeviceRGB 1 <FF000000FF00>] "
      "/CS2 [/Separation /Spot /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [1 0 0] /N 1 >>] >> >>"));
  auto* spaces = PDFCast<TPDFDictionary>(resources->GetValue("ColorSpace", false));
  TPDFArray* icc = pool.NewArray();
  icc->Add(pool.NewName("ICCBased"));
  icc->Add(pool.NewStreamFromDict("not a profile", PDFCast<TPDFDictionary>(pool.StrToObject("<< /N 3 >>"))));
  spaces->SetValue("CS0", icc);

  TPDFPageSurface surface;
  if (!surface.SetSize(16, 16)) return 0;
  TPDFPintoro canvas;
  TGDIPlusSettings settings;
  settings.Enabled = 1;
  canvas.AttachCanvasGDIPlus(surface, settings);
  const double matrix[6] = {16, 0, 0, -16, 0, 16};
  // Every image of the text, one after the other, as a content stream would hold them.
  std::size_t position = 0;
  for (int images = 0; images < 8 && position < text.size(); ++images) {
    TPDFInlineImage image;
    const std::size_t before = position;
    if (!ParseInlineImage(text, position, image, nullptr, resources)) break;
    TPDFImageDecoder decoder;
    decoder.LoadInlineImage(image, &pool);
    decoder.DrawToCanvas(canvas, matrix, 0x0000FF);
    if (position <= before) break;
  }
  return 0;
}
