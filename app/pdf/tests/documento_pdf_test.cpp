#include "app/pdf/DocumentoPDF.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImageReader>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "app/pdf/OndaraPdfLibrary.h"
#include "app/pdf/PdfEngine.h"
#include "app/pdf/PdfPassword.h"
#include "pdflib/tests/page_documents.h"

using namespace orvane;

namespace {

QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "documento_pdf_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

std::string Jpeg(int width, int height, int page) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor((page * 40) % 256, 128, 200));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 90);
  return bytes.toStdString();
}

// What the in-process library was asked, seen by the test after the document owns it.
struct LibraryCalls {
  std::atomic<int> texts{0}, renders{0};
  std::string loadPassword;
};

// The document's own library, over pages whose text differs from the stand-in engine's
// ("Testo interno N.") so that a test sees which one answered.
class FakeLibrary : public InProcessPdfLibrary {
 public:
  explicit FakeLibrary(std::shared_ptr<LibraryCalls> calls) : calls_(std::move(calls)) {}
  int loadAnswer = 1;          // without the right password
  std::string password;        // the one that opens it, when not empty
  int pages = 3;
  PageBoxGeometry box{0, 0, 612, 792, 0};
  double mediaWidth = 612, mediaHeight = 792;
  bool textRaises = false;
  bool drawsPictures = true;
  int blankPage = 0;  // a page that draws nothing
  std::function<void()> onText;  // run at each text call, before it answers

  void SetLoadPassword(const std::string& p) override { calls_->loadPassword = p; }
  int LoadDocumentFile(const std::string&) override {
    if (!password.empty()) return calls_->loadPassword == password ? 1 : 2;
    return loadAnswer;
  }
  void SetOriginCorner(int) override {}
  void SetUnitSystem(int) override {}
  void SetJpegQualityLevel(int) override {}
  int CountPages() override { return pages; }
  bool SetCurrentPage(int page) override {
    if (page < 1 || page > pages) return false;
    page_ = page;
    return true;
  }
  PageBoxGeometry PageBoxValue() override { return box; }
  double PageWidthInUnits() override { return mediaWidth; }
  double PageHeightInUnits() override { return mediaHeight; }
  std::string ExtractPageText(int option) override {
    ++calls_->texts;
    if (onText) onText();
    if (textRaises) throw std::runtime_error("no text");
    const std::string n = std::to_string(page_);
    if (option == 0) return "Testo interno " + n + ".\r\n";
    std::string out;
    const std::string words[] = {"Testo", "interno", n + "."};
    for (int k = 0; k < 3; ++k) {
      const int x = 72 + 70 * k;
      out += "\"F\",#000000,12," + std::to_string(x) + ",112," + std::to_string(x + 60) + ",112," +
             std::to_string(x + 60) + ",100," + std::to_string(x) + ",100,\"" + words[k] + "\"\r\n";
    }
    return out;
  }
  std::string RenderPageTo(int resolution, int page, int) override {
    ++calls_->renders;
    if (!drawsPictures || page == blankPage) return {};
    return Jpeg(static_cast<int>(std::nearbyint(box.Width * resolution / 72)),
                static_cast<int>(std::nearbyint(box.Height * resolution / 72)), page);
  }

 private:
  std::shared_ptr<LibraryCalls> calls_;
  int page_ = 1;
};

struct Notice {
  int slot, target, page;
};

class DocumentoPdfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    folder_ = std::filesystem::temp_directory_path() /
              ("documento_pdf_test_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    owner_ = std::make_unique<QObject>();
  }
  void TearDown() override {
    docs_.clear();
    TDocumentoPDF::WaitForClosedDocuments();
    FreePdfEngine();
    std::filesystem::remove_all(folder_);
  }

  static void UseEngine() {
    ASSERT_NE(LoadPdfEngine(FAKE_ENGINE_DIR), nullptr);
    ASSERT_TRUE(PdfEngineInit());
  }

  std::string Fixture(const std::string& settings) {
    const auto path = folder_ / ("doc" + std::to_string(fixtures_++) + ".pdf");
    std::ofstream(path) << settings;
    return path.string();
  }

  // A document over a fake library; configure(lib) before it is handed over.
  TDocumentoPDF& MakeDocument(const std::function<void(FakeLibrary&)>& configure = {}, int maxText = 1 << 20,
                              int maxImage = 1 << 20, bool cleanText = true) {
    auto lib = std::make_unique<FakeLibrary>(calls_);
    if (configure) configure(*lib);
    const std::string base = (folder_ / std::to_string(docs_.size())).string();
    docs_.push_back(std::make_unique<TDocumentoPDF>(
        base + ".vtm", base + "i.vtm", maxText, maxImage, 80, 1, cleanText, owner_.get(),
        [this](QObject*, int slot, int target, int page) { notices_.push_back({slot, target, page}); }, std::move(lib)));
    return *docs_.back();
  }

  static bool WaitIdle(TDocumentoPDF& doc) {
    QElapsedTimer timer;
    timer.start();
    while (doc.IsBusy() && timer.elapsed() < 60000) {
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    QCoreApplication::processEvents();
    return !doc.IsBusy();
  }

  std::filesystem::path folder_;
  int fixtures_ = 0;
  std::shared_ptr<LibraryCalls> calls_ = std::make_shared<LibraryCalls>();
  std::unique_ptr<QObject> owner_;
  std::vector<Notice> notices_;
  std::vector<std::unique_ptr<TDocumentoPDF>> docs_;
};

