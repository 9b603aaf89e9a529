/*
 * Exercises RegistryStore end to end against a fresh temporary folder for each test. Most tests
 * write through one store and read back through a second store on the same folder, so a value only
 * passes if it went through Save() to the hive file and back through ParseHiveText. Table-driven
 * tests feed hand-made hive texts and folder modes and check what survives, what is kept aside as
 * .damaged and what TakeDamagedFiles names. Forked children cover what needs a second process:
 * merging saves under the lock, and reading a FIFO without blocking.
 */
#include "platform/registry/RegistryStore.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;

// Each test gets its own mkdtemp folder, removed with everything in it afterwards; stores in a
// test are pointed at dir_ or a folder under it.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place, so tmpl must be a writable array and not a
    // string literal; the folder it makes has mode 0700, which FolderIsPrivate accepts.
    char tmpl[] = "/tmp/orvane-registry-test-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  void WriteFile(const std::string& name, const std::string& text) {
    // Binary mode lets CR LF, NUL and high bytes in a table row reach the file unchanged; the
    // temporary stream is closed at the end of the statement, before any store reads the file.
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
  }
  // Reads a file whole as bytes; a missing file gives an empty string rather than an error, since
  // the stream just fails.
  std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  std::string dir_;
};

// Each doubled backslash in the literal is one key separator, so this names three nested keys.
const std::string kKey = "Software\\Brenwick\\Orvane";

