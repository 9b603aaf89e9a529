// The API object over documents loaded whole: load answers, the selected page's size, boxes,
// rotation, text and picture, and the page-text tool's loaded mode.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>

#include "pdflib/api/Ondara.h"
#include "pdflib/base/ByteStream.h"
#include "pdflib/document/PDFDocument.h"
#include "pdflib/document/PDFPageTree.h"
#include "pdflib/fonts/Type3Rasterizer.h"
#include "pdflib/objects/PDFObject.h"
#include "page_documents.h"

using namespace orvane::pdf;
using xreftest::PdfWriter;
using xreftest::TempPdf;

namespace {

const pagedocs::Documents& Files() {
  static const pagedocs::Documents documents(3);
  return documents;
}

// A document of numbered objects (1 the catalog) with a classic table.
std::string MakePdf(const std::vector<std::string>& bodies, const std::string& trailerExtra = "") {
  PdfWriter w;
  for (std::size_t i = 0; i < bodies.size(); ++i) w.AddObject(static_cast<int>(i + 1), bodies[i]);
  const int size = static_cast<int>(bodies.size()) + 1;
  const std::int64_t xref = w.AddTable("0 " + std::to_string(size) + "\n" + w.Entries(0, size),
                                       "<< /Size " + std::to_string(size) + " /Root 1 0 R" + trailerExtra + " >>");
  w.AddStartXRef(xref);
  return w.data;
}

TEST(OndaraLoaded, LoadAnswers) {
  const pagedocs::Documents& f = Files();
  if (!f.encrypted) GTEST_SKIP() << "qpdf could not encrypt the fixtures";
  const std::string plain = xreftest::ReadFile(f.plain.Path());
  const TempPdf junkBefore("garbage before the header\n" + plain);
  const TempPdf noPages(MakePdf({"<< /Type /Catalog >>"}));
  const TempPdf unknownHandler(MakePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"},
                                       " /Encrypt << /Filter /Other /V 1 /R 2 /O <00> /U <00> /P -4 >>"));
  const TempPdf notPdf("no PDF here\n");
  struct Case {
    std::string name, file;
    const char* password;  // nullptr: none set
    int answer, pages;
  } cases[] = {
      {"plain", f.plain.Path(), nullptr, 1, 3},
      {"junk before the header", junkBefore.Path(), nullptr, 1, 3},
      {"RC4 without password", f.rc4, nullptr, 2, 0},
      {"RC4 user password", f.rc4, "user", 1, 3},
      {"RC4 owner password", f.rc4, "owner", 1, 3},
      {"RC4 wrong password", f.rc4, "wrong", 2, 0},
      {"AES-128 user password", f.aes128, "user", 1, 3},
      {"AES-128 wrong password", f.aes128, "wrong", 2, 0},
      {"owner password only, none given", f.ownerOnly, nullptr, 1, 3},
      {"no /Pages", noPages.Path(), nullptr, 0, 0},
      {"unknown security handler", unknownHandler.Path(), nullptr, 0, 0},
      {"no PDF", notPdf.Path(), nullptr, 0, 0},
      {"missing file", f.folder + "/missing.pdf", nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    TOndara0726 api;
    TPDFDocument* before = api.CurrentDocument();
    if (c.password) api.SetLoadPassword(c.password);
    EXPECT_EQ(api.LoadDocumentFile(c.file), c.answer) << c.name;
    if (c.answer == 1) {
      EXPECT_NE(api.CurrentDocument(), before) << c.name;
      EXPECT_EQ(api.DocumentCount(), 2) << c.name;
      EXPECT_EQ(api.CountPages(), c.pages) << c.name;
      EXPECT_EQ(api.SelectedPageNumber(), 1) << c.name;
    } else {
      EXPECT_EQ(api.CurrentDocument(), before) << c.name;
      EXPECT_EQ(api.DocumentCount(), 1) << c.name;
    }
  }
}

// A document whose pages show the size, box and rotation cases.
std::string BoxesDocument() {
  return MakePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Rotate 90 /MediaBox [0 0 400 300] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Rotate 180 /TrimBox [10 20 110 220] >>",
      "<< /Type /Page /Parent 2 0 R /CropBox [50 40 250 140] >>",
  });
}

