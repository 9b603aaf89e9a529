#pragma once
// TDocumentoPDF: one open PDF document of the PDF window, with its worker thread, its eight
// page slots and its two cache files (page texts and JPEG pictures). The window posts page
// requests; the worker fills slots and tells the window, on the window's thread, that a
// page is ready. The window also calls the document directly for opening, zooming, the
// first page and its search.
//
// Threads: every public call but RequestPages/CancelRequest/IsBusy takes DocumentLock; the
// window reads slots while it holds LockDocument(). Engine calls take EngineLock inside
// DocumentLock, never the other way round.
#include <chrono>
#include <QImage>
#include <QObject>
#include <QPointer>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/pdf/InProcessPdfLibrary.h"
#include "app/pdf/WordPositions.h"
#include "platform/files/Files.h"

namespace orvane {

// One page slot: a page's picture and text.
struct PaginaPDF : PaginaPDFText {
  bool Free = true;  // empty or being filled
  int Page = 0;
  QImage Picture;    // null until rendered
  int Resolution = 0;
};

// One asked-for page and the window picture it goes to; target 0 asks for the page
// without telling the window.
struct PaginaRichiesta {
  std::int32_t Page = 0;
  std::int32_t Target = 0;
};
using VettoreNumeriPagina = std::vector<PaginaRichiesta>;

// Runs a function on its own thread for every event posted to it.
class NoticeReceiver : public QObject {
 public:
  explicit NoticeReceiver(std::function<void()> onEvent) : onEvent_(std::move(onEvent)) {}

 protected:
  void customEvent(QEvent*) override { onEvent_(); }

 private:
  std::function<void()> onEvent_;
};

class TDocumentoPDF {
 public:
  // Run on the thread that made the document, never on the worker, and only while owner lives.
  // Slot 0 tells of a requested page that could not be drawn.
  using PageReadyHandler = std::function<void(QObject* owner, int slot, int target, int page)>;

  static constexpr int kSlotCount = 8;
  static constexpr int kSearchSlot = 8;
  // No page picture is made larger than this on its long side (the window's zoom limit).
  static constexpr int kMaxPicturePixels = 5000;

  enum : int { kIdle = 0, kPosted = 1, kWorking = 2, kCancelAsked = 3 };

  // Empties (creates) both cache files and starts the worker. Must be made on the thread
  // that runs owner's event loop.
  TDocumentoPDF(std::string textCacheName, std::string imageCacheName, int maxTextCache, int maxImageCache,
                int jpegQuality, std::uint8_t sortParagraphs, bool cleanText, QObject* owner,
                PageReadyHandler pageReady, std::unique_ptr<InProcessPdfLibrary> library);
  // Ends and joins the worker, then deletes both cache files.
  ~TDocumentoPDF();
  TDocumentoPDF(const TDocumentoPDF&) = delete;
  TDocumentoPDF& operator=(const TDocumentoPDF&) = delete;

  // 0 failed, 1 opened, 2 a password is needed, 3 its encryption is not supported. file is
  // UTF-8.
  int OpenDocument(const std::string& file, const std::string& password);

  // Resolution and zoom; the worker must be idle. Pixels below 0 give the resolution itself.
  void SetResolution(int pixels);
  void FitWidth(int pixels);
  void FitHeight(int pixels);
  bool ZoomOut(int step, int minHeight, int page);
  bool ZoomIn(int step, int maxHeight, int page);
  bool SetZoom(int zoom, int minHeight, int maxHeight, int page);
  void DiscardImageCache();

  // Tells the worker to end, calling off the page it is making, and returns without waiting
  // for it; no page is announced after it. Call on the document's thread. The main-thread
  // calls (opening, zoom, LoadPageNow, the search) still work, once the worker has let go of
  // its page.
  void StopWorker();

  // Frees document without waiting for its worker: the worker is stopped, and when it is
  // still inside a page the document is handed to it, to be freed on its thread as soon as
  // the page is called off. Call on the document's thread.
  static void Close(std::unique_ptr<TDocumentoPDF> document);
  // Waits until every document that Close handed to its worker has been freed, or until
  // deadline: true when they all were. The program calls it before it unloads the engine
  // library, which such a worker may still be inside.
  static bool WaitForClosedDocuments(
      std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());

  // The request protocol. A new request replaces one in progress at its next page.
  void RequestPages(const VettoreNumeriPagina& request);
  void CancelRequest();
  bool IsBusy() const;

  // Main-thread loading: the slot, 0 when the page could not be rendered, -1 on an error.
  int LoadPageNow(int page, int slot);
  int LoadPageTextNow(int page, int slot);

  int FindPageSlot(int page) const;
  // The worker could not render page when it last tried: a reader waiting for the page
  // need not wait any longer. Cleared when the page is rendered.
  bool PageFailed(int page) const;
  int FindFreeSlot() const;
  bool FindWordBox(int slot, int paragraph, int startPos, int endPos, WordRectangle& rectangle);

  // Hold while reading slots or the sizes below.
  std::unique_lock<std::recursive_mutex> LockDocument() { return std::unique_lock(DocumentLock); }
  const PaginaPDF& Slot(int n) const { return Slots[static_cast<std::size_t>(n - 1)]; }
  int State() const { return state_.load(); }
  int PageCount = 0;
  int Zoom = 100;        // percent, at least 1
  int Resolution = 72;   // dots per inch, at least 1
  int PageHeightPx = 0;
  int PageWidthPx = 0;