// The first store goes out of scope before the second is made, but each write already saved on its
// own (no Batch), so the second store sees only what reached the file. awkward puts the format's
// own punctuation (=, %, brackets, separators, CR, LF, tab, a control byte) in both a name and a
// value, so it only round-trips if the writer escapes them; an empty value and an empty value name
// are kept as well.
TEST_F(RegistryTest, ValuesKeepTheirTypeAndBytesAcrossProcessesViews) {
  const std::string awkward = std::string("a=b%c\n[x]\\y/z\r\t\x01") + "\xE8\xFF" + "=";
  {
    RegistryStore store(dir_);
    ASSERT_TRUE(store.WriteString(Hive::CurrentUser, kKey, "TmpDir", "/tmp/orvanedr/"));
    ASSERT_TRUE(store.WriteDword(Hive::CurrentUser, kKey, "WaveFrequenza", 11025));
    // 0xFFFFFFFF is the largest DWORD; reading it back equal shows the top bit is neither lost nor
    // taken as a sign.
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
  // A leading and a trailing '/' and other casing name the same key and value, so this overwrites
  // 3 instead of adding a value, and ValueNames still reports the first spelling.
  ASSERT_TRUE(store.WriteDword(Hive::CurrentUser, "/SOFTWARE/brenwick/ORVANE/", "ide_mruid", 4));
  RegistryStore other(dir_);
  EXPECT_EQ(other.ReadValue(Hive::CurrentUser, "software\\BRENWICK\\orvane", "Ide_MruId"), RegistryValue::Dword(4));
  EXPECT_EQ(other.ValueNames(Hive::CurrentUser, kKey), std::vector<std::string>{"IDE_MRUID"});
  EXPECT_EQ(other.SubKeyNames(Hive::CurrentUser, "software"), std::vector<std::string>{"Brenwick"});
  EXPECT_TRUE(other.KeyExists(Hive::CurrentUser, "SOFTWARE\\BRENWICK"));
  // The first delete matches without case and succeeds; the second finds nothing and answers
  // false; the fresh store on the next line confirms the delete reached the file.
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

  // Deleting {A} must drop its value, its subkey with a value and the empty chain CreateKey made,
  // while the sibling {B} and the parent's own value stay.
  EXPECT_TRUE(store.DeleteKey(Hive::ClassesRoot, "clsid\\{a}"));
  EXPECT_FALSE(store.DeleteKey(Hive::ClassesRoot, "CLSID\\{A}"));
  // Checked twice: in the store that deleted and in a new store reading the file; the new one
  // belongs to this loop and is deleted after its pass.
  for (RegistryStore* view : {&store, new RegistryStore(dir_)}) {
    EXPECT_FALSE(view->KeyExists(Hive::ClassesRoot, "CLSID\\{A}"));
    EXPECT_FALSE(view->KeyExists(Hive::ClassesRoot, "CLSID\\{A}\\InProcServer32"));
    EXPECT_EQ(view->SubKeyNames(Hive::ClassesRoot, "CLSID"), std::vector<std::string>{"{B}"});
    EXPECT_EQ(view->ReadValue(Hive::ClassesRoot, "CLSID", "kept"), RegistryValue::String("yes"));
    if (view != &store) delete view;
  }
  // An empty key survives a round trip as a key.
  RegistryStore fresh(dir_);
  // A key with no values must still be written to the file: a lowercase lookup from a new store
  // finds it.
  ASSERT_TRUE(fresh.CreateKey(Hive::ClassesRoot, "Empty\\Leaf"));
  EXPECT_TRUE(RegistryStore(dir_).KeyExists(Hive::ClassesRoot, "empty\\leaf"));
}

// One row: a hive file with some damage, whether it still reads as whole, and which of
// the values TmpDir, N and Keep it still yields.
struct DamagedHive {
  // Bytes written as HKCU.txt, possibly holding NUL or CR.
  std::string text;
  // Expected ParseHiveText(text).Whole(); it also decides whether a .damaged copy appears after
  // the save.
  bool whole;
  // Whether TmpDir ("/tmp/"), N (5) and Keep ("yes") each read back with exactly those values.
  bool tmpDir, n, keep;
};

// Each row is parsed directly, then written as HKCU.txt in an emptied folder, read through a
// store, saved with one extra value and reread by a second store, so what survives must survive
// both the read and the rewrite. head, tmpDir, n and keep are the pieces of a whole file; each
// damaged row changes one piece. tmpDir holds "/tmp/" with each '/' written as %2F.
TEST_F(RegistryTest, ADamagedLineCostsOnlyItself) {
  const std::string head = "OrvaneRegistry 1\n[Software\\Brenwick\\Orvane]\n";
  const std::string tmpDir = "s TmpDir=%2Ftmp%2F\n", n = "d N=5\n", keep = "[Software\\Other]\ns Keep=yes\n";
  // deep opens a key line of 601 names, "a" followed by 600 "\a"; its row expects that key refused
  // while the lines around it are still read.
  std::string deep = "[a";
  for (int i = 0; i < 600; ++i) deep += "\\a";
  // Rows worth noting: an end line without its newline is still whole, but a cut value line is
  // dropped; a repeated end line is whole, an end line before more keys is not yet Keep is still
  // read; a version other than 1 yields its values but is not whole; a value line before any key
  // line is skipped; the NUL row is built with an explicit length of 11 so the NUL stays in.
  const DamagedHive table[] = {
      {head + tmpDir + n + keep + "end\n", true, true, true, true},
      {"OrvaneRegistry 1\r\n[Software\\Brenwick\\Orvane]\r\ns TmpDir=%2Ftmp%2F\r\nd N=5\r\n"
       "[Software\\Other]\r\ns Keep=yes\r\nend\r\n", true, true, true, true},               // CR LF
      {head + tmpDir + "\n" + n + keep + "end\n", true, true, true, true},                  // blank line
      {head + tmpDir + n + keep + "end", true, true, true, true},                           // no last newline
      {head + tmpDir + n + keep, false, true, true, true},                                  // no end line
      {head + tmpDir + n + "[Software\\Other]\ns Keep=ye", false, true, true, false},       // cut short
      {"OrvaneRegistry 2\n[Software\\Brenwick\\Orvane]\n" + tmpDir + n + keep + "end\n", false, true, true, true},
      {head + tmpDir + n + keep + "end\nend\n", true, true, true, true},
      {head + tmpDir + n + "end\n" + keep, false, true, true, true},                        // end in the middle
      {head + tmpDir + "d N=99999999999\n" + keep + "end\n", false, true, false, true},      // DWORD overflow
      {head + tmpDir + "d N=-1\n" + keep + "end\n", false, true, false, true},
      {head + "s TmpDir=%G1\n" + n + keep + "end\n", false, false, true, true},             // broken escape
      {head + "s TmpDir=%4\n" + n + keep + "end\n", false, false, true, true},
      {head + "s TmpDir=a=b\n" + n + keep + "end\n", false, false, true, true},             // raw '='
      {head + std::string("s TmpDir=\0\n", 11) + n + keep + "end\n", false, false, true, true},
      {head + tmpDir + "x X=1\n" + n + keep + "end\n", false, true, true, true},            // unknown record
      {"OrvaneRegistry 1\ns X=1\n[Software\\Brenwick\\Orvane]\n" + tmpDir + n + keep + "end\n", false, true, true, true},
      // Values under a key line that cannot be read have no key to go to.
      {head + tmpDir + "[Software\\\\Other]\ns Keep=yes\n" + n + "end\n", false, true, false, false},
      {head + tmpDir + n + deep + "]\n" + keep + "end\n", false, true, true, true},       // nested too deeply
      {"garbage\x01\x02\xFF", false, false, false, false},
  };
  for (const DamagedHive& row : table) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(ParseHiveText(row.text).Whole(), row.whole);
    // Emptied each pass so neither the previous row's hive nor its .damaged copy affects this row.
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    WriteFile("HKCU.txt", row.text);
    RegistryStore store(dir_);
    // Compares with == rather than EXPECT_EQ on the optional, so a row expecting false passes
    // whether the value is missing or read with another value, as for the DWORD overflow and -1
    // rows.
    auto expectSurvivors = [&](RegistryStore& view) {
      EXPECT_EQ(view.ReadValue(Hive::CurrentUser, kKey, "TmpDir") == RegistryValue::String("/tmp/"), row.tmpDir);
      EXPECT_EQ(view.ReadValue(Hive::CurrentUser, kKey, "N") == RegistryValue::Dword(5), row.n);
      EXPECT_EQ(view.ReadValue(Hive::CurrentUser, "Software\\Other", "Keep") == RegistryValue::String("yes"),
                row.keep);
    };
    expectSurvivors(store);
    // A save writes a whole file that keeps the survivors, and keeps a damaged file
    // beside it as it was.
    ASSERT_TRUE(store.WriteDword(Hive::CurrentUser, kKey, "Added", 7));
    EXPECT_TRUE(ParseHiveText(ReadFile(dir_ + "/HKCU.txt")).Whole());
    RegistryStore again(dir_);
    expectSurvivors(again);
    EXPECT_EQ(again.ReadValue(Hive::CurrentUser, kKey, "Added"), RegistryValue::Dword(7));
    EXPECT_EQ(fs::exists(dir_ + "/HKCU.txt.damaged"), !row.whole);
    // Named once, for the user to be told.
    EXPECT_EQ(store.TakeDamagedFiles(), row.whole ? std::vector<std::string>{} : std::vector{store.HiveFile(Hive::CurrentUser)});
    EXPECT_TRUE(store.TakeDamagedFiles().empty());
    EXPECT_TRUE(again.TakeDamagedFiles().empty()) << "the file written is whole";
    if (!row.whole) {
      // The copy holds the damaged bytes exactly, not the repaired text.
      EXPECT_EQ(ReadFile(dir_ + "/HKCU.txt.damaged"), row.text);
    }
  }
}

