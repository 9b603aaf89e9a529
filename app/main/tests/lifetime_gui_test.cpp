// The program's start-up and closing with fake services, on the offscreen platform.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <chrono>
#include <QTranslator>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/main/Lifetime.h"
#include "app/main/Pri.h"
#include "app/settings/Settings.h"
#include "app/reading/TestoLibero.h"
#include "common/CommandLine.h"
#include "common/FileRoutines.h"
#include "common/MessageTable.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/dialogs/tests/support/GuiTestApp.h"
#include "platform/pump/ManualClock.h"
#include "platform/pump/Pump.h"
#include "platform/registry/RegistryStore.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using platform::Hive;
using platform::RegistryStore;
using platform::RegistryValue;
using Log = std::vector<std::string>;

// Each test gets a fresh temporary root holding registry, tmp, docs, exe and home folders, and the
// environment, settings store, pump and command line are all pointed at it. TearDown puts these
// back and deletes the root.
class LifetimeGuiTest : public ::testing::Test {
 protected:
  // One QApplication serves the whole suite and is made once, before any test.
  static void SetUpTestSuite() {
    ::orvane::platform::testing::EnsureApplication();
  }

  void SetUp() override {
    // mkdtemp replaces the X's in place and creates the folder, so each run gets a root of its
    // own.
    char tmpl[] = "/tmp/orvane-lifetime-test-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root_ = std::string(tmpl) + "/";
    // These folders must exist before the environment variables and the store point into them.
    for (const char* sub : {"registry", "tmp", "docs", "exe", "home"}) fs::create_directory(root_ + sub);
    SetEnv("TMPDIR", root_ + "tmp");
    SetEnv("XDG_DOCUMENTS_DIR", root_ + "docs");
    SetEnv("HOME", root_ + "home");
    // ExeFolder ends in a slash like root_, so the program forms paths by appending file names.
    ExeFolder = root_ + "exe/";
    store_ = std::make_unique<RegistryStore>(root_ + "registry");
    // Settings read and written during the test go to the temporary registry folder.
    UseSettingsStore(store_.get());
    // Waits inside the program, such as the wait for a recording to close, run the Qt event loop
    // through this handler.
    platform::SetPumpHandler([] { QCoreApplication::processEvents(); });
    // A command line with only the program name is a start with no document; tests that need more
    // set their own.
    SetCommandLine({"orvane"});
  }