TEST(OndaraLoaded, PageSizesBoxesAndRotation) {
  MemoryStream file(BoxesDocument());
  struct Case {
    int page, units, corner;
    double width, height;
    int rotation;
    double cropTop, cropLeft, trimBottom, trimWidth;
  } cases[] = {
      {1, 0, 0, 595, 842, 180, 842, 0, 20, 100},
      {1, 1, 0, 209.9, 297.0, 180, 297.0, 0, 7.1, 35.3},
      {1, 0, 1, 595, 842, 180, 0, 0, 822, 100},
      {1, 0, 2, 595, 842, 180, 0, 595, 822, 100},
      {2, 0, 0, 400, 300, 90, 140, 50, 40, 200},  // inherited size and rotation; trim falls back to crop
      {2, 0, 3, 400, 300, 90, 140, 350, 40, 200},
      {2, 2, 0, 400.0 / 72, 300.0 / 72, 90, 140.0 / 72, 50.0 / 72, 40.0 / 72, 200.0 / 72},
  };
  for (const Case& c : cases) {
    TOndara0726 api;
    file.SetPosition(0);
    ASSERT_EQ(api.LoadDocumentStream(file), 1);
    ASSERT_EQ(api.SetCurrentPage(c.page), 1);
    api.SetUnitSystem(c.units);
    api.SetOriginCorner(c.corner);
    const std::string at = "page " + std::to_string(c.page) + " units " + std::to_string(c.units) + " corner " +
                           std::to_string(c.corner);
    EXPECT_NEAR(api.PageWidthInUnits(), c.width, 0.05) << at;
    EXPECT_NEAR(api.PageHeightInUnits(), c.height, 0.05) << at;
    EXPECT_EQ(api.PageRotationValue(), c.rotation) << at;
    EXPECT_NEAR(api.PageBoxValue(2, 1), c.cropTop, 0.05) << at;
    EXPECT_NEAR(api.PageBoxValue(2, 0), c.cropLeft, 0.05) << at;
    EXPECT_NEAR(api.PageBoxValue(4, 5), c.trimBottom, 0.05) << at;
    EXPECT_NEAR(api.PageBoxValue(4, 2), c.trimWidth, 0.05) << at;
    for (const auto& [box, dimension] : {std::pair{0, 1}, {6, 1}, {1, -1}, {1, 6}})
      EXPECT_EQ(api.PageBoxValue(box, dimension), 0) << at << " box " << box << " dimension " << dimension;
  }
  // A page that inherits its size is not changed by asking for it.
  TOndara0726 api;
  file.SetPosition(0);
  ASSERT_EQ(api.LoadDocumentStream(file), 1);
  api.SetCurrentPage(2);
  api.PageWidthInUnits();
  EXPECT_EQ(api.CurrentDocument()->GetPageTree().GetCurrentPage()->IndexOfKey("MediaBox"), -1);
}

TEST(OndaraLoaded, PageTextByOption) {
  TOndara0726 api;
  ASSERT_EQ(api.LoadDocumentFile(Files().plain.Path()), 1);
  ASSERT_EQ(api.SetCurrentPage(2), 1);
  std::string plain, one, words, runs, glyphs, none;
  api.ExtractPageText(0, plain);
  api.ExtractPageText(1, one);
  api.ExtractPageText(4, words);
  api.ExtractPageText(3, runs);
  api.ExtractPageText(6, glyphs);
  api.ExtractPageText(7, none);
  EXPECT_NE(plain.find("Page 2"), std::string::npos) << plain;
  EXPECT_EQ(one, plain);
  EXPECT_NE(words.find(",\"Page\""), std::string::npos) << words;
  EXPECT_NE(words.find(",\"2\""), std::string::npos) << words;
  EXPECT_NE(runs.find("Page 2\""), std::string::npos) << runs;
  EXPECT_GT(glyphs.size(), words.size()) << glyphs;
  EXPECT_TRUE(none.empty()) << none;
  std::string negative = "x";
  api.ExtractPageText(-1, negative);
  EXPECT_TRUE(negative.empty());

  // Word boxes follow the units: the first x in millimetres is the one in points × 25.4 / 72.
  auto firstX = [](const std::string& lines) {
    std::size_t at = 0;
    for (int field = 0; field < 3 && at != std::string::npos; ++field) at = lines.find(',', at + 1);
    return at == std::string::npos ? 0.0 : std::strtod(lines.c_str() + at + 1, nullptr);
  };
  api.SetUnitSystem(1);
  std::string millimetres;
  api.ExtractPageText(4, millimetres);
  ASSERT_GT(firstX(words), 1.0) << words;
  EXPECT_NEAR(firstX(millimetres), firstX(words) * 25.4 / 72, 0.01) << millimetres;
}

