// The general settings dialog on the offscreen platform, with the scripted dialogs and
// the stand-in plug-ins in a program folder of the test's own.
#include "app/dialogs/Impostazioni.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractButton>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QKeyEvent>
#include <QLabel>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/controls/tests/support/PageKeysCheck.h"
#include "app/main/Lifetime.h"
#include "app/services/PluginRegistration.h"
#include "app/main/Pri.h"
#include "app/settings/Settings.h"
#include "app/services/tests/support/PluginTestFolder.h"
#include "common/FileRoutines.h"
#include "common/MessageFormat.h"
#include "common/MessageTable.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/dialogs/tests/support/GuiTestApp.h"
#include "platform/registry/RegistryStore.h"
#include "platform/shell/RecordingShell.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using platform::DialogKind;
using platform::Hive;
using platform::RegistryStore;
using platform::RegistryValue;

constexpr int kMiB = 1048576;

// One key press and release on w, as the keyboard delivers it.
void KeyClick(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(w, &release);
}

// Typing text into w, one character at a time.
void KeyClicks(QWidget* w, const QString& text) {
  for (const QChar c : text) {
    const int key = c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - u'A') : c.unicode();
    KeyClick(w, key, Qt::NoModifier, QString(c));
  }
}

// Ctrl with a letter, which types the letter's control character.
void CtrlKey(QWidget* w, char letter) {
  KeyClick(w, Qt::Key_A + (letter - 'A'), Qt::ControlModifier, QString(QChar(letter - 'A' + 1)));
}

class ImpostazioniGuiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { platform::testing::EnsureApplication(); }

  void SetUp() override {
    LoadSettings();
    pri_ = std::make_unique<TPri>(services_);
  }
  void TearDown() override {
    pri_.reset();
    DeleteTempTextFiles();
  }

  // A setting as the registry files hold it now.
  std::optional<RegistryValue> Stored(const std::string& name) {
    return RegistryStore(folder_.Registry()).ReadValue(Hive::CurrentUser, kSettingsKey, name);
  }

  testing::PluginTestFolder folder_;
  platform::ScriptedDialogs dialogs_;
  platform::DialogsOverride useDialogs_{dialogs_};
  LifetimeServices services_;
  std::unique_ptr<TPri> pri_;
};

TEST_F(ImpostazioniGuiTest, CacheFieldsGiveTheirLimitsInBytes) {
  struct Case {
    const char* typed;
    int bytes;
  };
  const Case cases[] = {
      {"", 32 * kMiB},      {"0", 32 * kMiB},       {"abc", 32 * kMiB},    {"-5", 32 * kMiB},
      {"1", kMiB},          {"100", 100 * kMiB},    {"2047", 2047 * kMiB},
      // 2048 MB and more do not fit a 32-bit byte count: held at 2047 MB.
      {"2048", 2047 * kMiB}, {"9999999", 2047 * kMiB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
    for (const bool pictures : {true, false}) {
      DimMaxPDFIMGBuffer = 5 * kMiB;
      DimMaxPDFTXTBuffer = 5 * kMiB;
      TImpostazioni dialog(*pri_);
      (pictures ? dialog.Edit2 : dialog.Edit4)->setText(QString::fromLatin1(c.typed));
      dialog.Button8->click();
      EXPECT_EQ(dialog.result(), QDialog::Accepted);
      EXPECT_EQ(pictures ? DimMaxPDFIMGBuffer : DimMaxPDFTXTBuffer, c.bytes);
      EXPECT_EQ(pictures ? DimMaxPDFTXTBuffer : DimMaxPDFIMGBuffer, 5 * kMiB);
      const auto stored = Stored(pictures ? "DimMaxPDFIMGBuffer" : "DimMaxPDFTXTBuffer");
      ASSERT_TRUE(stored.has_value());
      EXPECT_EQ(stored->dword, static_cast<std::uint32_t>(c.bytes));
    }
  }
}

TEST_F(ImpostazioniGuiTest, FieldsShowTheSettingsTheyEdit) {
  DimMaxPDFIMGBuffer = 3 * kMiB + kMiB / 2;  // 3.5 MB shows as 4
  DimMaxPDFTXTBuffer = 64 * kMiB;
  QualitaJPEGPerPaginePDF = 55;
  OrdinaParagrafiPDF = 0;
  AttivaShell = true;  // but not registered: shown off
  TImpostazioni dialog(*pri_);
  EXPECT_EQ(dialog.Edit2->text(), "4");
  EXPECT_EQ(dialog.Edit4->text(), "64");
  EXPECT_EQ(dialog.qjpeg->value(), 55);
  EXPECT_TRUE(dialog.Label3->text().contains("55 %"));
  EXPECT_FALSE(dialog.CheckBox9->isChecked());
  EXPECT_FALSE(dialog.CheckBox2->isChecked());
  EXPECT_EQ(dialog.Edit3->text().toStdString(), TmpDir);
  EXPECT_EQ(dialog.PageControl1->currentIndex(), 0);
}

// The tabs and options name the browser host, the mail host and the file manager's entry
// that read with the program here.
TEST_F(ImpostazioniGuiTest, TextsNameTheHostsOfThisSystem) {
  TImpostazioni dialog(*pri_);
  QStringList shown;
  for (int i = 0; i < dialog.PageControl1->count(); ++i) shown << dialog.PageControl1->tabText(i);
  for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) shown << button->text();
  for (const QGroupBox* group : dialog.findChildren<QGroupBox*>()) shown << group->title();
  for (const QLabel* label : dialog.findChildren<QLabel*>()) shown << label->text();
  const QString all = shown.join(u'\n');
  for (const char* foreign : {"Internet Explorer", "Outlook", "Esplora risorse"})
    EXPECT_FALSE(all.contains(QLatin1String(foreign))) << foreign;
  for (const char* here : {"orvane-browser-host", "orvane-mail-host", "\"Apri con\" del file manager"})
    EXPECT_TRUE(all.contains(QLatin1String(here))) << here;
}

