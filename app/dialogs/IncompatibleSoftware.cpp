#include "app/dialogs/IncompatibleSoftware.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <array>
#include <string_view>

#include "app/controls/TJusLab.h"
#include "app/controls/WidgetText.h"
#include "app/main/Settings.h"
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
  for (std::string_view fragment : kFragments)
    if (lower.find(LowerCase(fragment)) != std::string::npos) return true;
  return false;
}

std::string FindIncompatibleSoftware(platform::RegistryStore& store) {
  try {
    const std::string base = kUninstallKey;
    for (const std::string& sub : store.SubKeyNames(platform::Hive::LocalMachine, base)) {
      if (sub.empty()) continue;
      std::string name;
      const auto value = store.ReadValue(platform::Hive::LocalMachine, base + "\\" + sub, "DisplayName");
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
  setWindowTitle(WidgetMessage(13));
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
  Image1->setAlignment(Qt::AlignTop);
  row->addWidget(Image1);
  JusLab1 = new TJusLab(this);
  JusLab1->setObjectName(QStringLiteral("JusLab1"));
  JusLab1->setMinimumWidth(380);
  JusLab1->SetAutoSize(true);
  row->addWidget(JusLab1, 1);
  layout->addLayout(row);

  CheckBox1 = new QCheckBox(WidgetMessage(75), this);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  layout->addWidget(CheckBox1);

  Si = new QPushButton(WidgetText("&" + GetMessageText(83)), this);
  Si->setObjectName(QStringLiteral("Si"));
  Si->setDefault(true);
  QFont bold = Si->font();
  bold.setBold(true);
  Si->setFont(bold);
  connect(Si, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(Si, 0, Qt::AlignRight);
}

void WarnConflictingPrograms(QWidget* owner) {
  const std::string name = FindIncompatibleSoftware();
  if (name.empty()) return;
  TDisattivareSWNuance dialog(owner);
  dialog.JusLab1->SetCaption(FormatMessage(GetMessageText(262), {name, name, name}));
  dialog.exec();
  MsgPerSwNonCompatibiliAttivo = !dialog.CheckBox1->isChecked();
  if (!MsgPerSwNonCompatibiliAttivo) SaveSettings();
}

}  // namespace orvane