std::string Draw(TOndara& api, int page) {
  MemoryStream out;
  EXPECT_EQ(api.RenderPageTo(72, page, 5, out), 1);
  return out.Data();
}

TEST(OndaraLoaded, RenderPageToClampsAndKeepsTheSelection) {
  const pagedocs::Documents& f = Files();
  TOndara0726 reference;
  ASSERT_EQ(reference.LoadDocumentFile(f.plain.Path()), 1);
  const std::string pages[3] = {Draw(reference, 1), Draw(reference, 2), Draw(reference, 3)};
  ASSERT_EQ(pages[0].substr(0, 4), "\x89PNG");
  ASSERT_FALSE(pages[0] == pages[2]);

  TOndara0726 api;
  ASSERT_EQ(api.LoadDocumentFile(f.plain.Path()), 1);
  ASSERT_EQ(api.SetCurrentPage(2), 1);
  const struct {
    int asked, drawn;
  } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {3, 3}, {99, 3}};
  for (const auto& c : cases) {
    EXPECT_TRUE(Draw(api, c.asked) == pages[c.drawn - 1]) << c.asked;
    EXPECT_EQ(api.SelectedPageNumber(), 2) << c.asked;
  }
  MemoryStream jpeg;
  api.SetJpegQualityLevel(50);
  EXPECT_EQ(api.RenderPageTo(96, 1, 1, jpeg), 1);
  EXPECT_EQ(jpeg.Data().substr(0, 2), "\xFF\xD8");
}

// A page's fonts are loaded once for its picture, its text and its word boxes, which the window
// asks for in turn, and kept for the document's other pages.
TEST(OndaraLoaded, FontsAreLoadedOnceForThePicturesTextAndWordBoxesOfEveryPage) {
  TOndara0726 api;
  ASSERT_EQ(api.LoadDocumentFile(Files().plain.Path()), 1);
  ASSERT_EQ(api.SetCurrentPage(2), 1);
  TPDFPageTree& tree = api.CurrentDocument()->GetPageTree();
  const std::string picture = Draw(api, 2);
  ASSERT_EQ(tree.DocumentFonts().Fonts.size(), 1u);
  const TPDFFontCollectionData* font = tree.DocumentFonts().Fonts[0].get();
  std::string words, plain;
  api.ExtractPageText(4, words);
  api.ExtractPageText(0, plain);
  Draw(api, 3);               // a page not selected is drawn with fonts of its own
  api.SetCurrentPage(2);      // the same page selected again
  EXPECT_TRUE(Draw(api, 2) == picture);
  ASSERT_EQ(tree.DocumentFonts().Fonts.size(), 1u);
  EXPECT_EQ(tree.DocumentFonts().Fonts[0].get(), font);
  EXPECT_NE(words.find(",\"Page\""), std::string::npos) << words;
  EXPECT_NE(plain.find("Page 2"), std::string::npos) << plain;

  // Page 3 sets its text in the same font object: the record loaded for page 2 serves it, as
  // the mark left in it shows (a record loaded anew could take the same address).
  tree.DocumentFonts().Fonts[0]->CIDRegistry = "kept";
  ASSERT_EQ(api.SetCurrentPage(3), 1);
  std::string third;
  api.ExtractPageText(0, third);
  EXPECT_NE(third.find("Page 3"), std::string::npos) << third;
  ASSERT_EQ(tree.DocumentFonts().Fonts.size(), 1u);
  EXPECT_EQ(tree.DocumentFonts().Fonts[0]->CIDRegistry, "kept");
}