// Unchecking a plug-in's box unregisters it at Apply, not before; checking registers it.
TEST_F(ImpostazioniGuiTest, PluginBoxesActAtApplyOnly) {
  struct Plugin {
    const char* variant;
    const char* linuxFile;
    const char* kind;
    QCheckBox* TImpostazioni::*box;
    bool (*isRegistered)();
    bool (*doRegister)();
  };
  const Plugin plugins[] = {
      {"shell", "libOrvane3.so", "shell", &TImpostazioni::CheckBox2, IsShellExtensionRegistered,
       RegisterShellExtension},
      {"outlook", "libOVForOutlook.so", "outlook", &TImpostazioni::CheckBox4, IsOutlookAddinRegistered,
       RegisterOutlookAddin},
  };
  for (const Plugin& p : plugins) {
    SCOPED_TRACE(p.linuxFile);
    folder_.Install(p.variant, p.linuxFile);
    ASSERT_TRUE(p.doRegister());
    // A box shows a plug-in as on only while its setting is on too; the last Apply
    // turned the other plug-in's setting off.
    AttivaShell = AttivaOvForOutlook = true;
    {
      TImpostazioni dialog(*pri_);
      QCheckBox* box = dialog.*p.box;
      ASSERT_TRUE(box->isChecked());
      box->click();
      EXPECT_TRUE(p.isRegistered());
      EXPECT_EQ(folder_.Calls(p.kind, kUnregisterExport), 0);
      dialog.Button8->click();
      EXPECT_FALSE(p.isRegistered());
      EXPECT_EQ(folder_.Calls(p.kind, kUnregisterExport), 1);
      EXPECT_FALSE(p.variant == std::string("shell") ? AttivaShell : AttivaOvForOutlook);
    }
    {
      TImpostazioni dialog(*pri_);
      QCheckBox* box = dialog.*p.box;
      ASSERT_FALSE(box->isChecked());
      box->click();
      EXPECT_FALSE(p.isRegistered());
      dialog.Button8->click();
      EXPECT_TRUE(p.isRegistered());
      EXPECT_EQ(folder_.Calls(p.kind, kRegisterExport), 2);
      EXPECT_TRUE(p.variant == std::string("shell") ? AttivaShell : AttivaOvForOutlook);
    }
  }
}

TEST_F(ImpostazioniGuiTest, CancelStoresNothing) {
  folder_.Install("shell", "libOrvane3.so");
  ASSERT_TRUE(RegisterShellExtension());
  const std::string home = WebBrwHomePage;
  TImpostazioni dialog(*pri_);
  dialog.Edit1->setText("http://example.org/");
  dialog.CheckBox2->click();
  dialog.Edit2->setText("7");
  dialog.Button10->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(WebBrwHomePage, home);
  EXPECT_EQ(DimMaxPDFIMGBuffer, 32 * kMiB);
  EXPECT_TRUE(AttivaShell);
  EXPECT_TRUE(IsShellExtensionRegistered());
  EXPECT_FALSE(Stored("WebBrwHomePage").has_value());
}

