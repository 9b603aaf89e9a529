// The main window's voice list over a fake speech bridge: captions, flags, which voice is
// chosen at start, refused voices and the speed kept for each voice.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QSlider>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

#include "app/speech/Flags.h"
#include "app/speech/LanguageNames.h"
#include "app/main/Pri.h"
#include "app/settings/Settings.h"
#include "app/speech/SpeechBridgeLibrary.h"
#include "app/speech/VoiceList.h"
#include "app/speech/testing/FakeSpeechBridge.h"
#include "common/CommandLine.h"
#include "common/MessageTable.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/dialogs/tests/support/GuiTestApp.h"
#include "platform/files/Files.h"
#include "platform/registry/RegistryStore.h"
#include "platform/shell/Shell.h"
#include "platform/shell/tests/support/TempFolder.h"
#include "platform/text/Cp1252.h"
#include "platform/text/Strings.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using platform::DialogKind;
using platform::Hive;
using platform::RegistryStore;
using platform::RegistryValue;
using platform::ScriptedDialogs;
using testing::FakeSpeechBridge;
using testing::FakeVoice;

void EnsureApplication() {
  ::orvane::platform::testing::EnsureApplication();
}

// Turns the item text back into code page 1252 bytes so it compares with the byte strings in the
// tests, non-ASCII bytes included.
std::string ItemCaption(const TPri& pri, int item) {
  return Utf16ToCp1252(pri.voce_cbx->itemText(item).toStdU16String());
}

QImage ItemPicture(const TPri& pri, int item) {
  // Renders the icon at flag size and converts it to RGB32, so the comparison with FlagPicture is
  // between pixels of one format.
  return pri.voce_cbx->itemIcon(item).pixmap(QSize(kFlagWidth, kFlagHeight)).toImage().convertToFormat(
      QImage::Format_RGB32);
}

class VoiceListTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureApplication(); }

  // Each test gets a fresh registry file, command line and exe folder. It also resets the two
  // globals FillVoiceList reads and writes.
  void SetUp() override {
    ASSERT_TRUE(folder_.Ok());
    store_ = std::make_unique<RegistryStore>(folder_.File("registry"));
    UseSettingsStore(store_.get());
    SetCommandLine({"orvane"});
    savedExe_ = ExeFolder;
    ExeFolder = folder_.Path() + "/";
    IDVoceAttuale = 0;
    VoiceNotFullyCompatible = false;
    // The window is built last, so it finds the settings store, the globals and the fake already
    // in place.
    pri_ = std::make_unique<TPri>(services_);
  }

  void TearDown() override {
    // The window goes first, then the engine is freed while the fake still exists; the fake is
    // destroyed later along with the members.
    pri_.reset();
    FreeSpeechEngine();
    UseSettingsStore(nullptr);
    ExeFolder = savedExe_;
  }

  std::optional<RegistryValue> Stored(const std::string& name) {
    // Opens its own RegistryStore on the same file, so the check goes through what was written
    // there.
    return RegistryStore(folder_.File("registry")).ReadValue(Hive::CurrentUser, kSettingsKey, name);
  }

  platform::testing::TempFolder folder_;
  std::unique_ptr<RegistryStore> store_;
  std::string savedExe_;
  ScriptedDialogs dialogs_;
  // Scripted dialogs stand in for the real ones for the fixture's lifetime, so message boxes are
  // recorded rather than shown.
  platform::DialogsOverride useDialogs_{dialogs_};
  FakeSpeechBridge bridge_;
  LifetimeServices services_;
  std::unique_ptr<TPri> pri_;
};

