#include "app/reading/TestoLibero.h"

#include <QCloseEvent>
#include <cstring>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/main/Pri.h"
#include "app/reading/ReaderProtocol.h"
#include "app/recorder/RecorderPanel.h"
#include "app/controls/TAntiPan.h"
#include "app/controls/WidgetText.h"
#include "app/reading/FreeTextFile.h"
#include "common/MessageTable.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/text/Cp1252.h"

namespace orvane {
namespace {

// Shown when a text cannot be written; the file's name and the reason follow.
constexpr const char* kSaveFailedText = "Impossibile salvare il file.";

// A handler acts only while its button is enabled; the panel being disabled is checked
// by the callers that can reach a button while it is (the keys, the closing question).
bool ButtonEnabled(const QToolButton* button) { return button && button->isEnabledTo(button->parentWidget()); }

// The text file dialogs' common setup: text 130's filter, ".txt" added to a bare name.
platform::FileDialogSetup TextFileDialogSetup(const std::string& fileName) {
  platform::FileDialogSetup setup;
  setup.filter = GetMessageText(130);
  setup.defaultExt = "*.txt";
  setup.fileName = fileName;
  return setup;
}

// A message naming the file an operation failed on, with the system's reason.
void ShowFileError(QWidget* owner, const std::string& what, const std::string& fileName, int error) {
  std::string text = what + "\r\r" + Utf8ToCp1252(fileName);
  if (error != 0) text += "\r" + Utf8ToCp1252(std::strerror(error));
  platform::CurrentDialogs().ShowMessage(owner, platform::MessageKind::Error, text, GetMessageText(1),
                                         platform::MessageButtons::Ok);
}

}  // namespace

TTestoLibero::TTestoLibero(QWidget* parent) : QMdiSubWindow(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* strip = new QWidget(body);
  strip_ = std::make_unique<ReaderButtonStrip>(strip);
  TalButton1 = strip_->Add("TalButton1", kReadLook, this, &TTestoLibero::TalButton1Click);
  TalButton2 = strip_->Add("TalButton2", kPauseLook, this, &TTestoLibero::TalButton2Click);
  TalButton3 = strip_->Add("TalButton3", kStopLook, this, &TTestoLibero::TalButton3Click);
  TalButton4 = strip_->Add("TalButton4", kPreviousParagraphLook, this, &TTestoLibero::TalButton4Click);
  TalButton5 = strip_->Add("TalButton5", kNextParagraphLook, this, &TTestoLibero::TalButton5Click);
  AntiPan2 = new TAntiPan(strip);
  AntiPan2->setObjectName(QStringLiteral("AntiPan2"));
  strip_->Row()->addWidget(AntiPan2, 1);
  editStrip_ = std::make_unique<ReaderButtonStrip>(AntiPan2);
  SpeedButton1 = editStrip_->Add("SpeedButton1", {21, 0, QStyle::SP_DialogOpenButton}, this,
                                 &TTestoLibero::SpeedButton1Click);
  SpeedButton2 = editStrip_->Add("SpeedButton2", {22, 0, QStyle::SP_DialogSaveButton}, this,
                                 &TTestoLibero::SpeedButton2Click);
  editStrip_->Row()->addStretch(1);
  column->addWidget(strip);

  txt = new QPlainTextEdit(body);
  txt->setObjectName(QStringLiteral("txt"));
  txt->setFrameShape(QFrame::NoFrame);
  txt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The spoken word stays visible while the focus is elsewhere (on a button, another window).
  QPalette palette = txt->palette();
  palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Active, QPalette::HighlightedText));
  txt->setPalette(palette);
  column->addWidget(txt, 1);
  setWidget(body);

  connect(txt, &QPlainTextEdit::textChanged, this, &TTestoLibero::txtChange);
  canClose = [this] { return AskToSaveText(); };

  text_ = std::make_unique<MemoReaderText>(txt);
  reader_ = std::make_unique<ReaderProtocol>(this, *text_);
  reader_->recorder = [this] { return RecorderPanel::Of(this); };
  reader_->showButtons = [this](const ReaderButtonStates& b) {
    ShowReadingStates(b);
    AntiPan2->setEnabled(b.editing);
    if (!b.editing) return;
    SpeedButton1->setEnabled(true);
    SpeedButton2->setEnabled(true);
  };

  FormCreate();
}

