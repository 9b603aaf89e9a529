// The office layer with the real LibreOffice, on the committed fixture documents.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/office/Office.h"
#include "platform/office/tests/support/OfficeTestKit.h"

namespace orvane::platform {
namespace {

using office_testing::Exists;
using office_testing::FixturePath;
using office_testing::ReadWholeFile;
using office_testing::ScopedEnv;
using office_testing::TestFolder;

// The text of word_italiano.doc and .rtf in code page 1252, paragraph by paragraph.
const std::string kItalianText =
    "Perch\xe9 la citt\xe0 \xe8 pi\xf9 bella d\x92" "estate?\r\n"
    "\x93Gi\xe0\x94, disse Niccol\xf2 \x96 costa 15 \x80.\r\n"
    "\r\n"
    "\xc8 cos\xec: \x91s\xec\x92 o no.\r\n";

// Each test runs the real "soffice" and is skipped when it is not in PATH; every test ends by
// checking that no private folder stays in TMPDIR.
class LibreOfficeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP in SetUp skips the test body, so none of the conversions below runs without
    // LibreOffice.
    if (!OfficeInstalled()) GTEST_SKIP() << "soffice is not installed (libreoffice-writer-nogui, "
                                            "libreoffice-impress-nogui): LibreOffice tests skipped";
    ASSERT_TRUE(dir.Ok());
    ASSERT_TRUE(tmp.Ok());
  }
  TestFolder dir;
  // The profile lives below a folder whose name LibreOffice must read from a URL.
  TestFolder tmp{"temporanea con spazio è"};
  // Members are built in declaration order, so tmp already exists when its path is put in TMPDIR.
  ScopedEnv tmpdir{"TMPDIR", tmp.Path()};
};

TEST_F(LibreOfficeTest, DocumentsBecomeCodePage1252TextWithCrLf) {
  // Both fixtures must give the same bytes, kItalianText, under a source name with curly quotes,
  // an apostrophe and "è" that LibreOffice never sees.
  for (const char* fixture : {"word_italiano.doc", "word_italiano.rtf"}) {
    const std::string ext = std::filesystem::path(fixture).extension().string();
    const std::string source = dir.File("documento “prova” dell'è" + ext);
    std::filesystem::copy_file(FixturePath(fixture), source);
    const std::string destination = dir.File("testo \"convertito\" à.txt");
    ASSERT_EQ(SaveDocumentAsText(source, destination), OfficeResult::Done) << fixture;
    EXPECT_EQ(ReadWholeFile(destination), kItalianText) << fixture;
    std::filesystem::remove(source);
    std::filesystem::remove(destination);
  }
  EXPECT_TRUE(tmp.Entries().empty());
}

TEST_F(LibreOfficeTest, ADamagedDocumentIsRefused) {
  const std::string whole = ReadWholeFile(FixturePath("word_italiano.doc"));
  // The first 1024 bytes of a valid .doc make a file LibreOffice cannot read: it must end as
  // Refused with no output file.
  office_testing::WriteWholeFile(dir.File("rotto.doc"), whole.substr(0, 1024));
  EXPECT_EQ(SaveDocumentAsText(dir.File("rotto.doc"), dir.File("rotto.txt")), OfficeResult::Refused);
  EXPECT_FALSE(Exists(dir.File("rotto.txt")));
  EXPECT_TRUE(tmp.Entries().empty());
}

TEST_F(LibreOfficeTest, APresentationGivesOnePagePerSlideInOrder) {
  const std::string source = dir.File("presentazione “tre” è.ppt");
  std::filesystem::copy_file(FixturePath("presentation_tre.ppt"), source);
  const std::string webPage = dir.File("pagina web.htm");
  ASSERT_EQ(SavePresentationAsWebPage(source, webPage), OfficeResult::Done);
  EXPECT_TRUE(Exists(webPage));
  const std::string folder = SlideFolderOf(webPage);
  // expected[j - 1] is slide j's text; page k must hold text j only when j == k, so a slide split
  // at the wrong heading fails.
  const std::string expected[] = {"Prima diapositiva: citt\xe0", "Seconda diapositiva",
                                  "Terza diapositiva \x93" "finale\x94"};
  for (int k = 1; k <= 3; ++k) {
    // "slide000" + k names the pages only for k from 1 to 9; here it gives slide0001.htm to
    // slide0003.htm.
    const std::string page = ReadWholeFile(folder + "slide000" + std::to_string(k) + ".htm");
    for (int j = 1; j <= 3; ++j) {
      EXPECT_EQ(page.find(expected[j - 1]) != std::string::npos, j == k)
          << "slide " << k << " and text " << j << ":\n" << page;
    }
  }
  // "\x80" is the euro sign and "\x96" the en dash in code page 1252, so this checks the first
  // slide's page is encoded in that code page.
  EXPECT_NE(ReadWholeFile(folder + "slide0001.htm").find("Costa 5 \x80 \x96 pi\xf9 o meno"), std::string::npos);
  EXPECT_FALSE(Exists(folder + "slide0004.htm"));
  EXPECT_TRUE(tmp.Entries().empty());
}

}  // namespace
}  // namespace orvane::platform
