// The offer to install voices, the menu command and the installation mode, on the
// offscreen platform with scripted boxes and a recording shell.
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/controls/TJusLab.h"
#include "app/dialogs/IncompatibleSoftware.h"
#include "app/dialogs/VoiceInstallation.h"
#include "app/dialogs/tests/support/DialogTestRoom.h"
#include "app/main/Pri.h"
#include "app/services/QuitRequest.h"
#include "app/speech/testing/FakeSpeechBridge.h"
#include "common/MessageFormat.h"
#include "common/MessageTable.h"
#include "platform/registry/RegistryStore.h"

namespace orvane {
namespace {

using platform::DialogAnswer;
using platform::DialogKind;
using platform::MessageKind;
using platform::ShellCallKind;

// Each test gets a shown main window built over the room's private program folder and registry;
// the room's SetUp runs first so the window is made with ExeFolder, the settings store and the
// pump already in place.
class VoiceInstallationTest : public testing::DialogTestRoom {
 protected:
  void SetUp() override {
    DialogTestRoom::SetUp();
    pri_ = std::make_unique<TPri>(services_);
    pri_->show();
    pri_->CheckVoices->stop();  // the start-up work is not what these tests drive
  }
  void TearDown() override {
    // The main window is destroyed before the room's TearDown clears the pump handler and the
    // settings store and deletes the folder, so nothing the window holds outlives them.
    pri_.reset();
    DialogTestRoom::TearDown();
  }

  // The code under test ends the program by closing the main window, so a hidden window is read as
  // that end.
  bool MainWindowClosed() const { return !pri_->isVisible(); }

  // The messages shown, by number of their text.
  int Shown(int text) const { return dialogs_.MessagesContaining(GetMessageText(text)); }

  // The starts of the program itself: each one's arguments.
  std::vector<std::vector<std::string>> Restarts() const {
    std::vector<std::vector<std::string>> out;
    // Only detached starts count as restarts, and each must target this test binary itself, as
    // /proc/self/exe names it; installers started as children are left out.
    for (const auto& call : shell_.CallsOf(ShellCallKind::StartDetached)) {
      EXPECT_EQ(std::filesystem::path(call.target), std::filesystem::read_symlink("/proc/self/exe"));
      out.push_back(call.args);
    }
    return out;
  }

  LifetimeServices services_;
  std::unique_ptr<TPri> pri_;
};

using Args = std::vector<std::string>;

// Every installer is present, so only the Cancel answers keep them from running: each step
// question shows once, then the incomplete message, then one restart.
TEST_F(VoiceInstallationTest, CancelToEveryStepEndsIncompleteAndRestarts) {
  for (const InstallerStep& step : InstallerSteps()) PutProgram(step.program);
  dialogs_.SetDefaultAnswer(DialogAnswer::Cancel);

  InstallVoices(*pri_);

  EXPECT_TRUE(shell_.CallsOf(ShellCallKind::StartChild).empty());
  for (int question : {88, 90, 92}) EXPECT_EQ(Shown(question), 1) << question;
  EXPECT_EQ(Shown(96), 1);
  EXPECT_EQ(Shown(94), 0);
  const auto& calls = dialogs_.Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().text, GetMessageText(96));
  EXPECT_EQ(calls.back().caption, GetMessageText(13));
  EXPECT_EQ(calls.back().icon, MessageKind::Warning);
  // One restart with an empty argument list, unlike the "install_voices" restarts of the later
  // tests.
  EXPECT_EQ(Restarts(), std::vector<Args>{Args{}});
  EXPECT_TRUE(MainWindowClosed());
}

// Which steps are confirmed, which installers are there and how they end decide the
// closing message; each confirmed step starts its own script from the program folder.
TEST_F(VoiceInstallationTest, ClosingMessageFollowsWhatTheInstallersDid) {
  // The three arrays follow the order of InstallerSteps(); expectedText is the one closing message
  // allowed, and the other of 94 and 96 must not appear.
  struct Case {
    const char* name;
    std::array<bool, 3> confirmed;
    std::array<bool, 3> present;
    std::array<int, 3> exitCode;
    int expectedText;
  } cases[] = {
      {"every step done", {true, true, true}, {true, true, true}, {0, 0, 0}, 94},
      {"only the voices, done", {false, false, true}, {true, true, true}, {0, 0, 0}, 94},
      {"the voices' installer missing", {true, true, true}, {true, true, false}, {0, 0, 0}, 96},
      {"the only confirmed installer missing", {true, false, false}, {false, true, true}, {0, 0, 0}, 96},
      {"an installer failing", {true, true, true}, {true, true, true}, {0, 100, 0}, 96},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case closed the main window, so it is shown again before the next run.
    pri_->show();
    dialogs_.ClearCalls();
    shell_.exitCodes.clear();
    const auto& steps = InstallerSteps();
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const std::string program = ExeFolder + steps[i].program;
      // Removing each installer first keeps one left by the previous case from counting as present
      // in this one.
      std::filesystem::remove(program);
      if (c.present[i]) PutProgram(steps[i].program);
      // Exit codes and answers are keyed per step: by the installer's full path, as the shell sees
      // its target, and by the step's question text.
      shell_.exitCodes[program] = c.exitCode[i];
      dialogs_.AnswerWhenTextContains(GetMessageText(steps[i].text),
                                      c.confirmed[i] ? DialogAnswer::Ok : DialogAnswer::Cancel);
    }
    // The shell's record is not cleared between cases, so only the calls after this index belong
    // to this case.
    const std::size_t before = shell_.Calls().size();

    InstallVoices(*pri_);

    std::vector<std::string> started;
    for (std::size_t i = before; i < shell_.Calls().size(); ++i)
      if (shell_.Calls()[i].kind == ShellCallKind::StartChild) started.push_back(shell_.Calls()[i].target);
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < steps.size(); ++i)
      if (c.confirmed[i]) expected.push_back(ExeFolder + steps[i].program);
    // A confirmed step is started even when its file is missing: in "the voices' installer
    // missing" all three start and 96 is shown, while in "an installer failing" the second exits
    // 100 and 96 is shown too.
    EXPECT_EQ(started, expected);
    EXPECT_EQ(Shown(c.expectedText), 1);
    EXPECT_EQ(Shown(c.expectedText == 94 ? 96 : 94), 0);
    EXPECT_TRUE(MainWindowClosed());
  }
}