TEST_F(VoiceListTest, CaptionsAndPicturesFollowTheLanguage) {
  // Each item is expected to read language name, comma, voice name. A language with no name leaves
  // only the voice name, and an empty voice name leaves only the language. flag is the FlagPicture
  // index the item's icon must match.
  struct Case {
    std::int32_t languageId;
    std::string name, caption;
    int flag;
  } cases[] = {
      {1040, "Lucia", "Italiano (Italia), Lucia", 2},
      {2057, "Daniel", "Inglese (Regno Unito), Daniel", 1},
      {1033, "Samantha", "Inglese (Stati Uniti), Samantha", 3},
      {1044, "Nora", "Norvegese bokm\xE5l (Norvegia), Nora", 0},
      {0, "Chuvash", "Chuvash", 0},          // the voice names no language: its own name says it
      {99999, "Strana", "Strana", 0},        // a language we have no name for
      {1040, "", "Italiano (Italia)", 2},    // a voice without a name
      {1031, "Anna \x80", "Tedesco (Germania), Anna \x80", 11},
  };
  for (const Case& c : cases) bridge_.voices.push_back({c.languageId, c.name});
  pri_->FillVoiceList();

  ASSERT_EQ(pri_->voce_cbx->count(), static_cast<int>(std::size(cases)));
  for (int i = 0; i < pri_->voce_cbx->count(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(ItemCaption(*pri_, i), c.caption);
    EXPECT_EQ(ItemPicture(*pri_, i), FlagPicture(c.flag));
  }
  // Filling the list initialises the engine exactly once.
  EXPECT_EQ(bridge_.initializeCalls, 1);
}

TEST_F(VoiceListTest, TheLastItalianVoiceIsTheOneRemembered) {
  bridge_.voices = {{1040, "Lucia"}, {2057, "Daniel"}, {1040, "Paola"}, {1031, "Anna"}};
  pri_->FillVoiceList();
  EXPECT_TRUE(pri_->ItalianVoiceFound);
  // The Italian voices sit at 1-based positions 1 and 3; the 0-based index 2 shows the later one
  // is kept.
  EXPECT_EQ(pri_->ItalianVoiceIndex, 2);

  // Filled again after the Italian voices are gone (another set of voices installed).
  bridge_.voices = {{2057, "Daniel"}};
  pri_->FillVoiceList();
  // Filling again clears both the flag and the old items instead of adding to them.
  EXPECT_FALSE(pri_->ItalianVoiceFound);
  EXPECT_EQ(pri_->voce_cbx->count(), 1);
}

TEST_F(VoiceListTest, TheSavedVoiceOrElseTheItalianOrElseTheEnginesOwnIsSelected) {
  const std::vector<FakeVoice> withItalian = {{2057, "Daniel"}, {1040, "Lucia"}, {1033, "Anna"}};
  const std::vector<FakeVoice> withoutItalian = {{2057, "Daniel"}, {1033, "Anna"}, {1031, "Petra"}};
  // saved is the 1-based voice in IDVoceAttuale, engineVoice is what EngineGetDefaultVoice
  // answers, and item is the expected 0-based row. A saved voice within 1..count wins, then an
  // Italian voice, then the engine's voice if it is in range; otherwise nothing is chosen. For
  // example, saved 5 with three voices is out of range: with an Italian voice item 1 is chosen,
  // and without one engine voice 1 gives item 0.
  struct Case {
    bool italian;  // the voices hold an Italian one (item 1)
    int saved, engineVoice;
    int item;  // -1: none selected
  } cases[] = {
      {true, 3, 1, 2},    // the saved voice exists, even when it is not Italian
      {true, 0, 1, 1},    // nothing saved: the Italian voice, not the engine's English one
      {true, 5, 3, 1},    // saved beyond the three voices
      {true, -4, 1, 1},   // damaged setting
      {true, 0, 0, 1},    // the engine names none
      {false, 2, 3, 1},   // the saved voice exists
      {false, 0, 3, 2},   // no Italian voice: the engine's
      {false, 5, 1, 0},
      {false, -4, 2, 1},
      {false, 5, 0, -1},  // nothing names a voice: nothing is selected, nothing asked
      {false, 0, 9, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "italian " << c.italian << ", saved " << c.saved << ", engine "
                                      << c.engineVoice);
    bridge_.voices = c.italian ? withItalian : withoutItalian;
    IDVoceAttuale = c.saved;
    bridge_.defaultVoice = c.engineVoice;
    // Cleared each round because one window fills the list again and again.
    bridge_.selected.clear();
    pri_->FillVoiceList();
    EXPECT_EQ(pri_->voce_cbx->currentIndex(), c.item);
    if (c.item >= 0) {
      // A chosen voice is selected once in the engine, kept in IDVoceAttuale and stored as a
      // DWORD, all 1-based.
      EXPECT_EQ(IDVoceAttuale, c.item + 1);
      EXPECT_EQ(bridge_.selected, std::vector<std::int32_t>{c.item + 1});
      EXPECT_EQ(Stored("IDVoceAttuale"), RegistryValue::Dword(static_cast<std::uint32_t>(c.item + 1)));
    } else {
      // With nothing chosen, the saved value stays as it was and no selection is asked of the
      // engine.
      EXPECT_EQ(IDVoceAttuale, c.saved);
      EXPECT_TRUE(bridge_.selected.empty());
    }
  }
}

TEST_F(VoiceListTest, ARefusedVoiceIsReportedOnceAndKeepsTheSpeedBar) {
  // The second voice is marked incompatible, so selecting the saved voice 2 answers false.
  bridge_.voices = {{1040, "Lucia"}, {1040, "Vecchia", false}};
  IDVoceAttuale = 2;
  // A speed of 15 is stored under the refused voice's caption, yet the bar is expected to stay at
  // 7 afterwards.
  VoiceSpeedValue("Italiano (Italia), Vecchia", 1, 15, true);
  pri_->tb_vel->setValue(7);
  bridge_.speeds.clear();

  pri_->FillVoiceList();
  // Exactly one warning is expected, with the message table's texts for its body and its caption.
  const auto messages = dialogs_.CallsOf(DialogKind::Message);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, GetMessageText(99));
  EXPECT_EQ(messages[0].caption, GetMessageText(13));
  EXPECT_EQ(messages[0].icon, platform::MessageKind::Warning);
  EXPECT_TRUE(VoiceNotFullyCompatible);
  EXPECT_EQ(pri_->tb_vel->value(), 7);
  EXPECT_TRUE(bridge_.speeds.empty());
  EXPECT_EQ(IDVoceAttuale, 2);

  // The user picks the other voice: it is accepted and the mark goes.
  pri_->voce_cbx->setCurrentIndex(0);
  // Emitting activated by hand stands in for the user's pick, since setCurrentIndex alone does not
  // emit it.
  emit pri_->voce_cbx->activated(0);
  EXPECT_FALSE(VoiceNotFullyCompatible);
  EXPECT_EQ(IDVoceAttuale, 1);
  // The accepted voice raises no second warning.
  EXPECT_EQ(dialogs_.CallsOf(DialogKind::Message).size(), 1u);
}

