/*
 * Tests the plug-ins' shared hand-over helpers. It covers looking up message texts against the
 * program's own table, creating numbered hand-over files in a folder, reading the program folder
 * from the registry, and the final step that either starts the program on a written file or fails
 * with a message. The fixture gives each test a temporary folder, a registry store rooted inside
 * it, and a RecordingShell. Checks read the shell's Calls() list and compare how many entries a
 * step added and what the last one holds.
 */
#include "plugins/common/HandOver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "common/MessageTable.h"
#include "platform/registry/RegistryStore.h"
#include "platform/shell/RecordingShell.h"
#include "platform/shell/tests/support/TempFolder.h"

namespace orvane::plugins {
namespace {

using platform::Hive;
using platform::RecordingShell;
using platform::ShellCallKind;
using platform::testing::ReadWholeFile;
using platform::testing::TempFolder;
using platform::testing::WriteWholeFile;

// Samples both ends and the middle of 1..233. Each text must equal the program's own and be
// non-empty, while numbers below and above the range give an empty text.
TEST(PluginMessages, AreTheProgramsTextsOneTo233) {
  for (int n : {1, 52, 60, 61, 133, 225, 226, 227, 233}) {
    EXPECT_EQ(GetMessageText(n), orvane::GetMessageText(n)) << n;
    EXPECT_FALSE(GetMessageText(n).empty()) << n;
  }
  for (int n : {-1, 0, 234, 273}) EXPECT_EQ(GetMessageText(n), "") << n;
  EXPECT_EQ(GetMessageText(60), "Leggi con Orvane");
}

// Numbering starts at 1 and takes the lowest number not already used with the prefix, so a gap at
// 1 is reused. Files with another prefix, or a higher number such as ov4ie10, do not count. The
// chosen name must exist as an empty regular file with mode 0600.
TEST(NewHandOverFileName, TakesTheFirstFreeNumberAndCreatesThePrivateFile) {
  const struct {
    std::vector<std::string> present;
    std::string chosen;
  } cases[] = {
      {{}, "ov4ie1.txt"},
      {{"ov4ie1.txt", "ov4ie2.txt"}, "ov4ie3.txt"},
      {{"ov4ie2.txt"}, "ov4ie1.txt"},
      {{"ov4out1.txt", "ov4ie10.txt"}, "ov4ie1.txt"},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    for (const auto& name : c.present) WriteWholeFile(folder.File(name), "x");
    const std::string name = NewHandOverFileName(folder.Path() + "/", "ov4ie");
    EXPECT_EQ(name, folder.File(c.chosen));
    // lstat rather than stat, so a link at the chosen name is seen as a link and fails S_ISREG.
    struct stat st {};
    ASSERT_EQ(::lstat(name.c_str(), &st), 0) << c.chosen;
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);
  }
}

// A dangling link at number 1 and a link to an existing file at number 2 both count as taken, so
// number 3 is chosen. The dangling target is never created, and writing through the second link
// fails and leaves its target's text as it was.
TEST(NewHandOverFileName, NeverWritesThroughAPlantedLink) {
  TempFolder folder, elsewhere;
  const std::string target = elsewhere.File("victim");
  std::filesystem::create_symlink(target, folder.File("ov4out1.txt"));  // dangling
  WriteWholeFile(elsewhere.File("kept"), "mine");
  std::filesystem::create_symlink(elsewhere.File("kept"), folder.File("ov4out2.txt"));
  const std::string name = NewHandOverFileName(folder.Path() + "/", "ov4out");
  EXPECT_EQ(name, folder.File("ov4out3.txt"));
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_FALSE(WriteHandOverFile(folder.File("ov4out2.txt"), "text"));
  EXPECT_EQ(ReadWholeFile(elsewhere.File("kept")), "mine");
  EXPECT_TRUE(WriteHandOverFile(name, "text"));
  EXPECT_EQ(ReadWholeFile(name), "text");
}

// A folder that does not exist gives an empty name, not a file somewhere else.
TEST(NewHandOverFileName, AnswersNothingForAFolderThatCannotBeWritten) {
  TempFolder folder;
  EXPECT_EQ(NewHandOverFileName(folder.File("missing/"), "ov4ie"), "");
}

class HandOverTest : public ::testing::Test {
 protected:
  TempFolder folder;
  // The registry lives under the temporary folder, so these tests never read or change the user's
  // own.
  platform::RegistryStore store{folder.Path() + "/registry/"};
  RecordingShell shell;
};

// A missing entry and a DWORD value both read as no folder. The string written under the
// spelled-out App Paths key for orvane.exe is what comes back.
TEST_F(HandOverTest, ReadsTheProgramFolderFromAppPaths) {
  EXPECT_EQ(ReadProgramFolder(store), "");
  store.WriteDword(Hive::LocalMachine, kAppPathsKey, "Path", 7);
  EXPECT_EQ(ReadProgramFolder(store), "");
  store.WriteString(Hive::LocalMachine, "SOFTWARE/Microsoft/Windows/CurrentVersion/App Paths/orvane.exe", "path",
                    "/opt/Orvane");
  EXPECT_EQ(ReadProgramFolder(store), "/opt/Orvane");
}

// A folder with or without a trailing slash starts <folder>/orvane with the file and /cdl. An
// empty file fails with the number passed in (227), even when the entry is also missing. On
// failure the file is deleted and nothing is started; on success the file stays for the program.
TEST_F(HandOverTest, FinishesOrFailsAsTheFileAndTheRegistrationSay) {
  const struct {
    std::string text;             // written into the hand-over file
    const char* programFolder;    // App Paths value; null: no entry
    int failure;                  // message number, 0: started
    std::string program;          // what was started
  } cases[] = {
      {"Mail text\r\n", "/opt/Orvane", 0, "/opt/Orvane/orvane"},
      {"Mail text\r\n", "/opt/Orvane/", 0, "/opt/Orvane/orvane"},
      {"", "/opt/Orvane", 227, ""},
      {"Mail text\r\n", nullptr, 226, ""},
      {"", nullptr, 227, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " / " + (c.programFolder ? c.programFolder : "(none)"));
    // Each case sets or removes the entry itself, because the store keeps what the previous
    // iteration wrote.
    if (c.programFolder) store.WriteString(Hive::LocalMachine, kAppPathsKey, kAppPathsValue, c.programFolder);
    else store.DeleteKey(Hive::LocalMachine, kAppPathsKey);
    const std::string file = NewHandOverFileName(folder.Path() + "/", "ov4out");
    ASSERT_TRUE(WriteHandOverFile(file, c.text));
    // Counting calls before the step lets all cases share one shell.
    const std::size_t callsBefore = shell.Calls().size();
    std::string failure;
    try {
      FinishHandOver(store, file, kAddinSwitch, 227);
    } catch (const HandOverError& e) {
      failure = e.what();
    }
    if (c.failure) {
      EXPECT_EQ(failure, GetMessageText(c.failure));
      EXPECT_FALSE(std::filesystem::exists(file));
      EXPECT_EQ(shell.Calls().size(), callsBefore);
    } else {
      EXPECT_EQ(failure, "");
      ASSERT_EQ(shell.Calls().size(), callsBefore + 1);
      EXPECT_EQ(shell.Calls().back().kind, ShellCallKind::StartDetached);
      EXPECT_EQ(shell.Calls().back().target, c.program);
      EXPECT_EQ(shell.Calls().back().args, (std::vector<std::string>{file, "/cdl"}));
      EXPECT_TRUE(std::filesystem::exists(file));  // the program deletes it
    }
  }
}

// A name holding quotes and a /cdl, or bytes that are not valid text, still reaches the program as
// exactly one argument. An empty folder starts the bare name "orvane".
TEST_F(HandOverTest, AFileNameIsOneArgumentWhateverItHolds) {
  const std::string tricky = folder.File("a\" /cdl \"b.txt");
  StartMainProgram("", {tricky});
  StartMainProgram("/opt/Orvane/", {"\xff\xfe.txt"});
  ASSERT_EQ(shell.Calls().size(), 2u);
  EXPECT_EQ(shell.Calls()[0].target, "orvane");
  EXPECT_EQ(shell.Calls()[0].args, std::vector<std::string>{tricky});
  EXPECT_EQ(shell.Calls()[1].target, "/opt/Orvane/orvane");
  EXPECT_EQ(shell.Calls()[1].args, std::vector<std::string>{"\xff\xfe.txt"});
}

}  // namespace
}  // namespace orvane::plugins
