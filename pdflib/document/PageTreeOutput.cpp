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

namespace {

// Drops the document's fonts unless the run that used them ended whole: a run that stopped
// part way may have stopped within a font's loading, and the next run starts afresh.
struct KeptWhenWhole {
  std::unique_ptr<TPDFFontCollection>& fonts;
  bool whole = false;
  ~KeptWhenWhole() {
    if (!whole) fonts.reset();
  }
};

}  // namespace

void TPDFPageTree::ExtractText(int option, TPDFTextFunnel* funnel, WideString& text) {
  text.clear();
  if (!currentPage_) return;
  if (option == 1) option = 0;
  // References resolve through the document's pool, which decrypts what it loads.
  TPDFFontCollection& fonts = DocumentFonts();
  KeptWhenWhole kept{documentFonts_};
  if (option >= 3 && option <= 6) {
    TPDFRenderer renderer(&fonts);
    renderer.OutputKind = TPDFRenderer::kText;
    renderer.PageDictionary = currentPage_;
    if (funnel) renderer.SetTextFunnel(funnel);
    renderer.RenderPage();
    text = renderer.TextFunnel().GetText();
    kept.whole = renderer.ErrorText.empty();
    return;
  }
  // The document's streams are decrypted already; their content is read a piece at a time.
  std::vector<std::pair<TPDFStream*, TPDFIndRef*>> streams;
  if (option == 0 || option == 2)
    for (TPDFStream* stream : contents_) streams.emplace_back(stream, nullptr);
  TContentReader content(std::move(streams));
  TPDFExtractor extractor(GetPageResources(), &fonts);
  extractor.ExtractText(content, option, text);
  kept.whole = true;
}

TPDFFontCollection& TPDFPageTree::DocumentFonts() {
  if (!documentFonts_) {
    documentFonts_ = std::make_unique<TPDFFontCollection>();
    documentFonts_->CreateRasterizers = true;
  }
  documentFonts_->CurrentFont = nullptr;
  documentFonts_->KeepRecentFonts();
  return *documentFonts_;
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
  std::unique_ptr<TPDFFontCollection> own;
  TPDFFontCollection* fonts = page == currentPage_ ? &DocumentFonts() : nullptr;
  if (!fonts) {
    own = std::make_unique<TPDFFontCollection>();
    own->CreateRasterizers = true;
    fonts = own.get();
  }
  std::unique_ptr<TPDFFontCollection> none;
  KeptWhenWhole kept{own ? none : documentFonts_};
  TPDFRenderer renderer(fonts);
  renderer.GDIPlusSettings = settings;
  renderer.Resolution = resolution;
  renderer.PageDictionary = page;
  RenderPagePicture(renderer, option, jpegQuality, stream, errorText);
  kept.whole = errorText.empty();
  return 1;
}

}  // namespace orvane::pdf
