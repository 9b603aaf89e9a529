/*
 * Tests the plug-in registration functions with test plug-in libraries and a registry kept in a
 * per-test folder. Each case installs a library variant into the program folder through
 * PluginTestFolder. It then calls a check, register, unregister or start-up function and reads the
 * registry back. It also compares the export call counts the libraries record under HKCU, and asks
 * the dynamic loader whether the file stayed mapped. Start-up cases call LoadSettings before
 * RegisterPluginsAtStart, because that rule needs loaded settings.
 */
#include "app/services/PluginRegistration.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/Settings.h"
#include "common/AppPaths.h"
#include "app/services/tests/support/PluginTestFolder.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/registry/RegistryStore.h"

namespace orvane {
namespace {

using platform::Hive;
using platform::RegistryStore;
using platform::RegistryValue;

// One plug-in as the tests drive it.
struct Plugin {
  // The library build that Install copies into the program folder under linuxFile.
  const char* variant;  // the stand-in that plays it
  const char* linuxFile;
  // Must equal the library's own kind, because Calls reads the count under that subkey.
  const char* kind;     // the stand-in's name for itself in its call counts
  std::function<bool()> isRegistered;
  std::function<bool()> doRegister;
  std::function<bool()> doUnregister;
};

const Plugin kShell{"shell", "libOrvane3.so", "shell", IsShellExtensionRegistered, RegisterShellExtension,
                    UnregisterShellExtension};
const Plugin kOutlook{"outlook", "libOVForOutlook.so", "outlook", IsOutlookAddinRegistered, RegisterOutlookAddin,
                      UnregisterOutlookAddin};
// The program never removes the band itself; the test does, through the band's export.
const Plugin kBand{"band", "libOVForIEBand.so", "band", IsIEBandRegistered, RegisterIEBand,
                   [] { return CallRegistrationExport(kIEBandLibrary, kUnregisterExport); }};
// Lets each test run the same steps over the three plug-ins, one after another in the same folder.
const Plugin kAllPlugins[] = {kShell, kOutlook, kBand};

// The setting that keeps each plug-in registered.
const char* SettingOf(const Plugin& p) {
  // Any kind other than shell or outlook falls through to the band's setting.
  const std::string kind = p.kind;
  return kind == "shell" ? "AttivaShell" : kind == "outlook" ? "AttivaOvForOutlook" : "AttivaOvForIE";
}

class PluginRegistrationTest : public ::testing::Test {
 protected:
  // Whether the file is still mapped into the process.
  bool Loaded(const std::string& file) {
    // RTLD_NOLOAD maps nothing new: it returns a handle only when the file is already mapped. The
    // extra reference it takes is dropped at once, so the check changes nothing.
    void* h = ::dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!h) return false;
    ::dlclose(h);
    return true;
  }

