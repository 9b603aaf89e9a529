// The library's entry object: its default document, the settings with their clamps, and the
// direct-access calls with their error codes and handle checks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "pdflib/access/SmartPDFDocument.h"
#include "pdflib/access/SmartPDFLink.h"
#include "pdflib/api/Ondara.h"
#include "pdflib/base/ByteStream.h"
#include "pdflib/document/PDFDocument.h"
#include "pdflib/document/PDFPageTree.h"
#include "pdflib/file/SmartPDFReader.h"
#include "pdflib/fonts/StandardFonts.h"
#include "pdflib/fonts/Type3Rasterizer.h"
#include "pdflib/objects/PDFObject.h"
#include "page_documents.h"

using namespace orvane::pdf;
using xreftest::TempPdf;

namespace {

std::string InfoText(TPDFDocument& document, std::string_view key) {
  auto* value = PDFCast<TPDFString>(document.GetInfoDict()->GetValue(key, true));
  return value ? value->GetValue() : std::string();
}

TEST(Ondara, CreateSelectsADefaultDocument) {
  TOndara0726 api;
  ASSERT_EQ(api.DocumentCount(), 1);
  TPDFDocument* document = api.CurrentDocument();
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->GetPageTree().GetPageCount(), 1);
  EXPECT_EQ(document->GetPageTree().GetCurrentPageNumber(), 1);
  EXPECT_FALSE(InfoText(*document, "Producer").empty());
  EXPECT_EQ(InfoText(*document, "Creator"), InfoText(*document, "Producer"));
  EXPECT_EQ(InfoText(*document, "CreationDate").substr(0, 2), "D:");
  EXPECT_EQ(InfoText(*document, "ModDate").substr(0, 2), "D:");
  EXPECT_EQ(api.JpegQuality(), 75);
  EXPECT_EQ(api.ErrorCode, 0);
  EXPECT_EQ(api.TempFolder.back(), '/');

  TPDFDocument stranger;
  EXPECT_EQ(api.SetCurrentDocument(&stranger), 0);
  EXPECT_EQ(api.CurrentDocument(), document);
  EXPECT_EQ(api.SetCurrentPage(2), 0);
  EXPECT_EQ(api.SetCurrentPage(1), 1);
}

TEST(Ondara, SettingsClampOrReplaceOutOfRangeValues) {
  struct Case {
    int units, corner, quality;
    double factor;
    int storedCorner, storedQuality;
  } cases[] = {
      {0, 0, 75, 1.0, 0, 75},
      {1, 1, 0, 25.4 / 72, 1, 1},
      {2, 3, 150, 1.0 / 72, 3, 100},
      {5, 4, -3, 1.0, 0, 1},
      {-1, -1, 100, 1.0, 0, 100},
      {7, 9, 1, 1.0, 0, 1},
  };
  for (const Case& c : cases) {
    TOndara0726 api;
    api.CurrentDocument()->UnitsFactor = 3.0;  // every call must store its own value
    api.CurrentDocument()->OriginCorner = 2;
    EXPECT_EQ(api.SetUnitSystem(c.units), 1);
    EXPECT_EQ(api.SetOriginCorner(c.corner), 1);
    EXPECT_EQ(api.SetJpegQualityLevel(c.quality), 1);
    EXPECT_DOUBLE_EQ(api.CurrentDocument()->UnitsFactor, c.factor) << c.units;
    EXPECT_EQ(api.CurrentDocument()->OriginCorner, c.storedCorner) << c.corner;
    EXPECT_EQ(api.JpegQuality(), c.storedQuality) << c.quality;
  }
}

TEST(Ondara, DirectOpenErrorCodesStayUntilTheNextFailure) {
  const TempPdf good(pagedocs::MakeNumberedPages(2));
  const TempPdf notPdf("no PDF here\n" + std::string(500, 'x'));
  TOndara0726 api;
  struct Step {
    std::string file;
    bool opens;
    int code;  // ErrorCode afterwards
  } steps[] = {
      {"/tmp/orvane-no-such-file.pdf", false, TOndara::kFileNotFound},
      {good.Path(), true, TOndara::kFileNotFound},
      {notPdf.Path(), false, TOndara::kBadStructure},
      {"/proc/sys/vm/drop_caches", false, TOndara::kCouldNotOpen},
      {good.Path(), true, TOndara::kCouldNotOpen},
  };
  for (const Step& s : steps) {
    TSmartPDFLink* link = api.OpenDirectFile(s.file, "");
    EXPECT_EQ(link != nullptr, s.opens) << s.file;
    EXPECT_EQ(api.ErrorCode, s.code) << s.file;
    if (link) {
      EXPECT_EQ(api.CloseDirectFile(link), 1);
    }
  }
}

