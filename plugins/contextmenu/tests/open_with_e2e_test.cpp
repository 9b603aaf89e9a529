// The file-manager host and the extension together, as built: registration through the
// library's export, then orvane-open-with on files, starting a stand-in "orvane" that
// records the argument vector it was given, or the real program.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "platform/files/Files.h"
#include "platform/loader/Loader.h"
#include "platform/plugin-objects/ModuleExports.h"
#include "platform/shell/Shell.h"
#include "plugins/common/HandOver.h"
#include "plugins/common/tests/support/FakeProgram.h"
#include "plugins/common/tests/support/RealProgram.h"
#include "plugins/contextmenu/OpenWithHost.h"
#include "plugins/contextmenu/ShellInterfaces.h"

namespace orvane::plugins {
namespace {

using platform::Hive;
using platform::testing::ReadWholeFile;
using platform::testing::WriteWholeFile;

platform::HRESULT CallExport(const char* name) { return testing::CallPluginExport("libOrvane3.so", name); }

TEST(OpenWith, StartsTheProgramOncePerExistingFileWithItsNameAsTheOnlyArgument) {
  testing::FakeProgramFolder root;
  ASSERT_EQ(CallExport(platform::kRegisterServerExport), platform::S_OK);
  platform::RegistryStore store;
  store.WriteString(Hive::LocalMachine, kAppPathsKey, kAppPathsValue, root.ProgramFolder());
  const std::string a = root.File("files/a.txt"), b = root.File("files/b \"x\" /cdl.doc");
  const std::string odd = root.File("files/\xe8\xff.txt"), gone = root.File("files/gone.txt");
  std::filesystem::create_directory(root.File("files/b \"x\" "));
  for (const auto& f : {a, b, odd}) WriteWholeFile(f, "testo");
  // The desktop's entry names this host.
  EXPECT_NE(ReadWholeFile(root.File("data/applications/orvane-open-with.desktop"))
                .find(platform::ExeFolderPath() + "orvane-open-with %F"),
            std::string::npos);

  // A relative name is taken against the host's working folder.
  std::filesystem::current_path(root.Root());
  const int rc = platform::StartAndWait(platform::ExeFolderPath() + "orvane-open-with",
                                        {a, gone, "files/b \"x\" /cdl.doc", odd}, 60000);
  EXPECT_EQ(rc, 0);
  std::vector<std::vector<std::string>> started;
  for (const auto& s : root.Starts(3)) started.push_back(s.args);
  std::vector<std::vector<std::string>> expected{{a}, {std::filesystem::current_path().string() + "/files/b \"x\" /cdl.doc"}, {odd}};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(started, expected);

  ASSERT_EQ(CallExport(platform::kUnregisterServerExport), platform::S_OK);
  store.Reload();
  EXPECT_FALSE(store.KeyExists(Hive::ClassesRoot, kContextMenuHandlerKey));
  EXPECT_FALSE(std::filesystem::exists(root.File("data/applications/orvane-open-with.desktop")));
}

TEST(OpenWith, WithoutTheProgramFolderInTheRegistryTheProgramIsFoundOnThePath) {
  testing::FakeProgramFolder root;
  ASSERT_EQ(CallExport(platform::kRegisterServerExport), platform::S_OK);
  platform::RegistryStore store;
  ASSERT_FALSE(store.KeyExists(Hive::LocalMachine, kAppPathsKey));
  const char* path = std::getenv("PATH");
  root.Set("PATH", root.ProgramFolder() + ":" + (path ? path : "/usr/bin:/bin"));
  const std::string a = root.File("files/a.txt");
  WriteWholeFile(a, "testo");
  EXPECT_EQ(platform::StartAndWait(platform::ExeFolderPath() + "orvane-open-with", {a}, 60000), 0);
  const auto starts = root.Starts(1);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].args, std::vector<std::string>{a});
  ASSERT_EQ(CallExport(platform::kUnregisterServerExport), platform::S_OK);
}

// A program folder that does not hold the program is told as the band and the add-in
// tell a missing program (message 226), and nothing is started.
TEST(OpenWith, AProgramFolderWithoutTheProgramIsReportedAndStartsNothing) {
  testing::FakeProgramFolder root;
  ASSERT_EQ(CallExport(platform::kRegisterServerExport), platform::S_OK);
  root.Set("DISPLAY", "");
  root.Set("WAYLAND_DISPLAY", "");
  const std::string a = root.File("files/a.txt");
  WriteWholeFile(a, "testo");
  std::filesystem::create_directory(root.File("plain"));
  WriteWholeFile(root.File("plain/orvane"), "#!/bin/sh\n");  // not executable
  platform::RegistryStore store;
  for (const std::string& folder : {root.File("files"), root.File("gone"), root.File("plain")}) {
    SCOPED_TRACE(folder);
    store.WriteString(Hive::LocalMachine, kAppPathsKey, kAppPathsValue, folder);
    std::ostringstream errors;
    EXPECT_EQ(OpenWith(store, {a}, errors), kProgramMissingExit);
    EXPECT_EQ(errors.str().rfind("Impossibile trovare Orvane.\n", 0), 0u) << errors.str();
    EXPECT_EQ(platform::StartAndWait(platform::ExeFolderPath() + "orvane-open-with", {a}, 60000),
              kProgramMissingExit);
  }
  EXPECT_TRUE(std::filesystem::is_empty(root.File("starts")));
  ASSERT_EQ(CallExport(platform::kUnregisterServerExport), platform::S_OK);
}

