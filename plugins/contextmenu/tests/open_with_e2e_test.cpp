// The file-manager host and the extension together, as built: registration through the
// library's export, then orvane-open-with on files, starting a stand-in "orvane" that
// records the argument vector it was given.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/files/Files.h"
#include "platform/loader/Loader.h"
#include "platform/plugin-objects/ModuleExports.h"
#include "platform/shell/Shell.h"
#include "platform/shell/tests/support/TempFolder.h"
#include "plugins/common/HandOver.h"
#include "plugins/contextmenu/OpenWithHost.h"
#include "plugins/contextmenu/ShellInterfaces.h"

namespace orvane::plugins {
namespace {

using platform::Hive;
using platform::testing::ReadWholeFile;
using platform::testing::TempFolder;
using platform::testing::WriteWholeFile;

class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old, had_ = true;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (had_) ::setenv(name_, saved_.c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::string saved_;
  bool had_ = false;
};

class OpenWithTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root.Ok());
    std::filesystem::create_directories(root.File("program"));
    std::filesystem::create_directories(root.File("starts"));
    std::filesystem::create_directories(root.File("files"));
    // Each start leaves one file holding its arguments, each ended by a zero byte.
    const std::string fake = root.File("program/orvane");
    WriteWholeFile(fake, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"" + root.File("starts") +
                             "/start.$$.tmp\"\nmv \"" + root.File("starts") + "/start.$$.tmp\" \"" +
                             root.File("starts") + "/start.$$\"\n");
    ::chmod(fake.c_str(), 0755);
  }

  // The argument vectors of the starts, once count of them have been recorded.
  std::vector<std::vector<std::string>> Starts(std::size_t count) {
    std::vector<std::vector<std::string>> starts;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      starts.clear();
      for (const auto& entry : std::filesystem::directory_iterator(root.File("starts"))) {
        if (entry.path().extension() == ".tmp") continue;
        std::vector<std::string> args;
        std::istringstream in(ReadWholeFile(entry.path().string()));
        for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
        starts.push_back(args);
      }
      if (starts.size() >= count || std::chrono::steady_clock::now() > deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::sort(starts.begin(), starts.end());
    return starts;
  }

  platform::HRESULT CallExport(const char* name) {
    platform::Library library =
        platform::Library::Adopt(platform::LoadLibraryFile(platform::ExeFolderPath() + "libOrvane3.so"));
    const auto entry = library.Entry<platform::DllRegisterServerFn>(name);
    return entry ? entry() : platform::E_FAIL;
  }

  TempFolder root;
  ScopedVariable registry{"ORVANE_REGISTRY_DIR", root.File("registry")};
  ScopedVariable data{"XDG_DATA_HOME", root.File("data")};
};

TEST_F(OpenWithTest, StartsTheProgramOncePerExistingFileWithItsNameAsTheOnlyArgument) {
  ASSERT_EQ(CallExport(platform::kRegisterServerExport), platform::S_OK);
  platform::RegistryStore store;
  store.WriteString(Hive::LocalMachine, kAppPathsKey, kAppPathsValue, root.File("program"));
  const std::string a = root.File("files/a.txt"), b = root.File("files/b \"x\" /cdl.doc");
  const std::string odd = root.File("files/\xe8\xff.txt"), gone = root.File("files/gone.txt");
  std::filesystem::create_directory(root.File("files/b \"x\" "));
  for (const auto& f : {a, b, odd}) WriteWholeFile(f, "testo");
  // The desktop's entry names this host.
  EXPECT_NE(ReadWholeFile(root.File("data/applications/orvane-open-with.desktop")).find(platform::ExeFolderPath() +
                                                                                         "orvane-open-with %F"),
            std::string::npos);

  // A relative name is taken against the host's working folder.
  std::filesystem::current_path(root.Path());
  const std::string relativeB = std::filesystem::current_path().string() + "/files/b \"x\" /cdl.doc";
  const int rc = platform::StartAndWait(platform::ExeFolderPath() + "orvane-open-with",
                                        {a, gone, "files/b \"x\" /cdl.doc", odd}, 60000);
  EXPECT_EQ(rc, 0);
  std::vector<std::vector<std::string>> expected{{a}, {relativeB}, {odd}};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Starts(3), expected);
  EXPECT_EQ(relativeB, b);

  ASSERT_EQ(CallExport(platform::kUnregisterServerExport), platform::S_OK);
  store.Reload();
  EXPECT_FALSE(store.KeyExists(Hive::ClassesRoot, kContextMenuHandlerKey));
  EXPECT_FALSE(std::filesystem::exists(root.File("data/applications/orvane-open-with.desktop")));
}

TEST_F(OpenWithTest, ReportsAnUnusableExtensionInOneLine) {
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