TEST(Ondara, DirectCallsCheckHandlesAndPages) {
  const TempPdf file(pagedocs::MakeNumberedPages(2));
  TOndara0726 api;
  TSmartPDFLink* first = api.OpenDirectFile(file.Path(), "");
  TSmartPDFLink* second = api.OpenDirectFile(file.Path(), "");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  TPDFIndRef* page = api.FindDirectPage(first, 2);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(api.FindDirectPage(first, 3), nullptr);
  EXPECT_EQ(api.FindDirectPage(first, 0), nullptr);

  std::string text;
  api.GetDirectPageText(first, page, 0, text);
  EXPECT_NE(text.find("Page 2"), std::string::npos) << text;
  MemoryStream picture;
  EXPECT_EQ(api.RenderDirectPage(first, page, 5, 72, picture), 1);
  EXPECT_EQ(picture.Data().substr(0, 4), "\x89PNG");

  // A page of another link, an object that is no page, and a handle never handed out.
  int notOurs = 0;
  TPDFStructure pool;
  TPDFObject* number = pool.NewNumeric(12);
  const struct {
    const void* handle;
    TPDFObject* page;
  } bad[] = {{second, page}, {first, number}, {first, nullptr}, {&notOurs, page}, {nullptr, page}};
  for (const auto& b : bad) {
    MemoryStream out;
    EXPECT_EQ(api.RenderDirectPage(b.handle, b.page, 5, 72, out), 0);
    EXPECT_EQ(out.GetSize(), 0);
    api.GetDirectPageText(b.handle, b.page, 0, text);
    EXPECT_TRUE(text.empty());
  }
  EXPECT_EQ(api.FindDirectPage(&notOurs, 1), nullptr);
  EXPECT_EQ(api.CheckDirectHandle(&notOurs), nullptr);

  EXPECT_EQ(api.CloseDirectFile(first), 1);
  EXPECT_EQ(api.CloseDirectFile(first), 0);
  EXPECT_EQ(api.CheckDirectHandle(first), nullptr);
  EXPECT_EQ(api.CheckDirectHandle(second), second);
  EXPECT_EQ(api.CloseDirectFile(&notOurs), 0);
}

// The reference under which the current page lists font in its /Font resources, or nullptr.
const TPDFIndRef* PageFontEntry(TPDFDocument& document, const TPDFFont& font) {
  auto* fonts = PDFCast<TPDFDictionary>(document.GetPageTree().GetPageResources()->GetValue("Font", true));
  return fonts ? PDFCast<TPDFIndRef>(fonts->GetValue(font.ResourceName, false)) : nullptr;
}

bool PageListsFont(TPDFDocument& document, const TPDFFont& font) {
  const TPDFIndRef* entry = PageFontEntry(document, font);
  return entry && font.Reference && entry->RefObjNumber == font.Reference->RefObjNumber &&
         entry->RefGenNumber == font.Reference->RefGenNumber;
}

