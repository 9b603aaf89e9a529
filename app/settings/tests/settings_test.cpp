/*
 * Tests the settings load and save round trip against a registry store kept in a fresh temporary
 * folder for each test. SetUp points TMPDIR, XDG_DOCUMENTS_DIR and HOME at subfolders of that
 * root, sets ExeFolder and installs the store with UseSettingsStore; TearDown detaches the store,
 * restores the environment and deletes the root. Each test writes raw values with Store, runs
 * LoadSettings, SaveSettings or the recent-document calls on the global settings, and checks the
 * result through a fresh RegistryStore over the same folder. Some tests fork a second process so
 * that two program copies share one settings folder.
 */
#include "app/settings/Settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <variant>

#include "common/MessageTable.h"
#include "platform/files/Files.h"
#include "platform/registry/RegistryStore.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using platform::Hive;
using platform::RegistryStore;
using platform::RegistryValue;

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place; an ASSERT failing here ends SetUp, and with it the
    // test.
    char tmpl[] = "/tmp/orvane-settings-test-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root_ = std::string(tmpl) + "/";
    // registry holds the store's files, tmp stands for the system temporary folder, docs for the
    // documents folder, exe for the program's folder and home for the home folder.
    for (const char* sub : {"registry", "tmp", "docs", "exe", "home"}) fs::create_directory(root_ + sub);
    SaveEnv("TMPDIR", root_ + "tmp");
    SaveEnv("XDG_DOCUMENTS_DIR", root_ + "docs");
    SaveEnv("HOME", root_ + "home");
    // The trailing slash matters: the first test builds the LAME library's path as ExeFolder plus
    // a bare file name.
    ExeFolder = root_ + "exe/";
    store_ = std::make_unique<RegistryStore>(root_ + "registry");
    // The store must be installed before any LoadSettings; TearDown clears it first so the
    // settings code is never left pointing at the destroyed store_.
    UseSettingsStore(store_.get());
  }
  void TearDown() override {
    UseSettingsStore(nullptr);
    // Variables that had no value before the test are unset rather than set to an empty string.
    for (auto& [name, value] : savedEnv_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
    fs::remove_all(root_);
  }
  void SaveEnv(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    // The old value is recorded before setenv overwrites it; a missing variable is kept as nullopt
    // so TearDown can tell it apart from an empty one.
    savedEnv_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  void Store(const std::string& name, const RegistryValue& value) {
    // An ASSERT inside a helper only leaves the helper, so the calling test runs on after a failed
    // write.
    ASSERT_TRUE(store_->WriteValue(Hive::CurrentUser, kSettingsKey, name, value));
  }
  std::optional<RegistryValue> Stored(const std::string& name) {
    // A new RegistryStore reads the folder as SaveSettings left it, independent of anything store_
    // holds.
    return RegistryStore(root_ + "registry").ReadValue(Hive::CurrentUser, kSettingsKey, name);
  }
  std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  std::string root_;
  std::unique_ptr<RegistryStore> store_;
  std::vector<std::pair<std::string, std::optional<std::string>>> savedEnv_;
};

TEST_F(SettingsTest, EmptyStoreGivesEveryDefaultAndCreatesTheTemporaryFolder) {
  LoadSettings();
  // With nothing stored, the temporary folder is the shared name orvanedr under TMPDIR, and
  // loading creates it.
  EXPECT_EQ(TmpDir, root_ + "tmp/orvanedr/");
  EXPECT_TRUE(fs::is_directory(TmpDir));
  EXPECT_EQ(WaveFormatoFile, "wav");
  EXPECT_EQ(WaveNomeDir, root_ + "docs/");
  EXPECT_EQ(RecordingFileName, "Orvane1.wav");
  EXPECT_EQ(WaveDeviceID, 0);
  EXPECT_EQ(WaveInputDeviceID, -1);
  EXPECT_EQ(WaveFrequenza, 11025);
  EXPECT_FALSE(WaveStereo);
  EXPECT_EQ(WaveNumBit, 8);
  EXPECT_EQ(WaveDimensioneMassimaFile, 671088640);
  EXPECT_EQ(IDVoceAttuale, 0);
  EXPECT_EQ(NomeFont, "");
  EXPECT_EQ(DimensioneFont, 0);
  // The default home page is message 43 of the message table; the next check keeps the test from
  // passing when both are empty.
  EXPECT_EQ(WebBrwHomePage, GetMessageText(43));
  EXPECT_FALSE(WebBrwHomePage.empty());
  for (bool on : {WebBrwApriNuoveFinestre, UsaWebBrowser, ChiediInstallazioneVoce, AttivaShell,
                  AttivaOvForOutlook, FormattazioneAutomatica, RegistrazioneCambiaNomeFile,
                  ChiudiDopoLetturaDaOutlook, OttimizzaPerWebInFormattaTesto, ChiudiDopoLetturaDaIE,
                  AttivaOvForIE, PulisciTestoPDF, MsgPerSwNonCompatibiliAttivo})
    EXPECT_TRUE(on);
  for (bool off : {MP3Stereo, RegistrazioneAvvioAutomatico, RegistrazionePausaAutomatica,
                   RegistrazioneStopAutomatico})
    EXPECT_FALSE(off);
  EXPECT_EQ(MP3PercorsoLame_Enc, "");
  EXPECT_EQ(MP3BitRate, 64);
  EXPECT_EQ(MP3Frequenza, 11025);
  EXPECT_EQ(DimMaxPDFTXTBuffer, 33554432);
  EXPECT_EQ(DimMaxPDFIMGBuffer, 33554432);
  EXPECT_EQ(QualitaJPEGPerPaginePDF, 80);
  EXPECT_EQ(OrdinaParagrafiPDF, 1);

  // The next recording name skips a file that is already there; the LAME folder is the
  // program's folder when its library lies there.
  std::ofstream(WaveNomeDir + "Orvane1.wav") << "x";
  std::ofstream(ExeFolder + "liblame_enc.so") << "x";
  // The second load picks Orvane2.wav because Orvane1.wav now exists in the recording folder.
  LoadSettings();
  EXPECT_EQ(RecordingFileName, "Orvane2.wav");
  EXPECT_EQ(MP3PercorsoLame_Enc, ExeFolder);
}

TEST_F(SettingsTest, StoredFoldersAreUsedAndAMissingTemporaryFolderIsCreated) {
  // The stored folder has spaces on both sides and none of its levels exists yet: loading trims it
  // and creates every level.
  Store("TmpDir", RegistryValue::String("  " + root_ + "mine/deep/tmp/  "));
  Store("WaveNomeDir", RegistryValue::String(root_ + "no-such-folder/"));
  Store("WaveFormatoFile", RegistryValue::String(" mp3 "));
  LoadSettings();
  EXPECT_EQ(TmpDir, root_ + "mine/deep/tmp/");
  EXPECT_TRUE(fs::is_directory(TmpDir));
  // The format " mp3 " is trimmed too, and the recording name takes that extension.
  EXPECT_EQ(WaveNomeDir, root_ + "home/");  // a folder that is gone falls back to the home folder
  EXPECT_EQ(WaveFormatoFile, "mp3");
  EXPECT_EQ(RecordingFileName, "Orvane1.mp3");
}

TEST_F(SettingsTest, DefaultTemporaryFolderIsNotTakenFromSomeoneElse) {
  // The per-user fallback name carries the effective user id, here with a trailing slash as TmpDir
  // holds it.
  const std::string uidName = root_ + "tmp/orvanedr-" + std::to_string(::geteuid()) + "/";
  // A world-writable folder or a link in the shared temporary folder is not used.
  fs::create_directory(root_ + "tmp/orvanedr");
  ::chmod((root_ + "tmp/orvanedr").c_str(), 0777);
  LoadSettings();
  // A shared orvanedr with mode 0777 is refused, so the per-user name is used and created with no
  // access at all for others.
  EXPECT_EQ(TmpDir, uidName);
  EXPECT_TRUE(fs::is_directory(TmpDir));
  EXPECT_EQ(fs::status(TmpDir).permissions() & fs::perms::others_all, fs::perms::none);

  fs::remove(root_ + "tmp/orvanedr");
  // The second half replaces the shared folder with a link to docs; it is refused in the same way.
  fs::create_directory_symlink(root_ + "docs", root_ + "tmp/orvanedr");
  LoadSettings();
  EXPECT_EQ(TmpDir, uidName);
}

// A folder that someone else could own or reach is never taken into use as it stands,
// whether it was stored, is the shared default or the per-user name: a fresh private
// folder is made in the system's temporary folder instead, and that is what is saved.
TEST_F(SettingsTest, AnUnsafeTemporaryFolderIsReplacedByAFreshPrivateOne) {
  // No trailing slash here: the cases create the folder or link at this exact path and compare
  // TmpDir with it plus "/".
  const std::string uidName = root_ + "tmp/orvanedr-" + std::to_string(::geteuid());
  const std::string stored = root_ + "mine";
  struct Case {
    const char* name;
    bool storeIt;            // the folder is the stored setting, not the per-user default
    const char* plant;       // "0777", "link" or "nobody"
  };
  const Case cases[] = {
      {"stored world-writable", true, "0777"},
      {"stored link", true, "link"},
      {"stored of another owner", true, "nobody"},
      {"per-user world-writable", false, "0777"},
      {"per-user link", false, "link"},
      {"per-user of another owner", false, "nobody"},
  };
  // The shared name is taken by a link, so the per-user name is the default's choice.
  fs::create_directory_symlink(root_ + "docs", root_ + "tmp/orvanedr");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = c.storeIt ? stored : uidName;
    // elsewhere is the target of the planted link and is removed again at the end of each case.
    fs::create_directory(root_ + "elsewhere");
    if (std::string(c.plant) == "link") {
      fs::create_directory_symlink(root_ + "elsewhere", folder);
    } else {
      fs::create_directory(folder);
      ::chmod(folder.c_str(), std::string(c.plant) == "0777" ? 0777 : 0700);
      if (std::string(c.plant) == "nobody") {
        // Changing the owner needs the right to do so; without it the test stops at this ASSERT.
        ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
      }
    }
    // The per-user cases delete the TmpDir that the previous case's SaveSettings wrote, so loading
    // falls back to the default names.
    if (c.storeIt) Store("TmpDir", RegistryValue::String(folder + "/"));
    else ASSERT_TRUE(store_->DeleteValue(Hive::CurrentUser, kSettingsKey, "TmpDir"));

    LoadSettings();
    EXPECT_NE(TmpDir, folder + "/");
    // rfind at position 0 tests for a prefix: the fresh folder's name begins with orvanedr- inside
    // the system temporary folder.
    EXPECT_EQ(TmpDir.rfind(root_ + "tmp/orvanedr-", 0), 0u) << TmpDir;
    EXPECT_EQ(TmpDir.back(), '/');
    EXPECT_TRUE(platform::IsPrivateFolder(TmpDir));
    // Exactly owner read, write and search, with no other permission bit.
    EXPECT_EQ(fs::status(TmpDir).permissions() & fs::perms::all, fs::perms::owner_all);
    SaveSettings();
    EXPECT_EQ(Stored("TmpDir"), RegistryValue::String(TmpDir));

    // remove on the planted path deletes only a link, never its target, which remove_all on
    // elsewhere takes away next.
    fs::remove_all(TmpDir);
    fs::remove(folder);
    fs::remove_all(root_ + "elsewhere");
  }
}

