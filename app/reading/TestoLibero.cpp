#include "app/reading/TestoLibero.h"

#include <QCloseEvent>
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

namespace orvane {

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

  text_ = std::make_unique<MemoReaderText>(txt);
  reader_ = std::make_unique<ReaderProtocol>(this, *text_);
  reader_->recorder = [this] { return RecorderPanel::Of(this); };
  reader_->showButtons = [this](const ReaderButtonStates& b) {
    ShowReadingStates(b);
    AntiPan2->setEnabled(b.editing);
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