TTestoLibero::~TTestoLibero() {
  // A window freed without closing (its main window going away) must not keep the
  // program reading for nobody.
  reader_->Abandon();
}

void TTestoLibero::FormCreate() {
  Localize();
  Saved = true;
  FileName.clear();
  reader_->ReadingNumber = 0;
  UpdateButtons();
  reader_->Timer1->start();
}

void TTestoLibero::Localize() {
  setWindowTitle(WidgetMessage(14));
  strip_->Localize();
  editStrip_->Localize();
}

void TTestoLibero::TakeFileName(const std::string& fileName) {
  setWindowTitle(WidgetMessage(14) + QStringLiteral(" - ") + QString::fromUtf8(fileName));
  FileName = fileName;
  Saved = true;
}

void TTestoLibero::txtChange() { Saved = false; }

bool TTestoLibero::AskToSaveText() {
  const QPointer<TTestoLibero> alive(this);
  while (!Saved) {
    const platform::DialogAnswer answer = platform::CurrentDialogs().ShowMessage(
        this, platform::MessageKind::Question, GetMessageText(12), GetMessageText(13),
        platform::MessageButtons::YesNoCancel);
    if (!alive) return false;
    switch (answer) {
      case platform::DialogAnswer::No:
        Saved = true;
        break;
      case platform::DialogAnswer::Yes:
        SpeedButton2Click();  // a cancelled or failed save leaves Saved false: asked again
        if (!alive) return false;
        break;
      default:
        return false;
    }
  }
  return true;
}

void TTestoLibero::SpeedButton1Click() {
  if (!ButtonEnabled(SpeedButton1)) return;
  const QPointer<TTestoLibero> alive(this);
  if (!AskToSaveText()) return;
  platform::FileDialogSetup setup = TextFileDialogSetup(FileName);
  setup.mustExist = true;
  const platform::FileDialogResult chosen = platform::CurrentDialogs().OpenFile(this, setup);
  if (!alive || !chosen.accepted) return;
  const TextFileRead file = ReadTextFile(chosen.fileName);
  if (!file.ok) {
    ShowFileError(this, GetMessageText(4), chosen.fileName, file.error);
    return;
  }
  text_->Adapter().SetText(file.text);
  TakeFileName(chosen.fileName);
}

void TTestoLibero::SpeedButton2Click() {
  if (!ButtonEnabled(SpeedButton2)) return;
  const QPointer<TTestoLibero> alive(this);
  platform::FileDialogSetup setup = TextFileDialogSetup(FileName);
  // A name the text already has was chosen before: saving to it again asks nothing.
  setup.overwritePrompt = FileName.empty();
  const platform::FileDialogResult chosen = platform::CurrentDialogs().SaveFile(this, setup);
  if (!alive || !chosen.accepted) return;
  int error = 0;
  if (!WriteTextFile(chosen.fileName, text_->Adapter().Text(), &error)) {
    ShowFileError(this, kSaveFailedText, chosen.fileName, error);
    return;
  }
  TakeFileName(chosen.fileName);
}

void TTestoLibero::showEvent(QShowEvent* event) {
  QMdiSubWindow::showEvent(event);
  // The memo takes the shared reading font once the window sits in the main window.
  if (fontTaken_) return;
  if (auto* pri = qobject_cast<TPri*>(window())) {
    txt->setFont(pri->ReadingFont);
    fontTaken_ = true;
  }
}

void TTestoLibero::TalButton1Click() { reader_->Read(); }
void TTestoLibero::TalButton2Click() { reader_->Pause(); }
void TTestoLibero::TalButton3Click() { reader_->Stop(); }
void TTestoLibero::TalButton4Click() { reader_->PreviousParagraph(); }
void TTestoLibero::TalButton5Click() { reader_->NextParagraph(); }
void TTestoLibero::UpdateButtons() { reader_->UpdateButtons(); }

void TTestoLibero::closeEvent(QCloseEvent* event) {
  if (canClose && !canClose()) {
    event->ignore();
    return;
  }
  const QPointer<TTestoLibero> alive(this);
  reader_->CloseQuery();
  if (!alive) return;
  QMdiSubWindow::closeEvent(event);
}

}  // namespace orvane