  // The pump handler and the store are dropped before the folder they point into is removed.
  void TearDown() override {
    platform::SetPumpHandler(nullptr);
    UseSettingsStore(nullptr);
    SetCommandLine({"orvane"});
    // Each variable goes back to the value SetEnv found, or is unset if it had none.
    for (auto& [name, value] : savedEnv_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
    fs::remove_all(root_);
  }

  // The old value is kept as an optional, so an unset variable can be told from an empty one.
  void SetEnv(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    savedEnv_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }

  // Services that write what is called into log_.
  LifetimeServices LoggingServices() {
    // Every service the start-up and closing code calls appends a fixed phrase to log_, so a test
    // compares the whole order of calls with one list. The loaders report success, a conflicting
    // program is always reported installed, and no voices are counted.
    LifetimeServices s;
    s.clearMixer = [this] { log_.push_back("clear mixer"); };
    s.registerPlugins = [this] { log_.push_back("register plug-ins"); };
    s.createPdfPasswordPrompt = [this](MainFrame&) { log_.push_back("password prompt"); };
    s.fillVoiceList = [this](MainFrame&) { log_.push_back("fill voices"); };
    // Answers true, as if the encoder loaded; the creation test checks LameLoaded on that basis.
    s.loadLame = [this](const std::string& lib) {
      log_.push_back("load lame " + lib);
      return true;
    };
    s.showBrowserBand = [this] { log_.push_back("show band"); };
    s.refreshRecorder = [this](MainFrame&) { log_.push_back("refresh recorder"); };
    s.loadPdfEngine = [this] {
      log_.push_back("load pdf engine");
      return true;
    };
    s.installVoices = [this](MainFrame&) { log_.push_back("install voices"); };
    // Answers true, so every start that reaches the check logs "warn conflicting".
    s.conflictingProgramInstalled = [] { return true; };
    s.warnConflictingPrograms = [this](MainFrame&) { log_.push_back("warn conflicting"); };
    // Zero voices, so the start-up work goes on to offer an installation.
    s.voiceCount = [] { return 0; };
    s.offerVoiceInstallation = [this](MainFrame&) { log_.push_back("offer voices"); };
    s.finaliseSpeech = [this] { log_.push_back("finalise speech"); };
    s.releasePdfEngine = [this] { log_.push_back("release pdf engine"); };
    s.freePdfEngine = [this] { log_.push_back("free pdf engine"); };
    s.freeLame = [this] { log_.push_back("free lame"); };
    s.freeSpeech = [this] { log_.push_back("free speech"); };
    return s;
  }

  // Adds a free-text child whose close request logs "close <name>" and answers whatever
  // *allowClose holds at that moment. A test can therefore refuse a close and allow it later.
  TTestoLibero* AddChild(TPri& pri, const std::string& name, bool* allowClose) {
    auto* child = new TTestoLibero;
    pri.MdiArea()->addSubWindow(child);
    child->canClose = [this, name, allowClose] {
      log_.push_back("close " + name);
      return *allowClose;
    };
    child->show();
    return child;
  }

  std::string root_;
  // Declared before useDialogs_, which refers to it, so it is built first and destroyed last.
  platform::ScriptedDialogs dialogs_;
  platform::DialogsOverride useDialogs_{dialogs_};
  // Owned by the fixture because the settings code is handed only a raw pointer to it.
  std::unique_ptr<RegistryStore> store_;
  std::vector<std::pair<std::string, std::optional<std::string>>> savedEnv_;
  Log log_;
};

// Under the test's locale, Qt's standard buttons read in English until the Italian Qt translation
// is installed, and then they read in Italian. The translator is removed again, so later tests see
// the default texts.
TEST_F(LifetimeGuiTest, QtsOwnButtonsAreItalianWhateverTheLocale) {
  // The test runs under whatever locale ctest gives it (C on the build machines).
  const auto buttonTexts = [] {
    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("x"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QStringList texts;
    for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
      texts << box.button(b)->text().remove(QLatin1Char('&'));
    return texts;
  };
  ASSERT_EQ(buttonTexts(), QStringList({"Yes", "No", "Cancel"}));
  QTranslator* translator = InstallQtTranslations(*QCoreApplication::instance());
  ASSERT_NE(translator, nullptr) << "qtbase_it.qm missing: tools/install-deps.sh installs it";
  EXPECT_EQ(buttonTexts(), QStringList({QString::fromUtf8("S\xC3\xAC"), "No", "Annulla"}));
  EXPECT_EQ(QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Close).button(QDialogButtonBox::Close)->text(),
            QStringLiteral("Chiudi"));
  // Removed from the application before it is deleted, so the application never holds a deleted
  // translator.
  QCoreApplication::removeTranslator(translator);
  delete translator;
}

// In a start with no document, InitialiseModules calls only the mixer and plug-in services and
// makes the temp folder. CreateMainWindows opens one maximised free-text child, and the start-up
// timer is armed only by the first activation.
TEST_F(LifetimeGuiTest, NoParameterGivesOneFreeTextWindowAndArmsTheStartUpWork) {
  LifetimeServices services = LoggingServices();
  InitialiseModules(services);
  EXPECT_EQ(log_, (Log{"clear mixer", "register plug-ins"}));
  EXPECT_TRUE(fs::is_directory(root_ + "tmp/orvanedr"));

  std::unique_ptr<TPri> pri = CreateMainWindows(services);
  const QList<QMdiSubWindow*> children = pri->MdiArea()->subWindowList();
  ASSERT_EQ(children.size(), 1);
  ASSERT_NE(qobject_cast<TTestoLibero*>(children[0]), nullptr);
  const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
  // The child is placed at (20, 30) and sized from the screen. For an available 1920x1080 screen
  // and a 40-pixel tool strip, it is 1870 wide and 1080-40-120 = 920 high.
  EXPECT_EQ(children[0]->geometry(),
            QRect(20, 30, screen.width() - 50, screen.height() - pri->Miopan1->height() - 120));
  EXPECT_TRUE(pri->windowState() & Qt::WindowMaximized);

  // Creation alone does not arm the timer; showing the window activates it, which starts the 250
  // ms timer.
  EXPECT_FALSE(pri->CheckVoices->isActive());
  pri->show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(pri->CheckVoices->isActive());
  EXPECT_EQ(pri->CheckVoices->interval(), 250);
  // Runs the timer's work directly rather than waiting. The work stops its own timer and starts
  // the button-check timer.
  pri->CheckVoicesTimer();
  EXPECT_FALSE(pri->CheckVoices->isActive());
  EXPECT_TRUE(pri->ControllaPulsantiTimer->isActive());
  // Activating again later does not arm the start-up work a second time.
  pri->FormActivate();
  EXPECT_FALSE(pri->CheckVoices->isActive());
  EXPECT_EQ(children[0]->geometry().topLeft(), QPoint(20, 30));
}

// A settings folder the program cannot keep anything in is told on screen, once, by the
// start-up work; a usable one says nothing.
TEST_F(LifetimeGuiTest, AnUnusableSettingsFolderIsToldOnceAtStart) {
  platform::ScriptedDialogs dialogs;
  platform::DialogsOverride use(dialogs);
  const struct {
    const char* what;
    mode_t mode;
    bool otherOwner;
    bool told;
  } cases[] = {
      {"private", 0700, false, false},
      {"writable by others", 0777, false, true},
      {"another user's", 0700, true, true},
      {"read-only", 0500, false, true},
  };
  // Numbers the folders, so each case starts from a new one.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = root_ + "settings" + std::to_string(++n);
    fs::create_directory(folder);
    if (c.otherOwner && ::chown(folder.c_str(), 65534, 65534) != 0) continue;  // root only
    ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
    if (c.mode == 0500 && ::access(folder.c_str(), W_OK) == 0) continue;  // root writes anyway
    RegistryStore store(folder);
    UseSettingsStore(&store);
    // Clears the record, so each case counts only its own messages.
    dialogs.ClearCalls();
    LifetimeServices services = LoggingServices();
    InitialiseModules(services);
    std::unique_ptr<TPri> pri = CreateMainWindows(services);
    // The warning, if there is one, comes from the start-up work, not from InitialiseModules or
    // creation.
    pri->CheckVoicesTimer();
    const auto shown = dialogs.CallsOf(platform::DialogKind::Message);
    ASSERT_EQ(shown.size(), c.told ? 1u : 0u);
    if (c.told) {
      // The folder is named with its trailing slash, between carriage returns, which these
      // messages use as line breaks.
      EXPECT_EQ(shown[0].text, "Impossibile usare la cartella delle impostazioni:\r" + folder +
                                   "/\rLe modifiche alle impostazioni non verranno salvate.");
      EXPECT_EQ(shown[0].icon, platform::MessageKind::Warning);
    }
    // The window goes while this case's store is still in use; then the fixture's store is put
    // back for the next case and TearDown.
    pri.reset();
    UseSettingsStore(store_.get());
  }
}

