// The main window's menus, tool buttons, voice panel and volume panel, on the offscreen
// platform with the fake speech bridge, the scripted dialogs and a fake mixer (or a
// private sound server).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTextBrowser>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>

#include "app/controls/MemoAdapter.h"
#include "app/controls/TAntiPan.h"
#include "app/controls/WidgetText.h"
#include "app/dialogs/HelpWindow.h"
#include "app/dialogs/Impostazioni.h"
#include "app/main/Pri.h"
#include "app/main/WidgetReport.h"
#include "app/settings/Settings.h"
#include "app/reading/ReaderProtocol.h"
#include "app/reading/ReadingState.h"
#include "app/reading/TestoLibero.h"
#include "app/reading/TxtReader.h"
#include "app/recorder/ImpoRegistratore.h"
#include "app/recorder/RecorderPanel.h"
#include "app/speech/SpeechBridgeLibrary.h"
#include "app/speech/VoiceList.h"
#include "app/speech/testing/FakeSpeechBridge.h"
#include "common/CommandLine.h"
#include "common/FileRoutines.h"
#include "common/Globals.h"
#include "common/MessageFormat.h"
#include "common/MessageTable.h"
#include "platform/audio/tests/support/TestSoundServer.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/dialogs/tests/support/GuiTestApp.h"
#include "platform/mixer/FakeMixer.h"
#include "platform/mixer/Mixer.h"
#include "platform/pump/Pump.h"
#include "platform/registry/RegistryStore.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using platform::DialogKind;
using platform::ScriptedDialogs;
using testing::FakeSpeechBridge;
using testing::FakeVoice;

