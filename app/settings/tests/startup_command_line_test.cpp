/*
 * Tests the start-up command-line readers, the main-window layout arithmetic and the plug-in
 * hand-over file check. SetCommandLine replaces the parameters that the readers see, with the
 * program's path as parameter 0, so each table row is a complete command line. The quote test and
 * the long-parameter test end by leaving only the program name on the command line.
 * HandOverFileTest points TMPDIR at a fresh folder for each test and restores it afterwards.
 */
#include "app/settings/StartupCommandLine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/documents/HandOverFile.h"
#include "app/services/MainWindowLayout.h"
#include "common/CommandLine.h"

namespace orvane {
namespace {

struct CommandLineCase {
  std::vector<std::string> params;  // without the program's path
  bool installVoices;
  bool pluginSwitch;
  bool daSwitch;
  // Empty where the readers find no document.
  std::string document;
};

TEST(StartupCommandLine, TableOfCommandLines) {
  // "/CdI" in first place is the document, since the document is always parameter 1. "/DA" and a
  // /da in third place do not count, as the switch must be exactly "/da" in second place.
  // "install_voices" with more parameters is not install mode, yet still gives no document. The
  // argument "\"\"" loses its enclosing quotes and leaves an empty name.
  const CommandLineCase table[] = {
      {{}, false, false, false, ""},
      {{"/home/u/a.txt"}, false, false, false, "/home/u/a.txt"},
      {{"\"/home/u/my file.pdf\""}, false, false, false, "/home/u/my file.pdf"},
      {{"\"/tmp/ov4out1.txt\"", "/CDL"}, false, true, false, "/tmp/ov4out1.txt"},
      {{"/tmp/ov4ie3.txt", "/cdi"}, false, true, false, "/tmp/ov4ie3.txt"},
      {{"/CdI", "/tmp/x.txt"}, false, true, false, "/CdI"},
      {{"/tmp/x.txt", "/da"}, false, false, true, "/tmp/x.txt"},
      {{"/tmp/x.txt", "/DA"}, false, false, false, "/tmp/x.txt"},
      {{"/tmp/x.txt", "/cdl", "/da"}, false, true, false, "/tmp/x.txt"},
      {{"/tmp/x.txt", "/cdlx"}, false, false, false, "/tmp/x.txt"},
      {{"install_voices"}, true, false, false, ""},
      {{"Install_voices"}, false, false, false, "Install_voices"},
      {{"install_voices", "x"}, false, false, false, ""},
      {{"x", "install_voices"}, false, false, false, "x"},
      {{""}, false, false, false, ""},
      {{"\"\""}, false, false, false, ""},
  };
  for (const CommandLineCase& c : table) {
    std::vector<std::string> params{"/opt/orvane/orvane"};
    params.insert(params.end(), c.params.begin(), c.params.end());
    SetCommandLine(params);
    SCOPED_TRACE(testing::PrintToString(c.params));
    EXPECT_EQ(IsInstallVoicesMode(), c.installVoices);
    EXPECT_EQ(HasPluginSwitch(), c.pluginSwitch);
    EXPECT_EQ(HasDaSwitch(), c.daSwitch);
    EXPECT_EQ(StartupDocument(), c.document);
  }
}

// A double quote is part of a name: only quotes around the whole argument, naming no
// file with them, are taken off.
TEST(StartupCommandLine, QuotesAreRemovedOnlyAroundANameThatDoesNotExistWithThem) {
  // The files are created so that both the name with a quote and the name without it exist.
  char tmpl[] = "/tmp/orvane-quotes-test-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  for (const char* name : {"citta\"zione.txt", "cittazione.txt", "\"both\"", "both"}) std::ofstream(dir + "/" + name) << "x";
  const struct {
    std::string param;
    std::string document;
  } table[] = {
      {dir + "/citta\"zione.txt", dir + "/citta\"zione.txt"},  // even though the name without it exists
      {dir + "/ghost\"d.txt", dir + "/ghost\"d.txt"},
      {"\"" + dir + "/cittazione.txt\"", dir + "/cittazione.txt"},
      {"\"" + dir + "/missing.txt\"", dir + "/missing.txt"},
      {"\"" + dir + "/a\"b.txt\"", dir + "/a\"b.txt"},
      {dir + "/\"both\"", dir + "/\"both\""},  // not enclosing the whole argument
      {"\"x", "\"x"},
      {"\"", "\""},
  };
  for (const auto& row : table) {
    SetCommandLine({"orvane", row.param});
    EXPECT_EQ(StartupDocument(), row.document) << row.param;
  }
  // A file whose name, quotes and all, is the argument.
  const std::filesystem::path saved = std::filesystem::current_path();
  // A relative "\"both\"" now names the file created above, quotes and all, so the quotes stay;
  // the folder is restored before it is removed.
  std::filesystem::current_path(dir);
  SetCommandLine({"orvane", "\"both\""});
  EXPECT_EQ(StartupDocument(), "\"both\"");
  std::filesystem::current_path(saved);
  SetCommandLine({"orvane"});
  std::filesystem::remove_all(dir);
}

