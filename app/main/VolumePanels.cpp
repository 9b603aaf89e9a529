// The main window's two framed panels, hidden until asked for: the voice panel (speed,
// the engine's own settings, new voices) and the volume panel (master, this program's
// playback, the voice).
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QGridLayout>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QToolBar>
#include <QToolButton>
#include <initializer_list>
#include <utility>

#include "app/controls/TAntiPan.h"
#include "app/main/Pri.h"
#include "app/main/VolumeBars.h"
#include "app/recorder/GestioneMixer.h"
#include "app/speech/SpeechBridgeLibrary.h"
#include "common/MessageTable.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/mixer/Mixer.h"
#include "platform/shell/Shell.h"

namespace orvane {
namespace {

// The desktop's volume control, started by the panel's advanced button.
constexpr const char* kVolumeControl = "pavucontrol";
constexpr const char* kNoVolumeControlText = "Nessun programma di controllo del volume \xE8 installato.";

QLabel* NewLabel(QWidget* panel, const char* name) {
  auto* label = new QLabel(panel);
  label->setObjectName(QString::fromLatin1(name));
  label->setAlignment(Qt::AlignCenter);
  return label;
}

// A framed panel, hidden, with its three labels made; answers the grid its controls go in.
QGridLayout* NewPanel(QWidget* parent, const char* name, TAntiPan*& panel,
                      std::initializer_list<std::pair<QLabel**, const char*>> labels) {
  panel = new TAntiPan(parent);
  panel->setObjectName(QString::fromLatin1(name));
  panel->SetBevelOuter(BevelCut::Raised);
  panel->SetBevelInner(BevelCut::Lowered);
  panel->setAutoFillBackground(true);
  panel->hide();
  for (const auto& [label, labelName] : labels) *label = NewLabel(panel, labelName);
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(8, 8, 8, 8);
  return grid;
}

QPushButton* NewButton(QWidget* panel, const char* name) {
  auto* button = new QPushButton(panel);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

// A volume bar: 0..100, ticks every 10, the top meaning loudest.
QSlider* NewVolumeBar(QWidget* panel, const char* name) {
  auto* bar = new QSlider(Qt::Vertical, panel);
  bar->setObjectName(QString::fromLatin1(name));
  bar->setRange(0, 100);
  bar->setTickInterval(10);
  bar->setPageStep(10);
  bar->setTickPosition(QSlider::TicksBothSides);
  // Position 0 at the top, and the Up key moving the handle up.
  bar->setInvertedAppearance(true);
  bar->setInvertedControls(true);
  bar->setMinimumHeight(120);
  return bar;
}

// Tab goes from a panel's button on the tool bar through the panel's controls, when it is
// open, and from its last control on along the tool bar.
void TabIntoPanel(QWidget* opener, std::initializer_list<QWidget*> controls) {
  QWidget* before = opener;
  for (QWidget* control : controls) {
    QWidget::setTabOrder(before, control);
    before = control;
  }
}

// Moves a bar as the program, not the user: its tag says so to its change handler.
void MoveBarQuietly(QSlider* bar, int& tag, int position) {
  tag = 1;
  bar->setValue(position);
  tag = 0;
}

}  // namespace

void TPri::CreateVoicePanel() {
  QGridLayout* grid =
      NewPanel(mdiArea_, "ImpoVoce", ImpoVoce, {{&Label4, "Label4"}, {&Label5, "Label5"}, {&Label6, "Label6"}});
  grid->addWidget(Label4, 0, 0, 1, 3);
  grid->addWidget(Label5, 1, 0);
  // Made here, after the labels and before the buttons, so that Tab goes from the bar on to
  // the panel's buttons: a bar made elsewhere and moved in keeps its place in the window's
  // Tab order, outside the panel.
  tb_vel = new QSlider(Qt::Horizontal, ImpoVoce);
  tb_vel->setObjectName(QStringLiteral("tb_vel"));
  tb_vel->setRange(0, 20);
  tb_vel->setValue(10);
  connect(tb_vel, &QSlider::valueChanged, this, [this] { tb_velChange(); });
  tb_vel->setTickInterval(1);
  tb_vel->setTickPosition(QSlider::TicksBelow);
  tb_vel->setMinimumWidth(180);
  grid->addWidget(tb_vel, 1, 1);
  grid->addWidget(Label6, 1, 2);
  BitBtn7 = NewButton(ImpoVoce, "BitBtn7");
  BitBtn8 = NewButton(ImpoVoce, "BitBtn8");
  BitBtn1 = NewButton(ImpoVoce, "BitBtn1");
  grid->addWidget(BitBtn7, 2, 0, 1, 3);
  grid->addWidget(BitBtn8, 3, 0, 1, 3);
  grid->addWidget(BitBtn1, 4, 0, 1, 3);
  connect(BitBtn1, &QPushButton::clicked, this, &TPri::BitBtn1Click);
  connect(BitBtn7, &QPushButton::clicked, this, &TPri::BitBtn7Click);
  connect(BitBtn8, &QPushButton::clicked, this, &TPri::BitBtn8Click);
  connect(BitBtn3, &QToolButton::clicked, this, &TPri::BitBtn3Click);
  CloseByKeyboard(ImpoVoce, BitBtn3);
  TabIntoPanel(BitBtn3, {tb_vel, BitBtn7, BitBtn8, BitBtn1});
}

void TPri::CreateVolumePanel() {
  QGridLayout* grid =
      NewPanel(mdiArea_, "ImpoVol", ImpoVol, {{&Label1, "Label1"}, {&Label2, "Label2"}, {&Label3, "Label3"}});
  tb_master = NewVolumeBar(ImpoVol, "tb_master");
  tb_wave = NewVolumeBar(ImpoVol, "tb_wave");
  tb_voce = NewVolumeBar(ImpoVol, "tb_voce");
  const struct {
    QLabel* label;
    QSlider* bar;
  } columns[] = {{Label1, tb_master}, {Label2, tb_wave}, {Label3, tb_voce}};
  for (int i = 0; i < 3; ++i) {
    grid->addWidget(columns[i].label, 0, i);
    grid->addWidget(columns[i].bar, 1, i, Qt::AlignHCenter);
  }
  BitBtn6 = NewButton(ImpoVol, "BitBtn6");
  BitBtn5 = NewButton(ImpoVol, "BitBtn5");
  grid->addWidget(BitBtn6, 2, 0, 1, 3);
  grid->addWidget(BitBtn5, 3, 0, 1, 3);
  connect(tb_master, &QSlider::valueChanged, this, &TPri::tb_masterChange);
  connect(tb_wave, &QSlider::valueChanged, this, &TPri::tb_waveChange);
  connect(tb_voce, &QSlider::valueChanged, this, &TPri::tb_voceChange);
  connect(BitBtn5, &QPushButton::clicked, this, &TPri::BitBtn5Click);
  connect(BitBtn6, &QPushButton::clicked, this, &TPri::BitBtn6Click);
  CloseByKeyboard(ImpoVol, BitBtn4);
  TabIntoPanel(BitBtn4, {tb_master, tb_wave, tb_voce, BitBtn6, BitBtn5});
}

void TPri::PlacePanel(QWidget* panel, QWidget* button) {
  panel->adjustSize();
  const int left = button->mapTo(this, QPoint(0, 0)).x() - mdiArea_->mapTo(this, QPoint(0, 0)).x();
  panel->move(std::clamp(left, 0, std::max(0, mdiArea_->width() - panel->width())), 0);
  panel->raise();
}

void TPri::OpenPanel(TAntiPan* panel, QWidget* placeBy, QWidget* firstControl) {
  PlacePanel(panel, placeBy);
  panel->show();
  // A panel opened from the keyboard is used from the keyboard.
  firstControl->setFocus(Qt::OtherFocusReason);
}

void TPri::ClosePanel(TAntiPan* panel, QWidget* opener) {
  const bool hadKeyboard = panel->isAncestorOf(QApplication::focusWidget());
  panel->hide();
  // Whoever closes it, the keyboard goes back where the panel was opened from.
  if (hadKeyboard) opener->setFocus(Qt::OtherFocusReason);
}

void TPri::CloseByKeyboard(TAntiPan* panel, QWidget* opener) {
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), panel);
  escape->setContext(Qt::WidgetWithChildrenShortcut);
  connect(escape, &QShortcut::activated, this, [this, panel, opener] { ClosePanel(panel, opener); });
  // The keyboard went where the user sent it and stays there. A dialog or another program
  // taking it leaves the panel open, to be found again on coming back, and so does a
  // document window that takes it for a moment as a reading key read it from the panel.
  connect(qApp, &QApplication::focusChanged, panel, [this, panel](QWidget* old, QWidget* now) {
    if (pressingInFront_) return;
    if (panel->isVisible() && panel->isAncestorOf(old) && now && now->window() == this && !panel->isAncestorOf(now))
      panel->hide();
  });
}