void Deliver() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Pumps events until done() or a generous bound; answers done().
template <typename Done>
bool PumpUntil(Done done, int boundMs = 3000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class MainWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { platform::testing::EnsureApplication(); }

  void SetUp() override {
    char tmpl[] = "/tmp/orvane-main-window-test-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root_ = std::string(tmpl) + "/";
    for (const char* sub : {"registry", "tmp", "exe", "bin"}) fs::create_directory(root_ + sub);
    SetEnv("TMPDIR", root_ + "tmp");
    ExeFolder = root_ + "exe/";
    store_ = std::make_unique<platform::RegistryStore>(root_ + "registry");
    UseSettingsStore(store_.get());
    platform::SetPumpHandler([] { QCoreApplication::processEvents(); });
    platform::SetMixerSystem(&mixer_);
    SetCommandLine({"orvane"});
    ReadingState = kReadingIdle;
    IDVoceAttuale = 0;
    bridge_.voices = {{1040, "Paola"}, {1033, "Anna"}};
  }

  void TearDown() override {
    pri_.reset();
    Deliver();
    platform::SetMixerSystem(nullptr);
    platform::SetPumpHandler(nullptr);
    UseSettingsStore(nullptr);
    ReadingState = kReadingIdle;
    for (auto& [name, value] : savedEnv_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
    fs::remove_all(root_);
  }

  void SetEnv(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    savedEnv_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }

  // A program in the test's own PATH folder that writes its arguments to <name>.args and
  // ends with exitCode, after saying why on its error stream when that is not 0.
  void StandIn(const std::string& name, int exitCode = 0) {
    const std::string path = root_ + "bin/" + name;
    std::ofstream out(path);
    out << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << path << ".args'\n";
    if (exitCode != 0) out << "echo \"" << name << ": no method available for opening '$1'\" >&2\nexit " << exitCode << "\n";
    out.close();
    ::chmod(path.c_str(), 0755);
  }
  std::string StandInArgs(const std::string& name) {
    const std::string file = root_ + "bin/" + name + ".args";
    PumpUntil([&] { return fs::exists(file) && !ReadFile(file).empty(); });
    return fs::exists(file) ? ReadFile(file) : std::string("(not started)");
  }
  // Only the stand-ins (and the shell that runs them) are found.
  void PathOfStandIns() { SetEnv("PATH", root_ + "bin"); }

  // Two help pages beside the program, the first with a link to the second.
  void WriteHelpPages() {
    fs::create_directories(ExeFolder + "help");
    std::ofstream(ExeFolder + "help/introduzione.htm")
        << "<html><head><title>Introduzione</title></head><body><p>Uno.</p>"
           "<p><a href=\"impostazioni.htm\">Impostazioni</a></p></body></html>";
    std::ofstream(ExeFolder + "help/impostazioni.htm")
        << "<html><head><title>Impostazioni</title></head><body><p>Due.</p></body></html>";
  }

  // The main window with the voice list filled from the fake bridge.
  TPri& Window() {
    services_.fillVoiceList = [](MainFrame& pri) { pri.FillVoiceList(); };
    pri_ = std::make_unique<TPri>(services_);
    pri_->resize(1000, 700);
    pri_->setWindowState(Qt::WindowNoState);
    pri_->show();
    Deliver();
    return *pri_;
  }

  // The main window, made active, whose text documents convert to text: as the converting
  // dialog does, a modal dialog takes the keyboard while a document is converted, and the
  // reader window is made as it closes.
  TPri& ActiveWindowConvertingTo(const std::string& text) {
    services_.convertDocument = [text](MainFrame& pri, const std::string&) -> std::optional<std::string> {
      QDialog converting(&pri);
      QTimer::singleShot(50, &converting, &QDialog::accept);
      converting.exec();
      return text;
    };
    AddTextReaderServices(services_);
    TPri& pri = Window();
    pri.activateWindow();
    QApplication::setActiveWindow(&pri);
    return pri;
  }

  struct OpenedChild {
    QPointer<QMdiSubWindow> window;
    QWidget* control;  // the one that has the keyboard when the window is left
  };
  // Opens a free text, the document text and a second free text, each active with the
  // keyboard in its main control; then maximises it when asked, and then lets the user
  // move on in it by moveOn.
  void OpenThreeChildren(TPri& pri, const std::string& text, bool maximised, std::vector<OpenedChild>& opened,
                         const std::function<void(OpenedChild&, int)>& moveOn = {}) {
    for (int i = 0; i < 3; ++i) {
      QMdiSubWindow* window = i == 1 ? qobject_cast<QMdiSubWindow*>(pri.OpenDocument(text, false)) : pri.estolibero1Click();
      ASSERT_NE(window, nullptr);
      // The offscreen platform activates no window when the converting dialog closes, as a
      // window manager does.
      QApplication::setActiveWindow(&pri);
      QWidget* control = i == 1 ? static_cast<QWidget*>(static_cast<TTxtReader*>(window)->sbver)
                                : static_cast<TTestoLibero*>(window)->Memo();
      ASSERT_TRUE(PumpUntil([&] { return pri.MdiArea()->activeSubWindow() == window && control->hasFocus(); }))
          << "window " << i << " opened, focus on " << FocusName();
      Deliver();  // the window is brought forward once it has been placed
      if (maximised) window->showMaximized();
      Deliver();
      opened.push_back({window, control});
      if (moveOn) moveOn(opened.back(), i);
    }
  }
  static std::string FocusName() {
    QWidget* f = QApplication::focusWidget();
    return f ? std::string(f->metaObject()->className()) + " " + f->objectName().toStdString() : std::string("nothing");
  }

  std::vector<TTestoLibero*> FreeTextWindows() const {
    std::vector<TTestoLibero*> found;
    for (QMdiSubWindow* w : pri_->MdiArea()->subWindowList())
      if (auto* t = qobject_cast<TTestoLibero*>(w)) found.push_back(t);
    return found;
  }

  std::string root_;
  std::unique_ptr<platform::RegistryStore> store_;
  std::vector<std::pair<std::string, std::optional<std::string>>> savedEnv_;
  FakeSpeechBridge bridge_;
  platform::FakeMixerSystem mixer_;
  ScriptedDialogs dialogs_;
  platform::DialogsOverride useDialogs_{dialogs_};
  LifetimeServices services_;
  std::unique_ptr<TPri> pri_;
};

TEST_F(MainWindowTest, EveryMenuItemHasItsCaptionAndShortcut) {
  TPri& pri = Window();
  struct Item {
    const char* name;
    int text;  // 0: the caption below
    QKeySequence key;
  };
  const Item items[] = {
      {"ApridocumentoPDF1", 252, Qt::Key_F2},
      {"Apridocumentoditesto1", 253, Qt::Key_F3},
      {"Apridocumento1", 119, Qt::Key_F4},
      {"estolibero1", 120, Qt::Key_F5},
      {"EseguiilBrowserVocale1", 121, Qt::Key_F6},
      {"Altrisoftware1", 0, {}},
      {"Esci1", 123, {}},
      {"Impostazioni1", 216, {}},
      {"Impostazionidiregisrazione1", 217, {}},
      {"Reinstallalevociinitaliano1", 218, {}},
      {"Scaricanuovevoci1", 264, {}},
      {"Verificasedisponibileunanuovaversione1", 219, {}},
      {"Guidainlinea1", 125, Qt::Key_F1},
      {"OrvaneHomepage1", 126, {}},
      {"OrvaneEMail1", 127, {}},
      {"BrenwickHomepage1", 128, {}},
  };
  for (const Item& i : items) {
    auto* action = pri.findChild<QAction*>(QString::fromLatin1(i.name));
    ASSERT_NE(action, nullptr) << i.name;
    EXPECT_EQ(action->text(), i.text ? WidgetMessage(i.text) : QStringLiteral("Altri software")) << i.name;
    EXPECT_EQ(action->shortcut(), i.key) << i.name;
  }
  EXPECT_EQ(pri.File1->title(), QStringLiteral("&File"));
  EXPECT_EQ(pri.Impostazioni2->title(), WidgetMessage(122));
  EXPECT_EQ(pri.N3->title(), WidgetMessage(124));
  EXPECT_EQ(pri.Apridocumentoditesto1->text(), QString::fromUtf8("Apri documento di &testo"));
}

TEST_F(MainWindowTest, LocalizeTakesEveryTextFromTheTable) {
  TPri& pri = Window();
  EXPECT_EQ(pri.windowTitle(), QStringLiteral("Orvane"));
  struct Hint {
    const char* name;
    int text;
  };
  for (const Hint& h : {Hint{"BitBtn17", 251}, Hint{"BitBtn3", 103}, Hint{"BitBtn2", 104}, Hint{"BitBtn4", 105},
                        Hint{"BitBtn9", 106}, Hint{"BitBtn10", 107}, Hint{"BitBtn12", 108}, Hint{"BitBtn18", 254}}) {
    auto* w = pri.findChild<QWidget*>(QString::fromLatin1(h.name));
    ASSERT_NE(w, nullptr) << h.name;
    EXPECT_EQ(w->toolTip(), WidgetMessage(h.text)) << h.name;
  }
  EXPECT_EQ(pri.GroupBox1->title(), WidgetMessage(250));
  for (const Hint& t : {Hint{"Label1", 109}, Hint{"Label2", 110}, Hint{"Label3", 111}, Hint{"Label4", 114},
                        Hint{"Label5", 115}, Hint{"Label6", 116}}) {
    auto* label = pri.findChild<QLabel*>(QString::fromLatin1(t.name));
    ASSERT_NE(label, nullptr) << t.name;
    EXPECT_EQ(label->text(), WidgetMessage(t.text)) << t.name;
  }
  for (const Hint& t : {Hint{"BitBtn5", 112}, Hint{"BitBtn1", 112}, Hint{"BitBtn6", 113}, Hint{"BitBtn7", 113},
                        Hint{"BitBtn8", 117}}) {
    auto* button = pri.findChild<QPushButton*>(QString::fromLatin1(t.name));
    ASSERT_NE(button, nullptr) << t.name;
    EXPECT_EQ(button->text(), WidgetMessage(t.text)) << t.name;
  }
  EXPECT_EQ(WidgetMessage(114), QString::fromUtf8("Velocit\xC3\xA0")) << "code page 1252 reaches the widget";
}

TEST_F(MainWindowTest, ACommandWhoseWindowIsMissingIsOffAndOneWithItRunsIt) {
  std::vector<std::string> calls;
  // First without the hooks, then with them.
  for (bool filled : {false, true}) {
    calls.clear();
    services_ = {};
    if (filled) {
      services_.openSettings = [&](MainFrame&) { calls.push_back("settings"); };
      services_.reinstallItalianVoices = [&](MainFrame&) { calls.push_back("reinstall"); };
      services_.showOtherProducts = [&](MainFrame&) { calls.push_back("other products"); };
      services_.createWebBrowser = [&](MainFrame&) -> QWidget* {
        calls.push_back("browser");
        return nullptr;
      };
      services_.checkForUpdate = [&](MainFrame&) { calls.push_back("update"); };
      services_.createPdfReader = [&](MainFrame&) -> QWidget* { return nullptr; };
      services_.openPdfDocument = [&](QWidget*, const std::string&) { return false; };
    }
    TPri& pri = Window();
    struct Command {
      QAction* item;
      QToolButton* button;  // the tool button that runs it, if any
      const char* call;     // what running it does when its window is there
    };
    const Command commands[] = {
        {pri.Impostazioni1, pri.BitBtn12, "settings"},
        {pri.Reinstallalevociinitaliano1, nullptr, "reinstall"},
        {pri.Altrisoftware1, nullptr, "other products"},
        {pri.EseguiilBrowserVocale1, pri.BitBtn10, "browser"},
        {pri.Verificasedisponibileunanuovaversione1, nullptr, "update"},
        {pri.ApridocumentoPDF1, pri.BitBtn17, nullptr},
    };
    for (const Command& c : commands) {
      const std::string name = c.item->objectName().toStdString();
      EXPECT_EQ(c.item->isEnabled(), filled) << name;
      if (c.button) {
        EXPECT_EQ(c.button->isEnabled(), filled) << name;
      }
      if (!c.call) continue;
      calls.clear();
      c.item->trigger();
      if (c.button) c.button->click();
      const std::size_t expected = filled ? (c.button ? 2 : 1) : 0;
      EXPECT_EQ(calls, std::vector<std::string>(expected, c.call)) << name;
    }
    // Built into the program: always on.
    for (QAction* item : {pri.Apridocumentoditesto1, pri.estolibero1, pri.Esci1, pri.Scaricanuovevoci1,
                          pri.Guidainlinea1, pri.Impostazionidiregisrazione1})
      EXPECT_TRUE(item->isEnabled()) << item->objectName().toStdString();
    pri_.reset();
  }
  EXPECT_TRUE(dialogs_.Calls().empty());
}

TEST_F(MainWindowTest, TheFirstOpenedBrowserStartsOneSilentUpdateCheck) {
  // Each run: whether the menu's check ran first, then what each opening of the browser
  // made (a window or none); the silent checks expected.
  struct Run {
    bool menuCheckFirst;
    std::vector<bool> windowMade;
    int silentChecks;
  };
  for (const Run& run : {Run{false, {false, true, true}, 1}, Run{true, {true}, 0}}) {
    int silentChecks = 0;
    services_ = {};
    services_.checkForUpdate = [](MainFrame&) {};
    services_.checkForUpdateSilently = [&](MainFrame& main) {
      EXPECT_FALSE(static_cast<TPri&>(main).VersionCheckerTimer->isActive());
      ++silentChecks;
    };
    QWidget browser;
    std::size_t opening = 0;
    services_.createWebBrowser = [&](MainFrame&) -> QWidget* { return run.windowMade[opening] ? &browser : nullptr; };
    TPri& pri = Window();
    if (run.menuCheckFirst) pri.Verificasedisponibileunanuovaversione1->trigger();
    for (opening = 0; opening < run.windowMade.size(); ++opening) {
      pri.EseguiilBrowserVocale1->trigger();
      EXPECT_EQ(pri.VersionCheckerTimer->isActive(), run.windowMade[opening] && !pri.VersionCheckDone) << opening;
      PumpUntil([&] { return !pri.VersionCheckerTimer->isActive(); });
    }
    PumpUntil([] { return false; }, 400);
    EXPECT_EQ(silentChecks, run.silentChecks);
    EXPECT_TRUE(pri.VersionCheckDone);
    pri_.reset();
  }
}

TEST_F(MainWindowTest, EveryShortcutReachesItsHandler) {
  StandIn("xdg-open");
  PathOfStandIns();
  const std::string pdf = root_ + "tmp/a.pdf";
  std::ofstream(pdf) << "%PDF-1.4\n";
  std::vector<std::string> calls;
  QPointer<QWidget> pdfReader;
  services_.createPdfReader = [&](MainFrame& pri) -> QWidget* {
    calls.push_back("pdf reader");
    pdfReader = pri.MdiArea()->addSubWindow(new QWidget);
    pdfReader->show();
    return pdfReader;
  };
  services_.openPdfDocument = [&](QWidget*, const std::string& file) {
    calls.push_back("open " + file);
    return false;
  };
  services_.createWebBrowser = [&](MainFrame&) -> QWidget* {
    calls.push_back("browser");
    return nullptr;
  };
  services_.convertDocument = [&](MainFrame&, const std::string& file) -> std::optional<std::string> {
    calls.push_back("convert " + file);
    return std::nullopt;
  };
  services_.createTextReader = [&](MainFrame&, const std::string&, const std::string&, bool) -> QWidget* {
    return nullptr;
  };
  TPri& pri = Window();
  pri.activateWindow();
  QApplication::setActiveWindow(&pri);
  ASSERT_TRUE(PumpUntil([&] { return pri.isActiveWindow(); }));
  auto press = [&](Qt::Key key) {
    QTest::keyClick(&pri, key);
    Deliver();
  };

  dialogs_.QueueFileName(pdf);
  press(Qt::Key_F2);
  ASSERT_EQ(dialogs_.CallsOf(DialogKind::OpenFile).size(), 1u);
  EXPECT_EQ(dialogs_.CallsOf(DialogKind::OpenFile)[0].file.filter, GetMessageText(235));
  // A name of no file is told in the dialog, not dropped without a word after it.
  EXPECT_TRUE(dialogs_.CallsOf(DialogKind::OpenFile)[0].file.mustExist);
  EXPECT_EQ(calls, (std::vector<std::string>{"pdf reader", "open " + pdf}));
  EXPECT_TRUE(!pdfReader || !pdfReader->isVisible()) << "a reader that could not open the document stays open";

  const std::size_t before = FreeTextWindows().size();
  dialogs_.ClearCalls();
  press(Qt::Key_F3);  // its open dialog is cancelled
  ASSERT_EQ(FreeTextWindows().size(), before + 1);
  EXPECT_EQ(dialogs_.CallsOf(DialogKind::OpenFile).size(), 1u);
  EXPECT_TRUE(FreeTextWindows().back()->isMaximized());

  dialogs_.ClearCalls();
  dialogs_.QueueFileName(pdf);
  press(Qt::Key_F4);
  ASSERT_EQ(dialogs_.CallsOf(DialogKind::OpenFile).size(), 1u);
  EXPECT_EQ(dialogs_.CallsOf(DialogKind::OpenFile)[0].file.filter, GetMessageText(131));
  EXPECT_TRUE(dialogs_.CallsOf(DialogKind::OpenFile)[0].file.mustExist);
  EXPECT_EQ(calls.back(), "convert " + pdf) << "the open command converts whatever it is given";

  press(Qt::Key_F5);
  ASSERT_EQ(FreeTextWindows().size(), before + 2);
  EXPECT_TRUE(FreeTextWindows().back()->Memo()->toPlainText().isEmpty());

  press(Qt::Key_F6);
  EXPECT_EQ(calls.back(), "browser");

  WriteHelpPages();
  press(Qt::Key_F1);
  HelpWindow* help = HelpWindow::Current();
  ASSERT_NE(help, nullptr) << "F1 showed no help window of the program's own";
  EXPECT_TRUE(help->isVisible());
  EXPECT_EQ(help->parentWidget(), &pri);
  EXPECT_EQ(help->windowTitle(), "Introduzione");
  EXPECT_EQ(StandInArgs("xdg-open"), "(not started)") << "help went to another program";
}

TEST_F(MainWindowTest, HelpPagesFollowTheirLinksByKeyboardAndOpenOverAModalDialog) {
  TPri& pri = Window();
  WriteHelpPages();
  pri.Guidainlinea1->trigger();
  HelpWindow* help = HelpWindow::Current();
  ASSERT_NE(help, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return help->isActiveWindow(); }));
  // Tab moves to the page's link, Enter follows it inside the window.
  QTest::keyClick(help->Page(), Qt::Key_Tab);
  QTest::keyClick(help->Page(), Qt::Key_Return);
  Deliver();
  EXPECT_EQ(help->windowTitle(), "Impostazioni");
  EXPECT_EQ(help->Page()->source().fileName(), "impostazioni.htm");
  QTest::keyClick(help->Page(), Qt::Key_Escape);
  Deliver();
  EXPECT_EQ(HelpWindow::Current(), nullptr) << "Escape did not close the help";

  // A dialog's help button: the page belongs to the dialog, which would otherwise keep
  // the keyboard and the mouse from it.
  QDialog dialog(&pri);
  bool ownedByDialog = false;
  QTimer::singleShot(0, &dialog, [&] {
    ShowHelpPage("impostazioni.htm");
    HelpWindow* shown = HelpWindow::Current();
    ownedByDialog = shown && shown->isVisible() && shown->parentWidget() == &dialog;
    dialog.reject();
  });
  dialog.exec();
  EXPECT_TRUE(ownedByDialog);
}