// The committed Word document of the converters' tests, and its text in UTF-8.
std::string WordFixture() {
  return (std::filesystem::path(__FILE__).parent_path() /
          "../../../app/documents/converters/tests/fixtures/word_italiano.doc")
      .lexically_normal()
      .string();
}

TEST(OpenWith, TheRealProgramReadsEachFileInAProgramOfItsOwn) {
  testing::RealProgramFolder root;
  ASSERT_EQ(CallExport(platform::kRegisterServerExport), platform::S_OK);
  platform::RegistryStore store;
  store.WriteString(Hive::LocalMachine, kAppPathsKey, kAppPathsValue, root.ProgramFolder());
  // The second name is not UTF-8 (Latin-1, from an old archive): its bytes travel unchanged.
  const std::string a = root.File("files/a.txt"), b = root.File("files/b \xe8.doc");
  WriteWholeFile(a, "Primo paragrafo del file a.\r\n\r\nSecondo paragrafo, l'ultimo.\r\n");
  std::filesystem::copy_file(WordFixture(), b);

  ASSERT_EQ(platform::StartAndWait(platform::ExeFolderPath() + "orvane-open-with", {a, b}, 60000), 0);
  // A file opened from the menu is read, then the program waits for its user: the test
  // ends it with SIGTERM once its reading has ended, which the program takes as a quit
  // through its normal end.
  auto runs = root.WaitForRuns(2, [](const auto& run) { return run.readingEnded || run.status; });
  ASSERT_EQ(runs.size(), 2u);
  for (const auto& run : runs) {
    ASSERT_GT(run.pid, 0) << run.log;
    EXPECT_TRUE(run.readingEnded) << run.log;
    ::kill(run.pid, SIGTERM);
  }
  runs = root.WaitForEnds(2);
  const struct {
    std::string file;
    std::vector<std::string> read;
  } expected[] = {
      {a, {"Primo paragrafo del file a.", "Secondo paragrafo, l'ultimo."}},
      {b,
       {"Perch\u00e9 la citt\u00e0 \u00e8 pi\u00f9 bella d\u2019estate?",
        "\u201cGi\u00e0\u201d, disse Niccol\u00f2 \u2013 costa 15 \u20ac.", "\u00c8 cos\u00ec: \u2018s\u00ec\u2019 o no."}},
  };
  ASSERT_EQ(runs.size(), std::size(expected));
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(expected[i].file);
    EXPECT_EQ(runs[i].args, std::vector<std::string>{expected[i].file});
    EXPECT_EQ(runs[i].status, 0) << runs[i].log;
    EXPECT_EQ(testing::TextParagraphs(runs[i].read), expected[i].read) << runs[i].log;
  }
  ASSERT_EQ(CallExport(platform::kUnregisterServerExport), platform::S_OK);
}

TEST(OpenWith, ReportsAnUnusableExtensionInOneLine) {
  testing::FakeProgramFolder root;
  platform::RegistryStore store;
  const std::string clsid = kClsidContextMenu.ToString();
  const struct {
    std::string library;  // empty: not registered at all
    std::string says;
  } cases[] = {
      {"", "non \u00E8 registrata"},
      {root.File("libOrvane3.so"), "cannot load"},
      {"/lib/x86_64-linux-gnu/libm.so.6", "does not export DllGetClassObject"},
  };
  for (const auto& c : cases) {
    store.DeleteKey(Hive::ClassesRoot, "CLSID\\" + clsid);
    store.DeleteKey(Hive::ClassesRoot, kContextMenuHandlerKey);
    if (!c.library.empty()) {
      store.WriteString(Hive::ClassesRoot, kContextMenuHandlerKey, "", clsid);
      store.WriteString(Hive::ClassesRoot, "CLSID\\" + clsid + "\\InProcServer32", "", c.library);
    }
    std::ostringstream errors;
    EXPECT_EQ(OpenWith(store, {"/etc/hostname"}, errors), 1);
    const std::string said = errors.str();
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
}

}  // namespace
}  // namespace orvane::plugins