// A Type 3 font shared by two pages is loaded, and its glyph procedure decoded, once for both;
// each page's picture and texts are those of a document that shows that page alone.
TEST(OndaraLoaded, AType3FontSharedByPagesIsLoadedOnce) {
  const TempPdf file(pagedocs::MakeType3Pages());
  struct Page {
    std::string picture, words, plain;
  };
  const auto take = [](TOndara& api, int k) {
    Page p;
    EXPECT_EQ(api.SetCurrentPage(k), 1);
    p.picture = Draw(api, k);
    api.ExtractPageText(4, p.words);
    api.ExtractPageText(0, p.plain);
    return p;
  };
  Page fresh[2];
  for (int k = 1; k <= 2; ++k) {
    TOndara0726 alone;
    ASSERT_EQ(alone.LoadDocumentFile(file.Path()), 1);
    fresh[k - 1] = take(alone, k);
  }
  ASSERT_FALSE(fresh[0].picture == fresh[1].picture);

  TOndara0726 api;
  ASSERT_EQ(api.LoadDocumentFile(file.Path()), 1);
  TPDFFontCollection& fonts = api.CurrentDocument()->GetPageTree().DocumentFonts();
  for (const int k : {1, 2, 1}) {
    const Page p = take(api, k);
    EXPECT_TRUE(p.picture == fresh[k - 1].picture) << k;
    EXPECT_EQ(p.words, fresh[k - 1].words) << k;
    EXPECT_EQ(p.plain, fresh[k - 1].plain) << k;
  }
  const int at = fonts.FindFont(3);
  ASSERT_GE(at, 0);
  EXPECT_EQ(fonts.Fonts.size(), 2u);
  auto* type3 = dynamic_cast<TPDFType3Rasterizer*>(fonts.Fonts[static_cast<std::size_t>(at)]->Rasterizer.get());
  ASSERT_NE(type3, nullptr);
  // Three squares a page, each drawn by running the glyph's procedure, all by the one font.
  EXPECT_EQ(type3->ProceduresRun, 9u);
}

// What the document keeps of its fonts from one call to the next stays bounded: a document with
// a font of its own on every page keeps the kMaxKeptFonts used last, its running text's font
// among them.
TEST(OndaraLoaded, FontsKeptFromPageToPageStayBounded) {
  const int pages = static_cast<int>(TPDFFontCollection::kMaxKeptFonts) + 6;
  const TempPdf file(pagedocs::MakeNumberedPages(pages, true));
  TOndara0726 api;
  ASSERT_EQ(api.LoadDocumentFile(file.Path()), 1);
  TPDFPageTree& tree = api.CurrentDocument()->GetPageTree();
  for (int k = 1; k <= pages; ++k) {
    ASSERT_EQ(api.SetCurrentPage(k), 1);
    std::string text;
    api.ExtractPageText(0, text);
    EXPECT_NE(text.find("Page " + std::to_string(k)), std::string::npos) << text;
    if (k == 1) {
      const int at = tree.DocumentFonts().FindFont(3);
      ASSERT_GE(at, 0);
      tree.DocumentFonts().Fonts[static_cast<std::size_t>(at)]->CIDRegistry = "kept";  // a record loaded anew lacks it
    }
  }
  TPDFFontCollection& fonts = tree.DocumentFonts();
  EXPECT_EQ(fonts.Fonts.size(), TPDFFontCollection::kMaxKeptFonts);
  const int running = fonts.FindFont(3);
  ASSERT_GE(running, 0);
  EXPECT_EQ(fonts.Fonts[static_cast<std::size_t>(running)]->CIDRegistry, "kept");
  const int ownFonts = 12 + 2 * pages;  // page k's own font is object ownFonts + k
  EXPECT_GE(fonts.FindFont(ownFonts + pages), 0);  // the last page's
  EXPECT_EQ(fonts.FindFont(ownFonts + 1), -1);     // the first page's
}

