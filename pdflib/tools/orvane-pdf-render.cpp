// orvane-pdf-render <in.pdf> <page> <dpi> <out.png|out.jpg> [password]
// orvane-pdf-render --words <in.pdf> <page> <out.txt>
// Renders pages of a PDF file the way the program does: through the engine library
// libOrvane4.so beside this tool (p0, p4 with points, top-left corner and JPEG quality 75, p2),
// as JPEG when the output name ends in .jpg or .jpeg, else as PNG. With --words it writes the
// pages' word boxes as the text collector finds them, one a line as "xMin yMin xMax yMax word"
// in points from the top-left corner of the crop box, UTF-8 (encrypted files are then opened
// with the empty user password). <page> is a number or a range "a-b"; for a range the output
// name holds "%d", which takes each page's number. Exit status 0, or 1 with the reason on
// stderr (for word boxes, damaged content is reported there too and the part read is kept).
#include <malloc.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "pdfengine/Orvane4Loader.h"
#include "pdflib/base/OndaraWideFileStream.h"
#include "pdflib/content/Renderer.h"
#include "pdflib/crypt/StandardSecurity.h"
#include "pdflib/encoding/UnicodeConversion.h"
#include "pdflib/file/PageTree.h"
#include "pdflib/file/SmartPDFReader.h"
#include "pdflib/fonts/FontCollection.h"
#include "pdflib/objects/PDFObject.h"
#include "pdflib/tools/LoadExitStatus.h"

using namespace orvane::pdf;

// fontconfig keeps a few hundred bytes of its start-up for good, unreferenced: not a leak of
// this program's, in sanitizer builds.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

// Blocks up to this size are taken from the heap and kept there when freed: a page of A3 at
// 150 dpi in 32 bits is about 16 MB.
constexpr int kLargestReusedBlock = 32 << 20;

int Fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

bool ParseNumber(std::string_view text, int& value) {
  return std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc() && value >= 1;
}

// "n" or "a-b" with 1 <= a <= b.
bool ParsePages(std::string_view text, int& first, int& last) {
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) {
    if (!ParseNumber(text, first)) return false;
    last = first;
    return true;
  }
  return ParseNumber(text.substr(0, dash), first) && ParseNumber(text.substr(dash + 1), last) && first <= last;
}

// The output name of page: "%d" replaced by its number.
std::string OutputName(std::string pattern, int page) {
  const std::size_t at = pattern.find("%d");
  if (at != std::string::npos) pattern.replace(at, 2, std::to_string(page));
  return pattern;
}

std::string Number(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, std::nearbyint(value * 100) / 100, std::chars_format::fixed, 2);
  return std::string(text, end.ptr);
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

// The four numbers of the page's crop box (else media box), lower-left and upper-right.
bool PageBox(TPDFRenderer& renderer, TPDFDictionary* page, double box[4]) {
  for (const char* key : {"CropBox", "MediaBox"}) {
    auto* array = PDFCast<TPDFArray>(renderer.Resolve(renderer.InheritedAttribute(page, key)));
    if (!array || array->GetCount() != 4) continue;
    bool numbers = true;
    for (int i = 0; i < 4; ++i) {
      auto* n = PDFCast<TPDFNumeric>(renderer.Resolve(array->GetItem(i)));
      numbers = numbers && n;
      if (n) box[i] = n->Number;
    }
    if (!numbers) continue;
    if (box[0] > box[2]) std::swap(box[0], box[2]);
    if (box[1] > box[3]) std::swap(box[1], box[3]);
    return true;
  }
  return false;
}

std::string WordLines(TPDFRenderer& renderer, TPDFDictionary* page) {
  double box[4] = {0, 0, 612, 792};
  PageBox(renderer, page, box);
  std::string out;
  for (const TPDFTextFunnelBlock& b : renderer.TextFunnel().Blocks) {
    const double xs[4] = {b.X1, b.X2, b.X3, b.X4}, ys[4] = {b.Y1, b.Y2, b.Y3, b.Y4};
    const double x0 = *std::min_element(xs, xs + 4), x1 = *std::max_element(xs, xs + 4);
    const double y0 = *std::min_element(ys, ys + 4), y1 = *std::max_element(ys, ys + 4);
    out += Number(x0 - box[0]) + " " + Number(box[3] - y1) + " " + Number(x1 - box[0]) + " " + Number(box[3] - y0) +
           " " + WideToUtf8(b.Text) + "\n";
  }
  return out;
}


bool EndsWith(std::string name, std::string_view tail) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

