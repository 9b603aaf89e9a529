// The PDF window's reading: the reader protocol over the page slots, the spoken word
// marked on the page picture, and the search.
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/pdf/DocumentoPDF.h"
#include "app/pdf/InvertHighlight.h"
#include "app/pdf/PDFReader.h"
#include "app/pdf/PdfReadingRules.h"
#include "app/reading/ReaderProtocol.h"
#include "app/reading/ReadingState.h"
#include "app/recorder/RecorderPanel.h"
#include "common/MessageFormat.h"
#include "common/MessageTable.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/pump/Pump.h"
#include "platform/text/Cp1252.h"

namespace orvane {

namespace {

// How long reading waits for a page the worker has not delivered (and a search hit for
// its page), counted while the reading speaks.
constexpr std::int64_t kPageWaitMs = 10000;
// How long a search hit waits for the view to reach its page.
constexpr std::int64_t kViewWaitMs = 2000;
constexpr int kPageWaitStepMs = 5;
// A search hit below the panel moves the view down by a third of a page.
constexpr int kSearchStepDown = TPDFReader::kUnitsPerPage / 3;

// End-to-end checks of a program started by someone else see what it marked through these
// reports on the error stream, asked for by the environment only.
bool ReportReading() {
  static const bool report = [] {
    const char* value = std::getenv("ORVANE_REPORT_READING");
    return value && std::string_view(value) == "1";
  }();
  return report;
}

bool IsBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

}  // namespace

// The protocol has no text of its own to select in: the window marks words itself. Read
// is possible whenever a document with pages is open.
class PdfReaderText final : public ReaderText {
 public:
  explicit PdfReaderText(TPDFReader& window) : window_(window) {}
  std::string_view Text() override { return {}; }
  int Length() override { return 0; }
  bool IsEmpty() override { return window_.PageCount() < 1; }
  int SelStart() override { return 0; }
  void Select(int, int) override {}
  void SetReading(bool) override {}

 private:
  TPDFReader& window_;
};

// The reader protocol over the page slots: its position is the window's ReadingPage and
// ParagraphIndex, the view follows the reading, and the word is marked on the picture.
class PdfReaderProtocol final : public ReaderProtocol {
 public:
  explicit PdfReaderProtocol(TPDFReader& window) : ReaderProtocol(&window, text_), text_(window), window_(window) {}

  bool fromSearchHit = false;  // Read was pressed on the read-here button
  int lastSpokenPage = 0;      // the page of the last paragraph handed to the engine

  void EndReading() override {
    ReaderProtocol::EndReading();
    if (ReportReading()) std::fprintf(stderr, "orvane: pdf reading ended at page %d\n", lastSpokenPage);
  }

  void UpdateButtons() override {
    ReaderProtocol::UpdateButtons();
    const bool idle = ReadingState == kReadingIdle;
    if (ReadingState != kReadingSpeaking) HideHighlight();
    window_.CercaBTN->setEnabled(idle);
    window_.TalButton6->setEnabled(Buttons.previousPage);
    window_.TalButton7->setEnabled(Buttons.nextPage);
    window_.BitBtn9->setEnabled(Buttons.read);
    if (!idle) window_.BitBtn9->hide();
  }

 protected:
  bool TakeNextParagraph() override {
    const bool found = window_.GetNextParagraph(window_.ReadingPage, window_.ParagraphIndex, ParagraphText);
    if (found) lastSpokenPage = window_.ReadingPage;
    return found;
  }

  void PlaceReadingStart() override {
    const bool fromHit = fromSearchHit;
    fromSearchHit = false;
    const QPointer<TPDFReader> alive(&window_);
    window_.LayoutPages(false);
    if (!alive) return;
    // From the read-here button the reading begins with the hit's paragraph on the hit's
    // page, which in double view need not be the page the view calls current.
    if (!fromHit) {
      window_.ReadingPage = window_.CurrentPage();
      window_.ParagraphIndex = -1;
    }
    LastWordOffset = 0;
    LastWordTime = platform::ClockMs();
  }

  void ShowReadingPosition() override { window_.GoToPage(window_.ReadingPage); }