int RedOf(const QImage& image) { return qRed(image.pixel(image.width() / 2, image.height() / 2)); }

}  // namespace

TEST_F(DocumentoPdfTest, OpenAnswersAndThePasswordRetry) {
  const struct {
    int loadAnswer;
    const char* opens;
    const char* given;
    int answer;
  } cases[] = {{1, "", "", 1}, {0, "", "", 0}, {1, "segreta", "", 2}, {1, "segreta", "sbagliata", 2},
               {1, "segreta", "segreta", 1}};
  for (const auto& c : cases) {
    TDocumentoPDF& doc = MakeDocument([&](FakeLibrary& l) {
      l.loadAnswer = c.loadAnswer;
      l.password = c.opens;
    });
    EXPECT_EQ(doc.OpenDocument(Fixture("pages 3\n"), c.given), c.answer) << c.opens << "/" << c.given;
    EXPECT_EQ(doc.PageCount, c.answer == 1 ? 3 : 0);
  }
}

TEST_F(DocumentoPdfTest, TheEngineGetsThePasswordThatOpenedTheDocument) {
  UseEngine();
  TDocumentoPDF& doc = MakeDocument([](FakeLibrary& l) {
    l.password = "segreta";
    l.drawsPictures = false;
  });
  ASSERT_EQ(doc.OpenDocument(Fixture("pages 3\npassword segreta\n"), "segreta"), 1);
  doc.SetResolution(-72);
  EXPECT_EQ(doc.LoadPageNow(2, 1), 1);
  auto lock = doc.LockDocument();
  EXPECT_EQ(doc.Slot(1).Picture.size(), QSize(612, 792));
  EXPECT_EQ(calls_->renders.load(), 0);
}

TEST_F(DocumentoPdfTest, TheInProcessLibraryOpensDrawsAndReadsARealFile) {
  // No engine: every page comes from the PDF library in this process. Page k shows "Page k"
  // and a blue bar k * 40 points wide on a 300 x 200 page. The text is kept as it is (the
  // clean-up would take the "k" for a page number).
  const std::string file = (folder_ / "pages.pdf").string();
  std::ofstream(file, std::ios::binary) << pagedocs::MakeNumberedPages(3);
  const std::string base = (folder_ / "real").string();
  docs_.push_back(std::make_unique<TDocumentoPDF>(
      base + ".vtm", base + "i.vtm", 1 << 20, 1 << 20, 80, 1, false, owner_.get(),
      [this](QObject*, int slot, int target, int page) { notices_.push_back({slot, target, page}); },
      MakeInProcessPdfLibrary()));
  TDocumentoPDF& doc = *docs_.back();
  ASSERT_EQ(doc.OpenDocument(file, ""), 1);
  EXPECT_EQ(doc.PageCount, 3);
  doc.SetResolution(-72);
  for (const int page : {2, 3}) {
    ASSERT_EQ(doc.LoadPageNow(page, 1), 1) << page;
    auto lock = doc.LockDocument();
    const PaginaPDF& slot = doc.Slot(1);
    ASSERT_EQ(slot.Picture.size(), QSize(300, 200)) << page;
    // The bar ends at x = 10 + 40k points: blue just inside it, white just past it.
    const int y = 200 - 25, end = 10 + 40 * page;
    EXPECT_GT(qBlue(slot.Picture.pixel(end - 3, y)), 200) << page;
    EXPECT_LT(qRed(slot.Picture.pixel(end - 3, y)), 60) << page;
    EXPECT_GT(qRed(slot.Picture.pixel(end + 3, y)), 200) << page;
    ASSERT_EQ(slot.Paragraphs.size(), 1u) << page;
    EXPECT_EQ(slot.Paragraphs[0], "Page " + std::to_string(page));
  }
  const std::string missing = (folder_ / "missing.pdf").string();
  EXPECT_EQ(doc.OpenDocument(missing, ""), 0);
}

// The worker's pages, drawn and read back from the picture cache, need no image plug-in of
// Qt's: started without any plug-in folder (in a fresh process, since a plug-in once loaded
// stays loaded), the document still shows them.
TEST_F(DocumentoPdfTest, PagesShowWithoutQtsImagePlugins) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string file = (folder_ / "pages.pdf").string();
  std::ofstream(file, std::ios::binary) << pagedocs::MakeNumberedPages(2);
  const std::string base = (folder_ / "plain").string();
  const auto showPages = [&] {
    QCoreApplication::setLibraryPaths({});
    if (QImageReader::supportedImageFormats().contains("jpeg")) {
      std::fprintf(stderr, "Qt has its JPEG plug-in\n");
      std::_Exit(1);
    }
    docs_.push_back(std::make_unique<TDocumentoPDF>(
        base + ".vtm", base + "i.vtm", 1 << 20, 1 << 20, 80, 1, false, owner_.get(),
        [this](QObject*, int slot, int target, int page) { notices_.push_back({slot, target, page}); },
        MakeInProcessPdfLibrary()));
    TDocumentoPDF& doc = *docs_.back();
    if (doc.OpenDocument(file, "") != 1) std::_Exit(2);
    doc.SetResolution(-72);
    // Page 1 drawn, page 2 drawn in its place, page 1 again from the picture cache.
    for (const int page : {1, 2, 1}) {
      if (doc.LoadPageNow(page, 1) != 1) {
        std::fprintf(stderr, "page %d not shown\n", page);
        std::_Exit(3);
      }
      auto lock = doc.LockDocument();
      if (doc.Slot(1).Picture.size() != QSize(300, 200)) std::_Exit(4);
    }
    std::fprintf(stderr, "pages shown without plug-ins\n");
    std::_Exit(0);
  };
  EXPECT_EXIT(showPages(), testing::ExitedWithCode(0), "pages shown without plug-ins");
}

