// The free-text window as an editor: opening and saving text files with the unsaved-text
// question, printing, searching, the editing buttons and the keys. Dialogs are answered
// by the scripted fake; nothing is shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPageLayout>
#include <QPageSize>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/controls/MemoAdapter.h"
#include "app/controls/TAntiPan.h"
#include "app/settings/Settings.h"
#include "app/reading/FreeTextFile.h"
#include "common/MessageFormat.h"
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

// A key pressed while the memo has the focus, as the keyboard delivers it.
void Press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(target, &release);
}

// Types text (UTF-8) into the memo key by key; "\n" is the Enter key.
void Type(QWidget* memo, const std::string& utf8) {
  for (const QChar c : QString::fromUtf8(utf8)) {
    if (c == QLatin1Char('\n'))
      Press(memo, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    else
      Press(memo, 0, Qt::NoModifier, QString(c));
  }
}

class TestoLiberoEditorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { platform::testing::EnsureApplication(); }

  void SetUp() override {
    // The speech engine must load before any window is made; a missing engine fails the test at
    // once.
    ASSERT_NE(LoadSpeechEngine(), nullptr);
    // ReadingState is global and shared by every window, so each test starts idle rather than
    // inside a reading left by another test.
    ReadingState = kReadingIdle;
    ASSERT_TRUE(dir_.isValid());
  }

  void TearDown() override {
    if (window_) {
      // Saved is set first so that destroying the window does not treat its text as unsaved.
      // window_ is a QPointer, so a window already destroyed by the test is skipped here.
      window_->Saved = true;
      delete window_.data();
    }
    // Resets the shared state for the next test, even if a test left a reading running.
    ReadingState = kReadingIdle;
  }

  // A shown free-text window holding typed text (unsaved, as typing leaves it).
  TTestoLibero& Window(const std::string& typed = {}) {
    // Each call replaces window_, so a test that makes a second window must first dispose of the
    // first. TearDown deletes only the last window.
    window_ = new TTestoLibero;
    window_->resize(700, 400);
    window_->show();
    // The text is set through the adapter rather than typed. UpdateButtons then refreshes the
    // buttons at once instead of waiting for the window's timer.
    if (!typed.empty()) Adapter().SetText(typed);
    window_->UpdateButtons();
    return *window_;
  }
  // The adapter gives the memo text in the form the tests compare against, with line breaks as CR
  // LF.
  MemoAdapter& Adapter() { return window_->ReaderTextOf().Adapter(); }
  std::string Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)).toStdString(); }
  // Counts the messages shown so far whose text contains message 12. That is the question these
  // tests answer when unsaved text is at stake.
  int Questions() const { return dialogs_.MessagesContaining(GetMessageText(12)); }
  // A selection as start and length, compared as one pair so that a failed expectation names both
  // values.
  struct Selected {
    int start;
    int length;
    bool operator==(const Selected&) const = default;
  };
  Selected Selection() { return {Adapter().SelStart(), Adapter().SelLength()}; }

  testing::FakeSpeechBridge bridge_;
  platform::ScriptedDialogs dialogs_;
  // Installs dialogs_ as the dialog provider for the fixture's lifetime. It is declared after
  // dialogs_, so it is built after it and destroyed before it.
  platform::DialogsOverride use_{dialogs_};
  QTemporaryDir dir_;
  // Becomes null by itself when the window is destroyed, whether by a test or by closing.
  QPointer<TTestoLibero> window_;
};

// Answering No to the question drops the typed text, and the file replaces it. The file's trailing
// CR LF does not reach the memo, so "Caro amico,\r\nti scrivo\r\n" is shown as "Caro amico,\r\nti
// scrivo".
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
  // The first open dialog proposes no name, because the typed text had none.
  EXPECT_TRUE(opens[0].file.fileName.empty());

  // A second open proposes the file's name and asks nothing: the text is saved.
  dialogs_.QueueFileCancel();
  // Opening the file left the text saved, so this open asks no question. The cancelled dialog
  // leaves the memo as it was.
  w.SpeedButton1Click();
  EXPECT_EQ(Questions(), 1);
  EXPECT_EQ(dialogs_.CallsOf(DialogKind::OpenFile).back().file.fileName, file);
  EXPECT_EQ(Adapter().Text(), "Caro amico,\r\nti scrivo");
}

