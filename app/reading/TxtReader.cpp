/*
 * Shows a converted text file as a column of page sheets laid out by the vertical scroll bar,
 * where each page has kScrollUnitsPerPage units and the fractional part pulls the top sheet up.
 * TxtReaderText and TxtReaderProtocol connect the shared reader protocol to TxtPaging: paragraphs
 * and the way back come from the paging, and the spoken word is marked on whichever sheet holds
 * its byte, scrolling there if needed. Page moves reuse the protocol's previous-paragraph step,
 * with pendingPageMove_ choosing the landing place. layoutBusy_ stops layouts from running inside
 * one another, and sbverTag_ marks scroll changes made in code so they do not start a layout by
 * themselves. AddTextReaderServices installs the factory that creates, places and loads a window.
 */
#include "app/reading/TxtReader.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QPalette>
#include <QPointer>
#include <QScrollBar>
#include <QShortcut>
#include <QSlider>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <system_error>

#include "app/documents/FormattaTxt.h"
#include "app/documents/HandOverFile.h"
#include "app/services/MainWindowLayout.h"
#include "app/services/MainFrame.h"
#include "app/reading/BookScrolling.h"
#include "app/reading/DialogFont.h"
#include "app/reading/ReaderProtocol.h"
#include "app/reading/ReadingState.h"
#include "app/recorder/RecorderPanel.h"
#include "app/settings/Settings.h"
#include "app/controls/TAntiPan.h"
#include "app/controls/TAutoMemo.h"
#include "app/controls/WidgetText.h"
#include "platform/text/Cp1252.h"
#include "common/FileRoutines.h"
#include "common/MessageFormat.h"
#include "common/MessageTable.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/files/Files.h"
#include "platform/pump/Pump.h"
#include "platform/text/Cp1252.h"

namespace orvane {
namespace {

// The protocol counts positions in an int, 1-based; reading stops before a paragraph that
// would end beyond this byte.
constexpr std::int64_t kLastReadablePosition = std::numeric_limits<int>::max() - 2 * txt::kParagraphBytes;
// round(1000 / 37): one line of a sheet in scroll units, the wheel's step.
constexpr int kWheelStep = 27;
// Point sizes below this are raised to it, both when a document loads and when a font is applied.
constexpr int kSmallestFontSize = 4;
// Inner margins of each sheet in pixels; SetSheetFont adds left and right to the width of the text
// column.
constexpr int kSheetGapLeft = 8;
constexpr int kSheetGapRight = 8;
constexpr int kSheetGapTop = 6;
// Space between the page label and the sheet's bottom edge, and also above the label in the gap
// kept below the text.
constexpr int kLabelMargin = 4;

// What a sheet shows for a page's bytes: one line end for each CR LF, CR or LF, a blank
// for a 0 byte, every other byte as its character (txt::SheetPosition counts the same way).
QString SheetText(std::string_view bytes) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    // A CR LF pair gives a single line end, so the bytes 'a', CR, LF, 'b' become three characters:
    // 'a', a line end and 'b'. The LF takes no position, which matches SheetPosition.
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      text += QChar(u'\n');
      ++i;
    } else if (c == '\r' || c == '\n') {
      text += QChar(u'\n');
    } else if (c == 0) {
      text += QChar(u' ');
    } else {
      // Every other byte maps to exactly one character, so the editor's positions stay in step
      // with the page's byte indices.
      text += QChar(Cp1252ToUnicode(c));
    }
  }
  return text;
}

// Clamps a byte offset into 0..kLastReadablePosition so it fits the protocol's int; a negative
// offset gives 0.
int ToProtocolPosition(std::int64_t offset) {
  return static_cast<int>(std::clamp<std::int64_t>(offset, 0, kLastReadablePosition));
}

// Two paths name the same file when they are equal or when the filesystem reports them equivalent;
// with an error_code, a failure such as a missing file counts as different.
bool SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec);
}

}  // namespace

// The converted file as the protocol's text: never held whole; the word is shown on the
// page sheets.
class TxtReaderText final : public ReaderText {
 public:
  explicit TxtReaderText(TTxtReader& window) : window_(window) {}
  // The whole text is never handed over: the view is empty, while Length reports the file's size
  // clamped to the protocol's range.
  std::string_view Text() override { return {}; }
  int Length() override { return ToProtocolPosition(window_.paging_.Size()); }
  bool IsEmpty() override { return window_.paging_.Size() == 0; }
  // Read begins at the first byte of the page shown.
  int SelStart() override { return ToProtocolPosition(window_.readFrom_); }
  // The protocol's start goes straight to SelectInBook, which scrolls to the page and marks the
  // word.
  void Select(int start, int length) override { window_.SelectInBook(start, length); }
  // Ending a reading removes the word's mark from every sheet; starting one changes nothing here.
  void SetReading(bool reading) override {
    if (!reading) window_.ClearSelections();
  }

 private:
  TTxtReader& window_;
};