// One row: a raw value stored for a setting, and what the setting holds after loading.
struct TypedRead {
  const char* name;
  // Holds the value with the type it is stored as, which may differ from the setting's own type.
  RegistryValue stored;
  // The variant lets one EXPECT_EQ compare int, bool and string settings.
  std::variant<int, bool, std::string> expected;
};

TEST_F(SettingsTest, TypedReadsFollowTheStoreRules) {
  // Integers load from a DWORD or from a whole decimal string in the signed 32-bit range; trailing
  // text, an empty string or overflow keeps the default 11025. The lowest value is spelt
  // -2147483647 - 1 because the literal 2147483648 does not fit in int. A DWORD of 0xFFFFFFFF
  // reads as -1.
  const TypedRead table[] = {
      {"WaveFrequenza", RegistryValue::Dword(22050), 22050},
      {"WaveFrequenza", RegistryValue::String("44100"), 44100},
      {"WaveFrequenza", RegistryValue::String("+8000"), 8000},
      {"WaveFrequenza", RegistryValue::String("-7"), -7},
      {"WaveFrequenza", RegistryValue::String("abc"), 11025},
      {"WaveFrequenza", RegistryValue::String("12abc"), 11025},
      {"WaveFrequenza", RegistryValue::String(""), 11025},
      {"WaveFrequenza", RegistryValue::String("99999999999"), 11025},
      {"WaveFrequenza", RegistryValue::String("2147483648"), 11025},
      {"WaveFrequenza", RegistryValue::String("-2147483648"), -2147483647 - 1},
      {"WaveInputDeviceID", RegistryValue::Dword(0xFFFFFFFFu), -1},
      {"WaveStereo", RegistryValue::String("1"), true},
      {"WaveStereo", RegistryValue::String("0"), false},
      {"WaveStereo", RegistryValue::Dword(1), true},
      {"WaveStereo", RegistryValue::Dword(2), true},
      {"WaveStereo", RegistryValue::String("yes"), false},
      {"UsaWebBrowser", RegistryValue::String("yes"), true},
      {"UsaWebBrowser", RegistryValue::String("0"), false},
      {"UsaWebBrowser", RegistryValue::Dword(0), false},
      {"WaveFormatoFile", RegistryValue::String("   "), std::string("wav")},
      {"WaveFormatoFile", RegistryValue::Dword(5), std::string("wav")},
      {"NomeFont", RegistryValue::String("DejaVu Sans"), std::string("DejaVu Sans")},
      {"NomeFont", RegistryValue::Dword(12), std::string("")},
      {"WebBrwHomePage", RegistryValue::String(""), GetMessageText(43)},
  };
  for (const TypedRead& row : table) {
    SCOPED_TRACE(row.name);
    // Deleting the whole key makes every row start from the defaults, with only its own value
    // present.
    store_->DeleteKey(Hive::CurrentUser, kSettingsKey);
    Store(row.name, row.stored);
    // A value after the odd one is still read: one damaged value costs only itself.
    Store("MsgPerSwNonCompatibiliAttivo", RegistryValue::String("0"));
    LoadSettings();
    EXPECT_FALSE(MsgPerSwNonCompatibiliAttivo);
    const std::string name = row.name;
    // Rows whose name matches none of the tests fall through to WebBrwHomePage.
    const std::variant<int, bool, std::string> loaded =
        name == "WaveFrequenza"       ? decltype(loaded)(WaveFrequenza)
        : name == "WaveInputDeviceID" ? decltype(loaded)(WaveInputDeviceID)
        : name == "WaveStereo"        ? decltype(loaded)(WaveStereo)
        : name == "UsaWebBrowser"     ? decltype(loaded)(UsaWebBrowser)
        : name == "WaveFormatoFile"   ? decltype(loaded)(WaveFormatoFile)
        : name == "NomeFont"          ? decltype(loaded)(NomeFont)
                                      : decltype(loaded)(WebBrwHomePage);
    EXPECT_EQ(loaded, row.expected);
  }
}

