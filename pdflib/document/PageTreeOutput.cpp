// The page tree's text and picture output: the current page through the text extractor or
// the renderer's text collector, and any page drawn into a stream.
#include "pdflib/base/ByteStream.h"
#include "pdflib/content/ContentReader.h"
#include "pdflib/content/PagePicture.h"
#include "pdflib/content/Renderer.h"
#include "pdflib/document/PDFPageTree.h"
#include "pdflib/fonts/FontCollection.h"
#include "pdflib/text/Extractor.h"
#include "pdflib/text/TextFunnel.h"

namespace orvane::pdf {

void TPDFPageTree::ExtractText(int option, TPDFTextFunnel* funnel, WideString& text) {
  text.clear();
  if (!currentPage_) return;
  if (option == 1) option = 0;
  // References resolve through the document's pool, which decrypts what it loads.
  TPDFFontCollection fonts;
  fonts.CreateRasterizers = true;
  if (option >= 3 && option <= 6) {
    TPDFRenderer renderer(&fonts);
    renderer.OutputKind = TPDFRenderer::kText;
    renderer.PageDictionary = currentPage_;
    if (funnel) renderer.SetTextFunnel(funnel);
    renderer.RenderPage();
    text = renderer.TextFunnel().GetText();
    return;
  }
  // The document's streams are decrypted already; their content is read a piece at a time.
  std::vector<std::pair<TPDFStream*, TPDFIndRef*>> streams;
  if (option == 0 || option == 2)
    for (TPDFStream* stream : contents_) streams.emplace_back(stream, nullptr);
  TContentReader content(std::move(streams));
  TPDFExtractor extractor(GetPageResources(), &fonts);
  extractor.ExtractText(content, option, text);
}

int TPDFPageTree::RenderToStream(int pageNumber, std::int32_t option, std::string& errorText, ByteStream& stream,
                                 const TGDIPlusSettings& settings, std::int32_t jpegQuality, double resolution) {
  errorText.clear();
  TPDFDictionary* page = FindPageDict(pageNumber);
  if (!page) return 1;
  // Selecting the page made its /Contents readable; the page is not drawn blank for that.
  if (unreadablePages_.count(page)) {
    errorText = kUnreadablePageError;
    return 1;
  }
  TPDFFontCollection fonts;
  fonts.CreateRasterizers = true;
  TPDFRenderer renderer(&fonts);
  renderer.GDIPlusSettings = settings;
  renderer.Resolution = resolution;
  renderer.PageDictionary = page;
  RenderPagePicture(renderer, option, jpegQuality, stream, errorText);
  return 1;
}

}  // namespace orvane::pdf