// F1 in a dialog that has a help page shows it, over the dialog, as its help button does.
TEST_F(MainWindowTest, F1InADialogShowsItsHelpPage) {
  TPri& pri = Window();
  WriteHelpPages();
  std::ofstream(ExeFolder + "help/impo_registratore.htm")
      << "<html><head><title>Registratore</title></head><body><p>Tre.</p></body></html>";
  const struct {
    const char* what;
    std::function<std::unique_ptr<QDialog>()> make;
    const char* page;
  } dialogs[] = {
      {"settings", [&] { return std::make_unique<TImpostazioni>(pri); }, "impostazioni.htm"},
      {"recorder settings", [&] { return std::make_unique<TImpoRegistratore>(&pri); }, "impo_registratore.htm"},
  };
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.what);
    std::unique_ptr<QDialog> dialog = d.make();
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    dialog->activateWindow();
    QApplication::setActiveWindow(dialog.get());
    ASSERT_TRUE(PumpUntil([&] { return dialog->isActiveWindow() && QApplication::focusWidget(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    Deliver();
    HelpWindow* help = HelpWindow::Current();
    ASSERT_NE(help, nullptr) << "F1 showed no help";
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->Page()->source(), QUrl::fromLocalFile(QString::fromStdString(ExeFolder + "help/" + d.page)));
    EXPECT_EQ(help->parentWidget(), dialog.get()) << "the help is not over the dialog";
    help->close();
    dialog->reject();
    Deliver();
  }
}

TEST_F(MainWindowTest, AWindowThatOpensComesToTheFrontWithTheKeyboardInItsMainControl) {
  const std::string text = root_ + "tmp/documento.txt";
  std::ofstream(text) << "Una riga da leggere.\r\n";
  TPri& pri = ActiveWindowConvertingTo(text);
  ASSERT_TRUE(PumpUntil([&] { return pri.isActiveWindow(); }));

  struct Opening {
    const char* what;
    std::function<QMdiSubWindow*()> open;
    std::function<QWidget*(QMdiSubWindow*)> control;
  } openings[] = {
      {"new text document", [&] { return pri.estolibero1Click(); },
       [](QMdiSubWindow* w) -> QWidget* { return static_cast<TTestoLibero*>(w)->Memo(); }},
      {"open text document", [&] {
         pri.Apridocumentoditesto1Click();  // its open dialog is cancelled
         return FreeTextWindows().back();
       },
       [](QMdiSubWindow* w) -> QWidget* { return static_cast<TTestoLibero*>(w)->Memo(); }},
      {"open document", [&] { return qobject_cast<QMdiSubWindow*>(pri.OpenDocument(text, false)); },
       [](QMdiSubWindow* w) -> QWidget* { return static_cast<TTxtReader*>(w)->sbver; }},
      {"open document over a maximised one", [&] { return qobject_cast<QMdiSubWindow*>(pri.OpenDocument(text, false)); },
       [](QMdiSubWindow* w) -> QWidget* { return static_cast<TTxtReader*>(w)->sbver; }},
  };
  for (const Opening& o : openings) {
    SCOPED_TRACE(o.what);
    QPointer<QMdiSubWindow> opened = o.open();
    ASSERT_TRUE(opened);
    QWidget* control = o.control(opened);
    EXPECT_TRUE(PumpUntil([&] { return pri.MdiArea()->activeSubWindow() == opened && control->hasFocus(); }))
        << "active: " << (pri.MdiArea()->activeSubWindow() ? pri.MdiArea()->activeSubWindow()->windowTitle().toStdString() : "none")
        << ", focus on " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    EXPECT_EQ(pri.MdiArea()->subWindowList(QMdiArea::StackingOrder).back(), opened) << "it is not on top";
    // The next window opens over a maximised one, as a user's reader often is.
    opened->showMaximized();
    Deliver();
  }
}

TEST_F(MainWindowTest, CtrlTabGoesRoundTheWindowsInTheOrderTheyOpenedEachWithTheKeyboardWhereItWas) {
  const std::string text = root_ + "tmp/documento.txt";
  std::ofstream(text) << "Una riga da leggere.\r\n";
  TPri& pri = ActiveWindowConvertingTo(text);
  ASSERT_TRUE(PumpUntil([&] { return pri.isActiveWindow(); }));
  std::vector<OpenedChild> children;
  // The user moves on in the first window by Tab before leaving it.
  OpenThreeChildren(pri, text, false, children, [](OpenedChild& child, int i) {
    if (i != 0) return;
    QWidget* text = child.control;
    QTest::keyClick(text, Qt::Key_Tab);
    Deliver();
    child.control = QApplication::focusWidget();
    EXPECT_TRUE(child.control && child.window->isAncestorOf(child.control) && child.control != text)
        << "Tab did not move on in the window";
  });
  ASSERT_EQ(children.size(), 3u);

  auto name = [&](const QMdiSubWindow* w) {
    for (std::size_t i = 0; i < children.size(); ++i)
      if (children[i].window == w) return std::to_string(i);
    return std::string("none");
  };
  struct Press {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::size_t comesForward;
  } presses[] = {
      {Qt::Key_Tab, Qt::ControlModifier, 0},
      {Qt::Key_Tab, Qt::ControlModifier, 1},
      {Qt::Key_Tab, Qt::ControlModifier, 2},
      {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 1},
      {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 0},
      {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 2},
  };
  int step = 0;
  for (const Press& p : presses) {
    SCOPED_TRACE("press " + std::to_string(++step));
    QTest::keyClick(QApplication::focusWidget(), p.key, p.modifiers);
    Deliver();
    const OpenedChild& expected = children[p.comesForward];
    EXPECT_TRUE(PumpUntil([&] { return pri.MdiArea()->activeSubWindow() == expected.window && expected.control->hasFocus(); }))
        << "expected window " << p.comesForward << ", active " << name(pri.MdiArea()->activeSubWindow())
        << ", focus on " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
    EXPECT_EQ(pri.MdiArea()->subWindowList(QMdiArea::StackingOrder).back(), expected.window) << "it is not on top";
  }
}

// However a window comes forward, by the close of the one in front (Ctrl+W) or by a click on
// its title bar, the keyboard goes back where the user had it in that window, maximised or
// not, also after Ctrl+Tab went round them: the area alone leaves it where its own moves of
// the keyboard put it, often on the first button of the window. The window Ctrl+W brings is
// the one the user came from, not the next in the order they were opened.
TEST_F(MainWindowTest, AWindowThatComesForwardGetsTheKeyboardWhereTheUserHadIt) {
  const std::string text = root_ + "tmp/documento.txt";
  std::ofstream(text) << "Una riga da leggere.\r\n";
  TPri& pri = ActiveWindowConvertingTo(text);
  ASSERT_TRUE(PumpUntil([&] { return pri.isActiveWindow(); }));
  for (const bool maximised : {false, true}) {
    SCOPED_TRACE(maximised ? "maximised" : "normal");
    std::vector<OpenedChild> children;
    OpenThreeChildren(pri, text, maximised, children);
    ASSERT_EQ(children.size(), 3u);
    // Once round by Ctrl+Tab, back at the last window: each window is left and comes again.
    for (int i = 0; i < 3; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    Deliver();
    EXPECT_TRUE(PumpUntil([&] { return children[2].control->hasFocus(); })) << "Ctrl+Tab round once, focus on " << FocusName();
    // A click on the first window's title bar, then back to the last by another click.
    for (const std::size_t to : {std::size_t{0}, std::size_t{2}}) {
      if (maximised) break;  // a maximised window's title bar is the main window's
      SCOPED_TRACE("click on the title bar of window " + std::to_string(to));
      QMdiSubWindow* window = children[to].window;
      window->raise();  // the click lands on the title bar, not on the window in front
      QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(window->width() / 2, 6));
      Deliver();
      EXPECT_TRUE(PumpUntil([&] { return pri.MdiArea()->activeSubWindow() == window && children[to].control->hasFocus(); }))
          << "focus on " << FocusName();
    }
    // Back to the window before the last, then a new window and Ctrl+W on it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    Deliver();
    ASSERT_TRUE(PumpUntil([&] { return children[1].control->hasFocus(); })) << "focus on " << FocusName();
    QPointer<QMdiSubWindow> added = pri.estolibero1Click();
    ASSERT_TRUE(PumpUntil([&] { return pri.MdiArea()->activeSubWindow() == added; }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
    Deliver();
    ASSERT_FALSE(added) << "Ctrl+W did not close the new window";
    EXPECT_EQ(pri.MdiArea()->activeSubWindow(), children[1].window) << "Ctrl+W brought another window than the one left";
    EXPECT_TRUE(PumpUntil([&] { return children[1].control->hasFocus(); })) << "focus on " << FocusName();
    // Ctrl+W closes the front window; the one that comes then gets the keyboard.
    for (int closes = 1; closes <= 2; ++closes) {
      SCOPED_TRACE("Ctrl+W number " + std::to_string(closes));
      QPointer<QMdiSubWindow> front = pri.MdiArea()->activeSubWindow();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
      Deliver();
      ASSERT_FALSE(front) << "Ctrl+W did not close the window in front";
      QWidget* expected = nullptr;
      for (const OpenedChild& c : children)
        if (c.window && c.window == pri.MdiArea()->activeSubWindow()) expected = c.control;
      ASSERT_NE(expected, nullptr) << "no window came forward";
      EXPECT_TRUE(PumpUntil([&] { return expected->hasFocus(); })) << "focus on " << FocusName();
    }
    for (const OpenedChild& c : children)
      if (c.window) c.window->close();
    Deliver();
  }
}

// Claims every key before any shortcut can take it, as a web page does.
class GreedyControl : public QWidget {
 public:
  std::vector<int> keysPressed;  // modifier keys left out

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::ShortcutOverride) {
      e->accept();
      return true;
    }
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() != Qt::Key_Control)
      keysPressed.push_back(static_cast<QKeyEvent*>(e)->key());
    return QWidget::event(e);
  }
};

