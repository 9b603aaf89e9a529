#include "app/reading/TestoLibero.h"

#include <QCloseEvent>
#include <QHBoxLayout>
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
#include "common/MessageTable.h"
#include "platform/text/Cp1252.h"

namespace orvane {
namespace {

QString Message(int n) { return QString::fromStdU16String(Cp1252ToUtf16(GetMessageText(n))); }

QToolButton* AddButton(QWidget* parent, QHBoxLayout* row, const char* name) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button->setEnabled(false);
  row->addWidget(button);
  return button;
}

}  // namespace

TTestoLibero::TTestoLibero(QWidget* parent) : QMdiSubWindow(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* strip = new QWidget(body);
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(2, 2, 2, 2);
  TalButton1 = AddButton(strip, row, "TalButton1");
  TalButton2 = AddButton(strip, row, "TalButton2");
  TalButton3 = AddButton(strip, row, "TalButton3");
  TalButton4 = AddButton(strip, row, "TalButton4");
  TalButton5 = AddButton(strip, row, "TalButton5");
  AntiPan2 = new TAntiPan(strip);
  AntiPan2->setObjectName(QStringLiteral("AntiPan2"));
  row->addWidget(AntiPan2, 1);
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
    TalButton1->setEnabled(b.read);
    TalButton2->setEnabled(b.pause);
    TalButton3->setEnabled(b.stop);
    TalButton4->setEnabled(b.previous);
    TalButton5->setEnabled(b.next);
    AntiPan2->setEnabled(b.editing);
  };
  connect(TalButton1, &QToolButton::clicked, this, &TTestoLibero::TalButton1Click);
  connect(TalButton2, &QToolButton::clicked, this, &TTestoLibero::TalButton2Click);
  connect(TalButton3, &QToolButton::clicked, this, &TTestoLibero::TalButton3Click);
  connect(TalButton4, &QToolButton::clicked, this, &TTestoLibero::TalButton4Click);
  connect(TalButton5, &QToolButton::clicked, this, &TTestoLibero::TalButton5Click);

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
  setWindowTitle(Message(14));
  const struct {
    QToolButton* button;
    int hint;
    int caption;
  } texts[] = {{TalButton1, 15, 16}, {TalButton2, 17, 18}, {TalButton3, 19, 20}, {TalButton5, 38, 39}, {TalButton4, 40, 41}};
  for (const auto& t : texts) {
    t.button->setToolTip(Message(t.hint));
    t.button->setText(Message(t.caption));
  }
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