TEST_F(ImpostazioniGuiTest, EnterAppliesAndEscCancelsFromAnyControl) {
  struct Case {
    QLineEdit* TImpostazioni::*field;  // where the key is pressed, when a field
    QPushButton* TImpostazioni::*button;  // else on this button
    Qt::Key key;
    QDialog::DialogCode result;
  };
  const Case cases[] = {
      {&TImpostazioni::Edit1, nullptr, Qt::Key_Return, QDialog::Accepted},
      {&TImpostazioni::Edit1, nullptr, Qt::Key_Enter, QDialog::Accepted},
      {&TImpostazioni::Edit1, nullptr, Qt::Key_Escape, QDialog::Rejected},
      // The Cancel button never sees the Enter: the dialog has taken it for Apply.
      {nullptr, &TImpostazioni::Button10, Qt::Key_Return, QDialog::Accepted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.key) + (c.field ? " in a field" : " on a button"));
    WebBrwHomePage = "http://old.example/";
    TImpostazioni dialog(*pri_);
    dialog.show();
    dialog.Edit1->setText("http://new.example/");
    KeyClick(c.field ? static_cast<QWidget*>(dialog.*c.field) : dialog.*c.button, c.key);
    EXPECT_EQ(dialog.result(), c.result);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(WebBrwHomePage, c.result == QDialog::Accepted ? "http://new.example/" : "http://old.example/");
  }
  // From a cache field too, which lets Enter through its digit filter.
  TImpostazioni dialog(*pri_);
  dialog.show();
  dialog.Edit4->setText("12");
  KeyClick(dialog.Edit4, Qt::Key_Return);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(DimMaxPDFTXTBuffer, 12 * kMiB);
}

// Every tab shows its whole name, and Tab from the tab bar goes to the first page's first
// control, not to an arrow that scrolls the tabs.
TEST_F(ImpostazioniGuiTest, EveryTabFitsAndTabLeavesTheTabBarForThePage) {
  TImpostazioni dialog(*pri_);
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  QTabBar* tabs = dialog.PageControl1->tabBar();
  for (int i = 0; i < tabs->count(); ++i) {
    SCOPED_TRACE(tabs->tabText(i).toStdString());
    EXPECT_LE(tabs->tabRect(i).right(), tabs->width() - 1);
    EXPECT_GE(tabs->tabRect(i).width(), tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)));
  }
  tabs->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(tabs->hasFocus());
  KeyClick(tabs, Qt::Key_Tab);
  QWidget* next = QApplication::focusWidget();
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(dialog.TabSheet1->isAncestorOf(next)) << "Tab went to " << next->objectName().toStdString();
}

// Ctrl+Tab and Ctrl+Shift+Tab turn the pages wherever the keyboard is, Applica, Annulla
// and the help button included.
TEST_F(ImpostazioniGuiTest, CtrlTabTurnsThePagesFromEveryControl) {
  TImpostazioni dialog(*pri_);
  testing::ExpectCtrlTabTurnsPagesFromEveryControl(dialog, dialog.PageControl1);
}

TEST_F(ImpostazioniGuiTest, CacheFieldsTakeOnlyDigitsAndTheirEditingKeys) {
  TImpostazioni dialog(*pri_);
  dialog.show();
  for (QLineEdit* edit : {dialog.Edit2, dialog.Edit4}) {
    SCOPED_TRACE(edit->objectName().toStdString());
    edit->clear();
    KeyClicks(edit, "1a2 -3.x4");
    EXPECT_EQ(edit->text(), "1234");
    KeyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "123");
    KeyClick(edit, Qt::Key_Left);  // moves, types nothing: passes
    KeyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->text(), "12");
    edit->selectAll();
    CtrlKey(edit, 'X');  // cut is not let through
    EXPECT_EQ(edit->text(), "12");
    CtrlKey(edit, 'C');
    edit->setCursorPosition(2);
    CtrlKey(edit, 'V');
    EXPECT_EQ(edit->text(), "1212");
    KeyClicks(edit, "12345");
    EXPECT_EQ(edit->text().size(), 7);
  }
  // The home page box takes any text.
  KeyClicks(dialog.Edit1, "a1");
  EXPECT_TRUE(dialog.Edit1->text().endsWith("a1"));
}

