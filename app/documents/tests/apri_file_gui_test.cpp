// The converting dialog and the main window's open command, offscreen, with the scripted
// dialogs answering every question.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPushButton>
#include <QCloseEvent>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "app/documents/ApriFile.h"
#include "app/main/Pri.h"
#include "app/services/QuitRequest.h"
#include "app/settings/Settings.h"
#include "app/documents/converters/Converters.h"
#include "common/FileRoutines.h"
#include "common/Globals.h"
#include "common/MessageTable.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/dialogs/tests/support/GuiTestApp.h"
#include "platform/pump/Pump.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using platform::DialogAnswer;
using platform::DialogKind;
using platform::MessageButtons;
using platform::MessageKind;

// Binary mode writes the bytes exactly as given, so the "\r\n" pairs the tests compare stay whole;
// if the path cannot be opened, nothing is written and no error is raised.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Reads the whole file byte for byte. A missing file gives an empty string, so tests that expect a
// file to be gone check fs::exists instead.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test gets its own folder under /tmp. Its "tmp" subfolder becomes the program's TmpDir, and
// its documents folder has a space and an accented letter in its name. The scripted dialogs are
// installed through use_ for the fixture's whole lifetime.
class ApriFileGuiTest : public ::testing::Test {
 protected:
  // Runs once for the suite, before any test builds a dialog.
  static void SetUpTestSuite() {
    ::orvane::platform::testing::EnsureApplication();
  }

  void SetUp() override {
    char tmpl[] = "/tmp/orvane-apri-file-XXXXXX";
    // mkdtemp writes the made folder's name back into tmpl. A null result stops the test before
    // anything is created.
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root_ = std::string(tmpl) + "/";
    fs::create_directory(root_ + "tmp");
    fs::create_directory(root_ + "docs dir è");
    // The global TmpDir is saved and pointed into the test's folder, so the program's temporary
    // files land where TearDown removes them.
    savedTmpDir_ = TmpDir;
    TmpDir = root_ + "tmp/";
    // Converters pump while they wait. This handler lets Qt process events at those moments, so
    // timers, clicks and closes scheduled by a test arrive during a conversion.
    platform::SetPumpHandler([] { QCoreApplication::processEvents(); });
    // A cancel left over from an earlier test would call off the next conversion at once.
    ConversionCancelled = false;
  }

  void TearDown() override {
    platform::SetPumpHandler(nullptr);
    TmpDir = savedTmpDir_;
    // The open-command tests set FormattazioneAutomatica; resetting it keeps the next test from
    // formatting.
    FormattazioneAutomatica = false;
    ConversionCancelled = false;
    fs::remove_all(root_);
  }

  std::string Doc(const std::string& name) const { return root_ + "docs dir è/" + name; }
  // The converted text's fixed name. Tests check that it is gone after every failure or cancel.
  std::string Text() const { return root_ + "tmp/0.vtm"; }

  // Runs the dialog on source into Text(); answers its tag.
  int Convert(const std::string& source, const std::function<void(ConverterSet&, TApriFile&)>& adjust = {}) {
    // Created empty first, so a test that ends with no file shows that the dialog deleted it.
    WriteFile(Text(), "");  // what NewTempTextFileName leaves
    TApriFile dialog(source, Text());
    // adjust runs before exec, so a test can swap in its own converter through dialog.Converters
    // before the conversion starts.
    if (adjust) adjust(dialog.Converters, dialog);
    dialog.exec();
    // However the dialog ended, its animation timer must be stopped.
    EXPECT_FALSE(dialog.Timer1->isActive());
    // In these tests, 13 follows a finished conversion, 17 a failed or cancelled one, and 1 is
    // seen while a converter runs.
    return dialog.Tag();
  }

  std::string root_;
  std::string savedTmpDir_;
  platform::ScriptedDialogs dialogs_;
  platform::DialogsOverride use_ {dialogs_};
};

TEST_F(ApriFileGuiTest, ATextFileIsCopiedWithoutQuestions) {
  WriteFile(Doc("lettera \"cara\".txt"), "Cara Anna,\r\nciao.\r\n");
  // A .txt source is copied byte for byte, quotes in its name included, and no dialog is shown.
  EXPECT_EQ(Convert(Doc("lettera \"cara\".txt")), 13);
  EXPECT_EQ(ReadFile(Text()), "Cara Anna,\r\nciao.\r\n");
  EXPECT_TRUE(dialogs_.Calls().empty());
}

