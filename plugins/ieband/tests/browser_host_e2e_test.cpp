// The browser host with the real band library and a real page, offscreen: the band is
// found through the registry, docked above the page, and its button hands the page to
// a stand-in "orvane" that records how it was started and what it was given, or to the
// real program.
#include "plugins/ieband/host/BrowserHostWindow.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QToolButton>

#include <filesystem>

#include "platform/files/Files.h"
#include "platform/loader/Loader.h"
#include "platform/plugin-objects/ModuleExports.h"
#include "platform/registry/RegistryStore.h"
#include "plugins/common/HandOver.h"
#include "plugins/common/tests/support/RealProgram.h"
#include "plugins/ieband/BandForm.h"
#include "plugins/ieband/tests/support/BandTestSupport.h"

namespace orvane::plugins {
namespace {

using platform::Hive;
using platform::RegistryStore;
using platform::testing::ReadWholeFile;
using platform::testing::WriteWholeFile;


constexpr const char* kToolbarKey = "SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar";

// Records its arguments one a line and a copy of the file it was given; the record of
// the arguments appears last, whole.
constexpr const char* kFakeProgram = R"SH(#!/bin/sh
here="$(dirname "$0")"
cp "$1" "$here/handed.txt"
printf '%s\n' "$@" > "$here/args.part"
mv "$here/args.part" "$here/args.txt"
)SH";

// Each test gets its own registry and TMPDIR through machine, a fake program that the App Paths
// entry points to, and the band library registered into that private registry; SetUp must finish
// before any BrowserHostWindow is made, since the host finds the band only through these entries.
class BrowserHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every later step writes into the private registry and temporary folder, so the test stops
    // here if either could not be made.
    ASSERT_TRUE(machine.Ok());
    programFolder = machine.TempPath() + "/program";
    pages = machine.TempPath() + "/pages";
    std::filesystem::create_directories(programFolder);
    std::filesystem::create_directories(pages);
    WriteWholeFile(programFolder + "/orvane", kFakeProgram);
    // Mode 0755 makes the script executable; without it the hand-over would have nothing it could
    // start.
    chmod((programFolder + "/orvane").c_str(), 0755);
    RegistryStore store;
    // The App Paths value names programFolder, so the button starts the fake orvane there and not
    // an installed program.
    store.WriteString(Hive::LocalMachine, kAppPathsKey, kAppPathsValue, programFolder);
    store.WriteString(Hive::CurrentUser, "Software\\Brenwick\\Orvane", "FormattazioneAutomatica", "0");
    // The band registers itself, as its installer has it do.
    const std::string library = platform::ExeFolderPath() + "libOVForIEBand.so";
    platform::LibraryHandle handle = platform::LoadLibraryFile(library);
    ASSERT_NE(handle, nullptr) << library;
    auto registerServer = reinterpret_cast<platform::DllRegisterServerFn>(
        platform::ResolveEntry(handle, platform::kRegisterServerExport));
    ASSERT_NE(registerServer, nullptr);
    // Registration has to succeed so that the host, made later in each test, finds the band in the
    // private registry; the handle is freed right after, so the host loads the library on its own.
    ASSERT_EQ(registerServer(), platform::S_OK);
    platform::FreeLibrary(handle);
  }

  // Writes three frame files a, b and c and a frameset page that loads them left to right; the
  // page's name has a space, so navigation is tried with such a path.
  std::string ThreeFramePage() {
    for (const char* letter : {"a", "b", "c"})
      WriteWholeFile(pages + "/" + letter + ".html",
                     std::string("<html><body><p>Testo della cornice ") + letter + "</p></body></html>");
    const std::string page = pages + "/tre cornici.html";
    WriteWholeFile(page,
                   "<html><head><title>Tre cornici</title></head><frameset cols=\"33%,33%,*\">"
                   "<frame src=\"a.html\"><frame src=\"b.html\"><frame src=\"c.html\"></frameset></html>");
    return page;
  }

  // Null when no TBandForm was docked under the band area.
  static TBandForm* Strip(const BrowserHostWindow& window) { return window.BandArea()->findChild<TBandForm*>(); }

  testing::PrivateMachine machine;
  std::string programFolder;
  std::string pages;
};

