/*
 * Shows one PDF document in an MDI subwindow: a strip of zoom and page buttons, a panel of picture
 * labels placed for the pages around the scroll position, and a vertical bar whose value selects
 * the page. LayoutPages gives each wanted page a label and asks the owned TDocumentoPDF for those
 * pages; its worker answers through OnPageReady, which copies the slot's picture into the label.
 * Zoom changes first wait for the worker to go idle, pumping events meanwhile, so after every pump
 * the code checks through a QPointer and Closing that the window still lives. PictureTags holds -1
 * for an unused label, 0 for one waiting for its picture, and otherwise the page it shows.
 */
#include "app/pdf/PDFReader.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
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
#include <QShortcut>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/controls/TAntiPan.h"
#include "app/settings/Settings.h"
#include "app/pdf/OndaraPdfLibrary.h"
#include "app/pdf/PdfPageLayout.h"
#include "app/pdf/PdfPasswordPrompt.h"
#include "common/FileRoutines.h"
#include "common/MessageFormat.h"
#include "common/MessageTable.h"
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
  // Mouse events pass through to the picture underneath, so clicks and the wheel still reach the
  // event filter on the picture labels.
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

// The hourglass for as long as it lives, whatever happens to the window meanwhile.
class BusyCursor {
 public:
  // The override cursor is restored in the destructor, so every way out of a busy block, early
  // returns included, takes the hourglass away.
  BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

// True only when the variable is exactly "1": an unset variable, "true" or "01" all give false.
bool EnvironmentSwitch(const char* name) {
  const char* value = std::getenv(name);
  return value && std::string_view(value) == "1";
}

// 150 gives "150 %", which LeadingNumber reads back as 150.
QString ZoomText(int zoom) { return QString::number(zoom) + QStringLiteral(" %"); }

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
  strip.AddPageReadingButtons(this);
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

  // Labels scale their contents, so a label resized before its new picture arrives stretches the
  // old one, or the white placeholder, to the new size.
  for (int i = 0; i < kPictureCount; ++i) {
    auto* picture = new QLabel(LibroPanel);
    picture->setObjectName(QStringLiteral("Image%1").arg(i + 1));
    picture->setScaledContents(true);
    picture->hide();
    picture->installEventFilter(this);
    Pictures[static_cast<std::size_t>(i)] = picture;
  }
  PictureTags.fill(-1);
  // The white placeholder shown, stretched, in a label while it waits for its page.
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

  // Width changes arriving within 150 ms are gathered into one single-shot pass that recomputes
  // the horizontal bar.
  VerificaScorrimentoOrizzontale = new QTimer(this);
  VerificaScorrimentoOrizzontale->setInterval(150);
  VerificaScorrimentoOrizzontale->setSingleShot(true);
  connect(VerificaScorrimentoOrizzontale, &QTimer::timeout, this, &TPDFReader::VerificaScorrimentoOrizzontaleTimer);
  connect(sbver, &QScrollBar::valueChanged, this, &TPDFReader::sbverChange);
  connect(sbor, &QScrollBar::valueChanged, this, &TPDFReader::sborChange);
  LibroPanel->installEventFilter(this);
  Edit1->installEventFilter(this);
  Edit2->installEventFilter(this);

  // The window sees these keys before its controls do.
  for (const QKeyCombination key : {QKeyCombination(Qt::CTRL, Qt::Key_D), QKeyCombination(Qt::CTRL, Qt::Key_F),
                                    QKeyCombination(Qt::CTRL, Qt::Key_P), QKeyCombination(Qt::CTRL, Qt::Key_S),
                                    QKeyCombination(Qt::Key_F9)}) {
    // Active while the focus is anywhere inside the window; the key is turned into a press for
    // FormKeyDown, so shortcuts and typed keys share one dispatch.
    auto* shortcut = new QShortcut(QKeySequence(key), this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, key] {
      QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers());
      FormKeyDown(&press);
    });
  }

  CreateReading();
  FormCreate();
  // The keyboard pages through the document from the start.
  sbver->setFocus();
}


