/*
 * Tests the context-menu extension object directly, without loading the library. The fixture gives
 * each TContextMenu a registry store kept under a temporary folder and records program starts in a
 * RecordingShell. Selections reach Initialize as drop lists through a Selection data object. Other
 * tests check the drop-list reader, the quoting of the Exec word in desktop entries, and
 * registration. Registration writes registry keys plus desktop files under a redirected
 * XDG_DATA_HOME, and unregistering removes them again.
 */
#include "plugins/contextmenu/ContextM.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/shell/RecordingShell.h"
#include "platform/shell/tests/support/TempFolder.h"
#include "plugins/common/HandOver.h"
#include "plugins/contextmenu/DesktopEntries.h"
#include "plugins/contextmenu/DropList.h"

namespace orvane::plugins {
namespace {

using platform::ComPtr;
using platform::E_FAIL;
using platform::E_INVALIDARG;
using platform::Hive;
using platform::RecordingShell;
using platform::S_OK;
using platform::testing::ReadWholeFile;
using platform::testing::TempFolder;
using platform::testing::WriteWholeFile;

// A data object whose status is checked first, so a failing GetData can be imitated before any
// format check.
class Selection final : public platform::ObjectBase<IDataObject> {
 public:
  Selection(std::string block, HRESULT status = S_OK) : block_(std::move(block)), status_(status) {}
  HRESULT GetData(std::uint32_t format, std::string* block) override {
    // A failing status is answered as is and leaves *block untouched.
    if (platform::Failed(status_)) return status_;
    if (format != CF_HDROP) return DV_E_FORMATETC;
    *block = block_;
    return S_OK;
  }

 private:
  std::string block_;
  HRESULT status_;
};

// Records each inserted item as "position:text:id", along with the positions given pictures, so a
// single vector comparison checks the whole menu.
class RecordingMenu final : public ShellMenu {
 public:
  bool InsertItem(std::uint32_t position, const std::string& text, std::uint32_t id) override {
    items.push_back(std::to_string(position) + ":" + text + ":" + std::to_string(id));
    return true;
  }
  bool SetItemPictures(std::uint32_t position, const Picture* unchecked, const Picture* checked) override {
    pictured.push_back(position);
    // Holds only for the latest call, which is enough because at most one item is added.
    bothStates = unchecked && checked;
    return true;
  }
  std::vector<std::string> items;
  std::vector<std::uint32_t> pictured;
  bool bothStates = false;
};

class ContextMenuTest : public ::testing::Test {
 protected:
  // Each test gets a new object pointed at the fixture's store, so App Paths values written by a
  // test reach InvokeCommand.
  ComPtr<IShellExtInit> MakeMenu() {
    ComPtr<IShellExtInit> init = platform::MakeObject<TContextMenu, IShellExtInit>();
    Self(init)->store = &store;
    return init;
  }
  // The cast is valid only for objects made by MakeMenu, whose IShellExtInit is a TContextMenu.
  static TContextMenu* Self(const ComPtr<IShellExtInit>& init) { return static_cast<TContextMenu*>(init.Get()); }
  HRESULT InitializeWith(const ComPtr<IShellExtInit>& init, const std::vector<std::string>& names) {
    ComPtr<IDataObject> data = platform::MakeObject<Selection, IDataObject>(MakeDropList(names));
    return init->Initialize(nullptr, data.Get(), nullptr);
  }
  std::string Existing(const std::string& name) {
    WriteWholeFile(folder.File(name), "text");
    return folder.File(name);
  }