TEST_F(ImpostazioniGuiTest, UnwritableTemporaryFolderStoresNothing) {
  const std::string aFile = folder_.Root() + "plain-file";
  std::ofstream(aFile) << "x";
  for (const std::string& bad : {folder_.Root() + "missing/", aFile}) {
    SCOPED_TRACE(bad);
    dialogs_.ClearCalls();
    const std::string oldTmpDir = TmpDir;
    const std::string oldHome = WebBrwHomePage;
    TImpostazioni dialog(*pri_);
    dialog.show();
    dialog.PageControl1->setCurrentIndex(2);
    dialog.Edit3->setText(QString::fromStdString(bad));
    dialog.Edit1->setText("http://changed.example/");
    dialog.CheckBox2->click();
    dialog.Button8->click();
    const auto messages = dialogs_.CallsOf(DialogKind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, GetMessageText(132));
    EXPECT_EQ(messages[0].caption, GetMessageText(133));
    EXPECT_EQ(messages[0].icon, platform::MessageKind::Error);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.PageControl1->currentIndex(), 0);
    EXPECT_EQ(dialog.focusWidget(), dialog.BitBtn3);
    EXPECT_EQ(TmpDir, oldTmpDir);
    EXPECT_EQ(WebBrwHomePage, oldHome);
    EXPECT_FALSE(Stored("WebBrwHomePage").has_value());
    EXPECT_FALSE(Stored("TmpDir").has_value());
    EXPECT_FALSE(fs::exists(bad + "0.vtm"));
  }
}

TEST_F(ImpostazioniGuiTest, ChosenTemporaryFolderIsTakenIntoUse) {
  const std::string chosen = folder_.Root() + "new temp";
  fs::create_directory(chosen);
  dialogs_.QueueFileName(chosen);
  TImpostazioni dialog(*pri_);
  dialog.BitBtn3->click();
  ASSERT_EQ(dialog.Edit3->text().toStdString(), chosen);
  const auto folders = dialogs_.CallsOf(DialogKind::Folder);
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(folders[0].caption, GetMessageText(150));
  dialog.Button8->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(TmpDir, chosen + "/");
  EXPECT_EQ(Stored("TmpDir"), RegistryValue::String(chosen + "/"));
  // The probe left no text behind (only this program's owner mark, which its end
  // deletes), and new temporary texts go there.
  for (const auto& entry : fs::directory_iterator(chosen))
    EXPECT_EQ(entry.path().extension(), ".owner") << entry.path();
  const std::string text = NewTempTextFileName();
  EXPECT_EQ(FolderOf(text), chosen + "/");
  EXPECT_TRUE(fs::exists(text));
}

TEST_F(ImpostazioniGuiTest, BrowserBandIsShownOrHiddenOnlyWhenItsBoxChanged) {
  AttivaOvForIE = true;
  {
    TImpostazioni dialog(*pri_);
    dialog.Button8->click();
  }
  EXPECT_FALSE(RegistryStore(folder_.Registry()).KeyExists(Hive::CurrentUser, kBrowserBandKey));
  {
    TImpostazioni dialog(*pri_);
    ASSERT_TRUE(dialog.CheckBox8->isEnabled());
    dialog.CheckBox7->click();
    EXPECT_FALSE(dialog.CheckBox8->isEnabled());
    dialog.Button8->click();
  }
  EXPECT_FALSE(AttivaOvForIE);
  EXPECT_EQ(RegistryStore(folder_.Registry()).ReadValue(Hive::CurrentUser, kBrowserBandKey, "Visible"),
            RegistryValue::String("0"));
}

