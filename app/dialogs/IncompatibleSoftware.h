#pragma once
// Programs of other makers that disturb speech output: finding one among the installed
// programs, and the start-up warning about it (TDisattivareSWNuance).
//
// The installed programs are the subkeys of the registry layer's HKLM Uninstall key.
// On Linux no package manager writes there, so nothing is found unless something (a
// test, an administrator) has filled that key.
#include <QDialog>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;

namespace orvane {
namespace platform {
class RegistryStore;
}

class TJusLab;

// The key listing the installed programs, under HKLM.
inline constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// Whether name, in any case, contains one of the fragments "Dragon Natu", "Nuance Prod",
// "Omnipage" or "PaperPort".
bool IsIncompatibleProgramName(const std::string& name);

// The name of the first installed program that matches, in the order the subkeys are
// listed: its "DisplayName", or the subkey's own name when it has none. Empty when
// nothing matches or the key cannot be read. The store is the settings' one unless given.
std::string FindIncompatibleSoftware();
std::string FindIncompatibleSoftware(platform::RegistryStore& store);

// The warning about a conflicting program: its message, OK, and a check box that turns
// the warning off for good.
class TDisattivareSWNuance : public QDialog {
  Q_OBJECT
 public:
  explicit TDisattivareSWNuance(QWidget* parent = nullptr);

  QLabel* Image1 = nullptr;  // the warning picture
  TJusLab* JusLab1 = nullptr;
  QPushButton* Si = nullptr;
  QCheckBox* CheckBox1 = nullptr;
};

// The start-up warning step: when a conflicting program is installed, shows the warning
// modally; MsgPerSwNonCompatibiliAttivo := not CheckBox1, saved at once when now off.
void WarnConflictingPrograms(QWidget* owner);

}  // namespace orvane