// One document asked again after a refusal, as the window does after its password prompt:
// without a password and with a wrong one it answers 2 and stays closed; with the user
// password the same document opens and draws.
TEST_F(DocumentoPdfTest, AnEncryptedFileAnswersTwoThenOpensWithItsPassword) {
  const pagedocs::Documents files(3);
  ASSERT_TRUE(files.encrypted) << "qpdf could not encrypt the fixtures";
  for (const std::string* file : {&files.rc4, &files.aes128}) {
    const std::string base = (folder_ / std::to_string(docs_.size())).string();
    docs_.push_back(std::make_unique<TDocumentoPDF>(base + ".vtm", base + "i.vtm", 1 << 20, 1 << 20, 80, 1, false,
                                                    owner_.get(), TDocumentoPDF::PageReadyHandler{},
                                                    MakeInProcessPdfLibrary()));
    TDocumentoPDF& doc = *docs_.back();
    EXPECT_EQ(doc.OpenDocument(*file, ""), 2) << *file;
    EXPECT_EQ(doc.PageCount, 0) << *file;
    EXPECT_EQ(doc.OpenDocument(*file, "sbagliata"), 2) << *file;
    EXPECT_EQ(doc.PageCount, 0) << *file;
    ASSERT_EQ(doc.OpenDocument(*file, "user"), 1) << *file;
    EXPECT_EQ(doc.PageCount, 3) << *file;
    doc.SetResolution(-72);
    ASSERT_EQ(doc.LoadPageNow(2, 1), 1) << *file;
    auto lock = doc.LockDocument();
    EXPECT_EQ(doc.Slot(1).Picture.size(), QSize(300, 200)) << *file;
    EXPECT_EQ(doc.Slot(1).Paragraphs, (std::vector<std::string>{"Page 2"})) << *file;
  }
}

// A password with accented letters, as qpdf writes it into a revision-3 file: typed text goes
// to the document in the handler's own bytes and opens it; its UTF-8 bytes do not, and
// characters PDFDocEncoding lacks become '?'.
TEST_F(DocumentoPdfTest, AnAccentedPasswordOpensARevisionThreeFile) {
  const pagedocs::Documents files(2);
  const std::string file = (folder_ / "accented.pdf").string();
  ASSERT_EQ(xreftest::RunProgram({"qpdf", "--allow-weak-crypto", "--encrypt", "Bärenstraße €5", "owner", "128",
                                  "--use-aes=n", "--", files.plain.Path(), file})
                .status,
            0);
  EXPECT_EQ(PdfPasswordBytes(u"Bärenstraße €5"), "B\xE4renstra\xDF" "e \xA0" "5");
  EXPECT_EQ(PdfPasswordBytes(u"\u03B1\u4E00"), "??");
  TDocumentoPDF& doc = *docs_.emplace_back(std::make_unique<TDocumentoPDF>(
      (folder_ / "a.vtm").string(), (folder_ / "ai.vtm").string(), 1 << 20, 1 << 20, 80, 1, false, owner_.get(),
      TDocumentoPDF::PageReadyHandler{}, MakeInProcessPdfLibrary()));
  EXPECT_EQ(doc.OpenDocument(file, "Bärenstraße €5"), 2);  // UTF-8 as typed
  ASSERT_EQ(doc.OpenDocument(file, PdfPasswordBytes(u"Bärenstraße €5")), 1);
  EXPECT_EQ(doc.PageCount, 2);
}