void TPri::BitBtn3Click() {
  if (ImpoVoce->isVisible()) {
    ClosePanel(ImpoVoce, BitBtn3);
    return;
  }
  ClosePanel(ImpoVol, BitBtn4);
  if (SpeechEngineLoaded()) {
    std::int32_t speed = 0;
    SpeechEngine.EngineGetSpeed(&speed);
    MoveBarQuietly(tb_vel, tb_velTag, speed);
  }
  OpenPanel(ImpoVoce, GroupBox1, tb_vel);
}

void TPri::BitBtn1Click() { ClosePanel(ImpoVoce, BitBtn3); }

void TPri::BitBtn7Click() {
  if (SpeechEngineLoaded() && SpeechEngine.EngineShowSettings()) return;
  platform::CurrentDialogs().ShowMessage(this, platform::MessageKind::Information, GetMessageText(101),
                                         GetMessageText(1), platform::MessageButtons::Ok);
}

void TPri::BitBtn4Click() {
  if (ImpoVol->isVisible()) {
    ClosePanel(ImpoVol, BitBtn4);
    return;
  }
  ClosePanel(ImpoVoce, BitBtn3);
  ShowVolumes();
  OpenPanel(ImpoVol, BitBtn4, tb_master);
}

void TPri::BitBtn5Click() { ClosePanel(ImpoVol, BitBtn4); }