// End-to-end checks of a program started by someone else see what it read through these
// reports on the error stream, asked for by the environment only.
namespace {

// Reports are on only when the variable is exactly "1"; it is read again on every call.
bool ReportReading() {
  const char* report = std::getenv("ORVANE_REPORT_READING");
  return report && std::string_view(report) == "1";
}

// The paragraph as it goes to the speech engine, in UTF-8 on one line: the line breaks
// around it are left out, those inside become spaces.
void ReportParagraph(std::string_view text) {
  const auto lineBreak = [](char c) { return c == '\r' || c == '\n'; };
  while (!text.empty() && lineBreak(text.front())) text.remove_prefix(1);
  while (!text.empty() && lineBreak(text.back())) text.remove_suffix(1);
  // Conversion comes before the inner line breaks are replaced. For example, "\r\nOne\r\ntwo\n" is
  // trimmed to "One\r\ntwo" and printed as "One  two", with two spaces for the inner CR LF.
  std::string line = Cp1252ToUtf8(text);
  std::replace_if(line.begin(), line.end(), lineBreak, ' ');
  std::fprintf(stderr, "orvane: reading paragraph %s\n", line.c_str());
}

}  // namespace

// The protocol over the file: paragraphs and the way back come from the paging, the
// spoken word is followed across the pages, and the end of a reading may end the program.
class TxtReaderProtocol final : public ReaderProtocol {
 public:
  TxtReaderProtocol(TTxtReader& window, TxtReaderText& text) : ReaderProtocol(&window, text), window_(window) {}

  // end holds the protocol's 1-based end of the last paragraph, 0 before the first, so end - 1 is
  // its last byte offset and -1 means the file's start. For example, end 120 asks for the
  // paragraph after byte 119; a paragraph at bytes 120..250 returns start 121 and end 251.
  bool GetNextParagraph(int& start, int& end, std::string& text) override {
    std::int64_t from = 0;
    std::int64_t to = static_cast<std::int64_t>(end) - 1;
    if (!window_.paging_.NextParagraph(from, to, text)) return false;
    // A paragraph whose end would not fit the int position ends the reading as though the text had
    // run out.
    if (to + 1 > kLastReadablePosition) {
      text.clear();
      return false;
    }
    start = static_cast<int>(from + 1);
    end = static_cast<int>(to + 1);
    if (ReportReading()) ReportParagraph(text);
    return true;
  }

  // The base class ends the reading first; CloseAfterReading may then schedule the main window's
  // close.
  void EndReading() override {
    ReaderProtocol::EndReading();
    // How far a reading got, for end-to-end checks of a program that ends by itself.
    if (ReportReading())
      std::fprintf(stderr, "orvane: reading ended after byte %d of %lld\n", ParagraphEnd,
                   static_cast<long long>(window_.paging_.Size()));
    window_.CloseAfterReading();
  }

 protected:
  // paragraphStart is 1-based, so subtracting 1 gives the byte offset, and the result is shifted
  // back by 1. With a page move pending, PageMoveTarget scrolls to the target page and supplies
  // its first byte instead.
  int PreviousParagraphStart(int paragraphStart) override {
    // The page moves share the paragraph moves' way of stopping and restarting; only the
    // place they land on differs.
    const std::int64_t start = window_.pendingPageMove_ != 0
                                   ? window_.PageMoveTarget()
                                   : window_.paging_.PreviousParagraphStart(static_cast<std::int64_t>(paragraphStart) - 1);
    return ToProtocolPosition(start) + 1;
  }

  void ShowWord(int start, int length) override {
    // No word is marked while a layout is in progress, since SelectInBook itself scrolls and lays
    // out again.
    if (window_.layoutBusy_) return;
    window_.SelectInBook(start, length);
  }

  // Only a window the user opened drives the recorder; one opened for an external caller does not.
  bool DrivesRecorder() const override { return !window_.External; }

 private:
  TTxtReader& window_;
};

// ---------------------------------------------------------------------------------------

