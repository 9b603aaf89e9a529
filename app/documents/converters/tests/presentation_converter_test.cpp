// PresentationToText's steps with a stand-in office that writes a given web page: the
// slide texts joined in order, cancelling at every step and failing half way, and that
// no temporary file is ever left behind.
#include "app/documents/converters/PresentationConverter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/MessageTable.h"
#include "platform/office/tests/support/OfficeTestKit.h"
#include "platform/pump/Pump.h"

namespace orvane {
namespace {

using office_testing::Exists;
using office_testing::FakeOffice;
using office_testing::NoOffice;
using office_testing::ReadWholeFile;
using office_testing::ScopedEnv;
using office_testing::TestFolder;
using office_testing::WriteWholeFile;

// Four slides as LibreOffice writes them; the third has no text.
const char kPage[] =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html>\n<head>\n"
    "<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"/>\n<title></title>\n"
    "</head>\n<body>\n<h1></h1>\n<ul>\n<li>Uno: citt\xc3\xa0</li>\n</ul>\n"
    "<h1 style=\"page-break-before:always; \">Due</h1>\n"
    "<h1 style=\"page-break-before:always; \"></h1>\n"
    "<h1 style=\"page-break-before:always; \"></h1>\n<ul>\n<li>Quattro \xe2\x82\xac</li>\n</ul>\n"
    "</body>\n</html>\n";

const char kJoined[] = "Uno: citt\xe0\r\n\r\nDue\r\n\r\nQuattro \x80";

std::string PresentationError() { return GetMessageText(3) + " " + GetMessageText(4); }

class PresentationConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.Ok());
    ASSERT_TRUE(tmp.Ok());
    WriteWholeFile(source, "presentazione");
    ConversionCancelled = false;
  }
  void TearDown() override {
    platform::SetPumpHandler(nullptr);
    ConversionCancelled = false;
  }
  // A stand-in office that saves kPage (or the given page) as the web page.
  std::unique_ptr<FakeOffice> OfficeWriting(const std::string& page = kPage) {
    auto office = std::make_unique<FakeOffice>("cat \"$0.page\" > \"$out.html\"");
    WriteWholeFile(office->File("PATH/soffice.page"), page);
    return office;
  }
  // Every file of the folder other than the source and the destination.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> left;
    for (const std::string& e : dir.Entries()) {
      if (dir.File(e) != source && dir.File(e) != destination) left.push_back(e);
    }
    return left;
  }

  TestFolder dir;
  TestFolder tmp{"tmp"};
  ScopedEnv tmpdir{"TMPDIR", tmp.Path()};
  const std::string source = dir.File("diapositive “prova” è.ppt");
  const std::string destination = dir.File("3 testo.vtm");
};

TEST_F(PresentationConverterTest, SlideTextsFollowInOrderAndAnEmptySlideAddsNothing) {
  auto office = OfficeWriting();
  std::string error = "not cleared";
  PresentationToText(source, destination, error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(ReadWholeFile(destination), kJoined);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
  EXPECT_TRUE(tmp.Entries().empty());
}

TEST_F(PresentationConverterTest, OneSlideGivesJustItsText) {
  auto office = OfficeWriting("<html><body><ul><li>Sola</li></ul></body></html>");
  std::string error;
  PresentationToText(source, destination, error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(ReadWholeFile(destination), "Sola");
}

// Pages of an earlier conversion to the same name never reach the text.
TEST_F(PresentationConverterTest, EarlierPagesAreRemovedFirst) {
  auto office = OfficeWriting();
  WriteWholeFile(destination, "vecchio");
  WriteWholeFile(dir.File("3 testo.htm"), "vecchio");
  std::filesystem::create_directories(dir.File("3 testo_file"));
  WriteWholeFile(dir.File("3 testo_file/slide0005.htm"), "<p>VECCHIA</p>");
  WriteWholeFile(dir.File("3 testo_file/immagine.png"), "x");
  std::string error;
  PresentationToText(source, destination, error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(ReadWholeFile(destination), kJoined);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

struct CancelCase {
  const char* name;
  // Cancel at the first pump after this holds.
  std::function<bool(const std::string& destination)> when;
  bool partialDestinationAllowed;
};

TEST_F(PresentationConverterTest, CancellingAtAnyStepLeavesNoTemporaryFile) {
  const CancelCase cases[] = {
      {"while the slide pages are listed",
       [](const std::string& d) { return Exists(d.substr(0, d.size() - 4) + "_file/slide0001.htm"); },
       false},
      {"while the slides are converted", [](const std::string& d) { return Exists(d + "1"); }, false},
      {"while the texts are appended", [](const std::string& d) { return Exists(d); }, true},
  };
  for (const CancelCase& c : cases) {
    auto office = OfficeWriting();
    ConversionCancelled = false;
    platform::SetPumpHandler([&] {
      if (c.when(destination)) ConversionCancelled = true;
    });
    std::string error = "not cleared";
    PresentationToText(source, destination, error);
    platform::SetPumpHandler(nullptr);
    EXPECT_TRUE(ConversionCancelled) << c.name;
    EXPECT_EQ(error, "") << c.name;
    EXPECT_EQ(Leftovers(), std::vector<std::string>{}) << c.name;
    if (!c.partialDestinationAllowed) {
      EXPECT_FALSE(Exists(destination)) << c.name;
    }
    EXPECT_NE(ReadWholeFile(destination), kJoined) << c.name;
    std::filesystem::remove(destination);
  }
}

// Appending fails (the destination is a folder): the error of the converter, and the
// slide texts made so far are gone all the same.
TEST_F(PresentationConverterTest, AFailureHalfWayLeavesNoSlideText) {
  auto office = OfficeWriting();
  std::filesystem::create_directories(destination);
  std::string error;
  PresentationToText(source, destination, error);
  EXPECT_EQ(error, PresentationError());
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST_F(PresentationConverterTest, NoOfficeOrARefusalGivesMessages3And4) {
  for (const bool installed : {false, true}) {
    std::unique_ptr<NoOffice> none;
    std::unique_ptr<FakeOffice> refusing;
    if (installed) {
      refusing = std::make_unique<FakeOffice>("exit 0");
    } else {
      none = std::make_unique<NoOffice>();
    }
    WriteWholeFile(destination, "vecchio");
    std::string error;
    PresentationToText(source, destination, error);
    EXPECT_EQ(error, PresentationError()) << installed;
    EXPECT_FALSE(Exists(destination)) << installed;
    EXPECT_EQ(Leftovers(), std::vector<std::string>{}) << installed;
  }
}

}  // namespace
}  // namespace orvane