TEST(OndaraFonts, SelectStandardFontAddsSelectsAndListsTheFontOnThePage) {
  const struct {
    int index;
    const char* name;  // nullptr: no such standard font
  } cases[] = {{0, "Courier"},        {3, "Courier-Oblique"}, {4, "Helvetica"}, {7, "Helvetica-Oblique"},
               {8, "Times-Roman"},    {11, "Times-BoldItalic"}, {12, "Symbol"}, {13, "ZapfDingbats"},
               {-1, nullptr},         {14, nullptr},          {100, nullptr}};
  for (const auto& c : cases) {
    TOndara0726 api;
    TPDFDocument& document = *api.CurrentDocument();
    TPDFFont* before = api.SelectStandardFont(2);
    ASSERT_NE(before, nullptr);
    api.SetFontSize(30);
    TPDFFont* font = api.SelectStandardFont(c.index);
    if (!c.name) {
      EXPECT_EQ(font, nullptr) << c.index;
      EXPECT_EQ(api.GetCurrentFont(), before) << c.index;
      EXPECT_EQ(api.GetFontSize(), 30) << c.index;
      EXPECT_EQ(document.GetFontCount(), 1) << c.index;
      continue;
    }
    ASSERT_NE(font, nullptr) << c.index;
    EXPECT_EQ(font->FontName, c.name);
    EXPECT_EQ(font->ResourceName.rfind("OndaraF", 0), 0u) << font->ResourceName;
    EXPECT_EQ(font->ResourceName.size(), 15u) << font->ResourceName;
    EXPECT_NE(font->ResourceName, before->ResourceName);
    EXPECT_EQ(api.GetCurrentFont(), font);
    EXPECT_EQ(document.GetFontCount(), 2);
    EXPECT_EQ(api.GetFontSize(), 12) << c.name;
    EXPECT_EQ(document.GetPageTree().GetPainter().FontOperator, "/" + font->ResourceName + " 12 Tf");
    EXPECT_TRUE(PageListsFont(document, *font)) << c.name;
    EXPECT_TRUE(PageListsFont(document, *before)) << c.name;
    // The font dictionary the page names is the standard font's.
    auto* fonts = PDFCast<TPDFDictionary>(document.GetPageTree().GetPageResources()->GetValue("Font", true));
    auto* dictionary = PDFCast<TPDFDictionary>(fonts->GetValue(font->ResourceName, true));
    ASSERT_NE(dictionary, nullptr);
    auto* baseFont = PDFCast<TPDFName>(dictionary->GetValue("BaseFont", true));
    ASSERT_NE(baseFont, nullptr);
    EXPECT_EQ(baseFont->NameValue, c.name);
  }
}

TEST(OndaraFonts, SizesAreClampedAndTheFirstSizeBringsHelvetica) {
  const struct {
    double asked, stored;
    const char* written;
  } cases[] = {{10, 10, "10"}, {0, 1, "1"}, {-3, 1, "1"}, {0.5, 0.5, "0.5"}, {7.25, 7.25, "7.25"}, {1000, 1000, "1000"}};
  for (const auto& c : cases) {
    TOndara0726 api;
    EXPECT_EQ(api.GetCurrentFont(), nullptr);
    EXPECT_EQ(api.GetFontSize(), 0);
    EXPECT_EQ(api.SetFontSize(c.asked), 1) << c.asked;
    TPDFFont* font = api.GetCurrentFont();
    ASSERT_NE(font, nullptr) << c.asked;
    EXPECT_EQ(font->FontName, "Helvetica");
    EXPECT_EQ(api.GetFontSize(), c.stored) << c.asked;
    TPDFDocument& document = *api.CurrentDocument();
    EXPECT_EQ(document.GetPageTree().GetPainter().FontOperator, "/" + font->ResourceName + " " + c.written + " Tf");
    EXPECT_TRUE(PageListsFont(document, *font));
    // A font in place is kept: neither a second size nor EnsureFont adds another.
    EXPECT_EQ(api.SetFontSize(c.asked + 1), 1);
    api.EnsureFont();
    EXPECT_EQ(api.GetCurrentFont(), font);
    EXPECT_EQ(document.GetFontCount(), 1);
  }
}