// Closing is set first, so handlers still waiting in an event pump return without touching the
// document.
TPDFReader::~TPDFReader() {
  Closing = true;
  if (reader_) Reader().Abandon();
  SearchFind1.reset();
  // The filters are removed here, before the child widgets are destroyed, so events raised during
  // their destruction do not reach this half-destroyed window's filter.
  LibroPanel->removeEventFilter(this);
  for (QLabel* picture : Pictures) picture->removeEventFilter(this);
  Edit1->removeEventFilter(this);
  Edit2->removeEventFilter(this);
  // The worker, told to end when the window closed, may still be letting go of its page: the
  // document goes with it and deletes its cache files then, and the window does not wait.
  TDocumentoPDF::Close(std::move(Document));
}

void TPDFReader::FormCreate() {
  PicturePage.fill(0);
  DoublePage = false;
  LayoutDepth = 0;
  Localize();
  // Without a name of its own in the temporary folder the document keeps no page cache.
  const std::string base = NewTempBaseName(".vtm");
  // An empty base name gives two empty cache names. The handler casts owner back to the window and
  // ignores the page argument: OnPageReady reads the page from the slot itself.
  Document = std::make_unique<TDocumentoPDF>(
      base.empty() ? base : base + ".vtm", base.empty() ? base : base + "i.vtm", DimMaxPDFTXTBuffer, DimMaxPDFIMGBuffer, QualitaJPEGPerPaginePDF,
      OrdinaParagrafiPDF, PulisciTestoPDF, this,
      [](QObject* owner, int slot, int target, int) { static_cast<TPDFReader*>(owner)->OnPageReady(slot, target); },
      MakeInProcessPdfLibrary());
  HighlightBitmap = QImage();
  SearchPage = 1;
  SearchParagraph = 0;
  SearchPos = 1;
  SearchText.clear();
}

void TPDFReader::Localize() {
  setWindowTitle(QStringLiteral("Apri documento"));
  strip_->Localize();
  BitBtn9->setToolTip(WidgetMessage(15));
  Edit1->setToolTip(WidgetMessage(240));
  Edit2->setToolTip(WidgetMessage(246));
}

bool TPDFReader::OpenDocument(const std::string& fileName) {
  openStartMs_ = platform::ClockMs();
  firstPageReported_ = false;
  const QPointer<TPDFReader> alive(this);
  FileName = fileName;
  panelWidth_ = LibroPanel->width();
  {
    // The name goes in through a placeholder after FormatMessage and WidgetText have run, so
    // neither of them processes the file name.
    QString title = WidgetText(FormatMessage(GetMessageText(261), {std::string("\x01")}));
    title.replace(QChar(u'\x01'), QString::fromUtf8(fileName));
    setWindowTitle(title);
  }
  // Lets the new title be drawn; false when the window was closed meanwhile.
  if (!PumpAlive()) return false;

  std::string password;
  for (;;) {
    // Trace: the first try with an empty password answers 2, the prompt gets a password, and the
    // next pass answers 1 and leaves the loop. Answer 1 with no pages, or answer 0, ends at the
    // damage warning.
    const int answer = Document->OpenDocument(fileName, password);
    if (answer == 1 && Document->PageCount > 0) break;
    if (answer == 2) {
      TChiediPwdPdf& prompt = CreateChiediPwdPdf(nullptr);
      const bool given = prompt.Ask(password);
      // The prompt may run an event loop in which the window is closed or freed.
      if (!alive || Closing) return false;
      if (!given) return false;
      continue;
    }
    if (answer == 3) {
      // No password would help: the user is told why, not that the file is damaged.
      platform::CurrentDialogs().ShowMessage(this, platform::MessageKind::Warning, GetMessageText(270),
                                             GetMessageText(133), platform::MessageButtons::Ok);
      return false;
    }
    // A document without pages cannot be shown: as good as one that did not open.
    WarnDamagedDocument();
    return false;
  }

  {
    const BusyCursor busy;
    // The document takes a negative value as the resolution itself; a screen reporting a logical
    // DPI of 0 counts as 96.
    const int dpi = screenDpiForTests > 0 ? screenDpiForTests
                                          : static_cast<int>(std::nearbyint(logicalDpiY() > 0 ? logicalDpiY() : 96));
    Document->SetResolution(-dpi);
    ShowZoom();
    ContentWidth = Document->PageWidthPx;
    Edit2->setText(QStringLiteral("1") + WidgetMessage(236) + QString::number(PageCount()));
    // The worker makes the first page while the window keeps answering: a page that takes
    // long to make never keeps the window from closing, which calls the page off.
    Document->RequestPages({{1, 0}});
    while (alive && !Closing && Document->IsBusy()) {
      platform::Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!alive || Closing) return false;
  }
  // A first page that cannot be read would show as a blank page: the document is damaged.
  if (Document->PageFailed(1)) {
    damageTold_ = true;
    WarnDamagedDocument();
    return false;
  }
  const bool several = PageCount() > 1;
  // With a single page, the page-step, two-page and page-number controls stay disabled.
  for (QWidget* w : std::initializer_list<QWidget*>{BitBtn4, BitBtn3, BitBtn7, BitBtn8, Edit2}) w->setEnabled(several);
  for (std::size_t i = 0; i < Pictures.size(); ++i) {
    Pictures[i]->move(10, 0);
    Pictures[i]->hide();
    PictureTags[i] = -1;
  }
  SetVerticalRange(pdfview::VerticalMaximum(PageCount(), false), 5, 50);
  LayoutPages(false);
  if (!alive || Closing) return false;
  Reader().ReadingNumber = 0;
  UpdateButtons();
  Timer1->start();

  bool doublePage = false;
  int page = 0, zoom = 0, paragraph = -1, scrollPos = 0;
  // Each restoring step can pump events, so the window is checked after every one. With no saved
  // zoom the box still shows the current zoom, and Edit1Enter applies that again.
  if (LoadRecentDocument(fileName, doublePage, page, zoom, paragraph, scrollPos)) {
    if (doublePage) BitBtn3Click();
    if (!alive || Closing) return false;
    if (page > 0) GoToPage(page);
    if (!alive || Closing) return false;
    if (zoom > 0) Edit1->setText(QString::number(zoom));
    Edit1Enter();
    if (!alive || Closing) return false;
    ParagraphIndex = paragraph;
    // A saved position beyond the bar's maximum is ignored rather than clamped.
    if (scrollPos <= sbver->maximum()) sbver->setValue(scrollPos);
    if (!alive || Closing) return false;
  }
  return true;
}

