#include "app/pdf/PDFReader.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/controls/TAntiPan.h"
#include "app/controls/WidgetText.h"
#include "app/pdf/DocumentoPDF.h"
#include "app/reading/ReaderProtocol.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/pump/Pump.h"

namespace orvane {
namespace {

// The mark of the spoken word: the window paints it.
class HighlightBox final : public QWidget {
 public:
  HighlightBox(TPDFReader& window, QWidget* parent) : QWidget(parent), window_(window) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    window_.EvidenziaPBPaint(painter);
  }

 private:
  TPDFReader& window_;
};

}  // namespace

TPDFReader::TPDFReader(QWidget* parent) : QMdiSubWindow(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("PDFReader"));
  setMinimumWidth(kMinimumWidth);
  resize(844, 443);
  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  AntiPan1 = new TAntiPan(body);
  AntiPan1->setObjectName(QStringLiteral("AntiPan1"));
  AntiPan1->setFixedHeight(32);
  strip_ = std::make_unique<ReaderButtonStrip>(AntiPan1);
  ReaderButtonStrip& strip = *strip_;
  TalButton1 = strip.Add("TalButton1", kReadLook, this, &TPDFReader::TalButton1Click);
  TalButton2 = strip.Add("TalButton2", kPauseLook, this, &TPDFReader::TalButton2Click);
  TalButton4 = strip.Add("TalButton4", kPreviousParagraphLook, this, &TPDFReader::TalButton4Click);
  TalButton5 = strip.Add("TalButton5", kNextParagraphLook, this, &TPDFReader::TalButton5Click);
  TalButton6 = strip.Add("TalButton6", {48, 0, QStyle::SP_ArrowUp}, this, &TPDFReader::TalButton6Click);
  TalButton7 = strip.Add("TalButton7", {49, 0, QStyle::SP_ArrowDown}, this, &TPDFReader::TalButton7Click);
  TalButton3 = strip.Add("TalButton3", kStopLook, this, &TPDFReader::TalButton3Click);
  BitBtn1 = strip.Add("BitBtn1", {239, 0, QStyle::SP_ArrowDown}, this, &TPDFReader::BitBtn1Click);
  QHBoxLayout* row = strip.Row();
  Edit1 = new QLineEdit(AntiPan1);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setMaxLength(5);
  Edit1->setFixedWidth(56);
  Edit1->setText(QStringLiteral("100 %"));
  row->addWidget(Edit1);
  BitBtn2 = strip.Add("BitBtn2", {241, 0, QStyle::SP_ArrowUp}, this, &TPDFReader::BitBtn2Click);
  BitBtn5 = strip.Add("BitBtn5", {242, 0, QStyle::SP_TitleBarMaxButton}, this, &TPDFReader::BitBtn5Click);
  BitBtn6 = strip.Add("BitBtn6", {243, 0, QStyle::SP_TitleBarNormalButton}, this, &TPDFReader::BitBtn6Click);
  BitBtn4 = strip.Add("BitBtn4", {244, 0, QStyle::SP_FileIcon}, this, &TPDFReader::BitBtn4Click);
  BitBtn3 = strip.Add("BitBtn3", {245, 0, QStyle::SP_FileDialogListView}, this, &TPDFReader::BitBtn3Click);
  BitBtn7 = strip.Add("BitBtn7", {48, 0, QStyle::SP_ArrowLeft}, this, &TPDFReader::BitBtn7Click);
  Edit2 = new QLineEdit(AntiPan1);
  Edit2->setObjectName(QStringLiteral("Edit2"));
  Edit2->setMaxLength(13);
  Edit2->setFixedWidth(90);
  row->addWidget(Edit2);
  BitBtn8 = strip.Add("BitBtn8", {49, 0, QStyle::SP_ArrowRight}, this, &TPDFReader::BitBtn8Click);
  CercaBTN = strip.Add("CercaBTN", {24, 0, QStyle::SP_FileDialogContentsView}, this, &TPDFReader::CercaBTNClick);
  row->addStretch(1);
  // The zoom and page controls work from the start; the reading buttons and the search
  // wait for the reading state.
  for (QToolButton* b : {BitBtn1, BitBtn2, BitBtn5, BitBtn6, BitBtn4, BitBtn3, BitBtn7, BitBtn8}) b->setEnabled(true);
  column->addWidget(AntiPan1);

  auto* book = new QWidget(body);
  auto* bookRow = new QHBoxLayout(book);
  bookRow->setContentsMargins(0, 0, 0, 0);
  bookRow->setSpacing(0);
  LibroPanel = new QWidget(book);
  LibroPanel->setObjectName(QStringLiteral("LibroPanel"));
  LibroPanel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  LibroPanel->setMinimumSize(1, 1);
  LibroPanel->setAutoFillBackground(true);
  QPalette panelColour = LibroPanel->palette();
  panelColour.setColor(QPalette::Window, QColor(0xAC, 0xA8, 0x99));
  LibroPanel->setPalette(panelColour);
  bookRow->addWidget(LibroPanel, 1);
  sbver = new QScrollBar(Qt::Vertical, book);
  sbver->setObjectName(QStringLiteral("sbver"));
  sbver->setSingleStep(5);
  sbver->setPageStep(50);
  sbver->setRange(0, 0);
  sbver->setFocusPolicy(Qt::StrongFocus);
  bookRow->addWidget(sbver);
  column->addWidget(book, 1);
  sbor = new QScrollBar(Qt::Horizontal, body);
  sbor->setObjectName(QStringLiteral("sbor"));
  sbor->hide();
  column->addWidget(sbor);
  setWidget(body);

  for (int i = 0; i < kPictureCount; ++i) {
    auto* picture = new QLabel(LibroPanel);
    picture->setObjectName(QStringLiteral("Image%1").arg(i + 1));
    picture->setScaledContents(true);
    picture->hide();
    picture->installEventFilter(this);
    Pictures[static_cast<std::size_t>(i)] = picture;
  }
  PictureTags.fill(-1);
  Image9 = QImage(8, 8, QImage::Format_RGB32);
  Image9.fill(Qt::white);
  EvidenziaPB = new HighlightBox(*this, LibroPanel);
  EvidenziaPB->setObjectName(QStringLiteral("EvidenziaPB"));
  EvidenziaPB->hide();
  BitBtn9 = new QPushButton(LibroPanel);
  BitBtn9->setObjectName(QStringLiteral("BitBtn9"));
  BitBtn9->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
  BitBtn9->setFixedSize(24, 24);
  BitBtn9->setEnabled(false);
  BitBtn9->hide();
  connect(BitBtn9, &QPushButton::clicked, this, &TPDFReader::BitBtn9Click);

  VerificaScorrimentoOrizzontale = new QTimer(this);
  VerificaScorrimentoOrizzontale->setInterval(150);
  VerificaScorrimentoOrizzontale->setSingleShot(true);
  connect(VerificaScorrimentoOrizzontale, &QTimer::timeout, this, &TPDFReader::VerificaScorrimentoOrizzontaleTimer);
  connect(sbver, &QScrollBar::valueChanged, this, &TPDFReader::sbverChange);
  connect(sbor, &QScrollBar::valueChanged, this, &TPDFReader::sborChange);
  LibroPanel->installEventFilter(this);
  Edit1->installEventFilter(this);
  Edit2->installEventFilter(this);

  CreateReading();
  FormCreate();
}