TEST_F(TestoLiberoEditorTest, OpeningOverUnsavedTextAnsweredCancelOpensNothing) {
  TTestoLibero& w = Window("testo scritto");
  // Cancel stops the open before the open dialog is shown, and the unsaved text stays.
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
  // Yes saves first. The two queued names are used in the order the dialogs appear: the save
  // dialog, then the open dialog.
  dialogs_.AnswerWhenTextContains(GetMessageText(12), DialogAnswer::Yes);
  dialogs_.QueueFileName(saved);  // the save dialog
  dialogs_.QueueFileName(other);  // the open dialog
  w.SpeedButton1Click();
  EXPECT_EQ(Questions(), 1);
  // A save adds CR LF after the last line, so "da salvare" is written as "da salvare\r\n".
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
  // No file exists at this path. The failed read is reported with the path, and the window keeps
  // no name, so its title stays bare.
  dialogs_.QueueFileName(missing);
  w.SpeedButton1Click();
  EXPECT_EQ(dialogs_.MessagesContaining(missing), 1);
  EXPECT_TRUE(w.FileName.empty());
  EXPECT_EQ(w.windowTitle(), QString::fromLatin1("Documento di testo"));
}

TEST_F(TestoLiberoEditorTest, ClosingWithUnsavedTextAnsweredYesThenACancelledSaveAsksAgain) {
  QPointer<TTestoLibero> w = &Window("non salvato");
  // The answers to message 12 are used in order. Yes leads to the save dialog, whose queued cancel
  // brings the question back, and Cancel then refuses the close. The result is two questions and
  // one save dialog.
  dialogs_.AnswerWhenTextContains(GetMessageText(12), DialogAnswer::Yes);
  dialogs_.AnswerWhenTextContains(GetMessageText(12), DialogAnswer::Cancel);
  dialogs_.QueueFileCancel();
  EXPECT_FALSE(w->close());
  EXPECT_EQ(Questions(), 2);
  EXPECT_EQ(dialogs_.CallsOf(DialogKind::SaveFile).size(), 1u);
  ASSERT_FALSE(w.isNull());
  EXPECT_FALSE(w->Saved);

  // Second round: Yes, then a cancelled save, then No, which drops the text and lets the close go
  // through. The question count reaches 4.
  dialogs_.AnswerWhenTextContains(GetMessageText(12), DialogAnswer::Yes);
  dialogs_.AnswerWhenTextContains(GetMessageText(12), DialogAnswer::No);
  dialogs_.QueueFileCancel();
  EXPECT_TRUE(w->close());
  EXPECT_EQ(Questions(), 4);
  // The last message shown is the unsaved-text question, so its caption, icon and buttons are
  // checked here.
  const platform::DialogCall question = dialogs_.CallsOf(DialogKind::Message).back();
  EXPECT_EQ(question.caption, GetMessageText(13));
  EXPECT_EQ(question.icon, platform::MessageKind::Question);
  EXPECT_EQ(question.buttons, platform::MessageButtons::YesNoCancel);
}

TEST_F(TestoLiberoEditorTest, ATypedItalianTextSavedClosedAndReopenedKeepsItsBytes) {
  TTestoLibero& w = Window();
  // Type sends key events to the memo, which needs the focus to take them as typed text.
  w.txt->setFocus();
  Type(w.txt, "Perch\u00e9 la citt\u00e0 \u00e8 cos\u00ec bella?\nS\u00ec, costa 5 \u20ac\u2026 pi\u00f9 o meno.");
  // The adapter reports each typed character as one byte and Enter as CR LF. These same bytes must
  // come back from a save followed by an open.
  const std::string typed = "Perch\xE9 la citt\xE0 \xE8 cos\xEC bella?\r\nS\xEC, costa 5 \x80\x85 pi\xF9 o meno.";
  ASSERT_EQ(Adapter().Text(), typed);
  EXPECT_FALSE(w.Saved);
  const std::string file = Path("italiano.txt");
  dialogs_.QueueFileName(file);
  // The text has no name yet, so the queued name from the save dialog is used.
  w.SpeedButton2Click();
  EXPECT_TRUE(w.Saved);
  const std::string onDisk = Bytes(file);
  EXPECT_EQ(onDisk, typed + "\r\n") << "code page 1252, CR LF";
  // After the save the text is not unsaved, so closing asks nothing.
  EXPECT_TRUE(w.close());
  EXPECT_EQ(Questions(), 0);

  TTestoLibero& again = Window();
  dialogs_.QueueFileName(file);
  again.SpeedButton1Click();
  EXPECT_EQ(Adapter().Text(), typed);
  const std::string copy = Path("copia.txt");
  dialogs_.QueueFileName(copy);
  again.SpeedButton2Click();
  // A reopened text saved under a new name writes exactly the bytes of the first save, so the
  // round trip through disk changes nothing.
  EXPECT_EQ(Bytes(copy), onDisk);
}

