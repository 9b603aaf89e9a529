#include "platform/registry/RegistryStore.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/orvane-registry-test-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  void WriteFile(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
  }
  std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  std::string dir_;
};

const std::string kKey = "Software\\Brenwick\\Orvane";

TEST_F(RegistryTest, ValuesKeepTheirTypeAndBytesAcrossProcessesViews) {
  const std::string awkward = std::string("a=b%c\n[x]\\y/z\r\t\x01") + "\xE8\xFF" + "=";
  {
    RegistryStore store(dir_);
    ASSERT_TRUE(store.WriteString(Hive::CurrentUser, kKey, "TmpDir", "/tmp/orvanedr/"));
    ASSERT_TRUE(store.WriteDword(Hive::CurrentUser, kKey, "WaveFrequenza", 11025));
    ASSERT_TRUE(store.WriteDword(Hive::CurrentUser, kKey, "WaveInputDeviceID", 0xFFFFFFFFu));
    ASSERT_TRUE(store.WriteString(Hive::CurrentUser, kKey, "Empty", ""));
    ASSERT_TRUE(store.WriteString(Hive::CurrentUser, kKey, awkward, awkward));
    ASSERT_TRUE(store.WriteString(Hive::CurrentUser, kKey, "", "default value"));
    ASSERT_TRUE(store.WriteString(Hive::LocalMachine, "Software\\Other", "Path", "/opt/orvane/"));
  }
  RegistryStore store(dir_);
  EXPECT_EQ(store.ReadValue(Hive::CurrentUser, kKey, "TmpDir"), RegistryValue::String("/tmp/orvanedr/"));
  EXPECT_EQ(store.ReadValue(Hive::CurrentUser, kKey, "WaveFrequenza"), RegistryValue::Dword(11025));
  EXPECT_EQ(store.ReadValue(Hive::CurrentUser, kKey, "WaveInputDeviceID"), RegistryValue::Dword(0xFFFFFFFFu));
  EXPECT_EQ(store.ReadValue(Hive::CurrentUser, kKey, "Empty"), RegistryValue::String(""));
  EXPECT_EQ(store.ReadValue(Hive::CurrentUser, kKey, awkward), RegistryValue::String(awkward));
  EXPECT_EQ(store.ReadValue(Hive::CurrentUser, kKey, ""), RegistryValue::String("default value"));
  // Hives are separate stores.
  EXPECT_FALSE(store.ValueExists(Hive::CurrentUser, "Software\\Other", "Path"));
  EXPECT_FALSE(store.ValueExists(Hive::ClassesRoot, kKey, "TmpDir"));
  EXPECT_EQ(store.ReadValue(Hive::LocalMachine, "Software\\Other", "Path"), RegistryValue::String("/opt/orvane/"));
  // Rewriting a value with another type replaces the type too.
  ASSERT_TRUE(store.WriteString(Hive::CurrentUser, kKey, "WaveFrequenza", "22050"));
  RegistryStore again(dir_);
  EXPECT_EQ(again.ReadValue(Hive::CurrentUser, kKey, "WaveFrequenza"), RegistryValue::String("22050"));
}

TEST_F(RegistryTest, NamesAreComparedWithoutCaseAndKeepTheirFirstSpelling) {
  RegistryStore store(dir_);
  ASSERT_TRUE(store.WriteDword(Hive::CurrentUser, kKey, "IDE_MRUID", 3));
  ASSERT_TRUE(store.WriteDword(Hive::CurrentUser, "/SOFTWARE/brenwick/ORVANE/", "ide_mruid", 4));
  RegistryStore other(dir_);
  EXPECT_EQ(other.ReadValue(Hive::CurrentUser, "software\\BRENWICK\\orvane", "Ide_MruId"), RegistryValue::Dword(4));
  EXPECT_EQ(other.ValueNames(Hive::CurrentUser, kKey), std::vector<std::string>{"IDE_MRUID"});
  EXPECT_EQ(other.SubKeyNames(Hive::CurrentUser, "software"), std::vector<std::string>{"Brenwick"});
  EXPECT_TRUE(other.KeyExists(Hive::CurrentUser, "SOFTWARE\\BRENWICK"));
  EXPECT_TRUE(other.DeleteValue(Hive::CurrentUser, kKey, "ide_MRUID"));
  EXPECT_FALSE(other.DeleteValue(Hive::CurrentUser, kKey, "IDE_MRUID"));
  EXPECT_TRUE(RegistryStore(dir_).ValueNames(Hive::CurrentUser, kKey).empty());
}