// Each step's question and caption name what its installer puts on this system, and
// nothing of another system's speech components.
TEST_F(VoiceInstallationTest, StepsNameWhatTheirInstallersInstall) {
  struct Case {
    const char* program;
    const char* named;
  } cases[] = {{"install-speech-runtime", "espeak-ng"}, {"install-sound-control", "pavucontrol"},
               {"install-italian-voices", "espeak-ng"}};
  // The cases are in the order of InstallerSteps(), which the program-name check below holds to.
  const auto& steps = InstallerSteps();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(steps[i].program);
    EXPECT_EQ(std::string(steps[i].program), cases[i].program);
    const std::string question = GetMessageText(steps[i].text);
    EXPECT_NE(question.find(cases[i].named), std::string::npos) << question;
    // Both the question and the caption of each step are searched for the foreign words.
    for (const std::string& text : {question, GetMessageText(steps[i].caption)})
      for (const char* foreign : {"SAPI", "Pannello di controllo", "pannello di controllo", "RunTime"})
        EXPECT_EQ(text.find(foreign), std::string::npos) << text;
  }
}

// What each installer says it did (its last line, written in UTF-8) is shown in the
// closing message, and so is an installer that could not be started; its output goes to
// a private file that is gone afterwards, not to a terminal the user does not see.
TEST_F(VoiceInstallationTest, ClosingMessageTellsWhatEachInstallerDid) {
  const auto& steps = InstallerSteps();
  PutProgram(steps[0].program);
  PutProgram(steps[1].program);
  // The first two installers are present and the second exits 1; the third is missing, so it
  // cannot be started at all.
  shell_.exitCodes[ExeFolder + steps[1].program] = 1;
  const std::map<std::string, std::string> output = {
      {ExeFolder + steps[0].program, "Motore di sintesi vocale espeak-ng: gi\xC3\xA0 installato.\n"},
      {ExeFolder + steps[1].program,
       "Lettura elenco dei pacchetti...\nE: Impossibile trovare il pacchetto\n"
       "Controllo del volume del desktop: installazione non riuscita (pavucontrol).\n\n  \n"}};
  std::vector<std::string> outputFiles;
  // The hook writes the scripted output into the file the code named for each child start, as a
  // real installer would.
  shell_.onCall = [&](const platform::ShellCall& call) {
    if (call.kind != ShellCallKind::StartChild) return;
    outputFiles.push_back(call.outputFile);
    const auto said = output.find(call.target);
    if (said != output.end() && !call.outputFile.empty()) std::ofstream(call.outputFile) << said->second;
  };
  dialogs_.SetDefaultAnswer(DialogAnswer::Ok);

  InstallVoices(*pri_);
  shell_.onCall = nullptr;

  // All three steps are confirmed, so three child starts are made, the missing installer's
  // included.
  ASSERT_EQ(outputFiles.size(), 3u);
  for (const std::string& file : outputFiles) {
    EXPECT_FALSE(file.empty());
    // The folder that held each output file no longer exists after the run.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(file).parent_path())) << file;
  }
  // The lines are joined with carriage returns; the two UTF-8 bytes of the accented letter arrive
  // as one byte, and the installer that could not start adds text 272 formatted with text 93.
  const std::string expected = GetMessageText(96) +
                               "\r\rMotore di sintesi vocale espeak-ng: gi\xE0 installato.\r"
                               "Controllo del volume del desktop: installazione non riuscita (pavucontrol).\r" +
                               FormatMessage(GetMessageText(272), {GetMessageText(93)});
  ASSERT_FALSE(dialogs_.Calls().empty());
  EXPECT_EQ(dialogs_.Calls().back().text, expected);
}