TEST_F(MainWindowTest, TheMenusKeysWorkFromInsideAControlThatClaimsEveryKey) {
  TPri& pri = Window();
  pri.activateWindow();
  QApplication::setActiveWindow(&pri);
  ASSERT_TRUE(PumpUntil([&] { return pri.isActiveWindow(); }));
  auto* child = new QMdiSubWindow;
  auto* page = new GreedyControl;
  page->setFocusPolicy(Qt::StrongFocus);
  child->setWidget(page);
  pri.MdiArea()->addSubWindow(child);
  child->show();
  Deliver();
  page->setFocus();
  ASSERT_TRUE(PumpUntil([&] { return page->hasFocus(); }));

  const std::size_t before = FreeTextWindows().size();
  QTest::keyClick(page, Qt::Key_F5);
  Deliver();
  EXPECT_EQ(FreeTextWindows().size(), before + 1) << "F5 pressed inside the control opened no free-text window";
  EXPECT_TRUE(page->keysPressed.empty());

  // Keys that no menu item has stay the control's own.
  page->setFocus();
  ASSERT_TRUE(PumpUntil([&] { return page->hasFocus(); }));
  for (Qt::Key key : {Qt::Key_A, Qt::Key_F9}) QTest::keyClick(page, key);
  QTest::keyClick(page, Qt::Key_F5, Qt::ControlModifier);
  Deliver();
  EXPECT_EQ(page->keysPressed, (std::vector<int>{Qt::Key_A, Qt::Key_F9, Qt::Key_F5}));
  EXPECT_EQ(FreeTextWindows().size(), before + 1);
}