TEST_F(SettingsTest, SaveWritesTypesByTheRulesAndLoadsBackTheSame) {
  // Setting types follow the rows below: WaveNumBit, already stored as a string, is saved as the
  // string "16"; integers such as WaveFrequenza are saved as DWORDs, -1 as 0xFFFFFFFF, and flags
  // as the strings "1" and "0".
  Store("WaveNumBit", RegistryValue::String("8"));  // written as a string by someone
  LoadSettings();
  WaveNumBit = 16;
  WaveFrequenza = 22050;
  WaveInputDeviceID = -1;
  WaveStereo = true;
  UsaWebBrowser = false;
  NomeFont = "Liberation Serif";
  OrdinaParagrafiPDF = 0;
  SaveSettings();

  EXPECT_EQ(Stored("WaveNumBit"), RegistryValue::String("16"));
  EXPECT_EQ(Stored("WaveFrequenza"), RegistryValue::Dword(22050));
  EXPECT_EQ(Stored("WaveInputDeviceID"), RegistryValue::Dword(0xFFFFFFFFu));
  EXPECT_EQ(Stored("WaveStereo"), RegistryValue::String("1"));
  EXPECT_EQ(Stored("UsaWebBrowser"), RegistryValue::String("0"));
  EXPECT_EQ(Stored("OrdinaParagrafiPDF"), RegistryValue::Dword(0));
  EXPECT_EQ(Stored("NomeFont"), RegistryValue::String("Liberation Serif"));
  EXPECT_EQ(Stored("TmpDir"), RegistryValue::String(TmpDir));
  // One save writes the whole set, which the test expects to be 37 names in the settings key.
  EXPECT_EQ(RegistryStore(root_ + "registry").ValueNames(Hive::CurrentUser, kSettingsKey).size(), 37u);

  // The globals are overwritten before reloading so that the values checked below can only have
  // come from the store.
  WaveNumBit = WaveFrequenza = 0;
  WaveStereo = true;
  UsaWebBrowser = true;
  NomeFont.clear();
  LoadSettings();
  EXPECT_EQ(WaveNumBit, 16);
  EXPECT_EQ(WaveFrequenza, 22050);
  EXPECT_EQ(WaveInputDeviceID, -1);
  EXPECT_TRUE(WaveStereo);
  EXPECT_FALSE(UsaWebBrowser);
  EXPECT_EQ(NomeFont, "Liberation Serif");
  EXPECT_EQ(OrdinaParagrafiPDF, 0);
}