// Creation runs its services in a fixed order, and install_voices mode skips filling the voice
// list and, with no loader given, the encoder.
TEST_F(LifetimeGuiTest, FormCreateRunsItsStepsInOrder) {
  LifetimeServices services = LoggingServices();
  LoadSettings();
  MP3PercorsoLame_Enc = "/opt/lame/";
  std::unique_ptr<TPri> pri = CreateMainWindows(services);
  // The encoder is looked for as lame_enc.dll appended to the folder from the settings, which ends
  // in a slash.
  EXPECT_EQ(log_, (Log{"fill voices", "load lame /opt/lame/lame_enc.dll", "show band", "refresh recorder",
                       "load pdf engine", "password prompt"}));
  EXPECT_TRUE(pri->LameLoaded);
  EXPECT_TRUE(pri->PdfEngineLoaded);

  // Voice-installation mode leaves the voice list alone; without LAME an MP3 recording
  // name falls back to WAV.
  log_.clear();
  SetCommandLine({"orvane", "install_voices"});
  AttivaOvForIE = false;
  WaveFormatoFile = "mp3";
  NextRecordingFileName();
  // With no loader, the encoder counts as not loaded, as the checks below show.
  services.loadLame = nullptr;
  pri = CreateMainWindows(services);
  EXPECT_EQ(log_, (Log{"refresh recorder", "load pdf engine", "password prompt"}));
  EXPECT_FALSE(pri->LameLoaded);
  EXPECT_EQ(WaveFormatoFile, "wav");
  EXPECT_EQ(RecordingFileName, "Orvane1.wav");
  // Install-voices mode opens no free-text child.
  EXPECT_TRUE(pri->MdiArea()->subWindowList().empty());
}