TEST_F(TestoLiberoEditorTest, SavingUnderTheKnownNameAsksNothingAndAFailedSaveIsReported) {
  TTestoLibero& w = Window("prima");
  const std::string file = Path("nota.txt");
  dialogs_.QueueFileName(file);
  w.SpeedButton2Click();
  Adapter().SetText("seconda");
  // The second save still shows the dialog, which proposes the known name. It does not ask before
  // replacing that file, as saves[1] shows.
  dialogs_.QueueFileName(file);
  w.SpeedButton2Click();
  const auto saves = dialogs_.CallsOf(DialogKind::SaveFile);
  ASSERT_EQ(saves.size(), 2u);
  EXPECT_TRUE(saves[0].file.overwritePrompt);
  EXPECT_FALSE(saves[1].file.overwritePrompt);
  EXPECT_EQ(saves[1].file.fileName, file);
  EXPECT_EQ(Bytes(file), "seconda\r\n");
  EXPECT_TRUE(w.Saved);

  Adapter().SetText("terza");
  // The subfolder does not exist, so the write fails. The message names the path, the text stays
  // unsaved, and FileName keeps the earlier name.
  const std::string nowhere = Path("manca/nota.txt");
  dialogs_.QueueFileName(nowhere);
  w.SpeedButton2Click();
  EXPECT_EQ(dialogs_.MessagesContaining(nowhere), 1);
  EXPECT_FALSE(w.Saved);
  EXPECT_EQ(w.FileName, file);
}

// Save As onto another existing file: a text with a name of its own asks before it replaces
// it, for the first save's file too; refused, the dialog comes back and the file keeps its
// bytes; its own file is saved again without a question.
TEST_F(TestoLiberoEditorTest, SavingOverAnotherExistingFileAsksFirst) {
  TTestoLibero& w = Window("prima");
  const std::string own = Path("mia.txt");
  const std::string other = Path("altrui.txt");
  const std::string otherBytes = "non toccare\r\n\xE8 fine";
  Put(other, otherBytes);
  dialogs_.QueueFileName(own);
  w.SpeedButton2Click();
  ASSERT_EQ(w.FileName, own);
  // The replace question is message 268 filled in with the other file's path, matched by its full
  // text.
  const std::string replace = FormatMessage(GetMessageText(268), {other});

  struct Case {
    DialogAnswer answer;
    bool replaced;
  };
  // No runs first. It leaves FileName at the text's own file, so the Yes case that follows still
  // replaces another file.
  for (const Case c : {Case{DialogAnswer::No, false}, Case{DialogAnswer::Yes, true}}) {
    dialogs_.ClearCalls();
    Adapter().SetText("seconda");
    dialogs_.QueueFileName(other);
    dialogs_.AnswerWhenTextContains(replace, c.answer);
    if (!c.replaced) dialogs_.QueueFileCancel();  // the dialog that comes back
    w.SpeedButton2Click();
    // The question must appear exactly once per attempt. ClearCalls at the top of the loop resets
    // the count.
    ASSERT_EQ(dialogs_.MessagesContaining(replace), 1) << "no question before replacing another file";
    const platform::DialogCall question = dialogs_.CallsOf(DialogKind::Message).back();
    EXPECT_EQ(question.caption, GetMessageText(13));
    EXPECT_EQ(question.buttons, platform::MessageButtons::YesNo);
    if (c.replaced) {
      EXPECT_EQ(Bytes(other), "seconda\r\n");
      EXPECT_EQ(w.FileName, other);
      EXPECT_TRUE(w.Saved);
    } else {
      EXPECT_EQ(Bytes(other), otherBytes) << "a refused replacement changed the file";
      const auto saves = dialogs_.CallsOf(DialogKind::SaveFile);
      ASSERT_EQ(saves.size(), 2u) << "the dialog did not come back after the refusal";
      EXPECT_EQ(saves[1].file.fileName, other);
      EXPECT_EQ(w.FileName, own);
      EXPECT_FALSE(w.Saved);
      EXPECT_EQ(Bytes(own), "prima\r\n");
    }
  }
  // Its own file again, now "altrui.txt": saved without a question.
  dialogs_.ClearCalls();
  Adapter().SetText("terza");
  dialogs_.QueueFileName(other);
  w.SpeedButton2Click();
  EXPECT_TRUE(dialogs_.CallsOf(DialogKind::Message).empty());
  EXPECT_EQ(Bytes(other), "terza\r\n");
}