void TPDFReader::WarnDamagedDocument() {
  platform::CurrentDialogs().ShowMessage(this, platform::MessageKind::Warning, GetMessageText(237),
                                         GetMessageText(133), platform::MessageButtons::Ok);
}

int TPDFReader::PageCount() const { return Document ? Document->PageCount : 0; }

int TPDFReader::CurrentPage() const { return pdfview::PageAtPosition(sbver->value(), PageCount()); }

void TPDFReader::GoToPage(int page) {
  const pdfview::PageMove move = pdfview::MoveToPage(page, PageCount(), DoublePage, sbver->maximum());
  // The position is set with the bar's handler muted, then the layout runs once here, even when
  // the value did not change.
  SetScrollPosition(move.position);
  sbverChange();
}

int TPDFReader::PageLeft(int page, int width) const {
  // -1 tells pdfview that no horizontal offset applies while the horizontal bar is hidden.
  return pdfview::PageLeft(page, width, DoublePage, LibroPanel->width(), sbor->isHidden() ? -1 : sbor->value());
}

int TPDFReader::PageTop(int page, int height) const {
  return pdfview::PageTop(page, height, DoublePage, sbver->value());
}

void TPDFReader::LayoutPages(bool keepPictures) {
  if (Closing || !Document) return;
  EvidenziaPB->hide();
  EvidenziaPBTag = 0;
  BitBtn9->hide();
  // Counts the layouts in progress; it goes back down only when a layout reaches its end.
  ++LayoutDepth;
  PicturePage.fill(0);
  const pdfview::PageRequest around = pdfview::RequestAround(CurrentPage(), PageCount(), DoublePage);
  Edit2->setText(QString::number(around.shownPage) + WidgetMessage(236) + QString::number(PageCount()));

  // Each page gets the picture that already shows it, else a free one, else one that no
  // page of this request holds or takes: two pages never share a picture.
  VettoreNumeriPagina request;
  std::array<bool, kPictureCount> taken{};
  const auto wanted = [&](int tag) {
    return std::find(around.pages.begin(), around.pages.end(), tag) != around.pages.end();
  };
  for (const int page : around.pages) {
    // Trace with pages {3, 4} and tags [3, -1, ...]: page 3 finds label 0 already showing it; page
    // 4 finds no label showing it and takes label 1, the first unused one.
    int target = -1;
    for (int i = kPictureCount - 1; i >= 0 && target < 0; --i)
      if (!taken[i] && PictureTags[i] == page) target = i;
    // Unused labels are searched from the first one but never include the last label, which is
    // taken only by the next step or the fallback after it.
    for (int i = 0; i < kPictureCount - 1 && target < 0; ++i)
      if (!taken[i] && PictureTags[i] == -1) target = i;
    if (target < 0 && !taken[kPictureCount - 1] && !wanted(PictureTags[kPictureCount - 1])) target = kPictureCount - 1;
    for (int i = kPictureCount - 1; i >= 0 && target < 0; --i)
      if (!taken[i] && !wanted(PictureTags[i])) target = i;
    if (target < 0) continue;  // cannot happen: a request asks for at most six pages
    taken[target] = true;
    int& tag = PictureTags[target];
    if (tag != page) {
      // Another page's picture (or none) would show the wrong page meanwhile.
      tag = 0;
      Pictures[target]->setPixmap(QPixmap::fromImage(Image9));
    } else if (keepPictures) {
      tag = 0;  // keeps its picture, stretched to the new size, until the new one arrives
    }
    // Targets are 1-based because target 0 asks the document for a page without notifying the
    // window.
    request.push_back({page, target + 1});
  }
  // Events are pumped between stages so the window keeps answering; a close during a pump ends the
  // layout.
  if (!PumpAlive()) return;
  for (int i = 0; i < kPictureCount; ++i) {
    if (taken[i]) continue;
    PictureTags[i] = -1;
    Pictures[i]->hide();
  }
  if (!PumpAlive()) return;
  for (const PaginaRichiesta& entry : request) {
    const int i = entry.Target - 1;
    // Labels waiting for a picture take the current page size now, so that they are placed at
    // their new size.
    if (PictureTags[i] == 0) Pictures[i]->resize(Document->PageWidthPx, Document->PageHeightPx);
  }
  if (!PumpAlive()) return;
  for (const PaginaRichiesta& entry : request) {
    const int i = entry.Target - 1;
    QLabel* picture = Pictures[i];
    // OnPageReady compares this with the delivered page, so a picture arriving after its label
    // moved to another page is dropped.
    PicturePage[i] = entry.Page;
    picture->move(PageLeft(entry.Page, picture->width()), PageTop(entry.Page, picture->height()));
    picture->show();
  }
  if (!PumpAlive()) return;
  // The new request replaces any in progress at its next page.
  Document->RequestPages(request);
  --LayoutDepth;
}

