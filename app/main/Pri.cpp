#include "app/main/Pri.h"

#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/services/MainWindowLayout.h"
#include "app/services/QuitRequest.h"
#include "app/recorder/RecorderPanel.h"
#include "app/reading/TestoLibero.h"
#include "app/settings/Settings.h"
#include "app/settings/StartupCommandLine.h"
#include "common/FileRoutines.h"
#include "common/MessageFormat.h"
#include "common/MessageTable.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/files/Files.h"
#include "platform/pump/Pump.h"
#include "platform/registry/RegistryStore.h"
#include "platform/text/Cp1252.h"
#include "platform/text/Strings.h"

namespace orvane {
namespace {

template <typename R, typename... Args, typename... Given>
R Call(const std::function<R(Args...)>& hook, Given&&... args) {
  if (!hook) return R();
  return hook(std::forward<Given>(args)...);
}

// Told once for each settings file that could not be read whole (code page 1252).
constexpr const char* kDamagedSettings =
    "Il file delle impostazioni non \xE8 leggibile per intero:\r%s\r"
    "Le impostazioni che non \xE8 stato possibile leggere tornano ai valori predefiniti; "
    "dove possibile, il file sar\xE0 conservato accanto con l'estensione \".damaged\".";

// Milliseconds since this process started (to the kernel's 10 ms tick), for the
// start-up time report; -1 when unknown.
long long MsSinceProcessStart() {
  std::ifstream in("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Field 22 (start time in clock ticks since boot) follows the command name, which is
  // in parentheses and may hold blanks.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i) {
  }
  const long ticks = ::sysconf(_SC_CLK_TCK);
  timespec now {};
  if (field.empty() || ticks <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
  const long long startMs = std::stoll(field) * 1000 / ticks;
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000 - startMs;
}

}  // namespace

TPri::TPri(const LifetimeServices& services, QWidget* parent) : MainFrame(parent), services_(services) {
  Miopan1 = addToolBar(QStringLiteral("Miopan1"));
  Miopan1->setObjectName(QStringLiteral("Miopan1"));
  Miopan1->setMovable(false);
  Miopan1->setMinimumHeight(40);
  mdiArea_ = new QMdiArea(this);
  setCentralWidget(mdiArea_);
  CreateToolButtons();
  CreateVoiceControls();
  RegSuoPan = new RecorderPanel(Miopan1);
  Miopan1->addWidget(RegSuoPan);
  CreateVoicePanel();
  CreateVolumePanel();
  CreateMenus();
  CreateLogo();
  WatchChildWindows();

  CheckVoices = new QTimer(this);
  CheckVoices->setInterval(250);
  connect(CheckVoices, &QTimer::timeout, this, &TPri::CheckVoicesTimer);
  ControllaPulsantiTimer = new QTimer(this);
  ControllaPulsantiTimer->setInterval(400);
  connect(ControllaPulsantiTimer, &QTimer::timeout, this, &TPri::ControllaPulsantiTimerTimer);
  VersionCheckerTimer = new QTimer(this);
  VersionCheckerTimer->setSingleShot(true);
  VersionCheckerTimer->setInterval(200);
  connect(VersionCheckerTimer, &QTimer::timeout, this, &TPri::VersionCheckerTimerTimer);

  // A save fails inside whatever saved (a closing window, a dialog's Apply): the message
  // waits for the event loop.
  SettingsStore().OnSaveFailure([self = QPointer<TPri>(this)](const std::string& file) {
    if (!self) return;
    const std::string text = FormatMessage(GetMessageText(267), {Utf8ToCp1252(file)});
    QTimer::singleShot(0, self.data(), [self, text] { self->TellSettingsNotSaved(text); });
  });
  FormCreate();
}

TPri::~TPri() {
  // The children go with the QMainWindow part, after this part is gone: nothing they do then
  // may reach the watch over them.
  qApp->removeEventFilter(this);
  if (mdiArea_) mdiArea_->disconnect(this);
  // The panels follow the keyboard with this part's state, and they go after it.
  QObject::disconnect(qApp, &QApplication::focusChanged, ImpoVoce, nullptr);
  QObject::disconnect(qApp, &QApplication::focusChanged, ImpoVol, nullptr);
}

void TPri::FormCreate() {
  Localize();
  ItalianVoiceIndex = -1;
  // The hidden browser the HTML converter uses is made on its first use: a web engine
  // costs hundreds of milliseconds that a start-up does not need.
  if (!IsInstallVoicesMode()) {
    Call(services_.fillVoiceList, *this);
    if (!NomeFont.empty())
      ReadingFont.setFamily(QString::fromUtf8(NomeFont));
    else
      NomeFont = ReadingFont.family().toStdString();
    if (DimensioneFont <= 0)
      DimensioneFont = ReadingFont.pointSize();
    else
      ReadingFont.setPointSize(DimensioneFont);
  }

  LameLoaded = Call(services_.loadLame, MP3PercorsoLame_Enc + "lame_enc.dll");
  if (!LameLoaded && LowerCase(ExtensionOf(RecordingFileName)) == "mp3") {
    WaveFormatoFile = "wav";
    NextRecordingFileName();
  }
  if (AttivaOvForIE) Call(services_.showBrowserBand);
  Call(services_.refreshRecorder, *this);

  move(0, 0);
  setWindowState(Qt::WindowMaximized);
  PdfEngineLoaded = Call(services_.loadPdfEngine);

  if (HasPluginSwitch()) {
    QSize screen = services_.screenSize ? services_.screenSize() : QSize();
    if (!screen.isValid() && QGuiApplication::primaryScreen())
      screen = QGuiApplication::primaryScreen()->geometry().size();
    const WindowBounds b = BottomStripBounds(screen.width(), screen.height());
    setWindowState(Qt::WindowNoState);
    setGeometry(b.left, b.top, b.width, b.height);
  }
}

QSize TPri::FormSize() const {
  if ((windowState() & Qt::WindowMaximized) && !isVisible()) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) return screen->availableGeometry().size();
  }
  return isVisible() ? frameGeometry().size() : size();
}