void TPri::BitBtn6Click() {
  if (platform::ProgramInPath(kVolumeControl)) {
    platform::StartDetached(kVolumeControl, {});
    return;
  }
  platform::CurrentDialogs().ShowMessage(this, platform::MessageKind::Information, kNoVolumeControlText,
                                         GetMessageText(1), platform::MessageButtons::Ok);
}

void TPri::ShowVolumes() {
  // Read from the mixer layer itself: a server that does not answer must leave the bars
  // where they are, not show a volume of 0.
  int master = 0;
  if (platform::Mixer().GetMasterVolume(master))
    MoveBarQuietly(tb_master, tb_masterTag, MasterBarPosition(master, tb_master->maximum()));
  int left = 0, right = 0;
  if (platform::Mixer().GetOwnPlaybackVolume(left, right))
    MoveBarQuietly(tb_wave, tb_waveTag, WaveBarPosition(left, right, tb_wave->maximum()));
  if (SpeechEngineLoaded()) {
    std::int32_t voice = 0;
    SpeechEngine.EngineGetVolume(&voice);
    MoveBarQuietly(tb_voce, tb_voceTag, tb_voce->maximum() - voice);
  }
}

void TPri::tb_masterChange() {
  if (tb_masterTag != 0) return;
  SetMasterVolume(VolumeOfBar(tb_master->value(), tb_master->maximum()));
}

void TPri::tb_waveChange() {
  if (tb_waveTag == 1) return;
  platform::Mixer().SetOwnPlaybackVolume(VolumeOfBar(tb_wave->value(), tb_wave->maximum()));
}

void TPri::tb_voceChange() {
  if (tb_voceTag == 1 || !SpeechEngineLoaded()) return;
  SpeechEngine.EngineSetVolume(tb_voce->maximum() - tb_voce->value());
}

}  // namespace orvane
