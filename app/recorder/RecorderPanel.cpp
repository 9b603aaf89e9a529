/*
 * Puts the recorder on a small draggable panel: five buttons, the elapsed time and file size, and
 * the recording's name as a label that can be clicked, all over a Recorder it owns and listens to.
 * The constructor only builds widgets, so every button stays disabled until AttachRecorder
 * connects them, makes this the panel Main() answers and turns the recorder's events toward it.
 * RecorderChanged copies the recorder's state into RecordingActive and RecordingPaused and then
 * sets the buttons, while failures are shown through a queued message so that a device event never
 * waits on the user. AddRecorderServices fills the lifetime hooks that still have none, and those
 * hooks reach the attached panel.
 */
#include "app/recorder/RecorderPanel.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <cstdlib>
#include <span>
#include <utility>

#include "app/recorder/ImpoRegistratore.h"
#include "app/services/LifetimeServices.h"
#include "app/services/MainFrame.h"
#include "app/settings/Settings.h"
#include "app/recorder/WaveToMp3Dlg.h"
#include "app/recorder/GestioneMixer.h"
#include "app/recorder/LameDll.h"
#include "app/services/DesktopOpening.h"
#include "app/controls/WidgetText.h"
#include "app/dialogs/HelpWindow.h"
#include "platform/text/Cp1252.h"
#include "common/FileRoutines.h"
#include "common/MessageFormat.h"
#include "common/MessageTable.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/files/Files.h"
#include "platform/pump/Pump.h"
#include "platform/shell/Shell.h"
#include "platform/text/Cp1252.h"
#include "platform/text/Strings.h"