  void MoveReadingPosition(ReadingMove move) override {
    const pdfreading::ReadingPosition to = pdfreading::MoveReading(
        move, {window_.ReadingPage, window_.ParagraphIndex}, window_.PageCount(),
        [this](int page) { return SlotParagraphCount(page); });
    window_.ReadingPage = to.page;
    window_.ParagraphIndex = to.paragraph;
    window_.GoToPage(window_.ReadingPage);
  }

  void WordSpoken(std::int32_t offset) override { window_.OnWordSpoken(offset); }


 public:
  // The number of paragraphs of page when it is in a page slot, else -1.
  int SlotParagraphCount(int page);
  // The page the view calls current after GoToPage(page).
  int PageShownFor(int page) const;
  // Waits, letting events run, until the worker has delivered page: its slot; 0 when it
  // cannot be rendered or the wait ran out; -1 when the window closes or (forReading) the
  // reading was stopped meanwhile.
  int WaitForPageSlot(int page, bool forReading);
  void HideHighlight();
  // The shown picture that holds page, or nullptr.
  QLabel* PictureShowing(int page) const;
  // Scrolls so that the word at r on page's picture stays on the panel: down by down
  // units (below 0: the up step), up by the step for a panel's upDivisor-th part.
  void FollowWord(int page, const WordRectangle& r, int down, int upDivisor);
  void StartReading(bool fromHit);
  // Puts the read-here button left of the search hit in paragraph.
  void ShowSearchHit(const std::string& paragraph);

