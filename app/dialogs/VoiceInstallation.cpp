#include "app/dialogs/VoiceInstallation.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "app/controls/TJusLab.h"
#include "app/controls/WidgetText.h"
#include "app/dialogs/IncompatibleSoftware.h"
#include "app/dialogs/PictureMessage.h"
#include "app/services/DesktopOpening.h"
#include "app/services/MainFrame.h"
#include "app/services/QuitRequest.h"
#include "app/settings/Settings.h"
#include "app/speech/LanguageNames.h"
#include "app/speech/SpeechBridgeLibrary.h"
#include "app/speech/VoiceList.h"
#include "common/CommandLine.h"
#include "common/MessageFormat.h"
#include "common/MessageTable.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/files/Files.h"
#include "platform/pump/Pump.h"
#include "platform/shell/Shell.h"
#include "platform/text/Cp1252.h"

namespace orvane {
namespace {

using platform::DialogAnswer;
using platform::MessageButtons;
using platform::MessageKind;

constexpr int kPollMs = 100;
constexpr int kSettleMs = 250;

DialogAnswer Ask(QWidget* owner, MessageKind kind, const std::string& text, int caption, MessageButtons buttons) {
  return platform::CurrentDialogs().ShowMessage(owner, kind, text, GetMessageText(caption), buttons);
}

void PumpTimes(int times) {
  for (int i = 0; i < times; ++i) platform::Pump();
}

// The running program itself.
std::string OwnProgram() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? ParamStr(0) : self.string();
}

// Starts the program again with args and closes the main window. The settings are saved
// first: the new process reads them as it starts, and this one would otherwise write
// them only as it ends, after that. When the new process cannot be started this one goes
// on, so that the user is not left without the program.
void Restart(MainFrame& pri, const std::vector<std::string>& args) {
  SaveSettings();
  if (!platform::StartDetached(OwnProgram(), args)) return;
  pri.close();
}

// The last line that is not blank of what an installer wrote (UTF-8, as the scripts
// write), in code page 1252: what it says it did ("Voci in italiano: già installato.").
std::string LastLineOf(const std::string& outputFile) {
  std::ifstream in(outputFile, std::ios::binary);
  std::string line, last;
  while (std::getline(in, line)) {
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    if (line.find_first_not_of(" \t") != std::string::npos) last = line;
  }
  return Utf8ToCp1252(last);
}

struct InstallerOutcome {
  bool done = false;  // it ran and ended with exit code 0
  std::string said;   // what it said it did, for the user; empty when it said nothing
};

// Runs one installer while the window shows; what it writes goes to outputFile (to this
// program's own streams when there is none), and its last line is what it did.
InstallerOutcome RunInstaller(const InstallerStep& step, const std::string& outputFile) {
  const int pid = platform::StartChild(ExeFolder + step.program, {}, outputFile);
  if (pid <= 0) return {false, FormatMessage(GetMessageText(272), {GetMessageText(step.caption)})};
  int exitCode = -1;
  platform::ChildState state;
  do {
    platform::Pump();
    platform::PumpFor(kPollMs);
    platform::Pump();
    state = platform::PollChild(pid, &exitCode);
  } while (state == platform::ChildState::Running);
  platform::Pump();
  platform::PumpFor(kSettleMs);
  platform::Pump();
  return {state == platform::ChildState::Ended && exitCode == 0, outputFile.empty() ? "" : LastLineOf(outputFile)};
}

}  // namespace

const std::array<InstallerStep, 3>& InstallerSteps() {
  static const std::array<InstallerStep, 3> steps = {{
      {88, 89, "spchapi.exe", "install-speech-runtime"},
      {90, 91, "SpchCpl.exe", "install-sound-control"},
      {92, 93, "lhttsiti.exe", "install-italian-voices"},
  }};
  return steps;
}

std::string InstallerProgram(const std::string& installer) {
  for (const InstallerStep& step : InstallerSteps())
    if (installer == step.installer) return ExeFolder + step.program;
  return {};
}

