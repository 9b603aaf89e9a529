// The file-manager host and the extension together, as built: registration through the
// library's export, then orvane-open-with on files, starting a stand-in "orvane" that
// records the argument vector it was given.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "platform/files/Files.h"
#include "platform/loader/Loader.h"
#include "platform/plugin-objects/ModuleExports.h"
#include "platform/shell/Shell.h"
#include "plugins/common/HandOver.h"
#include "plugins/common/tests/support/FakeProgram.h"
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

TEST(OpenWith, ReportsAnUnusableExtensionInOneLine) {
  testing::FakeProgramFolder root;
  platform::RegistryStore store;
  const std::string clsid = kClsidContextMenu.ToString();
  const struct {
    std::string library;  // empty: not registered at all
    std::string says;
  } cases[] = {
      {"", "not registered"},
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