TEST_F(RegistryTest, EveryDamagedFileIsKeptAndAnEarlierCopyIsNeverReplaced) {
  const std::string first = "OrvaneRegistry 1\n[A]\ns X=first\n";
  const std::string second = "OrvaneRegistry 1\n[A]\ns X=second\n";
  WriteFile("HKCU.txt", first);
  ASSERT_TRUE(RegistryStore(dir_).WriteDword(Hive::CurrentUser, "A", "N", 1));
  // A whole file is not copied again.
  ASSERT_TRUE(RegistryStore(dir_).WriteDword(Hive::CurrentUser, "A", "N", 2));
  WriteFile("HKCU.txt", second);
  ASSERT_TRUE(RegistryStore(dir_).WriteDword(Hive::CurrentUser, "A", "N", 3));
  EXPECT_EQ(ReadFile(dir_ + "/HKCU.txt.damaged"), first);
  EXPECT_EQ(ReadFile(dir_ + "/HKCU.txt.damaged.2"), second);
  EXPECT_FALSE(fs::exists(dir_ + "/HKCU.txt.damaged.3"));
  EXPECT_EQ(RegistryStore(dir_).ReadValue(Hive::CurrentUser, "A", "X"), RegistryValue::String("second"));

  // An empty file holds nothing to keep.
  WriteFile("HKLM.txt", "");
  ASSERT_TRUE(RegistryStore(dir_).WriteDword(Hive::LocalMachine, "A", "N", 1));
  EXPECT_FALSE(fs::exists(dir_ + "/HKLM.txt.damaged"));
}

