#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QScrollBar>
#include <QSlider>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <map>

#include "app/controls/TAntiPan.h"
#include "app/controls/WidgetText.h"
#include "app/main/Pri.h"
#include "app/reading/ReadingState.h"
#include "app/settings/Settings.h"
#include "app/speech/Flags.h"
#include "app/speech/SpeechBinding.h"
#include "app/speech/SpeechBridgeLibrary.h"
#include "app/speech/VoiceList.h"
#include "common/MessageTable.h"
#include "platform/dialogs/Dialogs.h"

// The main window's voice list and speed bar, on the speech room's voices.
namespace orvane {
namespace {

// How many characters of a voice's name the closed list has room for.
constexpr int kVoiceListShownCharacters = 34;
// Where a voice item keeps its caption as the code page 1252 bytes the settings use.
constexpr int kCaptionRole = Qt::UserRole;

std::string ItemCaption(const QComboBox* list, int item) {
  return list->itemData(item, kCaptionRole).toByteArray().toStdString();
}

// The voice list, which says when it is about to drop down.
class VoiceComboBox : public QComboBox {
 public:
  VoiceComboBox(QWidget* parent, std::function<void()> dropDown) : QComboBox(parent), dropDown_(std::move(dropDown)) {}
  void showPopup() override {
    dropDown_();
    QComboBox::showPopup();
  }

 private:
  std::function<void()> dropDown_;
};

}  // namespace

void TPri::CreateVoiceControls() {
  GroupBox1 = new QGroupBox(this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  auto* layout = new QHBoxLayout(GroupBox1);
  layout->setContentsMargins(4, 2, 4, 2);
  voce_cbx = new VoiceComboBox(GroupBox1, [this] { voce_cbxDropDown(); });
  voce_cbx->setObjectName(QStringLiteral("voce_cbx"));
  voce_cbx->setIconSize(QSize(kFlagWidth, kFlagHeight));
  voce_cbx->setMaxVisibleItems(10);
  // Some voice names are long: sized to the longest one, the list would push the recorder
  // panel off the tool bar. The dropped-down list still shows whole names.
  voce_cbx->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  voce_cbx->setMinimumContentsLength(kVoiceListShownCharacters);
  layout->addWidget(voce_cbx);
  BitBtn3 = new QToolButton(GroupBox1);
  BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
  BitBtn3->setText(QString::fromUtf16(u"\u2699"));
  BitBtn3->setAutoRaise(true);
  layout->addWidget(BitBtn3);
  Miopan1->addWidget(GroupBox1);
  // Only a pick by the user selects; FillVoiceList runs the selection itself.
  connect(voce_cbx, &QComboBox::activated, this, [this] { voce_cbxSelect(); });
}

void TPri::FillVoiceList() {
  voce_cbx->clear();
  ItalianVoiceFound = false;
  if (!LoadSpeechEngine()) return;
  SpeechEngine.EngineInitialize();
  // A dozen flags serve some 130 voices: each is painted once.
  std::map<int, QIcon> flags;
  for (const VoiceItem& voice : ReadVoices()) {
    auto flag = flags.find(voice.flag);
    if (flag == flags.end())
      flag = flags.emplace(voice.flag, QIcon(QPixmap::fromImage(FlagPicture(voice.flag)))).first;
    voce_cbx->addItem(flag->second, WidgetText(voice.caption));
    const int item = voce_cbx->count() - 1;
    voce_cbx->setItemData(item, QByteArray::fromStdString(voice.caption), kCaptionRole);
    if (voice.languageId == kItalianLanguageId) {
      ItalianVoiceFound = true;
      ItalianVoiceIndex = item;
    }
  }
  if (voce_cbx->count() == 0) return;
  QAbstractItemView* dropped = voce_cbx->view();
  dropped->setMinimumWidth(dropped->sizeHintForColumn(0) + dropped->verticalScrollBar()->sizeHint().width());
  voce_cbx->setCurrentIndex(
      InitialVoiceItem(IDVoceAttuale, voce_cbx->count(), ItalianVoiceFound ? ItalianVoiceIndex : -1,
                       SpeechEngine.EngineGetDefaultVoice()));
  voce_cbxSelect();
}

void TPri::voce_cbxSelect() {
  const int item = voce_cbx->currentIndex();
  if (item < 0) return;
  IDVoceAttuale = item + 1;
  SaveSettings();
  VoiceNotFullyCompatible = false;
  // The list outlives a bridge let go for a voice installation.
  if (!SpeechEngineLoaded()) return;
  if (SpeechEngine.EngineSelectVoice(IDVoceAttuale)) {
    tb_vel->setValue(VoiceSpeedValue(ItemCaption(voce_cbx, item), item, tb_vel->value(), false));
  } else {
    platform::CurrentDialogs().ShowMessage(this, platform::MessageKind::Warning, GetMessageText(99),
                                           GetMessageText(13), platform::MessageButtons::Ok);
    VoiceNotFullyCompatible = true;
  }
}

void TPri::voce_cbxDropDown() {
  ImpoVoce->hide();
  ImpoVol->hide();
}

void TPri::ControllaPulsantiTimerTimer() { voce_cbx->setEnabled(ReadingState == 0); }

void TPri::tb_velChange() {
  if (tb_velTag != 0) return;
  if (SpeechEngineLoaded()) SpeechEngine.EngineSetSpeed(tb_vel->value());
  const int item = voce_cbx->currentIndex();
  if (item >= 0) VoiceSpeedValue(ItemCaption(voce_cbx, item), item, tb_vel->value(), true);
}

void TPri::SelectItalianVoice() {
  if (voce_cbx->count() > 0 && ItalianVoiceIndex >= 0 && ItalianVoiceIndex < voce_cbx->count()) {
    voce_cbx->setCurrentIndex(ItalianVoiceIndex);
    voce_cbxSelect();
  }
}

}  // namespace orvane