TTxtReader::TTxtReader(QWidget* parent) : QMdiSubWindow(parent) {
  // Closing deletes the window, which is why handlers that can lead to a close check a QPointer
  // afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("TxtReader"));
  setMinimumWidth(600);
  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  AntiPan1 = new TAntiPan(body);
  AntiPan1->setObjectName(QStringLiteral("AntiPan1"));
  strip_ = std::make_unique<ReaderButtonStrip>(AntiPan1);
  ReaderButtonStrip& strip = *strip_;
  strip.AddPageReadingButtons(this);
  BitBtn2 = strip.Add("BitBtn2", {212, 0, QStyle::SP_FileDialogListView}, this, &TTxtReader::BitBtn2Click);
  BitBtn1 = strip.Add("BitBtn1", {24, 0, QStyle::SP_FileDialogContentsView}, this, &TTxtReader::BitBtn1Click);
  BitBtn3 = strip.Add("BitBtn3", {30, 0, QStyle::SP_FileDialogDetailedView}, this, &TTxtReader::BitBtn3Click);
  QHBoxLayout* row = strip.Row();
  TrackBar1 = new QSlider(Qt::Horizontal, AntiPan1);
  TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
  // The track bar stays disabled with a single page until LoadDocument sets its maximum; its value
  // is the 1-based number of the top page.
  TrackBar1->setMinimum(1);
  TrackBar1->setMaximum(1);
  TrackBar1->setEnabled(false);
  row->addWidget(TrackBar1, 1);
  Label5 = new QLabel(AntiPan1);
  Label5->setObjectName(QStringLiteral("Label5"));
  row->addWidget(Label5);
  column->addWidget(AntiPan1);

  auto* book = new QWidget(body);
  auto* bookRow = new QHBoxLayout(book);
  bookRow->setContentsMargins(0, 0, 0, 0);
  bookRow->setSpacing(0);
  LibroPanel = new QWidget(book);
  LibroPanel->setObjectName(QStringLiteral("LibroPanel"));
  LibroPanel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  LibroPanel->setMinimumSize(1, 1);
  bookRow->addWidget(LibroPanel, 1);
  sbver = new QScrollBar(Qt::Vertical, book);
  sbver->setObjectName(QStringLiteral("sbver"));
  // The keyboard moves the book 25 units per step; LoadDocument sets the range for each document.
  sbver->setSingleStep(25);
  sbver->setPageStep(25);
  sbver->setRange(0, 0);
  sbver->setFocusPolicy(Qt::StrongFocus);  // the keyboard scrolls the book
  bookRow->addWidget(sbver);
  column->addWidget(book, 1);
  sbor = new QScrollBar(Qt::Horizontal, body);
  sbor->setObjectName(QStringLiteral("sbor"));
  sbor->setSingleStep(20);
  sbor->setPageStep(20);
  // A sheet wider than the book (a large font) is moved across by the keyboard too, the
  // Right arrow showing more of the right (a scroll bar's controls are inverted for the
  // vertical bar's sake, Up and the wheel going back).
  sbor->setFocusPolicy(Qt::StrongFocus);
  sbor->setInvertedControls(false);
  sbor->hide();
  column->addWidget(sbor);
  setWidget(body);

  // Every sheet starts hidden and unassigned; ShowPages fills and places them later.
  for (std::size_t i = 0; i < Sheets.size(); ++i) {
    Sheet& sheet = Sheets[i];
    sheet.memo = new TAutoMemo(LibroPanel);
    sheet.memo->setObjectName(QStringLiteral("pag%1").arg(i + 1));
    sheet.memo->setReadOnly(true);
    sheet.memo->setFrameShape(QFrame::NoFrame);
    sheet.memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    sheet.memo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    sheet.memo->SetAdattaLarghezza(false);
    sheet.memo->SetGapLeft(kSheetGapLeft);
    sheet.memo->SetGapRight(kSheetGapRight);
    sheet.memo->SetGapTop(kSheetGapTop);
    // The spoken word stays marked while the focus is elsewhere.
    QPalette palette = sheet.memo->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    sheet.memo->setPalette(palette);
    sheet.memo->hide();
    // A click lands on a sheet, Tab passes them by: the keyboard pages the book through sbver.
    sheet.memo->setFocusPolicy(Qt::ClickFocus);
    // Both the editor and its viewport are filtered, so that wheel events reaching the viewport
    // and focus events reaching the editor are both seen.
    sheet.memo->installEventFilter(this);
    sheet.memo->viewport()->installEventFilter(this);
    // The page label is a child of its sheet, so it moves with the sheet; PlaceLabel centres it at
    // the bottom.
    sheet.label = new QLabel(sheet.memo);
    sheet.label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
  }
  LibroPanel->installEventFilter(this);

  // The text adapter is created before the protocol, which is given a reference to it.
  text_ = std::make_unique<TxtReaderText>(*this);
  reader_ = std::make_unique<TxtReaderProtocol>(*this, *text_);
  reader_->recorder = [this] { return RecorderPanel::Of(this); };
  // The page buttons follow the protocol's previous/next states. The track bar and the search,
  // format and font buttons work only while no reading is going on.
  reader_->showButtons = [this](const ReaderButtonStates& b) {
    ShowReadingStates(b);
    TalButton6->setEnabled(b.previous);
    TalButton7->setEnabled(b.next);
    const bool idle = ReadingState == kReadingIdle;
    TrackBar1->setEnabled(idle);
    BitBtn1->setEnabled(idle);
    BitBtn2->setEnabled(idle);
    BitBtn3->setEnabled(idle);
  };

  connect(TrackBar1, &QSlider::valueChanged, this, &TTxtReader::TrackBar1Change);
  connect(sbver, &QScrollBar::valueChanged, this, &TTxtReader::sbverChange);
  connect(sbor, &QScrollBar::valueChanged, this, &TTxtReader::sborChange);

  // Ctrl+P and F9 read, Ctrl+D pauses, Ctrl+S stops, Ctrl+F searches.
  const struct {
    QKeySequence key;
    void (TTxtReader::*handler)();
  } keys[] = {{QKeySequence(Qt::CTRL | Qt::Key_P), &TTxtReader::TalButton1Click},
              {QKeySequence(Qt::Key_F9), &TTxtReader::TalButton1Click},
              {QKeySequence(Qt::CTRL | Qt::Key_D), &TTxtReader::TalButton2Click},
              {QKeySequence(Qt::CTRL | Qt::Key_S), &TTxtReader::TalButton3Click},
              {QKeySequence(Qt::CTRL | Qt::Key_F), &TTxtReader::BitBtn1Click}};
  // Each shortcut is active while the focus is anywhere inside this window, so separate reader
  // windows do not clash.
  for (const auto& k : keys) {
    auto* shortcut = new QShortcut(k.key, this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, k.handler);
  }

  FormCreate();
  // The keyboard pages through the book from the start.
  sbver->setFocus();
}

TTxtReader::~TTxtReader() {
  // A window freed without closing (its main window going away) must not keep the
  // program reading for nobody.
  reader_->Abandon();
  find_.reset();
  // QObject destroys the children after this body runs; removing the filters keeps their last
  // events from reaching this window's eventFilter.
  LibroPanel->removeEventFilter(this);
  for (Sheet& sheet : Sheets) {
    sheet.memo->removeEventFilter(this);
    sheet.memo->viewport()->removeEventFilter(this);
  }
}