// The word boxes of pages first..last, read in this process through the text collector.
int WriteWordBoxes(const char* input, int first, int last, const std::string& output) {
  try {
    bool opens = false;
    if (const std::string problem = OpenProblemOf(input, "", opens); !opens) return OpenProblemStatus(problem);
    TOndaraWideFileStream file(input, 0);
    TSmartPDFReader reader(file);
    std::string error;
    TPDFObject* pages = nullptr;
    if (reader.GetStatus() == TSmartPDFReader::kStatusOpened && reader.IsEncrypted()) {
      // The page tree's own objects hold no encrypted data that finding a page reads.
      TPDFDictionary* catalog = reader.GetTrailerDict("Root");
      pages = catalog ? catalog->GetValue("Pages", false) : nullptr;
      if (!pages) return Fail("damaged file: no page tree");
    } else {
      pages = PageTreeRoot(reader, error);
      if (!pages) return Fail(error);
    }

    // Streams of an encrypted file are decrypted around every decode and restored after it.
    std::unique_ptr<TSmartPDFCrypt> crypt;
    std::map<TPDFStream*, std::string> stored;
    TPDFStreamEvent decrypt, restore;
    if (TPDFDictionary* encrypt = reader.GetTrailerDict("Encrypt")) {
      crypt = std::make_unique<TSmartPDFCrypt>(ReadStandardEncryption(encrypt), FirstDocumentID(reader.GetMainTrailer()), 1);
      crypt->SetPassword("");
      if (!crypt->PasswordAccepted()) return Fail("the file needs a password");
      decrypt = [&](TPDFStream* stream, TPDFIndRef* reference) {
        if (!stream || !reference || stored.count(stream)) return;
        stored[stream] = stream->RawData;
        stream->RawData = crypt->DecryptBytes(crypt->MakeObjectKey(reference->RefObjNumber, reference->RefGenNumber),
                                              stream->RawData);
      };
      restore = [&](TPDFStream* stream, TPDFIndRef*) {
        const auto found = stored.find(stream);
        if (found == stored.end()) return;
        stream->RawData = std::move(found->second);
        stored.erase(found);
      };
    }

    // The document's fonts, shared by its pages and looked up through the same reader as
    // every other object.
    TPDFFontCollection fonts;
    fonts.CreateRasterizers = true;  // glyphs, and the widths of fonts drawn by installed ones
    fonts.OnDecryptStream = decrypt;
    fonts.OnRestoreStream = restore;
    int status = 0;
    for (int number = first; number <= last; ++number) {
      TPDFDictionary* page = FindPage(pages, number);
      if (!page) return Fail("no such page: " + std::to_string(number));
      TPDFRenderer renderer(nullptr);
      renderer.FontCollection = &fonts;
      renderer.OnDecryptStream = decrypt;
      renderer.OnRestoreStream = restore;
      renderer.GDIPlusSettings.LibraryPath = u"gdiplus.dll";
      renderer.GDIPlusSettings.HighQuality = 1;
      renderer.GDIPlusSettings.Enabled = 1;
      renderer.GDIPlusSettings.Reserved = 1;
      renderer.GDIPlusSettings.KeepQualityForImages = 0;
      renderer.Resolution = 72;
      renderer.PageDictionary = page;
      renderer.OutputKind = TPDFRenderer::kText;
      renderer.TextFunnel().WordMode = true;
      renderer.RenderPage();
      if (!renderer.ErrorText.empty()) std::fprintf(stderr, "page %d: %s\n", number, renderer.ErrorText.c_str());
      const std::string bytes = WordLines(renderer, page);
      const std::string name = OutputName(output, number);
      if (!WriteFile(name, bytes)) status = Fail("cannot write " + name);
    }
    return status;
  } catch (const EFCreateError&) {
    return Fail(std::string("cannot open ") + input);
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}

// Pictures of pages first..last through the engine library beside this program.
int DrawPictures(const char* input, int first, int last, int dpi, const std::string& output, const char* password) {
  const int option = EndsWith(output, ".jpg") || EndsWith(output, ".jpeg") ? 1 : 5;
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  const Orvane4Loader engine((self.parent_path() / "libOrvane4.so").string());
  if (!engine.Loaded()) return Fail("cannot load the engine library: " + engine.Error);
  if (!engine.P0()) return Fail("the engine library could not be set up");
  engine.P4(0, 1, 75);
  int status = 0;
  for (int number = first; number <= last && status == 0; ++number) {
    const Orvane4Picture* picture = nullptr;
    const std::string name = OutputName(output, number);
    if (!engine.P2(input, password, dpi, number, option, &picture) || !picture || picture->size == 0) {
      bool opens = false;
      const std::string problem = OpenProblemOf(input, password, opens);
      status = opens ? Fail("no picture of page " + std::to_string(number) + " of " + input) : OpenProblemStatus(problem);
    } else if (!WriteFile(name, std::string(reinterpret_cast<const char*>(picture->data), picture->size))) {
      status = Fail("cannot write " + name);
    }
  }
  engine.P1();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Every page takes and frees pictures of megabytes (the page, its scans reduced). By default
  // glibc maps each afresh and hands it back at free, so every page pays for faulting all of
  // its pages in again; kept in the heap, they are reused from page to page.
  mallopt(M_MMAP_THRESHOLD, kLargestReusedBlock);
  mallopt(M_TRIM_THRESHOLD, 2 * kLargestReusedBlock);
  const bool words = argc == 5 && std::string_view(argv[1]) == "--words";
  if (!words && argc != 5 && argc != 6) {
    return Fail("usage: orvane-pdf-render <in.pdf> <page> <dpi> <out.png|out.jpg> [password]\n"
                "       orvane-pdf-render --words <in.pdf> <page> <out.txt>");
  }
  const char* input = words ? argv[2] : argv[1];
  const std::string_view pageText = words ? argv[3] : argv[2];
  const std::string output = argv[4];
  int first = 0, last = 0;
  if (!ParsePages(pageText, first, last)) return Fail("bad page number: " + std::string(pageText));
  if (first != last && output.find("%d") == std::string::npos) return Fail("a page range needs %d in the output name");
  if (words) return WriteWordBoxes(input, first, last, output);
  double dpi = 0;
  const std::string_view dpiText(argv[3]);
  if (std::from_chars(dpiText.data(), dpiText.data() + dpiText.size(), dpi).ec != std::errc() ||
      !std::isfinite(dpi) || std::nearbyint(dpi) < 1 || dpi > 1e6)
    return Fail("bad resolution: " + std::string(dpiText));
  return DrawPictures(input, first, last, static_cast<int>(std::nearbyint(dpi)), output, argc == 6 ? argv[5] : "");
}