TEST(StartupCommandLine, ThousandsOfParametersAreLookedThrough) {
  std::vector<std::string> params{"orvane", "/tmp/doc.txt"};
  // None of the 5000 fillers is a plug-in switch, so a false result means every one was looked at.
  for (int i = 0; i < 5000; ++i) params.push_back("p" + std::to_string(i));
  SetCommandLine(params);
  EXPECT_FALSE(HasPluginSwitch());
  // The switch is found as the very last parameter, in mixed case.
  params.push_back("/Cdl");
  SetCommandLine(params);
  EXPECT_TRUE(HasPluginSwitch());
  EXPECT_EQ(StartupDocument(), "/tmp/doc.txt");
  SetCommandLine({"orvane"});
}

TEST(StartupCommandLine, PdfDocumentsAreKnownByTheirLastThreeCharacters) {
  // Only the last three characters count, in any case; shorter names are never PDFs.
  EXPECT_TRUE(IsPdfDocumentName("/d/a.pdf"));
  EXPECT_TRUE(IsPdfDocumentName("/d/A.PDF"));
  EXPECT_TRUE(IsPdfDocumentName("/d/apdf"));  // no dot needed
  EXPECT_FALSE(IsPdfDocumentName("/d/a.pdf.txt"));
  EXPECT_FALSE(IsPdfDocumentName("df"));
  EXPECT_FALSE(IsPdfDocumentName(""));
}

TEST(MainWindowLayout, BottomStripAndFreeTextPlacement) {
  // In all three rows the strip starts at x 0 and is two less than the screen's width.
  EXPECT_EQ(BottomStripBounds(1280, 1024), (WindowBounds{0, 583, 1278, 406}));
  EXPECT_EQ(BottomStripBounds(1920, 1080), (WindowBounds{0, 615, 1918, 430}));
  // Heights not divisible by five round the fifth down.
  EXPECT_EQ(BottomStripBounds(800, 601), (WindowBounds{0, 328, 798, 238}));
  EXPECT_EQ(FreeTextWindowBounds(1024, 738, 40), (WindowBounds{20, 30, 974, 578}));
}

class HandOverFileTest : public ::testing::Test {
 protected:
  // The old TMPDIR is kept, or its absence remembered, so that TearDown can undo the change.
  void SetUp() override {
    char tmpl[] = "/tmp/orvane-handover-test-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    temp_ = tmpl;
    if (const char* old = std::getenv("TMPDIR")) saved_ = old;
    ::setenv("TMPDIR", temp_.c_str(), 1);
  }
  void TearDown() override {
    if (saved_) ::setenv("TMPDIR", saved_->c_str(), 1);
    else ::unsetenv("TMPDIR");
    std::filesystem::remove_all(temp_);
  }
  std::string temp_;
  std::optional<std::string> saved_;
};

// A hand-over name is ov4ie or ov4out, then digits, then .txt, in exactly that case, lying
// directly in the temporary folder. None of these files is created, so only the path decides. A
// double slash, a .. step or a link back to the folder itself still lead to the folder, while a
// subfolder, a trailing slash or a relative name do not.
TEST_F(HandOverFileTest, OnlyPlugInFilesDirectlyInTheTemporaryFolderQualify) {
  std::filesystem::create_directory(temp_ + "/sub");
  std::filesystem::create_directory_symlink(temp_, temp_ + "/sub/back");
  const struct {
    std::string path;
    bool handOver;
  } table[] = {
      {temp_ + "/ov4ie1.txt", true},
      {temp_ + "/ov4out27.txt", true},
      {temp_ + "//ov4ie1.txt", true},
      {temp_ + "/sub/../ov4ie1.txt", true},
      {temp_ + "/sub/back/ov4ie1.txt", true},  // a link that leads back to the folder itself
      {temp_ + "/ov4ie.txt", false},
      {temp_ + "/ov4iex.txt", false},
      {temp_ + "/ov4ie1.txt.bak", false},
      {temp_ + "/ov4ie1.TXT", false},
      {temp_ + "/OV4IE1.txt", false},
      {temp_ + "/ov4ie-1.txt", false},
      {temp_ + "/xov4ie1.txt", false},
      {temp_ + "/ov4in1.txt", false},
      {temp_ + "/sub/ov4ie1.txt", false},
      {temp_ + "/ov4ie1.txt/", false},
      {"/home/user/ov4ie1.txt", false},
      {"/home/user/thesis.txt", false},
      {"ov4ie1.txt", false},
      {"", false},
  };
  for (const auto& row : table) EXPECT_EQ(IsPluginHandOverFile(row.path), row.handOver) << row.path;
}

}  // namespace
}  // namespace orvane