TEST_F(ApriFileGuiTest, AFailedConversionAsksAndNoGivesUp) {
  struct Case {
    std::string source;
    std::string error;
  };
  WriteFile(Doc("dati.dat"), "<html><body>pagina</body></html>");
  // Two failures get the same treatment: a .dat file with error 2 and a missing .txt with error 9,
  // each followed by question 31 in the same message.
  for (const Case& c : {Case {Doc("dati.dat"), GetMessageText(2)}, Case {Doc("manca.txt"), GetMessageText(9)}}) {
    SCOPED_TRACE(c.source);
    dialogs_.ClearCalls();
    dialogs_.AnswerWhenTextContains(GetMessageText(31), DialogAnswer::No);
    EXPECT_EQ(Convert(c.source), 17);
    ASSERT_EQ(dialogs_.Calls().size(), 1u);
    const platform::DialogCall& question = dialogs_.Calls()[0];
    // The error and the question share one message, joined by a lone "\r".
    EXPECT_EQ(question.text, c.error + "\r" + GetMessageText(31));
    EXPECT_EQ(question.caption, GetMessageText(13));
    EXPECT_EQ(question.icon, MessageKind::Warning);
    EXPECT_EQ(question.buttons, MessageButtons::YesNo);
    EXPECT_EQ(question.answer, DialogAnswer::No);
    // Answering No removes the empty text that Convert made beforehand.
    EXPECT_FALSE(fs::exists(Text()));
  }
}

TEST_F(ApriFileGuiTest, YesFindsTheHtmlPageInADatFile) {
  WriteFile(Doc("pagina.dat"), "<html><head><title>T</title></head><body><p>Buongiorno a tutti.</p></body></html>");
  // After Yes, the paragraph of the page inside the .dat file must reach the text.
  dialogs_.AnswerWhenTextContains(GetMessageText(31), DialogAnswer::Yes);
  EXPECT_EQ(Convert(Doc("pagina.dat")), 13);
  EXPECT_NE(ReadFile(Text()).find("Buongiorno a tutti."), std::string::npos);
  EXPECT_EQ(dialogs_.Calls().size(), 1u);
}

TEST_F(ApriFileGuiTest, NoReadableTextIsReportedAndLeavesNoFile) {
  WriteFile(Doc("rumore.bin"), std::string("\x01\x02xy\x03\xFF\xFE", 7));
  dialogs_.AnswerWhenTextContains(GetMessageText(31), DialogAnswer::Yes);
  // After Yes, a second message (32, shown as an error) reports that no text was found, and the
  // text file is removed.
  EXPECT_EQ(Convert(Doc("rumore.bin")), 17);
  ASSERT_EQ(dialogs_.Calls().size(), 2u);
  EXPECT_EQ(dialogs_.Calls()[1].text, GetMessageText(32));
  EXPECT_EQ(dialogs_.Calls()[1].icon, MessageKind::Error);
  EXPECT_EQ(dialogs_.Calls()[1].caption, GetMessageText(13));
  EXPECT_FALSE(fs::exists(Text()));
}

TEST_F(ApriFileGuiTest, ADocumentWithoutTextIsNotReadable) {
  struct Case {
    const char* name;
    std::string bytes;      // the document
    std::string converted;  // what the office suite makes of it
    bool converterRuns;  // the Word-document converter is asked
  } cases[] = {
      {"vuoto.txt", "", "", false},  // copied, not converted
      {"vuoto.doc", "", "\r\n", false},  // an empty file: no office suite to wait for
      {"bianco.doc", std::string("\xD0\xCF\x11\xE0", 4), "\r\n\r\n \t\r\n", true},
  };
  // Each case ends with message 32 as a warning. The cases are an empty .txt after copying, an
  // empty .doc settled before any converter is called, and a .doc whose converted text holds only
  // line ends, spaces and a tab.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs_.ClearCalls();
    WriteFile(Doc(c.name), c.bytes);
    bool ran = false;
    EXPECT_EQ(Convert(Doc(c.name),
                      [&](ConverterSet& set, TApriFile&) {
                        set.document = [&](const std::string&, const std::string& destination, std::string& error) {
                          ran = true;
                          WriteFile(destination, c.converted);
                          error.clear();
                        };
                      }),
              17);
    // Only the third case should reach the converter.
    EXPECT_EQ(ran, c.converterRuns);
    ASSERT_EQ(dialogs_.Calls().size(), 1u);
    EXPECT_EQ(dialogs_.Calls()[0].text, GetMessageText(32));
    EXPECT_EQ(dialogs_.Calls()[0].icon, MessageKind::Warning);
    EXPECT_FALSE(fs::exists(Text()));
  }
}