ReaderProtocol& TTxtReader::Reader() { return *reader_; }

void TTxtReader::FormCreate() {
  External = false;
  Localize();
  searchStart_ = 0;
  // The /cdl and /cdi switches ask for a maximized window; AddTextReaderServices applies that
  // again once the window is in the multiple-document area.
  if (HasSwitch("/cdl") || HasSwitch("/cdi")) setWindowState(Qt::WindowMaximized);
}

void TTxtReader::Localize() {
  setWindowTitle(QStringLiteral("Apri documento"));
  strip_->Localize();
}

// Uses the main window's reading font when this window sits in a MainFrame. Otherwise the font is
// built from NomeFont and DimensioneFont, each applied only when set.
QFont TTxtReader::ReadingFont() const {
  if (auto* pri = qobject_cast<MainFrame*>(window())) return pri->ReadingFont;
  QFont font;
  if (!NomeFont.empty()) font.setFamily(QString::fromUtf8(NomeFont));
  if (DimensioneFont > 0) font.setPointSize(DimensioneFont);
  return font;
}

// Centres the label horizontally and puts it kLabelMargin above the sheet's bottom edge.
void TTxtReader::PlaceLabel(Sheet& sheet) {
  sheet.label->adjustSize();
  sheet.label->move((sheet.memo->width() - sheet.label->width()) / 2,
                    sheet.memo->height() - sheet.label->height() - kLabelMargin);
}

// The sheet is kSheetColumns characters wide plus both gaps and 2 pixels. For instance, 80 columns
// of 9-pixel characters would give 80*9 + 8 + 8 + 2 = 738 pixels.
void TTxtReader::SetSheetFont(Sheet& sheet, const QFont& font) {
  sheet.memo->setFont(font);
  sheet.label->setFont(font);
  sheet.memo->MeasureFont();
  sheet.label->adjustSize();
  // The page number sits in the space kept free below the text.
  sheet.memo->SetGapBottom(sheet.label->sizeHint().height() + 2 * kLabelMargin);
  sheet.memo->resize(kSheetColumns * sheet.memo->CharWidth() + kSheetGapLeft + kSheetGapRight + 2,
                     sheet.memo->height());
}

// If the book is wider than a sheet, the sheets are centred: an area of 900 and a sheet of 738
// give left 81. If it is narrower, the horizontal bar covers the overflow plus 20 and starts in
// the middle: a sheet of 738 in 600 gives a range of 0..158, value 79 and left -69.
void TTxtReader::CentreSheets() {
  const int sheetWidth = Sheets[0].memo->width();
  const int areaWidth = LibroPanel->width();
  int left = (areaWidth - sheetWidth) / 2;
  if (areaWidth < sheetWidth) {
    // Blocked so that setting the range and value does not run sborChange before every sheet has
    // been moved below.
    const QSignalBlocker block(sbor);
    sbor->setRange(0, sheetWidth - areaWidth + 20);
    sbor->setValue(sbor->maximum() / 2);
    sbor->show();
    left = 10 - sbor->value();
  } else {
    sbor->hide();
  }
  for (Sheet& sheet : Sheets) sheet.memo->move(left, sheet.memo->y());
}

void TTxtReader::LoadDocument() {
  // The placeholder is filled with a 0x01 marker, which is replaced by the file name once the
  // title is a QString, so the name never goes through the message formatting.
  const std::string caption = FormatMessage(GetMessageText(36), {std::string("\x01")});
  QString title = WidgetText(caption);
  title.replace(QChar(u'\x01'), QString::fromUtf8(FileName));
  setWindowTitle(title);

  QFont font = ReadingFont();
  if (font.pointSize() > 0 && font.pointSize() < kSmallestFontSize) font.setPointSize(kSmallestFontSize);
  for (Sheet& sheet : Sheets) {
    SetSheetFont(sheet, font);
    // Each sheet is kSheetLines + 1 lines of the chosen font high.
    sheet.memo->resize(sheet.memo->width(), (kSheetLines + 1) * sheet.memo->LineHeight());
    sheet.memo->move(sheet.memo->x(), 0);
    sheet.memo->clear();
    sheet.memo->hide();
    // Every sheet is emptied, so ShowPages fills them all again from the new file.
    sheet.page = sheet.first = sheet.last = -1;
    sheet.text.clear();
  }
  CentreSheets();

  find_.reset();
  // A file that cannot be opened leaves an empty book: no pages and a scroll range of zero.
  paging_.Open(TextFileName);
  const std::int64_t pages = paging_.PageCount();
  // Pages beyond what the int scroll range can hold are not shown; maxPages keeps shownPages *
  // kScrollUnitsPerPage plus one page within an int.
  const std::int64_t maxPages = (std::numeric_limits<int>::max() - kScrollUnitsPerPage) / kScrollUnitsPerPage;
  const int shownPages = static_cast<int>(std::min(pages, maxPages));
  {
    const QSignalBlocker block(sbver);
    // sbverTag_ and the blocker both keep the range change from starting a layout.
    sbverTag_ = 1;
    // An empty text has no page: the bar then stays at 0 with nothing to scroll.
    sbver->setRange(0, std::max(0, shownPages * kScrollUnitsPerPage - kWheelStep));
    sbverTag_ = 0;
  }
  {
    const QSignalBlocker block(TrackBar1);
    TrackBar1->setMaximum(std::max(1, shownPages));
  }
  const QString pageText = WidgetText(FormatMessage(GetMessageText(37), {1, shownPages}));
  TrackBar1->setToolTip(pageText);
  Label5->setText(pageText + QStringLiteral("  "));
  FitTrackBar();

  layoutBusy_ = false;
  // Layout is allowed again and the first sheets are shown before the protocol's counter is reset
  // and its timer started.
  ShowPages();
  reader_->ReadingNumber = 0;
  UpdateButtons();
  reader_->Timer1->start();
}