void TPDFReader::OnPageReady(int slot, int target) {
  // Slot 0 means the requested page could not be drawn; the warning is given once for each window.
  if (slot == 0 && !Closing && !damageTold_) {
    // A later page that cannot be drawn would stay blank: the document is damaged, which is
    // told once, after the notice has been handled.
    damageTold_ = true;
    // Runs after the notice has been handled, so the modal message does not open from inside it.
    QTimer::singleShot(0, this, [this] {
      if (!Closing) WarnDamagedDocument();
    });
  }
  if (Closing || !Document || target < 1 || target > kPictureCount || slot < 1 || slot > TDocumentoPDF::kSlotCount)
    return;
  const int i = target - 1;
  QLabel* picture = Pictures[i];
  {
    // The worker may reuse the slot, so it is read only while the document lock is held.
    const auto lock = Document->LockDocument();
    const PaginaPDF& page = Document->Slot(slot);
    if (page.Free || page.Picture.isNull()) return;
    // The layout may have moved the picture to another page since the request.
    if (PictureTags[i] == 0 && PicturePage[i] == page.Page) {
      PictureTags[i] = page.Page;
      picture->setPixmap(QPixmap::fromImage(page.Picture));
      // The picture's own size may differ from the size the label took while waiting, so the label
      // follows the picture.
      picture->resize(page.Picture.size());
      picture->move(PageLeft(page.Page, picture->width()), PageTop(page.Page, picture->height()));
      if (!firstPageReported_) {
        firstPageReported_ = true;
        if (EnvironmentSwitch("ORVANE_REPORT_SHOWN"))
          std::fprintf(stderr, "orvane: pdf first page shown after %lld ms\n",
                       static_cast<long long>(platform::ClockMs() - openStartMs_));
      }
    }
  }
  // In two-page view the content spans two pictures side by side.
  const int width = DoublePage ? 2 * picture->width() : picture->width();
  if (width != ContentWidth && !VerificaScorrimentoOrizzontale->isActive()) VerificaScorrimentoOrizzontale->start();
  ContentWidth = width;
}