  TempFolder folder;
  // The store keeps its data under the temporary folder, so nothing written here touches a real
  // registry.
  platform::RegistryStore store{folder.Path() + "/registry/"};
  RecordingShell shell;
};

TEST_F(ContextMenuTest, InitializeKeepsTheFirstHundredNamesTheDropListGives) {
  std::vector<std::string> names;
  for (int i = 0; i < 150; ++i) names.push_back("/data/file" + std::to_string(i) + ".txt");
  // This name alone is skipped, so of the first hundred names 99 remain, and FileNames[3] holds
  // names[4].
  names[3] = "/" + std::string(TContextMenu::kMaxName, 'x');  // too long to be given: skipped
  const struct {
    std::vector<std::string> names;
    HRESULT status;
    std::uint32_t kept;
  } cases[] = {
      {names, S_OK, 99},
      {{names[0], names[1]}, S_OK, 2},
      {{names[3]}, S_OK, 0},
      {{}, E_FAIL, 0},
  };
  for (const auto& c : cases) {
    ComPtr<IShellExtInit> init = MakeMenu();
    // The size printed with a failure tells which case went wrong.
    EXPECT_EQ(InitializeWith(init, c.names), c.status) << c.names.size();
    EXPECT_EQ(Self(init)->FileCount, c.kept);
    ASSERT_EQ(Self(init)->FileNames.size(), c.kept);
    if (c.kept == 99) {
      EXPECT_EQ(Self(init)->FileNames[2], names[2]);
      EXPECT_EQ(Self(init)->FileNames[3], names[4]);
      // The last name kept is names[99]; names 100 to 149 are never read, even though one of the
      // first hundred was skipped.
      EXPECT_EQ(Self(init)->FileNames.back(), names[99]);
    }
  }
}

TEST_F(ContextMenuTest, InitializeAnswersTheDataObjectsFailure) {
  ComPtr<IShellExtInit> init = MakeMenu();
  // A null data object is refused with E_INVALIDARG before anything is read.
  EXPECT_EQ(init->Initialize(nullptr, nullptr, nullptr), E_INVALIDARG);
  ComPtr<IDataObject> failing = platform::MakeObject<Selection, IDataObject>("", DV_E_FORMATETC);
  EXPECT_EQ(init->Initialize(nullptr, failing.Get(), nullptr), DV_E_FORMATETC);
  // A second Initialize starts from nothing.
  ASSERT_EQ(InitializeWith(init, {"/a"}), S_OK);
  // A failing second Initialize clears the names kept by the first one, so FileCount is back to 0.
  EXPECT_EQ(init->Initialize(nullptr, failing.Get(), nullptr), DV_E_FORMATETC);
  EXPECT_EQ(Self(init)->FileCount, 0u);
}

TEST_F(ContextMenuTest, QueryContextMenuAddsTheItemOnlyToTheNormalOrExploreMenu) {
  const struct {
    std::uint32_t flags;
    bool added;
  } cases[] = {{CMF_NORMAL, true},   {CMF_DEFAULTONLY, false}, {CMF_VERBSONLY, false}, {CMF_EXPLORE, true},
               {CMF_DEFAULTONLY | CMF_EXPLORE, true}, {8, false}, {0x10, true}, {0x100, true}};
  for (const auto& c : cases) {
    ComPtr<IShellExtInit> init = MakeMenu();
    RecordingMenu menu;
    // Position 3 and first id 40 must come back unchanged in the recorded item, "3:Leggi con
    // Orvane:40".
    const HRESULT used = init.As<IContextMenu>()->QueryContextMenu(&menu, 3, 40, 50, c.flags);
    // The status carries the number of ids used: 1 when the item was added, otherwise 0.
    EXPECT_EQ(used, c.added ? 1 : 0) << c.flags;
    EXPECT_EQ(menu.items, c.added ? std::vector<std::string>{"3:Leggi con Orvane:40"} : std::vector<std::string>{})
        << c.flags;
    EXPECT_EQ(menu.pictured, c.added ? std::vector<std::uint32_t>{3} : std::vector<std::uint32_t>{});
    EXPECT_EQ(menu.bothStates, c.added);
  }
}

TEST_F(ContextMenuTest, InvokeCommandStartsTheProgramForEachFileStillThere) {
  const std::string a = Existing("a.txt"), c = Existing("c c.doc"), gone = folder.File("b.txt");
  // The next name holds a slash, so its first part "q\" " has to exist as a folder.
  std::filesystem::create_directory(folder.File("q\" "));
  const std::string quoted = Existing("q\" /cdl \"y.txt");
  // The program's folder holds the program; the other folders do not.
  const std::string program = folder.File("Orvane");
  std::filesystem::create_directories(program);
  // The script is made executable, while plain/orvane below is not, so only this folder counts as
  // holding the program.
  WriteWholeFile(program + "/orvane", "#!/bin/sh\n");
  ASSERT_EQ(::chmod((program + "/orvane").c_str(), 0755), 0);
  std::filesystem::create_directories(folder.File("plain"));
  WriteWholeFile(folder.File("plain/orvane"), "not a program");
  const struct {
    std::optional<std::string> programFolder;
    std::uintptr_t verb;
    std::vector<std::string> files;
    HRESULT status;
    std::string program;
    std::vector<std::string> started;
  } cases[] = {
      {program, 0, {a, gone, c}, S_OK, program + "/orvane", {a, c}},
      {std::nullopt, 0, {a, gone, c}, S_OK, "orvane", {a, c}},
      {program + "/", 0, {quoted}, S_OK, program + "/orvane", {quoted}},
      {program, 1, {a}, S_OK, "", {}},
      {program, 2, {a}, E_INVALIDARG, "", {}},
      {program, 0x10000, {a}, E_FAIL, "", {}},
      {program, 0, {gone}, S_OK, "", {}},
      {program, 0, {}, E_INVALIDARG, "", {}},
      {folder.File("gone"), 0, {a}, kProgramNotFound, "", {}},
      {folder.File("plain"), 0, {a, c}, kProgramNotFound, "", {}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.programFolder.value_or("(none)") + " " + std::to_string(k.verb) + " " +
                 std::to_string(k.files.size()));
    if (k.programFolder) store.WriteString(Hive::LocalMachine, kAppPathsKey, kAppPathsValue, *k.programFolder);
    else store.DeleteKey(Hive::LocalMachine, kAppPathsKey);
    ComPtr<IShellExtInit> init = MakeMenu();
    // The status is not checked here, because the empty-selection case fails to initialize on
    // purpose.
    InitializeWith(init, k.files);
    // The shell keeps its calls across cases, so only the calls added by this case are compared.
    const std::size_t before = shell.Calls().size();
    EXPECT_EQ(init.As<IContextMenu>()->InvokeCommand(CommandInfo{k.verb}), k.status);
    ASSERT_EQ(shell.Calls().size() - before, k.started.size());
    for (std::size_t i = 0; i < k.started.size(); ++i) {
      EXPECT_EQ(shell.Calls()[before + i].target, k.program);
      EXPECT_EQ(shell.Calls()[before + i].args, std::vector<std::string>{k.started[i]});
    }
  }
}

TEST_F(ContextMenuTest, GetCommandStringCopiesTheHelpTextIntoTheBuffer) {
  ComPtr<IContextMenu> menu = MakeMenu().As<IContextMenu>();
  const std::string help = GetMessageText(61);
  const struct {
    std::uintptr_t id;
    std::uint32_t kind;
    std::uint32_t size;
    HRESULT status;
    std::string copied;  // what the buffer holds afterwards
  } cases[] = {
      {0, GCS_HELPTEXTA, 10, S_OK, help.substr(0, 9)},
      {0, GCS_HELPTEXTA, 1, S_OK, ""},
      {0, GCS_HELPTEXTA, 200, S_OK, help},
      {0, GCS_VERBA, 200, S_OK, "untouched"},
      {1, GCS_HELPTEXTA, 200, E_INVALIDARG, "untouched"},
  };
  for (const auto& c : cases) {
    char buffer[256];
    // The bytes past "untouched" are '#', so the check below that the copy ends in a zero cannot
    // pass by chance.
    std::fill(std::begin(buffer), std::end(buffer), '#');
    std::strcpy(buffer, "untouched");
    EXPECT_EQ(menu->GetCommandString(c.id, c.kind, nullptr, buffer, c.size), c.status);
    EXPECT_EQ(std::string(buffer), c.copied) << c.size;
    if (c.copied != "untouched") {
      EXPECT_EQ(buffer[c.copied.size()], '\0');
    }
  }
  EXPECT_EQ(help, "Permette di leggere il file selezionato con Orvane");
}

TEST(DropList, ReadsOnlyWhatTheBlockHolds) {
  const struct {
    std::string block;
    std::vector<std::string> names;
  } cases[] = {
      {MakeDropList({"/a", "/b c"}), {"/a", "/b c"}},
      {std::string("/a\0/b\0\0/c\0\0", 11), {"/a", "/b"}},
      {std::string("/a\0/b", 5), {"/a", "/b"}},  // no end mark: the block's end ends it
      {std::string("\0/a\0\0", 5), {}},
      {"", {}},
      {MakeDropList({"\xff\xfe", std::string("/x\0y", 4), ""}), {"\xff\xfe", "/x"}},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(DropListCount(c.block), c.names.size());
    for (std::uint32_t i = 0; i < c.names.size(); ++i) {
      char buffer[16];
      EXPECT_EQ(DragQueryFile(c.block, i, buffer, sizeof buffer), c.names[i].size());
      EXPECT_EQ(std::string(buffer), c.names[i]);
    }
    char buffer[16];
    // An index equal to the count is out of range and gives 0.
    EXPECT_EQ(DragQueryFile(c.block, static_cast<std::uint32_t>(c.names.size()), buffer, sizeof buffer), 0u);
  }
  char small[3];
  // "/abc" needs five bytes with its zero, so a three-byte buffer gets nothing and the call gives
  // 0.
  EXPECT_EQ(DragQueryFile(MakeDropList({"/abc"}), 0, small, sizeof small), 0u);
  EXPECT_EQ(DragQueryFile(MakeDropList({"/ab"}), 0, nullptr, 10), 0u);
}

TEST(DesktopExecWord, QuotesAndEscapesAsDesktopEntriesRead) {
  const struct {
    std::string path, word;
  } cases[] = {
      {"/opt/orvane/orvane-open-with", "/opt/orvane/orvane-open-with"},
      {"/opt/my apps/orvane-open-with", "\"/opt/my apps/orvane-open-with\""},
      {"/opt/a$b/x", "\"/opt/a\\\\$b/x\""},
      {"/opt/a\"b/x", "\"/opt/a\\\\\"b/x\""},
      {"/opt/a\\b/x", "\"/opt/a\\\\\\\\b/x\""},
      {"/opt/a`b/x", "\"/opt/a\\\\`b/x\""},
      {"/opt/a\nb/x", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DesktopExecWord(c.path), c.word) << c.path;
}

class RegistrationTest : public ContextMenuTest {
 protected:
  void SetUp() override {
    // XDG_DATA_HOME is pointed into the temporary folder so the desktop files land under
    // folder/data; an unset or empty value is restored by unsetting it.
    const char* old = std::getenv("XDG_DATA_HOME");
    savedData = old ? old : "";
    ::setenv("XDG_DATA_HOME", folder.File("data").c_str(), 1);
  }
  void TearDown() override {
    if (savedData.empty()) ::unsetenv("XDG_DATA_HOME");
    else ::setenv("XDG_DATA_HOME", savedData.c_str(), 1);
  }
  std::string savedData;
  const std::string clsid = kClsidContextMenu.ToString();
};

TEST_F(RegistrationTest, RegisterTwiceThenUnregisterLeavesNothingBehind) {
  const std::string library = "/opt/my apps/libOrvane3.so";
  ASSERT_TRUE(TContextMenuFactory::UpdateRegistry(store, true, library));
  // Registering twice must leave one set of keys, which the single handler subkey checked below
  // shows.
  ASSERT_TRUE(TContextMenuFactory::UpdateRegistry(store, true, library));
  // A second store reading the same folder shows what was actually saved, not only what the first
  // store holds in memory.
  platform::RegistryStore reader(folder.Path() + "/registry/");
  EXPECT_EQ(reader.ReadValue(Hive::ClassesRoot, kContextMenuHandlerKey, "")->text, clsid);
  EXPECT_EQ(reader.ReadValue(Hive::ClassesRoot, "CLSID\\" + clsid, "")->text, "Orvane - Shell Extension");
  EXPECT_EQ(reader.ReadValue(Hive::ClassesRoot, "CLSID\\" + clsid + "\\InProcServer32", "")->text, library);
  EXPECT_EQ(reader.ReadValue(Hive::ClassesRoot, "CLSID\\" + clsid + "\\InProcServer32", "ThreadingModel")->text,
            "Apartment");
  EXPECT_EQ(reader.ReadValue(Hive::LocalMachine, kApprovedKey, clsid)->text, "Orvane - Shell Extension");
  EXPECT_EQ(reader.SubKeyNames(Hive::ClassesRoot, "*\\shellex\\ContextMenuHandlers").size(), 1u);

  const std::string entry = ReadWholeFile(folder.File("data/applications/orvane-open-with.desktop"));
  const std::string menu = ReadWholeFile(folder.File("data/kio/servicemenus/orvane-open-with.desktop"));
  for (const std::string* text : {&entry, &menu}) {
    EXPECT_NE(text->find("Name=Leggi con Orvane\n"), std::string::npos);
    // The library's folder gives the host's path, and it is quoted because the path holds a space.
    EXPECT_NE(text->find("Exec=\"/opt/my apps/orvane-open-with\" %F\n"), std::string::npos) << *text;
  }
  EXPECT_NE(entry.find("Type=Application\n"), std::string::npos);
  EXPECT_NE(menu.find("Actions=orvaneRead;\n"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat(folder.File("data/kio/servicemenus/orvane-open-with.desktop").c_str(), &st), 0);
  // The service-menu file has to be executable for its user; the check reads the owner's execute
  // bit.
  EXPECT_TRUE(st.st_mode & S_IXUSR);

  // A foreign approved entry is written to check that unregistering removes only this class's own
  // value.
  store.WriteString(Hive::LocalMachine, kApprovedKey, "{00000000-0000-0000-0000-000000000001}", "another");
  ASSERT_TRUE(TContextMenuFactory::UpdateRegistry(store, false, library));
  // The reader loaded its data before unregistering, so it must reload to see the removals.
  reader.Reload();
  EXPECT_FALSE(reader.KeyExists(Hive::ClassesRoot, kContextMenuHandlerKey));
  EXPECT_FALSE(reader.ValueExists(Hive::LocalMachine, kApprovedKey, clsid));
  EXPECT_TRUE(reader.ValueExists(Hive::LocalMachine, kApprovedKey, "{00000000-0000-0000-0000-000000000001}"));
  EXPECT_FALSE(reader.KeyExists(Hive::ClassesRoot, "CLSID\\" + clsid));
  EXPECT_FALSE(std::filesystem::exists(folder.File("data/applications/orvane-open-with.desktop")));
  EXPECT_FALSE(std::filesystem::exists(folder.File("data/kio/servicemenus/orvane-open-with.desktop")));
  // Unregistering what is not registered does not fail.
  EXPECT_TRUE(TContextMenuFactory::UpdateRegistry(store, false, library));
}

}  // namespace
}  // namespace orvane::plugins