void TTxtReader::FitTrackBar() {
  // The strip's layout gives the track bar what the buttons and the label leave.
  Label5->adjustSize();
}

// While sbverTag_ is raised, sbverChange ignores the change, so the caller decides when ShowPages
// runs.
void TTxtReader::SetScrollPosition(int position) {
  sbverTag_ = 1;
  sbver->setValue(position);
  sbverTag_ = 0;
}

// The sheet keeps the page's raw bytes and offsets so that later selections can turn byte offsets
// into editor positions with SheetPosition.
void TTxtReader::FillSheet(Sheet& sheet, std::int64_t page) {
  txt::Page text = paging_.ReadPage(page);
  sheet.memo->setPlainText(SheetText(text.text));
  sheet.page = page;
  sheet.first = text.first;
  sheet.last = text.last;
  sheet.text = std::move(text.text);
  sheet.memo->FitToText(0, kSheetLines);
  // The label shows the page number 1-based.
  sheet.label->setText(QStringLiteral("- %1 -").arg(page + 1));
  PlaceLabel(sheet);
}

// Picks a sheet for page in this order: one already showing that page (no reload), an empty one,
// one hidden or outside the book area (among all but the last sheet), and finally any unplaced
// sheet from the end. Returns null only when every sheet is placed.
TTxtReader::Sheet* TTxtReader::SheetFor(std::int64_t page, const std::array<bool, 4>& placed) {
  const int areaHeight = LibroPanel->height();
  for (std::size_t i = 0; i < Sheets.size(); ++i)
    if (!placed[i] && Sheets[i].page == page) return &Sheets[i];
  for (std::size_t i = 0; i < Sheets.size(); ++i)
    if (!placed[i] && Sheets[i].page < 0) return &Sheets[i];
  for (std::size_t i = 0; i + 1 < Sheets.size(); ++i) {
    const TAutoMemo* memo = Sheets[i].memo;
    if (placed[i]) continue;
    if (memo->isHidden() || memo->y() > areaHeight || memo->y() + memo->height() < 0) return &Sheets[i];
  }
  // A sheet already placed in this layout is never taken again for another page.
  for (std::size_t i = Sheets.size(); i-- > 0;)
    if (!placed[i]) return &Sheets[i];
  return nullptr;
}

// The top page is position / kScrollUnitsPerPage, and the remainder decides how far up that sheet
// is pulled. With 1000 units and position 2500, page 2 leads, share = (2000 - 2500 + 10) / 1000 =
// -0.49, so its top sits 49% of its height above the book.
void TTxtReader::ShowPages() {
  // Filling and moving sheets can emit signals that reach sbverChange or TrackBar1Change; this
  // flag stops them from starting a layout inside this one.
  if (layoutBusy_) return;
  layoutBusy_ = true;
  const int position = sbver->value();
  const std::int64_t pages = paging_.PageCount();
  const int areaHeight = LibroPanel->height();
  std::array<bool, 4> placed {};
  const TAutoMemo* previous = nullptr;
  for (std::int64_t page = position / kScrollUnitsPerPage; page < pages; ++page) {
    Sheet* sheet = SheetFor(page, placed);
    if (!sheet) break;
    if (sheet->page != page) FillSheet(*sheet, page);
    TAutoMemo* memo = sheet->memo;
    int top = 0;
    if (!previous) {
      const double share = (static_cast<double>(page) * kScrollUnitsPerPage - position + 10) / kScrollUnitsPerPage;
      top = static_cast<int>(std::lround(share * memo->height()));
      // The track bar follows the top page; TrackBar1Change sees layoutBusy_ and only updates its
      // text.
      TrackBar1->setValue(static_cast<int>(page + 1));
    } else {
      top = previous->y() + previous->height() + kSheetGap;
    }
    memo->move(memo->x(), top);
    memo->show();
    placed[static_cast<std::size_t>(sheet - Sheets.data())] = true;
    previous = memo;
    // Stops once the book's height is filled or once the page reached is the last one the scroll
    // range can show.
    if (top + memo->height() >= areaHeight || page >= sbver->maximum() / kScrollUnitsPerPage) break;
  }
  for (std::size_t i = 0; i < Sheets.size(); ++i)
    if (!placed[i]) Sheets[i].memo->hide();
  layoutBusy_ = false;
}

// Only a visible, filled sheet counts; an empty page has last = first - 1, so it holds no offset.
TTxtReader::Sheet* TTxtReader::ShownSheetHolding(std::int64_t offset) {
  for (Sheet& sheet : Sheets) {
    if (sheet.page >= 0 && !sheet.memo->isHidden() && sheet.first <= offset && offset <= sheet.last) return &sheet;
  }
  return nullptr;
}