TEST_F(TestoLiberoEditorTest, AFileTooLargeForTheEditorIsRefusedAtOnceWithItsName) {
  TTestoLibero& w = Window("resta");
  // Marked saved, so the open shows no unsaved-text question and the only message is the refusal.
  w.Saved = true;
  const std::string file = Path("enorme.txt");
  // The file is one byte over kLargestTextFile. The refusal names the file, and the memo keeps
  // "resta".
  Put(file, std::string(static_cast<std::size_t>(kLargestTextFile) + 1, 'a'));
  dialogs_.QueueFileName(file);
  w.SpeedButton1Click();
  EXPECT_EQ(dialogs_.MessagesContaining(file), 1);
  EXPECT_EQ(dialogs_.MessagesContaining("troppo grande"), 1);
  EXPECT_EQ(Adapter().Text(), "resta");
}

TEST_F(TestoLiberoEditorTest, SearchingDownFindsTheFirstCharacterThenTheNextOccurrence) {
  TTestoLibero& w = Window("casa e Casa\r\nfine");
  // SetText leaves the caret at 0 with nothing selected.
  ASSERT_EQ(Selection(), (Selected{0, 0}));
  w.SpeedButton4Click();
  ASSERT_TRUE(dialogs_.FindIsOpen());
  // The second field chooses the direction; true searches down, as this test's name says. The
  // match at 0 shows the search starts at the caret itself.
  ASSERT_TRUE(dialogs_.PressFindNext({"casa", true}));
  EXPECT_EQ(Selection(), (Selected{0, 4}));
  EXPECT_FALSE(dialogs_.FindIsOpen()) << "found: the dialog closes";

  w.SpeedButton4Click();
  EXPECT_EQ(dialogs_.CallsOf(DialogKind::Find).back().text, "casa") << "the last search is shown again";
  ASSERT_TRUE(dialogs_.PressFindNext({"casa", true}));
  // "casa e " is 7 characters long, so the next match, "Casa", starts at 7. The selected match is
  // skipped, and a different case still matches.
  EXPECT_EQ(Selection(), (Selected{7, 4})) << "the next occurrence, not the selected one";

  w.SpeedButton4Click();
  // Nothing follows the selection at 7, so the selection stays, the dialog stays open and the
  // not-found message is shown.
  ASSERT_TRUE(dialogs_.PressFindNext({"casa", true}));
  EXPECT_EQ(Selection(), (Selected{7, 4}));
  EXPECT_TRUE(dialogs_.FindIsOpen()) << "not found: the dialog stays";
  EXPECT_EQ(dialogs_.MessagesContaining(FormatMessage(GetMessageText(10), {"casa"})), 1);
  // Closes the find dialog that the failed search left open, so that no dialog outlives the test.
  dialogs_.CloseFind();
}

TEST_F(TestoLiberoEditorTest, SearchingUpFromTheStartReportsText10AtOnce) {
  TTestoLibero& w = Window("casa e casa");
  w.SpeedButton4Click();
  // Searching up from the caret at 0 finds nothing before it, so the message comes at once and the
  // selection stays {0, 0}.
  ASSERT_TRUE(dialogs_.PressFindNext({"casa", false}));
  const auto messages = dialogs_.CallsOf(DialogKind::Message);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "Impossibile trovare \"casa\".");
  EXPECT_EQ(messages[0].caption, GetMessageText(11));
  EXPECT_EQ(messages[0].icon, platform::MessageKind::Information);
  EXPECT_EQ(Selection(), (Selected{0, 0}));

  // With the caret at the end of the 11-character text, searching up for "CASA" finds the last
  // "casa", at 7, regardless of case.
  Adapter().SetSelStart(11);
  ASSERT_TRUE(dialogs_.PressFindNext({"CASA", false}));
  EXPECT_EQ(Selection(), (Selected{7, 4}));
}