// While an installer runs the window shows and the event loop keeps running; the child
// is asked about until it has ended.
TEST_F(VoiceInstallationTest, WaitsForTheInstallerWithTheWindowShownAndEventsRunning) {
  PutProgram("install-italian-voices");
  // Only the voices step is confirmed, so exactly one installer runs.
  dialogs_.AnswerWhenTextContains(GetMessageText(92), DialogAnswer::Ok);
  dialogs_.SetDefaultAnswer(DialogAnswer::Cancel);
  // The recording shell reports the child still running for four polls, so the fifth poll ends it.
  shell_.pollsUntilEnd = 4;
  int ticks = 0;
  bool windowSeen = false;
  // The timer fires only while the event loop runs, so its ticks during the wait prove the loop
  // kept going.
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    ++ticks;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<TInstInCorso*>(w) && w->isVisible()) windowSeen = true;
  });
  watcher.start(20);

  InstallVoices(*pri_);

  EXPECT_EQ(shell_.Polls(), 5);
  EXPECT_TRUE(windowSeen);
  EXPECT_GE(ticks, 10);  // 5 polls of 100 ms and a 250 ms pause, while the timer ran
  // After the run no installing window is left among the top-level widgets.
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<TInstInCorso*>(w), nullptr);
  EXPECT_EQ(Shown(94), 1);
}

// A quit (a signal, the session's end) while an installer runs: the installer is let end
// with its window up and the main window there, then the program ends, without the next
// steps, the closing message or a new start.
TEST_F(VoiceInstallationTest, AQuitDuringAnInstallerWaitsForItThenEndsWithoutARestart) {
  for (const InstallerStep& step : InstallerSteps()) PutProgram(step.program);
  dialogs_.SetDefaultAnswer(DialogAnswer::Ok);
  shell_.pollsUntilEnd = 4;
  bool ended = false;
  bool endedUnderTheInstaller = false;
  // The quit target records that the program ended and whether the installing window was still
  // visible at that moment.
  SetQuitTarget(pri_.get(), [&] {
    ended = true;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<TInstInCorso*>(w) && w->isVisible()) endedUnderTheInstaller = true;
  });
  // The quit is asked for 20 ms in, while the first installer is still being polled.
  QTimer::singleShot(20, qApp, [] { RequestQuit(); });

  InstallVoices(*pri_);

  EXPECT_FALSE(ended) << "the program ended while the installation ran";
  EXPECT_FALSE(endedUnderTheInstaller);
  // Only the first step's installer was started; the quit kept the other steps from running.
  EXPECT_EQ(shell_.CallsOf(ShellCallKind::StartChild).size(), 1u);
  EXPECT_EQ(shell_.Polls(), 5) << "the installer was not waited for to its end";
  for (int later : {90, 92, 94, 96}) EXPECT_EQ(Shown(later), 0) << later;
  EXPECT_TRUE(Restarts().empty());
  // After InstallVoices returns, the pending quit must still end the program within five seconds
  // of events.
  const auto quitDone = [&] { return ended && MainWindowClosed(); };
  QElapsedTimer waited;
  waited.start();
  while (!quitDone() && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_TRUE(quitDone()) << "the quit was lost once the installation was over";
  // The quit target is cleared so that no later test ends through this test's main window, which
  // TearDown destroys.
  SetQuitTarget(nullptr);
}