void TPri::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_) return;
  shown_ = true;
  if (const char* report = std::getenv("ORVANE_REPORT_SHOWN"); report && std::string(report) == "1")
    std::fprintf(stderr, "orvane: main window shown after %lld ms\n", MsSinceProcessStart());
  // A window manager may not activate the window at once (or at all, offscreen); the
  // first showing counts as the first activation.
  FormActivate();
}

void TPri::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowTitleChange) ScheduleTitle();
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TPri::FormActivate() {
  if (tag_ != 0) return;
  tag_ = 1;
  CheckVoices->start();
}

void TPri::CheckVoicesTimer() {
  CheckVoices->stop();
  TellDamagedSettings();
  if (IsInstallVoicesMode()) {
    Call(services_.installVoices, *this);
    return;
  }
  // Once per start, on screen: a change made in this session would otherwise be lost
  // without a word when the program ends.
  if (!SettingsStore().CanSave())
    TellSettingsNotSaved(FormatMessage(kSettingsNotSaved, {Utf8ToCp1252(SettingsStore().Folder())}));
  if (MsgPerSwNonCompatibiliAttivo && Call(services_.conflictingProgramInstalled))
    Call(services_.warnConflictingPrograms, *this);
  if (Call(services_.voiceCount) == 0 || (!ItalianVoiceFound && ChiediInstallazioneVoce))
    Call(services_.offerVoiceInstallation, *this);
  OpenStartupDocument();
  ControllaPulsantiTimer->start();
}

void TPri::TellDamagedSettings() {
  for (const std::string& file : SettingsStore().TakeDamagedFiles())
    platform::CurrentDialogs().ShowMessage(this, platform::MessageKind::Warning,
                                           FormatMessage(kDamagedSettings, {Utf8ToCp1252(file)}), GetMessageText(13),
                                           platform::MessageButtons::Ok);
}

