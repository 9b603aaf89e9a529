// The free-text window as an editor: opening and saving text files with the unsaved-text
// question, printing, searching, the editing buttons and the keys. Dialogs are answered
// by the scripted fake; nothing is shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolButton>
#include <fstream>
#include <iterator>
#include <string>

#include "app/controls/MemoAdapter.h"
#include "app/reading/ReaderProtocol.h"
#include "app/reading/ReadingState.h"
#include "app/reading/TestoLibero.h"
#include "app/speech/SpeechBridgeLibrary.h"
#include "app/speech/testing/FakeSpeechBridge.h"
#include "common/MessageTable.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/dialogs/tests/support/GuiTestApp.h"

namespace orvane {
namespace {

using platform::DialogAnswer;
using platform::DialogKind;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

class TestoLiberoEditorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { platform::testing::EnsureApplication(); }

  void SetUp() override {
    ASSERT_NE(LoadSpeechEngine(), nullptr);
    ReadingState = kReadingIdle;
    ASSERT_TRUE(dir_.isValid());
  }

  void TearDown() override {
    if (window_) {
      window_->Saved = true;
      delete window_.data();
    }
    ReadingState = kReadingIdle;
  }

  // A shown free-text window holding typed text (unsaved, as typing leaves it).
  TTestoLibero& Window(const std::string& typed = {}) {
    window_ = new TTestoLibero;
    window_->resize(700, 400);
    window_->show();
    if (!typed.empty()) Adapter().SetText(typed);
    window_->UpdateButtons();
    return *window_;
  }
  MemoAdapter& Adapter() { return window_->ReaderTextOf().Adapter(); }
  std::string Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)).toStdString(); }
  int Questions() const { return dialogs_.MessagesContaining(GetMessageText(12)); }

  testing::FakeSpeechBridge bridge_;
  platform::ScriptedDialogs dialogs_;
  platform::DialogsOverride use_{dialogs_};
  QTemporaryDir dir_;
  QPointer<TTestoLibero> window_;
};

TEST_F(TestoLiberoEditorTest, OpeningOverUnsavedTextAnsweredNoReplacesIt) {
  TTestoLibero& w = Window("testo scritto");
  ASSERT_FALSE(w.Saved);
  const std::string file = Path("lettera.txt");
  Put(file, "Caro amico,\r\nti scrivo\r\n");
  dialogs_.AnswerWhenTextContains(GetMessageText(12), DialogAnswer::No);
  dialogs_.QueueFileName(file);
  w.SpeedButton1Click();
  EXPECT_EQ(Questions(), 1);
  EXPECT_EQ(Adapter().Text(), "Caro amico,\r\nti scrivo");
  EXPECT_TRUE(w.Saved);
  EXPECT_EQ(w.FileName, file);
  EXPECT_EQ(w.windowTitle(), QString::fromLatin1("Documento di testo - ") + QString::fromStdString(file));
  const auto opens = dialogs_.CallsOf(DialogKind::OpenFile);
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].file.filter, GetMessageText(130));
  EXPECT_TRUE(opens[0].file.fileName.empty());

  // A second open proposes the file's name and asks nothing: the text is saved.
  dialogs_.QueueFileCancel();
  w.SpeedButton1Click();
  EXPECT_EQ(Questions(), 1);
  EXPECT_EQ(dialogs_.CallsOf(DialogKind::OpenFile).back().file.fileName, file);
  EXPECT_EQ(Adapter().Text(), "Caro amico,\r\nti scrivo");
}

TEST_F(TestoLiberoEditorTest, OpeningOverUnsavedTextAnsweredCancelOpensNothing) {
  TTestoLibero& w = Window("testo scritto");
  dialogs_.AnswerWhenTextContains(GetMessageText(12), DialogAnswer::Cancel);
  w.SpeedButton1Click();
  EXPECT_EQ(Questions(), 1);
  EXPECT_TRUE(dialogs_.CallsOf(DialogKind::OpenFile).empty());
  EXPECT_FALSE(w.Saved);
  EXPECT_EQ(Adapter().Text(), "testo scritto");
}

TEST_F(TestoLiberoEditorTest, OpeningOverUnsavedTextAnsweredYesSavesItFirst) {
  TTestoLibero& w = Window("da salvare");
  const std::string saved = Path("salvato.txt");
  const std::string other = Path("altro.txt");
  Put(other, "altro");
  dialogs_.AnswerWhenTextContains(GetMessageText(12), DialogAnswer::Yes);
  dialogs_.QueueFileName(saved);  // the save dialog
  dialogs_.QueueFileName(other);  // the open dialog
  w.SpeedButton1Click();
  EXPECT_EQ(Questions(), 1);
  EXPECT_EQ(Bytes(saved), "da salvare\r\n");
  const auto saves = dialogs_.CallsOf(DialogKind::SaveFile);
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_TRUE(saves[0].file.overwritePrompt) << "a text without a name asks before replacing a file";
  EXPECT_EQ(Adapter().Text(), "altro");
  EXPECT_EQ(w.FileName, other);
}

TEST_F(TestoLiberoEditorTest, AFileThatCannotBeReadIsNamedInAMessage) {
  TTestoLibero& w = Window();
  const std::string missing = Path("assente.txt");
  dialogs_.QueueFileName(missing);
  w.SpeedButton1Click();
  EXPECT_EQ(dialogs_.MessagesContaining(missing), 1);
  EXPECT_TRUE(w.FileName.empty());
  EXPECT_EQ(w.windowTitle(), QString::fromLatin1("Documento di testo"));
}

}  // namespace
}  // namespace orvane