TEST_F(MainWindowTest, TheCaptionNamesTheActiveMaximisedChildAndNothingElse) {
  const std::string text = root_ + "tmp/vuoto.txt";
  std::ofstream(text) << "Una riga.\r\n";
  TPri& pri = ActiveWindowConvertingTo(text);
  ASSERT_TRUE(PumpUntil([&] { return pri.isActiveWindow(); }));
  const QString program = WidgetMessage(1);
  const auto caption = [&] {
    Deliver();
    return pri.windowTitle();
  };
  // Captions change after the windows are shown, as a page's title or a document's name
  // arrives.
  QPointer<TTestoLibero> first = pri.estolibero1Click();
  first->setWindowTitle(QStringLiteral("Primo"));
  EXPECT_EQ(caption(), program) << "a child that is not maximised shows its own caption";
  first->showMaximized();
  EXPECT_EQ(caption(), program + QStringLiteral(" - [Primo]"));
  first->setWindowTitle(QStringLiteral("Primo - pagina"));
  EXPECT_EQ(caption(), program + QStringLiteral(" - [Primo - pagina]"));

  QPointer<QWidget> second = pri.OpenDocument(text, false);
  ASSERT_TRUE(second);
  Deliver();
  EXPECT_TRUE(second->isMaximized());
  EXPECT_EQ(caption(), program + QStringLiteral(" - [") + second->windowTitle() + QStringLiteral("]"));
  // As a page's address and then its title arrive.
  second->setWindowTitle(QStringLiteral("Secondo - p.html"));
  EXPECT_EQ(caption(), program + QStringLiteral(" - [Secondo - p.html]"));
  second->setWindowTitle(QStringLiteral("Secondo - Pagina di prova"));
  EXPECT_EQ(caption(), program + QStringLiteral(" - [Secondo - Pagina di prova]"));
  const QString secondCaption = second->windowTitle();

  first->close();
  ASSERT_TRUE(PumpUntil([&] { return !first || !first->isVisible(); }));
  EXPECT_EQ(caption(), program + QStringLiteral(" - [") + secondCaption + QStringLiteral("]"));
  second->showNormal();
  EXPECT_EQ(caption(), program);
  second->showMaximized();
  second->close();
  ASSERT_TRUE(PumpUntil([&] { return !second || !second->isVisible(); }));
  EXPECT_EQ(caption(), program);
}

TEST_F(MainWindowTest, ChildrenShowTheProgramsIcon) {
  TPri& pri = Window();
  TTestoLibero* child = pri.estolibero1Click();
  ASSERT_FALSE(pri.windowIcon().isNull());
  EXPECT_EQ(child->windowIcon().cacheKey(), pri.windowIcon().cacheKey()) << "the toolkit's own logo is shown";
}

TEST_F(MainWindowTest, TheWidgetReportGivesTheChosenVoice) {
  bridge_.voices = {{2057, "Daniel"}, {1040, "Paola"}};
  bridge_.defaultVoice = 1;
  IDVoceAttuale = 0;
  Window();
  const std::string report = WidgetReportText();
  const std::size_t line = report.find("QComboBox voce_cbx ");
  ASSERT_NE(line, std::string::npos) << report;
  const std::string voiceLine = report.substr(line, report.find('\n', line) - line);
  EXPECT_TRUE(voiceLine.ends_with(" \"Italiano (Italia), Paola\"")) << voiceLine;
}

TEST_F(MainWindowTest, OpenTextDocumentShowsTheOpenDialogAndLeavesAMaximisedFreeTextWindow) {
  const std::string file = root_ + "tmp/lettera.txt";
  std::ofstream(file) << "Cara Anna";
  TPri& pri = Window();
  // Cancelled: an empty window all the same. Picked: the window holds the file.
  for (bool pick : {false, true}) {
    dialogs_.ClearCalls();
    if (pick) dialogs_.QueueFileName(file);
    pri.Apridocumentoditesto1Click();
    Deliver();
    ASSERT_EQ(dialogs_.CallsOf(DialogKind::OpenFile).size(), 1u) << "no open dialog";
    TTestoLibero* window = FreeTextWindows().back();
    EXPECT_TRUE(window->isMaximized()) << pick;
    EXPECT_EQ(window->Memo()->toPlainText().toStdString(), pick ? "Cara Anna" : "");
    EXPECT_EQ(window->FileName, pick ? file : "");
  }
  EXPECT_EQ(FreeTextWindows().size(), 2u);
}