TEST_F(RegistryTest, DeleteKeyRemovesTheWholeTreeOnly) {
  RegistryStore store(dir_);
  ASSERT_TRUE(store.WriteString(Hive::ClassesRoot, "CLSID\\{A}", "", "band"));
  ASSERT_TRUE(store.WriteString(Hive::ClassesRoot, "CLSID\\{A}\\InProcServer32", "", "/lib/x.so"));
  ASSERT_TRUE(store.CreateKey(Hive::ClassesRoot, "CLSID\\{A}\\Implemented Categories\\{C}"));
  ASSERT_TRUE(store.WriteString(Hive::ClassesRoot, "CLSID\\{B}", "", "other"));
  ASSERT_TRUE(store.WriteString(Hive::ClassesRoot, "CLSID", "kept", "yes"));

  EXPECT_TRUE(store.DeleteKey(Hive::ClassesRoot, "clsid\\{a}"));
  EXPECT_FALSE(store.DeleteKey(Hive::ClassesRoot, "CLSID\\{A}"));
  for (RegistryStore* view : {&store, new RegistryStore(dir_)}) {
    EXPECT_FALSE(view->KeyExists(Hive::ClassesRoot, "CLSID\\{A}"));
    EXPECT_FALSE(view->KeyExists(Hive::ClassesRoot, "CLSID\\{A}\\InProcServer32"));
    EXPECT_EQ(view->SubKeyNames(Hive::ClassesRoot, "CLSID"), std::vector<std::string>{"{B}"});
    EXPECT_EQ(view->ReadValue(Hive::ClassesRoot, "CLSID", "kept"), RegistryValue::String("yes"));
    if (view != &store) delete view;
  }
  // An empty key survives a round trip as a key.
  RegistryStore fresh(dir_);
  ASSERT_TRUE(fresh.CreateKey(Hive::ClassesRoot, "Empty\\Leaf"));
  EXPECT_TRUE(RegistryStore(dir_).KeyExists(Hive::ClassesRoot, "empty\\leaf"));
}

TEST_F(RegistryTest, CorruptOrUnreadableFileReadsAsEmptyAndCanBeWrittenAgain) {
  const std::string valid = "OrvaneRegistry 1\n[Software\\Brenwick\\Orvane]\ns TmpDir=%2Ftmp%2F\nd N=5\nend\n";
  ASSERT_NE(ParseHiveText(valid), nullptr);
  std::vector<std::string> corrupt = {
      "",
      "garbage\x01\x02\xFF",
      "OrvaneRegistry 1\n[Software\\Brenwick\\Orvane]\ns TmpDir=%2Ftmp%2F\n",          // no end line
      "OrvaneRegistry 1\n[Software\\Brenwick\\Orvane]\ns TmpDir=%2Ftmp%2F\nend",        // cut in the end line
      "OrvaneRegistry 2\n[Software\\Brenwick\\Orvane]\nd N=5\nend\n",                   // unknown version
      "OrvaneRegistry 1\n[Software\\Brenwick\\Orvane]\nd N=99999999999\nend\n",         // DWORD overflow
      "OrvaneRegistry 1\n[Software\\Brenwick\\Orvane]\nd N=-1\nend\n",
      "OrvaneRegistry 1\n[Software\\Brenwick\\Orvane]\ns X=%G1\nend\n",                 // broken escape
      "OrvaneRegistry 1\n[Software\\Brenwick\\Orvane]\ns X=%4\nend\n",
      "OrvaneRegistry 1\n[Software\\Brenwick\\Orvane]\ns X=a=b\nend\n",                 // raw '='
      "OrvaneRegistry 1\ns X=1\nend\n",                                                // value outside a key
      "OrvaneRegistry 1\n[Software\\\\Orvane]\nend\n",                                  // empty key name
      "OrvaneRegistry 1\n[Software]\nx X=1\nend\n",                                     // unknown record
      "OrvaneRegistry 1\nend\nend\n",
      std::string("OrvaneRegistry 1\n[A]\ns X=\0\nend\n", 26),
  };
  std::string deep = "OrvaneRegistry 1\n[a";
  for (int i = 0; i < 600; ++i) deep += "\\a";
  corrupt.push_back(deep + "]\nend\n");
  for (const std::string& text : corrupt) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseHiveText(text), nullptr);
    WriteFile("HKCU.txt", text);
    RegistryStore store(dir_);
    EXPECT_FALSE(store.ValueExists(Hive::CurrentUser, kKey, "TmpDir"));
    EXPECT_TRUE(store.SubKeyNames(Hive::CurrentUser, "").empty());
    ASSERT_TRUE(store.WriteDword(Hive::CurrentUser, kKey, "N", 7));
    EXPECT_NE(ParseHiveText(ReadFile(dir_ + "/HKCU.txt")), nullptr);
  }
  // A folder where the file should be cannot be read: empty, and saving fails honestly.
  fs::remove(dir_ + "/HKLM.txt");
  fs::create_directory(dir_ + "/HKLM.txt");
  RegistryStore store(dir_);
  EXPECT_TRUE(store.SubKeyNames(Hive::LocalMachine, "").empty());
  EXPECT_FALSE(store.WriteString(Hive::LocalMachine, "A", "B", "C"));
}