// The PDF's text, as pdftotext lays it out.
std::string PdfText(const std::string& pdf) {
  // Runs pdftotext with the layout option, writing to standard output ("-"). If it takes more than
  // 30 s the result is empty, which the size assertion then reports.
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QString::fromStdString(pdf), QStringLiteral("-")});
  if (!p.waitForFinished(30000)) return {};
  return p.readAllStandardOutput().toStdString();
}

// Splits on LF and trims spaces, form feeds and CR at both ends, dropping lines that end up empty.
// Tracing "a\n\fb \n" gives {"a", "b"}: the empty piece after the final LF is dropped.
std::vector<std::string> TrimmedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t i = 0;
  // The <= bound lets a last line without an LF be read. When the text ends in LF, this takes one
  // extra empty piece, which is dropped.
  while (i <= text.size()) {
    std::size_t end = text.find('\n', i);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(i, end - i);
    line.erase(0, line.find_first_not_of(" \f\r"));
    line.erase(line.find_last_not_of(" \f\r") + 1);
    if (!line.empty()) lines.push_back(line);
    i = end + 1;
  }
  return lines;
}

TEST_F(TestoLiberoEditorTest, PrintsTheLastLineWithoutABreakAndBreaksAWordLongerThanTheLine) {
  std::string word;  // far wider than the 50 mm the page leaves for text
  // Eight times eight letters make a 64-letter word.
  for (int i = 0; i < 8; ++i) word += "abcdefgh";
  TTestoLibero& w = Window("Prima riga\r\n" + word + "\r\nUltima riga");
  w.txt->setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
  // The window's printer is shared, so output is sent to a PDF in the temporary folder. The page
  // is 60 mm wide with 5 mm margins, leaving 50 mm for text.
  QPrinter& printer = TTestoLibero::Printer();
  const std::string pdf = Path("stampa.pdf");
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf));
  printer.setPageLayout(QPageLayout(QPageSize(QSizeF(60, 120), QPageSize::Millimeter), QPageLayout::Portrait,
                                    QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter));

  // A cancelled printer setup must stop the print before any file is written.
  dialogs_.QueuePrinterSetup(false);
  w.SpeedButton3Click();
  EXPECT_FALSE(std::filesystem::exists(pdf)) << "a cancelled set-up prints nothing";

  dialogs_.QueuePrinterSetup(true);
  w.SpeedButton3Click();
  EXPECT_EQ(printer.docName(), QStringLiteral("Orvane"));
  const std::vector<std::string> lines = TrimmedLines(PdfText(pdf));
  // At least four lines are needed: the first line, two or more pieces of the word, and the last
  // line.
  ASSERT_GE(lines.size(), 4u) << PdfText(pdf);
  EXPECT_EQ(lines.front(), "Prima riga");
  EXPECT_EQ(lines.back(), "Ultima riga");
  std::string joined;
  // Every middle line must be shorter than the word, and their concatenation must equal it. This
  // shows the word was broken across lines without losing or adding a character.
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    EXPECT_LT(lines[i].size(), word.size()) << "a piece of the long word";
    joined += lines[i];
  }
  EXPECT_EQ(joined, word);
}

