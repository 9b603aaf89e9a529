// The mail host and the add-in library as built: the add-in registers itself through
// its export, the host finds it through the registry, and its button hands the
// selected mail to a stand-in "orvane" that records what it was given, or to the real
// program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QToolButton>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>

#include <sys/wait.h>

#include "platform/dialogs/tests/support/GuiTestApp.h"
#include "platform/files/Files.h"
#include "platform/loader/Loader.h"
#include "platform/plugin-objects/ModuleExports.h"
#include "plugins/common/HandOver.h"
#include "plugins/common/tests/support/FakeProgram.h"
#include "plugins/common/tests/support/RealProgram.h"
#include "plugins/outlook/host/MailHost.h"

namespace orvane::plugins {
namespace {

using platform::Hive;
using platform::testing::WriteWholeFile;

const char* kAccented =
    "From: Anna <anna@example.it>\r\nTo: bruno@example.it\r\nSubject: Caff\xc3\xa8\r\nMIME-Version: 1.0\r\n"
    "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
    "Perch\xc3\xa9 non leggi ad alta voce? Citt\xc3\xa0 e virt\xc3\xb9.\r\n";
const char* kQuotedPrintable =
    "From: carla@example.it\r\nTo: bruno@example.it\r\nSubject: Riunione\r\nMIME-Version: 1.0\r\n"
    "Content-Type: text/plain; charset=ISO-8859-1\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
    "La riunione =E8 luned=EC alle dieci, in una sala che sta =\r\nal piano terra.\r\n";
// Header lines longer than the short lines of a body wrapped wider still.
const char* kWrapped =
    "From: Anna Maria Rossi <anna.maria.rossi@example.it>\r\nTo: bruno.bianchi@example.it\r\n"
    "Subject: la gita a Perugia con gli amici\r\n\r\n"
    "Caro Bruno, ti scrivo per dirti che la gita a Perugia di domenica e confermata\r\n"
    "e che partiamo alle otto dalla stazione con il treno regionale delle otto\r\n"
    "e un quarto, come avevamo detto al telefono la settimana scorsa. Ciao!\r\n";

platform::HRESULT CallExport(const char* name) { return testing::CallPluginExport("libOVForOutlook.so", name); }

TEST(MailHost, TheAddinsButtonHandsTheSelectedMailToTheProgram) {
  platform::testing::EnsureApplication();
  testing::FakeProgramFolder root;
  std::filesystem::create_directories(root.File("mails"));
  WriteWholeFile(root.File("mails/a.eml"), kAccented);
  WriteWholeFile(root.File("mails/b.eml"), kQuotedPrintable);
  ASSERT_EQ(CallExport(platform::kRegisterServerExport), platform::S_OK);
  platform::RegistryStore store;
  store.WriteString(Hive::LocalMachine, kAppPathsKey, kAppPathsValue, root.ProgramFolder());

  const struct {
    int row;
    std::string expectedText;  // code page 1252, as the program reads it
  } cases[] = {
      {1, "La riunione \xe8 luned\xec alle dieci, in una sala che sta al piano terra."},
      {0, "Perch\xe9 non leggi ad alta voce? Citt\xe0 e virt\xf9."},
  };
  MailHost host(root.File("mails"));
  ExplorerObject* explorer = host.OpenExplorer();
  std::ostringstream errors;
  ASSERT_EQ(host.LoadAddins(store, errors), 1) << errors.str();
  EXPECT_EQ(errors.str(), "");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    explorer->Select({cases[i].row});
    ASSERT_TRUE(explorer->Standard()->Press("Leggi con Orvane"));
    const auto starts = root.Starts(i + 1);
    ASSERT_EQ(starts.size(), i + 1);
    // Files are numbered from 1; the program deletes them, the stand-in does not.
    const std::string file = root.TempFolder() + "/ov4out" + std::to_string(i + 1) + ".txt";
    const auto start = std::find_if(starts.begin(), starts.end(), [&](const auto& s) { return s.args[0] == file; });
    ASSERT_NE(start, starts.end());
    EXPECT_EQ(start->args, (std::vector<std::string>{file, "/cdl"}));
    EXPECT_NE(start->firstFile.find(cases[i].expectedText + "\r\n"), std::string::npos) << start->firstFile;
    EXPECT_EQ(start->firstFile.rfind("Da:\t", 0), 0u);
  }
  host.UnloadAddins();
  ASSERT_EQ(CallExport(platform::kUnregisterServerExport), platform::S_OK);
}

// A key press as the window system delivers it: to the widget with the keyboard.
void Press(Qt::Key key) {
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(focus, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(QApplication::focusWidget(), &release);
  QApplication::processEvents();
}

// One mail in a folder window that has the keyboard, the add-in's button on its bar.
class MailHostKeyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::testing::EnsureApplication();
    std::filesystem::create_directories(root.File("mails"));
    WriteWholeFile(root.File("mails/a.eml"), kAccented);
    ASSERT_EQ(CallExport(platform::kRegisterServerExport), platform::S_OK);
    platform::RegistryStore store;
    store.WriteString(Hive::LocalMachine, kAppPathsKey, kAppPathsValue, root.ProgramFolder());
    host.emplace(root.File("mails"));
    explorer = host->OpenExplorer();
    std::ostringstream errors;
    ASSERT_EQ(host->LoadAddins(store, errors), 1) << errors.str();
    QWidget* window = explorer->Window();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    for (int i = 0; i < 100 && !window->isActiveWindow(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(window->isActiveWindow());
  }
  void TearDown() override {
    if (host) host->UnloadAddins();
    host.reset();
    EXPECT_EQ(CallExport(platform::kUnregisterServerExport), platform::S_OK);
  }
  static bool OnTheButton() {
    auto* button = qobject_cast<QToolButton*>(QApplication::focusWidget());
    return button && button->text() == QStringLiteral("Leggi con Orvane");
  }

  testing::FakeProgramFolder root;
  std::optional<MailHost> host;
  ExplorerObject* explorer = nullptr;
};

TEST_F(MailHostKeyboard, TheAddinsButtonIsReachedByTabAndPressedByEnter) {
  explorer->Select({0});
  explorer->List()->setFocus(Qt::OtherFocusReason);
  for (int i = 0; i < 8 && !OnTheButton(); ++i) Press(Qt::Key_Tab);
  ASSERT_TRUE(OnTheButton()) << "Tab never reached the button; the keyboard is on "
                             << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
  EXPECT_TRUE(root.Starts(0).empty());
  Press(Qt::Key_Return);
  const auto starts = root.Starts(1);
  ASSERT_EQ(starts.size(), 1u) << "Enter did not press the button";
  EXPECT_EQ(starts[0].args.back(), "/cdl");
}

// With one mail the arrows have nowhere to go: the list selects the mail itself as it gets
// the keyboard, by Tab or as its window comes forward, so the button has a mail to hand over.
TEST_F(MailHostKeyboard, TheListSelectsItsMailWhenItGetsTheKeyboard) {
  QListWidget* list = explorer->List();
  // From the bar's button, where nothing is selected, Tab takes the keyboard to the list.
  for (int i = 0; i < 8 && !OnTheButton(); ++i) Press(Qt::Key_Tab);
  ASSERT_TRUE(OnTheButton());
  list->clearSelection();
  for (int i = 0; i < 8 && QApplication::focusWidget() != list; ++i) Press(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), list);
  Press(Qt::Key_Down);
  ASSERT_EQ(list->selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(list->selectionModel()->selectedRows().front().row(), 0);
  ASSERT_TRUE(explorer->Standard()->Press("Leggi con Orvane"));
  EXPECT_EQ(root.Starts(1).size(), 1u) << "the button found no mail selected";
}

// --help is answered on standard output, without a display and without opening a window.
TEST(MailHost, HelpPrintsTheUsage) {
  const std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 '") +
                              MAIL_HOST_PROGRAM + "' --help 2>/dev/null";
  FILE* out = ::popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string said;
  char buffer[512];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) said.append(buffer, n);
  const int status = ::pclose(out);
  EXPECT_EQ(said.rfind("usage: orvane-mail-host FOLDER\n", 0), 0u) << said;
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(MailHost, TheRealProgramReadsTheSelectedMailDeletesItAndEnds) {
  platform::testing::EnsureApplication();
  testing::RealProgramFolder root;
  std::filesystem::create_directories(root.File("mails"));
  WriteWholeFile(root.File("mails/a.eml"), kAccented);
  WriteWholeFile(root.File("mails/b.eml"), kQuotedPrintable);
  WriteWholeFile(root.File("mails/c.eml"), kWrapped);
  ASSERT_EQ(CallExport(platform::kRegisterServerExport), platform::S_OK);
  platform::RegistryStore store;

  const struct {
    int row;
    std::vector<std::string> read;  // UTF-8; each header line is a paragraph of its own
  } cases[] = {
      {0,
       {"Da:\tAnna <anna@example.it>", "A:\tbruno@example.it", "Oggetto:\tCaff\u00e8",
        "Perch\u00e9 non leggi ad alta voce? Citt\u00e0 e virt\u00f9."}},
      {1,
       {"Da:\tcarla@example.it", "A:\tbruno@example.it", "Oggetto:\tRiunione",
        "La riunione \u00e8 luned\u00ec alle dieci, in una sala che sta al piano terra."}},
      {2,
       {"Da:\tAnna Maria Rossi <anna.maria.rossi@example.it>", "A:\tbruno.bianchi@example.it",
        "Oggetto:\tla gita a Perugia con gli amici",
        "Caro Bruno, ti scrivo per dirti che la gita a Perugia di domenica e confermata e che partiamo alle otto "
        "dalla stazione con il treno regionale delle otto e un quarto, come avevamo detto al telefono la settimana "
        "scorsa. Ciao!"}},
  };
  MailHost host(root.File("mails"));
  ExplorerObject* explorer = host.OpenExplorer();
  std::ostringstream errors;
  ASSERT_EQ(host.LoadAddins(store, errors), 1) << errors.str();
  std::set<int> seen;  // the programs of the cases before
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // The program claims the program folder for its own at each start: the wrapper's
    // folder is put back before each hand-over.
    platform::RegistryStore claimed;
    claimed.WriteString(Hive::LocalMachine, kAppPathsKey, kAppPathsValue, root.ProgramFolder());
    explorer->Select({cases[i].row});
    ASSERT_TRUE(explorer->Standard()->Press("Leggi con Orvane"));
    // One program at a time: each ends by itself after its reading.
    const auto runs = root.WaitForEnds(i + 1);
    ASSERT_EQ(runs.size(), i + 1);
    // The program deleted the file before, so its name is free again.
    const std::string file = root.TempFolder() + "/ov4out1.txt";
    const auto run = std::find_if(runs.begin(), runs.end(), [&](const auto& r) { return !seen.count(r.pid); });
    ASSERT_NE(run, runs.end());
    seen.insert(run->pid);
    EXPECT_EQ(run->args, (std::vector<std::string>{file, "/cdl"}));
    EXPECT_EQ(run->status, 0) << run->log;
    EXPECT_TRUE(run->readingEnded) << run->log;
    EXPECT_EQ(testing::TextParagraphs(run->read), cases[i].read) << run->log;
    EXPECT_FALSE(std::filesystem::exists(file)) << "the program deletes the handed-over file";
  }
  host.UnloadAddins();
  ASSERT_EQ(CallExport(platform::kUnregisterServerExport), platform::S_OK);
}

TEST(MailHost, AnAddinThatCannotBeLoadedIsReportedInOneLineAndSkipped) {
  platform::testing::EnsureApplication();
  testing::FakeProgramFolder root;
  ASSERT_EQ(CallExport(platform::kRegisterServerExport), platform::S_OK);
  platform::RegistryStore store;
  const std::string broken = std::string(kOutlookAddinsKey) + "\\Broken.Addin";
  store.WriteDword(Hive::LocalMachine, broken, "LoadBehavior", 3);
  store.WriteString(Hive::ClassesRoot, "Broken.Addin\\CLSID", "", "{11111111-2222-3333-4444-555555555555}");
  store.WriteString(Hive::ClassesRoot, "CLSID\\{11111111-2222-3333-4444-555555555555}\\InProcServer32", "",
                    root.File("libMissing.so"));
  store.WriteDword(Hive::LocalMachine, std::string(kOutlookAddinsKey) + "\\Off.Addin", "LoadBehavior", 2);
  MailHost host(root.File("mails"));
  host.OpenExplorer();
  std::ostringstream errors;
  EXPECT_EQ(host.LoadAddins(store, errors), 1);
  const std::string said = errors.str();
  EXPECT_NE(said.find("Broken.Addin"), std::string::npos) << said;
  EXPECT_NE(said.find("cannot load"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_EQ(host.Explorers().front()->Standard()->Buttons().size(), 1u);
  host.UnloadAddins();
}

}  // namespace
}  // namespace orvane::plugins