TEST_F(BrowserHostTest, TheButtonHandsTheThreeFramesToTheProgram) {
  BrowserHostWindow window;
  // An empty list means the host reported no band it failed to make.
  EXPECT_TRUE(window.DockBands().empty());
  TBandForm* strip = Strip(window);
  ASSERT_NE(strip, nullptr);
  window.Navigate(ThreeFramePage());
  window.show();
  ASSERT_TRUE(testing::PumpUntil([&] { return window.Loaded(); }));
  // The frames load after the page itself, so the test waits separately until the strip counts all
  // three.
  ASSERT_TRUE(testing::PumpUntil([&] { return strip->CountFrames() == 3; }));
  EXPECT_TRUE(strip->isVisible());

  strip->SpeedButton1->click();
  const std::string args = programFolder + "/args.txt";
  // The script writes args.part and only then renames it to args.txt, so once args.txt exists its
  // contents are complete.
  ASSERT_TRUE(testing::PumpUntil([&] { return std::filesystem::exists(args); }));
  const std::string file = machine.TempPath() + "/ov4ie1.txt";
  // printf writes one argument per line, so the expected text is the handed file's path, then the
  // switch "/cdi".
  EXPECT_EQ(ReadWholeFile(args), file + "\n/cdi\n");
  // The frames arrive in page order, each one's text preceded by CRLF, with a final CRLF.
  EXPECT_EQ(ReadWholeFile(programFolder + "/handed.txt"),
            "\r\nTesto della cornice a\r\nTesto della cornice b\r\nTesto della cornice c\r\n");
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  // The fake program only copies the file, so it is still there; the check is that only its owner
  // may read and write it (0600).
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Runs without the fixture: RealProgramFolder supplies the setting, and the band is registered
// through CallPluginExport before the App Paths entry is pointed at the real program's folder.
TEST(BrowserHost, TheRealProgramReadsTheThreeFramesInOrderDeletesTheFileAndEnds) {
  testing::RealProgramFolder root;
  ASSERT_EQ(testing::CallPluginExport("libOVForIEBand.so", platform::kRegisterServerExport), platform::S_OK);
  RegistryStore store;
  store.WriteString(Hive::LocalMachine, kAppPathsKey, kAppPathsValue, root.ProgramFolder());
  const std::pair<const char*, const char*> frames[] = {
      {"a", "Il primo riquadro parla della citt\xc3\xa0."},
      {"b", "Nel secondo si legge di un perch\xc3\xa9 lontano."},
      {"c", "Infine il terzo chiude la pagina."},
  };
  for (const auto& [name, text] : frames)
    WriteWholeFile(root.File(std::string("files/") + name + ".html"),
                   std::string("<html><body><p>") + text + "</p></body></html>");
  const std::string page = root.File("files/tre.html");
  WriteWholeFile(page, "<html><frameset cols=\"33%,33%,*\"><frame src=\"a.html\"><frame src=\"b.html\">"
                       "<frame src=\"c.html\"></frameset></html>");

  BrowserHostWindow window;
  EXPECT_TRUE(window.DockBands().empty());
  TBandForm* strip = window.BandArea()->findChild<TBandForm*>();
  ASSERT_NE(strip, nullptr);
  window.Navigate(page);
  window.show();
  ASSERT_TRUE(testing::PumpUntil([&] { return window.Loaded(); }));
  ASSERT_TRUE(testing::PumpUntil([&] { return strip->CountFrames() == 3; }));
  strip->SpeedButton1->click();

  // Waits until one run of the real program has ended; each run carries its arguments, exit
  // status, log and the text it read.
  const auto runs = root.WaitForEnds(1);
  ASSERT_EQ(runs.size(), 1u);
  const std::string file = root.TempFolder() + "/ov4ie1.txt";
  EXPECT_EQ(runs[0].args, (std::vector<std::string>{file, "/cdi"}));
  EXPECT_EQ(runs[0].status, 0) << runs[0].log;
  EXPECT_TRUE(runs[0].readingEnded) << runs[0].log;
  // The pages hold UTF-8 byte escapes and the expectation uses universal-character escapes for the
  // same letters, so the text has to reach the program undamaged and in frame order.
  EXPECT_EQ(testing::TextParagraphs(runs[0].read),
            (std::vector<std::string>{"Il primo riquadro parla della citt\u00e0.",
                                      "Nel secondo si legge di un perch\u00e9 lontano.",
                                      "Infine il terzo chiude la pagina."}))
      << runs[0].log;
  // Unlike the fake program, the real one removes the handed-over file.
  EXPECT_FALSE(std::filesystem::exists(file)) << "the program deletes the handed-over file";
}

TEST_F(BrowserHostTest, TheStripIsShownAndSizedAsTheProgramKeepsIt) {
  struct Case {
    const char* visible;  // nullptr: not set
    std::uint32_t width;
    bool shown;
    int stripWidth;
  };
  // Unset: shown at kClientWidth. Visible "1" with Width 220: shown at 220. Visible "0": hidden,
  // and the strip keeps kClientWidth.
  const Case cases[] = {
      {nullptr, 0, true, TBandForm::kClientWidth},
      {"1", 220, true, 220},
      {"0", 0, false, TBandForm::kClientWidth},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.visible ? c.visible : "unset");
    RegistryStore store;
    // All cases share one private registry, so each starts by removing what the previous case
    // wrote.
    store.DeleteKey(Hive::CurrentUser, kBandVisibilityKey);
    if (c.visible) {
      store.WriteString(Hive::CurrentUser, kBandVisibilityKey, "Visible", c.visible);
      store.WriteDword(Hive::CurrentUser, kBandVisibilityKey, "Width", c.width);
    }
    BrowserHostWindow window;
    ASSERT_TRUE(window.DockBands().empty());
    window.show();
    TBandForm* strip = Strip(window);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->isVisible(), c.shown);
    EXPECT_EQ(window.BandArea()->isVisible(), c.shown);
    EXPECT_EQ(strip->width(), c.stripWidth);
    // The band is told whether it is shown, and tells the site it has the focus then.
    EXPECT_EQ(window.Site()->FocusedBand() != nullptr, c.shown);
  }
}