TEST_F(TestoLiberoEditorTest, TheEditingButtonsFollowTheMemoAndTheClipboard) {
  // The clipboard is emptied first, so paste starts disabled.
  QGuiApplication::clipboard()->clear();
  TTestoLibero& w = Window();
  struct State {
    const char* what;
    bool search, selectAll, cut, copy, paste, undo;
  };
  // Refreshes the buttons before checking. Open, save, print and font are expected enabled in
  // every state.
  const auto expect = [&](const State& s) {
    w.UpdateButtons();
    for (QToolButton* always : {w.SpeedButton1, w.SpeedButton2, w.SpeedButton3, w.SpeedButton10})
      EXPECT_TRUE(always->isEnabled()) << s.what << ": " << always->objectName().toStdString();
    EXPECT_EQ(w.SpeedButton4->isEnabled(), s.search) << s.what << ": search";
    EXPECT_EQ(w.SpeedButton9->isEnabled(), s.selectAll) << s.what << ": select all";
    EXPECT_EQ(w.SpeedButton5->isEnabled(), s.cut) << s.what << ": cut";
    EXPECT_EQ(w.SpeedButton6->isEnabled(), s.copy) << s.what << ": copy";
    EXPECT_EQ(w.SpeedButton7->isEnabled(), s.paste) << s.what << ": paste";
    EXPECT_EQ(w.SpeedButton8->isEnabled(), s.undo) << s.what << ": undo";
  };
  expect({"empty", false, false, false, false, false, false});
  Type(w.txt, "ciao mondo");
  // Typing enables search, select all and undo. Cut and copy wait for a selection, and paste waits
  // for clipboard text.
  expect({"typed", true, true, false, false, false, true});
  w.SpeedButton9Click();
  EXPECT_EQ(Selection(), (Selected{0, 10}));
  expect({"all selected", true, true, true, true, false, true});
  w.SpeedButton6Click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ciao mondo"));
  expect({"copied", true, true, true, true, true, true});
  w.SpeedButton5Click();
  EXPECT_TRUE(Adapter().IsEmpty());
  // The cut leaves the memo empty, so search and select all turn off, while paste turns on because
  // the clipboard now holds text.
  expect({"cut", false, false, false, false, true, true});
  w.SpeedButton7Click();
  // Pasting twice inserts at the caret each time. One undo then removes only the second paste.
  w.SpeedButton7Click();
  EXPECT_EQ(Adapter().Text(), "ciao mondociao mondo");
  w.SpeedButton8Click();
  EXPECT_EQ(Adapter().Text(), "ciao mondo");
  QGuiApplication::clipboard()->clear();
  // With nothing selected and the clipboard empty, cut, copy and paste are all off again.
  expect({"clipboard emptied", true, true, false, false, false, true});
}

