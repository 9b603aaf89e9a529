#pragma once
// The PDF reader window: an MDI child that shows a PDF document as rendered page pictures
// on a scrolling panel, one or two pages side by side, with zoom, fit to width or height,
// page numbers and a search, and reads the document aloud with the spoken word marked on
// the page picture.
//
// The window owns one TDocumentoPDF, whose worker renders pages into eight slots and tells
// the window on the main thread when one is ready. Every wait of the window lets events
// run; after each one the window re-checks that it is not closing (Closing) and, where a
// handler may have closed it, that it still lives.
//
// The reading (the reader protocol's PDF steps, the word mark and the search) lives in
// PDFReaderReading.cpp; the page layout that needs no widget lives in PdfPageLayout.h.
#include <QImage>
#include <QMdiSubWindow>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "app/reading/ReaderButtonStrip.h"

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QScrollBar;
class QTimer;
class QToolButton;

namespace orvane {

class ReaderProtocol;
class TAntiPan;
class TDocumentoPDF;
class PdfReaderProtocol;

namespace platform {
class FindSession;
struct FindRequest;
}  // namespace platform

// Frees the reading part; defined beside the protocol subclass it frees.
struct PdfReaderProtocolDeleter {
  void operator()(PdfReaderProtocol* protocol) const;
};

// The PDF reader window: a PDF document's pages, zoomed and paged, read aloud.
class TPDFReader : public QMdiSubWindow, public ReaderButtons {
  Q_OBJECT
 public:
  explicit TPDFReader(QWidget* parent = nullptr);
  ~TPDFReader() override;

  static constexpr int kUnitsPerPage = 200;   // vertical scroll units of one page
  static constexpr int kPictureCount = 8;     // page pictures on the panel
  static constexpr int kMinimumWidth = 600;
  static constexpr int kZoomOutStep = 20;     // percent
  static constexpr int kZoomInStep = 20;
  static constexpr int kMaxPagePixels = 5000; // the highest page picture a zoom may make

  // Controls. TalButton1 .. TalButton5 come from ReaderButtons.
  TAntiPan* AntiPan1 = nullptr;
  QToolButton* TalButton6 = nullptr;  // previous page while reading
  QToolButton* TalButton7 = nullptr;  // next page while reading
  QToolButton* BitBtn1 = nullptr;     // zoom out
  QLineEdit* Edit1 = nullptr;         // the zoom, "100 %"
  QToolButton* BitBtn2 = nullptr;     // zoom in
  QToolButton* BitBtn5 = nullptr;     // fit width
  QToolButton* BitBtn6 = nullptr;     // fit height
  QToolButton* BitBtn4 = nullptr;     // single pages
  QToolButton* BitBtn3 = nullptr;     // double pages
  QToolButton* BitBtn7 = nullptr;     // previous page
  QLineEdit* Edit2 = nullptr;         // "<page> di <count>"
  QToolButton* BitBtn8 = nullptr;     // next page
  QToolButton* CercaBTN = nullptr;    // search
  QWidget* LibroPanel = nullptr;      // the page panel
  // The eight page pictures. A picture's tag is -1 when free, 0 while it waits for its
  // page (showing the placeholder or its old, stretched picture) and the page number
  // once it shows that page.
  std::array<QLabel*, kPictureCount> Pictures{};
  std::array<int, kPictureCount> PictureTags{};
  // The page each picture is placed for in the current layout, 0 for none.
  std::array<int, kPictureCount> PicturePage{};
  QImage Image9;                      // the placeholder shown until a page arrives
  QWidget* EvidenziaPB = nullptr;     // the spoken word's mark, painted by EvidenziaPBPaint
  int EvidenziaPBTag = 0;             // 2 while it shows a word
  QPushButton* BitBtn9 = nullptr;     // "read here", left of a search hit
  QScrollBar* sbver = nullptr;
  QScrollBar* sbor = nullptr;
  QTimer* FineFraseTimer = nullptr;   // the protocol's end-of-paragraph watchdog
  QTimer* Timer1 = nullptr;           // the protocol's button refresh
  QTimer* VerificaScorrimentoOrizzontale = nullptr;  // the horizontal check, once, 150 ms
  std::shared_ptr<platform::FindSession> SearchFind1;
  int SearchFind1Tag = 1;             // 0 while the find dialog is open

  // The document and the view.
  std::unique_ptr<TDocumentoPDF> Document;
  std::string FileName;               // UTF-8, as opened
  bool DoublePage = false;
  int ContentWidth = 0;               // pixels the shown pages need across
  int LayoutDepth = 0;                // page layouts running (each lets events run)
  bool Closing = false;               // set once the window closes: no more layouts