TEST_F(RegistryTest, KeysNestedTooDeeplyAreRefused) {
  std::string deep;
  for (int i = 0; i < 600; ++i) deep += "k\\";
  RegistryStore store(dir_);
  EXPECT_FALSE(store.CreateKey(Hive::CurrentUser, deep));
  EXPECT_FALSE(store.WriteString(Hive::CurrentUser, deep, "v", "x"));
  EXPECT_TRUE(store.SubKeyNames(Hive::CurrentUser, "").empty());
}

TEST_F(RegistryTest, SavesOfTwoStoresMergeInsteadOfOverwriting) {
  RegistryStore first(dir_), second(dir_);
  ASSERT_TRUE(first.WriteString(Hive::CurrentUser, kKey, "Shared", "old"));
  ASSERT_TRUE(first.WriteString(Hive::CurrentUser, kKey, "Gone", "x"));
  // second has already read the hive before first's later changes.
  EXPECT_TRUE(second.ValueExists(Hive::CurrentUser, kKey, "Shared"));
  ASSERT_TRUE(first.DeleteValue(Hive::CurrentUser, kKey, "Gone"));
  ASSERT_TRUE(first.WriteString(Hive::CurrentUser, kKey, "FromFirst", "1"));
  ASSERT_TRUE(second.WriteString(Hive::CurrentUser, kKey, "FromSecond", "2"));
  RegistryStore check(dir_);
  EXPECT_EQ(check.ReadValue(Hive::CurrentUser, kKey, "FromFirst"), RegistryValue::String("1"));
  EXPECT_EQ(check.ReadValue(Hive::CurrentUser, kKey, "FromSecond"), RegistryValue::String("2"));
  EXPECT_FALSE(check.ValueExists(Hive::CurrentUser, kKey, "Gone"));
  // After its save, second's view holds what first wrote too.
  EXPECT_TRUE(second.ValueExists(Hive::CurrentUser, kKey, "FromFirst"));
}

TEST_F(RegistryTest, BatchWritesOnceWhenItEnds) {
  RegistryStore store(dir_);
  {
    RegistryStore::Batch batch(store);
    ASSERT_TRUE(store.WriteDword(Hive::CurrentUser, kKey, "A", 1));
    ASSERT_TRUE(store.WriteDword(Hive::CurrentUser, kKey, "B", 2));
    EXPECT_FALSE(fs::exists(dir_ + "/HKCU.txt"));
    EXPECT_EQ(store.ReadValue(Hive::CurrentUser, kKey, "B"), RegistryValue::Dword(2));
  }
  RegistryStore check(dir_);
  EXPECT_EQ(check.ValueNames(Hive::CurrentUser, kKey).size(), 2u);
  // No temporary files are left behind.
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_TRUE(entry.path().extension() == ".txt" || entry.path().extension() == ".lock") << entry.path();
}