// With /CDL and a quoted file, the main window on a 1280x1024 screen becomes a fixed strip along
// the bottom: 1278x406 at y 583, not maximised, with no document child. Without the switch, the
// window is maximised again.
TEST_F(LifetimeGuiTest, PluginSwitchMakesTheMainWindowABottomStrip) {
  LoadSettings();
  LifetimeServices services = LoggingServices();
  services.screenSize = [] { return QSize(1280, 1024); };
  // The quotes around the path are part of the argument, as a shell shortcut would pass them.
  SetCommandLine({"orvane", "\"/tmp/none.txt\"", "/CDL"});
  std::unique_ptr<TPri> pri = CreateMainWindows(services);
  EXPECT_EQ(pri->geometry(), QRect(0, 583, 1278, 406));
  EXPECT_FALSE(pri->windowState() & Qt::WindowMaximized);
  EXPECT_TRUE(pri->MdiArea()->subWindowList().empty());

  SetCommandLine({"orvane", "/tmp/none.txt"});
  pri = CreateMainWindows(services);
  EXPECT_TRUE(pri->windowState() & Qt::WindowMaximized);
}

// Each row is a command line. The log is cleared after creation, so only the start-up work's calls
// are compared, along with whether a free-text child stands and which single message appeared.
TEST_F(LifetimeGuiTest, StartUpWorkFollowsTheCommandLine) {
  LoadSettings();
  const std::string text = root_ + "docs/letter.txt";
  const std::string pdf = root_ + "docs/Paper.PDF";
  std::ofstream(text) << "Ciao.";
  std::ofstream(pdf) << "%PDF-1.4";

  struct Case {
    std::vector<std::string> params;
    bool conversionWorks;
    Log expected;
    bool freeText = false;  // the free-text window of a start without a document opens
    std::string message;    // the one message box shown, or none
  } table[] = {
      {{"install_voices"}, true, {"install voices"}},
      {{"install_voices", text}, true, {"warn conflicting", "offer voices"}},
      // A file moved since the shortcut was made: said, naming it, and the start goes on
      // as one without a document.
      {{root_ + "docs/missing \xC3\xA8.txt"}, true, {"warn conflicting", "offer voices"}, true,
       "Impossibile trovare il file:\r" + root_ + "docs/missing \xE8.txt\r"
       "Il file potrebbe essere stato spostato, rinominato o eliminato."},
      {{"\"" + pdf + "\""}, true,
       {"warn conflicting", "offer voices", "pdf reader", "open pdf " + pdf, "pdf reader closed"}},
      {{text, "/cdi"}, true,
       {"warn conflicting", "offer voices", "convert " + text, "format " + text + ".vtm",
        "text reader external", "press read"}},
      {{text}, true,
       {"warn conflicting", "offer voices", "convert " + text, "format " + text + ".vtm", "text reader",
        "press read"}},
      // The converting dialog has reported the failure.
      {{text}, false, {"warn conflicting", "offer voices", "convert " + text}, true},
      {{root_ + "docs"}, true, {"warn conflicting", "offer voices"}, true, GetMessageText(4)},
  };
  // SCOPED_TRACE adds the row's parameters to any failure, so the failing row can be identified.
  for (const Case& c : table) {
    SCOPED_TRACE(testing::PrintToString(c.params));
    std::vector<std::string> params{"orvane"};
    params.insert(params.end(), c.params.begin(), c.params.end());
    SetCommandLine(params);
    LifetimeServices services = LoggingServices();
    QPointer<QWidget> pdfReader;
    // The reader deletes itself when closed, and its destruction is logged, so the PDF row shows
    // the reader opened and then closed once opening the document failed.
    services.createPdfReader = [&](MainFrame&) -> QWidget* {
      log_.push_back("pdf reader");
      auto* w = new QWidget;
      w->setAttribute(Qt::WA_DeleteOnClose);
      QObject::connect(w, &QObject::destroyed, [this] { log_.push_back("pdf reader closed"); });
      pdfReader = w;
      return w;
    };
    // Answers false, the failure that makes the start-up work close the reader in the PDF row.
    services.openPdfDocument = [this](QWidget*, const std::string& file) {
      log_.push_back("open pdf " + file);
      return false;
    };
    // Returns nullopt to stand for a failed conversion; otherwise it returns the document's name
    // with .vtm added.
    services.convertDocument = [&](MainFrame&, const std::string& file) -> std::optional<std::string> {
      log_.push_back("convert " + file);
      if (!c.conversionWorks) return std::nullopt;
      return file + ".vtm";
    };
    services.formatDocument = [this](MainFrame&, const std::string& t) { log_.push_back("format " + t); };
    // A widget on the stack outlives each row's windows, and pressRead checks it is the very one
    // handed back.
    QWidget textReader;
    services.createTextReader = [&](MainFrame&, const std::string&, const std::string&, bool external) {
      log_.push_back(external ? "text reader external" : "text reader");
      return &textReader;
    };
    services.pressRead = [&](QWidget* reader) {
      EXPECT_EQ(reader, &textReader);
      log_.push_back("press read");
    };
    std::unique_ptr<TPri> pri = CreateMainWindows(services);
    // Drops creation's own calls, so only the start-up work's calls remain.
    log_.clear();
    dialogs_.ClearCalls();
    pri->CheckVoicesTimer();
    // A widget closed with delete-on-close is destroyed only when deferred deletes are delivered.
    // Delivering them here makes "pdf reader closed" appear before the log is compared.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(log_, c.expected);
    const QList<QMdiSubWindow*> children = pri->MdiArea()->subWindowList();
    // A free-text window counts only when it is the one and only child and is a TTestoLibero.
    EXPECT_EQ(children.size() == 1 && qobject_cast<TTestoLibero*>(children[0]), c.freeText);
    const auto messages = dialogs_.CallsOf(platform::DialogKind::Message);
    EXPECT_EQ(messages.empty() ? std::string() : messages[0].text, c.message);
    EXPECT_LE(messages.size(), 1u);
    // Only the bare install_voices start leaves the button-check timer stopped.
    EXPECT_EQ(pri->ControllaPulsantiTimer->isActive(), c.params != std::vector<std::string>{"install_voices"});
  }
}