void TPDFReader::VerificaScorrimentoOrizzontaleTimer() {
  VerificaScorrimentoOrizzontale->stop();
  const int panelWidth = LibroPanel->width();
  {
    const QSignalBlocker block(sbor);
    // The signal blocker and the tag together keep sborChange from relaying out on these changes.
    // Trace: panel 800, content 1000 gives maximum 220 and value 110, centring the content.
    ++sborTag_;
    if (panelWidth < ContentWidth) {
      sbor->setValue(0);
      sbor->setMaximum(ContentWidth - panelWidth + 20);
      sbor->setValue(sbor->maximum() / 2);
      sbor->show();
    } else {
      sbor->hide();
    }
    --sborTag_;
  }
  PlacePicturesAcross();
}

// Only horizontal places change; each label keeps its vertical position.
void TPDFReader::PlacePicturesAcross() {
  for (int i = 0; i < kPictureCount; ++i) {
    if (PicturePage[i] <= 0) continue;
    QLabel* picture = Pictures[i];
    picture->move(PageLeft(PicturePage[i], picture->width()), picture->y());
  }
}

void TPDFReader::sbverChange() {
  // A nonzero tag marks a change the code made itself, with the layout run by the caller.
  if (sbverTag_ != 0) return;
  LayoutPages(false);
}

void TPDFReader::sborChange() {
  if (sborTag_ != 0) return;
  EvidenziaPB->hide();
  PlacePicturesAcross();
}

void TPDFReader::LibroPanelResize() {
  // Resizes that leave the width unchanged, height only, do nothing.
  if (LibroPanel->width() == panelWidth_) return;
  panelWidth_ = LibroPanel->width();
  PlacePicturesAcross();
  if (!VerificaScorrimentoOrizzontale->isActive()) VerificaScorrimentoOrizzontale->start();
}

void TPDFReader::FormMouseWheelDown() {
  sbver->setValue(std::min(sbver->maximum(), sbver->value() + sbver->singleStep()));
}

void TPDFReader::FormMouseWheelUp() { sbver->setValue(std::max(0, sbver->value() - sbver->singleStep())); }

bool TPDFReader::FormCanResize(int& newWidth, int&) const {
  if (newWidth < kMinimumWidth) newWidth = kMinimumWidth;
  return true;
}

void TPDFReader::FormKeyDown(QKeyEvent* event) {
  const bool control = event->modifiers() & Qt::ControlModifier;
  // Handled keys are accepted; any other key is left to the rest of the window.
  if (control && event->key() == Qt::Key_D) TalButton2Click();
  else if (control && event->key() == Qt::Key_F) CercaBTNClick();
  else if (control && event->key() == Qt::Key_P) TalButton1Click();
  else if (control && event->key() == Qt::Key_S) TalButton3Click();
  else if (!control && event->key() == Qt::Key_F9) TalButton1Click();
  else return;
  event->accept();
}

template <typename Step>
void TPDFReader::ZoomStep(Step step) {
  // zoomBusy_ keeps a second zoom from starting while the first pumps events. The document's zoom
  // calls need its worker idle, which WaitWorkerIdle secures first.
  if (zoomBusy_ || !Document || PageCount() < 1) return;
  zoomBusy_ = true;
  const QPointer<TPDFReader> alive(this);
  {
    const BusyCursor busy;
    if (!PumpAlive() || !WaitWorkerIdle()) {
      if (alive) zoomBusy_ = false;
      return;
    }
    step();
    ShowZoom();
  }
  if (PumpAlive()) {
    LayoutPages(true);
    // Runs only while the window lives, as do the zoomBusy_ resets, because the pumps above may
    // have freed it.
    if (alive) ViewButtonDone();
  }
  if (alive) zoomBusy_ = false;
}

void TPDFReader::BitBtn1Click() {
  ZoomStep([this] { Document->ZoomOut(kZoomOutStep, ScreenSize().height() - 320, CurrentPage()); });
}