TEST_F(SettingsTest, GarbageFileAndMissingSectionGiveDefaults) {
  for (const std::string& text : {std::string("\x00\xff garbage\n", 11),
                                  std::string("OrvaneRegistry 1\n[Software\\Brenwick\\Other]\nd WaveFrequenza=1\nend\n")}) {
    // The store is detached and destroyed before the file is rewritten so that the new
    // RegistryStore reads the new text.
    UseSettingsStore(nullptr);
    store_.reset();
    // The first text is binary garbage; the second is well formed but holds only another key, so
    // the settings key is missing.
    std::ofstream(root_ + "registry/HKCU.txt", std::ios::binary) << text;
    store_ = std::make_unique<RegistryStore>(root_ + "registry");
    UseSettingsStore(store_.get());
    LoadSettings();
    EXPECT_EQ(WaveFrequenza, 11025);
    // Defaults also include the shared temporary folder, created as in the first test.
    EXPECT_EQ(TmpDir, root_ + "tmp/orvanedr/");
    EXPECT_TRUE(AttivaShell);
  }
}

// One row: the damage done to a settings file, and whether the file still counts as
// whole (so that no damaged copy is kept).
struct SettingsFileDamage {
  // Names the row in the failure trace.
  const char* what;
  const char* badLine;  // added among the settings; null for none
  // Ending written after every line, including the last.
  const char* lineEnd;
  // Whether the closing "end" line is written.
  bool withEnd;
  // True when the file counts as whole, so that no .damaged copy may appear.
  bool whole;
};