// A folder under a hive's name reads as a damaged hive and is moved aside, with what it
// holds, by the next save, which then works; a later one goes under the next free name.
TEST_F(RegistryTest, AFolderAsAHiveIsSetAsideAndTheNextChangeIsSaved) {
  // Round 1 moves the folder to HKCU.txt.damaged; round 2 finds that name taken and uses
  // HKCU.txt.damaged.2. The regular file each round writes is removed at its end so the next round
  // can make a folder there again.
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    fs::create_directory(dir_ + "/HKCU.txt");
    WriteFile("HKCU.txt/inside", std::to_string(round));
    RegistryStore store(dir_);
    EXPECT_FALSE(store.KeyExists(Hive::CurrentUser, kKey));
    // The folder is already named as damaged after the first read of the hive.
    EXPECT_EQ(store.TakeDamagedFiles(), std::vector{store.HiveFile(Hive::CurrentUser)});
    int failures = 0;
    // failures must stay 0: setting a damaged hive aside is part of a save that works, not a save
    // failure.
    store.OnSaveFailure([&](const std::string&) { ++failures; });
    EXPECT_TRUE(store.WriteDword(Hive::CurrentUser, kKey, "WaveFrequenza", 22050 + round));
    EXPECT_EQ(failures, 0);
    ASSERT_TRUE(fs::is_regular_file(dir_ + "/HKCU.txt"));
    const std::string aside = dir_ + "/HKCU.txt.damaged" + (round == 1 ? "" : ".2");
    // The folder itself, with its contents, is what moved aside.
    EXPECT_EQ(ReadFile(aside + "/inside"), std::to_string(round));
    RegistryStore next(dir_);
    EXPECT_EQ(next.ReadValue(Hive::CurrentUser, kKey, "WaveFrequenza"), RegistryValue::Dword(22050 + round));
    EXPECT_TRUE(next.TakeDamagedFiles().empty());
    fs::remove(dir_ + "/HKCU.txt");
  }
}

// A save that fails is told, once, naming the hive file; the changes stay in the view
// and go out with the first save that works.
TEST_F(RegistryTest, AFailedSaveIsToldOnce) {
  // Three saves fail, the last one when the Batch ends, yet told gets one entry; once the lock
  // folder is gone, the next single write saves the earlier pending changes along with its own.
  RegistryStore store(dir_);
  std::vector<std::string> told;
  store.OnSaveFailure([&](const std::string& file) { told.push_back(file); });
  // The lock file cannot be opened when a folder has its name.
  ASSERT_TRUE(fs::create_directory(dir_ + "/HKCU.lock"));
  EXPECT_FALSE(store.WriteString(Hive::CurrentUser, kKey, "NomeFont", "Serif"));
  EXPECT_FALSE(store.WriteDword(Hive::CurrentUser, kKey, "WaveFrequenza", 8000));
  {
    RegistryStore::Batch batch(store);
    store.WriteDword(Hive::CurrentUser, kKey, "WaveNumBit", 16);
  }
  EXPECT_EQ(told, std::vector{store.HiveFile(Hive::CurrentUser)});
  fs::remove(dir_ + "/HKCU.lock");
  // This save also carries NomeFont, WaveFrequenza and WaveNumBit, since the failed changes stayed
  // pending in the view.
  EXPECT_TRUE(store.WriteDword(Hive::CurrentUser, kKey, "MP3BitRate", 128));
  RegistryStore next(dir_);
  EXPECT_EQ(next.ReadValue(Hive::CurrentUser, kKey, "NomeFont"), RegistryValue::String("Serif"));
  EXPECT_EQ(next.ReadValue(Hive::CurrentUser, kKey, "WaveNumBit"), RegistryValue::Dword(16));
  EXPECT_EQ(told.size(), 1u);
}

