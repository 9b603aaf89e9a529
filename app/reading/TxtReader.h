#pragma once
// The converted-document reader: an MDI child that shows a converted text file ("<n>.vtm")
// as a book of 3584-byte pages on four page sheets filled on demand, and reads it aloud
// paragraph (line) by paragraph straight from the file, selecting the word being spoken
// on its page. Reading follows the reader protocol (app/ReaderProtocol.h); the paging
// lives in app/TxtPaging.h.
//
// A window opened on a file a plug-in handed over ("/cdl", "/cdi") is External: it leaves
// the recorder alone, deletes the handed-over file when it closes and, when the matching
// close-after-reading setting is on, deletes both files and ends the program once its
// reading is over. A handed-over file is deleted only when it is one of the plug-ins'
// own hand-over files (app/HandOverFile.h).
#include <QMdiSubWindow>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "app/services/LifetimeServices.h"
#include "app/reading/ReaderButtonStrip.h"
#include "app/reading/TxtPaging.h"

class QLabel;
class QPushButton;
class QScrollBar;
class QSlider;
class QToolButton;

namespace orvane {

class ReaderProtocol;
class TAntiPan;
class TAutoMemo;
class TxtReaderProtocol;
class TxtReaderText;

namespace platform {
class FindSession;
}

// The converted-document reader: a converted text shown as a book of pages, read aloud.
class TTxtReader : public QMdiSubWindow, public ReaderButtons {
  Q_OBJECT
 public:
  explicit TTxtReader(QWidget* parent = nullptr);
  ~TTxtReader() override;

  static constexpr int kScrollUnitsPerPage = 1000;
  static constexpr int kSheetLines = 37;
  static constexpr int kSheetColumns = 65;
  static constexpr int kSheetGap = 10;  // pixels between two sheets

  std::string FileName;      // the document (UTF-8)
  std::string TextFileName;  // the converted text that is shown and read (UTF-8)
  bool External = false;     // opened on a file a plug-in handed over

  // The reading state: fields, button states, timers. Its positions are 1-based over the
  // text file's bytes (ParagraphStart 1 is the file's first byte).
  ReaderProtocol& Reader();
  txt::TxtPaging& Paging() { return paging_; }

  TAntiPan* AntiPan1 = nullptr;       // the button strip, with TalButton1 .. TalButton5 (ReaderButtons)
  QToolButton* TalButton6 = nullptr;  // previous page
  QToolButton* TalButton7 = nullptr;  // next page
  QToolButton* BitBtn1 = nullptr;     // search
  QToolButton* BitBtn2 = nullptr;     // format the text
  QToolButton* BitBtn3 = nullptr;     // font
  QSlider* TrackBar1 = nullptr;       // the page, 1-based
  QLabel* Label5 = nullptr;
  QWidget* LibroPanel = nullptr;      // the book area
  QScrollBar* sbver = nullptr;        // 1000 units a page
  QScrollBar* sbor = nullptr;

  // One page sheet and what it holds.
  struct Sheet {
    TAutoMemo* memo = nullptr;
    QLabel* label = nullptr;
    std::int64_t page = -1;   // -1: none
    std::int64_t first = -1;  // offsets of its first and last byte
    std::int64_t last = -1;
    std::string text;         // the page's bytes
  };
  std::array<Sheet, 4> Sheets;  // pag1 .. pag4

  void LoadDocument();
  void ShowPages();
  void ApplyFont();
  void UpdateButtons();

  void TalButton1Click();
  void TalButton2Click();
  void TalButton3Click();
  void TalButton4Click();
  void TalButton5Click();
  void TalButton6Click();
  void TalButton7Click();
  void BitBtn1Click();
  void BitBtn2Click();
  void BitBtn3Click();
  void SearchFind1Find(const std::string& findText);
  void TrackBar1Change();
  void sbverChange();
  void sborChange();
  void LibroPanelResize();

  bool LayoutBusy() const { return layoutBusy_; }
  std::int64_t SearchStart() const { return searchStart_; }
  // The shown sheet whose bytes include offset, or nullptr.
  Sheet* ShownSheetHolding(std::int64_t offset);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class TxtReaderProtocol;
  friend class TxtReaderText;

  void FormCreate();
  void Localize();
  QFont ReadingFont() const;
  void SetSheetFont(Sheet& sheet, const QFont& font);
  void PlaceLabel(Sheet& sheet);
  void CentreSheets();
  void FitTrackBar();
  void SetScrollPosition(int position);  // the window's own change: no layout from the bar
  void FillSheet(Sheet& sheet, std::int64_t page);
  Sheet* SheetFor(std::int64_t page, const std::array<bool, 4>& placed);
  void ClearSelections();
  // Selects length bytes from offset on its shown sheet, first scrolling its page into
  // the area when it is not shown and its line into view when it lies outside.
  void SelectInBook(std::int64_t offset, std::int64_t length);
  // Moves the horizontal bar, when it shows, so that the bytes from..to of the sheet's
  // page (the marked word) are in view across.
  void ShowAcross(const Sheet& sheet, std::size_t from, std::size_t to);
  void MovePage(bool forward);
  // Where a page move lands, asked by the protocol once the engine has settled.
  std::int64_t PageMoveTarget();
  // The end of a reading: deletes the files and closes the main window when this window
  // was handed its file by a plug-in whose close-after-reading setting is on.
  void CloseAfterReading();

  std::unique_ptr<ReaderButtonStrip> strip_;
  txt::TxtPaging paging_;
  std::unique_ptr<TxtReaderText> text_;
  std::unique_ptr<TxtReaderProtocol> reader_;
  std::shared_ptr<platform::FindSession> find_;
  bool layoutBusy_ = false;
  int sbverTag_ = 0;          // not 0 while the window moves the bar itself
  std::int64_t searchStart_ = 0;
  std::int64_t readFrom_ = 0;  // where Read begins: the first byte of the page shown
  int pendingPageMove_ = 0;    // +1 next page, -1 previous page, 0 a paragraph move
};

// Fills the text reader hooks of services that are still empty: a TTxtReader in the main
// window's MDI area on a converted document, and pressing its Read button.
void AddTextReaderServices(LifetimeServices& services);

}  // namespace orvane