// The user cancels while a converter works: the dialog will not close meanwhile, no
// question follows, and the partial text is gone.
TEST_F(ApriFileGuiTest, CancellingDuringTheConversionLeavesNothing) {
  WriteFile(Doc("lungo.doc"), "x");
  for (const char* how : {"button", "escape"}) {
    SCOPED_TRACE(how);
    bool stayedOpen = false, finished = false;
    const int tag = Convert(Doc("lungo.doc"), [&](ConverterSet& set, TApriFile& dialog) {
      set.document = [&, how](const std::string&, const std::string& destination, std::string& error) {
        WriteFile(destination, "a partial text");
        // Tag 1 while the converter runs.
        EXPECT_EQ(dialog.Tag(), 1);
        dialog.close();
        // The close during the conversion must be refused, so the dialog is still visible here.
        stayedOpen = dialog.isVisible();
        if (std::string(how) == "button") {
          QTimer::singleShot(30, dialog.BitBtn1, [&dialog] { dialog.BitBtn1->click(); });
        } else {
          QTimer::singleShot(30, &dialog, [&dialog] {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&dialog, &esc);
          });
        }
        // As a converter does: pump while waiting, stop when cancelled.
        const std::int64_t deadline = platform::ClockMs() + 10000;
        while (!ConversionCancelled && platform::ClockMs() < deadline) platform::PumpFor(5);
        // finished stays false only if the 10-second deadline ran out without a cancel.
        finished = ConversionCancelled;
        error.clear();
      };
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(finished);
    // A cancel gives 17, asks nothing and removes the partial text the converter wrote.
    EXPECT_EQ(tag, 17);
    EXPECT_TRUE(dialogs_.Calls().empty());
    EXPECT_FALSE(fs::exists(Text()));
  }
}

// The window is closed (its close box, Alt+F4, the session's end) while a converter works:
// the conversion is called off as by the cancel button, nothing is left, and the program's
// main window is closed once the dialog is gone.
TEST_F(ApriFileGuiTest, ClosingTheWindowDuringTheConversionCallsItOffAndEndsTheProgram) {
  WriteFile(Doc("lungo.doc"), "x");
  QWidget mainWindow;
  mainWindow.show();
  // The quit target is the window the program closes once the dialog is gone. A real visible
  // widget lets the test watch it close.
  SetQuitTarget(&mainWindow);
  bool finished = false;
  const int tag = Convert(Doc("lungo.doc"), [&](ConverterSet& set, TApriFile& dialog) {
    set.document = [&](const std::string&, const std::string& destination, std::string& error) {
      WriteFile(destination, "a partial text");
      // Here the close itself, not a cancel, must set ConversionCancelled.
      QTimer::singleShot(30, &dialog, [&dialog] { dialog.close(); });
      const std::int64_t deadline = platform::ClockMs() + 10000;
      while (!ConversionCancelled && platform::ClockMs() < deadline) platform::PumpFor(5);
      finished = ConversionCancelled;
      error.clear();
    };
  });
  EXPECT_TRUE(finished);
  EXPECT_EQ(tag, 17);
  EXPECT_TRUE(dialogs_.Calls().empty());
  EXPECT_FALSE(fs::exists(Text()));
  // The main window closes later, through the event loop, so the test pumps for up to 10 s.
  const std::int64_t deadline = platform::ClockMs() + 10000;
  while (mainWindow.isVisible() && platform::ClockMs() < deadline) platform::PumpFor(5);
  EXPECT_FALSE(mainWindow.isVisible());
  // Cleared so that no later test closes this window, which dies with the test.
  SetQuitTarget(nullptr);
}

// A quit (a signal at start) is taken while the main window cannot close yet, and the
// conversion starts before the quit is tried again: it is called off before anything is
// started for it (an office suite the quit would have to wait for).
TEST_F(ApriFileGuiTest, AQuitAskedForBeforeTheConversionStartsCallsItOff) {
  WriteFile(Doc("lettera.doc"), "x");
  WriteFile(Text(), "");
  // This main window ignores every close, so RequestQuit cannot end anything and the quit is still
  // waiting when the conversion starts.
  struct OpeningWindow : QWidget {
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
  } mainWindow;
  SetQuitTarget(&mainWindow);
  RequestQuit();
  TApriFile dialog(Doc("lettera.doc"), Text());
  bool started = false;
  dialog.Converters.document = [&](const std::string&, const std::string&, std::string&) { started = true; };
  // The timer's slot is called directly, without exec, so only the start of the conversion is
  // exercised. With a quit asked for, the converter must never run and the tag must be 17.
  dialog.AvviaAperturaTimerTimer();
  SetQuitTarget(nullptr);
  EXPECT_FALSE(started) << "the conversion started after the quit";
  EXPECT_EQ(dialog.Tag(), 17);
}

TEST_F(ApriFileGuiTest, TheAnimationRunsWhileTheConverterWorks) {
  WriteFile(Doc("lento.doc"), "x");
  int ticks = 0;
  Convert(Doc("lento.doc"), [&](ConverterSet& set, TApriFile& dialog) {
    // The animation timer is already running before exec, at 85 ms per frame.
    EXPECT_TRUE(dialog.Timer1->isActive());
    EXPECT_EQ(dialog.Timer1->interval(), 85);
    set.document = [&](const std::string&, const std::string& destination, std::string& error) {
      const int first = dialog.Timer1Tag;
      const std::int64_t deadline = platform::ClockMs() + 10000;
      while (dialog.Timer1Tag == first && platform::ClockMs() < deadline) platform::PumpFor(10);
      ticks = dialog.Timer1Tag - first;
      WriteFile(destination, "testo");
      error.clear();
    };
  });
  EXPECT_NE(ticks, 0);
}

// Frames are 54 pixels wide and x = (12 - tag) × 54 for tags 1 to 12: tag 1 is at 594, tag 11 at
// 54, and tag 12 at 0, held for 600 ms. From 12 the strip wraps to tag 0, again at 594.
TEST(AnimationSteps, PlayTheStripFromRightToLeftAndRestOnTheLastPicture) {
  struct Step {
    int from;
    AnimationStep expected;
  };
  for (const Step& s : {Step {0, {1, 594, 85}}, Step {1, {2, 540, 85}}, Step {10, {11, 54, 85}},
                        Step {11, {12, 0, 600}}, Step {12, {0, 594, 85}}}) {
    const AnimationStep got = NextAnimationStep(s.from);
    EXPECT_EQ(got.tag, s.expected.tag) << s.from;
    EXPECT_EQ(got.x, s.expected.x) << s.from;
    EXPECT_EQ(got.intervalMs, s.expected.intervalMs) << s.from;
  }
}

TEST_F(ApriFileGuiTest, TheStripHoldsTwelveDifferentPictures) {
  const QImage strip = DrawAnimationStrip().toImage();
  // 648 = 12 × 54, so the strip holds twelve 54×46 frames. Each frame must differ from a
  // transparent one and from every other frame, which is 66 pairs.
  ASSERT_EQ(strip.size(), QSize(648, 46));
  QImage empty(54, 46, strip.format());
  empty.fill(Qt::transparent);
  for (int a = 0; a < 12; ++a) {
    const QImage frame = strip.copy(a * 54, 0, 54, 46);
    EXPECT_NE(frame, empty) << a;
    for (int b = a + 1; b < 12; ++b) EXPECT_NE(frame, strip.copy(b * 54, 0, 54, 46)) << a << " " << b;
  }
}

// --- The main window's open command ---

class OpenCommandTest : public ApriFileGuiTest {
 protected:
  void SetUp() override {
    ApriFileGuiTest::SetUp();
    // As the program has them: the converting and formatting dialogs, a watched reader.
    AddDocumentServices(services_);
    services_.createTextReader = [this](MainFrame&, const std::string& file, const std::string& textFile, bool external) {
      opened_.push_back({file, textFile, external ? "external" : "own"});
      // No reader is returned; the record is all the tests check.
      return nullptr;
    };
    pri_ = std::make_unique<TPri>(services_);
  }
  void TearDown() override {
    // The main frame goes first, before the fixture's folder and TmpDir are undone.
    pri_.reset();
    ApriFileGuiTest::TearDown();
  }

  LifetimeServices services_;
  std::unique_ptr<TPri> pri_;
  std::vector<std::vector<std::string>> opened_;
};

TEST_F(OpenCommandTest, NothingHappensUnlessAnExistingFileIsPicked) {
  // With no file name queued, the open dialog answers as cancelled.
  pri_->Apridocumento1Click();  // the open dialog is cancelled
  dialogs_.QueueFileName(Doc("manca.txt"));
  // A picked name that does not exist is dropped silently, with no message and no reader.
  pri_->Apridocumento1Click();
  ASSERT_EQ(dialogs_.CallsOf(DialogKind::OpenFile).size(), 2u);
  const platform::FileDialogSetup setup = dialogs_.CallsOf(DialogKind::OpenFile)[0].file;
  EXPECT_EQ(setup.filter, GetMessageText(131));
  EXPECT_EQ(setup.defaultExt, "*.*");
  EXPECT_EQ(dialogs_.CallsOf(DialogKind::Message).size(), 0u);
  EXPECT_TRUE(opened_.empty());
}

TEST_F(OpenCommandTest, APickedDocumentIsConvertedFormattedWhenSetAndOpened) {
  for (bool formatting : {false, true}) {
    SCOPED_TRACE(formatting);
    opened_.clear();
    FormattazioneAutomatica = formatting;
    WriteFile(Doc("nota.txt"), "Una riga\r\nspezzata.\r\n");
    dialogs_.QueueFileName(Doc("nota.txt"));
    pri_->Apridocumento1Click();
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0][0], Doc("nota.txt"));
    EXPECT_EQ(opened_[0][2], "own");
    // TmpDir ends in a slash, so its parent_path is the temporary folder itself, the folder that
    // holds the converted text.
    EXPECT_EQ(fs::path(opened_[0][1]).parent_path(), fs::path(TmpDir).parent_path());
    // With formatting on, the line break inside the paragraph is joined with a space.
    EXPECT_EQ(ReadFile(opened_[0][1]), formatting ? "Una riga spezzata.\r\n" : "Una riga\r\nspezzata.\r\n");
  }
}