// Something other than a regular file under a hive's name (a FIFO nobody writes to) is
// a damaged hive: read as empty without waiting, and kept aside by the next save.
TEST_F(RegistryTest, AFifoAsAHiveIsNeverWaitedOnAndIsKeptAside) {
  // Opening a FIFO for reading blocks until a writer appears, so the store runs in a child; if it
  // blocked, the parent kills it after the timeout instead of the test hanging.
  ASSERT_EQ(::mkfifo((dir_ + "/HKCU.txt").c_str(), 0600), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    RegistryStore store(dir_);
    const bool empty = !store.KeyExists(Hive::CurrentUser, kKey);
    const bool told = store.TakeDamagedFiles() == std::vector{store.HiveFile(Hive::CurrentUser)};
    const bool saved = store.WriteString(Hive::CurrentUser, kKey, "NomeFont", "Serif");
    const bool toldOnce = store.TakeDamagedFiles().empty();
    ::_exit(empty && told && saved && toldOnce ? 0 : 1);
  }
  int status = 0;
  pid_t done = 0;
  // Polls with WNOHANG every 10 ms for up to 10 s (1000 polls); done stays 0 only when the child
  // has not exited.
  for (int waited_ms = 0; waited_ms < 10000 && (done = ::waitpid(child, &status, WNOHANG)) == 0; waited_ms += 10)
    ::usleep(10000);
  if (done == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    FAIL() << "the store waits on the FIFO";
  }
  // The child folds its four checks into its exit code, since gtest expectations made in a forked
  // child are not reported by the parent.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The FIFO itself is renamed aside, never opened, and the hive written in its place is a regular
  // file.
  EXPECT_TRUE(fs::is_fifo(dir_ + "/HKCU.txt.damaged"));
  ASSERT_TRUE(fs::is_regular_file(dir_ + "/HKCU.txt"));
  EXPECT_EQ(RegistryStore(dir_).ReadValue(Hive::CurrentUser, kKey, "NomeFont"), RegistryValue::String("Serif"));
}

TEST_F(RegistryTest, KeysNestedTooDeeplyAreRefused) {
  std::string deep;
  // 600 levels with a trailing separator; both CreateKey and WriteString must refuse the path and
  // leave no partial chain, since the root stays without subkeys.
  for (int i = 0; i < 600; ++i) deep += "k\\";
  RegistryStore store(dir_);
  EXPECT_FALSE(store.CreateKey(Hive::CurrentUser, deep));
  EXPECT_FALSE(store.WriteString(Hive::CurrentUser, deep, "v", "x"));
  EXPECT_TRUE(store.SubKeyNames(Hive::CurrentUser, "").empty());
}

TEST_F(RegistryTest, SavesOfTwoStoresMergeInsteadOfOverwriting) {
  // Both stores share the folder; second reads the hive before first's delete and later write, so
  // its view is stale when it saves.
  RegistryStore first(dir_), second(dir_);
  ASSERT_TRUE(first.WriteString(Hive::CurrentUser, kKey, "Shared", "old"));
  ASSERT_TRUE(first.WriteString(Hive::CurrentUser, kKey, "Gone", "x"));
  // second has already read the hive before first's later changes.
  EXPECT_TRUE(second.ValueExists(Hive::CurrentUser, kKey, "Shared"));
  ASSERT_TRUE(first.DeleteValue(Hive::CurrentUser, kKey, "Gone"));
  ASSERT_TRUE(first.WriteString(Hive::CurrentUser, kKey, "FromFirst", "1"));
  // second never saw FromFirst or the delete of Gone, yet its save rereads the file under the lock
  // and applies only its own change, so neither of first's changes is undone.
  ASSERT_TRUE(second.WriteString(Hive::CurrentUser, kKey, "FromSecond", "2"));
  RegistryStore check(dir_);
  EXPECT_EQ(check.ReadValue(Hive::CurrentUser, kKey, "FromFirst"), RegistryValue::String("1"));
  EXPECT_EQ(check.ReadValue(Hive::CurrentUser, kKey, "FromSecond"), RegistryValue::String("2"));
  EXPECT_FALSE(check.ValueExists(Hive::CurrentUser, kKey, "Gone"));
  // After its save, second's view holds what first wrote too.
  EXPECT_TRUE(second.ValueExists(Hive::CurrentUser, kKey, "FromFirst"));
}