namespace orvane {

// Copies of the recorder's Active() and Paused() for code outside the panel: RecorderChanged
// writes them, the destructor clears them, and the recordingActive service reads the first.
bool RecordingActive = false;
bool RecordingPaused = false;

namespace {

// Set by AttachRecorder; the destructor clears it only while it still names that panel, so a panel
// attached later is not lost.
RecorderPanel* attachedPanel = nullptr;
// How many average letters the recording's name may take on the panel.
constexpr int kShownNameWidth = 26;


// Buttons are created disabled: only ShowRecorderState, from AttachRecorder on, and
// UpdateRecorderPanel for play turn them on.
QPushButton* AddButton(QWidget* panel, QHBoxLayout* row, const char* name, const QString& caption) {
  auto* button = new QPushButton(caption, panel);
  button->setObjectName(QString::fromLatin1(name));
  button->setEnabled(false);
  // Reached by Tab like every tool bar control; Enter presses it as Space does.
  button->setFocusPolicy(Qt::StrongFocus);
  button->setAutoDefault(true);
  row->addWidget(button);
  return button;
}

// The label is parented to panel but placed in no layout; the caller places it.
QLabel* AddLabel(QWidget* panel, const char* name, const QString& text) {
  auto* label = new QLabel(text, panel);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

}  // namespace

// Column 0 holds the title strip and the button row, and column 1 holds the figures and the name.
// Nothing is connected here.
RecorderPanel::RecorderPanel(QWidget* parent) : TAntiPan(parent) {
  setObjectName(QStringLiteral("RegSuoPan"));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(2, 1, 2, 1);
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(0);

  // Title strip with the help icon.
  auto* title = new QHBoxLayout;
  title->setSpacing(2);
  Label7 = AddLabel(this, "Label7", WidgetMessage(156));
  QFont bold = Label7->font();
  bold.setBold(true);
  Label7->setFont(bold);
  title->addWidget(Label7);
  title->addStretch();
  Image1 = new QToolButton(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setText(QStringLiteral("?"));
  Image1->setAutoRaise(true);
  Image1->setToolTip(WidgetText(" " + GetMessageText(135) + " "));
  title->addWidget(Image1);
  grid->addLayout(title, 0, 0);

  // Symbols rather than words: the recorder's texts are its hints.
  auto* row = new QHBoxLayout;
  row->setSpacing(2);
  BitBtn11 = AddButton(this, row, "BitBtn11", QString::fromUtf16(u"\u25CF"));
  BitBtn16 = AddButton(this, row, "BitBtn16", QString::fromUtf16(u"\u2016"));
  BitBtn13 = AddButton(this, row, "BitBtn13", QString::fromUtf16(u"\u25A0"));
  BitBtn14 = AddButton(this, row, "BitBtn14", QString::fromUtf16(u"\u25B6"));
  BitBtn15 = AddButton(this, row, "BitBtn15", QString::fromUtf16(u"\u2699"));
  grid->addLayout(row, 1, 0);
  BitBtn11->setToolTip(WidgetMessage(157));
  BitBtn13->setToolTip(WidgetMessage(158));
  BitBtn14->setToolTip(WidgetMessage(159));
  BitBtn15->setToolTip(WidgetMessage(160));
  BitBtn16->setToolTip(WidgetText(" " + GetMessageText(18) + " "));

  // RecorderProgress rewrites the time and size figures; the name label stays empty until
  // UpdateRecorderPanel fills it.
  Label8 = AddLabel(this, "Label8", QStringLiteral("00:00:00"));
  Label10 = AddLabel(this, "Label10", QStringLiteral("0 KB"));
  Label9 = AddLabel(this, "Label9", QString());
  Label8->setToolTip(WidgetMessage(161));
  Label9->setToolTip(WidgetMessage(163));
  Label10->setToolTip(WidgetMessage(168));
  auto* figures = new QHBoxLayout;
  figures->setSpacing(6);
  figures->addWidget(Label8);
  figures->addWidget(Label10);
  grid->addLayout(figures, 0, 1);
  grid->addWidget(Label9, 1, 1);
}

RecorderPanel::~RecorderPanel() {
  if (attachedPanel == this) attachedPanel = nullptr;
  // A recording still running as the window goes is finished by the recorder as it
  // goes with it; nothing of it reaches the panel any more.
  recorder_.SetListener(nullptr);
  // No RecorderChanged will follow to clear the globals, so they are cleared here when a recording
  // was still open.
  if (recorder_.Active()) {
    RecordingActive = false;
    RecordingPaused = false;
  }
}

// click() emits clicked, so the handler runs only once AttachRecorder has connected it. Answers
// false for a null or disabled button.
bool RecorderPanel::PressIfEnabled(QAbstractButton* button) {
  if (!button || !button->isEnabled()) return false;
  button->click();
  return true;
}

// Answers the widget's top-level window when that window is a panel, or else the first panel found
// among its children.
RecorderPanel* RecorderPanel::Of(const QWidget* widget) {
  if (!widget) return nullptr;
  QWidget* top = widget->window();
  if (auto* self = qobject_cast<RecorderPanel*>(top)) return self;
  return top ? top->findChild<RecorderPanel*>() : nullptr;
}

RecorderPanel* RecorderPanel::Main() { return attachedPanel; }

// The attached_ flag makes a second call a no-op, so no signal is connected twice. The filters on
// the four labels let a drag over them move the panel, and they give the name label its click and
// hover.
void RecorderPanel::AttachRecorder() {
  if (attached_) return;
  attached_ = true;
  attachedPanel = this;
  connect(BitBtn11, &QPushButton::clicked, this, [this] { BitBtn11Click(); });
  connect(BitBtn16, &QPushButton::clicked, this, [this] { BitBtn16Click(); });
  connect(BitBtn13, &QPushButton::clicked, this, [this] { BitBtn13Click(); });
  connect(BitBtn14, &QPushButton::clicked, this, [this] { BitBtn14Click(); });
  connect(BitBtn15, &QPushButton::clicked, this, [this] { BitBtn15Click(true); });
  connect(Image1, &QToolButton::clicked, this, [this] { Image1Click(); });
  for (QWidget* w : {static_cast<QWidget*>(Label7), static_cast<QWidget*>(Label8), static_cast<QWidget*>(Label9),
                     static_cast<QWidget*>(Label10)})
    w->installEventFilter(this);
  Label9->setCursor(Qt::PointingHandCursor);

  recorder_.SetListener(this);
  ShowRecorderState();
  // ShowRecorderState keeps play as it finds it, so play is set off here; UpdateRecorderPanel
  // turns it on when the file exists.
  BitBtn14->setEnabled(false);
}

// With home "/home/u", the folder "/home/u/rec/" and the name "a.wav" give "~/rec/a.wav". The
// folder "/tmp" gives "/tmp/a.wav", and the folder "/home/u" itself does not match the slash-ended
// prefix, so it gives "/home/u/a.wav".
std::string ShownRecordingName(const std::string& folder, const std::string& name, std::string home) {
  if (!home.empty() && home.back() != '/') home += '/';
  // The root as home would turn every path into "~/".
  if (home.size() > 1 && folder.compare(0, home.size(), home) == 0) return "~/" + folder.substr(home.size()) + name;
  if (!folder.empty() && folder.back() != '/') return folder + '/' + name;
  return folder + name;
}

// The figures are reset only when the file is missing; otherwise they keep what the last recording
// showed. Play needs an attached panel, an existing file and no active recording.
void RecorderPanel::UpdateRecorderPanel() {
  const std::string path = WaveNomeDir + RecordingFileName;
  const bool exists = platform::FileExists(path);
  if (!exists) {
    Label8->setText(QStringLiteral("00:00:00"));
    Label10->setText(QStringLiteral("0 KB"));
  }
  const char* home = std::getenv("HOME");
  const QString shown = QString::fromStdString(ShownRecordingName(WaveNomeDir, RecordingFileName, home ? home : ""));
  // A long folder is shortened in its middle: a wider panel would be pushed off the tool bar.
  const QFontMetrics metrics = Label9->fontMetrics();
  // The width is that of 26 letters 'n' in the label's font, so the text that fits depends on the
  // letters the name holds.
  Label9->setText(metrics.elidedText(shown, Qt::ElideMiddle, metrics.horizontalAdvance(QString(kShownNameWidth, u'n'))));
  BitBtn14->setEnabled(attached_ && exists && !RecordingActive);
}

// A saved source index outside 0..count-1 is searched again by name, and the last match wins
// because the loop does not stop. With no match, the mixer's current source is taken without being
// selected.
void RecorderPanel::ChooseRecordingSource() {
  OpenRecordingMixer(WaveDeviceID);
  const int count = RecordingSourceCount();
  if (WaveInputDeviceID < 0 || WaveInputDeviceID >= count) {
    WaveInputDeviceID = -1;
    for (int i = 0; i < count; ++i)
      if (LowerCase(RecordingSource(i).Name).find("ix wave") != std::string::npos) WaveInputDeviceID = i;
    if (WaveInputDeviceID == -1)
      WaveInputDeviceID = GetRecordingSource();
    else
      SelectRecordingSource(WaveInputDeviceID);
  } else {
    SelectRecordingSource(WaveInputDeviceID);
  }
  AudioIn1.SetWaveDevice(WaveDeviceID);
  recorder_.KeepReady(CurrentSetup());
}

// Read from the settings globals at every call, so each start and each KeepReady uses the settings
// as they are at that moment.
RecordingSetup RecorderPanel::CurrentSetup() {
  RecordingSetup setup;
  setup.device = WaveDeviceID;
  setup.waveRate = WaveFrequenza;
  setup.waveBits = WaveNumBit;
  setup.waveStereo = WaveStereo;
  setup.mp3Rate = MP3Frequenza;
  setup.mp3Stereo = MP3Stereo;
  setup.mp3BitRate = MP3BitRate;
  setup.sizeLimit = WaveDimensioneMassimaFile;
  setup.renameExisting = RegistrazioneCambiaNomeFile;
  return setup;
}

void RecorderPanel::ApplyRecordingFormat() { recorder_.ApplyRecordingFormat(CurrentSetup()); }

// starting is taken before the call because StartOrResume changes the state. Only a refused new
// start is reported: a press refused because a recording is under way shows nothing.
void RecorderPanel::BitBtn11Click() {
  const bool starting = recorder_.Idle() && !recorder_.Paused();
  if (recorder_.StartOrResume(CurrentSetup()) || !starting) return;
  // The device did not open (no sound server, no card): nothing changed on the panel,
  // and the user is told why, as of every other failure of the recorder.
  RecorderFailed(FormatMessage(GetMessageText(269), {Utf8ToCp1252(recorder_.Device().ErrorText())}));
}

void RecorderPanel::BitBtn16Click() { recorder_.Pause(); }

void RecorderPanel::BitBtn13Click() { recorder_.Stop(); }

// Buttons that come on are enabled first, so that KeepKeyboardInPanel can move the keyboard onto
// one of them before the others go grey.
void RecorderPanel::ShowRecorderState() {
  const Recorder::State state = recorder_.CurrentState();
  // Start and settings stay disabled until a stopped recording (and its MP3 export) is
  // over: a reader window pressing start meanwhile would begin a recording that stop
  // then ends. A recording paused before its device opened resumes by the start button.
  // In the panel's order; play follows the recording's file (UpdateRecorderPanel).
  const std::pair<QPushButton*, bool> buttons[] = {
      {BitBtn11, recorder_.Idle() || state == Recorder::State::Paused},
      {BitBtn16, state == Recorder::State::Starting || state == Recorder::State::Recording},
      {BitBtn13, recorder_.DeviceOpened()},
      {BitBtn14, BitBtn14->isEnabled()},
      {BitBtn15, recorder_.Idle()}};
  for (const auto& [button, on] : buttons)
    if (on) button->setEnabled(true);
  KeepKeyboardInPanel(buttons);
  for (const auto& [button, on] : buttons)
    if (!on) button->setEnabled(false);
}

// In the order start, pause, stop, play, settings: with the keyboard on pause as it goes off and
// stop on, the search starts at stop and takes it. The search wraps around, and it starts at start
// when the keyboard is on the panel itself. Nothing is done when the keyboard is outside the
// panel.
void RecorderPanel::KeepKeyboardInPanel(std::span<const std::pair<QPushButton*, bool>> buttons) {
  // A button that goes grey with the keyboard on it would send the keyboard on past the
  // panel, into the window below: it goes to the next button that is on, or waits on the
  // panel itself (while a recording stops) for the first button to come on again.
  QWidget* keyboard = QApplication::focusWidget();
  if (!keyboard || (keyboard != this && !isAncestorOf(keyboard))) return;
  std::size_t from = buttons.size();
  for (std::size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i].first == keyboard) from = i;
  if (from < buttons.size() && buttons[from].second) return;
  const std::size_t start = from < buttons.size() ? from + 1 : 0;
  for (std::size_t step = 0; step < buttons.size(); ++step) {
    const auto& [button, on] = buttons[(start + step) % buttons.size()];
    if (on) {
      button->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
  if (keyboard != this) setFocus(Qt::OtherFocusReason);
}

void RecorderPanel::RecorderChanged(Recorder& recorder) {
  // The name, the play button and the figures of a finished file change only as a
  // recording begins or ends, or while none runs (a new name).
  const bool refresh = recorder.Active() != RecordingActive || recorder.CurrentState() == Recorder::State::Stopped;
  RecordingActive = recorder.Active();
  RecordingPaused = recorder.Paused();
  ShowRecorderState();
  if (refresh) UpdateRecorderPanel();
}

void RecorderPanel::RecorderProgress(std::int64_t fileSize, std::int64_t seconds) {
  Label8->setText(QString::fromStdString(FormatHhMmSs(seconds)));
  Label10->setText(WidgetText(FormatFileSize(false, fileSize)));
}

// Only the size is rewritten; the time keeps the last progress figure.
void RecorderPanel::RecorderFinished(std::int64_t fileSize) { Label10->setText(WidgetText(FormatFileSize(false, fileSize))); }

// exec() runs a nested event loop in which the panel may be destroyed; QPointer tells this, and an
// empty answer then says nothing is known of the recording. A failed export answers the file the
// dialog kept. A cancel deletes the temporary output and the WAV data, so the recording is gone.
std::string RecorderPanel::RecorderEncode(Recorder& recorder, const std::string& wave, const std::string& path) {
  QPointer<RecorderPanel> self(this);
  TWaveToMp3Dlg dialog(window());
  dialog.FileName = path;
  dialog.WaveFileName = wave;
  dialog.Coder = &recorder.Coder();
  dialog.exec();
  if (!self) return {};
  if (dialog.Tag == TWaveToMp3Dlg::kFailed) return dialog.KeptFileName;
  if (dialog.Tag == TWaveToMp3Dlg::kCancelled) {
    // A file still open during the dialog's own deletion goes now.
    for (int i = 0; i < 4; ++i) platform::Pump();
    if (!self) return {};
    platform::DeleteFile(dialog.TempFileName);
    platform::DeleteFile(wave);
    return {};
  }
  return path;
}

void RecorderPanel::BitBtn14Click() { OpenOnDesktop(this, WaveNomeDir + RecordingFileName); }

// The loop ends only on a cancel, an accepted name, or a Yes to opening the encoder settings.
// After a bad extension the same setup is shown again, so the dialog reopens at the current name,
// not at the rejected one.
RecorderPanel::WaveSaveAnswer RecorderPanel::AskRecordingName(QWidget* owner, int needsEncoderMessage) {
  platform::FileDialogSetup setup;
  setup.title = GetMessageText(164);
  setup.filter = GetMessageText(165);
  setup.filterIndex = WaveFormatoFile == "mp3" ? 2 : 1;
  setup.initialDir = WaveNomeDir;
  setup.fileName = RecordingFileName;
  setup.overwritePrompt = true;
  for (;;) {
    const platform::FileDialogResult r = platform::CurrentDialogs().SaveFile(owner, setup);
    if (!r.accepted) return {};
    const RecordingNameChoice c = CheckRecordingName(r.fileName, r.filterIndex, LameLoaded);
    switch (c.check) {
      case RecordingNameCheck::Accept:
        return {WaveSaveAnswer::Chosen, c.fileName, c.extension};
      case RecordingNameCheck::BadExtension:
        platform::CurrentDialogs().ShowMessage(owner, platform::MessageKind::Warning, GetMessageText(166),
                                               GetMessageText(13), platform::MessageButtons::Ok);
        break;
      case RecordingNameCheck::NeedsEncoder:
        if (platform::CurrentDialogs().ShowMessage(owner, platform::MessageKind::Question,
                                                   GetMessageText(needsEncoderMessage), GetMessageText(13),
                                                   platform::MessageButtons::YesNo) == platform::DialogAnswer::Yes)
          return {WaveSaveAnswer::OpenEncoderSettings, {}, {}};
        break;
    }
  }
}

// Refused while a recording or device is under way. The chosen name and format are taken at once,
// and the device is prepared again for that format.
void RecorderPanel::Label9Click() {
  if (!recorder_.Idle()) return;
  const WaveSaveAnswer a = AskRecordingName(window(), 167);
  if (a.kind == WaveSaveAnswer::OpenEncoderSettings) {
    BitBtn15Click(false);
    return;
  }
  if (a.kind != WaveSaveAnswer::Chosen) return;
  WaveNomeDir = FolderOf(a.fileName);
  RecordingFileName = FileNameOf(a.fileName);
  WaveFormatoFile = a.extension;
  recorder_.KeepReady(CurrentSetup());
  UpdateRecorderPanel();
}

void RecorderPanel::Label9MouseEnter() {
  QFont f = Label9->font();
  f.setUnderline(true);
  Label9->setFont(f);
}

void RecorderPanel::Label9MouseLeave() {
  QFont f = Label9->font();
  f.setUnderline(false);
  Label9->setFont(f);
}

void RecorderPanel::BitBtn15Click(bool fromButton) {
  TImpoRegistratore dialog(window());
  // Opened from the name label, the dialog starts on its second page.
  if (!fromButton) dialog.PageControl1->setCurrentIndex(1);
  QPointer<RecorderPanel> self(this);
  dialog.exec();
  if (!self) return;
  // A Tag of 1 with a recording name whose extension no longer matches the format gives a new
  // name.
  if (dialog.Tag == 1 && LowerCase(ExtensionOf(RecordingFileName)) != WaveFormatoFile) NextRecordingFileName();
  // The card, the source or the format may have changed, even when cancelled.
  recorder_.KeepReady(CurrentSetup());
  UpdateRecorderPanel();
}

void RecorderPanel::Impostazionidiregisrazione1Click() { PressIfEnabled(BitBtn15); }

void RecorderPanel::Image1Click() { ShowHelpPage("registratore.htm"); }

void RecorderPanel::RegSuoPanMouseDown(const QPoint& global) { dragFrom_ = global; }

// dragFrom_ moves on with each step, so each move adds only the distance since the last event.
void RecorderPanel::RegSuoPanMouseMove(Qt::MouseButtons buttons, const QPoint& global) {
  if (!(buttons & Qt::LeftButton)) return;
  move(pos() + (global - dragFrom_));
  dragFrom_ = global;
}

void RecorderPanel::mousePressEvent(QMouseEvent* event) {
  RegSuoPanMouseDown(event->globalPosition().toPoint());
  TAntiPan::mousePressEvent(event);
}

void RecorderPanel::mouseMoveEvent(QMouseEvent* event) {
  RegSuoPanMouseMove(event->buttons(), event->globalPosition().toPoint());
  TAntiPan::mouseMoveEvent(event);
}

// Events are passed on to the base filter in every case, so the labels still get them. A name
// click counts on a left release inside the label: a press that is dragged out and released
// elsewhere chooses nothing.
bool RecorderPanel::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      RegSuoPanMouseDown(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
      break;
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      RegSuoPanMouseMove(e->buttons(), e->globalPosition().toPoint());
      break;
    }
    case QEvent::MouseButtonRelease:
      if (watched == Label9) {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton && Label9->rect().contains(e->position().toPoint())) Label9Click();
      }
      break;
    case QEvent::Enter:
      if (watched == Label9) Label9MouseEnter();
      break;
    case QEvent::Leave:
      if (watched == Label9) Label9MouseLeave();
      break;
    default:
      break;
  }
  return TAntiPan::eventFilter(watched, event);
}

// The message is queued, so it appears after the device event returns. The text is copied into the
// call, and the panel is its context, so a panel destroyed first never shows it.
void RecorderPanel::RecorderFailed(const std::string& text) {
  QMetaObject::invokeMethod(
      this,
      [this, text] {
        platform::CurrentDialogs().ShowMessage(window(), platform::MessageKind::Error, text, GetMessageText(1),
                                               platform::MessageButtons::Ok);
      },
      Qt::QueuedConnection);
}

// Each hook is set only when still empty, so any already installed stays.
void AddRecorderServices(LifetimeServices& services) {
  if (!services.loadLame)
    services.loadLame = [](const std::string& library) { return TLameCoder::LoadEncoderLibrary(library); };
  if (!services.refreshRecorder) {
    services.refreshRecorder = [](MainFrame& pri) {
      if (!pri.RegSuoPan) return;
      // Attaching comes first because UpdateRecorderPanel enables play only on an attached panel;
      // the source is chosen last, and it prepares the device.
      pri.RegSuoPan->AttachRecorder();
      pri.RegSuoPan->UpdateRecorderPanel();
      pri.RegSuoPan->ChooseRecordingSource();
    };
  }
  if (!services.recordingActive) services.recordingActive = [] { return RecordingActive; };
  if (!services.stopRecording) {
    services.stopRecording = [] {
      RecorderPanel* panel = RecorderPanel::Main();
      // Pressing the stop button needs it enabled; otherwise the handler is called directly, which
      // stops the device in any case.
      if (panel && !RecorderPanel::PressIfEnabled(panel->BitBtn13)) panel->BitBtn13Click();
    };
  }
  if (!services.freeLame) services.freeLame = [] { FreeLameLibrary(); };
}

}  // namespace orvane
