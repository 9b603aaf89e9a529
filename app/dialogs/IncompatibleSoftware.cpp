/*
 * Finds, among the programs listed under the uninstall key, the first whose name contains one of a
 * few fixed fragments, and shows the start-up warning that names it. IsIncompatibleProgramName
 * does the matching and FindIncompatibleSoftware walks the subkeys through a RegistryStore; the
 * form without arguments uses the settings' store. WarnConflictingPrograms runs that search, puts
 * the name into TDisattivareSWNuance's message and keeps the check box's answer in
 * MsgPerSwNonCompatibiliAttivo.
 */
#include "app/dialogs/IncompatibleSoftware.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>
#include <string_view>

#include "app/controls/TJusLab.h"
#include "app/controls/WidgetText.h"
#include "app/dialogs/PictureMessage.h"
#include "app/settings/Settings.h"
#include "common/MessageFormat.h"
#include "common/MessageTable.h"
#include "platform/registry/RegistryStore.h"
#include "platform/text/Strings.h"

namespace orvane {
namespace {

constexpr std::array<std::string_view, 4> kFragments = {"Dragon Natu", "Nuance Prod", "Omnipage", "PaperPort"};

}  // namespace

bool IsIncompatibleProgramName(const std::string& name) {
  const std::string lower = LowerCase(name);
  // Both the name and the fragment are lowered, so "OMNIPAGE Pro" matches the fragment "Omnipage".
  for (std::string_view fragment : kFragments)
    if (lower.find(LowerCase(fragment)) != std::string::npos) return true;
  return false;
}

std::string FindIncompatibleSoftware(platform::RegistryStore& store) {
  // A throw partway through the list drops the subkeys not yet read, so the result is empty even
  // when a later subkey would have matched.
  try {
    const std::string base = kUninstallKey;
    for (const std::string& sub : store.SubKeyNames(platform::Hive::LocalMachine, base)) {
      // An empty subkey name would address the Uninstall key itself.
      if (sub.empty()) continue;
      std::string name;
      const auto value = store.ReadValue(platform::Hive::LocalMachine, base + "\\" + sub, "DisplayName");
      // DisplayName counts only when it is a string value. Otherwise, or when it is empty, the
      // subkey's name is used.
      if (value && value->type == platform::ValueType::String) name = value->text;
      if (name.empty()) name = sub;
      if (IsIncompatibleProgramName(name)) return name;
    }
  } catch (...) {
    // A list that cannot be read names no program.
  }
  return {};
}

std::string FindIncompatibleSoftware() { return FindIncompatibleSoftware(SettingsStore()); }

TDisattivareSWNuance::TDisattivareSWNuance(QWidget* parent) : QDialog(parent) {
  const PictureMessage m = BuildPictureMessage(*this, QStyle::SP_MessageBoxWarning, 75);
  Image1 = m.image;
  JusLab1 = m.text;
  CheckBox1 = m.check;
  Si = MakeBoldDefault(new QPushButton(WidgetText("&" + GetMessageText(83)), this));
  Si->setObjectName(QStringLiteral("Si"));
  connect(Si, &QPushButton::clicked, this, &QDialog::accept);
  m.layout->addWidget(Si, 0, Qt::AlignRight);
}

void WarnConflictingPrograms(QWidget* owner) {
  const std::string name = FindIncompatibleSoftware();
  if (name.empty()) return;
  TDisattivareSWNuance dialog(owner);
  // The one name fills all three places of message 262.
  dialog.JusLab1->SetCaption(FormatMessage(GetMessageText(262), {name, name, name}));
  dialog.exec();
  // A checked box turns the warning off. The settings are saved only in that case.
  MsgPerSwNonCompatibiliAttivo = !dialog.CheckBox1->isChecked();
  if (!MsgPerSwNonCompatibiliAttivo) SaveSettings();
}

}  // namespace orvane