void TTxtReader::ClearSelections() {
  for (Sheet& sheet : Sheets) {
    QTextCursor cursor = sheet.memo->textCursor();
    if (!cursor.hasSelection()) continue;
    cursor.clearSelection();
    sheet.memo->setTextCursor(cursor);
  }
}

// Marks length bytes from offset. It scrolls to the page if no shown sheet holds the byte, clears
// the other marks, scrolls again when the word's line lies above or below the book, then selects
// the word and follows it across.
void TTxtReader::SelectInBook(std::int64_t offset, std::int64_t length) {
  Sheet* sheet = ShownSheetHolding(offset);
  if (!sheet) {
    // One move to the page that holds the byte; a byte that no page holds (beyond the
    // text) is not looked for again.
    const std::int64_t page = paging_.PageOf(offset);
    if (page < 0) return;
    SetScrollPosition(static_cast<int>(std::min<std::int64_t>(page * kScrollUnitsPerPage, sbver->maximum())));
    ShowPages();
    sheet = ShownSheetHolding(offset);
    if (!sheet) return;
  }
  ClearSelections();
  // from and to index the sheet's bytes, with the end clipped to the sheet's last byte, so a word
  // running onto the next page is marked only up to the page's end. For example, first 3584,
  // offset 3600 and length 10 give 16..26.
  const std::size_t from = static_cast<std::size_t>(offset - sheet->first);
  const std::size_t to = static_cast<std::size_t>(std::min<std::int64_t>(offset + std::max<std::int64_t>(0, length),
                                                                         sheet->last + 1) -
                                                  sheet->first);
  QTextCursor cursor(sheet->memo->document());
  cursor.setPosition(txt::SheetPosition(sheet->text, from));
  const QRect line = sheet->memo->cursorRect(cursor);
  const int lineTop = sheet->memo->y() + sheet->memo->viewport()->y() + line.top();
  const int lineBottom = sheet->memo->y() + sheet->memo->viewport()->y() + line.bottom();
  if (lineTop < 0 || lineBottom > LibroPanel->height()) {
    const int inSheet = sheet->memo->viewport()->y() + line.top();
    const double share = static_cast<double>(inSheet) / std::max(1, sheet->memo->height());
    const std::int64_t position = std::lround(share * kScrollUnitsPerPage) + sheet->page * kScrollUnitsPerPage;
    SetScrollPosition(static_cast<int>(std::min<std::int64_t>(position, sbver->maximum())));
    ShowPages();
  }
  cursor.setPosition(txt::SheetPosition(sheet->text, to), QTextCursor::KeepAnchor);
  sheet->memo->setTextCursor(cursor);
  ShowAcross(*sheet, from, to);
}

// Works only while the horizontal bar is shown: the word's left and right edges in book
// coordinates go to FollowAcross, and the bar moves only if the result differs.
void TTxtReader::ShowAcross(const Sheet& sheet, std::size_t from, std::size_t to) {
  if (sbor->isHidden()) return;
  const TAutoMemo* memo = sheet.memo;
  QTextCursor start(memo->document());
  start.setPosition(txt::SheetPosition(sheet.text, from));
  QTextCursor end(memo->document());
  end.setPosition(txt::SheetPosition(sheet.text, to));
  const QRect first = memo->cursorRect(start);
  const QRect last = memo->cursorRect(end);
  const int origin = memo->x() + memo->viewport()->x();
  const int left = origin + first.left();
  // A word the sheet wraps is shown from its start.
  const int right = origin + (last.top() == first.top() ? last.right() : first.right() + memo->CharWidth());
  const int position =
      txt::FollowAcross(sbor->value(), sbor->maximum(), left, right, LibroPanel->width(), memo->CharWidth());
  if (position != sbor->value()) sbor->setValue(position);
}

void TTxtReader::UpdateButtons() { reader_->UpdateButtons(); }

// From idle, reading starts at the first byte of the track bar's page: the book scrolls there and
// readFrom_ takes the first byte of the sheet showing it, falling back to the first sheet (0 if
// that is empty). A reading already under way is just passed on to Read.
void TTxtReader::TalButton1Click() {
  if (!reader_->Buttons.read) return;
  if (ReadingState == kReadingIdle) {
    TrackBar1->setEnabled(false);
    const std::int64_t page = TrackBar1->value() - 1;
    SetScrollPosition(static_cast<int>(std::min<std::int64_t>(page * kScrollUnitsPerPage, sbver->maximum())));
    ShowPages();
    const Sheet* sheet = nullptr;
    for (const Sheet& s : Sheets)
      if (s.page == page && !s.memo->isHidden()) sheet = &s;
    if (!sheet) sheet = &Sheets[0];
    readFrom_ = std::max<std::int64_t>(0, sheet->first);
  }
  reader_->Read();
}

void TTxtReader::TalButton2Click() { reader_->Pause(); }

// The QPointer guards the clearing in case Stop leads to this window being deleted.
void TTxtReader::TalButton3Click() {
  const QPointer<TTxtReader> alive(this);
  reader_->Stop();
  if (alive) ClearSelections();
}

void TTxtReader::TalButton4Click() { reader_->PreviousParagraph(); }
void TTxtReader::TalButton5Click() { reader_->NextParagraph(); }
void TTxtReader::TalButton6Click() { MovePage(false); }
void TTxtReader::TalButton7Click() { MovePage(true); }