TEST_F(MainWindowTest, LinksAndTheNewVoicesQuestionGoThroughTheDesktop) {
  StandIn("xdg-open");
  PathOfStandIns();
  TPri& pri = Window();
  struct Link {
    QAction* item;
    std::string address;
  };
  for (const Link& l : {Link{pri.OrvaneHomepage1, "https://www.orvane.it/"},
                        Link{pri.BrenwickHomepage1, "https://www.brenwick.it/"},
                        Link{pri.OrvaneEMail1, "mailto:info@orvane.it"}}) {
    fs::remove(root_ + "bin/xdg-open.args");
    l.item->trigger();
    EXPECT_EQ(StandInArgs("xdg-open"), l.address + "\n") << l.item->objectName().toStdString();
  }

  // No: nothing opens. Yes: the page of new voices.
  for (auto [answer, opens] : {std::pair{platform::DialogAnswer::No, false}, {platform::DialogAnswer::Yes, true}}) {
    fs::remove(root_ + "bin/xdg-open.args");
    dialogs_.ClearCalls();
    dialogs_.AnswerWhenTextContains("nuove voci", answer);
    pri.BitBtn8->click();
    const auto messages = dialogs_.CallsOf(DialogKind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              "Dal sito https://www.orvane.it/ \xE8 possibile scaricare nuove voci.\r"
              "Vuoi aprire il sito web https://www.orvane.it/ ?");
    EXPECT_EQ(messages[0].caption, "Orvane");
    EXPECT_EQ(messages[0].icon, platform::MessageKind::Question);
    EXPECT_EQ(messages[0].buttons, platform::MessageButtons::YesNo);
    if (opens)
      EXPECT_EQ(StandInArgs("xdg-open"), "https://www.orvane.it/nuove_voci/\n");
    else
      EXPECT_FALSE(PumpUntil([&] { return fs::exists(root_ + "bin/xdg-open.args"); }, 300));
  }
}

// With no program to open an address (xdg-open ends with 3, "no method available") each
// link says so, naming the address; so it does at once without xdg-open at all.
TEST_F(MainWindowTest, ALinkNoProgramCanOpenSaysSo) {
  PathOfStandIns();
  TPri& pri = Window();
  const auto notOpened = [](const std::string& address) { return FormatMessage(GetMessageText(271), {address}); };
  const auto waitForMessage = [&](const std::string& text) {
    PumpUntil([&] { return dialogs_.MessagesContaining(text) > 0; }, 20000);
    return dialogs_.MessagesContaining(text);
  };
  struct Link {
    QAction* item;
    std::string address;
  };
  for (const bool handlerThere : {true, false}) {
    SCOPED_TRACE(handlerThere ? "xdg-open fails" : "no xdg-open");
    fs::remove(root_ + "bin/xdg-open");
    if (handlerThere) StandIn("xdg-open", 3);
    for (const Link& l : {Link{pri.OrvaneHomepage1, "https://www.orvane.it/"},
                          Link{pri.BrenwickHomepage1, "https://www.brenwick.it/"},
                          Link{pri.OrvaneEMail1, "mailto:info@orvane.it"}}) {
      dialogs_.ClearCalls();
      l.item->trigger();
      ASSERT_EQ(waitForMessage(notOpened(l.address)), 1) << l.item->objectName().toStdString();
      const auto messages = dialogs_.CallsOf(DialogKind::Message);
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0].text, "Impossibile aprire:\r" + l.address + "\rNessun programma del sistema \xE8 riuscito ad aprirlo.");
      EXPECT_EQ(messages[0].caption, GetMessageText(13));
      EXPECT_EQ(messages[0].icon, platform::MessageKind::Warning);
    }
    // The new voices' page, after Yes.
    dialogs_.ClearCalls();
    dialogs_.AnswerWhenTextContains("nuove voci", platform::DialogAnswer::Yes);
    pri.BitBtn8->click();
    EXPECT_EQ(waitForMessage(notOpened("https://www.orvane.it/nuove_voci/")), 1);
  }
  // A handler that opens: no word.
  StandIn("xdg-open");
  fs::remove(root_ + "bin/xdg-open.args");
  dialogs_.ClearCalls();
  pri.OrvaneHomepage1->trigger();
  EXPECT_EQ(StandInArgs("xdg-open"), "https://www.orvane.it/\n");
  EXPECT_FALSE(PumpUntil([&] { return !dialogs_.Calls().empty(); }, 500));
}

// The speed panel's advanced button: espeak-ng has no settings of its own, and the text
// says where on this system speed, volume and voices are set, not a Windows control panel.
TEST_F(MainWindowTest, AdvancedSpeechButtonNamesWhatThisSystemHas) {
  TPri& pri = Window();
  pri.BitBtn3->click();
  pri.BitBtn7->click();
  const auto messages = dialogs_.CallsOf(DialogKind::Message);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, GetMessageText(101));
  EXPECT_EQ(messages[0].icon, platform::MessageKind::Information);
  for (const char* named : {"espeak-ng", "impostazioni audio del desktop", "Velocit\xE0", "Regolazione volumi",
                            "Reinstalla le voci in italiano"})
    EXPECT_NE(messages[0].text.find(named), std::string::npos) << named;
  EXPECT_EQ(messages[0].text.find("Pannello di controllo"), std::string::npos);
  // Each name in quotes is the caption, hint or menu item the user finds.
  EXPECT_EQ(pri.Label4->text(), WidgetMessage(114));
  EXPECT_EQ(pri.BitBtn4->toolTip().trimmed(), WidgetMessage(105).trimmed());
  EXPECT_EQ(pri.Reinstallalevociinitaliano1->text().remove(QLatin1Char('&')), QStringLiteral("Reinstalla le voci in italiano"));
}

TEST_F(MainWindowTest, AdvancedVolumeButtonStartsTheVolumeControlOrSaysNoneIsInstalled) {
  PathOfStandIns();
  TPri& pri = Window();
  pri.BitBtn6->click();
  ASSERT_EQ(dialogs_.CallsOf(DialogKind::Message).size(), 1u);
  EXPECT_EQ(dialogs_.CallsOf(DialogKind::Message)[0].icon, platform::MessageKind::Information);

  dialogs_.ClearCalls();
  StandIn("pavucontrol");
  pri.BitBtn6->click();
  EXPECT_EQ(StandInArgs("pavucontrol"), "\n");
  EXPECT_TRUE(dialogs_.Calls().empty());
}

TEST_F(MainWindowTest, VoiceListIsOffWhileAWindowReads) {
  TPri& pri = Window();
  ASSERT_EQ(pri.voce_cbx->count(), 2);
  pri.CheckVoicesTimer();  // the start-up work ends by starting the button timer
  ASSERT_TRUE(pri.ControllaPulsantiTimer->isActive());
  EXPECT_EQ(pri.ControllaPulsantiTimer->interval(), 400);

  TTestoLibero* reader = pri.estolibero1Click();
  reader->ReaderTextOf().Adapter().SetText("uno due");
  reader->UpdateButtons();
  reader->TalButton1->click();
  ASSERT_EQ(ReadingState, kReadingSpeaking);
  EXPECT_TRUE(PumpUntil([&] { return !pri.voce_cbx->isEnabled(); })) << "still usable while reading";

  bridge_.FireParagraphEnd();
  Deliver();
  ASSERT_EQ(ReadingState, kReadingIdle);
  EXPECT_TRUE(PumpUntil([&] { return pri.voce_cbx->isEnabled(); })) << "still off after the reading";
}

