/*
 * Renders PDF pages into numbered slots and extracts their paragraphs and word boxes, using an
 * in-process library and an engine, with the engine tried first for pictures and the library for
 * text. Rendered picture bytes and page text entries are appended to two disk cache files, located
 * through per-page index vectors. A worker thread waits for posted page requests, fills slots page
 * by page under DocumentLock, and queues notices that a Qt event turns into PageReady calls on the
 * owner's thread. The state_ values move from posted to working to idle, and a cancel can be asked
 * at any point. Close and LeaveWorker decide together which thread destroys the object.
 */
#include "app/pdf/DocumentoPDF.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/pdf/PagePicture.h"
#include "app/pdf/ParagraphJoining.h"
#include "app/pdf/PdfEngine.h"
#include "pdflib/base/WorkCancellation.h"
#include "pdflib/base/WorkCounter.h"
#include "platform/bestfit/Cp1252BestFit.h"
#include "platform/text/Cp1252.h"
#include "platform/text/Strings.h"

namespace orvane {
namespace {

// Rounds with std::nearbyint, so in the default rounding mode 2.5 gives 2 and 3.5 gives 4. The
// result is clamped to ±2e9 so the int cast cannot overflow. NaN fails both tests and gives
// -2000000000.
int Nearest(double v) {
  const double r = std::nearbyint(v);
  if (!(r > -2e9)) return -2000000000;
  if (!(r < 2e9)) return 2000000000;
  return static_cast<int>(r);
}

// The text cache entry's fixed part: the two sentence flags.
constexpr std::int64_t kFlagBytes = 2;
// Word records go into the text cache as raw bytes, so reading them back relies on
// PosizioneParolaPDF keeping the same layout.
constexpr std::int64_t kRecordBytes = sizeof(PosizioneParolaPDF);

// How many closed documents wait for their workers to free them. Never destroyed: a worker
// may still count down while the program ends.
pdf::TWorkCounter& Closed() {
  static auto* const closed = new pdf::TWorkCounter;
  return *closed;
}

}  // namespace

// JPEG quality is clamped to 1..100. notifier_ exists before the worker starts, so the worker can
// post page notices at once.
TDocumentoPDF::TDocumentoPDF(std::string textCacheName, std::string imageCacheName, int maxTextCache,
                             int maxImageCache, int jpegQuality, std::uint8_t sortParagraphs, bool cleanText,
                             QObject* owner, PageReadyHandler pageReady, std::unique_ptr<InProcessPdfLibrary> library)
    : Library(std::move(library)),
      TextCacheName(std::move(textCacheName)),
      ImageCacheName(std::move(imageCacheName)),
      MaxTextCache(maxTextCache),
      MaxImageCache(maxImageCache),
      SortParagraphs(sortParagraphs),
      CleanText(cleanText),
      JPEGQuality(std::clamp(jpegQuality, 1, 100)),
      Owner(owner),
      PageReady(std::move(pageReady)),
      notifier_(std::make_unique<NoticeReceiver>([this] { DeliverPageReady(); })) {
  Reset();
  // This is set before the thread starts, so a Close that follows immediately sees a live worker
  // and hands the document over instead of destroying it.
  running_ = true;
  worker_ = std::jthread([this](std::stop_token stop) {
    Execute(stop);
    // Runs on the worker thread after Execute returns; this may destroy the document itself if it
    // was closed meanwhile.
    LeaveWorker();
  });
}

TDocumentoPDF::~TDocumentoPDF() {
  // The worker is stopped and joined before the cache files it writes are closed and deleted.
  EndWorker();
  textCache_.Close();
  imageCache_.Close();
  platform::DeleteFile(TextCacheName);
  platform::DeleteFile(ImageCacheName);
}

void TDocumentoPDF::StopWorker() {
  // stopWork_ is the flag Execute's cancellation watches, and textsCalledOff_ is the one an
  // in-flight text read watches.
  stopWork_ = true;
  textsCalledOff_ = true;
  worker_.request_stop();
  {
    // The notify is made under RequestLock so a worker about to wait cannot miss it.
    std::lock_guard lock(RequestLock);
    requestPosted_.notify_all();
  }
  std::lock_guard lock(NoticeLock);
  notices_.clear();
  // Destroying notifier_ also drops its Qt events still queued. From here PostPageReady finds no
  // notifier and posts nothing.
  notifier_.reset();
  Owner = nullptr;
}

void TDocumentoPDF::EndWorker() {
  StopWorker();
  // After Close has detached the thread this is false, so a destructor run on the worker thread
  // never joins itself.
  if (worker_.joinable()) worker_.join();
}

void TDocumentoPDF::Close(std::unique_ptr<TDocumentoPDF> document) {
  if (!document) return;
  document->StopWorker();
  TDocumentoPDF& closing = *document;
  // HandOverLock makes exactly one side destroy the document: either the worker has already left,
  // or it will find handedOver_ in LeaveWorker.
  std::unique_lock lock(closing.HandOverLock);
  if (!closing.running_) {
    // The worker is on its way out and is joined at once.
    lock.unlock();
    document.reset();
    return;
  }
  // Counted so WaitForClosedDocuments can wait for documents still being freed by their own
  // workers.
  Closed().Add();
  closing.worker_.detach();
  closing.handedOver_ = std::move(document);
}

void TDocumentoPDF::LeaveWorker() {
  std::unique_ptr<TDocumentoPDF> self;
  {
    std::lock_guard lock(HandOverLock);
    // Taken together with handedOver_ under the lock, so Close cannot hand the document over after
    // this point.
    running_ = false;
    self = std::move(handedOver_);
  }
  if (!self) return;
  // The lock is released first because the destructor destroys HandOverLock.
  self.reset();
  // Nothing of the document may be touched from here on.
  Closed().Done();
}

bool TDocumentoPDF::WaitForClosedDocuments(std::chrono::steady_clock::time_point deadline) {
  // Waits for the count of closed-but-not-freed documents to reach 0, or until the deadline.
  return Closed().WaitForAtMost(0, deadline);
}

// Index offsets point into this file, so every caller drops or invalidates the matching index
// entries alongside.
void TDocumentoPDF::EmptyCache(platform::File& file, const std::string& name) {
  file.Close();
  file.Open(name, platform::File::Mode::Create);
}

void TDocumentoPDF::ClearSlot(int n) {
  PaginaPDF& slot = SlotAt(n);
  slot.Free = true;
  slot.Paragraphs.clear();
  slot.Page = 0;
  slot.Resolution = 0;
  slot.WordString.clear();
  slot.Words.clear();
  slot.EndsInSentence = slot.StartsInSentence = 0;
  slot.Picture = QImage();
}

void TDocumentoPDF::Reset() {
  EmptyCache(textCache_, TextCacheName);
  EmptyCache(imageCache_, ImageCacheName);
  WordList.clear();
  DocumentPath.clear();
  Zoom = 100;
  Resolution = 72;
  PageCount = 0;
  textIndex_.clear();
  imageIndex_.clear();
  // Slots are numbered from 1 to kSlotCount.
  for (int n = 1; n <= kSlotCount; ++n) ClearSlot(n);
  // failedPages_ is written by the worker through RenderPage, hence its own lock.
  std::lock_guard failed(FailedLock);
  failedPages_.clear();
}

int TDocumentoPDF::OpenDocument(const std::string& file, const std::string& password) {
  std::lock_guard lock(DocumentLock);
  try {
    int r = Library->LoadDocumentFile(file);
    // A result of 2 triggers one retry with the password, when a password was given. Any result
    // other than 1 is returned unchanged, and an exception gives 0.
    if (r == 2 && !password.empty()) {
      Library->SetLoadPassword(password);
      r = Library->LoadDocumentFile(file);
    }
    if (r != 1) return r;
    // State is reset only after a successful load, so a failed open keeps the previous document's
    // slots and caches.
    Reset();
    DocumentPath = file;
    Password = password;
    Library->SetOriginCorner(1);
    Library->SetUnitSystem(0);
    Library->SetJpegQualityLevel(JPEGQuality);
    EngineSetOptions(0, 1, JPEGQuality);
    PageCount = std::max(0, Library->CountPages());
    // Both indexes hold PageCount+1 entries so they can be indexed by the 1-based page number;
    // entry 0 is unused.
    textIndex_.assign(static_cast<std::size_t>(PageCount) + 1, TextIndexEntry{});
    imageIndex_.assign(static_cast<std::size_t>(PageCount) + 1, ImageIndexEntry{});
    return 1;
  } catch (...) {
    return 0;
  }
}

PageBoxGeometry TDocumentoPDF::SelectedPageBox() {
  PageBoxGeometry box = Library->PageBoxValue();
  // A missing or NaN box dimension falls back to the page's own size in units.
  if (!(box.Width >= 1)) box.Width = Library->PageWidthInUnits();
  if (!(box.Height >= 1)) box.Height = Library->PageHeightInUnits();
  return box;
}

int TDocumentoPDF::CappedResolution(double resolution, double width, double height) const {
  double r = resolution;
  const double longSide = std::max(width >= 1 ? width : 0.0, height >= 1 ? height : 0.0);
  // Caps the picture's long side at kMaxPicturePixels. For a 842-pt side at 300 dpi the picture is
  // 3508 px; if that is over the cap, the resolution becomes floor(cap·72/842). A result below 1
  // is raised to 1.
  if (longSide > 0 && longSide * r / 72 > kMaxPicturePixels) r = std::floor(kMaxPicturePixels * 72.0 / longSide);
  return std::max(1, Nearest(r));
}

void TDocumentoPDF::Fit(int pixels, bool byHeight, bool keepZoom) {
  std::lock_guard lock(DocumentLock);
  PageBoxGeometry box;
  try {
    if (PageCount < 1 || !Library->SetCurrentPage(1)) return;
    box = SelectedPageBox();
  } catch (...) {
    return;  // a page whose size cannot be read leaves the size as it was
  }
  const double W = box.Width, H = box.Height;
  const double fitted = byHeight ? H : W;
  if (!(fitted >= 1)) return;
  double r;
  // A negative value is a resolution given directly, so -150 means 150 dpi. A value of 0 fits the
  // page at its own size in points, which gives about 72 dpi.
  if (pixels < 0) {
    r = -static_cast<double>(pixels);
  } else {
    const double p = pixels == 0 ? Nearest(fitted) : pixels;
    // For example, a 612-pt wide page fitted to 1224 px gives 1224·72/612 = 144 dpi.
    r = Nearest(p * 72 / fitted);
  }
  const int old = Resolution;
  Resolution = CappedResolution(r, W, H);
  // Zoom scales with the resolution: at Zoom 100, going from 72 to 144 dpi gives 200. Resolution
  // never drops below 1, so old is never 0.
  Zoom = keepZoom ? std::max(1, Nearest(static_cast<double>(Zoom) * Resolution / old)) : 100;
  if (byHeight) {
    PageHeightPx = Nearest(H * Resolution / 72);
    if (W >= 1) PageWidthPx = Nearest(W * Resolution / 72);
    DiscardImageCache();
  } else {
    PageWidthPx = Nearest(W * Resolution / 72);
    // When fitting by width and the height is unknown, PageHeightPx and the image cache are left
    // as they were.
    if (H >= 1) {
      PageHeightPx = Nearest(H * Resolution / 72);
      DiscardImageCache();
    }
  }
}

void TDocumentoPDF::SetResolution(int pixels) { Fit(pixels, false, false); }
void TDocumentoPDF::FitWidth(int pixels) { Fit(pixels, false, true); }
void TDocumentoPDF::FitHeight(int pixels) { Fit(pixels, true, true); }

bool TDocumentoPDF::ApplyZoom(int zoom, int minHeight, int maxHeight, int page, bool zoomingOut) {
  std::lock_guard lock(DocumentLock);
  try {
    if (page > 0 && !Library->SetCurrentPage(page)) return zoomingOut;
    const PageBoxGeometry box = SelectedPageBox();
    const double W = box.Width, H = box.Height;
    // Zooming out answers true when it changes nothing; zooming in and setting answer false.
    if (!(H >= 1) || zoom < 1) return zoomingOut;
    // Keeps Resolution/Zoom constant: at 144 dpi and zoom 200, a target zoom of 150 gives 108 dpi.
    const int R = Nearest(static_cast<double>(Resolution) / Zoom * zoom);
    if (R < 1) return zoomingOut;
    // This compares the page height in pixels, R·H/72, with minHeight. The maxHeight check below
    // works the same way.
    if (minHeight > 0 && R < 72 / H * minHeight) return zoomingOut;
    if (maxHeight > 0 && R > 72 / H * maxHeight) return false;
    // A resolution the pixel cap would lower is refused rather than clipped.
    if (R > CappedResolution(R, W, H)) return zoomingOut;
    Resolution = R;
    Zoom = zoom;
    PageHeightPx = Nearest(R * H / 72);
    if (!(W >= 1)) return zoomingOut;
    PageWidthPx = Nearest(R * W / 72);
    DiscardImageCache();
    return true;
  } catch (...) {
    return false;
  }
}

bool TDocumentoPDF::ZoomOut(int step, int minHeight, int page) {
  return ApplyZoom(Zoom - step, minHeight, 0, page, true);
}

bool TDocumentoPDF::ZoomIn(int step, int maxHeight, int page) { return ApplyZoom(Zoom + step, 0, maxHeight, page, false); }

bool TDocumentoPDF::SetZoom(int zoom, int minHeight, int maxHeight, int page) {
  return ApplyZoom(zoom, minHeight, maxHeight, page, false);
}

void TDocumentoPDF::DiscardImageCache() {
  // Fit and ApplyZoom already hold DocumentLock when they call this, so that mutex must be
  // recursive.
  std::lock_guard lock(DocumentLock);
  for (auto& e : imageIndex_) e.Offset = -1;
  EmptyCache(imageCache_, ImageCacheName);
}

void TDocumentoPDF::RequestPages(const VettoreNumeriPagina& request) {
  std::lock_guard lock(RequestLock);
  // A new request replaces the old one whole. Setting kPosted during a pass makes HandleRequest
  // stop, and Execute then takes the new request.
  Request = request;
  state_ = kPosted;
  requestPosted_.notify_all();
}

void TDocumentoPDF::CancelRequest() {
  std::lock_guard lock(RequestLock);
  int expected = kPosted;
  // Only a posted or working request is turned into a cancel; an idle state stays idle.
  if (!state_.compare_exchange_strong(expected, kCancelAsked)) {
    expected = kWorking;
    state_.compare_exchange_strong(expected, kCancelAsked);
  }
  requestPosted_.notify_all();
}

// Once the worker has left, the document is never busy, whatever state_ holds.
bool TDocumentoPDF::IsBusy() const { return running_.load() && state_.load() != kIdle; }

int TDocumentoPDF::FindPageSlot(int page) const {
  // The loop stops before kSlotCount, so the last slot is never returned here. The same holds for
  // FindFreeSlot and HandleRequest's eviction loop. A return of 0 means none was found.
  for (int n = 1; n < kSlotCount; ++n)
    if (Slots[static_cast<std::size_t>(n - 1)].Page == page && !Slots[static_cast<std::size_t>(n - 1)].Free) return n;
  return 0;
}

int TDocumentoPDF::FindFreeSlot() const {
  for (int n = 1; n < kSlotCount; ++n)
    if (Slots[static_cast<std::size_t>(n - 1)].Free) return n;
  return 0;
}

bool TDocumentoPDF::FindWordBox(int slot, int paragraph, int startPos, int endPos, WordRectangle& rectangle) {
  std::lock_guard lock(DocumentLock);
  if (slot < 1 || slot > kSlotCount) {
    // An out-of-range slot answers false with x set to -1000.
    rectangle = {-1000, 0, 0, 0};
    return false;
  }
  return orvane::FindWordBox(SlotAt(slot), paragraph, startPos, endPos, rectangle);
}

bool TDocumentoPDF::PageFailed(int page) const {
  std::lock_guard lock(FailedLock);
  return failedPages_.count(page) != 0;
}

TDocumentoPDF::LibraryPageTexts TDocumentoPDF::ReadLibraryPageTexts() {
  LibraryPageTexts texts;
  try {
    // Each extraction fails on its own and leaves its optional empty; the users below then fall
    // back to the engine.
    texts.Boxes = Library->ExtractPageText(4);
  } catch (...) {
  }
  try {
    texts.Text = Library->ExtractPageText(0);
  } catch (...) {
  }
  return texts;
}

std::future<TDocumentoPDF::LibraryPageTexts> TDocumentoPDF::ReadPageTextsAlongside(int page) {
  // Returns an invalid future, meaning no parallel read, when the engine is missing, the page is
  // out of range or its text is already cached.
  if (!PdfEngineLibrary || !PdfEngineRenderPage || page < 1 || page > PageCount ||
      textIndex_[static_cast<std::size_t>(page)].Offset >= 0)
    return {};
  try {
    // The page is selected before the task starts, so RenderPicture skips selecting it again.
    Library->SetCurrentPage(page);
    // A document already stopped starts its text read as already called off.
    textsCalledOff_ = stopWork_.load();
    return std::async(std::launch::async, [this] {
      // Installs textsCalledOff_ as this task thread's cancellation flag.
      const pdf::TWorkCancellation cancellation(&textsCalledOff_);
      return ReadLibraryPageTexts();
    });
  } catch (...) {
    return {};  // the page is made the usual way, one step after the other
  }
}

void TDocumentoPDF::CallOffTexts(std::future<LibraryPageTexts>& texts) {
  if (!texts.valid()) return;
  textsCalledOff_ = true;
  // The task uses Library and this object, so it must finish before the caller goes on; its result
  // is thrown away.
  texts.wait();
}

const TDocumentoPDF::LibraryPageTexts* TDocumentoPDF::AwaitTexts(std::future<LibraryPageTexts>& texts,
                                                                  LibraryPageTexts& into) {
  // nullptr makes PreparePageText read the texts itself.
  if (!texts.valid()) return nullptr;
  into = texts.get();
  return &into;
}

bool TDocumentoPDF::RenderPage(int s, int page, std::future<LibraryPageTexts>* alongside) {
  const bool rendered = RenderPicture(s, page, alongside);
  // Recorded per page for PageFailed; a later successful render clears the mark.
  std::lock_guard lock(FailedLock);
  if (rendered)
    failedPages_.erase(page);
  else
    failedPages_.insert(page);
  return rendered;
}

bool TDocumentoPDF::RenderPicture(int s, int page, std::future<LibraryPageTexts>* alongside) {
  const bool shared = alongside && alongside->valid();
  try {
    PaginaPDF& slot = SlotAt(s);
    // Cleared first so a failed render leaves no stale picture in the slot.
    slot.Picture = QImage();
    if (page < 1 || page > PageCount) return false;
    // Texts read alongside selected the page before they began.
    if (!shared) Library->SetCurrentPage(page);
    ImageIndexEntry& cached = imageIndex_[static_cast<std::size_t>(page)];
    QImage picture;
    if (cached.Offset >= 0 && cached.Length > 0) {
      std::string bytes(static_cast<std::size_t>(cached.Length), '\0');
      // Only a read of the full length is decoded; otherwise the page is rendered anew.
      if (imageCache_.ReadAt(cached.Offset, bytes.data(), bytes.size()) == cached.Length) picture = DecodePagePicture(bytes);
    }
    if (picture.isNull()) {
      std::string bytes = EngineRenderPage(DocumentPath, Password, Resolution, page);
      if (bytes.empty()) {
        // A page the engine left because it was called off is not drawn here either.
        pdf::TWorkCancellation::Check();
        // The library fallback must not overlap the text task, which also uses Library.
        if (shared) alongside->wait();
        try {
          bytes = Library->RenderPageTo(Resolution, page, 1);
        } catch (...) {
          bytes.clear();
        }
      }
      if (bytes.empty()) return false;
      picture = DecodePagePicture(bytes);
      if (picture.isNull()) return false;
      const std::int64_t size = imageCache_.Size();
      // The file stops growing once it reaches MaxImageCache, so a single entry can push it past
      // the cap. A partial write leaves the page uncached.
      if (size >= 0 && size < MaxImageCache && bytes.size() <= 0x7FFFFFFF) {
        const std::int64_t written = imageCache_.WriteAt(size, bytes.data(), bytes.size());
        cached = written == static_cast<std::int64_t>(bytes.size())
                     ? ImageIndexEntry{size, static_cast<std::int32_t>(bytes.size())}
                     : ImageIndexEntry{};
      }
    }
    slot.Picture = std::move(picture);
    slot.Resolution = Resolution;
    // The page size follows the picture actually made.
    PageWidthPx = slot.Picture.width();
    PageHeightPx = slot.Picture.height();
    return true;
  } catch (...) {
    return false;
  }
}

void TDocumentoPDF::MapSlotWordBoxes(int s, int width, int height) {
  MapWordBoxes(SlotAt(s), SelectedPageBox(), width, height);
}

void TDocumentoPDF::ExtractPageWords(int s, const LibraryPageTexts& texts) {
  std::string boxes;
  bool failed = !texts.Boxes;
  try {
    if (texts.Boxes) boxes = Utf8ToCp1252BestFit(*texts.Boxes);
  } catch (...) {
    failed = true;
  }
  // The engine is asked only when the library gave nothing usable.
  if (failed && boxes.empty()) {
    if (auto engine = EngineGetPageText(DocumentPath, Password, SlotAt(s).Page, 4)) boxes = std::move(*engine);
  }
  orvane::ExtractPageWords(boxes, SlotAt(s), WordList);
}

bool TDocumentoPDF::PreparePageText(int s, int page, const LibraryPageTexts* ready) {
  PaginaPDF& slot = SlotAt(s);
  try {
    // Out-of-range pages and text failures still answer true; only the picture decides whether a
    // page failed.
    if (page < 1 || page > PageCount) return true;
    if (textIndex_[static_cast<std::size_t>(page)].Offset >= 0) {
      if (ReadCachedText(page, s)) {
        // The cached text does not depend on resolution, so its word boxes are mapped again to the
        // current picture size.
        if (s != kSearchSlot) {
          Library->SetCurrentPage(page);
          MapSlotWordBoxes(s, slot.Picture.width(), slot.Picture.height());
        }
        return true;
      }
      // An entry that cannot be read whole is forgotten and the page made anew.
      textIndex_[static_cast<std::size_t>(page)] = TextIndexEntry{};
      slot.Paragraphs.clear();
      slot.Words.clear();
      slot.WordString.clear();
    }
    Library->SetCurrentPage(page);
    int width = slot.Picture.width(), height = slot.Picture.height();
    if (s == kSearchSlot) {
      const PageBoxGeometry box = SelectedPageBox();
      // The search slot has no picture, so its boxes are mapped in page units, with fixed sizes
      // when the box is unknown.
      width = box.Width >= 1 ? Nearest(box.Width) : 756;
      height = box.Height >= 1 ? Nearest(box.Height) : 1069;
    }
    slot.Page = page;
    LibraryPageTexts own;
    if (!ready) own = ReadLibraryPageTexts();
    const LibraryPageTexts& texts = ready ? *ready : own;
    // The word boxes first: they show the paragraph rule where the page's lines lie.
    ExtractPageWords(s, texts);
    bool failed = !texts.Text;
    try {
      if (texts.Text)
        slot.Paragraphs = SplitAtCrLf(JoinLinesIntoParagraphs(Utf8ToCp1252BestFit(*texts.Text), slot.Words, WordList));
    } catch (...) {
      failed = true;
    }
    if (failed && slot.Paragraphs.empty()) {
      if (auto engine = EngineGetPageText(DocumentPath, Password, page, 0))
        slot.Paragraphs = SplitAtCrLf(JoinLinesIntoParagraphs(*engine, slot.Words, WordList));
    }
    // Trimming, mapping, matching and building the word string run in this order; the cache then
    // stores the result.
    for (auto& p : slot.Paragraphs) p = Trim(p);
    MapSlotWordBoxes(s, width, height);
    MatchWordsToParagraphs(slot, width, height, WordList, CleanText, SortParagraphs);
    BuildWordString(slot, WordList);
    WriteCachedText(page, s);
  } catch (...) {
    // The slot keeps what was made; a page is never failed by its text.
  }
  return true;
}

void TDocumentoPDF::WriteCachedText(int page, int s) {
  const PaginaPDF& slot = SlotAt(s);
  const std::int64_t size = textCache_.Size();
  if (size < 0 || size >= MaxTextCache) return;
  std::string paragraphs;
  // Entry layout: two flag bytes, the paragraphs each ending in CR LF, the raw word records, then
  // the word string. For paragraphs "Ab" and "C", 3 words and a 10-byte word string, that is 2 + 7
  // + 3·kRecordBytes + 10 bytes.
  for (const auto& p : slot.Paragraphs) paragraphs += p + "\r\n";
  std::string entry;
  entry.reserve(kFlagBytes + paragraphs.size() + slot.Words.size() * kRecordBytes + slot.WordString.size());
  entry += static_cast<char>(slot.EndsInSentence);
  entry += static_cast<char>(slot.StartsInSentence);
  entry += paragraphs;
  entry.append(reinterpret_cast<const char*>(slot.Words.data()), slot.Words.size() * kRecordBytes);
  entry += slot.WordString;
  if (entry.size() > 0x7FFFFFFF) return;
  // The index names the entry only once all of it is on disk.
  if (textCache_.WriteAt(size, entry.data(), entry.size()) != static_cast<std::int64_t>(entry.size())) return;
  textIndex_[static_cast<std::size_t>(page)] = {size, static_cast<std::int32_t>(paragraphs.size()),
                                                static_cast<std::int32_t>(slot.WordString.size()),
                                                static_cast<std::int32_t>(slot.Words.size())};
}

// Every length is checked against the file size before anything is allocated or copied.
bool TDocumentoPDF::ReadCachedText(int page, int s) {
  const TextIndexEntry e = textIndex_[static_cast<std::size_t>(page)];
  if (e.Offset < 0 || e.ParagraphTextLength < 0 || e.WordStringLength < 0 || e.WordCount < 0) return false;
  const std::int64_t total = kFlagBytes + e.ParagraphTextLength + e.WordCount * kRecordBytes + e.WordStringLength;
  const std::int64_t fileSize = textCache_.Size();
  if (fileSize < 0 || e.Offset > fileSize || total > fileSize - e.Offset) return false;
  std::string entry(static_cast<std::size_t>(total), '\0');
  if (textCache_.ReadAt(e.Offset, entry.data(), entry.size()) != total) return false;
  PaginaPDF& slot = SlotAt(s);
  slot.EndsInSentence = static_cast<std::uint8_t>(entry[0]);
  slot.StartsInSentence = static_cast<std::uint8_t>(entry[1]);
  std::size_t at = kFlagBytes;
  slot.Paragraphs = SplitAtCrLf(std::string_view(entry).substr(at, static_cast<std::size_t>(e.ParagraphTextLength)));
  at += static_cast<std::size_t>(e.ParagraphTextLength);
  slot.Words.resize(static_cast<std::size_t>(e.WordCount));
  std::memcpy(slot.Words.data(), entry.data() + at, slot.Words.size() * kRecordBytes);
  at += slot.Words.size() * kRecordBytes;
  slot.WordString = entry.substr(at, static_cast<std::size_t>(e.WordStringLength));
  return true;
}

int TDocumentoPDF::LoadPage(int page, int s, bool withPicture) {
  std::lock_guard lock(DocumentLock);
  // Returns -1 for a bad slot or an exception, 0 when the picture failed, and otherwise the slot.
  // It holds DocumentLock, so the worker waits between pages.
  if (s < 1 || s > kSlotCount) return -1;
  try {
    ClearSlot(s);
    std::future<LibraryPageTexts> texts;
    // Without a picture no parallel read is started, and PreparePageText reads the texts itself.
    if (withPicture) {
      texts = ReadPageTextsAlongside(page);
      if (!RenderPage(s, page, &texts)) {
        CallOffTexts(texts);
        return 0;
      }
    }
    SlotAt(s).Page = page;
    LibraryPageTexts ready;
    PreparePageText(s, page, AwaitTexts(texts, ready));
    SlotAt(s).Free = false;
    return s;
  } catch (...) {
    return -1;
  }
}

int TDocumentoPDF::LoadPageNow(int page, int s) { return LoadPage(page, s, true); }

int TDocumentoPDF::LoadPageTextNow(int page, int s) { return LoadPage(page, s, false); }

void TDocumentoPDF::PostPageReady(int slot, int target, int page) {
  std::lock_guard lock(NoticeLock);
  if (!notifier_) return;  // the worker has been stopped
  notices_.push_back({slot, target, page});
  // The event only wakes the document's thread; the notices travel under NoticeLock.
  QCoreApplication::postEvent(notifier_.get(), new QEvent(QEvent::User));
}

void TDocumentoPDF::DeliverPageReady() {
  std::vector<PageNotice> ready;
  {
    std::lock_guard lock(NoticeLock);
    ready.swap(notices_);
  }
  // Runs on notifier_'s thread with NoticeLock released, so PageReady may call back into the
  // document. A slot of 0 reports a page that failed.
  for (const auto& n : ready)
    if (Owner && PageReady) PageReady(Owner.data(), n.slot, n.target, n.page);
}

void TDocumentoPDF::HandleRequest(const VettoreNumeriPagina& request, const std::stop_token& stop) {
  // A pass ends when a new request is posted, a cancel is asked or a stop is requested.
  const auto working = [&] { return state_.load() == kWorking && !stop.stop_requested(); };
  for (const auto& [page, target] : request) {
    if (!working()) break;
    // The lock is taken per page, so LoadPage and zoom calls can run between pages.
    std::lock_guard lock(DocumentLock);
    int s = FindPageSlot(page);
    if (s == 0) {
      s = FindFreeSlot();
      // With no free slot, the first slot holding a page outside this request is reused. When
      // there is none, the page is skipped without a notice.
      for (int n = 1; s == 0 && n < kSlotCount; ++n) {
        const int held = SlotAt(n).Page;
        if (std::none_of(request.begin(), request.end(), [&](const PaginaRichiesta& r) { return r.Page == held; })) s = n;
      }
      if (s == 0) continue;
      ClearSlot(s);
      // The page's text is read while the engine draws its picture.
      std::future<LibraryPageTexts> texts = ReadPageTextsAlongside(page);
      const bool rendered = RenderPage(s, page, &texts);
      if (!rendered || !working()) CallOffTexts(texts);
      if (!rendered) {
        if (working() && target > 0) PostPageReady(0, target, page);
        continue;
      }
      if (!working()) break;
      SlotAt(s).Page = page;
      LibraryPageTexts ready;
      PreparePageText(s, page, AwaitTexts(texts, ready));
      SlotAt(s).Free = false;
      if (!working()) break;
    } else if (SlotAt(s).Resolution != Resolution) {
      if (!RenderPage(s, page)) {
        if (working() && target > 0) PostPageReady(0, target, page);
        continue;
      }
      MapSlotWordBoxes(s, SlotAt(s).Picture.width(), SlotAt(s).Picture.height());
    }
    if (working() && target > 0) PostPageReady(s, target, page);
  }
}

void TDocumentoPDF::Execute(std::stop_token stop) {
  // Work on this thread watches stopWork_ through this cancellation.
  const pdf::TWorkCancellation cancellation(&stopWork_);
  while (!stop.stop_requested()) {
    VettoreNumeriPagina request;
    {
      std::unique_lock lock(RequestLock);
      requestPosted_.wait(lock, stop, [this] {
        const int s = state_.load();
        return s == kPosted || s == kCancelAsked;
      });
      if (stop.stop_requested()) break;
      int expected = kPosted;
      // A cancel found on waking returns to idle without doing any work.
      if (!state_.compare_exchange_strong(expected, kWorking)) {
        expected = kCancelAsked;
        state_.compare_exchange_strong(expected, kIdle);
        continue;
      }
      request = Request;
    }
    try {
      HandleRequest(request, stop);
    } catch (...) {
      // The pass ends; a request posted meanwhile is kept.
    }
    // Only this request's own states end it: a request posted meanwhile (1) stays.
    int expected = kWorking;
    // A kPosted set during the pass is left as it is, so the next loop takes that request at once.
    if (!state_.compare_exchange_strong(expected, kIdle)) {
      expected = kCancelAsked;
      state_.compare_exchange_strong(expected, kIdle);
    }
  }
  // A stop during a pass leaves kWorking; this makes the state idle again.
  int expected = kWorking;
  state_.compare_exchange_strong(expected, kIdle);
}

}  // namespace orvane
