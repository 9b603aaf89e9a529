#pragma once
// What the page fuzz targets do with a page: draw it (at 36 dpi unless told otherwise), then
// read it as word boxes.
#include <cstdint>

#include "pdflib/content/Renderer.h"
#include "pdflib/fonts/FontCollection.h"

namespace orvane::pdf::fuzz {

// resolve may be empty: references then resolve through their own pool.
inline void RenderAsPictureAndWords(TPDFFontCollection& fonts, TPDFDictionary* page, const TPDFResolveEvent& resolve,
                                    double resolution = 36) {
  for (const std::uint8_t kind : {TPDFRenderer::kBitmap, TPDFRenderer::kText}) {
    TPDFRenderer renderer(&fonts);
    if (resolve) renderer.OnResolveObject = resolve;
    renderer.GDIPlusSettings.Enabled = 1;
    renderer.PageDictionary = page;
    renderer.Resolution = resolution;
    renderer.OutputKind = kind;
    renderer.TextFunnel().WordMode = true;
    renderer.RenderPage();
  }
}

}  // namespace orvane::pdf::fuzz