TEST_F(VoiceListTest, TheSpeedStoredForAVoiceCountsOnlyWhileItsCaptionIsTheSame) {
  // A stored speed counts only when its caption matches the item's caption byte for byte. Another
  // voice's caption at the same item, or the same caption with a trailing space, leaves the bar at
  // 10.
  struct Case {
    std::string storedCaption;
    int storedSpeed;
    int expected;  // the bar starts at 10
  } cases[] = {
      {"Italiano (Italia), Lucia", 14, 14},
      {"Inglese (Regno Unito), Daniel", 3, 10},  // another voice had this place
      {"Italiano (Italia), Lucia ", 3, 10},
  };
  bridge_.voices = {{1040, "Lucia"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.storedCaption);
    VoiceSpeedValue(c.storedCaption, 0, c.storedSpeed, true);
    // With the tag set, moving the bar back to 10 is neither passed on nor stored, so each round
    // starts from 10 without side effects.
    pri_->tb_velTag = 1;
    pri_->tb_vel->setValue(10);
    pri_->tb_velTag = 0;
    bridge_.speeds.clear();
    pri_->FillVoiceList();
    EXPECT_EQ(pri_->tb_vel->value(), c.expected);
    // Moving the bar set the engine's speed; a bar that stayed asked nothing.
    EXPECT_EQ(bridge_.speeds, c.expected != 10 ? std::vector<std::int32_t>{c.expected}
                                                : std::vector<std::int32_t>{});
  }
}

TEST_F(VoiceListTest, MovingTheSpeedBarStoresTheSpeedForTheSelectedVoice) {
  bridge_.voices = {{2057, "Daniel"}, {1040, "Lucia"}};
  IDVoceAttuale = 2;
  pri_->FillVoiceList();
  // A move with the tag clear sets the engine's speed and stores it under the selected voice's
  // caption and item. The call with false and -1 reads it back.
  pri_->tb_vel->setValue(17);
  EXPECT_EQ(bridge_.speed, 17);
  EXPECT_EQ(VoiceSpeedValue("Italiano (Italia), Lucia", 1, -1, false), 17);

  // While the bar is only shown the engine's speed (its tag set), nothing is stored.
  pri_->tb_velTag = 1;
  pri_->tb_vel->setValue(4);
  pri_->tb_velTag = 0;
  EXPECT_EQ(bridge_.speed, 17);
  EXPECT_EQ(VoiceSpeedValue("Italiano (Italia), Lucia", 1, -1, false), 17);
}

TEST_F(VoiceListTest, ANameThatFillsItsWholeBufferIsCutThere) {
  // 600 bytes overflow the 512-byte buffer; the fake copies 512 with no terminator, and the
  // caption must end after exactly those.
  bridge_.voices = {{1040, std::string(600, 'n')}};
  pri_->FillVoiceList();
  ASSERT_EQ(pri_->voce_cbx->count(), 1);
  EXPECT_EQ(ItemCaption(*pri_, 0), "Italiano (Italia), " + std::string(512, 'n'));
}