TEST(OndaraFonts, OnlyTheSelectedDocumentsFontsCanBeSelected) {
  const TempPdf file(pagedocs::MakeNumberedPages(2));
  TOndara0726 api;
  TPDFDocument* defaultDocument = api.CurrentDocument();
  TPDFFont* courier = api.SelectStandardFont(0);
  TPDFFont* times = api.SelectStandardFont(8);
  ASSERT_EQ(api.LoadDocumentFile(file.Path()), 1);
  TPDFDocument* loaded = api.CurrentDocument();
  // A loaded document without fonts of ours selects none; the other document's fonts are not
  // its own.
  EXPECT_EQ(api.GetCurrentFont(), nullptr);
  TOndara0726 other;
  TPDFFont* stranger = other.SelectStandardFont(4);
  for (TPDFFont* font : {courier, times, stranger, static_cast<TPDFFont*>(nullptr)}) {
    EXPECT_EQ(api.SetCurrentFont(font), 0);
    EXPECT_EQ(api.GetCurrentFont(), nullptr);
    EXPECT_EQ(api.GetFontSize(), 0);
  }
  TPDFFont* symbol = api.SelectStandardFont(12);
  ASSERT_NE(symbol, nullptr);
  // Back on the default document its first font is selected, not the last one chosen there.
  ASSERT_EQ(api.SetCurrentDocument(defaultDocument), 1);
  EXPECT_EQ(api.GetCurrentFont(), courier);
  EXPECT_EQ(api.SetCurrentFont(symbol), 0);
  EXPECT_EQ(api.SetCurrentFont(times), 1);
  EXPECT_EQ(api.GetCurrentFont(), times);
  EXPECT_EQ(api.GetFontSize(), 12);
  ASSERT_EQ(api.SetCurrentDocument(loaded), 1);
  EXPECT_EQ(api.GetCurrentFont(), symbol);
}

TEST(OndaraFonts, TheFontAndItsSizeFollowThePageSelection) {
  const TempPdf file(pagedocs::MakeNumberedPages(3));
  TOndara0726 api;
  ASSERT_EQ(api.LoadDocumentFile(file.Path()), 1);
  TPDFDocument& document = *api.CurrentDocument();
  // Without a font nothing is added to the pages.
  ASSERT_EQ(api.SetCurrentPage(2), 1);
  EXPECT_EQ(document.GetFontCount(), 0);
  EXPECT_EQ(api.GetFontSize(), 0);
  ASSERT_EQ(api.SetCurrentPage(1), 1);

  TPDFFont* font = api.SelectStandardFont(9);
  ASSERT_EQ(api.SetFontSize(20), 1);
  const struct {
    int page;
    int answer, current;
  } steps[] = {{3, 1, 3}, {99, 0, 3}, {0, 0, 3}, {2, 1, 2}, {2, 1, 2}, {1, 1, 1}};
  for (const auto& s : steps) {
    EXPECT_EQ(api.SetCurrentPage(s.page), s.answer) << s.page;
    EXPECT_EQ(api.SelectedPageNumber(), s.current) << s.page;
    EXPECT_EQ(api.GetCurrentFont(), font) << s.page;
    EXPECT_EQ(api.GetFontSize(), 20) << s.page;
    EXPECT_EQ(document.GetPageTree().GetPainter().FontOperator, "/" + font->ResourceName + " 20 Tf") << s.page;
    EXPECT_TRUE(PageListsFont(document, *font)) << s.page;
    EXPECT_EQ(document.GetFontCount(), 1) << s.page;
  }
  // The page's own font resource stays beside ours.
  auto* fonts = PDFCast<TPDFDictionary>(document.GetPageTree().GetPageResources()->GetValue("Font", true));
  ASSERT_NE(fonts, nullptr);
  EXPECT_NE(PDFCast<TPDFIndRef>(fonts->GetValue("F1", false)), nullptr);
}

TEST(OndaraFonts, AFontEntryOfTheSameNameForAnotherObjectIsReplaced) {
  TOndara0726 api;
  TPDFDocument& document = *api.CurrentDocument();
  TPDFFont* font = api.SelectStandardFont(5);
  ASSERT_NE(font, nullptr);
  auto* fonts = PDFCast<TPDFDictionary>(document.GetPageTree().GetPageResources()->GetValue("Font", true));
  ASSERT_NE(fonts, nullptr);
  fonts->SetValue(font->ResourceName, document.GetPool().NewIndRef(1, 0));
  ASSERT_FALSE(PageListsFont(document, *font));
  EXPECT_EQ(api.SetCurrentFont(font), 1);
  EXPECT_TRUE(PageListsFont(document, *font));
}