TPDFReader::~TPDFReader() {
  Closing = true;
  if (reader_) Reader().Abandon();
  SearchFind1.reset();
  LibroPanel->removeEventFilter(this);
  for (QLabel* picture : Pictures) picture->removeEventFilter(this);
  Edit1->removeEventFilter(this);
  Edit2->removeEventFilter(this);
  Document.reset();
}

void TPDFReader::FormCreate() {
  PicturePage.fill(0);
  DoublePage = false;
  LayoutDepth = 0;
  Localize();
}

void TPDFReader::Localize() {
  setWindowTitle(QStringLiteral("Apri documento"));
  strip_->Localize();
  BitBtn9->setToolTip(WidgetMessage(15));
  Edit1->setToolTip(WidgetMessage(240));
  Edit2->setToolTip(WidgetMessage(246));
}

bool TPDFReader::OpenDocument(const std::string& fileName) {
  FileName = fileName;
  return false;
}

int TPDFReader::PageCount() const { return Document ? Document->PageCount : 0; }
int TPDFReader::CurrentPage() const { return 1; }
void TPDFReader::GoToPage(int) {}
void TPDFReader::LayoutPages(bool) {}
int TPDFReader::PageLeft(int, int) const { return 0; }
int TPDFReader::PageTop(int, int) const { return 0; }
void TPDFReader::OnPageReady(int, int) {}
bool TPDFReader::FormCanResize(int& newWidth, int&) const {
  if (newWidth < kMinimumWidth) newWidth = kMinimumWidth;
  return true;
}
void TPDFReader::FormKeyDown(QKeyEvent*) {}
void TPDFReader::FormMouseWheelDown() {}
void TPDFReader::FormMouseWheelUp() {}
void TPDFReader::sbverChange() {}
void TPDFReader::sborChange() {}
void TPDFReader::LibroPanelResize() {}
void TPDFReader::VerificaScorrimentoOrizzontaleTimer() {}
void TPDFReader::BitBtn1Click() {}
void TPDFReader::BitBtn2Click() {}
void TPDFReader::BitBtn3Click() {}
void TPDFReader::BitBtn4Click() {}
void TPDFReader::BitBtn5Click() {}
void TPDFReader::BitBtn6Click() {}
void TPDFReader::BitBtn7Click() {}
void TPDFReader::BitBtn8Click() {}
void TPDFReader::Edit1Enter() {}
void TPDFReader::Edit2Enter() {}
void TPDFReader::Image1Click() { sbver->setFocus(); }
void TPDFReader::FormClose() {}
QSize TPDFReader::ScreenSize() const {
  if (screenSizeForTests.isValid()) return screenSizeForTests;
  if (QScreen* screen = QGuiApplication::primaryScreen()) return screen->geometry().size();
  return {1024, 768};
}
bool TPDFReader::PumpAlive() {
  platform::Pump();
  return !Closing;
}
bool TPDFReader::WaitWorkerIdle() { return !Closing; }
void TPDFReader::SetScrollPosition(int) {}
void TPDFReader::SetVerticalRange(int, int, int) {}
void TPDFReader::PlacePicturesAcross() {}
void TPDFReader::ShowZoom() {}
int TPDFReader::LeadingNumber(const QString&) { return -1; }
void TPDFReader::ClearPictures() {}

void TPDFReader::closeEvent(QCloseEvent* event) { QMdiSubWindow::closeEvent(event); }

bool TPDFReader::eventFilter(QObject* watched, QEvent* event) { return QMdiSubWindow::eventFilter(watched, event); }

}  // namespace orvane
