#include "pdflib/content/PagePicture.h"

#include <algorithm>
#include <cmath>

#include "pdflib/base/ByteStream.h"
#include "pdflib/base/WorkCancellation.h"
#include "pdflib/codecs/dct/PDFJPEGImage.h"
#include "pdflib/content/Renderer.h"
#include "pdflib/image/PNGWriter.h"

namespace orvane::pdf {

void RenderPagePicture(TPDFRenderer& renderer, std::int32_t option, std::int32_t jpegQuality, ByteStream& stream,
                       std::string& errorText) {
  errorText.clear();
  const double resolution = renderer.Resolution;
  std::string recorded;
  switch (option) {
    case 2:
      renderer.OutputKind = TPDFRenderer::kMetafile;
      break;
    case 3:
      renderer.OutputKind = TPDFRenderer::kEnhancedMetafile;
      break;
    case 8:
      renderer.OutputKind = TPDFRenderer::kRecordedStream;
      renderer.SetOutputStream(&recorded);
      break;
    default:  // the EPS file is made from the picture
      renderer.OutputKind = TPDFRenderer::kBitmap;
      break;
  }
  // A page whose content cannot be read gets no picture rather than a blank one.
  if (!renderer.PageContentReadable()) {
    errorText = kUnreadablePageError;
    return;
  }
  try {
    renderer.RenderPage();
  } catch (const EPDFRenderError& e) {
    errorText = e.what();
    return;
  }
  // The renderer counts a page called off as one drawn with errors; it is not worth writing.
  TWorkCancellation::Check();
  errorText = renderer.ErrorText;
  switch (option) {
    case 0:
      renderer.Bitmap.ToBitmap().SaveToStream(stream);
      break;
    case 1:
      // Straight from the drawn picture: a 24-bit copy of a page is megabytes of fresh memory,
      // whose first touch costs more than the encoding.
      EncodeXRGBWords(renderer.Bitmap.Pixels(), renderer.Bitmap.Width(), renderer.Bitmap.Height(),
                      renderer.Bitmap.Stride(), jpegQuality, stream);
      break;
    case 4:
      if (errorText.empty()) {
        std::string eps;
        const double points = 72.0 / renderer.Resolution;
        if (renderer.Bitmap.SaveToEPS(eps, renderer.Bitmap.Width() * points, renderer.Bitmap.Height() * points))
          stream.Write(eps.data(), eps.size());
      }
      break;
    case 5:
      // Straight from the drawn picture too, compressed row by row.
      SaveXRGBWordsPNG(renderer.Bitmap.Pixels(), renderer.Bitmap.Width(), renderer.Bitmap.Height(),
                       renderer.Bitmap.Stride(), static_cast<int>(std::nearbyint(resolution)), stream);
      break;
    default:
      break;
  }
}

}  // namespace orvane::pdf