TInstallaNuovaVoceDlg::TInstallaNuovaVoceDlg(QWidget* parent) : QDialog(parent) {
  const PictureMessage m = BuildPictureMessage(*this, QStyle::SP_MediaVolume, 75);
  Image1 = m.image;
  JusLab1 = m.text;
  CheckBox1 = m.check;

  auto* buttons = new QHBoxLayout;
  Button1 = new QPushButton(WidgetMessage(265), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setAutoDefault(false);
  buttons->addWidget(Button1);
  buttons->addStretch(1);
  Si = MakeBoldDefault(new QPushButton(WidgetMessage(73), this));
  Si->setObjectName(QStringLiteral("Si"));
  buttons->addWidget(Si);
  No = new QPushButton(WidgetMessage(74), this);
  No->setObjectName(QStringLiteral("No"));
  No->setAutoDefault(false);
  buttons->addWidget(No);
  m.layout->addLayout(buttons);

  connect(Si, &QPushButton::clicked, this, &QDialog::accept);
  connect(No, &QPushButton::clicked, this, &QDialog::reject);
  connect(Button1, &QPushButton::clicked, this, &TInstallaNuovaVoceDlg::Button1Click);
}

void TInstallaNuovaVoceDlg::Button1Click() {
  const std::string site = GetMessageText(43);
  if (Ask(this, MessageKind::Question, FormatMessage(GetMessageText(100), {site, site}), 1, MessageButtons::YesNo) ==
      DialogAnswer::Yes)
    OpenOnDesktop(this, GetMessageText(263));
}

TInstInCorso::TInstInCorso(QWidget* parent) : QDialog(parent) {
  setWindowTitle(WidgetMessage(71));
  auto* layout = new QVBoxLayout(this);
  Label1 = new QLabel(WidgetMessage(72), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setAlignment(Qt::AlignCenter);
  QFont large = Label1->font();
  large.setPointSize(19);
  Label1->setFont(large);
  layout->addWidget(Label1);
  layout->setContentsMargins(32, 24, 32, 24);
}

void TInstInCorso::reject() {
  if (Tag == 1) QDialog::reject();
}

void TInstInCorso::closeEvent(QCloseEvent* event) {
  if (Tag == 1)
    QDialog::closeEvent(event);
  else
    event->ignore();
}

void OfferVoiceInstallation(MainFrame& pri) {
  bool accepted = false;
  {
    TInstallaNuovaVoceDlg dialog(&pri);
    std::string language = LanguageName(kItalianLanguageId);
    if (language.empty()) language = GetMessageText(97);
    dialog.JusLab1->SetCaption(FormatMessage(GetMessageText(98), {language, 2}));
    accepted = dialog.exec() == QDialog::Accepted;
    ChiediInstallazioneVoce = !dialog.CheckBox1->isChecked();
  }
  if (!accepted) return;
  if (platform::FileExists(InstallerProgram("lhttsiti.exe"))) {
    Restart(pri, {"install_voices"});
    return;
  }
  const std::string site = GetMessageText(43);
  const std::string text = FormatMessage(GetMessageText(153), {site}) + "\r" +
                           FormatMessage(GetMessageText(154), {site}) + "\r" +
                           FormatMessage(GetMessageText(155), {site});
  if (Ask(&pri, MessageKind::Question, text, 93, MessageButtons::YesNo) == DialogAnswer::Yes) {
    OpenOnDesktop(&pri, site);
    pri.close();
  }
}

void Reinstallalevociinitaliano1Click(MainFrame& pri) {
  if (Ask(&pri, MessageKind::Question, GetMessageText(220), 93, MessageButtons::YesNo) == DialogAnswer::No) return;
  Restart(pri, {"install_voices"});
}

void InstallVoices(MainFrame& pri) {
  const std::string conflicting = FindIncompatibleSoftware();
  if (!conflicting.empty())
    Ask(&pri, MessageKind::Warning, FormatMessage(GetMessageText(262), {conflicting, conflicting, conflicting}), 13,
        MessageButtons::Ok);

  auto window = std::make_unique<TInstInCorso>(&pri);
  // The installers' words are shown to the user, who started the program from a menu and
  // has no terminal to read them in.
  const std::string outputFolder = platform::MakePrivateFolder(platform::SystemTempFolder() + "orvane-install-");
  const std::string outputFile = outputFolder.empty() ? "" : outputFolder + "output";
  bool anyRan = false;
  bool anyFailed = false;
  std::string said;
  for (const InstallerStep& step : InstallerSteps()) {
    // A quit (a signal, the session's end) waits for the installer that runs and then ends
    // the program: no further step is offered, and the program is not started again.
    if (QuitRequested()) break;
    if (Ask(&pri, MessageKind::Question, GetMessageText(step.text), step.caption, MessageButtons::OkCancel) ==
        DialogAnswer::Cancel)
      continue;
    window->show();
    const InstallerOutcome outcome = RunInstaller(step, outputFile);
    anyRan = anyRan || outcome.done;
    anyFailed = anyFailed || !outcome.done;
    if (!outcome.said.empty()) said += "\r" + outcome.said;
    window->Tag = 1;
    window->close();
    window->Tag = 0;
  }
  if (!outputFolder.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(outputFolder, ignored);
  }
  if (QuitRequested()) return;
  if (!said.empty()) said.insert(0, "\r");
  if (anyRan && !anyFailed)
    Ask(&pri, MessageKind::Information, GetMessageText(94) + said, 95, MessageButtons::Ok);
  else
    Ask(&pri, MessageKind::Warning, GetMessageText(96) + said, 13, MessageButtons::Ok);

  window.reset();
  platform::Pump();
  FreeSpeechEngine();
  PumpTimes(3);
  pri.FillVoiceList();
  pri.SelectItalianVoice();
  PumpTimes(3);
  Restart(pri, {});
}

}  // namespace orvane