// Settings that could not be read are not lost in silence: the start-up work says so,
// naming the file, once.
TEST_F(LifetimeGuiTest, ADamagedSettingsFileIsToldOnceAtStart) {
  // A settings file the loader cannot fully read, placed where the store looks for the current
  // user's values.
  std::ofstream(root_ + "registry/HKCU.txt") << "OrvaneRegistry 1\n[Software\\Brenwick\\Orvane]\ns TmpDir=%G1\nend\n";
  LoadSettings();
  platform::ScriptedDialogs dialogs;
  platform::DialogsOverride useDialogs(dialogs);
  const LifetimeServices services = LoggingServices();  // the windows keep a reference
  // Two starts in a row still give one message, because the second start does not repeat the
  // report.
  for (int start = 0; start < 2; ++start) {
    std::unique_ptr<TPri> pri = CreateMainWindows(services);
    pri->CheckVoicesTimer();
  }
  ASSERT_EQ(dialogs.CallsOf(platform::DialogKind::Message).size(), 1u);
  // The message names the settings file by its full path.
  EXPECT_NE(dialogs.CallsOf(platform::DialogKind::Message)[0].text.find(root_ + "registry/HKCU.txt"), std::string::npos)
      << dialogs.CallsOf(platform::DialogKind::Message)[0].text;
}

