// The library's entry object: its default document, the settings with their clamps, and the
// direct-access calls with their error codes and handle checks.
#include <gtest/gtest.h>

#include <string>

#include "pdflib/access/SmartPDFLink.h"
#include "pdflib/api/Ondara.h"
#include "pdflib/base/ByteStream.h"
#include "pdflib/document/PDFDocument.h"
#include "pdflib/document/PDFPageTree.h"
#include "pdflib/objects/PDFObject.h"
#include "page_documents.h"

// fontconfig keeps a few hundred bytes of its start-up for good, unreferenced; pages in the
// standard fonts find installed ones through it, so that allocation is not this test's leak.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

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

}  // namespace
