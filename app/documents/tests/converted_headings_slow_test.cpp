// Converted documents as the formatting dialog reflows them: the title of a Word letter,
// the title and entries of a slide and the heading of a web page are each read as a
// paragraph of their own, not run into the sentence after them. The letter and the slide
// go through the real LibreOffice.
#include <gtest/gtest.h>

#include <string>

#include "app/documents/tests/support/ConvertAndFormat.h"
#include "platform/office/Office.h"

namespace orvane {
namespace {

using office_testing::FixturePath;
using office_testing::TestFolder;
using office_testing::WriteWholeFile;
using testing::ConversionCase;
using testing::ConvertAndFormat;
using testing::HtmlByTags;

TEST(ConvertedHeadings, AreParagraphsOfTheirOwn) {
  if (!platform::OfficeInstalled()) GTEST_SKIP() << "soffice is not installed: LibreOffice tests skipped";
  TestFolder dir;
  ASSERT_TRUE(dir.Ok());
  ConversionCancelled = false;
  WriteWholeFile(dir.File("pagina.htm"),
                 "<html><head><title>Forl\xEC</title></head><body><h1>Benvenuti a Forl\xEC</h1>"
                 "<p>La citt\xE0 \xE8 bella.</p></body></html>");
  const ConversionCase cases[] = {
      {"letter", FixturePath("word_lettera.doc"), DocumentToText,
       "Lettera di prova\r\n"
       "Caro amico, ti scrivo per dirti che la citt\xE0 \xE8 bella e che il caff\xE8 \xE8 pi\xF9 buono di quanto "
       "ricordassi.\r\n"
       "Un caro saluto\r\n"
       "Mario\r\n"},
      {"slide", FixturePath("presentation_titoli.ppt"), PresentationToText,
       "Benvenuti a Forl\xEC\r\nIn centro la citt\xE0 \xE8 bella\r\nIl caff\xE8 \xE8 pi\xF9 buono\r\n"},
      {"web page", dir.File("pagina.htm"), HtmlByTags,
       "Titolo: Forl\xEC.\r\n\r\nBenvenuti a Forl\xEC\r\nLa citt\xE0 \xE8 bella.\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(ConvertAndFormat(dir, c.source, c.convert), c.expected) << c.name;
}

}  // namespace
}  // namespace orvane