TEST_F(DocumentoPdfTest, ZoomAndResolutionArithmetic) {
  const struct {
    const char* name;
    std::function<bool(TDocumentoPDF&)> act;
    bool answer;
    int resolution, zoom, width, height;
  } cases[] = {
      {"screen dpi", [](TDocumentoPDF& d) { d.SetResolution(-96); return true; }, true, 96, 100, 816, 1056},
      {"fit 306 pixels wide", [](TDocumentoPDF& d) { d.SetResolution(306); return true; }, true, 36, 100, 306, 396},
      {"zoom in 20", [](TDocumentoPDF& d) { d.SetResolution(-96); return d.ZoomIn(20, 0, 1); }, true, 115, 120, 978, 1265},
      {"zoom out 20", [](TDocumentoPDF& d) { d.SetResolution(-96); return d.ZoomOut(20, 0, 1); }, true, 77, 80, 654, 847},
      {"zoom out below the height limit", [](TDocumentoPDF& d) { d.SetResolution(-96); return d.ZoomOut(20, 1000, 1); },
       true, 96, 100, 816, 1056},
      {"zoom in above the height limit", [](TDocumentoPDF& d) { d.SetResolution(-96); return d.ZoomIn(20, 1100, 1); },
       false, 96, 100, 816, 1056},
      {"zoom out to nothing", [](TDocumentoPDF& d) { d.SetResolution(-96); return d.ZoomOut(100, 0, 1); }, true, 96, 100,
       816, 1056},
      {"zoom set to 0", [](TDocumentoPDF& d) { d.SetResolution(-96); return d.SetZoom(0, 0, 0, 1); }, false, 96, 100, 816,
       1056},
      {"zoom set to 50", [](TDocumentoPDF& d) { d.SetResolution(-96); return d.SetZoom(50, 0, 0, 1); }, true, 48, 50, 408,
       528},
      // No picture above 5000 pixels on its long side.
      {"fit a huge width", [](TDocumentoPDF& d) { d.SetResolution(-72); d.FitWidth(100000); return true; }, true, 454,
       631, 3859, 4994},
      {"fit a huge height", [](TDocumentoPDF& d) { d.SetResolution(-72); d.FitHeight(100000); return true; }, true, 454,
       631, 3859, 4994},
      {"zoom in past the cap", [](TDocumentoPDF& d) { d.SetResolution(-454); return d.ZoomIn(20, 0, 1); }, false, 454,
       100, 3859, 4994},
  };
  for (const auto& c : cases) {
    TDocumentoPDF& doc = MakeDocument();
    ASSERT_EQ(doc.OpenDocument(Fixture("pages 1\n"), ""), 1);
    EXPECT_EQ(c.act(doc), c.answer) << c.name;
    EXPECT_EQ(doc.Resolution, c.resolution) << c.name;
    EXPECT_EQ(doc.Zoom, c.zoom) << c.name;
    EXPECT_EQ(doc.PageWidthPx, c.width) << c.name;
    EXPECT_EQ(doc.PageHeightPx, c.height) << c.name;
  }
}

TEST_F(DocumentoPdfTest, ResolutionAndZoomStayAtLeastOne) {
  // A page of a million points fitted to 500 pixels, then zoomed out.
  TDocumentoPDF& doc = MakeDocument([](FakeLibrary& l) { l.box = {0, 0, 1e6, 1e6, 0}; });
  ASSERT_EQ(doc.OpenDocument(Fixture("pages 1\n"), ""), 1);
  doc.FitHeight(500);
  EXPECT_EQ(doc.Resolution, 1);
  EXPECT_GE(doc.Zoom, 1);
  doc.ZoomOut(10, 0, 1);
  EXPECT_GE(doc.Resolution, 1);
  EXPECT_GE(doc.Zoom, 1);

  // A page without any width: nothing changes.
  TDocumentoPDF& flat = MakeDocument([](FakeLibrary& l) {
    l.box = {0, 0, 0, 0, 0};
    l.mediaWidth = 0;
  });
  ASSERT_EQ(flat.OpenDocument(Fixture("pages 1\n"), ""), 1);
  flat.SetResolution(-96);
  EXPECT_EQ(flat.Resolution, 72);
  EXPECT_EQ(flat.PageWidthPx, 0);
}

TEST_F(DocumentoPdfTest, PageFromTheEngineWithItsTextWhenTheLibraryHasNone) {
  UseEngine();
  TDocumentoPDF& doc = MakeDocument([](FakeLibrary& l) { l.textRaises = true; });
  ASSERT_EQ(doc.OpenDocument(Fixture("pages 3\n"), ""), 1);
  doc.SetResolution(-72);
  ASSERT_EQ(doc.LoadPageNow(2, 1), 1);
  auto lock = doc.LockDocument();
  const PaginaPDF& slot = doc.Slot(1);
  EXPECT_EQ(slot.Page, 2);
  EXPECT_FALSE(slot.Free);
  EXPECT_EQ(slot.Picture.size(), QSize(612, 792));
  EXPECT_NEAR(RedOf(slot.Picture), 80, 4);
  // The trailing page number is gone; the accented word is code page 1252.
  EXPECT_EQ(slot.Paragraphs,
            (std::vector<std::string>{"Pagina 2 del documento.", "Una riga perch\xe9 testo che continua qui."}));
  ASSERT_EQ(slot.Words.size(), 11u);
  EXPECT_EQ(slot.WordString, "Pagina2deldocumento.Unarigaperch\xe9testochecontinuaqui.");
  const auto& riga = slot.Words[5];
  EXPECT_EQ(riga.ParaIndex, 1);
  EXPECT_EQ(riga.Start, 5);
  EXPECT_EQ(riga.End, 8);
  EXPECT_EQ(slot.WordString.substr(static_cast<std::size_t>(riga.WordOffset), static_cast<std::size_t>(riga.WordLength)),
            "riga");
  WordRectangle r;
  EXPECT_TRUE(doc.FindWordBox(1, 1, 1, 8, r));
  EXPECT_EQ(r.Left, 72);
  EXPECT_EQ(r.Top, 130);
  EXPECT_EQ(r.Right, 202);
  EXPECT_EQ(r.Bottom, 142);
}