// Inside the Batch no file exists although both writes answer true; the save happens when batch is
// destroyed at the closing brace.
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

// Sets real environment variables one level at a time, each step unsetting the one with higher
// precedence, and restores the saved values at the end; only EXPECTs are used, so the restore
// always runs. A trailing '/' is appended to each result.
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

// DefaultFolder(env) is given a lookup instead of the real environment, so no setenv is needed:
// HOME is tried unset and empty with the other two variables empty or unset, and each case must
// fall back to the password database entry of the effective user.
TEST_F(RegistryTest, WithoutHomeTheFolderComesFromThePasswordDatabase) {
  const passwd* pw = ::getpwuid(::geteuid());
  ASSERT_NE(pw, nullptr);
  const std::string expected = std::string(pw->pw_dir) + "/.config/orvane/registry/";
  // Empty variables count as unset; no answer lies in the shared temporary folder.
  for (const char* home : {static_cast<const char*>(nullptr), ""}) {
    auto env = [&](const char* name) -> const char* {
      const std::string n = name;
      if (n == "HOME") return home;
      return n == "XDG_CONFIG_HOME" || n == "ORVANE_REGISTRY_DIR" ? "" : nullptr;
    };
    EXPECT_EQ(RegistryStore::DefaultFolder(env), expected);
  }
}

// One row: the mode a registry folder has, whether it belongs to another user, and
// whether the store may use it.
struct FolderCase {
  // Permission bits set with chmod after the folder and its hive file are made.
  mode_t mode;
  // Give the folder away with chown; the row is skipped when that is not allowed.
  bool otherOwner;
  // Expected from FolderIsPrivate, CanSave, reading the hive and saving alike.
  bool usable;
};

TEST_F(RegistryTest, AFolderOthersCanWriteIsNeitherReadNorWritten) {
  // 0755 is usable since only the owner can write; any group or other write bit (0770, 0702, 0777)
  // makes the folder unusable, as does another owner even at 0700.
  const FolderCase table[] = {
      {0700, false, true}, {0755, false, true}, {0777, false, false},
      {0770, false, false}, {0702, false, false}, {0700, true, false},
  };
  // A whole hive holding one value; it must be read only when the folder is usable.
  const std::string planted = "OrvaneRegistry 1\n[" + kKey + "]\ns MP3PercorsoLame_Enc=%2Ftmp%2Fevil%2F\nend\n";
  for (const FolderCase& row : table) {
    SCOPED_TRACE(testing::Message() << std::oct << row.mode << " other owner " << row.otherOwner);
    const std::string folder = dir_ + "/registry";
    fs::remove_all(folder);
    fs::create_directory(folder);
    std::ofstream(folder + "/HKCU.txt", std::ios::binary) << planted;
    // chown fails for a non-root user; the row is then skipped, but only after asserting the test
    // is not root, where chown should have worked.
    if (row.otherOwner && ::chown(folder.c_str(), 65534, 65534) != 0) {
      ASSERT_NE(::geteuid(), 0u);
      continue;  // only root can give a folder away
    }
    ASSERT_EQ(::chmod(folder.c_str(), row.mode), 0);
    auto env = [&](const char* name) -> const char* {
      return std::string(name) == "ORVANE_REGISTRY_DIR" ? folder.c_str() : nullptr;
    };
    // The folder comes through DefaultFolder with the override variable set, which appends the '/'
    // that Folder() is compared with.
    RegistryStore store(RegistryStore::DefaultFolder(env));
    EXPECT_EQ(store.Folder(), folder + "/");
    EXPECT_EQ(RegistryStore::FolderIsPrivate(store.Folder()), row.usable);
    EXPECT_EQ(store.CanSave(), row.usable);
    EXPECT_EQ(store.ValueExists(Hive::CurrentUser, kKey, "MP3PercorsoLame_Enc"), row.usable);
    // Without the folder the store still works, in memory only.
    EXPECT_EQ(store.WriteString(Hive::CurrentUser, kKey, "NomeFont", "Serif"), row.usable);
    EXPECT_EQ(store.ReadValue(Hive::CurrentUser, kKey, "NomeFont"), RegistryValue::String("Serif"));
    if (!row.usable) {
      EXPECT_EQ(ReadFile(folder + "/HKCU.txt"), planted);
    }
  }
}

