// orvane-pdf-pages <in.pdf> <dpi> [password] [--no-engine] [--pictures <folder>]
// (the password in UTF-8, taken as the window's password prompt takes what is typed)
// Opens a PDF file the way the PDF window does (a TDocumentoPDF over the in-process library,
// the engine library loaded from beside this program unless --no-engine is given), sets the
// resolution to dpi, asks the document's worker for every page, a few at a time, and writes
// each page as its PageReady arrives, in UTF-8 on standard output:
//
//   page P picture W H                                     the page's picture size in pixels
//   para P I <text>                                        each paragraph, I from 0
//   word P I START END LEFT TOP RIGHT BOTTOM <word>        each word record: its paragraph I,
//                                                          first and last character in it
//                                                          (from 1; 0 0 when not placed) and its
//                                                          rectangle in picture pixels
//
// Pages come in order; with --pictures each picture is also written there as page-P.png.
// The settings are the program's defaults: 32 MiB caches, JPEG quality 80, paragraphs sorted
// top to bottom, page text cleaned.
//
// Exit status 0 when every page was made, 1 when the file did not open (or the output could
// not be written), 2 when a page could
// not be made (the others are still written), 3 for bad usage, 4 when a password is needed.
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <charconv>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/pdf/DocumentoPDF.h"
#include "app/pdf/OndaraPdfLibrary.h"
#include "app/pdf/PdfPassword.h"
#include "app/pdf/PdfEngine.h"
#include "pdflib/tools/LoadExitStatus.h"
#include "platform/text/Cp1252.h"

// fontconfig keeps a few hundred bytes of its start-up for good, unreferenced: not a leak of
// this program's, in sanitizer builds.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

using namespace orvane;

namespace {

constexpr int kCacheLimit = 32 * 1024 * 1024;
constexpr int kJpegQuality = 80;
// Pages asked for at once: the worker's request never holds more pages than it has slots,
// so that none of them is pushed out of its slot by a later one before it is written.
constexpr int kPagesPerRequest = TDocumentoPDF::kSlotCount - 1;

struct Arguments {
  std::string file;
  int dpi = 0;
  std::string password;
  bool noEngine = false;
  std::string pictures;
};

std::optional<Arguments> ParseArguments(int argc, char** argv) {
  Arguments a;
  std::vector<std::string_view> plain;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--no-engine") {
      a.noEngine = true;
    } else if (arg == "--pictures") {
      if (++i >= argc) return std::nullopt;
      a.pictures = argv[i];
    } else {
      plain.push_back(arg);
    }
  }
  if (plain.size() < 2 || plain.size() > 3) return std::nullopt;
  a.file = plain[0];
  const auto [end, ec] = std::from_chars(plain[1].data(), plain[1].data() + plain[1].size(), a.dpi);
  if (ec != std::errc() || end != plain[1].data() + plain[1].size() || a.dpi < 1) return std::nullopt;
  // Typed as the window's prompt takes it: the argument's text, in the password's own bytes.
  if (plain.size() == 3)
    a.password = PdfPasswordBytes(QString::fromUtf8(plain[2].data(), static_cast<qsizetype>(plain[2].size())).toStdU16String());
  return a;
}

void WritePage(const PaginaPDF& slot, int page, const std::string& pictures, std::string& out) {
  const std::string p = std::to_string(page);
  out += "page " + p + " picture " + std::to_string(slot.Picture.width()) + " " +
         std::to_string(slot.Picture.height()) + "\n";
  for (std::size_t i = 0; i < slot.Paragraphs.size(); ++i)
    out += "para " + p + " " + std::to_string(i) + " " + Cp1252ToUtf8(slot.Paragraphs[i]) + "\n";
  for (const PosizioneParolaPDF& w : slot.Words) {
    std::string_view word;
    if (w.WordOffset >= 0 && w.WordLength >= 0 &&
        static_cast<std::size_t>(w.WordOffset) + static_cast<std::size_t>(w.WordLength) <= slot.WordString.size())
      word = std::string_view(slot.WordString).substr(static_cast<std::size_t>(w.WordOffset),
                                                      static_cast<std::size_t>(w.WordLength));
    out += "word " + p + " " + std::to_string(w.ParaIndex) + " " + std::to_string(w.Start) + " " +
           std::to_string(w.End) + " " + std::to_string(w.Left) + " " + std::to_string(w.Top) + " " +
           std::to_string(w.Right) + " " + std::to_string(w.Bottom) + " " + Cp1252ToUtf8(word) + "\n";
  }
  if (!pictures.empty())
    slot.Picture.save(QDir(QString::fromStdString(pictures)).filePath(QStringLiteral("page-%1.png").arg(page)), "PNG");
}