  testing::PluginTestFolder folder_;
};

// Both exports must be called exactly once each, and the library must be unmapped after each call.
TEST_F(PluginRegistrationTest, RegisterThenUnregisterRoundTripsForEachPlugin) {
  for (const Plugin& p : kAllPlugins) {
    SCOPED_TRACE(p.linuxFile);
    folder_.Install(p.variant, p.linuxFile);
    EXPECT_FALSE(p.isRegistered());
    EXPECT_TRUE(p.doRegister());
    EXPECT_TRUE(p.isRegistered());
    // CallRegistrationExport frees the library as its Library object leaves scope, so the file
    // must no longer be mapped here.
    EXPECT_FALSE(Loaded(folder_.Exe() + p.linuxFile));
    EXPECT_TRUE(p.doUnregister());
    EXPECT_FALSE(p.isRegistered());
    EXPECT_EQ(folder_.Calls(p.kind, kRegisterExport), 1);
    EXPECT_EQ(folder_.Calls(p.kind, kUnregisterExport), 1);
  }
}

// The checks match keys and value names whatever their letter case and leading separator. An empty
// or DWORD default value does not count, and neither does another value name or the add-in's key
// under HKCU instead of HKLM.
TEST_F(PluginRegistrationTest, EntrySpellingsNameTheSameKey) {
  struct Case {
    Hive hive;
    const char* key;
    const char* name;
    RegistryValue value;
    bool shell;
    bool registered;
  };
  const Case cases[] = {
      {Hive::ClassesRoot, "*\\shellex\\ContextMenuHandlers\\Orvane3", "", RegistryValue::String("{x}"), true, true},
      {Hive::ClassesRoot, "\\*\\SHELLEX\\contextmenuhandlers\\orvane3", "", RegistryValue::String("{x}"), true, true},
      {Hive::ClassesRoot, "*\\shellex\\ContextMenuHandlers\\Orvane3", "", RegistryValue::String(""), true, false},
      {Hive::ClassesRoot, "*\\shellex\\ContextMenuHandlers\\Orvane3", "", RegistryValue::Dword(1), true, false},
      {Hive::ClassesRoot, "*\\shellex\\ContextMenuHandlers\\Orvane3", "Other", RegistryValue::String("x"), true,
       false},
      {Hive::LocalMachine, "Software\\Microsoft\\Office\\Outlook\\Addins\\OVForOutlook.OrvaneOutlook",
       "friendlyname", RegistryValue::String("Orvane"), false, true},
      {Hive::LocalMachine, "\\SOFTWARE\\Microsoft\\Office\\Outlook\\Addins\\OVForOutlook.OrvaneOutlook",
       "FriendlyName", RegistryValue::String("Orvane"), false, true},
      {Hive::CurrentUser, "Software\\Microsoft\\Office\\Outlook\\Addins\\OVForOutlook.OrvaneOutlook",
       "FriendlyName", RegistryValue::String("Orvane"), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    RegistryStore writer(folder_.Registry());
    ASSERT_TRUE(writer.WriteValue(c.hive, c.key, c.name, c.value));
    EXPECT_EQ(c.shell ? IsShellExtensionRegistered() : IsOutlookAddinRegistered(), c.registered);
    // The other plug-in's check stays false, so one plug-in's entry is never taken for the
    // other's.
    EXPECT_FALSE(c.shell ? IsOutlookAddinRegistered() : IsShellExtensionRegistered());
    // Removing the key keeps one case's entry from making the next case pass.
    writer.DeleteKey(c.hive, c.key);
  }
}

// Covers a missing library, one without the exports, and one that answers 1. Each gives false for
// both exports, is not left mapped, and shows no dialog.
TEST_F(PluginRegistrationTest, BadLibrariesAnswerFalseAndAreNotKeptLoaded) {
  struct Case {
    const char* variant;  // nullptr: no library at all
    const char* what;
  };
  platform::ScriptedDialogs dialogs;
  platform::DialogsOverride use(dialogs);
  for (const Case& c : {Case{nullptr, "missing"}, Case{"noexport", "without exports"}, Case{"failing", "answers 1"}}) {
    SCOPED_TRACE(c.what);
    // Each case starts with no file; the nullptr case keeps it that way.
    std::filesystem::remove(folder_.Exe() + "libOrvane3.so");
    if (c.variant) folder_.Install(c.variant, "libOrvane3.so");
    EXPECT_FALSE(RegisterShellExtension());
    EXPECT_FALSE(UnregisterShellExtension());
    EXPECT_FALSE(Loaded(folder_.Exe() + "libOrvane3.so"));
  }
  // The failing one did write its entry: only its answer tells that it failed.
  EXPECT_EQ(folder_.Calls("shell", kRegisterExport), 1);
  // A failure stays silent: not one dialog was asked for.
  EXPECT_TRUE(dialogs.Calls().empty());
}

// ExeFolder names an empty folder while the working folder holds a working library. A register
// count of 0 proves the working folder was never searched.
TEST_F(PluginRegistrationTest, LibraryIsTakenFromTheProgramFolderOnly) {
  // A library of the right name in the working folder is never used.
  folder_.Install("shell", "libOrvane3.so");
  const std::string cwd = std::filesystem::current_path();
  std::filesystem::current_path(folder_.Exe());
  ExeFolder = folder_.Root() + "empty/";
  EXPECT_FALSE(RegisterShellExtension());
  std::filesystem::current_path(cwd);
  EXPECT_EQ(folder_.Calls("shell", kRegisterExport), 0);
}

// The start-up rule, with the settings loaded from the store as a start loads them.
TEST(PluginRegistrationStartTest, RegistersOnlyWhatIsOnAndMissing) {
  struct Case {
    const char* setting;  // "1" on, "0" off
    bool registeredBefore;
    int registerCalls;
    bool registeredAfter;
  };
  const Case cases[] = {
      {"1", false, 1, true},   // on and the key removed: registered again
      {"1", true, 0, true},    // on and there: left alone
      {"0", false, 0, false},  // off: nothing is touched ...
      {"0", true, 0, true},    // ... not even an entry that is there
  };
  for (const Plugin& p : kAllPlugins) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(p.linuxFile) + " setting " + c.setting + (c.registeredBefore ? " registered" : ""));
      testing::PluginTestFolder folder;
      folder.Install(p.variant, p.linuxFile);
      if (c.registeredBefore) {
        ASSERT_TRUE(p.doRegister());
      }
      // Subtracting the calls made while registering beforehand leaves only the start-up's own
      // calls to compare.
      const int before = folder.Calls(p.kind, kRegisterExport);
      ASSERT_TRUE(folder.Store().WriteString(Hive::CurrentUser, kSettingsKey, SettingOf(p), c.setting));
      LoadSettings();
      RegisterPluginsAtStart();
      EXPECT_EQ(folder.Calls(p.kind, kRegisterExport) - before, c.registerCalls);
      EXPECT_EQ(p.isRegistered(), c.registeredAfter);
      // The start-up never unregisters, even when a setting is off.
      EXPECT_EQ(folder.Calls(p.kind, kUnregisterExport), 0);
    }
  }
}