  // The reading and the search. ParagraphText, LastWordOffset, LastWordTime and
  // ReadingNumber are the protocol's (Reader()).
  int ReadingPage = 1;
  int ParagraphIndex = -1;            // 0-based in the page's paragraphs; -1 before the first
  QImage HighlightBitmap;             // the spoken word's pixels, inverted
  int SearchPage = 1;
  int SearchParagraph = 0;
  int SearchPos = 1;                  // 1-based
  std::string SearchText;

  ReaderProtocol& Reader();

  // Opening, layout and navigation.
  bool OpenDocument(const std::string& fileName);
  int PageCount() const;
  int CurrentPage() const;
  void GoToPage(int page);
  void LayoutPages(bool keepPictures);
  int PageLeft(int page, int width) const;
  int PageTop(int page, int height) const;
  // The document's page-ready notice: picture target (1-based) may show slot's page.
  void OnPageReady(int slot, int target);

  // Handlers of the window.
  void FormCreate();
  void Localize();
  bool FormCanResize(int& newWidth, int& newHeight) const;
  void FormKeyDown(QKeyEvent* event);
  void FormMouseWheelDown();
  void FormMouseWheelUp();
  void sbverChange();
  void sborChange();
  void LibroPanelResize();
  void VerificaScorrimentoOrizzontaleTimer();
  void BitBtn1Click();
  void BitBtn2Click();
  void BitBtn3Click();
  void BitBtn4Click();
  void BitBtn5Click();
  void BitBtn6Click();
  void BitBtn7Click();
  void BitBtn8Click();
  // Enter in the edits; the key filters are installed on them.
  void Edit1Enter();
  void Edit2Enter();
  void Image1Click();
  void FormClose();

  // The reading (PDFReaderReading.cpp).
  bool GetNextParagraph(int& page, int& paragraph, std::string& text);
  void SpeakNextParagraph();
  void OnWordSpoken(int offset);
  void BeginReading();
  void EndReading();
  void UpdateButtons();
  void TalButton1Click();
  void BitBtn9Click();  // Read from the search hit
  void TalButton2Click();
  void TalButton3Click();
  void TalButton4Click();
  void TalButton5Click();
  void TalButton6Click();
  void TalButton7Click();
  void FineFraseTimerTimer();
  void Timer1Timer();
  // Closing while this window reads stops the reading first; true lets the window close.
  bool FormCloseQuery();
  void CercaBTNClick();
  void SearchFind1Find(const platform::FindRequest& request);
  void SearchFind1Show();
  void SearchFind1Close();
  void EvidenziaPBPaint(QPainter& painter);

  // Screen size the zoom limits are taken from; the primary screen's unless a test sets it.
  QSize ScreenSize() const;
  QSize screenSizeForTests;
  // Screen dots per inch for zoom 100 %; the screen's unless a test sets it (above 0).
  int screenDpiForTests = 0;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class PdfReaderProtocol;

  // Made and wired in PDFReaderReading.cpp: the protocol, its timers and the mark's painter.
  void CreateReading();
  // Where the keyboard goes once a zoom or page-view button has changed the view.
  void ViewButtonDone();
  // Lets events run once; false when the window began closing meanwhile.
  bool PumpAlive();
  // The message for a document that cannot be shown (damaged, no pages, an unreadable first page).
  void WarnDamagedDocument();
  // Lets events run until the worker is idle; false when the window began closing.
  bool WaitWorkerIdle();
  void SetScrollPosition(int position);       // without running sbverChange
  void SetVerticalRange(int maximum, int smallChange, int largeChange);
  void PlacePicturesAcross();                 // every placed picture's left again
  void ShowZoom();
  // One zoom or fit step under BitBtn1's busy mark; step runs with the worker idle.
  template <typename Step>
  void ZoomStep(Step step);
  // The whole number at the start of an edit's text, -1 when there is none.
  static int LeadingNumber(const QString& text);
  void ClearPictures();
  // The zoom and page edits' key filter: true drops the key.
  bool EditKeyPress(QLineEdit* edit, QKeyEvent* event);

  std::unique_ptr<ReaderButtonStrip> strip_;
  std::unique_ptr<PdfReaderProtocol, PdfReaderProtocolDeleter> reader_;
  int sbverTag_ = 0;   // 1 while the window moves the vertical bar itself
  int sborTag_ = 0;
  bool zoomBusy_ = false;  // BitBtn1's busy mark, shared by the four zoom buttons
  int panelWidth_ = 0;     // the panel's width at the last resize
  std::int64_t openStartMs_ = 0;
  bool firstPageReported_ = false;
  bool damageTold_ = false;  // a page that cannot be drawn has been told of
};

}  // namespace orvane