TEST_F(OpenCommandTest, AFailedConversionOpensNoReader) {
  WriteFile(Doc("rumore.xyz"), std::string("\x01\x02\x03", 3));
  dialogs_.QueueFileName(Doc("rumore.xyz"));
  dialogs_.AnswerWhenTextContains(GetMessageText(31), DialogAnswer::No);
  pri_->Apridocumento1Click();
  EXPECT_TRUE(opened_.empty());
  // Only the folder's .owner mark may remain; any other file is a leftover of the failed
  // conversion.
  for (const auto& entry : fs::directory_iterator(TmpDir))
    if (entry.path().extension() != ".owner") ADD_FAILURE() << entry.path() << " was left behind";
}

TEST_F(OpenCommandTest, GoesThroughTheSameHooksAsTheStartUp) {
  // The start-up work opens its document through these hooks; the command must too.
  std::vector<std::string> calls;
  // The hooks are replaced after TPri was made, yet the command must still go through them.
  services_.convertDocument = [&](MainFrame&, const std::string& file) -> std::optional<std::string> {
    calls.push_back("convert " + file);
    // Only nota.txt converts. The nullopt for altra.txt must open no reader and skip formatting.
    return file == Doc("nota.txt") ? std::optional<std::string>("converted.vtm") : std::nullopt;
  };
  services_.formatDocument = [&](MainFrame&, const std::string& textFile) { calls.push_back("format " + textFile); };
  FormattazioneAutomatica = true;
  for (const char* name : {"nota.txt", "altra.txt"}) WriteFile(Doc(name), "x");
  dialogs_.QueueFileName(Doc("altra.txt"));
  pri_->Apridocumento1Click();
  dialogs_.QueueFileName(Doc("nota.txt"));
  pri_->Apridocumento1Click();
  EXPECT_EQ(calls, (std::vector<std::string>{"convert " + Doc("altra.txt"), "convert " + Doc("nota.txt"),
                                             "format converted.vtm"}));
  EXPECT_EQ(opened_, (std::vector<std::vector<std::string>>{{Doc("nota.txt"), "converted.vtm", "own"}}));
}

TEST_F(OpenCommandTest, DocumentServicesFillOnlyTheEmptyHooks) {
  LifetimeServices services;
  bool called = false;
  services.formatDocument = [&](MainFrame&, const std::string&) { called = true; };
  // Only empty hooks are filled: the preset formatDocument survives and is the one called,
  // convertDocument gets filled, and createTextReader stays empty.
  AddDocumentServices(services);
  EXPECT_TRUE(services.convertDocument);
  ASSERT_TRUE(services.formatDocument);
  services.formatDocument(*pri_, "x");
  EXPECT_TRUE(called);
  EXPECT_FALSE(services.createTextReader);
}

}  // namespace
}  // namespace orvane
