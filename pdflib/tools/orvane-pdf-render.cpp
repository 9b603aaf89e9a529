// orvane-pdf-render <in.pdf> <page> <dpi> <out.png>
// Renders one page of a PDF file to a PNG picture through the page renderer, the way the
// engine library draws its pages. Exit status 0, or 1 with the reason on stderr.
#include <charconv>
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <string_view>

#include "pdflib/base/OndaraWideFileStream.h"
#include "pdflib/content/Renderer.h"
#include "pdflib/fonts/FontCollection.h"
#include "pdflib/file/PageTree.h"
#include "pdflib/file/SmartPDFReader.h"
#include "pdflib/objects/PDFObject.h"

using namespace orvane::pdf;

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return Fail("usage: orvane-pdf-render <in.pdf> <page> <dpi> <out.png>");
  int page = 0;
  double dpi = 0;
  const std::string_view pageText(argv[2]), dpiText(argv[3]);
  if (std::from_chars(pageText.data(), pageText.data() + pageText.size(), page).ec != std::errc() || page < 1)
    return Fail("bad page number: " + std::string(pageText));
  if (std::from_chars(dpiText.data(), dpiText.data() + dpiText.size(), dpi).ec != std::errc())
    return Fail("bad resolution: " + std::string(dpiText));
  try {
    TOndaraWideFileStream file(argv[1], 0);
    TSmartPDFReader reader(file);
    std::string error;
    TPDFObject* pages = PageTreeRoot(reader, error);
    if (!pages) return Fail(error);
    TPDFDictionary* pageDict = FindPage(pages, page);
    if (!pageDict) return Fail("no such page: " + std::to_string(page));

    // The page's fonts, looked up through the same reader as every other object.
    TPDFFontCollection fonts;
    fonts.CreateRasterizers = true;  // a picture needs glyphs, not only widths
    TPDFRenderer renderer(nullptr);
    renderer.FontCollection = &fonts;
    renderer.GDIPlusSettings.LibraryPath = u"gdiplus.dll";
    renderer.GDIPlusSettings.HighQuality = 1;
    renderer.GDIPlusSettings.Enabled = 1;
    renderer.GDIPlusSettings.Reserved = 1;
    renderer.GDIPlusSettings.KeepQualityForImages = 0;
    renderer.Resolution = dpi;
    renderer.PageDictionary = pageDict;
    renderer.OutputKind = TPDFRenderer::kBitmap;
    renderer.RenderPage();
    if (!renderer.ErrorText.empty()) std::fprintf(stderr, "%s\n", renderer.ErrorText.c_str());
    std::string png;
    if (!renderer.Bitmap.SaveToPNG(png)) return Fail("the picture could not be encoded");
    std::ofstream out(argv[4], std::ios::binary);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    if (!out.flush()) return Fail(std::string("cannot write ") + argv[4]);
    return 0;
  } catch (const EFCreateError&) {
    return Fail(std::string("cannot open ") + argv[1]);
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}