  // Text cache index entry; Offset -1 when the page is not cached.
  struct TextIndexEntry {
    std::int64_t Offset = -1;
    std::int32_t ParagraphTextLength = 0, WordStringLength = 0, WordCount = 0;
  };
  struct ImageIndexEntry {
    std::int64_t Offset = -1;
    std::int32_t Length = 0;
  };
  // Read under LockDocument; for tests and the window's status.
  const std::vector<TextIndexEntry>& TextIndex() const { return textIndex_; }
  const std::vector<ImageIndexEntry>& ImageIndex() const { return imageIndex_; }
  std::int64_t TextCacheSize() { return textCache_.Size(); }
  std::int64_t ImageCacheSize() { return imageCache_.Size(); }

 private:
  int LoadPage(int page, int s, bool withPicture);
  void ClearSlot(int n);
  void Reset();
  void EmptyCache(platform::File& file, const std::string& name);
  // The in-process library's word boxes (option 4) and plain text (option 0) of the selected
  // page, in UTF-8; none where the library raised.
  struct LibraryPageTexts {
    std::optional<std::string> Boxes, Text;
  };
  LibraryPageTexts ReadLibraryPageTexts();
  // Selects page and reads its texts from the in-process library on a thread of their own,
  // while the engine draws the page's picture: only when the engine is there to draw it and
  // the page's text is not in the cache. No future (invalid) otherwise.
  std::future<LibraryPageTexts> ReadPageTextsAlongside(int page);
  // Calls off texts still being read alongside and waits until they have stopped.
  void CallOffTexts(std::future<LibraryPageTexts>& texts);
  // The texts read alongside, once they are done, in into; nullptr when none were read.
  static const LibraryPageTexts* AwaitTexts(std::future<LibraryPageTexts>& texts, LibraryPageTexts& into);
  // RenderPicture, remembering whether the page failed. With texts being read alongside,
  // the library is left to them until they are done.
  bool RenderPage(int s, int page, std::future<LibraryPageTexts>* alongside = nullptr);
  bool RenderPicture(int s, int page, std::future<LibraryPageTexts>* alongside);
  // ready: the page's texts already read from the library, if they were; read here otherwise.
  bool PreparePageText(int s, int page, const LibraryPageTexts* ready = nullptr);
  bool ReadCachedText(int page, int s);
  void WriteCachedText(int page, int s);
  void ExtractPageWords(int s, const LibraryPageTexts& texts);
  void MapSlotWordBoxes(int s, int width, int height);
  // Crop box (else media box) of the selected page, and the page size from it.
  PageBoxGeometry SelectedPageBox();
  int CappedResolution(double resolution, double width, double height) const;
  bool ApplyZoom(int zoom, int minHeight, int maxHeight, int page, bool zoomingOut);
  void Fit(int pixels, bool byHeight, bool keepZoom);
  // Tells the worker to end and joins it.
  void EndWorker();
  void Execute(std::stop_token stop);
  // The worker's last step: frees the document when Close handed it over.
  void LeaveWorker();
  void HandleRequest(const VettoreNumeriPagina& request, const std::stop_token& stop);
  void PostPageReady(int slot, int target, int page);
  // On the document's thread: hands the waiting notices to PageReady.
  void DeliverPageReady();
  PaginaPDF& SlotAt(int n) { return Slots[static_cast<std::size_t>(n - 1)]; }

  std::unique_ptr<InProcessPdfLibrary> Library;
  std::string TextCacheName, ImageCacheName;
  platform::File textCache_, imageCache_;
  std::vector<TextIndexEntry> textIndex_;
  std::vector<ImageIndexEntry> imageIndex_;
  int MaxTextCache, MaxImageCache;
  std::vector<std::string> WordList;
  std::uint8_t SortParagraphs;
  bool CleanText;
  std::string DocumentPath, Password;
  int JPEGQuality;
  std::array<PaginaPDF, kSlotCount> Slots;

  QPointer<QObject> Owner;
  PageReadyHandler PageReady;
  // Notices from the worker wait here until the document's thread takes them; the
  // receiver lives on that thread and its wake-up events die with it. It is gone (under
  // NoticeLock) once the worker is stopped, and with it every later notice.
  struct PageNotice {
    int slot, target, page;
  };
  std::mutex NoticeLock;
  std::vector<PageNotice> notices_;
  std::unique_ptr<NoticeReceiver> notifier_;

  mutable std::mutex FailedLock;
  std::set<int> failedPages_;

  mutable std::recursive_mutex DocumentLock;
  std::mutex RequestLock;
  std::condition_variable_any requestPosted_;
  VettoreNumeriPagina Request;
  std::atomic<int> state_{kIdle};
  std::atomic<bool> running_{false};
  // Set when the worker ends: the page it is making is called off at its next piece of work,
  // in this program's PDF library and in the engine's.
  std::atomic<bool> stopWork_{false};
  // Calls off the texts being read alongside a picture: set with stopWork_, and when the page
  // they belong to is left.
  std::atomic<bool> textsCalledOff_{false};
  // The document itself once Close has handed it to its worker; running_ changes under it.
  std::mutex HandOverLock;
  std::unique_ptr<TDocumentoPDF> handedOver_;
  std::jthread worker_;
};

}  // namespace orvane