// The page's text is read from the program's own library while the engine draws the
// picture, on the window's thread and on the worker alike; the page comes whole.
TEST_F(DocumentoPdfTest, TheTextIsReadWhileTheEngineDrawsThePicture) {
  UseEngine();
  const auto inside = reinterpret_cast<int (*)()>(platform::ResolveEntry(PdfEngineLibrary, "fake_engine_inside"));
  const auto release = reinterpret_cast<void (*)()>(platform::ResolveEntry(PdfEngineLibrary, "fake_engine_release"));
  ASSERT_NE(inside, nullptr);
  ASSERT_NE(release, nullptr);
  std::atomic<int> textsWhileDrawing{0};
  std::atomic<bool> letGo{false};
  TDocumentoPDF& doc = MakeDocument([&](FakeLibrary& l) {
    // The engine holds its render until the page's first text is read, which waits for the
    // render to begin: read after the picture, the text would wait for a render that never
    // comes, and the render for the text, each until its time runs out.
    l.onText = [&] {
      if (letGo) return;
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (inside() != 1 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (inside() == 1) ++textsWhileDrawing;
      letGo = true;
      release();
    };
  });
  ASSERT_EQ(doc.OpenDocument(Fixture("pages 3\nhold\n"), ""), 1);
  doc.SetResolution(-72);
  ASSERT_EQ(doc.LoadPageNow(1, 1), 1);
  EXPECT_GT(textsWhileDrawing.load(), 0);

  PdfEngineInit();  // holds the engine's renders again
  letGo = false;
  textsWhileDrawing = 0;
  doc.RequestPages({{2, 2}});
  ASSERT_TRUE(WaitIdle(doc));
  EXPECT_GT(textsWhileDrawing.load(), 0);
  ASSERT_EQ(notices_.size(), 1u);
  auto lock = doc.LockDocument();
  for (const int page : {1, 2}) {
    const PaginaPDF& slot = doc.Slot(doc.FindPageSlot(page));
    EXPECT_NEAR(RedOf(slot.Picture), page * 40, 4) << page;
    EXPECT_EQ(slot.Paragraphs, (std::vector<std::string>{"Testo interno " + std::to_string(page) + "."})) << page;
    EXPECT_EQ(slot.Words.size(), 3u) << page;
  }
}

TEST_F(DocumentoPdfTest, WithoutTheEngineTheLibraryDrawsAndReads) {
  TDocumentoPDF& doc = MakeDocument();
  ASSERT_EQ(doc.OpenDocument(Fixture("pages 3\n"), ""), 1);
  doc.SetResolution(-144);
  ASSERT_EQ(doc.LoadPageNow(3, 2), 2);
  {
    auto lock = doc.LockDocument();
    const PaginaPDF& slot = doc.Slot(2);
    EXPECT_EQ(slot.Picture.size(), QSize(1224, 1584));
    EXPECT_NEAR(RedOf(slot.Picture), 120, 4);
    EXPECT_EQ(slot.Paragraphs, (std::vector<std::string>{"Testo interno 3."}));
    ASSERT_EQ(slot.Words.size(), 3u);
    // Points at 144 dpi: twice the coordinates.
    EXPECT_EQ(slot.Words[0].Left, 144);
    EXPECT_EQ(slot.Words[0].Bottom, 224);
  }
  // Nothing draws the page: it fails and the slot stays free.
  TDocumentoPDF& blank = MakeDocument([](FakeLibrary& l) { l.drawsPictures = false; });
  ASSERT_EQ(blank.OpenDocument(Fixture("pages 3\n"), ""), 1);
  EXPECT_EQ(blank.LoadPageNow(1, 1), 0);
  auto lock = blank.LockDocument();
  EXPECT_TRUE(blank.Slot(1).Free);
}

TEST_F(DocumentoPdfTest, PicturesComeFromTheCacheUntilItIsDamagedOrDiscarded) {
  TDocumentoPDF& doc = MakeDocument();
  ASSERT_EQ(doc.OpenDocument(Fixture("pages 3\n"), ""), 1);
  ASSERT_EQ(doc.LoadPageNow(1, 1), 1);
  ASSERT_EQ(doc.LoadPageNow(1, 1), 1);
  EXPECT_EQ(calls_->renders.load(), 1);
  {
    auto lock = doc.LockDocument();
    EXPECT_EQ(doc.ImageIndex()[1].Offset, 0);
  }
  // Damaged bytes do not decode: the page is drawn anew.
  {
    std::fstream f((folder_ / "0i.vtm").string(), std::ios::in | std::ios::out | std::ios::binary);
    f.write("\0\0\0\0\0\0\0\0", 8);
  }
  ASSERT_EQ(doc.LoadPageNow(1, 1), 1);
  EXPECT_EQ(calls_->renders.load(), 2);
  doc.SetResolution(-96);  // another size: the pictures go
  ASSERT_EQ(doc.LoadPageNow(1, 1), 1);
  EXPECT_EQ(calls_->renders.load(), 3);
}

TEST_F(DocumentoPdfTest, TextCacheRoundTripAndItsLimit) {
  for (const int limit : {1 << 20, 0}) {
    calls_->texts = 0;
    TDocumentoPDF& doc = MakeDocument({}, limit);
    ASSERT_EQ(doc.OpenDocument(Fixture("pages 3\n"), ""), 1);
    ASSERT_EQ(doc.LoadPageTextNow(2, TDocumentoPDF::kSearchSlot), TDocumentoPDF::kSearchSlot);
    PaginaPDFText first;
    {
      auto lock = doc.LockDocument();
      first = doc.Slot(TDocumentoPDF::kSearchSlot);
    }
    const int made = calls_->texts.load();
    ASSERT_EQ(doc.LoadPageTextNow(2, TDocumentoPDF::kSearchSlot), TDocumentoPDF::kSearchSlot);
    auto lock = doc.LockDocument();
    const PaginaPDF& again = doc.Slot(TDocumentoPDF::kSearchSlot);
    EXPECT_EQ(again.Paragraphs, first.Paragraphs) << limit;
    EXPECT_EQ(again.WordString, first.WordString) << limit;
    ASSERT_EQ(again.Words.size(), first.Words.size()) << limit;
    for (std::size_t i = 0; i < first.Words.size(); ++i) {
      EXPECT_EQ(again.Words[i].Start, first.Words[i].Start);
      EXPECT_EQ(again.Words[i].Left, first.Words[i].Left);
      EXPECT_EQ(again.Words[i].X3, first.Words[i].X3);
    }
    if (limit == 0) {
      EXPECT_EQ(calls_->texts.load(), 2 * made) << "made afresh each time";
      EXPECT_EQ(doc.TextCacheSize(), 0);
      EXPECT_EQ(doc.TextIndex()[2].Offset, -1);
    } else {
      EXPECT_EQ(calls_->texts.load(), made) << "taken from the cache";
      EXPECT_GT(doc.TextCacheSize(), 0);
      EXPECT_EQ(doc.TextIndex()[2].Offset, 0);
    }
  }
}

TEST_F(DocumentoPdfTest, ATextEntryCutShortIsMadeAnew) {
  TDocumentoPDF& doc = MakeDocument();
  ASSERT_EQ(doc.OpenDocument(Fixture("pages 3\n"), ""), 1);
  ASSERT_EQ(doc.LoadPageTextNow(1, TDocumentoPDF::kSearchSlot), TDocumentoPDF::kSearchSlot);
  const int made = calls_->texts.load();
  std::filesystem::resize_file(folder_ / "0.vtm", 10);
  ASSERT_EQ(doc.LoadPageTextNow(1, TDocumentoPDF::kSearchSlot), TDocumentoPDF::kSearchSlot);
  EXPECT_EQ(calls_->texts.load(), 2 * made);
  auto lock = doc.LockDocument();
  EXPECT_EQ(doc.Slot(TDocumentoPDF::kSearchSlot).Paragraphs, (std::vector<std::string>{"Testo interno 1."}));
  EXPECT_EQ(doc.Slot(TDocumentoPDF::kSearchSlot).Words.size(), 3u);
}

TEST_F(DocumentoPdfTest, CachesStopAtTheirLimitsWithinOneEntry) {
  TDocumentoPDF& doc = MakeDocument({}, 100, 100);
  ASSERT_EQ(doc.OpenDocument(Fixture("pages 3\n"), ""), 1);
  for (int page = 1; page <= 3; ++page) ASSERT_EQ(doc.LoadPageNow(page, 1), 1);
  auto lock = doc.LockDocument();
  EXPECT_GE(doc.ImageIndex()[1].Offset, 0);
  EXPECT_EQ(doc.ImageIndex()[2].Offset, -1);
  EXPECT_EQ(doc.ImageCacheSize(), doc.ImageIndex()[1].Length);
  EXPECT_GE(doc.TextIndex()[1].Offset, 0);
  EXPECT_GT(doc.TextCacheSize(), 100);
  EXPECT_EQ(doc.TextIndex()[3].Offset, -1);
}

TEST_F(DocumentoPdfTest, RequestsFillSlotsReuseTheOthersAndNotify) {
  TDocumentoPDF& doc = MakeDocument([](FakeLibrary& l) { l.pages = 12; });
  ASSERT_EQ(doc.OpenDocument(Fixture("pages 12\n"), ""), 1);
  VettoreNumeriPagina first;
  for (int p = 1; p <= 7; ++p) first.push_back({p, p == 7 ? 0 : 100 + p});
  doc.RequestPages(first);
  ASSERT_TRUE(WaitIdle(doc));
  ASSERT_EQ(notices_.size(), 6u);  // target 0 is not told
  for (int p = 1; p <= 6; ++p) {
    EXPECT_EQ(notices_[static_cast<std::size_t>(p - 1)].page, p);
    EXPECT_EQ(notices_[static_cast<std::size_t>(p - 1)].slot, p);
    EXPECT_EQ(notices_[static_cast<std::size_t>(p - 1)].target, 100 + p);
  }
  EXPECT_EQ(calls_->renders.load(), 7);

  notices_.clear();
  doc.RequestPages({{5, 1}, {6, 2}, {7, 3}, {8, 4}, {9, 5}, {10, 6}});
  ASSERT_TRUE(WaitIdle(doc));
  EXPECT_EQ(calls_->renders.load(), 10) << "pages in slots are not rendered again";
  const int expectedSlots[] = {5, 6, 7, 1, 2, 3};
  ASSERT_EQ(notices_.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(notices_[i].slot, expectedSlots[i]) << i;
  auto lock = doc.LockDocument();
  EXPECT_EQ(doc.Slot(4).Page, 4);
  EXPECT_EQ(doc.FindPageSlot(8), 1);
  EXPECT_EQ(doc.FindPageSlot(1), 0);
}

// After a zoom the page already in a slot is drawn again at the new resolution in the same
// slot, its word rectangles moved with it, and its text not made again.
TEST_F(DocumentoPdfTest, APageInASlotIsRedrawnAfterAZoom) {
  TDocumentoPDF& doc = MakeDocument();
  ASSERT_EQ(doc.OpenDocument(Fixture("pages 3\n"), ""), 1);
  doc.SetResolution(-72);
  ASSERT_EQ(doc.LoadPageNow(2, 3), 3);
  const int texts = calls_->texts.load();
  for (const int dpi : {144, 36}) {
    doc.SetResolution(-dpi);
    notices_.clear();
    doc.RequestPages({{2, 9}});
    ASSERT_TRUE(WaitIdle(doc)) << dpi;
    ASSERT_EQ(notices_.size(), 1u) << dpi;
    EXPECT_EQ(notices_[0].slot, 3) << dpi;
    auto lock = doc.LockDocument();
    const PaginaPDF& slot = doc.Slot(3);
    EXPECT_EQ(slot.Resolution, dpi);
    EXPECT_EQ(slot.Picture.size(), QSize(612 * dpi / 72, 792 * dpi / 72)) << dpi;
    ASSERT_EQ(slot.Words.size(), 3u) << dpi;
    // The first word's box is 72..132 by 100..112 points.
    EXPECT_EQ(slot.Words[0].Left, 72 * dpi / 72) << dpi;
    EXPECT_EQ(slot.Words[0].Bottom, 112 * dpi / 72) << dpi;
  }
  EXPECT_EQ(calls_->texts.load(), texts) << "the text stays as it was made";
  EXPECT_EQ(calls_->renders.load(), 3);
}

TEST_F(DocumentoPdfTest, APageThatCannotBeRenderedIsReportedFailed) {
  TDocumentoPDF& doc = MakeDocument([](FakeLibrary& l) {
    l.pages = 4;
    l.blankPage = 2;
  });
  const std::string file = Fixture("pages 4\n");
  ASSERT_EQ(doc.OpenDocument(file, ""), 1);
  doc.RequestPages({{1, 1}, {2, 2}, {3, 3}});
  ASSERT_TRUE(WaitIdle(doc));
  // The failed page's notice names no slot.
  ASSERT_EQ(notices_.size(), 3u);
  EXPECT_EQ(notices_[0].page, 1);
  EXPECT_EQ(notices_[1].page, 2);
  EXPECT_EQ(notices_[1].slot, 0);
  EXPECT_EQ(notices_[2].page, 3);
  EXPECT_NE(notices_[2].slot, 0);
  const struct {
    int page;
    bool failed;
  } cases[] = {{1, false}, {2, true}, {3, false}, {4, false}};
  for (const auto& c : cases) EXPECT_EQ(doc.PageFailed(c.page), c.failed) << "page " << c.page;
  // The main thread's own load of the page fails alike; opening anew forgets the failure.
  EXPECT_EQ(doc.LoadPageNow(2, 4), 0);
  EXPECT_TRUE(doc.PageFailed(2));
  ASSERT_EQ(doc.OpenDocument(file, ""), 1);
  EXPECT_FALSE(doc.PageFailed(2));
}

TEST_F(DocumentoPdfTest, NoticesForAGoneWindowAreDropped) {
  TDocumentoPDF& doc = MakeDocument();
  ASSERT_EQ(doc.OpenDocument(Fixture("pages 3\n"), ""), 1);
  doc.RequestPages({{1, 1}, {2, 2}});
  QElapsedTimer timer;
  timer.start();
  while (doc.IsBusy() && timer.elapsed() < 60000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  owner_.reset();
  QCoreApplication::processEvents();
  EXPECT_TRUE(notices_.empty());
}

TEST_F(DocumentoPdfTest, CancelStopsAtTheNextPage) {
  UseEngine();
  TDocumentoPDF& doc = MakeDocument([](FakeLibrary& l) {
    l.pages = 7;
    l.drawsPictures = false;
  });
  ASSERT_EQ(doc.OpenDocument(Fixture("pages 7\ndelay 50\n"), ""), 1);
  doc.RequestPages({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}});
  while (doc.State() == TDocumentoPDF::kPosted) std::this_thread::yield();
  doc.CancelRequest();
  ASSERT_TRUE(WaitIdle(doc));
  EXPECT_LT(notices_.size(), 7u);
  EXPECT_EQ(doc.State(), TDocumentoPDF::kIdle);
}

// Requests replaced and cancelled at random while the worker runs: the worker always comes
// to rest, the last request is always served whole, and engine calls never overlap.
TEST_F(DocumentoPdfTest, RequestProtocolStress) {
  UseEngine();
  std::vector<TDocumentoPDF*> docs;
  for (int i = 0; i < 2; ++i)
    docs.push_back(&MakeDocument([](FakeLibrary& l) {
      l.pages = 9;
      l.drawsPictures = false;
    }));
  for (auto* d : docs) {
    ASSERT_EQ(d->OpenDocument(Fixture("pages 9\nsize 72 72\n"), ""), 1);
    d->SetResolution(-36);
  }
  std::mt19937 random(27);
  for (int round = 0; round < 300; ++round) {
    TDocumentoPDF& doc = *docs[random() % docs.size()];
    if (random() % 4 == 0) {
      doc.CancelRequest();
    } else {
      VettoreNumeriPagina request;
      const int first = 1 + static_cast<int>(random() % 9);
      for (int k = 0; k < 3; ++k) request.push_back({1 + (first + k - 1) % 9, 1 + k});
      doc.RequestPages(request);
    }
    if (random() % 8 == 0) QCoreApplication::processEvents();
    if (random() % 16 == 0) std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
  }
  for (auto* d : docs) ASSERT_TRUE(WaitIdle(*d));
  notices_.clear();
  for (auto* d : docs) d->RequestPages({{7, 1}, {8, 2}, {9, 3}});
  for (auto* d : docs) ASSERT_TRUE(WaitIdle(*d));
  ASSERT_EQ(notices_.size(), 6u);
  for (auto* d : docs) {
    auto lock = d->LockDocument();
    for (int page = 7; page <= 9; ++page) {
      const int slot = d->FindPageSlot(page);
      ASSERT_GT(slot, 0) << page;
      EXPECT_NEAR(RedOf(d->Slot(slot).Picture), (page * 40) % 256, 4) << page;
    }
  }
  const auto overlaps = reinterpret_cast<int (*)()>(platform::ResolveEntry(PdfEngineLibrary, "fake_engine_overlaps"));
  ASSERT_NE(overlaps, nullptr);
  EXPECT_EQ(overlaps(), 0);
}

// Closing a document while its worker is inside a page that takes long: the window's thread
// goes on at once, the page is called off in the engine when the engine can be, no notice
// comes, and the worker frees the document, cache files and all, when it lets go of the page.
TEST_F(DocumentoPdfTest, ClosingNeverWaitsForThePageBeingMade) {
  UseEngine();
  const auto inside = reinterpret_cast<int (*)()>(platform::ResolveEntry(PdfEngineLibrary, "fake_engine_inside"));
  ASSERT_NE(inside, nullptr);
  const struct {
    const char* name;
    std::string settings;
    qint64 freedWithinMs;  // from the close to the document freed
  } cases[] = {
      // Half a minute of engine work, called off.
      {"engine called off", "pages 2\ndelay 30000\n", 5000},
      // A call that cannot be called off ends by itself.
      {"engine that goes on", "pages 2\ndelay 2000\nunstoppable\n", 60000},
  };
  for (const auto& c : cases) {
    MakeDocument([](FakeLibrary& l) { l.drawsPictures = false; });
    std::unique_ptr<TDocumentoPDF> doc = std::move(docs_.back());
    docs_.pop_back();
    const std::string base = (folder_ / std::to_string(docs_.size())).string();
    ASSERT_EQ(doc->OpenDocument(Fixture(c.settings), ""), 1) << c.name;
    notices_.clear();
    doc->RequestPages({{1, 1}, {2, 2}});
    QElapsedTimer timer;
    timer.start();
    while (inside() == 0 && timer.elapsed() < 60000) std::this_thread::yield();
    ASSERT_EQ(inside(), 1) << c.name;

    timer.restart();
    TDocumentoPDF::Close(std::move(doc));
    EXPECT_LT(timer.elapsed(), 1000) << c.name;
    TDocumentoPDF::WaitForClosedDocuments();
    EXPECT_LT(timer.elapsed(), c.freedWithinMs) << c.name;
    EXPECT_EQ(inside(), 0) << c.name;
    EXPECT_FALSE(std::filesystem::exists(base + ".vtm")) << c.name;
    EXPECT_FALSE(std::filesystem::exists(base + "i.vtm")) << c.name;
    QCoreApplication::processEvents();
    EXPECT_TRUE(notices_.empty()) << c.name;
  }
}

TEST_F(DocumentoPdfTest, DestroyDeletesBothCacheFiles) {
  TDocumentoPDF& doc = MakeDocument();
  ASSERT_EQ(doc.OpenDocument(Fixture("pages 1\n"), ""), 1);
  ASSERT_EQ(doc.LoadPageNow(1, 1), 1);
  EXPECT_TRUE(std::filesystem::exists(folder_ / "0.vtm"));
  EXPECT_TRUE(std::filesystem::exists(folder_ / "0i.vtm"));
  docs_.clear();
  EXPECT_FALSE(std::filesystem::exists(folder_ / "0.vtm"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "0i.vtm"));
}