 private:
  PdfReaderText text_;
  TPDFReader& window_;
};

void PdfReaderProtocolDeleter::operator()(PdfReaderProtocol* protocol) const { delete protocol; }

void TPDFReader::CreateReading() {
  reader_.reset(new PdfReaderProtocol(*this));
  Timer1 = reader_->Timer1;
  FineFraseTimer = reader_->FineFraseTimer;
  reader_->recorder = [this] { return RecorderPanel::Of(this); };
  reader_->showButtons = [this](const ReaderButtonStates& b) { ShowReadingStates(b); };
}

ReaderProtocol& TPDFReader::Reader() { return *reader_; }

// ---------------------------------------------------------------------------------------
// Slots and waits

int PdfReaderProtocol::SlotParagraphCount(int page) {
  if (!window_.Document) return -1;
  auto lock = window_.Document->LockDocument();
  const int s = window_.Document->FindPageSlot(page);
  return s == 0 ? -1 : static_cast<int>(window_.Document->Slot(s).Paragraphs.size());
}

int PdfReaderProtocol::PageShownFor(int page) const {
  const int p = std::clamp(page, 1, std::max(1, window_.PageCount()));
  return (window_.DoublePage && p > 1) ? (p & ~1) + 1 : p;
}

int PdfReaderProtocol::WaitForPageSlot(int page, bool forReading) {
  const QPointer<TPDFReader> alive(&window_);
  std::int64_t waited = 0;
  std::int64_t last = platform::ClockMs();
  for (;;) {
    if (!alive || window_.Closing || !window_.Document) return -1;
    {
      auto lock = window_.Document->LockDocument();
      if (const int s = window_.Document->FindPageSlot(page)) return s;
    }
    if (forReading && (ReadingState == kReadingIdle || !OwnsReading())) return -1;
    // The worker has finished its pass and could not render the page: no use waiting.
    const bool busy = window_.Document->IsBusy();
    if (!busy && window_.Document->PageFailed(page)) return 0;
    const std::int64_t now = platform::ClockMs();
    // A paused reading does not use up its wait.
    if (!forReading || ReadingState == kReadingSpeaking) waited += now - last;
    last = now;
    if (waited >= kPageWaitMs) return 0;
    // The page left the request (the view was moved away meanwhile): ask for it again.
    if (!busy) {
      window_.GoToPage(page);
      if (!alive || window_.Closing) return -1;
    }
    platform::PumpFor(kPageWaitStepMs);
  }
}

// ---------------------------------------------------------------------------------------
// The reader protocol's steps

bool TPDFReader::GetNextParagraph(int& page, int& paragraph, std::string& text) {
  text.clear();
  const QPointer<TPDFReader> alive(this);
  const int pages = PageCount();
  if (pages < 1 || page > pages) return false;
  page = std::max(page, 1);
  for (;;) {
    text.clear();
    if (Closing) return false;
    int s = 0;
    {
      auto lock = Document->LockDocument();
      s = Document->FindPageSlot(page);
    }
    // The view follows the reading.
    if (s == 0 || CurrentPage() != reader_->PageShownFor(page)) {
      GoToPage(page);
      if (!alive || Closing) return false;
    }
    if (s == 0) {
      s = reader_->WaitForPageSlot(page, true);
      if (!alive || s < 0) return false;
    }
    if (s > 0) {
      paragraph = std::max(paragraph + 1, 0);
      auto lock = Document->LockDocument();
      const PaginaPDF& slot = Document->Slot(s);
      // The worker may have given the slot to another page while the view moved.
      if (slot.Free || slot.Page != page) {
        --paragraph;
        continue;
      }
      if (paragraph < static_cast<int>(slot.Paragraphs.size())) {
        text = slot.Paragraphs[static_cast<std::size_t>(paragraph)];
        if (IsBlank(text)) continue;
        return true;
      }
    }
    // The page is read, or it cannot be rendered: the next one.
    ++page;
    paragraph = -1;
    if (page > pages) return false;
  }
}

void TPDFReader::SpeakNextParagraph() { reader_->SpeakNextParagraph(); }

void TPDFReader::BeginReading() { reader_->BeginReading(); }

void TPDFReader::EndReading() { reader_->EndReading(); }

void TPDFReader::UpdateButtons() { reader_->UpdateButtons(); }

void PdfReaderProtocol::HideHighlight() {
  window_.EvidenziaPBTag = 0;
  window_.EvidenziaPB->hide();
}

QLabel* PdfReaderProtocol::PictureShowing(int page) const {
  for (int i = 0; i < TPDFReader::kPictureCount; ++i) {
    QLabel* picture = window_.Pictures[static_cast<std::size_t>(i)];
    if (window_.PictureTags[static_cast<std::size_t>(i)] == page && page > 0 && !picture->isHidden()) return picture;
  }
  return nullptr;
}

void PdfReaderProtocol::FollowWord(int page, const WordRectangle& r, int down, int upDivisor) {
  QLabel* picture = PictureShowing(page);
  if (!picture) return;
  const QPointer<TPDFReader> alive(&window_);
  const int up = pdfreading::ScrollStep(picture->height(), window_.LibroPanel->height(), upDivisor);
  const int vertical =
      pdfreading::FollowVertically(window_.sbver->value(), window_.sbver->maximum(), picture->y() + r.Top, picture->y() + r.Bottom,
                                   window_.LibroPanel->height(), down < 0 ? up : down, up);
  // The bar's own change handler lays the pages out anew.
  if (vertical != window_.sbver->value()) window_.sbver->setValue(vertical);
  if (!alive || window_.Closing) return;
  picture = PictureShowing(page);
  if (!picture || window_.sbor->isHidden()) return;
  const int horizontal = pdfreading::FollowHorizontally(window_.sbor->value(), window_.sbor->maximum(), picture->x() + r.Left,
                                                        picture->x() + r.Right, window_.LibroPanel->width());
  if (horizontal != window_.sbor->value()) window_.sbor->setValue(horizontal);
}

void TPDFReader::OnWordSpoken(int offset) {
  reader_->HideHighlight();
  if (offset < 0 || !Document) return;
  ReaderProtocol& reader = Reader();
  reader.LastWordTime = platform::ClockMs();
  reader.LastWordOffset = offset;
  if (LayoutDepth > 0 || Closing) return;
  int s = 0;
  {
    auto lock = Document->LockDocument();
    s = Document->FindPageSlot(ReadingPage);
  }
  if (s == 0) return;
  const std::string& paragraph = reader.ParagraphText;
  const int start = offset + 1;
  const int end = pdfreading::WordEnd(paragraph, start);
  WordRectangle r;
  if (!Document->FindWordBox(s, ParagraphIndex, start, end, r) || !reader_->PictureShowing(ReadingPage)) return;
  const QPointer<TPDFReader> alive(this);
  reader_->FollowWord(ReadingPage, r, -1, 5);
  if (!alive || Closing || LayoutDepth > 0) return;
  QLabel* picture = reader_->PictureShowing(ReadingPage);
  if (!picture) return;
  // The word's pixels come from the page picture, not from the screen: an overlapping
  // window or a screen without pixels must not end up in the mark.
  QSize pictureSize;
  {
    auto lock = Document->LockDocument();
    s = Document->FindPageSlot(ReadingPage);
    if (s == 0) return;
    const QImage& page = Document->Slot(s).Picture;
    pictureSize = page.size();
    HighlightBitmap = page.copy(r.Left, r.Top, r.Right - r.Left + 1, r.Bottom - r.Top + 1);
  }
  if (HighlightBitmap.isNull()) return;
  InvertHighlight(HighlightBitmap, 0, 0, HighlightBitmap.width() - 1, HighlightBitmap.height() - 1, 0);
  EvidenziaPB->setGeometry(picture->x() + r.Left, picture->y() + r.Top, HighlightBitmap.width(),
                           HighlightBitmap.height());
  EvidenziaPBTag = 2;
  EvidenziaPB->raise();
  EvidenziaPB->show();
  EvidenziaPB->update();
  if (ReportReading()) {
    const std::size_t from = std::min<std::size_t>(static_cast<std::size_t>(offset), paragraph.size());
    const std::size_t to = std::clamp<std::size_t>(static_cast<std::size_t>(end), from, paragraph.size());
    std::string word(paragraph.substr(from, to - from));
    while (!word.empty() && pdfreading::IsWordSeparator(word.back())) word.pop_back();
    std::fprintf(stderr, "orvane: pdf word page %d box %d %d %d %d picture %d %d \"%s\"\n", ReadingPage, r.Left, r.Top,
                 r.Right, r.Bottom, pictureSize.width(), pictureSize.height(), Cp1252ToUtf8(word).c_str());
  }
}

void TPDFReader::EvidenziaPBPaint(QPainter& painter) {
  if (EvidenziaPBTag == 2) painter.drawImage(0, 0, HighlightBitmap);
}

// ---------------------------------------------------------------------------------------
// Buttons and timers

void PdfReaderProtocol::StartReading(bool fromHit) {
  if (!Buttons.read) return;
  if (window_.SearchFind1 && window_.SearchFind1->IsOpen()) window_.SearchFind1->Close();
  LastWordTime = platform::ClockMs();
  fromSearchHit = fromHit;
  Read();
}

void TPDFReader::TalButton1Click() { reader_->StartReading(false); }

void TPDFReader::BitBtn9Click() { reader_->StartReading(true); }

void TPDFReader::TalButton2Click() { reader_->Pause(); }

void TPDFReader::TalButton3Click() { reader_->Stop(); }

void TPDFReader::TalButton4Click() { reader_->PreviousParagraph(); }

void TPDFReader::TalButton5Click() { reader_->NextParagraph(); }

void TPDFReader::TalButton6Click() { reader_->PreviousPage(); }

void TPDFReader::TalButton7Click() { reader_->NextPage(); }

void TPDFReader::FineFraseTimerTimer() { reader_->WatchdogTimer(); }

void TPDFReader::Timer1Timer() { UpdateButtons(); }

bool TPDFReader::FormCloseQuery() {
  reader_->CloseQuery();
  return true;
}

// ---------------------------------------------------------------------------------------
// The search

void TPDFReader::CercaBTNClick() {
  if (!CercaBTN->isEnabled() || Closing) return;
  if (platform::BringOpenFindForward(SearchFind1)) return;
  platform::FindDialogSetup setup;
  setup.wholeWordEnabled = false;
  setup.matchCaseEnabled = true;
  const QPointer<TPDFReader> self(this);
  setup.onFind = [self](const platform::FindRequest& request) {
    if (self) self->SearchFind1Find(request);
  };
  setup.onClose = [self] {
    if (self) self->SearchFind1Close();
  };
  SearchFind1 = platform::CurrentDialogs().ShowFind(this, std::move(setup));
  if (SearchFind1 && SearchFind1->IsOpen()) SearchFind1Show();
}

void TPDFReader::SearchFind1Show() { SearchFind1Tag = 0; }

void TPDFReader::SearchFind1Close() { SearchFind1Tag = 1; }

void TPDFReader::SearchFind1Find(const platform::FindRequest& request) {
  if (Closing || !Document || request.text.empty()) return;
  const QPointer<TPDFReader> alive(this);
  const int pages = PageCount();
  if (request.text != SearchText) {
    SearchPage = CurrentPage();
    SearchParagraph = 0;
    SearchPos = 1;
  } else {
    SearchPos += static_cast<int>(SearchText.size());
  }
  SearchText = request.text;
  if (SearchPage < 1 || SearchPage > pages) {
    SearchPage = 1;
    SearchParagraph = 0;
    SearchPos = 1;
  }
  const auto open = [&] { return alive && !Closing && SearchFind1Tag == 0; };
  bool found = false;
  std::string hitParagraph;
  while (SearchPage <= pages && !found && open()) {
    platform::PumpFor(1);
    if (!open()) break;
    std::vector<std::string> paragraphs;
    {
      auto lock = Document->LockDocument();
      if (Document->LoadPageTextNow(SearchPage, TDocumentoPDF::kSearchSlot) > 0)
        paragraphs = Document->Slot(TDocumentoPDF::kSearchSlot).Paragraphs;
      else
        paragraphs.clear();
    }
    while (!found && open()) {
      if (SearchParagraph >= static_cast<int>(paragraphs.size())) {
        ++SearchPage;
        SearchParagraph = 0;
        SearchPos = 1;
        break;
      }
      const std::string& p = paragraphs[static_cast<std::size_t>(SearchParagraph)];
      const int at = pdfreading::FindInParagraph(p, SearchText, SearchPos, request.matchCase);
      if (at == 0) {
        ++SearchParagraph;
        SearchPos = 1;
      } else {
        SearchPos = at;
        hitParagraph = p;
        found = true;
      }
      platform::Pump();
    }
  }
  if (!alive || Closing) return;
  if (found) {
    reader_->ShowSearchHit(hitParagraph);
    return;
  }
  // A search the user closed ends without a word; one that ran off the end says so, and
  // the next search for the same text begins again at the first page.
  if (SearchPage <= pages) return;
  platform::CurrentDialogs().ShowMessage(this, platform::MessageKind::Information,
                                         FormatMessage(GetMessageText(10), {SearchText}) + "\r" + GetMessageText(238),
                                         GetMessageText(11), platform::MessageButtons::Ok);
}

void PdfReaderProtocol::ShowSearchHit(const std::string& paragraph) {
  const QPointer<TPDFReader> alive(&window_);
  const int page = window_.SearchPage;
  window_.ReadingPage = page;
  window_.ParagraphIndex = window_.SearchParagraph - 1;
  window_.GoToPage(page);
  if (!alive || window_.Closing) return;
  // The view reaches the hit's page once the layouts that moved it are over.
  const int shown = PageShownFor(page);
  for (const std::int64_t until = platform::ClockMs() + kViewWaitMs; window_.CurrentPage() != shown;) {
    if (platform::ClockMs() >= until) return;
    platform::PumpFor(kPageWaitStepMs);
    if (!alive || window_.Closing) return;
  }
  // A hit on a page the worker has not delivered yet waits for it, and for its picture.
  if (WaitForPageSlot(page, false) <= 0) return;
  for (const std::int64_t until = platform::ClockMs() + kPageWaitMs; !PictureShowing(page);) {
    if (platform::ClockMs() >= until) return;
    platform::PumpFor(kPageWaitStepMs);
    if (!alive || window_.Closing) return;
  }
  int s = 0;
  {
    auto lock = window_.Document->LockDocument();
    s = window_.Document->FindPageSlot(page);
  }
  WordRectangle r;
  if (s == 0 || !window_.Document->FindWordBox(s, window_.SearchParagraph, window_.SearchPos, pdfreading::WordEnd(paragraph, window_.SearchPos), r))
    return;
  FollowWord(page, r, kSearchStepDown, 2);
  if (!alive || window_.Closing) return;
  QLabel* picture = PictureShowing(page);
  if (!picture) return;
  window_.BitBtn9->move(picture->x() + r.Left - window_.BitBtn9->width() - 2,
                picture->y() + r.Top + (r.Bottom - r.Top - window_.BitBtn9->height()) / 2);
  platform::Pump();
  if (!alive || window_.Closing) return;
  window_.BitBtn9->raise();
  window_.BitBtn9->show();
}

}  // namespace orvane