TEST_F(SettingsTest, OneBadLineKeepsEveryOtherSettingAcrossAStartAndAClose) {
  // The last row combines a missing end line, a negative DWORD and CR LF endings, and still every
  // good line loads.
  const SettingsFileDamage table[] = {
      {"CR LF line ends", nullptr, "\r\n", true, true},
      {"no end line", nullptr, "\n", false, false},
      {"DWORD out of range", "d WaveNumBit=4294967296", "\n", true, false},
      {"broken escape", "s WaveFormatoFile=%ZZ", "\n", true, false},
      {"all at once", "d WaveNumBit=-8", "\r\n", false, false},
  };
  const std::string file = root_ + "registry/HKCU.txt";
  for (const SettingsFileDamage& row : table) {
    SCOPED_TRACE(row.what);
    fs::remove_all(root_ + "registry");
    fs::create_directory(root_ + "registry");
    std::string text;
    // Null entries, for a row without a bad line or without the end line, are skipped by the if.
    for (const char* line : {"OrvaneRegistry 1", "[Software\\Brenwick\\Orvane]", "d WaveFrequenza=22050",
                             "s NomeFont=Liberation Serif", row.badLine, "s UsaWebBrowser=0", "d MP3BitRate=128",
                             "[Software\\Other\\App]", "s Keep=yes", row.withEnd ? "end" : nullptr})
      if (line) text += std::string(line) + row.lineEnd;
    std::ofstream(file, std::ios::binary) << text;

    LoadSettings();
    EXPECT_EQ(WaveFrequenza, 22050);
    EXPECT_EQ(NomeFont, "Liberation Serif");
    EXPECT_FALSE(UsaWebBrowser);
    EXPECT_EQ(MP3BitRate, 128);
    // A changed setting gives the save something new to write over the damaged file.
    WaveStereo = true;
    SaveSettings();

    EXPECT_EQ(Stored("WaveFrequenza"), RegistryValue::Dword(22050));
    EXPECT_EQ(Stored("NomeFont"), RegistryValue::String("Liberation Serif"));
    EXPECT_EQ(Stored("UsaWebBrowser"), RegistryValue::String("0"));
    EXPECT_EQ(Stored("MP3BitRate"), RegistryValue::Dword(128));
    EXPECT_EQ(Stored("WaveStereo"), RegistryValue::String("1"));
    // A section of another key that came after the bad line survives the save.
    EXPECT_EQ(RegistryStore(root_ + "registry").ReadValue(Hive::CurrentUser, "Software\\Other\\App", "Keep"),
              RegistryValue::String("yes"));
    EXPECT_EQ(fs::exists(file + ".damaged"), !row.whole);
    if (!row.whole) {
      // The damaged copy holds the file byte for byte as it was before the save.
      EXPECT_EQ(ReadFile(file + ".damaged"), text);
    }
  }
}