// A page move rides on the protocol's previous-paragraph step: while pendingPageMove_ is set,
// PreviousParagraphStart returns PageMoveTarget. The flag is reset afterwards unless the window is
// gone.
void TTxtReader::MovePage(bool forward) {
  pendingPageMove_ = forward ? 1 : -1;
  const QPointer<TTxtReader> alive(this);
  reader_->PreviousParagraph();
  if (alive) pendingPageMove_ = 0;
}

// The current page is the block holding the byte before ParagraphEnd. For example, ParagraphEnd
// 7200 gives byte 7199 and page 2; forward then gives page 3, clamped to the book's pages.
std::int64_t TTxtReader::PageMoveTarget() {
  const std::int64_t pages = paging_.PageCount();
  const std::int64_t end = std::max<std::int64_t>(0, static_cast<std::int64_t>(reader_->ParagraphEnd) - 1);
  std::int64_t page = end / txt::kPageBytes + pendingPageMove_;
  page = std::clamp<std::int64_t>(page, 0, std::max<std::int64_t>(0, pages - 1));
  SetScrollPosition(static_cast<int>(std::min<std::int64_t>(page * kScrollUnitsPerPage, sbver->maximum())));
  ShowPages();
  // The first byte of a shown sheet is preferred; PageFirst is asked only when no sheet shows the
  // page.
  for (const Sheet& sheet : Sheets)
    if (sheet.page == page && !sheet.memo->isHidden()) return sheet.first;
  return std::max<std::int64_t>(0, paging_.PageFirst(page));
}

// Acts only for an external window, and only when a setting matches its switch: /cdl with
// ChiudiDopoLetturaDaOutlook, or /cdi with ChiudiDopoLetturaDaIE.
void TTxtReader::CloseAfterReading() {
  if (!External) return;
  const bool close = (ChiudiDopoLetturaDaOutlook && HasSwitch("/cdl")) || (ChiudiDopoLetturaDaIE && HasSwitch("/cdi"));
  if (!close) return;
  if (IsPluginHandOverFile(FileName)) platform::DeleteFile(FileName);
  // The converted text is deleted only when it is a separate file from the one that was opened.
  if (!SameFile(TextFileName, FileName)) platform::DeleteFile(TextFileName);
  // The main window closes once the event that ended the reading is handled: closing it
  // closes this window too, which must not happen under the protocol's feet.
  if (auto* pri = qobject_cast<MainFrame*>(window())) {
    QTimer::singleShot(0, pri, [main = QPointer<MainFrame>(pri)] {
      if (main && main->isVisible()) main->close();
    });
  }
}

void TTxtReader::BitBtn1Click() {
  if (!BitBtn1->isEnabled()) return;
  // An open find dialog is brought forward instead of a second one being opened. The callback
  // holds a QPointer, so a find after this window is gone does nothing.
  if (platform::BringOpenFindForward(find_)) return;
  platform::FindDialogSetup setup;
  // Find always ignores letter case and has no whole-word mode, so both choices are disabled.
  setup.matchCaseEnabled = false;
  setup.wholeWordEnabled = false;
  const QPointer<TTxtReader> self(this);
  setup.onFind = [self](const platform::FindRequest& request) {
    if (self) self->SearchFind1Find(request.text);
  };
  find_ = platform::CurrentDialogs().ShowFind(this, std::move(setup));
}

// Each search continues just after the previous match, so a 4-byte match at 5000 sets searchStart_
// to 5004. A miss reports it and starts the next search from 0.
void TTxtReader::SearchFind1Find(const std::string& findText) {
  if (findText.empty()) return;
  if (searchStart_ >= paging_.Size()) searchStart_ = 0;
  const std::optional<std::int64_t> found = paging_.Find(findText, searchStart_);
  if (!found) {
    searchStart_ = 0;
    platform::CurrentDialogs().ShowMessage(this, platform::MessageKind::Information,
                                           FormatMessage(GetMessageText(10), {findText}), GetMessageText(11),
                                           platform::MessageButtons::Ok);
    return;
  }
  searchStart_ = *found + static_cast<std::int64_t>(findText.size());
  // The book scrolls to the match's page before the selection, which then finds it on a shown
  // sheet.
  const std::int64_t page = std::max<std::int64_t>(0, paging_.PageOf(*found));
  SetScrollPosition(static_cast<int>(std::min<std::int64_t>(page * kScrollUnitsPerPage, sbver->maximum())));
  ShowPages();
  SelectInBook(*found, static_cast<std::int64_t>(findText.size()));
}

// The format dialog may rewrite the text file, so the document is always reloaded afterwards; Tag
// 1 also sends the book back to its first page.
void TTxtReader::BitBtn2Click() {
  if (!BitBtn2->isEnabled() || ReadingState != kReadingIdle) return;
  const QPointer<TTxtReader> alive(this);
  int tag = 0;
  {
    TFormattaTxt dialog(FileName, TextFileName, this);
    dialog.exec();
    tag = dialog.Tag();
  }
  // The window may be gone once the modal dialog returns.
  if (!alive) return;
  if (tag == 1) {
    const QSignalBlocker block(TrackBar1);
    TrackBar1->setValue(1);
    SetScrollPosition(0);
  }
  LoadDocument();
}

