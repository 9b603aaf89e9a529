// A web page, an Open eBook chapter and a slide, converted without a browser and reflowed
// as the formatting dialog does: each entry of a list, the heading over a table and each
// row of it are read apart, and prices whole. The slide's office is a stand-in that writes
// the slide page as LibreOffice does.
#include <gtest/gtest.h>

#include <string>

#include "app/documents/converters/OpfConverter.h"
#include "app/documents/tests/support/ConvertAndFormat.h"

namespace orvane {
namespace {

using office_testing::FakeOffice;
using office_testing::ScopedEnv;
using office_testing::TestFolder;
using office_testing::WriteWholeFile;
using testing::ConversionCase;
using testing::ConvertAndFormat;
using testing::HtmlByTags;

const std::string kMuseumsBody =
    "<h1>Musei di Perugia</h1>\n"
    "<p>Ecco le cose da non perdere:</p>\n<ul>\n<li>la Fontana Maggiore</li>\n<li>il Palazzo dei Priori</li>\n"
    "<li>la Rocca Paolina</li>\n</ul>\n<h2>Orari dei musei</h2>\n<table>\n<tr><th>museo</th><th>apertura</th></tr>\n"
    "<tr><td>Galleria Nazionale</td><td>8.30-19.30</td></tr>\n<tr><td>Rocca Paolina</td><td>9.00-19.30</td></tr>\n"
    "</table>\n<p>Il biglietto intero costa 7.50 euro, il ridotto 8.30 e quello per tutti i musei 19.30 euro.</p>\n";

const char kMuseumsRead[] =
    "Musei di Perugia\r\nEcco le cose da non perdere:\r\nla Fontana Maggiore\r\nil Palazzo dei Priori\r\n"
    "la Rocca Paolina\r\nOrari dei musei\r\nmuseo apertura\r\nGalleria Nazionale 8.30-19.30\r\n"
    "Rocca Paolina 9.00-19.30\r\nIl biglietto intero costa 7.50 euro, il ridotto 8.30 e quello per tutti i musei "
    "19.30 euro.\r\n";

// A slide with a title and entries, as LibreOffice saves a presentation as a web page.
const char kSlidePage[] =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html>\n<head>\n"
    "<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"/>\n<title></title>\n"
    "</head>\n<body>\n<h1>Da vedere a Perugia</h1>\n<ul>\n<li>la Fontana Maggiore</li>\n"
    "<li>il Palazzo dei Priori</li>\n<li>la Rocca Paolina</li>\n</ul>\n</body>\n</html>\n";

TEST(ConvertedLists, EachEntryRowAndHeadingIsReadApart) {
  // FolderOf drops double quotes from a name, so the package's folder holds none.
  TestFolder dir{"cartella con spazi 'e' \xC3\xA0\xC3\xA8"};
  TestFolder tmp{"tmp"};
  ASSERT_TRUE(dir.Ok());
  ASSERT_TRUE(tmp.Ok());
  ScopedEnv tmpdir{"TMPDIR", tmp.Path()};
  ConversionCancelled = false;
  // The Open eBook chapter goes through the tag stripper too.
  static const bool kNoBrowser = false;
  const bool* const usedBrowser = OpfUsaWebBrowser;
  OpfUsaWebBrowser = &kNoBrowser;
  WriteWholeFile(dir.File("musei.htm"),
                 "<html><head><title>Musei</title></head><body>" + kMuseumsBody + "</body></html>");
  WriteWholeFile(dir.File("capitolo.htm"), "<html><body>" + kMuseumsBody + "</body></html>");
  WriteWholeFile(dir.File("libro.opf"),
                 "<package><metadata><dc:Title>Perugia</dc:Title></metadata><manifest>"
                 "<item id=\"c1\" href=\"capitolo.htm\" media-type=\"text/html\"/></manifest>"
                 "<spine><itemref idref=\"c1\"/></spine></package>");
  WriteWholeFile(dir.File("diapositive.ppt"), "presentazione");
  FakeOffice office("cat \"$0.page\" > \"$out.html\"");
  WriteWholeFile(office.File("PATH/soffice.page"), kSlidePage);

  const ConversionCase cases[] = {
      {"web page", dir.File("musei.htm"), HtmlByTags, std::string("Titolo: Musei.\r\n\r\n") + kMuseumsRead},
      {"Open eBook chapter", dir.File("libro.opf"), OpfToText, std::string("Titolo: Perugia\r\n") + kMuseumsRead},
      {"slide", dir.File("diapositive.ppt"), PresentationToText,
       "Da vedere a Perugia\r\nla Fontana Maggiore\r\nil Palazzo dei Priori\r\nla Rocca Paolina\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(ConvertAndFormat(dir, c.source, c.convert), c.expected) << c.name;
  OpfUsaWebBrowser = usedBrowser;
}

}  // namespace
}  // namespace orvane