void TPri::TellSettingsNotSaved(const std::string& text) {
  if (settingsNotSavedTold_) return;
  settingsNotSavedTold_ = true;
  platform::CurrentDialogs().ShowMessage(this, platform::MessageKind::Warning, text, GetMessageText(13),
                                         platform::MessageButtons::Ok);
}

void TPri::OpenStartupDocument() {
  const std::string file = StartupDocument();
  if (file.empty()) return;
  // A folder is handed over as readily as a file: it holds no text to read, the user is
  // told so and gets the window to type into that a start without a document gives.
  if (platform::DirectoryExists(file)) {
    platform::CurrentDialogs().ShowMessage(this, platform::MessageKind::Warning, GetMessageText(4),
                                           GetMessageText(13), platform::MessageButtons::Ok);
    CreateStartFreeText();
    return;
  }
  // A stale shortcut or a file moved since: said, and the start goes on as one without
  // a document.
  if (!platform::FileExists(file)) {
    platform::CurrentDialogs().ShowMessage(this, platform::MessageKind::Warning,
                                           FormatMessage(GetMessageText(266), {Utf8ToCp1252(file)}),
                                           GetMessageText(13), platform::MessageButtons::Ok);
    CreateStartFreeText();
    return;
  }
  if (IsPdfDocumentName(file)) {
    OpenPdfDocument(file);
    return;
  }
  QPointer<QWidget> reader = OpenDocument(file, HasPluginSwitch());
  if (!reader) {
    // The converting dialog has said why; the main window is not left empty.
    CreateStartFreeText();
    return;
  }
  platform::Pump();
  platform::PumpFor(100);
  platform::Pump();
  // The user may have closed the reader, or the program, while events were handled.
  if (reader && !QuitRequested()) Call(services_.pressRead, reader.data());
}

TTestoLibero* TPri::CreateStartFreeText() {
  auto* freeText = new TTestoLibero;
  mdiArea_->addSubWindow(freeText);
  const QSize size = FormSize();
  const WindowBounds b = FreeTextWindowBounds(size.width(), size.height(), Miopan1->height());
  freeText->setGeometry(b.left, b.top, b.width, b.height);
  freeText->show();
  return freeText;
}

QWidget* TPri::OpenDocument(const std::string& file, bool external) {
  if (!services_.convertDocument) return nullptr;
  const std::optional<std::string> textFile = services_.convertDocument(*this, file);
  if (!textFile) return nullptr;
  if (FormattazioneAutomatica && services_.formatDocument) services_.formatDocument(*this, *textFile);
  // The text reader window loads the document itself.
  if (!services_.createTextReader) return nullptr;
  return services_.createTextReader(*this, file, *textFile, external);
}

bool TPri::FormClose() {
  if (Call(services_.recordingActive)) {
    Call(services_.stopRecording);
    // The recorder reports its file closed through an event; a device that never does
    // must not keep the program from ending.
    const std::int64_t deadline = platform::ClockMs() + kRecordingCloseWaitMs;
    while (Call(services_.recordingActive) && platform::ClockMs() < deadline) {
      platform::Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // From the last child to the first; one that refuses (unsaved text, the user said
  // Cancel) keeps the program running.
  const QList<QMdiSubWindow*> children = mdiArea_->subWindowList(QMdiArea::CreationOrder);
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    QPointer<QMdiSubWindow> child = *it;
    if (child && !child->close()) return false;
  }
  Call(services_.finaliseSpeech);
  Call(services_.releasePdfEngine);
  DimensioneFont = ReadingFont.pointSize();
  NomeFont = ReadingFont.family().toStdString();
  return true;
}

bool TPri::eventFilter(QObject* watched, QEvent* event) {
  if (watched == mdiArea_->viewport() && event->type() == QEvent::Resize) FormResize();
  MenusEscape(watched, event);
  if (ChildWindowEvent(watched, event)) return true;
  return QMainWindow::eventFilter(watched, event);
}

void TPri::closeEvent(QCloseEvent* event) {
  if (FormClose())
    event->accept();
  else
    event->ignore();
}

}  // namespace orvane