// Three bad entries sit beside the real band: a library file that does not exist, a library
// lacking the exports, and a value name that is no class id; each has to give one report while the
// real band still docks.
TEST_F(BrowserHostTest, BandsThatCannotBeMadeAreReportedAndTheOthersDocked) {
  RegistryStore store;
  const std::string missing = "{00000000-0000-0000-0000-0000000000AA}";
  const std::string exportless = "{00000000-0000-0000-0000-0000000000BB}";
  store.WriteString(Hive::LocalMachine, kToolbarKey, missing, "");
  store.WriteString(Hive::LocalMachine, kToolbarKey, exportless, "");
  store.WriteString(Hive::LocalMachine, kToolbarKey, "not an id", "");
  // libNone.so is never written into pages, so this path names no file.
  store.WriteString(Hive::ClassesRoot, "CLSID\\" + missing + "\\InProcServer32", "", pages + "/libNone.so");
  // A real library without the exports: the loader's own.
  store.WriteString(Hive::ClassesRoot, "CLSID\\" + exportless + "\\InProcServer32", "",
                    platform::ExeFolderPath() + "libOrvaneBrowser.so");
  BrowserHostWindow window;
  const std::vector<std::string> problems = window.DockBands();
  ASSERT_EQ(problems.size(), 3u);
  // Each report has to fit on one line.
  for (const std::string& line : problems) EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  EXPECT_NE(Strip(window), nullptr);
}

}  // namespace
}  // namespace orvane::plugins