// A save that fails (here the settings file's lock cannot be opened) is told once, when
// the event loop next runs, naming the file; the start-up's own message about an unusable
// folder and this one are never both shown.
TEST_F(LifetimeGuiTest, AFailedSettingsSaveIsToldOnce) {
  platform::ScriptedDialogs dialogs;
  platform::DialogsOverride useDialogs(dialogs);
  // A folder standing where the lock file would go makes the lock impossible to open, so every
  // save fails.
  ASSERT_TRUE(fs::create_directory(root_ + "registry/HKCU.lock"));
  const LifetimeServices services = LoggingServices();
  InitialiseModules(services);
  std::unique_ptr<TPri> pri = CreateMainWindows(services);
  pri->CheckVoicesTimer();
  ASSERT_TRUE(dialogs.CallsOf(platform::DialogKind::Message).empty());
  // Three rounds, each with a changed value, a recent-document save and an event-loop pass, still
  // give only one message.
  for (int save = 0; save < 3; ++save) {
    WaveFrequenza = 8000 + save;
    SaveSettings();
    SaveRecentDocument("/docs/a.pdf", false, save, 100, 0, 0);
    QCoreApplication::processEvents();
  }
  const auto shown = dialogs.CallsOf(platform::DialogKind::Message);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Impossibile salvare le impostazioni nel file:\r" + root_ + "registry/HKCU.txt\r"
                           "Controllare che il disco non sia pieno. Finch\xE9 il salvataggio non riesce, "
                           "le modifiche alle impostazioni andranno perse alla chiusura del programma.");
  EXPECT_EQ(shown[0].icon, platform::MessageKind::Warning);
}

// Closing first waits for the recording to report it is closed, then asks the children newest
// first, and then FinaliseModules releases the services in a fixed order. The saved font size
// shows the settings were written, and the temp files show only this session's text was deleted.
TEST_F(LifetimeGuiTest, ClosingStopsTheRecordingThenClosesChildrenThenEndsEverything) {
  LifetimeServices services = LoggingServices();
  int pumpsUntilClosed = -1;
  // Answers true until stopRecording arms the countdown, and -1 keeps it true before that. After
  // the stop, the polls see 2, 1 and then 0, so the third poll answers false.
  services.recordingActive = [&] {
    if (pumpsUntilClosed > 0) --pumpsUntilClosed;
    return pumpsUntilClosed != 0;
  };
  services.stopRecording = [&] {
    log_.push_back("stop recording");
    pumpsUntilClosed = 3;  // the device reports its file closed a little later
  };
  InitialiseModules(services);
  // A text name from this session, which closing should delete.
  const std::string ours = NewTempTextFileName();
  // A text of another copy in the same folder, which closing must leave alone.
  const std::string theirs = TmpDir + "57.vtm";
  std::ofstream(theirs) << "another copy's text";
  ASSERT_TRUE(fs::exists(ours));

  std::unique_ptr<TPri> pri = CreateMainWindows(services);
  bool allow = true;
  AddChild(*pri, "second", &allow);
  AddChild(*pri, "third", &allow);
  // The first child in creation order is the free-text window made by creation; its close is
  // logged as well.
  static_cast<TTestoLibero*>(pri->MdiArea()->subWindowList(QMdiArea::CreationOrder)[0])->canClose = [&] {
    log_.push_back("close first");
    return true;
  };
  // Written to the settings on close and read back below as DimensioneFont 17.
  pri->ReadingFont.setPointSize(17);
  pri->show();
  // The start-up work armed by the showing is not what this test looks at: on a loaded
  // machine its 250 ms could run out while the close waits for the recording.
  pri->CheckVoices->stop();
  log_.clear();
  EXPECT_TRUE(pri->close());
  // Reaching 0 shows the close kept polling until the recording reported it was closed.
  EXPECT_EQ(pumpsUntilClosed, 0);
  FinaliseModules(services);
  EXPECT_EQ(log_, (Log{"stop recording", "close third", "close second", "close first", "finalise speech",
                       "release pdf engine", "free pdf engine", "free lame", "free speech"}));
  // Read through a fresh store on the same folder, so the value is what reached the file.
  EXPECT_EQ(RegistryStore(root_ + "registry").ReadValue(Hive::CurrentUser, kSettingsKey, "DimensioneFont"),
            RegistryValue::Dword(17));
  EXPECT_FALSE(fs::exists(ours));
  EXPECT_TRUE(fs::exists(theirs));
}

