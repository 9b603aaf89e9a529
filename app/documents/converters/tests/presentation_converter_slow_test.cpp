// PresentationToText with the real LibreOffice, on the committed fixture presentations.
#include "app/documents/converters/PresentationConverter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/MessageTable.h"
#include "platform/office/Office.h"
#include "platform/office/tests/support/OfficeTestKit.h"
#include "platform/pump/Pump.h"

namespace orvane {
namespace {

using office_testing::Exists;
using office_testing::FixturePath;
using office_testing::ReadWholeFile;
using office_testing::TestFolder;
using office_testing::WriteWholeFile;

// Each test works in its own TestFolder and runs only where LibreOffice is installed;
// ConversionCancelled and the pump handler are process-wide, so both are reset around every test.
class PresentationLibreOfficeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!platform::OfficeInstalled()) {
      GTEST_SKIP() << "soffice is not installed (libreoffice-impress-nogui): LibreOffice tests skipped";
    }
    ASSERT_TRUE(dir.Ok());
    ConversionCancelled = false;
  }
  void TearDown() override {
    platform::SetPumpHandler(nullptr);
    ConversionCancelled = false;
  }
  // std::filesystem::copy_file fails when the target exists, so a name can be copied again only
  // after the earlier copy is removed.
  std::string Copy(const std::string& fixture, const std::string& name) {
    std::filesystem::copy_file(FixturePath(fixture), dir.File(name));
    return dir.File(name);
  }
  // Names of the folder's entries whose full path is neither keep1 nor keep2, so an empty result
  // means no temporary file was left behind.
  std::vector<std::string> Leftovers(const std::string& keep1, const std::string& keep2) const {
    std::vector<std::string> left;
    for (const std::string& e : dir.Entries()) {
      if (dir.File(e) != keep1 && dir.File(e) != keep2) left.push_back(e);
    }
    return left;
  }
  TestFolder dir;
};

struct SlidesCase {
  const char* fixture;
  std::string text;
};

TEST_F(PresentationLibreOfficeTest, SlideTextsInOrderAndNothingForAnEmptySlide) {
  // Slides are separated by one empty line; the second case expects just one between its two
  // texts, so a slide without text adds nothing.
  const SlidesCase cases[] = {
      // Each text frame of a slide is a line of its own.
      {"presentation_tre.ppt",
       "Prima diapositiva: citt\xe0\r\n Costa 5 \x80 \x96 pi\xf9 o meno\r\n\r\n"
       "Seconda diapositiva\r\n\r\n"
       "Terza diapositiva \x93" "finale\x94"},
      {"presentation_vuota.ppt", "Prima diapositiva\r\n\r\nUltima diapositiva"},
  };
  for (const SlidesCase& c : cases) {
    // A source name with curly quotes and an accented letter exercises non-ASCII paths.
    const std::string source = Copy(c.fixture, "presentazione “prova” è.ppt");
    const std::string destination = dir.File("4 testo.vtm");
    std::string error = "not cleared";
    PresentationToText(source, destination, error);
    EXPECT_EQ(error, "") << c.fixture;
    EXPECT_EQ(ReadWholeFile(destination), c.text) << c.fixture;
    EXPECT_EQ(Leftovers(source, destination), std::vector<std::string>{}) << c.fixture;
    // Removed so the next case can copy its fixture to the same name.
    std::filesystem::remove(source);
  }
}

TEST_F(PresentationLibreOfficeTest, CancelLeavesNoTemporaryFile) {
  const std::string source = Copy("presentation_tre.ppt", "tre.ppt");
  const std::string destination = dir.File("5.vtm");
  // Cancels at the first pump after a file named destination plus "1" has appeared.
  platform::SetPumpHandler([&] {
    if (Exists(destination + "1")) ConversionCancelled = true;
  });
  std::string error = "not cleared";
  PresentationToText(source, destination, error);
  EXPECT_TRUE(ConversionCancelled);
  // A cancelled conversion reports no error and leaves neither the destination nor any other file.
  EXPECT_EQ(error, "");
  EXPECT_FALSE(Exists(destination));
  EXPECT_EQ(Leftovers(source, destination), std::vector<std::string>{});
}

TEST_F(PresentationLibreOfficeTest, ADamagedPresentationGivesMessages3And4) {
  const std::string whole = ReadWholeFile(FixturePath("presentation_tre.ppt"));
  // Only the first 2000 bytes of a real presentation: a damaged file rather than a missing one.
  WriteWholeFile(dir.File("rotta.ppt"), whole.substr(0, 2000));
  const std::string destination = dir.File("6.vtm");
  std::string error;
  PresentationToText(dir.File("rotta.ppt"), destination, error);
  EXPECT_EQ(error, GetMessageText(3) + " " + GetMessageText(4));
  EXPECT_FALSE(Exists(destination));
  EXPECT_EQ(Leftovers(dir.File("rotta.ppt"), destination), std::vector<std::string>{});
}

}  // namespace
}  // namespace orvane