// The three settings are on when nothing is stored, as the assertions check. With no libraries
// installed, the start still returns, registers nothing and shows no dialog.
TEST_F(PluginRegistrationTest, StartGoesOnWithoutThePluginLibraries) {
  platform::ScriptedDialogs dialogs;
  platform::DialogsOverride use(dialogs);
  LoadSettings();
  ASSERT_TRUE(AttivaShell);
  ASSERT_TRUE(AttivaOvForOutlook);
  ASSERT_TRUE(AttivaOvForIE);
  RegisterPluginsAtStart();
  EXPECT_FALSE(IsShellExtensionRegistered());
  EXPECT_FALSE(IsOutlookAddinRegistered());
  EXPECT_FALSE(IsIEBandRegistered());
  EXPECT_TRUE(dialogs.Calls().empty());
}

// The band itself: a first start registers it where the browser host looks for its bands.
TEST_F(PluginRegistrationTest, FirstStartRegistersTheRealBandForTheBrowserHost) {
  // The band library built with the program is used here, not a test variant. The toolbar list
  // must then hold exactly its class id, and the class key must name the library's full path.
  std::filesystem::copy_file(REAL_BAND_LIBRARY, folder_.Exe() + "libOVForIEBand.so");
  LoadSettings();
  ASSERT_FALSE(IsIEBandRegistered());
  RegisterPluginsAtStart();
  EXPECT_TRUE(IsIEBandRegistered());
  RegistryStore host(folder_.Registry());
  EXPECT_EQ(host.ValueNames(Hive::LocalMachine, "SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar"),
            std::vector<std::string>{"{A3844118-4BB0-4B77-ACAF-AADCEFF65112}"});
  EXPECT_EQ(host.ReadValue(Hive::ClassesRoot, "CLSID\\{A3844118-4BB0-4B77-ACAF-AADCEFF65112}\\InProcServer32", ""),
            RegistryValue::String(folder_.Exe() + "libOVForIEBand.so"));
}

// A save renames a new hive file into place, so a changed inode shows the file was written. A
// missing entry, another folder or a DWORD is rewritten; the folder itself, without its trailing
// '/', is left untouched.
TEST_F(PluginRegistrationTest, StartWritesTheAppPathsEntryOnlyWhenMissingOrDifferent) {
  const std::string folder = folder_.Exe().substr(0, folder_.Exe().size() - 1);
  const std::string hive = folder_.Store().HiveFile(Hive::LocalMachine);
  const struct {
    std::optional<RegistryValue> before;
    bool rewritten;
  } cases[] = {
      {std::nullopt, true},
      {RegistryValue::String("/opt/elsewhere"), true},
      {RegistryValue::Dword(1), true},
      {RegistryValue::String(folder), false},
  };
  for (const auto& c : cases) {
    RegistryStore& store = folder_.Store();
    store.DeleteKey(Hive::LocalMachine, kAppPathsKey);
    if (c.before) {
      ASSERT_TRUE(store.WriteValue(Hive::LocalMachine, kAppPathsKey, kAppPathsValue, *c.before));
    }
    // Writing an unrelated value makes the hive file exist, so stat succeeds even when the entry
    // is missing.
    store.WriteString(Hive::LocalMachine, "Software\\Other", "x", "y");  // the hive file exists
    struct stat st {};
    ASSERT_EQ(::stat(hive.c_str(), &st), 0);
    const ino_t inode = st.st_ino;
    LoadSettings();
    RegisterPluginsAtStart();
    ASSERT_EQ(::stat(hive.c_str(), &st), 0);
    EXPECT_EQ(st.st_ino != inode, c.rewritten);  // every save renames a new file into place
    const auto after = RegistryStore(folder_.Registry()).ReadValue(Hive::LocalMachine, kAppPathsKey, "path");
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(*after, RegistryValue::String(folder));
  }
}

TEST_F(PluginRegistrationTest, BrowserBandStateIsWhatTheHostReads) {
  // The order true, false, true also checks that showing again overwrites both values that hiding
  // wrote.
  for (const bool show : {true, false, true}) {
    ASSERT_TRUE(ShowIEBand(show));
    // A new store on the same folder reads the files as the browser host would, not the writer's
    // copy in memory.
    RegistryStore host(folder_.Registry());
    EXPECT_EQ(host.ReadValue(Hive::CurrentUser, kBrowserBandKey, "Visible"),
              RegistryValue::String(show ? "1" : "0"));
    EXPECT_EQ(host.ReadValue(Hive::CurrentUser, kBrowserBandKey, "Width"),
              RegistryValue::Dword(show ? kBrowserBandWidth : 0));
  }
}

// The store refuses a folder with mode 0777, so both writes fail and ShowIEBand must answer false.
TEST_F(PluginRegistrationTest, BrowserBandAnswersFalseWhenTheRegistryCannotBeWritten) {
  // A registry folder that others may write to is never written.
  const std::string shared = folder_.Root() + "shared/";
  std::filesystem::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
  RegistryStore store(shared);
  UseSettingsStore(&store);
  EXPECT_FALSE(ShowIEBand(true));
  // The folder's store is put back so that later steps use it again.
  UseSettingsStore(&folder_.Store());
}

}  // namespace
}  // namespace orvane