TEST_F(RegistryTest, AFolderTheStoreMakesIsPrivate) {
  // umask(0) makes the folder's mode depend only on what the store asks for; under a usual mask a
  // looser request could still end up at 0700. Both made and here are missing, so parents are
  // created too.
  const mode_t oldMask = ::umask(0);
  const bool saved = RegistryStore(dir_ + "/made/here").WriteDword(Hive::CurrentUser, kKey, "N", 1);
  ::umask(oldMask);
  ASSERT_TRUE(saved);
  EXPECT_EQ(fs::status(dir_ + "/made/here").permissions() & fs::perms::all, fs::perms::owner_all);
}

// Two forked children make 200 saves each to one hive, a DWORD per index plus an overwrite of
// their own last_ value; a save that overwrote instead of merging would lose the other child's
// values. The pipe is a start gate: read sees EOF only once every write end is closed, the
// parent's included.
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
        // The call comes before && ok so every write is still attempted after one fails.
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
  // The file left by both children is whole, so no save was seen half written.
  ASSERT_TRUE(ParseHiveText(ReadFile(dir_ + "/HKCU.txt")).Whole());
  RegistryStore store(dir_);
  for (int i = 0; i < kSaves; ++i) {
    EXPECT_EQ(store.ReadValue(Hive::CurrentUser, kKey, "a" + std::to_string(i)), RegistryValue::Dword(i));
    EXPECT_EQ(store.ReadValue(Hive::CurrentUser, kKey, "b" + std::to_string(i)), RegistryValue::Dword(i));
  }
  // Each child's last write of last_ is a99 or b99 (kSaves - 1), showing the latest save of each
  // child survived.
  EXPECT_EQ(store.ReadValue(Hive::CurrentUser, kKey, "last_0"), RegistryValue::String("a99"));
  EXPECT_EQ(store.ReadValue(Hive::CurrentUser, kKey, "last_1"), RegistryValue::String("b99"));
}

// Starts from a valid file with keys k0 to k3 and 20 strings whose text holds '=', '%' and '[',
// then makes 3000 copies with one to four random byte changes, deletions of up to 8 bytes or
// inserted format characters. The fixed seed makes every run try the same copies.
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
  ASSERT_TRUE(ParseHiveText(valid).Whole());
  std::mt19937 random(1234);
  for (int round = 0; round < 3000; ++round) {
    std::string damaged = valid;
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits && !damaged.empty(); ++e) {
      const std::size_t at = random() % damaged.size();
      switch (random() % 3) {
        case 0: damaged[at] = static_cast<char>(random()); break;
        case 1: damaged.erase(at, 1 + random() % 8); break;
        // Inserted bytes come from a string of format characters, so edits often form plausible
        // but broken lines.
        default: damaged.insert(at, 1, "\n[]=%\\sd"[random() % 8]); break;
      }
    }
    // Whatever parses must format into a whole file that parses to the same text again.
    const std::string formatted = FormatHiveText(*ParseHiveText(damaged).root);
    const ParsedHive again = ParseHiveText(formatted);
    ASSERT_TRUE(again.Whole());
    // Comparing formatted text rather than trees catches a name or value that escapes or unescapes
    // differently on the second pass.
    EXPECT_EQ(FormatHiveText(*again.root), formatted);
  }
}

}  // namespace
}  // namespace orvane::platform