// The pages of the request in progress that the worker has not yet told of, and the loop that
// waits for them.
struct Waiting {
  std::set<int> pages;
  QEventLoop* loop = nullptr;
};

// Asks for the pages first..last and writes each as its notice comes; answers the pages
// that never came (the worker made no picture of them).
int RequestAndWrite(TDocumentoPDF& doc, const std::set<int>& arrived, Waiting& waiting, int first, int last) {
  VettoreNumeriPagina request;
  for (int page = first; page <= last; ++page) request.push_back({page, page});
  QEventLoop loop;
  waiting.pages.clear();
  for (int page = first; page <= last; ++page) waiting.pages.insert(page);
  waiting.loop = &loop;
  // The loop ends at the request's last notice. A page the worker passes over without a
  // notice ends it once the worker is idle: it posts a page's notice before it goes idle,
  // so by then one more pass of the event loop has delivered every notice of the request.
  QTimer idleCheck;
  QObject::connect(&idleCheck, &QTimer::timeout, &loop, [&] {
    if (doc.IsBusy()) return;
    QCoreApplication::processEvents();
    loop.quit();
  });
  idleCheck.start(20);
  doc.RequestPages(request);
  if (!waiting.pages.empty()) loop.exec();
  waiting.loop = nullptr;
  int missing = 0;
  for (int page = first; page <= last; ++page) missing += arrived.count(page) ? 0 : 1;
  return missing;
}

int Run(const Arguments& args) {
  if (!args.noEngine && LoadPdfEngine() && PdfEngineInit) PdfEngineInit();

  QTemporaryDir caches;
  if (!caches.isValid()) {
    std::fprintf(stderr, "no folder for the page caches\n");
    return 1;
  }
  const std::string base = QDir(caches.path()).filePath(QStringLiteral("0")).toStdString();
  QObject owner;
  std::set<int> arrived;
  Waiting waiting;
  bool writeFailed = false;
  TDocumentoPDF* document = nullptr;
  auto doc = std::make_unique<TDocumentoPDF>(
      base + ".vtm", base + "i.vtm", kCacheLimit, kCacheLimit, kJpegQuality, 1, true, &owner,
      [&](QObject*, int slot, int, int page) {
        // A page the worker could not draw comes with no slot: it stays among the missing.
        if (slot != 0) {
          std::string out;
          {
            auto lock = document->LockDocument();
            WritePage(document->Slot(slot), page, args.pictures, out);
          }
          arrived.insert(page);
          writeFailed |= std::fwrite(out.data(), 1, out.size(), stdout) != out.size();
        }
        if (waiting.pages.erase(page) != 0 && waiting.pages.empty() && waiting.loop) waiting.loop->quit();
      },
      MakeInProcessPdfLibrary());
  document = doc.get();

  if (const int status = pdf::LoadExitStatus(doc->OpenDocument(args.file, args.password), args.file, args.password);
      status != 0)
    return status;
  doc->SetResolution(-args.dpi);
  int missing = 0;
  for (int first = 1; first <= doc->PageCount; first += kPagesPerRequest)
    missing += RequestAndWrite(*doc, arrived, waiting, first, std::min(doc->PageCount, first + kPagesPerRequest - 1));
  doc.reset();
  if (std::fflush(stdout) != 0 || writeFailed) return 1;
  if (missing > 0) {
    std::fprintf(stderr, "%d page(s) could not be made\n", missing);
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const std::optional<Arguments> args = ParseArguments(argc, argv);
  if (!args) {
    std::fprintf(stderr, "usage: orvane-pdf-pages <in.pdf> <dpi> [password] [--no-engine] [--pictures <folder>]\n");
    return 3;
  }
  const int status = Run(*args);
  if (PdfEngineLibrary && PdfEngineDone) PdfEngineDone();
  FreePdfEngine();
  return status;
}