TEST_F(VoiceListTest, AnIncompleteTableIsNotLoadedAndNothingIsCalled) {
  bridge_.voices = {{1040, "Lucia"}};
  // Blanking one entry and reinstalling leaves the table incomplete. Loading must then fail before
  // EngineInitialize or any other entry is called.
  bridge_.Table().EngineSetSpeed = nullptr;
  bridge_.Reinstall();
  pri_->FillVoiceList();
  EXPECT_FALSE(SpeechEngineLoaded());
  EXPECT_EQ(pri_->voce_cbx->count(), 0);
  EXPECT_FALSE(pri_->ItalianVoiceFound);
  EXPECT_EQ(bridge_.initializeCalls, 0);
  EXPECT_TRUE(dialogs_.Calls().empty());
}

TEST_F(VoiceListTest, TheProgramsHooksFillTheListAndShutTheBridgeDown) {
  bridge_.voices = {{1040, "Lucia"}, {2057, "Daniel"}};
  LifetimeServices services;
  bool ownFree = false;
  services.freeSpeech = [&ownFree] { ownFree = true; };
  AddSpeechServices(services);
  // AddSpeechServices fills the hooks used below. freeSpeech was set beforehand and is expected to
  // stay the caller's, so calling it leaves the engine loaded.
  TPri pri(services);  // its FormCreate fills the list
  EXPECT_EQ(pri.voce_cbx->count(), 2);
  EXPECT_TRUE(pri.ItalianVoiceFound);
  EXPECT_EQ(services.voiceCount(), 2);
  services.finaliseSpeech();
  EXPECT_EQ(bridge_.finalizeCalls, 1);
  services.freeSpeech();  // a hook the caller brought stays its own
  EXPECT_TRUE(ownFree);
  EXPECT_TRUE(SpeechEngineLoaded());
}

TEST(Flags, EveryPictureIsItsOwnAndOfTheListsSize) {
  std::set<QByteArray> seen;
  for (int i = 0; i < kFlagCount; ++i) {
    const QImage picture = FlagPicture(i);
    EXPECT_EQ(picture.size(), QSize(kFlagWidth, kFlagHeight));
    // Each picture's raw bytes go into a set, so the final count proves every index has a
    // different image.
    seen.insert(QByteArray(reinterpret_cast<const char*>(picture.constBits()), picture.sizeInBytes()));
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kFlagCount));
  // Indices outside 0..kFlagCount-1 fall back to picture 0.
  EXPECT_EQ(FlagPicture(kFlagCount), FlagPicture(0));
  EXPECT_EQ(FlagPicture(-1), FlagPicture(0));
}

// A main window with no bridge in place: each test chooses where the library is loaded from.
class SpeechLibraryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureApplication(); }
  void SetUp() override {
    ASSERT_TRUE(registry.Ok());
    store = std::make_unique<RegistryStore>(registry.Path());
    UseSettingsStore(store.get());
    SetCommandLine({"orvane"});
  }
  void TearDown() override {
    FreeSpeechEngine();
    UseSettingsStore(nullptr);
    ExeFolder = savedExe;
  }

  platform::testing::TempFolder registry;
  std::unique_ptr<RegistryStore> store;
  // Captured when the fixture is built, before any test changes ExeFolder.
  std::string savedExe = ExeFolder;
  ScriptedDialogs dialogs;
  platform::DialogsOverride useDialogs{dialogs};
  LifetimeServices services;
};

// Bridges built for the test with the system compiler: one with all fifteen entry
// points, one lacking the last.
class BuiltBridgeTest : public SpeechLibraryTest {
 protected:
  static void SetUpTestSuite() {
    EnsureApplication();
    // Made once per suite and kept across its tests, so every test loads the same built libraries.
    work = new platform::testing::TempFolder;
    if (!work->Ok()) {
      built = false;
      return;
    }
    const std::string source = work->File("bridge.cpp");
    // Declares entries f0 to fe with C linkage, in the shapes of the fifteen entries: one voice
    // with language 1040, named Fixture. Built with WITHOUT_FE, the library lacks fe.
    platform::testing::WriteWholeFile(source, R"(#include <cstdint>
#include <cstring>
extern "C" {
std::int32_t f0() { return 1; }
void f1(std::int32_t, std::int32_t* l, char*, char* n) { *l = 1040; std::strcpy(n, "Fixture"); }
void f2() {}
void f3() {}
bool f4(std::int32_t) { return true; }
std::int32_t f5() { return 1; }
void f6(const char*, void (*)(std::intptr_t), std::intptr_t, void (*)(std::intptr_t, std::int32_t), std::intptr_t) {}
void f7() {}
void f8() {}
void f9() {}
void fa(std::int32_t* v) { *v = 100; }
void fb(std::int32_t) {}
bool fc() { return false; }
void fd(std::int32_t* s) { *s = 10; }
#ifndef WITHOUT_FE
void fe(std::int32_t) {}
#endif
}
)");
    for (const char* kind : {"complete", "incomplete"}) {
      fs::create_directory(work->File(kind));
      std::vector<std::string> args = {"-shared", "-fPIC", "-o", work->File(kind) + "/libOrvane2.so", source};
      if (std::string(kind) == "incomplete") args.push_back("-DWITHOUT_FE");
      // An exit code of -1 means no compiler could be started, which skips the tests; any other
      // non-zero code fails them in SetUp.
      const int rc = platform::StartAndWait("c++", args, 120000);
      if (rc == -1) compilerMissing = true;
      if (rc != 0) built = false;
    }
  }
  static void TearDownTestSuite() {
    delete work;
    work = nullptr;
  }
  void SetUp() override {
    if (compilerMissing) GTEST_SKIP() << "no C++ compiler (c++) to build the test bridges with";
    ASSERT_TRUE(built) << "the test bridges did not compile";
    SpeechLibraryTest::SetUp();
  }