// A session that was killed left its texts behind; the next start deletes those that
// are older than a day and keeps the texts of copies that may still be running.
TEST_F(LifetimeGuiTest, StartUpDeletesTheTextsOfKilledSessions) {
  const std::string folder = root_ + "tmp/orvanedr/";
  ASSERT_TRUE(fs::create_directories(folder));
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
  std::ofstream(folder + "3.vtm") << "left by a killed session";
  std::ofstream(folder + "4.vtm") << "a running copy's";
  fs::last_write_time(folder + "3.vtm", fs::file_time_type::clock::now() - std::chrono::hours(30));
  InitialiseModules(LoggingServices());
  ASSERT_EQ(TmpDir, folder);
  EXPECT_FALSE(fs::exists(folder + "3.vtm"));
  EXPECT_TRUE(fs::exists(folder + "4.vtm"));
}

// A refusing child stops the main window's close. Children asked before it are still closed, and a
// later close, once consent is given, ends everything.
TEST_F(LifetimeGuiTest, ARefusedChildKeepsTheMainWindowOpen) {
  LifetimeServices services = LoggingServices();
  InitialiseModules(services);
  SetCommandLine({"orvane", "/tmp/none.txt"});
  std::unique_ptr<TPri> pri = CreateMainWindows(services);
  bool firstMayClose = false, secondMayClose = true;
  QPointer<TTestoLibero> first = AddChild(*pri, "first", &firstMayClose);
  QPointer<TTestoLibero> second = AddChild(*pri, "second", &secondMayClose);
  pri->show();
  log_.clear();

  // Second is asked first, agrees and goes; first refuses, so close answers false.
  EXPECT_FALSE(pri->close());
  // Delivers the deferred delete, so the QPointer to second becomes null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(pri->isVisible());
  EXPECT_EQ(log_, (Log{"close second", "close first"}));
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);

  firstMayClose = true;
  EXPECT_TRUE(pri->close());
  EXPECT_FALSE(pri->isVisible());
  // The last step of ending ran, so this close went all the way through.
  EXPECT_EQ(log_.back(), "release pdf engine");
}

// Each pump moves the manual clock on 50 ms. A recording that never stops being active is given up
// after kRecordingCloseWaitMs, and the close goes on.
TEST_F(LifetimeGuiTest, ARecordingThatNeverReportsClosingDoesNotHangTheExit) {
  LifetimeServices services = LoggingServices();
  services.recordingActive = [] { return true; };
  services.stopRecording = [this] { log_.push_back("stop recording"); };
  InitialiseModules(services);
  std::unique_ptr<TPri> pri = CreateMainWindows(services);
  platform::ManualClock clock(1000);
  platform::SetPumpHandler([&] {
    clock.Advance(50);
    QCoreApplication::processEvents();
  });
  log_.clear();
  EXPECT_TRUE(pri->close());
  // The wait lasts at least kRecordingCloseWaitMs and ends less than four 50 ms pumps after it.
  EXPECT_GE(clock.Now() - 1000, TPri::kRecordingCloseWaitMs);
  EXPECT_LT(clock.Now() - 1000, TPri::kRecordingCloseWaitMs + 200);
  EXPECT_EQ(log_.front(), "stop recording");
  EXPECT_EQ(log_.back(), "release pdf engine");
}

}  // namespace
}  // namespace orvane