TEST_F(TestoLiberoEditorTest, WhileTheWindowReadsItsEditingToolsAndKeysRest) {
  TTestoLibero& w = Window("uno due\r\ntre");
  // Ctrl+P starts the reading.
  Press(w.txt, Qt::Key_P, Qt::ControlModifier);
  ASSERT_EQ(ReadingState, kReadingSpeaking);
  w.UpdateButtons();
  EXPECT_FALSE(w.AntiPan2->isEnabled());
  // While reading, the editing keys Ctrl+A, B, E, F and G do nothing and show no dialog.
  for (const int key : {Qt::Key_A, Qt::Key_B, Qt::Key_E, Qt::Key_F, Qt::Key_G})
    Press(w.txt, key, Qt::ControlModifier);
  Press(w.txt, Qt::Key_F7);
  EXPECT_TRUE(dialogs_.Calls().empty());
  EXPECT_EQ(Adapter().Text(), "uno due\r\ntre") << "F7 empties only while Read is enabled";
  EXPECT_EQ(Adapter().SelLength(), 0) << "Ctrl+A does not select while reading";
  // Ctrl+D pauses, F9 resumes and Ctrl+S stops. The editing panel is enabled again once the window
  // is idle.
  Press(w.txt, Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(ReadingState, kReadingPaused);
  Press(w.txt, Qt::Key_F9);
  EXPECT_EQ(ReadingState, kReadingSpeaking);
  Press(w.txt, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(ReadingState, kReadingIdle);
  EXPECT_TRUE(w.AntiPan2->isEnabled());
}

TEST_F(TestoLiberoEditorTest, TheKeysOfTheEditingToolsActWhileTheWindowIsIdle) {
  struct KeyCase {
    int key;
    DialogKind shows;
  };
  const KeyCase cases[] = {{Qt::Key_B, DialogKind::OpenFile},
                           {Qt::Key_E, DialogKind::SaveFile},
                           {Qt::Key_F, DialogKind::Find},
                           {Qt::Key_G, DialogKind::PrinterSetup}};
  TTestoLibero& w = Window("uno due");
  // Marked saved, so Ctrl+B shows the open dialog alone, without the unsaved-text question first.
  w.Saved = true;
  // Each key must show exactly one dialog, of the kind listed for it.
  for (const KeyCase& c : cases) {
    dialogs_.ClearCalls();
    Press(w.txt, c.key, Qt::ControlModifier);
    const auto calls = dialogs_.Calls();
    ASSERT_EQ(calls.size(), 1u) << "Ctrl+" << char(c.key);
    EXPECT_EQ(calls[0].kind, c.shows) << "Ctrl+" << char(c.key);
  }
  // Ctrl+F left the find dialog open.
  dialogs_.CloseFind();
  Press(w.txt, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(Selection(), (Selected{0, 7}));
  Press(w.txt, Qt::Key_F7);
  EXPECT_TRUE(Adapter().IsEmpty());
  EXPECT_EQ(Questions(), 0) << "F7 asks nothing";
}

// The keys act on the text as it is when they come, not as the buttons' timer last saw it:
// a window that was empty takes Ctrl+F, Ctrl+A and F9 at once after typing or a paste.
TEST_F(TestoLiberoEditorTest, KeysRightAfterTypingOrAPasteActOnTheNewText) {
  struct Case {
    const char* how;
    bool paste;
  };
  // Each case uses a fresh window and deletes it at the end, so the next Window() call starts
  // empty.
  for (const Case c : {Case{"typed", false}, Case{"pasted", true}}) {
    TTestoLibero& w = Window();
    w.Saved = true;
    ASSERT_FALSE(w.SpeedButton4->isEnabled());
    w.txt->setFocus();
    if (c.paste) {
      QGuiApplication::clipboard()->setText(QStringLiteral("uno due"));
      Press(w.txt, Qt::Key_V, Qt::ControlModifier);
    } else {
      Type(w.txt, "uno due");
    }
    ASSERT_EQ(Adapter().Text(), "uno due") << c.how;
    dialogs_.ClearCalls();
    Press(w.txt, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(dialogs_.CallsOf(DialogKind::Find).size(), 1u) << "Ctrl+F right after the text was " << c.how;
    dialogs_.CloseFind();
    Press(w.txt, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Selection(), (Selected{0, 7})) << "Ctrl+A right after the text was " << c.how;
    // F9 speaks the whole one-line text as one paragraph.
    bridge_.spoken.clear();
    Press(w.txt, Qt::Key_F9);
    EXPECT_EQ(bridge_.spoken, (std::vector<std::string>{"uno due"})) << "F9 right after the text was " << c.how;
    // Stops the reading, and marks the text saved again because typing made it unsaved, so the
    // window is deleted idle.
    Press(w.txt, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ReadingState, kReadingIdle);
    w.Saved = true;
    delete window_.data();
  }
}

// Tab and Shift+Tab move between the window's controls as in every other window; the text
// takes no tab from them, and keeps one that a paste gives it.
TEST_F(TestoLiberoEditorTest, TabMovesToTheNextControlAndAPastedTabStays) {
  TTestoLibero& w = Window();
  // The window is activated and the loop waits up to 300 rounds of 10 ms. The text only gets the
  // focus once the window is active.
  w.activateWindow();
  QApplication::setActiveWindow(&w);
  w.txt->setFocus();
  for (int i = 0; i < 300 && !w.txt->hasFocus(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_TRUE(w.txt->hasFocus());
  Type(w.txt, "uno");
  // A Tab key carrying "\t", as a keyboard sends it. The memo must not insert it.
  Press(w.txt, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
  EXPECT_EQ(Adapter().Text(), "uno");
  QWidget* reached = QApplication::focusWidget();
  EXPECT_NE(reached, w.txt) << "Tab left the keyboard in the text";
  EXPECT_TRUE(reached && w.isAncestorOf(reached)) << "Tab took the keyboard out of the window";
  // Shift+Tab is sent to whichever control Tab reached, and must bring the focus back to the memo.
  if (reached) Press(reached, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(w.txt->hasFocus()) << "Shift+Tab did not come back to the text";
  QGuiApplication::clipboard()->setText(QStringLiteral("a\tb"));
  Press(w.txt, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Adapter().Text(), "unoa\tb");
}

// A pasted minus sign and "ő" come in as the code page holds them ("-", "o"), so the window
// shows what a save writes; "✓", which it cannot hold, stays shown, and a save asks first.
TEST_F(TestoLiberoEditorTest, APasteShowsWhatASaveWritesAndASaveThatLosesCharactersAsksFirst) {
  TTestoLibero& w = Window();
  w.txt->setFocus();
  // The clipboard text holds a minus sign, a degree sign, "ő" and a check mark.
  QGuiApplication::clipboard()->setText(QStringLiteral("\u22125 \u00B0C, Erd\u0151s \u2713"));
  Press(w.txt, Qt::Key_V, Qt::ControlModifier);
  // The widget already shows the converted minus and "o". The check mark stays in the widget,
  // while the adapter gives "?" for it.
  EXPECT_EQ(w.txt->toPlainText(), QStringLiteral("-5 \u00B0C, Erdos \u2713"));
  const std::string shown = "-5 \xB0" "C, Erdos ?";
  EXPECT_EQ(Adapter().Text(), shown);

  const std::string lossText = "non possono essere salvati";
  const std::string file = Path("meteo.txt");
  dialogs_.AnswerWhenTextContains(lossText, DialogAnswer::No);
  // Answering No to the loss question stops the save before the save dialog appears, and the text
  // stays unsaved.
  w.SpeedButton2Click();
  EXPECT_EQ(dialogs_.MessagesContaining(lossText), 1);
  EXPECT_TRUE(dialogs_.CallsOf(DialogKind::SaveFile).empty()) << "saved without a word";
  EXPECT_FALSE(w.Saved);

  // Answering Yes writes the adapter's form of the text, including the "?", followed by CR LF.
  dialogs_.AnswerWhenTextContains(lossText, DialogAnswer::Yes);
  dialogs_.QueueFileName(file);
  w.SpeedButton2Click();
  EXPECT_EQ(Bytes(file), shown + "\r\n");
  EXPECT_TRUE(w.Saved);

  // A text that the code page holds whole once pasted is saved without a question.
  w.txt->selectAll();
  QGuiApplication::clipboard()->setText(QStringLiteral("Erd\u0151s \u2192 \u0131"));
  Press(w.txt, Qt::Key_V, Qt::ControlModifier);
  dialogs_.QueueFileName(file);
  w.SpeedButton2Click();
  // The count stays at 2, both from the earlier save attempts. This text loses nothing, so no new
  // question was asked.
  EXPECT_EQ(dialogs_.MessagesContaining(lossText), 2);
  EXPECT_EQ(Bytes(file), "Erdos -> i\r\n");
}

TEST_F(TestoLiberoEditorTest, TheFontDialogSetsTheMemosFontAndTheStoredFont) {
  TTestoLibero& w = Window("testo");
  w.txt->setFont(QFont(QStringLiteral("DejaVu Sans"), 11));
  platform::FontChoice serif;
  serif.family = "DejaVu Serif";
  serif.pointSize = 15;
  serif.bold = true;
  dialogs_.QueueFont(serif);
  w.SpeedButton10Click();
  // The font dialog is opened with the memo's current family as its text.
  EXPECT_EQ(dialogs_.CallsOf(DialogKind::Font).back().text, "DejaVu Sans");
  EXPECT_EQ(w.txt->font().family(), QStringLiteral("DejaVu Serif"));
  EXPECT_EQ(w.txt->font().pointSize(), 15);
  EXPECT_TRUE(w.txt->font().bold());
  // Choosing a font also stores it in the globals NomeFont and DimensioneFont.
  EXPECT_EQ(NomeFont, "DejaVu Serif");
  EXPECT_EQ(DimensioneFont, 15);

  // The globals are overwritten so the test can show that a cancelled dialog writes the memo's
  // font back into them.
  NomeFont = "altro";
  DimensioneFont = 3;
  dialogs_.QueueFontCancel();
  w.SpeedButton10Click();
  EXPECT_EQ(w.txt->font().family(), QStringLiteral("DejaVu Serif"));
  EXPECT_EQ(NomeFont, "DejaVu Serif") << "a cancelled dialog still stores its font";
  EXPECT_EQ(DimensioneFont, 15);
}

TEST_F(TestoLiberoEditorTest, CaptionsAndHintsComeFromTheMessageTable) {
  TTestoLibero& w = Window();
  EXPECT_EQ(w.windowTitle().toStdString(), GetMessageText(14));
  const std::pair<QToolButton*, int> hints[] = {
      {w.SpeedButton1, 21}, {w.SpeedButton2, 22}, {w.SpeedButton3, 23}, {w.SpeedButton4, 24},
      {w.SpeedButton5, 25}, {w.SpeedButton6, 26}, {w.SpeedButton7, 27}, {w.SpeedButton8, 28},
      {w.SpeedButton9, 29}, {w.SpeedButton10, 30}};
  for (const auto& [button, hint] : hints) {
    // Each tooltip, converted to Latin-1, must equal the message-table text for its button.
    EXPECT_EQ(button->toolTip().toLatin1().toStdString(), GetMessageText(hint)) << button->objectName().toStdString();
    EXPECT_TRUE(!button->icon().isNull() || !button->text().isEmpty()) << "a button shows something";
    // Every button belongs to AntiPan2, the panel that is disabled while the window reads.
    EXPECT_EQ(button->parentWidget(), w.AntiPan2);
  }
}

}  // namespace
}  // namespace orvane