  static inline platform::testing::TempFolder* work = nullptr;
  static inline bool compilerMissing = false;
  static inline bool built = true;
};

TEST_F(BuiltBridgeTest, OnlyABridgeWithAllFifteenEntryPointsIsUsed) {
  TPri pri(services);
  ExeFolder = work->File("incomplete") + "/";
  // The incomplete library is refused, and FillVoiceList then lists nothing.
  EXPECT_EQ(LoadSpeechEngine(), nullptr);
  pri.FillVoiceList();
  EXPECT_FALSE(SpeechEngineLoaded());
  EXPECT_EQ(pri.voce_cbx->count(), 0);

  ExeFolder = work->File("complete") + "/";
  // The same window, filled again after the folder changes, loads the complete library, so the
  // earlier failed load does not stick.
  pri.FillVoiceList();
  EXPECT_TRUE(SpeechEngineLoaded());
  ASSERT_EQ(pri.voce_cbx->count(), 1);
  EXPECT_EQ(ItemCaption(pri, 0), "Italiano (Italia), Fixture");
}

TEST_F(SpeechLibraryTest, AMissingBridgeLeavesTheListEmptyAndSaysNothing) {
  TPri pri(services);
  // The registry folder holds no library, so loading fails quietly, with no items and no dialog.
  ExeFolder = registry.Path() + "/";  // no library there
  pri.FillVoiceList();
  EXPECT_FALSE(SpeechEngineLoaded());
  EXPECT_EQ(pri.voce_cbx->count(), 0);
  EXPECT_FALSE(pri.ItalianVoiceFound);
  EXPECT_TRUE(dialogs.Calls().empty());
}

// The bridge built beside the tests (target Orvane2), without a sound server.
TEST_F(SpeechLibraryTest, TheRealBridgeListsAnItalianVoice) {
  const std::string folder = platform::ExeFolderPath();
  if (!fs::exists(folder + "libOrvane2.so"))
    GTEST_SKIP() << "libOrvane2.so is not built beside the tests (target Orvane2)";
  ::setenv("ORVANE_SPEECH_AUDIO", "none", 1);
  ExeFolder = folder;
  TPri pri(services);
  pri.FillVoiceList();
  ASSERT_TRUE(SpeechEngineLoaded());
  EXPECT_TRUE(pri.ItalianVoiceFound);
  ASSERT_GE(pri.ItalianVoiceIndex, 0);
  const std::string caption = ItemCaption(pri, pri.ItalianVoiceIndex);
  // rfind at position 0 checks that the caption begins with the Italian language name and a comma.
  EXPECT_EQ(caption.rfind(LanguageName(1040) + ", ", 0), 0u) << caption;
  EXPECT_EQ(ItemPicture(pri, pri.ItalianVoiceIndex), FlagPicture(2));
  // Languages the synthesiser knows by no Windows id (Chuvash, Esperanto...) still have
  // a caption without an empty part.
  for (int i = 0; i < pri.voce_cbx->count(); ++i) {
    const std::string item = ItemCaption(pri, i);
    // Rejects an empty caption and one that starts or ends with an empty part beside a comma.
    EXPECT_FALSE(item.empty() || item.rfind(", ", 0) == 0 || EndsWith(item, ", ")) << item;
  }
  // Shuts the real engine down; TearDown then frees the library.
  SpeechEngine.EngineFinalize();
}

}  // namespace
}  // namespace orvane
