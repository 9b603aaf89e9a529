// The formatting dialog, offscreen, with the scripted dialogs answering its question.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "app/documents/FormattaTxt.h"
#include "app/documents/converters/Converters.h"
#include "app/documents/converters/tests/support/SmallDisk.h"
#include "app/services/QuitRequest.h"
#include "common/CommandLine.h"
#include "common/Globals.h"
#include "common/MessageTable.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/dialogs/tests/support/GuiTestApp.h"
#include "platform/pump/Pump.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using platform::DialogAnswer;
using platform::MessageButtons;
using platform::MessageKind;

void WriteSource(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFormatted(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::string kBroken = "Una riga\r\nspezzata in due.\r\n\r\nScrivete a [anna@esempio.it]\r\n";
const std::string kReflowed = "Una riga spezzata in due.\r\n\r\nScrivete a [anna@esempio.it]\r\n";

class FormattaTxtGuiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ::orvane::platform::testing::EnsureApplication();
  }

  void SetUp() override {
    char tmpl[] = "/tmp/orvane-formatta-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root_ = std::string(tmpl) + "/";
    savedTmpDir_ = TmpDir;
    TmpDir = root_;
    SetCommandLine({"orvane"});
    platform::SetPumpHandler([this] {
      if (onPump_) onPump_();
      QCoreApplication::processEvents();
    });
  }

  void TearDown() override {
    platform::SetPumpHandler(nullptr);
    SetCommandLine({"orvane"});
    TmpDir = savedTmpDir_;
    if (!extraFolder_.empty()) {
      ::chmod(extraFolder_.c_str(), 0700);
      fs::remove_all(extraFolder_);
    }
    fs::remove_all(root_);
  }

  // Runs the dialog on textFile; answers its tag.
  int Format(const std::string& textFile) {
    TFormattaTxt dialog("documento.doc", textFile);
    if (failReplacement_) dialog.ReplaceText = [](const std::string&, const std::string&) { return false; };
    dialog_ = &dialog;
    EXPECT_TRUE(dialog.Timer1->isActive());
    EXPECT_EQ(dialog.Timer1->interval(), 400);
    dialog.exec();
    dialog_ = nullptr;
    if (dialog.Tag() == 1) {
      EXPECT_EQ(dialog.ProgressBar1->value(), dialog.ProgressBar1->maximum());
    }
    return dialog.Tag();
  }

  // The files of the temporary folder other than name.
  std::vector<std::string> OthersThan(const std::string& name) const {
    std::vector<std::string> others;
    // The program's owner mark of the folder is no text of its own.
    for (const auto& entry : fs::directory_iterator(root_))
      if (entry.path().filename() != name && entry.path().extension() != ".owner")
        others.push_back(entry.path().filename());
    return others;
  }

  std::string root_;
  std::string savedTmpDir_;
  std::string extraFolder_;
  std::function<void()> onPump_;
  TFormattaTxt* dialog_ = nullptr;
  bool failReplacement_ = false;  // the dialog's replacement step is made to fail
  platform::ScriptedDialogs dialogs_;
  platform::DialogsOverride use_ {dialogs_};
};

TEST_F(FormattaTxtGuiTest, ReflowsTheFileInPlace) {
  WriteSource(root_ + "0.vtm", kBroken);
  EXPECT_EQ(Format(root_ + "0.vtm"), 1);
  EXPECT_EQ(ReadFormatted(root_ + "0.vtm"), kReflowed);
  EXPECT_TRUE(OthersThan("0.vtm").empty());
  EXPECT_TRUE(dialogs_.Calls().empty());
}