TEST_F(MainWindowTest, VoicePanelShowsTheEngineSpeedAndStoresOnlyWhatTheUserMoves) {
  bridge_.speed = 13;
  TPri& pri = Window();
  ASSERT_EQ(pri.voce_cbx->currentIndex(), 0);
  const std::string caption = VoiceCaption(1040, "Paola");
  const int storedBefore = VoiceSpeedValue(caption, 0, -1, false);
  const std::size_t speedsBefore = bridge_.speeds.size();

  pri.BitBtn4Click();  // the volume panel, which the voice panel replaces
  ASSERT_TRUE(pri.ImpoVol->isVisible());
  pri.BitBtn3->click();
  ASSERT_TRUE(pri.ImpoVoce->isVisible());
  EXPECT_FALSE(pri.ImpoVol->isVisible());
  EXPECT_EQ(pri.tb_vel->value(), 13);
  EXPECT_EQ(VoiceSpeedValue(caption, 0, -1, false), storedBefore) << "showing stored a speed";
  EXPECT_EQ(bridge_.speeds.size(), speedsBefore) << "showing set the engine's speed";

  pri.tb_vel->setValue(17);
  ASSERT_FALSE(bridge_.speeds.empty());
  EXPECT_EQ(bridge_.speeds.back(), 17);
  EXPECT_EQ(VoiceSpeedValue(caption, 0, -1, false), 17);
  EXPECT_EQ(VoiceSpeedValue(VoiceCaption(1033, "Anna"), 1, -1, false), -1) << "stored for another voice";

  pri.BitBtn3->click();
  EXPECT_FALSE(pri.ImpoVoce->isVisible());
  pri.BitBtn3->click();
  pri.voce_cbx->showPopup();
  EXPECT_FALSE(pri.ImpoVoce->isVisible()) << "dropping the list down hides the panels";
  pri.voce_cbx->hidePopup();
}

TEST_F(MainWindowTest, VolumePanelShowsAndSetsTheThreeVolumes) {
  mixer_.master = 8192;                      // 12.5 of 100 rounds to 12
  mixer_.own_left = 65535;
  mixer_.own_right = 0;                      // the mean is half
  bridge_.volume = 30;
  TPri& pri = Window();
  pri.BitBtn4->click();
  ASSERT_TRUE(pri.ImpoVol->isVisible());
  EXPECT_EQ(pri.tb_master->value(), 88);
  EXPECT_EQ(pri.tb_wave->value(), 50);
  EXPECT_EQ(pri.tb_voce->value(), 70);
  EXPECT_EQ(mixer_.master, 8192) << "showing the volumes changed one";
  EXPECT_EQ(mixer_.own_right, 0);
  EXPECT_EQ(bridge_.volume, 30);

  pri.tb_master->setValue(70);
  EXPECT_EQ(mixer_.master, 19660);  // 19660.5 rounds to even
  pri.tb_wave->setValue(30);
  EXPECT_EQ(mixer_.own_left, 45874);  // 45874.5
  EXPECT_EQ(mixer_.own_right, 45874);
  pri.tb_voce->setValue(25);
  EXPECT_EQ(bridge_.volume, 75);

  pri.BitBtn5->click();
  EXPECT_FALSE(pri.ImpoVol->isVisible());
}

// An open panel closes once the keyboard goes from it to another control of the window, as
// Ctrl+F6 sends it to the document; moving between the panel's own controls keeps it open.
TEST_F(MainWindowTest, AnOpenPanelClosesWhenTheKeyboardLeavesIt) {
  TPri& pri = Window();
  pri.activateWindow();
  QApplication::setActiveWindow(&pri);
  ASSERT_TRUE(PumpUntil([&] { return pri.isActiveWindow(); }));
  auto* text = static_cast<TTestoLibero*>(pri.estolibero1Click());
  Deliver();  // the window is brought forward once shown
  ASSERT_TRUE(PumpUntil([&] { return text->Memo()->hasFocus(); }));
  const struct {
    const char* what;
    QToolButton* opener;
    TAntiPan* panel;
    QWidget* first;
    QWidget* other;  // another control of the panel
  } panels[] = {{"speed", pri.BitBtn3, pri.ImpoVoce, pri.tb_vel, pri.BitBtn7},
                {"volume", pri.BitBtn4, pri.ImpoVol, pri.tb_master, pri.BitBtn6}};
  for (const auto& p : panels) {
    SCOPED_TRACE(p.what);
    p.opener->click();
    ASSERT_TRUE(p.panel->isVisible());
    ASSERT_TRUE(PumpUntil([&] { return p.first->hasFocus(); }));
    p.other->setFocus(Qt::TabFocusReason);
    Deliver();
    EXPECT_TRUE(p.panel->isVisible()) << "the keyboard moved inside the panel";
    QTest::keyClick(p.other, Qt::Key_F6, Qt::ControlModifier);
    Deliver();
    EXPECT_TRUE(text->Memo()->hasFocus()) << "Ctrl+F6 did not take the keyboard to the document";
    EXPECT_FALSE(p.panel->isVisible()) << "the panel stayed open with the keyboard gone from it";
  }
}