TEST(Ondara, LoadedDocumentsKeepTheirFileName) {
  const std::string pdf = pagedocs::MakeNumberedPages(1);
  char folderName[] = "/tmp/orvane-names-XXXXXX";
  ASSERT_NE(mkdtemp(folderName), nullptr);
  const std::filesystem::path folder(folderName);
  const std::string utf8Name = folder.string() + "/pagine \xC3\xA0\xE2\x82\xAC.pdf";  // "à€"
  {
    std::ofstream out(utf8Name, std::ios::binary);
    out << pdf;
  }
  std::u16string wide;
  for (unsigned char c : folder.string()) wide += static_cast<char16_t>(c);
  wide += u"/pagine \u00E0\u20AC.pdf";
  std::string utf16 = "\xFE\xFF";
  for (char16_t c : wide) {
    utf16 += static_cast<char>(c >> 8);
    utf16 += static_cast<char>(c & 0xFF);
  }
  const struct {
    std::string name;
    int answer;
  } cases[] = {{utf8Name, 1}, {utf16, 1}, {folder.string() + "/missing.pdf", 0}};
  for (const auto& c : cases) {
    TOndara0726 api;
    TPDFDocument* before = api.CurrentDocument();
    EXPECT_EQ(api.LoadDocumentFile(c.name), c.answer) << c.name;
    if (c.answer == 1) {
      EXPECT_NE(api.CurrentDocument(), before);
      EXPECT_EQ(api.CurrentDocument()->FileName, wide);
    } else {
      EXPECT_EQ(api.CurrentDocument(), before);
      EXPECT_TRUE(before->FileName.empty());
    }
  }
  MemoryStream stream(pdf);
  TOndara0726 api;
  ASSERT_EQ(api.LoadDocumentStream(stream), 1);
  EXPECT_TRUE(api.CurrentDocument()->FileName.empty());
  std::filesystem::remove_all(folder);
}

// Direct links of one API object to one unchanged file share the file's cross-reference table
// and the fonts earlier links loaded; another API object (the engine makes a new one at every
// set-up) starts from nothing.
TEST(Ondara, DirectLinksOfAFileShareWhatTheyRead) {
  const TempPdf file(pagedocs::MakeNumberedPages(2));
  struct Seen {
    std::shared_ptr<const TSmartPDFXRefTable> table;
    std::size_t fontsAtOpening = 0;
  };
  auto drawPage = [&file](TOndara& api, int number) {
    Seen seen;
    TSmartPDFLink* link = api.OpenDirectFile(file.Path(), "");
    EXPECT_NE(link, nullptr);
    if (!link) return seen;
    seen.table = link->Reader()->Table();
    seen.fontsAtOpening = link->Document()->Fonts().Fonts.size();
    MemoryStream picture;
    EXPECT_EQ(api.RenderDirectPage(link, api.FindDirectPage(link, number), 5, 72, picture), 1);
    EXPECT_EQ(api.CloseDirectFile(link), 1);
    return seen;
  };
  TOndara0726 api;
  const Seen first = drawPage(api, 1);
  const Seen second = drawPage(api, 2);
  EXPECT_EQ(first.fontsAtOpening, 0u);
  EXPECT_EQ(second.table, first.table);
  EXPECT_EQ(second.fontsAtOpening, 1u);  // Helvetica, loaded for page 1
  TOndara0726 another;
  const Seen third = drawPage(another, 2);
  EXPECT_NE(third.table, first.table);
  EXPECT_EQ(third.fontsAtOpening, 0u);
}

// One link may draw and read several pages. Each call reads the objects it needs into a pool
// of its own, freed when it ends: a Type 3 font, whose glyphs are such objects, lets go of them
// and takes them up again in the later calls, which draw as a link of their own does.
TEST(Ondara, OneDirectLinkDrawsPageAfterPage) {
  const TempPdf file(pagedocs::MakeType3Pages());
  auto picture = [](TOndara& api, TSmartPDFLink* link, int number) {
    MemoryStream out;
    EXPECT_EQ(api.RenderDirectPage(link, api.FindDirectPage(link, number), 5, 72, out), 1);
    return out.Data();
  };
  std::string alone[2];
  for (int k = 1; k <= 2; ++k) {
    TOndara0726 api;
    TSmartPDFLink* link = api.OpenDirectFile(file.Path(), "");
    ASSERT_NE(link, nullptr);
    alone[k - 1] = picture(api, link, k);
  }
  ASSERT_FALSE(alone[0] == alone[1]);
  TOndara0726 api;
  TSmartPDFLink* link = api.OpenDirectFile(file.Path(), "");
  ASSERT_NE(link, nullptr);
  for (const int k : {1, 2, 1}) {
    EXPECT_TRUE(picture(api, link, k) == alone[k - 1]) << k;
    std::string text;
    api.GetDirectPageText(link, api.FindDirectPage(link, k), 4, text);
    EXPECT_NE(text.find(",\"" + std::to_string(k) + "\""), std::string::npos) << text;
  }
}