// Turning the band on registers it when it is missing, so that the browser host finds
// it; turning it off hides it and leaves it registered.
TEST_F(ImpostazioniGuiTest, BrowserBandBoxRegistersTheBandWhenTurnedOn) {
  folder_.Install("band", "libOVForIEBand.so");
  AttivaOvForIE = false;
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on ? "on" : "off");
    {
      TImpostazioni dialog(*pri_);
      ASSERT_NE(dialog.CheckBox7->isChecked(), on);
      dialog.CheckBox7->click();
      EXPECT_EQ(IsIEBandRegistered(), !on);  // nothing happens before Apply
      dialog.Button8->click();
    }
    EXPECT_EQ(AttivaOvForIE, on);
    EXPECT_TRUE(IsIEBandRegistered());
    EXPECT_EQ(folder_.Calls("band", kRegisterExport), 1);
    EXPECT_EQ(folder_.Calls("band", kUnregisterExport), 0);
    EXPECT_EQ(RegistryStore(folder_.Registry()).ReadValue(Hive::CurrentUser, kBrowserBandKey, "Visible"),
              RegistryValue::String(on ? "1" : "0"));
  }
}

TEST_F(ImpostazioniGuiTest, FontButtonChangesTheReadingFontAndApplyStoresIt) {
  platform::FontChoice chosen;
  chosen.family = "Liberation Serif";
  chosen.pointSize = 19;
  dialogs_.QueueFont(chosen);
  TImpostazioni dialog(*pri_);
  dialog.BitBtn2->click();
  EXPECT_EQ(pri_->ReadingFont.pointSize(), 19);
  EXPECT_EQ(pri_->ReadingFont.family(), "Liberation Serif");
  EXPECT_NE(DimensioneFont, 19);
  dialog.Button8->click();
  EXPECT_EQ(DimensioneFont, 19);
  EXPECT_EQ(NomeFont, "Liberation Serif");
}

TEST_F(ImpostazioniGuiTest, VoiceButtonAsksTheMainWindowsDownloadQuestion) {
  dialogs_.SetDefaultAnswer(platform::DialogAnswer::No);
  TImpostazioni dialog(*pri_);
  dialog.BitBtn4->click();
  const auto messages = dialogs_.CallsOf(DialogKind::Message);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].icon, platform::MessageKind::Question);
  EXPECT_NE(messages[0].text.find(GetMessageText(43)), std::string::npos);
}

// The hooks the program's start and its main window use.
// "Apri" hands the temporary folder to the desktop; a folder that no program can open is
// told of, naming it (in the message's code page), once the handler has given up.
TEST_F(ImpostazioniGuiTest, OpenFolderThatNoProgramCanOpenSaysSo) {
  platform::RecordingShell shell;
  shell.exitCodes["xdg-open"] = 3;
  TImpostazioni dialog(*pri_);
  dialog.show();
  const std::string folder = "/tmp/cartella perch\xC3\xA9";
  dialog.Edit3->setText(QString::fromUtf8(folder));
  dialog.BitBtn5->click();
  ASSERT_EQ(shell.CallsOf(platform::ShellCallKind::OpenDocument).size(), 1u);
  EXPECT_EQ(shell.Calls().back().target, folder);
  const std::string said = FormatMessage(GetMessageText(271), {std::string("/tmp/cartella perch\xE9")});
  QElapsedTimer waited;
  waited.start();
  while (dialogs_.MessagesContaining(said) == 0 && waited.elapsed() < 20000) QApplication::processEvents();
  EXPECT_EQ(dialogs_.MessagesContaining(said), 1);
  EXPECT_TRUE(dialog.isVisible());
}

TEST_F(ImpostazioniGuiTest, SettingsServicesRegisterAtStartAndOpenTheDialog) {
  folder_.Install("shell", "libOrvane3.so");
  ASSERT_TRUE(folder_.Store().WriteString(Hive::CurrentUser, kSettingsKey, "AttivaShell", "1"));
  LifetimeServices services;
  AddSettingsServices(services);
  ASSERT_TRUE(services.registerPlugins && services.showBrowserBand && services.openSettings);
  InitialiseModules(services);
  EXPECT_TRUE(IsShellExtensionRegistered());

  services.showBrowserBand();
  EXPECT_EQ(RegistryStore(folder_.Registry()).ReadValue(Hive::CurrentUser, kBrowserBandKey, "Width"),
            RegistryValue::Dword(kBrowserBandWidth));

  bool opened = false;
  platform::testing::WithModal([&] { services.openSettings(*pri_); },
                               [&](QWidget* w) {
                                 auto* dialog = qobject_cast<TImpostazioni*>(w);
                                 opened = dialog != nullptr;
                                 if (dialog) dialog->Button10->click();
                               });
  EXPECT_TRUE(opened);
}

}  // namespace
}  // namespace orvane