TEST_F(RegistryTest, DefaultFolderFollowsTheEnvironment) {
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  } saved[] = {{"ORVANE_REGISTRY_DIR", {}}, {"XDG_CONFIG_HOME", {}}, {"HOME", {}}};
  for (auto& s : saved)
    if (const char* v = std::getenv(s.name)) s.value = v;
  ::setenv("ORVANE_REGISTRY_DIR", "/some/where", 1);
  EXPECT_EQ(RegistryStore::DefaultFolder(), "/some/where/");
  ::unsetenv("ORVANE_REGISTRY_DIR");
  ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(RegistryStore::DefaultFolder(), "/cfg/orvane/registry/");
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", "/home/u", 1);
  EXPECT_EQ(RegistryStore::DefaultFolder(), "/home/u/.config/orvane/registry/");
  for (auto& s : saved) {
    if (s.value) ::setenv(s.name, s.value->c_str(), 1);
    else ::unsetenv(s.name);
  }
}

TEST_F(RegistryTest, TwoProcessesSavingAtOnceKeepEveryValue) {
  constexpr int kSaves = 100;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = ::fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      // Both children start saving together once the parent closes the pipe.
      ::close(ready[1]);
      char byte;
      while (::read(ready[0], &byte, 1) > 0) {
      }
      RegistryStore store(dir_);
      bool ok = true;
      for (int i = 0; i < kSaves; ++i) {
        const std::string name = std::string(c == 0 ? "a" : "b") + std::to_string(i);
        ok = store.WriteDword(Hive::CurrentUser, kKey, name, static_cast<std::uint32_t>(i)) && ok;
        ok = store.WriteString(Hive::CurrentUser, kKey, "last_" + std::to_string(c), name) && ok;
      }
      ::_exit(ok ? 0 : 1);
    }
  }
  ::close(ready[0]);
  ::close(ready[1]);
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto root = ParseHiveText(ReadFile(dir_ + "/HKCU.txt"));
  ASSERT_NE(root, nullptr);
  RegistryStore store(dir_);
  for (int i = 0; i < kSaves; ++i) {
    EXPECT_EQ(store.ReadValue(Hive::CurrentUser, kKey, "a" + std::to_string(i)), RegistryValue::Dword(i));
    EXPECT_EQ(store.ReadValue(Hive::CurrentUser, kKey, "b" + std::to_string(i)), RegistryValue::Dword(i));
  }
  EXPECT_EQ(store.ReadValue(Hive::CurrentUser, kKey, "last_0"), RegistryValue::String("a99"));
  EXPECT_EQ(store.ReadValue(Hive::CurrentUser, kKey, "last_1"), RegistryValue::String("b99"));
}

TEST_F(RegistryTest, DamagedCopiesOfAValidFileNeverCrashTheParser) {
  RegistryStore store(dir_);
  {
    RegistryStore::Batch batch(store);
    for (int i = 0; i < 20; ++i)
      store.WriteString(Hive::CurrentUser, kKey + "\\k" + std::to_string(i % 4), "v" + std::to_string(i),
                        "text=%[" + std::to_string(i));
    store.WriteDword(Hive::CurrentUser, kKey, "d", 42);
  }
  const std::string valid = ReadFile(dir_ + "/HKCU.txt");
  ASSERT_NE(ParseHiveText(valid), nullptr);
  std::mt19937 random(1234);
  for (int round = 0; round < 3000; ++round) {
    std::string damaged = valid;
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits && !damaged.empty(); ++e) {
      const std::size_t at = random() % damaged.size();
      switch (random() % 3) {
        case 0: damaged[at] = static_cast<char>(random()); break;
        case 1: damaged.erase(at, 1 + random() % 8); break;
        default: damaged.insert(at, 1, "\n[]=%\\sd"[random() % 8]); break;
      }
    }
    if (auto root = ParseHiveText(damaged)) {
      // Whatever parses must format into text that parses to the same text again.
      const std::string formatted = FormatHiveText(*root);
      auto again = ParseHiveText(formatted);
      ASSERT_NE(again, nullptr);
      EXPECT_EQ(FormatHiveText(*again), formatted);
    }
  }
}

}  // namespace
}  // namespace orvane::platform