void TPDFReader::BitBtn2Click() {
  ZoomStep([this] { Document->ZoomIn(kZoomInStep, kMaxPagePixels, CurrentPage()); });
}

void TPDFReader::BitBtn5Click() {
  ZoomStep([this] {
    const int width = ScreenSize().width() - 30;
    // In two-page view each page gets half the width, rounded.
    Document->FitWidth(DoublePage ? static_cast<int>(std::nearbyint(width / 2.0)) : width);
  });
}

void TPDFReader::BitBtn6Click() { ZoomStep([this] { Document->FitHeight(ScreenSize().height() - 160); }); }

void TPDFReader::BitBtn4Click() {
  DoublePage = false;
  const int maximum = pdfview::VerticalMaximum(PageCount(), false);
  // The position is brought within the smaller single-page range before the range shrinks, with
  // the bar's handler muted.
  SetScrollPosition(std::min(sbver->value(), maximum));
  SetVerticalRange(maximum, 5, 50);
  LayoutPages(false);
  ViewButtonDone();
}

void TPDFReader::BitBtn3Click() {
  DoublePage = true;
  SetVerticalRange(pdfview::VerticalMaximum(PageCount(), true), 10, 100);
  LayoutPages(false);
  ViewButtonDone();
}

// Steps two pages back in two-page view, one otherwise, from the number shown in the page box.
void TPDFReader::BitBtn7Click() { GoToPage(LeadingNumber(Edit2->text()) - (DoublePage ? 2 : 1)); }

void TPDFReader::BitBtn8Click() { GoToPage(LeadingNumber(Edit2->text()) + (DoublePage ? 2 : 1)); }

void TPDFReader::Edit1Enter() {
  if (!Document) return;
  const int zoom = LeadingNumber(Edit1->text());
  // Text with no leading number, or a zoom of 0 or below, applies nothing and the box shows the
  // current zoom again.
  if (zoom > 0 && PageCount() > 0) {
    const QPointer<TPDFReader> alive(this);
    if (!WaitWorkerIdle()) return;
    Document->SetZoom(zoom, ScreenSize().height() - 320, kMaxPagePixels, CurrentPage());
    LayoutPages(true);
    if (!alive || Closing) return;
  }
  ShowZoom();
}

void TPDFReader::Edit2Enter() { GoToPage(LeadingNumber(Edit2->text())); }

void TPDFReader::Image1Click() { sbver->setFocus(); }

void TPDFReader::ViewButtonDone() {
  if (Closing) return;
  // Pressed from the keyboard, the button keeps it, to be pressed again; pressed with the
  // mouse (the buttons take no keyboard from a click), the bar takes it, so that the
  // arrows scroll the new view.
  QWidget* focus = QApplication::focusWidget();
  if (qobject_cast<QAbstractButton*>(focus) && isAncestorOf(focus)) return;
  sbver->setFocus();
}

QSize TPDFReader::ScreenSize() const {
  if (screenSizeForTests.isValid()) return screenSizeForTests;
  // Without a primary screen, 1024 by 768 is used.
  if (QScreen* screen = QGuiApplication::primaryScreen()) return screen->geometry().size();
  return {1024, 768};
}

bool TPDFReader::PumpAlive() {
  // The QPointer becomes null if the window is freed during the pump, which this returns as false.
  const QPointer<TPDFReader> alive(this);
  platform::Pump();
  return alive && !Closing;
}