// Links of one unchanged file, one a page as the engine opens them, load a Type 3 font once for
// all of them: its glyph procedures are decoded, and a bitmap glyph's stencil made, once. The
// font takes up each link's objects again, so a glyph first drawn in a later link is read from
// that link's file, decrypted with its key; every page draws and reads as it does alone.
TEST(Ondara, DirectLinksOfAFileLoadItsType3FontsOnce) {
  const TempPdf plain(pagedocs::MakeType3Pages(true));
  char folder[] = "/tmp/orvane-type3-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string rc4 = std::string(folder) + "/rc4.pdf", aes = std::string(folder) + "/aes.pdf";
  const bool encrypted =
      xreftest::RunProgram({"qpdf", "--allow-weak-crypto", "--encrypt", "user", "owner", "128", "--use-aes=n", "--",
                            plain.Path(), rc4})
              .status == 0 &&
      xreftest::RunProgram({"qpdf", "--encrypt", "user", "owner", "128", "--use-aes=y", "--", plain.Path(), aes})
              .status == 0;
  struct Page {
    std::string picture, words;
    std::uint32_t proceduresRun = 0;  // of the Type 3 font, when the page was done
  };
  // Page k through a link of its own, as p2 and p3 read it.
  const auto take = [](TOndara& api, const std::string& file, const std::string& password, int k) {
    Page p;
    TSmartPDFLink* link = api.OpenDirectFile(file, password);
    EXPECT_NE(link, nullptr) << file;
    if (!link) return p;
    MemoryStream out;
    EXPECT_EQ(api.RenderDirectPage(link, api.FindDirectPage(link, k), 5, 72, out), 1);
    p.picture = out.Data();
    api.GetDirectPageText(link, api.FindDirectPage(link, k), 4, p.words);
    for (const auto& font : link->Document()->Fonts().Fonts)  // qpdf may number it anew
      if (auto* type3 = dynamic_cast<TPDFType3Rasterizer*>(font->Rasterizer.get())) p.proceduresRun = type3->ProceduresRun;
    EXPECT_EQ(api.CloseDirectFile(link), 1);
    return p;
  };
  struct Case {
    std::string name, file, password;
  };
  std::vector<Case> cases = {{"plain", plain.Path(), ""}};
  if (encrypted) {
    cases.push_back({"RC4", rc4, "user"});
    cases.push_back({"AES-128", aes, "user"});
  }
  for (const Case& c : cases) {
    Page alone[2];
    for (int k = 1; k <= 2; ++k) {
      TOndara0726 api;
      alone[k - 1] = take(api, c.file, c.password, k);
      ASSERT_FALSE(alone[k - 1].picture.empty()) << c.name << " " << k;
    }
    ASSERT_FALSE(alone[0].picture == alone[1].picture) << c.name;
    TOndara0726 api;
    std::uint32_t runs = 0;
    for (const int k : {1, 2, 1}) {
      const Page p = take(api, c.file, c.password, k);
      EXPECT_TRUE(p.picture == alone[k - 1].picture) << c.name << " " << k;
      EXPECT_EQ(p.words, alone[k - 1].words) << c.name << " " << k;
      EXPECT_NE(p.words.find(",\"" + std::to_string(k) + "\""), std::string::npos) << p.words;
      runs = p.proceduresRun;
    }
    // Page 1 runs the square's procedure twice; page 2 twice more, and the bitmap glyph's once,
    // its second use drawing the kept stencil; page 1 again twice.
    EXPECT_EQ(runs, 7u) << c.name;
  }
  std::filesystem::remove_all(folder);
  if (!encrypted) GTEST_SKIP() << "qpdf could not encrypt the fixture; the plain file passed";
}

}  // namespace
