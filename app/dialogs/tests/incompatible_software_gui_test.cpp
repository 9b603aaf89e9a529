// Finding a conflicting program among the installed ones, and the start-up warning.
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

#include "app/controls/TJusLab.h"
#include "app/dialogs/IncompatibleSoftware.h"
#include "app/dialogs/tests/support/DialogTestRoom.h"
#include "common/MessageFormat.h"
#include "common/MessageTable.h"

namespace orvane {
namespace {

using platform::Hive;

TEST(IncompatibleProgramName, MatchesTheFourFragmentsInAnyCase) {
  struct Case {
    const char* name;
    bool matches;
  } cases[] = {
      {"OmniPage Pro 14", true},
      {"Omni Page", false},
      {"OMNIPAGE", true},
      {"Dragon NaturallySpeaking 9", true},
      {"Dragon Nat", false},
      {"Nuance Products Setup", true},
      {"Nuance PDF Reader", false},
      {"Scan with paperport", true},
      {"Paper Port", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsIncompatibleProgramName(c.name), c.matches) << c.name;
}

class IncompatibleSoftwareTest : public testing::DialogTestRoom {
 protected:
  // An installed program: a subkey of the Uninstall key, with its display name unless
  // displayName is null.
  void Install(const std::string& subkey, const char* displayName) {
    const std::string key = std::string(kUninstallKey) + "\\" + subkey;
    store_->CreateKey(Hive::LocalMachine, key);
    if (displayName) store_->WriteString(Hive::LocalMachine, key, "DisplayName", displayName);
  }
};

TEST_F(IncompatibleSoftwareTest, NamesTheMatchingInstalledProgram) {
  EXPECT_EQ(FindIncompatibleSoftware(), "");  // no Uninstall key at all

  Install("{1111}", "Omni Page");
  Install("Firefox", "Mozilla Firefox");
  EXPECT_EQ(FindIncompatibleSoftware(), "");

  // A subkey without a display name is known by its own name.
  Install("paperport_setup", nullptr);
  EXPECT_EQ(FindIncompatibleSoftware(), "paperport_setup");
  // A display name that is not a string counts as none.
  store_->WriteDword(Hive::LocalMachine, std::string(kUninstallKey) + "\\paperport_setup", "DisplayName", 7);
  EXPECT_EQ(FindIncompatibleSoftware(), "paperport_setup");

  // The display name wins over the subkey's name, and only it is tested.
  store_->DeleteKey(Hive::LocalMachine, std::string(kUninstallKey) + "\\paperport_setup");
  Install("{2222}", "OmniPage Pro 14");
  Install("OmniPageViewer", "Viewer");
  EXPECT_EQ(FindIncompatibleSoftware(), "OmniPage Pro 14");
  EXPECT_EQ(FindIncompatibleSoftware(*store_), "OmniPage Pro 14");
}

// Checking the box and pressing OK turns the warning off, saved at once; otherwise it
// stays on and nothing is written.
TEST_F(IncompatibleSoftwareTest, WarningCanBeTurnedOffForGood) {
  Install("{3333}", "Dragon NaturallySpeaking 10");
  for (bool check : {false, true}) {
    SCOPED_TRACE(check);
    MsgPerSwNonCompatibiliAttivo = true;
    std::string message;
    WithModal<TDisattivareSWNuance>([&] { WarnConflictingPrograms(nullptr); },
                                    [&](TDisattivareSWNuance& dialog) {
                                      message = dialog.JusLab1->Caption();
                                      EXPECT_TRUE(dialog.Si->isDefault());
                                      dialog.CheckBox1->setChecked(check);
                                      dialog.Si->click();
                                    });
    const std::string name = "Dragon NaturallySpeaking 10";
    EXPECT_EQ(message, FormatMessage(GetMessageText(262), {name, name, name}));
    EXPECT_EQ(MsgPerSwNonCompatibiliAttivo, !check);
    EXPECT_EQ(StoredSetting("MsgPerSwNonCompatibiliAttivo"), check ? "0" : "(none)");
  }
}

TEST_F(IncompatibleSoftwareTest, NoWarningWithoutAConflictingProgram) {
  Install("{4444}", "Omni Page");
  MsgPerSwNonCompatibiliAttivo = true;
  QTimer guard;  // a dialog shown in error is closed, not waited on
  QObject::connect(&guard, &QTimer::timeout, [] {
    if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      ADD_FAILURE() << "a warning was shown";
      modal->reject();
    }
  });
  guard.start(10);
  WarnConflictingPrograms(nullptr);
  EXPECT_TRUE(MsgPerSwNonCompatibiliAttivo);
}

}  // namespace
}  // namespace orvane
