#pragma once
// Installing the speech runtime and the Italian voices: the offer at start-up
// (TInstallaNuovaVoceDlg), the menu command, and the installation mode ("install_voices"),
// which runs the three installers beside the program one after the other, each after a
// confirmation, while TInstInCorso is shown, and then starts the program again.
//
// The installers keep the names the installation asks for ("spchapi.exe", "SpchCpl.exe",
// "lhttsiti.exe") only as keys: each maps to a script in the program folder that installs
// what this system speaks with through the package manager (app/dialogs/installers/).
#include <QDialog>
#include <array>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;

namespace orvane {

class TJusLab;
class MainFrame;

// One step of the installation: its question and caption (message numbers), the
// installer's name as asked for and the program in the program folder that does it.
struct InstallerStep {
  int text = 0;
  int caption = 0;
  const char* installer = "";
  const char* program = "";
};
// The three steps in order: the speech runtime, the volume control, the Italian voices.
const std::array<InstallerStep, 3>& InstallerSteps();
// The full path in ExeFolder of the program that does installer's work ("lhttsiti.exe"
// gives ExeFolder + "install-italian-voices"); empty for a name of no step.
std::string InstallerProgram(const std::string& installer);

// The offer to install voices.
class TInstallaNuovaVoceDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TInstallaNuovaVoceDlg(QWidget* parent = nullptr);

  QLabel* Image1 = nullptr;
  TJusLab* JusLab1 = nullptr;
  QPushButton* Si = nullptr;       // accepts
  QPushButton* No = nullptr;       // rejects
  QPushButton* Button1 = nullptr;  // download from the web
  QCheckBox* CheckBox1 = nullptr;  // do not offer again

  // Asks whether to open the voices' download page; the dialog stays open.
  void Button1Click();
};

// The window shown while an installer runs. It refuses to close unless Tag is 1.
class TInstInCorso : public QDialog {
  Q_OBJECT
 public:
  explicit TInstInCorso(QWidget* parent = nullptr);

  int Tag = 0;
  QLabel* Label1 = nullptr;

 public slots:
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
};

// The offer of the start-up work. ChiediInstallazioneVoce := not CheckBox1, whatever the
// answer. Accepted with the Italian voices' installer present: the settings are saved
// and the program starts itself in installation mode; without it, the voices' web site
// is offered. The main window closes when the program goes on elsewhere.
void OfferVoiceInstallation(MainFrame& pri);

// The menu command: asks, then starts the program in installation mode.
void Reinstallalevociinitaliano1Click(MainFrame& pri);

// The installation mode. A step counts as done when its installer ran and ended with
// exit code 0; the closing message says the installation is complete only when at least
// one step ran and none was missing or failed. A quit asked meanwhile lets the running
// installer end (its window refuses to close until then) and ends the installation there,
// without the closing message and without starting the program again.
void InstallVoices(MainFrame& pri);

}  // namespace orvane