TEST_F(VoiceInstallationTest, ConflictingProgramIsNamedBeforeTheSteps) {
  // The display name contains "PaperPort", which the matching rule takes in any case, so the
  // conflicting-program warning comes first.
  store_->WriteString(platform::Hive::LocalMachine, std::string(kUninstallKey) + "\\{X}", "DisplayName",
                      "Nuance PaperPort 11");
  dialogs_.SetDefaultAnswer(DialogAnswer::Cancel);

  InstallVoices(*pri_);

  const auto messages = dialogs_.CallsOf(DialogKind::Message);
  ASSERT_GE(messages.size(), 2u);
  const std::string name = "Nuance PaperPort 11";
  EXPECT_EQ(messages[0].text, FormatMessage(GetMessageText(262), {name, name, name}));
  EXPECT_EQ(messages[0].icon, MessageKind::Warning);
  // The warning is followed by the first step's question.
  EXPECT_EQ(messages[1].text, GetMessageText(88));
}

// After the installers the bridge is loaded again and the Italian voice chosen.
TEST_F(VoiceInstallationTest, ChoosesTheItalianVoiceAfterwards) {
  testing::FakeSpeechBridge bridge;
  // The Italian entry is second in the list: the combo box shows index 1, while the id stored and
  // given to the bridge is 2.
  bridge.voices = {{1033, "English"}, {1040, "Italian"}, {1031, "German"}};
  // Every step is cancelled, yet the bridge is still loaded again and a voice chosen.
  dialogs_.SetDefaultAnswer(DialogAnswer::Cancel);

  InstallVoices(*pri_);

  EXPECT_EQ(pri_->voce_cbx->count(), 3);
  EXPECT_EQ(pri_->voce_cbx->currentIndex(), 1);
  EXPECT_EQ(IDVoceAttuale, 2);
  EXPECT_EQ(bridge.selected.back(), 2);
}

TEST_F(VoiceInstallationTest, InstallingWindowClosesOnlyWithTagOne) {
  // Neither close() nor reject() hides the installing window until its Tag is 1.
  TInstInCorso window(pri_.get());
  window.show();
  window.close();
  window.reject();
  EXPECT_TRUE(window.isVisible());
  window.Tag = 1;
  window.close();
  EXPECT_FALSE(window.isVisible());
}