// A document protected by an owner password only loads without one and decrypts a page's
// objects when it is selected; drawing a page that was never selected must decrypt them too.
TEST(OndaraLoaded, UnselectedPagesOfOwnerPasswordDocumentsDrawDecrypted) {
  const pagedocs::Documents& f = Files();
  if (!f.encrypted) GTEST_SKIP() << "qpdf could not encrypt the fixtures";
  TOndara0726 reference;
  ASSERT_EQ(reference.LoadDocumentFile(f.plain.Path()), 1);
  TOndara0726 api;
  ASSERT_EQ(api.LoadDocumentFile(f.ownerOnly), 1);
  ASSERT_EQ(api.CurrentDocument()->GetEncryptionStatus(), 1);
  for (int page : {3, 2}) EXPECT_TRUE(Draw(api, page) == Draw(reference, page)) << page;
  EXPECT_EQ(api.SelectedPageNumber(), 1);
}

TEST(OndaraLoaded, PageTextToolLoadedMode) {
  const pagedocs::Documents& f = Files();
  if (!f.encrypted) GTEST_SKIP() << "qpdf could not encrypt the fixtures";
  const std::string tool =
      (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "orvane-pdf-text").string();
  const TempPdf notPdf("no PDF here\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string contains;
  } cases[] = {
      {{f.plain.Path(), "2", "0"}, 0, "Page 2"},
      {{f.plain.Path(), "3", "4"}, 0, ",\"3\""},
      {{f.rc4, "1", "0", "user"}, 0, "Page 1"},
      {{f.ownerOnly, "3", "0"}, 0, "Page 3"},
      {{f.rc4, "1", "0"}, 4, ""},
      {{f.aes128, "1", "0", "wrong"}, 4, ""},
      {{notPdf.Path(), "1", "0"}, 1, ""},
      {{f.folder + "/missing.pdf", "1", "0"}, 1, ""},
      {{f.plain.Path(), "4", "0"}, 2, ""},
      {{f.plain.Path(), "0", "0"}, 2, ""},
      {{f.plain.Path(), "x", "0"}, 3, ""},
      {{f.plain.Path(), "1"}, 3, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{tool, "--loaded"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const auto result = xreftest::RunProgram(argv);
    EXPECT_EQ(result.status, c.status) << c.args[0] << " " << c.args[1];
    EXPECT_NE(result.output.find(c.contains), std::string::npos) << c.args[0] << ": " << result.output;
  }
}

}  // namespace

// A name is the bytes the system gave, UTF-8 or not (a Latin-1 name from an old archive):
// both ways of opening a document take it as it stands, in the file's name and in its
// folder's; a UTF-16 name still reads as its characters.
TEST(OndaraLoaded, NamesThatAreNotUtf8Open) {
  const pagedocs::Documents& f = Files();
  const std::string bytes = xreftest::ReadFile(f.plain.Path());
  const std::string folder = f.folder + "/latin\xE8";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST, true);
  const std::string inFolder = folder + "/plain.pdf";
  const std::string inName = f.folder + "/x\xE8.pdf";
  const std::string utf8Name = f.folder + "/x\xC3\xA8.pdf";
  for (const std::string& path : {inFolder, inName, utf8Name}) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
  }
  // "x\u00E8.pdf" written as UTF-16BE after its mark names the UTF-8 file.
  std::string utf16Name("\xFE\xFF", 2);
  for (const char c : f.folder + "/x") utf16Name += std::string{'\0', c};
  utf16Name += std::string("\x00\xE8\x00.\x00p\x00" "d\x00" "f", 10);
  struct Case {
    const char* name;
    std::string file;
  } cases[] = {{"Latin-1 file name", inName}, {"Latin-1 folder name", inFolder}, {"UTF-16 name", utf16Name}};
  for (const Case& c : cases) {
    TOndara0726 whole;
    EXPECT_EQ(whole.LoadDocumentFile(c.file), 1) << c.name;
    TOndara0726 direct;
    TSmartPDFLink* link = direct.OpenDirectFile(c.file, "");
    EXPECT_NE(link, nullptr) << c.name;
    if (link) {
      EXPECT_NE(direct.FindDirectPage(link, 1), nullptr) << c.name;
      direct.CloseDirectFile(link);
    }
  }
  for (const std::string& path : {inFolder, inName, utf8Name}) std::remove(path.c_str());
  ::rmdir(folder.c_str());
}