// Tab from a panel's first bar goes through each of its controls and stays in the panel;
// Escape then closes it and gives the keyboard back to its button on the tool bar.
TEST_F(MainWindowTest, TabReachesEveryControlOfAnOpenPanelAndEscapeClosesIt) {
  TPri& pri = Window();
  pri.activateWindow();
  QApplication::setActiveWindow(&pri);
  ASSERT_TRUE(PumpUntil([&] { return pri.isActiveWindow(); }));
  pri.estolibero1Click();  // as at a start without a document
  Deliver();
  // On a screen wide enough for the whole tool bar the recorder panel's buttons are shown,
  // controls a Tab can go to.
  pri.resize(1280, 900);
  Deliver();
  ASSERT_TRUE(pri.RegSuoPan->isVisible());
  const struct {
    const char* what;
    QToolButton* opener;
    TAntiPan* panel;
    std::vector<QWidget*> tabOrder;  // from the control that has the keyboard as it opens
  } panels[] = {{"speed", pri.BitBtn3, pri.ImpoVoce, {pri.tb_vel, pri.BitBtn7, pri.BitBtn8, pri.BitBtn1}},
                {"volume", pri.BitBtn4, pri.ImpoVol, {pri.tb_master, pri.tb_wave, pri.tb_voce, pri.BitBtn6, pri.BitBtn5}}};
  for (const auto& p : panels) {
    SCOPED_TRACE(p.what);
    p.opener->setFocus();
    p.opener->click();
    ASSERT_TRUE(PumpUntil([&] { return p.tabOrder.front()->hasFocus(); }));
    for (std::size_t i = 1; i < p.tabOrder.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      Deliver();
      EXPECT_TRUE(p.tabOrder[i]->hasFocus()) << "Tab number " << i << " went to " << FocusName();
      ASSERT_TRUE(p.panel->isVisible()) << "Tab number " << i << " closed the panel";
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    Deliver();
    EXPECT_FALSE(p.panel->isVisible()) << "Escape left the panel open";
    EXPECT_TRUE(p.opener->hasFocus()) << "after Escape the keyboard is on " << FocusName();
  }
  // The recorder panel comes next on the tool bar, its help button "?" first.
  pri.BitBtn3->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(PumpUntil([&] { return pri.BitBtn3->hasFocus(); }));
  QTest::keyClick(pri.BitBtn3, Qt::Key_Tab);
  Deliver();
  EXPECT_EQ(FocusName(), "QToolButton Image1") << "Tab from the speed panel's button";
}

// The reading keys act on the document in front from the tool bar and from an open panel,
// where the keyboard stays, and the panel with it.
TEST_F(MainWindowTest, ReadingKeysOnTheToolBarAndItsPanelsReadTheDocumentInFront) {
  TPri& pri = Window();
  pri.activateWindow();
  QApplication::setActiveWindow(&pri);
  ASSERT_TRUE(PumpUntil([&] { return pri.isActiveWindow(); }));
  TTestoLibero* behind = pri.estolibero1Click();
  behind->ReaderTextOf().Adapter().SetText("dietro");
  TTestoLibero* front = pri.estolibero1Click();
  front->ReaderTextOf().Adapter().SetText("davanti");
  Deliver();
  ASSERT_TRUE(PumpUntil([&] { return pri.MdiArea()->activeSubWindow() == front && front->Memo()->hasFocus(); }));
  behind->UpdateButtons();
  front->UpdateButtons();
  const struct {
    const char* where;
    QToolButton* opener;  // opens the panel the keyboard is in; none for the tool bar
    QWidget* keyboard;
  } places[] = {{"a tool button", nullptr, pri.BitBtn2},
                {"the voice list", nullptr, pri.voce_cbx},
                {"the speed panel", pri.BitBtn3, pri.BitBtn1},
                {"the volume panel", pri.BitBtn4, pri.tb_voce}};
  for (const auto& p : places) {
    SCOPED_TRACE(p.where);
    ASSERT_NE(p.keyboard, nullptr);
    if (p.opener) p.opener->click();
    p.keyboard->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(PumpUntil([&] { return p.keyboard->hasFocus(); })) << "focus on " << FocusName();
    const std::size_t spokenBefore = bridge_.spoken.size();
    const struct {
      Qt::Key key;
      Qt::KeyboardModifiers modifiers;
      int state;
    } presses[] = {{Qt::Key_F9, Qt::NoModifier, kReadingSpeaking}, {Qt::Key_D, Qt::ControlModifier, kReadingPaused},
                   {Qt::Key_S, Qt::ControlModifier, kReadingIdle}, {Qt::Key_P, Qt::ControlModifier, kReadingSpeaking},
                   {Qt::Key_S, Qt::ControlModifier, kReadingIdle}};
    for (const auto& press : presses) {
      QTest::keyClick(QApplication::focusWidget(), press.key, press.modifiers);
      Deliver();
      EXPECT_EQ(ReadingState, press.state) << "after " << QKeySequence(press.key | press.modifiers).toString().toStdString();
      EXPECT_TRUE(p.keyboard->hasFocus()) << "the keyboard went to " << FocusName();
      front->UpdateButtons();
    }
    ASSERT_EQ(bridge_.spoken.size(), spokenBefore + 2);
    EXPECT_EQ(bridge_.spoken.back(), "davanti");
    if (p.opener) {
      EXPECT_TRUE(p.keyboard->parentWidget()->isVisible()) << "the panel closed";
      p.opener->click();
    }
  }
}

// Tab and Shift+Tab from an open panel go round the tool bar and the panel, never into a
// document window; Shift+Tab from the panel's first control goes to the button it hangs from.
TEST_F(MainWindowTest, TabFromAnOpenPanelStaysOnTheToolBar) {
  TPri& pri = Window();
  pri.activateWindow();
  QApplication::setActiveWindow(&pri);
  ASSERT_TRUE(PumpUntil([&] { return pri.isActiveWindow(); }));
  for (int i = 0; i < 2; ++i) pri.estolibero1Click();
  Deliver();
  const struct {
    const char* what;
    QToolButton* opener;
    TAntiPan* panel;
    QWidget* first;
    QWidget* last;
  } panels[] = {{"speed", pri.BitBtn3, pri.ImpoVoce, pri.tb_vel, pri.BitBtn1},
                {"volume", pri.BitBtn4, pri.ImpoVol, pri.tb_master, pri.BitBtn5}};
  for (const auto& p : panels) {
    for (const bool forward : {true, false}) {
      SCOPED_TRACE(std::string(p.what) + (forward ? ", Tab from its last control" : ", Shift+Tab from its first"));
      if (!p.panel->isVisible()) p.opener->click();
      ASSERT_TRUE(PumpUntil([&] { return p.first->hasFocus(); }));
      if (forward) p.last->setFocus(Qt::TabFocusReason);
      ASSERT_TRUE(PumpUntil([&] { return (forward ? p.last : p.first)->hasFocus(); }));
      for (int tab = 1; tab <= 12; ++tab) {
        QTest::keyClick(QApplication::focusWidget(), forward ? Qt::Key_Tab : Qt::Key_Backtab,
                        forward ? Qt::NoModifier : Qt::ShiftModifier);
        Deliver();
        QWidget* now = QApplication::focusWidget();
        ASSERT_TRUE(now && (pri.Miopan1->isAncestorOf(now) || p.panel->isAncestorOf(now)))
            << "Tab number " << tab << " went to " << FocusName();
        if (!forward && tab == 1) {
          EXPECT_EQ(now, p.opener) << "Shift+Tab went to " << FocusName();
        }
      }
    }
  }
}

TEST_F(MainWindowTest, VolumeServerThatDoesNotAnswerLeavesTheBarsWhereTheyAre) {
  TPri& pri = Window();
  pri.tb_master->setValue(33);
  pri.tb_wave->setValue(44);
  mixer_.master_works = false;
  mixer_.own_playback_works = false;
  pri.BitBtn4->click();
  ASSERT_TRUE(pri.ImpoVol->isVisible());
  EXPECT_EQ(pri.tb_master->value(), 33);
  EXPECT_EQ(pri.tb_wave->value(), 44);
  pri.tb_master->setValue(0);
  pri.tb_wave->setValue(0);
  EXPECT_TRUE(dialogs_.Calls().empty());
}

TEST_F(MainWindowTest, LogoStaysCentred) {
  TPri& pri = Window();
  for (QSize size : {QSize(900, 600), QSize(1201, 803)}) {
    pri.resize(size);
    Deliver();
    const QWidget* client = pri.MdiArea()->viewport();
    const QRect logo = pri.Image2->geometry();
    ASSERT_FALSE(logo.isEmpty());
    EXPECT_EQ(logo.left(), (client->width() - logo.width()) / 2);
    EXPECT_EQ(logo.top(), (client->height() - logo.height()) / 2);
  }
}

TEST_F(MainWindowTest, ExitClosesTheMainWindow) {
  TPri& pri = Window();
  bool finalised = false;
  services_.finaliseSpeech = [&] { finalised = true; };
  pri.Esci1->trigger();
  Deliver();
  EXPECT_FALSE(pri.isVisible());
  EXPECT_TRUE(finalised);
}

// The wave bar against a private PulseAudio daemon, with a stream of this process playing.
TEST_F(MainWindowTest, WaveBarAtTheTopSetsBothChannelsOfTheProgramsPlaybackToFull) {
  platform::SetMixerSystem(nullptr);
  orvane::testing::TestSoundServer server;
  std::string why;
  if (!server.Start(why)) GTEST_SKIP() << "no private PulseAudio daemon: " << why;
  orvane::testing::TonePlayer tone(orvane::testing::TestSoundServer::kSink, 440);
  ASSERT_TRUE(tone.Playing());
  TPri& pri = Window();
  pri.tb_wave->setValue(60);
  int left = -1, right = -1;
  ASSERT_TRUE(platform::Mixer().GetOwnPlaybackVolume(left, right));
  EXPECT_EQ(left, 26214);
  EXPECT_EQ(right, 26214);
  pri.tb_wave->setValue(0);
  ASSERT_TRUE(platform::Mixer().GetOwnPlaybackVolume(left, right));
  EXPECT_EQ(left, 65535);
  EXPECT_EQ(right, 65535);
  pri.BitBtn4->click();
  EXPECT_EQ(pri.tb_wave->value(), 0);
}

}  // namespace
}  // namespace orvane