TEST_F(SettingsTest, SaveKeepsWhatAnotherRunningCopySavedMeanwhile) {
  Store("WaveFrequenza", RegistryValue::Dword(11025));
  Store("NomeFont", RegistryValue::String("Serif"));
  // The test process plays copy A: it loads before B changes anything.
  LoadSettings();  // this copy, A

  // Copy B, a process of its own with its own settings, starts after A, changes two
  // settings (one that the store did not hold yet) and saves.
  const pid_t other = ::fork();
  // fork returns -1 on failure, 0 in the child and the child's pid in the parent.
  ASSERT_GE(other, 0);
  if (other == 0) {
    RegistryStore store(root_ + "registry");
    UseSettingsStore(&store);
    LoadSettings();
    WaveFrequenza = 44100;
    MP3BitRate = 128;
    // The child ends with _exit so that no test-framework or static teardown runs in it; its
    // status is 0 only when the store then holds the full 37 names.
    SaveSettings();
    ::_exit(RegistryStore(root_ + "registry").ValueNames(Hive::CurrentUser, kSettingsKey).size() == 37 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(other, &status, 0), other);
  // Any failure in the child shows up only through its exit status.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  NomeFont = "Mono";
  // A changed only NomeFont, so B's WaveFrequenza and MP3BitRate survive A's save rather than
  // being overwritten with what A loaded.
  SaveSettings();
  EXPECT_EQ(Stored("WaveFrequenza"), RegistryValue::Dword(44100));
  EXPECT_EQ(Stored("MP3BitRate"), RegistryValue::Dword(128));
  EXPECT_EQ(Stored("NomeFont"), RegistryValue::String("Mono"));
  // A setting changed back after a save is a change too.
  NomeFont = "Serif";
  // Serif is the value A loaded, yet it is written because it differs from what A saved last.
  SaveSettings();
  EXPECT_EQ(Stored("NomeFont"), RegistryValue::String("Serif"));
  EXPECT_EQ(Stored("WaveFrequenza"), RegistryValue::Dword(44100));
}

TEST_F(SettingsTest, SettingsPlantedInAFolderOthersCanWriteAreNotLoaded) {
  Store("MP3PercorsoLame_Enc", RegistryValue::String(root_ + "planted/"));
  Store("WaveFrequenza", RegistryValue::Dword(8000));
  const std::string file = root_ + "registry/HKCU.txt";
  const std::string planted = ReadFile(file);
  // Opening the settings folder to everyone makes the values in it untrusted.
  ASSERT_EQ(::chmod((root_ + "registry").c_str(), 0777), 0);
  LoadSettings();
  EXPECT_EQ(MP3PercorsoLame_Enc, "");
  EXPECT_EQ(WaveFrequenza, 11025);
  // The program goes on with its defaults and writes nothing there.
  WaveFrequenza = 22050;
  SaveSettings();
  // The file is left byte for byte as it was found.
  EXPECT_EQ(ReadFile(file), planted);
  EXPECT_EQ(WaveFrequenza, 22050);
}

TEST_F(SettingsTest, NinthRecentDocumentTakesSlotEight) {
  // d%2==0 marks even documents as double-page; page d, zoom 100+d, paragraph 10*d and scroll
  // 1000+d let each record be told apart.
  for (int d = 1; d <= 9; ++d)
    SaveRecentDocument("/docs/d" + std::to_string(d) + ".pdf", d % 2 == 0, d, 100 + d, 10 * d, 1000 + d);
  // The ninth save does not take a slot 9: the counter stays at 8 and d9 is written into slot 8.
  EXPECT_EQ(Stored("IDE_MRUID"), RegistryValue::Dword(8));
  EXPECT_EQ(Stored("mru_nm_8"), RegistryValue::String("/docs/d9.pdf"));
  bool doublePage = false;
  int page = -1, zoom = -1, paragraph = -1, scroll = -1;
  // d8's record was overwritten, so the lookup fails and leaves the caller's page at -1.
  EXPECT_FALSE(LoadRecentDocument("/docs/d8.pdf", doublePage, page, zoom, paragraph, scroll));
  EXPECT_EQ(page, -1);
  ASSERT_TRUE(LoadRecentDocument("/docs/d9.pdf", doublePage, page, zoom, paragraph, scroll));
  // d9: odd, so not double-page, page 9, zoom 109, paragraph 90, scroll 1009.
  EXPECT_EQ(std::tie(doublePage, page, zoom, paragraph, scroll), std::make_tuple(false, 9, 109, 90, 1009));
  ASSERT_TRUE(LoadRecentDocument("/docs/d4.pdf", doublePage, page, zoom, paragraph, scroll));
  EXPECT_EQ(std::tie(doublePage, page, zoom, paragraph, scroll), std::make_tuple(true, 4, 104, 40, 1004));
  // The double-page flag is stored as the string "1".
  EXPECT_EQ(Stored("mru_pd_4"), RegistryValue::String("1"));
}

TEST_F(SettingsTest, ADocumentAlreadyKeptReusesItsSlotAndCaseMatters) {
  for (int d = 1; d <= 3; ++d) SaveRecentDocument("/docs/d" + std::to_string(d) + ".pdf", false, d, 100, 0, 0);
  // The counter is forced past the used slots to show that saving a known document does not move
  // it.
  Store("IDE_MRUID", RegistryValue::Dword(6));
  SaveRecentDocument("/docs/d3.pdf", true, 33, 150, 7, 70);
  EXPECT_EQ(Stored("mru_nm_3"), RegistryValue::String("/docs/d3.pdf"));
  EXPECT_EQ(Stored("mru_np_3"), RegistryValue::Dword(33));
  // Saving d3 again rewrote its own slot 3; the counter stays 6 and slot 7 stays empty.
  EXPECT_EQ(Stored("IDE_MRUID"), RegistryValue::Dword(6));
  EXPECT_FALSE(Stored("mru_nm_7").has_value());

  // Names are compared with case: D3 is a new document and takes slot 7.
  SaveRecentDocument("/docs/D3.pdf", false, 5, 100, 0, 0);
  EXPECT_EQ(Stored("mru_nm_7"), RegistryValue::String("/docs/D3.pdf"));
  bool doublePage = false;
  int page = 0, zoom = 0, paragraph = 0, scroll = 0;
  ASSERT_TRUE(LoadRecentDocument("/docs/d3.pdf", doublePage, page, zoom, paragraph, scroll));
  EXPECT_EQ(page, 33);
  // A path differing only in case is not found.
  EXPECT_FALSE(LoadRecentDocument("/DOCS/d3.pdf", doublePage, page, zoom, paragraph, scroll));

  // Missing view values keep what the caller had; a page stored as a string is read.
  Store("mru_nm_5", RegistryValue::String("/docs/odd.pdf"));
  Store("mru_np_5", RegistryValue::String("12"));
  doublePage = true;
  page = zoom = paragraph = scroll = 3;
  // Slot 5 holds only a name and a page stored as a string: the page reads as 12, and the other
  // outputs keep the 3 and true the caller set.
  ASSERT_TRUE(LoadRecentDocument("/docs/odd.pdf", doublePage, page, zoom, paragraph, scroll));
  EXPECT_EQ(std::tie(doublePage, page, zoom, paragraph, scroll), std::make_tuple(true, 12, 3, 3, 3));
}

// Whether process pid waits for an flock (a "->" line of /proc/locks).
bool WaitsForALock(pid_t pid) {
  // /proc/locks lists the kernel's file locks; a line for a waiting process has "->" as its second
  // field and the owner pid as its sixth.
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, arrow, kind, mode, access;
    long owner = 0;
    // Lines for held locks have no arrow, so their second field is the lock kind and they never
    // match.
    if (fields >> number >> arrow >> kind >> mode >> access >> owner && arrow == "->" && owner == pid) return true;
  }
  return false;
}