bool TPDFReader::WaitWorkerIdle() {
  const QPointer<TPDFReader> alive(this);
  // Cancelling first lets the worker stop at its next page instead of finishing the request.
  Document->CancelRequest();
  platform::Pump();
  while (alive && !Closing && Document->IsBusy()) {
    platform::Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return alive && !Closing;
}

void TPDFReader::SetScrollPosition(int position) {
  // The tag mutes sbverChange for this change only; callers lay out themselves.
  ++sbverTag_;
  sbver->setValue(position);
  --sbverTag_;
}

void TPDFReader::SetVerticalRange(int maximum, int smallChange, int largeChange) {
  ++sbverTag_;
  sbver->setRange(0, maximum);
  sbver->setSingleStep(smallChange);
  sbver->setPageStep(largeChange);
  --sbverTag_;
}

void TPDFReader::ShowZoom() {
  if (Document) Edit1->setText(ZoomText(Document->Zoom));
}

int TPDFReader::LeadingNumber(const QString& text) {
  // Only the text before the first space counts: "150 %" gives 150, while "150%" fails toInt and
  // gives -1, as do empty text and letters.
  const QString trimmed = text.trimmed();
  const QString first = trimmed.section(QChar(u' '), 0, 0).trimmed();
  bool ok = false;
  const int number = first.toInt(&ok);
  return ok ? number : -1;
}

void TPDFReader::ClearPictures() {
  for (std::size_t i = 0; i < Pictures.size(); ++i) {
    Pictures[i]->hide();
    PictureTags[i] = -1;
  }
  PicturePage.fill(0);
}

void TPDFReader::FormClose() {
  // The view is saved while the document and the scroll bar still hold it, before Closing is set.
  if (Document && PageCount() > 0)
    SaveRecentDocument(FileName, DoublePage, CurrentPage(), Document->Zoom, ParagraphIndex, sbver->value());
  Closing = true;
  VerificaScorrimentoOrizzontale->stop();
  if (!Document) return;
  // Handlers waiting in an event pump see Closing and return without touching the
  // document again before the window is freed; the worker is told to end here, calling
  // off its page, so that nothing arrives for a window on its way out.
  Document->CancelRequest();
  Document->StopWorker();
  ClearPictures();
}

void TPDFReader::closeEvent(QCloseEvent* event) {
  // A close already under way, including the one FormClose leads to, goes straight through to the
  // base class.
  if (Closing) {
    QMdiSubWindow::closeEvent(event);
    return;
  }
  const QPointer<TPDFReader> alive(this);
  // FormCloseQuery may free the window, which the QPointer then shows.
  const bool mayClose = FormCloseQuery();
  if (!alive) return;
  if (!mayClose) {
    event->ignore();
    return;
  }
  if (!Closing) FormClose();
  SearchFind1.reset();
  QMdiSubWindow::closeEvent(event);
}

bool TPDFReader::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Resize:
      if (watched == LibroPanel) LibroPanelResize();
      break;
    case QEvent::Wheel:
      // The wheel over the panel or any of its children scrolls by one single step, and the event
      // is consumed.
      if (watched == LibroPanel || watched->parent() == LibroPanel) {
        if (static_cast<QWheelEvent*>(event)->angleDelta().y() < 0) FormMouseWheelDown();
        else FormMouseWheelUp();
        return true;
      }
      break;
    case QEvent::MouseButtonPress:
      // A click on a picture gives the keyboard back to the vertical bar.
      if (watched->parent() == LibroPanel && watched != LibroPanel) Image1Click();
      break;
    case QEvent::KeyPress:
      if (watched == Edit1 || watched == Edit2) return EditKeyPress(static_cast<QLineEdit*>(watched), static_cast<QKeyEvent*>(event));
      break;
    case QEvent::FocusOut:
      // Only Enter applies a zoom typed; left without it (Tab, a click, another window), the
      // box shows again the zoom the pages are drawn at. A menu over the box (its own, to
      // paste) leaves the typing as it is.
      if (watched == Edit1 && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) ShowZoom();
      break;
    default:
      break;
  }
  return QMdiSubWindow::eventFilter(watched, event);
}

bool TPDFReader::EditKeyPress(QLineEdit* edit, QKeyEvent* event) {
  // Enter applies the box: a zoom in Edit1, a page in Edit2; the key is consumed.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (edit == Edit1) Edit1Enter();
    else Edit2Enter();
    return true;
  }
  // Only typed characters are sifted: Tab and Shift+Tab move the keyboard on, and the
  // editing shortcuts (select all, copy, paste, undo) and keys that type nothing (arrows,
  // Home, Delete, Backspace) edit as in any box.
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const QString text = event->text();
  // Empty or unprintable text, from keys that type nothing, is left to the box.
  if (text.isEmpty() || !text.at(0).isPrint()) return false;
  const QChar c = text.at(0);
  // Edit1 takes digits, spaces and '%'; Edit2 takes digits, spaces, 'd' and 'i'. Returning true
  // swallows any other character.
  const bool allowed = c.isDigit() || c == QChar(u' ') ||
                       (edit == Edit1 ? c == QChar(u'%') : (c == QChar(u'd') || c == QChar(u'i')));
  return !allowed;
}

}  // namespace orvane