// The offer: the check box turns it off whatever the answer, and the setting is on
// disk before the installing process starts and reads it.
TEST_F(VoiceInstallationTest, OfferAnswers) {
  // restart holds the arguments of the one expected restart; an empty vector means none is
  // expected.
  struct Case {
    const char* name;
    bool check;
    bool yes;
    bool installerPresent;
    bool webAnswerYes;
    Args restart;       // empty vector of Args: no restart
    bool webQuestion;
    bool siteOpened;
    bool closed;
  } cases[] = {
      {"checked, No", true, false, true, false, {}, false, false, false},
      {"unchecked, No", false, false, true, false, {}, false, false, false},
      {"checked, Yes, installer there", true, true, true, false, {"install_voices"}, false, false, true},
      {"Yes, no installer, site refused", false, true, false, false, {}, true, false, false},
      {"Yes, no installer, site accepted", false, true, false, true, {}, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pri_->show();
    // The setting is turned on and saved before each case, so the value read at the restart shows
    // what the dialog wrote.
    ChiediInstallazioneVoce = true;
    SaveSettings();
    std::filesystem::remove(ExeFolder + "install-italian-voices");
    if (c.installerPresent) PutProgram("install-italian-voices");
    // A local scripted-dialogs override keeps each case's answers from reaching the next case.
    platform::ScriptedDialogs dialogs;  // this case's answers only
    platform::DialogsOverride useDialogs(dialogs);
    dialogs.AnswerWhenTextContains(FormatMessage(GetMessageText(155), {GetMessageText(43)}),
                                   c.webAnswerYes ? DialogAnswer::Yes : DialogAnswer::No);
    const std::size_t before = shell_.Calls().size();
    std::string storedAtRestart;
    // The stored setting is read at the moment of the detached start, showing it was on disk
    // before the new process began.
    shell_.onCall = [&](const platform::ShellCall& call) {
      if (call.kind == ShellCallKind::StartDetached) storedAtRestart = StoredSetting("ChiediInstallazioneVoce");
    };
    std::string question;

    WithModal<TInstallaNuovaVoceDlg>([&] { OfferVoiceInstallation(*pri_); },
                                     [&](TInstallaNuovaVoceDlg& dialog) {
                                       question = dialog.JusLab1->Caption();
                                       dialog.CheckBox1->setChecked(c.check);
                                       (c.yes ? dialog.Si : dialog.No)->click();
                                     });
    shell_.onCall = nullptr;

    EXPECT_NE(question.find("Italiano"), std::string::npos) << question;
    // The question names Italian and the number 2 in its text.
    EXPECT_NE(question.find(" 2 "), std::string::npos) << question;
    EXPECT_EQ(ChiediInstallazioneVoce, !c.check);
    std::vector<platform::ShellCall> calls(shell_.Calls().begin() + before, shell_.Calls().end());
    std::vector<Args> restarts;
    std::vector<std::string> opened;
    for (const auto& call : calls) {
      if (call.kind == ShellCallKind::StartDetached) restarts.push_back(call.args);
      if (call.kind == ShellCallKind::OpenDocument) opened.push_back(call.target);
    }
    if (c.restart.empty()) {
      EXPECT_TRUE(restarts.empty());
    } else {
      EXPECT_EQ(restarts, std::vector<Args>{c.restart});
      // A checked box stores "0"; an unchecked one leaves the saved "1", as in "checked, Yes,
      // installer there", which restarts with "install_voices" and closes the window.
      EXPECT_EQ(storedAtRestart, c.check ? "0" : "1");
    }
    EXPECT_EQ(dialogs.MessagesContaining(FormatMessage(GetMessageText(153), {GetMessageText(43)})), c.webQuestion ? 1 : 0);
    // Only "site accepted" opens the page and closes the main window, without a restart.
    EXPECT_EQ(opened, c.siteOpened ? std::vector<std::string>{GetMessageText(43)} : std::vector<std::string>{});
    EXPECT_EQ(MainWindowClosed(), c.closed);
  }
}

// The button asks with text 43 each time; a Yes opens the page of text 263, a No opens nothing,
// and the dialog stays open either way.
TEST_F(VoiceInstallationTest, DownloadButtonOpensTheVoicesPageAndStaysOpen) {
  for (DialogAnswer answer : {DialogAnswer::No, DialogAnswer::Yes}) {
    TInstallaNuovaVoceDlg dialog(pri_.get());
    dialog.show();
    dialogs_.AnswerWhenTextContains(GetMessageText(43), answer);
    const std::size_t before = shell_.Calls().size();
    dialog.Button1->click();
    EXPECT_TRUE(dialog.isVisible());
    const std::size_t opened = shell_.Calls().size() - before;
    if (answer == DialogAnswer::Yes) {
      ASSERT_EQ(opened, 1u);
      EXPECT_EQ(shell_.Calls().back().target, GetMessageText(263));
    } else {
      EXPECT_EQ(opened, 0u);
    }
  }
}

TEST_F(VoiceInstallationTest, MenuCommandAsksThenRestartsInInstallationMode) {
  dialogs_.AnswerWhenTextContains(GetMessageText(220), DialogAnswer::No);
  // Answering No to the question leaves everything as it was, without a restart.
  Reinstallalevociinitaliano1Click(*pri_);
  EXPECT_TRUE(Restarts().empty());
  EXPECT_FALSE(MainWindowClosed());

  dialogs_.AnswerWhenTextContains(GetMessageText(220), DialogAnswer::Yes);
  Reinstallalevociinitaliano1Click(*pri_);
  // A Yes restarts the program with "install_voices" and closes the main window.
  EXPECT_EQ(Restarts(), std::vector<Args>{Args{"install_voices"}});
  EXPECT_TRUE(MainWindowClosed());
}

// A restart that cannot be started leaves the program running.
TEST_F(VoiceInstallationTest, FailedRestartKeepsTheMainWindow) {
  // With starts failing, the one restart attempt returns without the main window being closed.
  shell_.startsSucceed = false;
  dialogs_.SetDefaultAnswer(DialogAnswer::Cancel);
  InstallVoices(*pri_);
  EXPECT_EQ(shell_.CallsOf(ShellCallKind::StartDetached).size(), 1u);
  EXPECT_FALSE(MainWindowClosed());
}

}  // namespace
}  // namespace orvane