// Two PDF windows closing together, each in a program of its own on one settings folder
// and each with its own document: both documents keep their records. The test holds the
// settings file's lock until both programs wait for it, so both save at the same moment.
TEST_F(SettingsTest, TwoWindowsClosingTogetherKeepBothRecentDocuments) {
  const std::string folder = root_ + "registry";
  const std::string lockFile = folder + "/HKCU.lock";
  // Repeated so that a lost update between the two saves has many chances to show.
  for (int trial = 0; trial < 20; ++trial) {
    SCOPED_TRACE(trial);
    // Starting each trial from an empty store means a counter of 2 proves that each window took a
    // slot of its own.
    fs::remove(folder + "/HKCU.txt");
    const int lock = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    // The parent holds the exclusive lock first, so both children block on it inside their saves.
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
      children[c] = ::fork();
      ASSERT_GE(children[c], 0);
      if (children[c] == 0) {
        ::close(lock);  // a copy of the descriptor would hold the lock for the parent
        RegistryStore store(folder);
        UseSettingsStore(&store);
        SaveRecentDocument("/docs/window" + std::to_string(c) + ".pdf", c == 1, 10 + c, 100, c, 0);
        ::_exit(0);
      }
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The poll gives up after 30 seconds so that a child which never waits cannot hang the test;
    // the loads below then report it.
    while (!(WaitsForALock(children[0]) && WaitsForALock(children[1])) && std::chrono::steady_clock::now() < deadline)
      ::usleep(1000);
    ::close(lock);
    for (pid_t child : children) {
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(Stored("IDE_MRUID"), RegistryValue::Dword(2));
    for (int c = 0; c < 2; ++c) {
      bool doublePage = false;
      int page = 0, zoom = 0, paragraph = -1, scroll = -1;
      ASSERT_TRUE(LoadRecentDocument("/docs/window" + std::to_string(c) + ".pdf", doublePage, page, zoom,
                                     paragraph, scroll))
          << c;
      // Zoom and scroll are the same for both children, so only the values that differ are
      // compared.
      EXPECT_EQ(std::tie(doublePage, page, paragraph), std::make_tuple(c == 1, 10 + c, c));
    }
  }
}

TEST_F(SettingsTest, VoiceSpeedCountsOnlyForTheSameCaption) {
  // With false the call returns the value stored for this caption and number, or the passed value
  // when none is stored; with true it stores the passed value and returns it.
  EXPECT_EQ(VoiceSpeedValue("it - Italian", 2, 10, false), 10);
  EXPECT_EQ(VoiceSpeedValue("it - Italian", 2, 14, true), 14);
  EXPECT_EQ(VoiceSpeedValue("it - Italian", 2, 10, false), 14);
  // A caption differing only in case, or another number on the next line, finds nothing stored and
  // returns the passed value.
  EXPECT_EQ(VoiceSpeedValue("it - italian", 2, 10, false), 10);
  EXPECT_EQ(VoiceSpeedValue("it - Italian", 3, 9, false), 9);
  // IdeValue follows the same rules for one name.
  EXPECT_EQ(IdeValue("MRUID", 0, false), 0);
  EXPECT_EQ(IdeValue("MRUID", 5, true), 5);
  EXPECT_EQ(IdeValue("MRUID", 0, false), 5);
}

}  // namespace
}  // namespace orvane