void TTxtReader::BitBtn3Click() {
  if (!BitBtn3->isEnabled()) return;
  const QFont current = ReadingFont();
  const platform::FontDialogResult result = platform::CurrentDialogs().ChooseFont(this, FontChoiceOf(current));
  // An accepted font becomes the main window's reading font and is applied to every sheet.
  if (result.accepted) {
    const QFont font = FontOf(result.font, kSmallestFontSize);
    if (auto* pri = qobject_cast<MainFrame*>(window())) pri->ReadingFont = font;
    ApplyFont();
  }
  DimensioneFont = result.font.pointSize;
  NomeFont = Cp1252ToUtf8(result.font.family);
}

// Applies the same minimum size as LoadDocument; the sheets keep their pages and are refitted,
// recentred and laid out again.
void TTxtReader::ApplyFont() {
  QFont font = ReadingFont();
  if (font.pointSize() > 0 && font.pointSize() < kSmallestFontSize) font.setPointSize(kSmallestFontSize);
  for (Sheet& sheet : Sheets) {
    SetSheetFont(sheet, font);
    sheet.memo->FitToText(0, kSheetLines);
    PlaceLabel(sheet);
    if (sheet.memo->isVisible()) sheet.memo->update();
  }
  CentreSheets();
  ShowPages();
}

// The label always follows the value. The book moves only when an enabled bar changes outside a
// layout, since ShowPages sets the value itself.
void TTxtReader::TrackBar1Change() {
  const int pages = TrackBar1->maximum();
  const QString text = WidgetText(FormatMessage(GetMessageText(37), {TrackBar1->value(), pages}));
  TrackBar1->setToolTip(text);
  Label5->setText(text + QStringLiteral("  "));
  FitTrackBar();
  if (layoutBusy_ || !TrackBar1->isEnabled()) return;
  SetScrollPosition((TrackBar1->value() - 1) * kScrollUnitsPerPage);
  ShowPages();
}

// Changes made through SetScrollPosition and changes during a layout are ignored here.
void TTxtReader::sbverChange() {
  if (sbverTag_ != 0 || layoutBusy_) return;
  ShowPages();
}

// Every sheet starts at 10 minus the bar's value, the same left that CentreSheets gives.
void TTxtReader::sborChange() {
  for (Sheet& sheet : Sheets) sheet.memo->move(10 - sbor->value(), sheet.memo->y());
}

void TTxtReader::LibroPanelResize() {
  CentreSheets();
  ShowPages();
}

bool TTxtReader::eventFilter(QObject* watched, QEvent* event) {
  if (watched == LibroPanel && event->type() == QEvent::Resize) {
    LibroPanelResize();
    return false;
  }
  if (event->type() == QEvent::Wheel) {
    const auto* wheel = static_cast<QWheelEvent*>(event);
    // Each notch moves one sheet line of kWheelStep units, down for a negative delta. The event is
    // consumed so that the sheets never scroll their own contents.
    const int step = wheel->angleDelta().y() < 0 ? kWheelStep : -kWheelStep;
    sbver->setValue(std::clamp(sbver->value() + step, 0, sbver->maximum()));
    return true;
  }
  // The sheets only display text: any focus given to one is handed to the book's scroll bar.
  if (event->type() == QEvent::FocusIn && watched != LibroPanel) {
    // The sheets only show: a click into one hands the keyboard to the book's scroll bar.
    sbver->setFocus();
    return false;
  }
  return QMdiSubWindow::eventFilter(watched, event);
}

// CloseQuery may delete the window. Afterwards the find dialog is dropped, the hand-over and
// converted files are deleted, and the file is closed before the base class handles the close.
void TTxtReader::closeEvent(QCloseEvent* event) {
  const QPointer<TTxtReader> alive(this);
  reader_->CloseQuery();
  if (!alive) return;
  find_.reset();
  if (External && IsPluginHandOverFile(FileName)) platform::DeleteFile(FileName);
  if (!TextFileName.empty() && !SameFile(TextFileName, FileName)) platform::DeleteFile(TextFileName);
  paging_.Close();
  QMdiSubWindow::closeEvent(event);
}

// ---------------------------------------------------------------------------------------

void AddTextReaderServices(LifetimeServices& services) {
  // Each service is installed only when none is set yet.
  if (!services.createTextReader) {
    services.createTextReader = [](MainFrame& pri, const std::string& file, const std::string& textFile,
                                   bool external) -> QWidget* {
      auto* reader = new TTxtReader;
      pri.MdiArea()->addSubWindow(reader);
      reader->FileName = file;
      reader->TextFileName = textFile;
      reader->External = external;
      // A window opened for a plug-in fills the strip the main window has become. Its creation
      // asked for that before it had a place in the multiple-document area, which only lays a
      // window out when its state changes there.
      if (reader->windowState() & Qt::WindowMaximized) {
        reader->setWindowState(reader->windowState() & ~Qt::WindowMaximized);
        reader->showMaximized();
      } else {
        const QSize size = pri.FormSize();
        const WindowBounds b = FreeTextWindowBounds(size.width(), size.height(), pri.Miopan1->height());
        // The window is kept at least its minimum width and 200 pixels high.
        reader->setGeometry(b.left, b.top, std::max(b.width, reader->minimumWidth()), std::max(b.height, 200));
        reader->show();
      }
      // Loaded after the window is placed, so the book area already has its size for the first
      // layout.
      reader->LoadDocument();
      return reader;
    };
  }
  if (!services.pressRead) {
    services.pressRead = [](QWidget* widget) {
      // Only a text reader window responds; any other widget is ignored.
      if (auto* reader = qobject_cast<TTxtReader*>(widget)) reader->TalButton1Click();
    };
  }
}

}  // namespace orvane
