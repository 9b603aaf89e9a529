// DocumentToText's steps and failures, with a stand-in office (no LibreOffice needed).
#include "app/documents/converters/WordConverter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "app/documents/converters/Converters.h"
#include "app/documents/converters/tests/support/SmallDisk.h"
#include "common/MessageTable.h"
#include "platform/office/Office.h"
#include "platform/office/tests/support/OfficeTestKit.h"
#include "platform/pump/ManualClock.h"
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

std::string OfficeError() { return GetMessageText(8) + " " + GetMessageText(4); }

class WordConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.Ok());
    ASSERT_TRUE(tmp.Ok());
    WriteWholeFile(source, "documento");
  }
  void TearDown() override {
    platform::SetPumpHandler(nullptr);
    ConversionCancelled = false;
  }

  TestFolder dir;
  TestFolder tmp{"tmp"};
  ScopedEnv tmpdir{"TMPDIR", tmp.Path()};
  const std::string source = dir.File("lettera “prova” è.doc");
  const std::string destination = dir.File("0 convertito.vtm");
};

TEST_F(WordConverterTest, WritesWhatTheOfficeSaved) {
  FakeOffice office("printf 'Citt\\303\\240\\r\\n' > \"$out.txt\"");
  WriteWholeFile(destination, "vecchio");
  std::string error = "not cleared";
  DocumentToText(source, destination, error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(ReadWholeFile(destination), "Citt\xe0\r\n");
  // A second conversion starts afresh.
  DocumentToText(source, destination, error);
  EXPECT_EQ(error, "");
  EXPECT_TRUE(tmp.Entries().empty());
}

struct FailureCase {
  const char* name;
  const char* body;       // the stand-in office; nullptr for none installed
  bool sourceExists;
};

TEST_F(WordConverterTest, EveryFailureGivesMessages8And4AndNoDestination) {
  const FailureCase cases[] = {
      {"no office installed", nullptr, true},
      {"document refused", "exit 0", true},
      {"office fails", "printf x > \"$out.txt\"; exit 77", true},
      {"missing document", "printf x > \"$out.txt\"", false},
  };
  for (const FailureCase& c : cases) {
    std::unique_ptr<FakeOffice> office;
    std::unique_ptr<NoOffice> none;
    if (c.body) {
      office = std::make_unique<FakeOffice>(c.body);
    } else {
      none = std::make_unique<NoOffice>();
    }
    const std::string from = c.sourceExists ? source : dir.File("nessuno.doc");
    WriteWholeFile(destination, "vecchio");  // deleted even though the conversion fails
    std::string error;
    DocumentToText(from, destination, error);
    EXPECT_EQ(error, OfficeError()) << c.name;
    EXPECT_FALSE(Exists(destination)) << c.name;
    EXPECT_TRUE(tmp.Entries().empty()) << c.name;
  }
}

// LibreOffice fills the temporary folder's disk and ends without a word, as it does: the
// user is told that the disk is full, not that Word failed.
TEST_F(WordConverterTest, AFullTemporaryDiskIsToldAsSuch) {
  testing::SmallDisk disk(tmp.File("piccolo"));
  if (!disk.Ready()) GTEST_SKIP() << "no file system of its own can be mounted here";
  ScopedEnv smallTmp{"TMPDIR", tmp.File("piccolo")};
  FakeOffice office("head -c 1048576 /dev/zero > \"$outdir/../profilo\" 2>/dev/null; exit 1");
  WriteWholeFile(destination, "vecchio");
  std::string error;
  DocumentToText(source, destination, error);
  EXPECT_EQ(error, kDiskFullText);
  EXPECT_FALSE(Exists(destination));
}

// A temporary folder made read-only half-way, the conversions' own or the one the text
// goes to: the user is told that it cannot be written, not that its disk is full or that
// Word failed.
TEST_F(WordConverterTest, ATemporaryFolderThatCannotBeWrittenIsToldAsSuch) {
  FakeOffice office("printf 'Testo\\r\\n' > \"$out.txt\"");
  const struct {
    const char* name;
    bool workFolderReadOnly;  // TMPDIR, where the conversion works, else the text's folder
  } cases[] = {{"the conversions' temporary folder", true}, {"the text's folder", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::SmallDisk disk(tmp.File("sola-lettura"));
    if (!disk.Ready()) GTEST_SKIP() << "no file system of its own can be mounted here";
    if (!disk.MakeReadOnly()) GTEST_SKIP() << "the file system cannot be made read-only here";
    std::optional<ScopedEnv> readOnlyTmp;
    if (c.workFolderReadOnly) readOnlyTmp.emplace("TMPDIR", tmp.File("sola-lettura"));
    const std::string text = c.workFolderReadOnly ? destination : tmp.File("sola-lettura/testo.vtm");
    std::string error;
    DocumentToText(source, text, error);
    EXPECT_EQ(error, GetMessageText(132));
    EXPECT_FALSE(Exists(text));
  }
}

// An office that never ends is given up at the time-out: the converter answers with its
// error instead of waiting for good. The clock runs ahead with every pump, so the
// minutes of the real limit pass in a moment.
TEST_F(WordConverterTest, AnOfficeThatHangsIsGivenUp) {
  FakeOffice office("sleep 1000");
  platform::ManualClock clock;
  platform::SetPumpHandler([&clock] { clock.Advance(5000); });
  const auto start = std::chrono::steady_clock::now();
  std::string error;
  DocumentToText(source, destination, error);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  EXPECT_GE(clock.Now(), platform::kOfficeTimeoutMs);
  EXPECT_EQ(error, OfficeError());
  EXPECT_FALSE(Exists(destination));
  EXPECT_TRUE(tmp.Entries().empty());
}

// The converting dialog's cancel while LibreOffice works ends LibreOffice at once: no
// error, no destination and nothing of the conversion left, long before the time-out.
TEST_F(WordConverterTest, ACancelWhileTheOfficeWorksEndsItAtOnce) {
  FakeOffice office("sleep 1000");
  ConversionCancelled = false;
  platform::SetPumpHandler([&office] {
    if (!office.Args().empty()) ConversionCancelled = true;
  });
  const auto start = std::chrono::steady_clock::now();
  std::string error = "not cleared";
  DocumentToText(source, destination, error);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  EXPECT_EQ(error, "");
  EXPECT_FALSE(Exists(destination));
  EXPECT_TRUE(tmp.Entries().empty());
}

}  // namespace
}  // namespace orvane