TEST_F(FormattaTxtGuiTest, EmailRulesOnlyWithDaAsTheSecondParameter) {
  struct Case {
    std::vector<std::string> commandLine;
    std::string expected;
  };
  // Every capital starts a paragraph: the first one emits the empty one before it.
  const std::string spoken = "\r\nUna riga spezzata in due.\r\n\r\nScrivete a anna" + GetMessageText(232) +
                             "esempio" + GetMessageText(233) + "it\r\n";
  for (const Case& c : {Case {{"orvane", "f.txt", "/da"}, spoken}, Case {{"orvane", "f.txt", "/DA"}, kReflowed},
                        Case {{"orvane", "/da"}, kReflowed}, Case {{"orvane", "f.txt", "/da "}, kReflowed}}) {
    SCOPED_TRACE(c.commandLine.back());
    SetCommandLine(c.commandLine);
    WriteSource(root_ + "0.vtm", kBroken);
    EXPECT_EQ(Format(root_ + "0.vtm"), 1);
    EXPECT_EQ(ReadFormatted(root_ + "0.vtm"), c.expected);
  }
}

TEST_F(FormattaTxtGuiTest, CancelAsksAndYesKeepsTheOldText) {
  for (DialogAnswer answer : {DialogAnswer::Yes, DialogAnswer::No}) {
    SCOPED_TRACE(answer == DialogAnswer::Yes ? "yes" : "no");
    dialogs_.ClearCalls();
    WriteSource(root_ + "0.vtm", kBroken);
    bool stayedOpen = false;
    bool pressed = false;
    onPump_ = [&] {
      if (pressed || !dialog_ || dialog_->Tag() != 2) return;
      pressed = true;
      dialog_->BitBtn1->click();
      stayedOpen = dialog_->isVisible();
    };
    dialogs_.AnswerWhenTextContains(GetMessageText(215), answer);
    const int tag = Format(root_ + "0.vtm");
    onPump_ = nullptr;
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(dialogs_.Calls().size(), 1u);
    EXPECT_EQ(dialogs_.Calls()[0].text, GetMessageText(215));
    EXPECT_EQ(dialogs_.Calls()[0].caption, GetMessageText(13));
    EXPECT_EQ(dialogs_.Calls()[0].icon, MessageKind::Question);
    EXPECT_EQ(dialogs_.Calls()[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(tag, answer == DialogAnswer::Yes ? 0 : 1);
    EXPECT_EQ(ReadFormatted(root_ + "0.vtm"), answer == DialogAnswer::Yes ? kBroken : kReflowed);
    EXPECT_TRUE(OthersThan("0.vtm").empty());
  }
}

// The window is closed (its close box, Alt+F4, the session's end) while the text is being
// formatted: the dialog stays until the work has stopped, the close is the answer (nothing is
// asked), the old text stays whole, and the program's main window is closed afterwards.
TEST_F(FormattaTxtGuiTest, ClosingTheWindowWhileFormattingKeepsTheOldTextAndEndsTheProgram) {
  WriteSource(root_ + "0.vtm", kBroken);
  QWidget mainWindow;
  mainWindow.show();
  SetQuitTarget(&mainWindow);
  bool closed = false;
  bool stayedOpen = false;
  onPump_ = [&] {
    if (closed || !dialog_ || dialog_->Tag() != 2) return;
    closed = true;
    dialog_->close();
    stayedOpen = dialog_->isVisible();
  };
  const int tag = Format(root_ + "0.vtm");
  onPump_ = nullptr;
  EXPECT_TRUE(closed);
  EXPECT_TRUE(stayedOpen) << "the dialog went while its work still ran";
  EXPECT_EQ(tag, 0);
  EXPECT_TRUE(dialogs_.Calls().empty()) << "the close was answered with a question";
  EXPECT_EQ(ReadFormatted(root_ + "0.vtm"), kBroken);
  EXPECT_TRUE(OthersThan("0.vtm").empty());
  const std::int64_t deadline = platform::ClockMs() + 10000;
  while (mainWindow.isVisible() && platform::ClockMs() < deadline) platform::PumpFor(5);
  EXPECT_FALSE(mainWindow.isVisible()) << "the program did not end after the close";
  SetQuitTarget(nullptr);
  ConversionCancelled = false;
}

// The new text cannot take the old one's place: the user is told, the old text stays
// whole and the new one is not left behind.
TEST_F(FormattaTxtGuiTest, AFailedReplacementKeepsTheOldText) {
  struct Setup {
    const char* name;
    std::function<std::string()> prepare;  // the text file's folder; empty: not possible here
  };
  const std::vector<Setup> setups = {
      {"replacement refused",
       [&]() -> std::string {
         failReplacement_ = true;
         return root_;
       }},
      {"read-only folder",
       [&]() -> std::string {
         if (::geteuid() == 0) return "";  // the superuser writes anyway
         extraFolder_ = root_ + "sola lettura/";
         fs::create_directory(extraFolder_);
         return extraFolder_;
       }},
      {"another file system",
       [&]() -> std::string {
         struct stat shm {}, tmp {};
         if (::stat("/dev/shm", &shm) != 0 || ::stat(root_.c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev) return "";
         char tmpl[] = "/dev/shm/orvane-formatta-XXXXXX";
         if (!::mkdtemp(tmpl)) return "";
         extraFolder_ = std::string(tmpl) + "/";
         return extraFolder_;
       }},
  };
  // The refused replacement always runs; the real failures only where this machine allows.
  for (const Setup& setup : setups) {
    SCOPED_TRACE(setup.name);
    dialogs_.ClearCalls();
    const std::string folder = setup.prepare();
    if (folder.empty()) continue;
    const std::string textFile = folder + "0.vtm";
    WriteSource(textFile, kBroken);
    if (std::string(setup.name) == "read-only folder") {
      ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
    }
    EXPECT_EQ(Format(textFile), 0);
    EXPECT_EQ(ReadFormatted(textFile), kBroken);
    ASSERT_EQ(dialogs_.Calls().size(), 1u);
    EXPECT_EQ(dialogs_.Calls()[0].text, GetMessageText(132));
    EXPECT_EQ(dialogs_.Calls()[0].caption, GetMessageText(133));
    EXPECT_EQ(dialogs_.Calls()[0].icon, MessageKind::Error);
    // Only the old text itself may stand in the temporary folder.
    EXPECT_TRUE(OthersThan(folder == root_ ? "0.vtm" : "").empty()) << "the new text was left in the temporary folder";
    ::chmod(folder.c_str(), 0700);
    if (failReplacement_) {
      failReplacement_ = false;
      fs::remove(textFile);
    } else {
      fs::remove_all(folder);
    }
    extraFolder_.clear();
  }
}

// The temporary folder's disk has room for the converted text but not for its formatted
// copy: the user is told that the disk is full, not that the folder may not be written,
// and the old text stays whole.
TEST_F(FormattaTxtGuiTest, AFullDiskIsToldAsSuchAndKeepsTheOldText) {
  testing::SmallDisk disk(root_ + "piccolo");
  if (!disk.Ready()) GTEST_SKIP() << "no file system of its own can be mounted here";
  TmpDir = root_ + "piccolo/";
  std::string text;
  while (text.size() < 40 * 1024) text += kBroken;
  const std::string textFile = TmpDir + "0.vtm";
  WriteSource(textFile, text);
  ASSERT_EQ(ReadFormatted(textFile), text) << "the text does not fit on the small disk";
  EXPECT_EQ(Format(textFile), 0);
  EXPECT_EQ(ReadFormatted(textFile), text);
  ASSERT_EQ(dialogs_.Calls().size(), 1u);
  EXPECT_EQ(dialogs_.Calls()[0].text, kDiskFullText);
  for (const auto& entry : fs::directory_iterator(TmpDir))
    EXPECT_TRUE(entry.path().filename() == "0.vtm" || entry.path().extension() == ".owner") << entry.path();
  TmpDir = root_;
}

TEST_F(FormattaTxtGuiTest, AMissingTextFileIsReportedAndNothingIsMade) {
  EXPECT_EQ(Format(root_ + "manca.vtm"), 0);
  ASSERT_EQ(dialogs_.Calls().size(), 1u);
  EXPECT_EQ(dialogs_.Calls()[0].text, GetMessageText(7));
  EXPECT_TRUE(OthersThan("").empty());
}

}  // namespace
}  // namespace orvane
