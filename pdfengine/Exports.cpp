// libOrvane4.so: the PDF library behind its C entry points. Each render or text call opens
// the file with the direct-access reader through the library's one API object, does its work
// and closes the file again.
//
// The picture and the text handed out are kept per calling thread: the program calls from
// several PDF workers and from its search, and a result must not be overwritten by another
// thread's call while its caller still reads it. A thread's result lives until that thread's
// next call of the same export, or p1; the results of threads that have ended are dropped at
// the next call.
//
// The library carries its own copy of the PDF library, whose page work a caller's flag never
// reaches by itself: p5 names the caller's flag, and p2 and p3 hand it to that copy for the
// page's drawing or reading. Opening the file is not called off halfway, so that what is kept
// of a file from one call to the next is always whole.
#include "pdfengine/Orvane4.h"

#include <dlfcn.h>

#include <cstring>
#include <exception>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "pdflib/access/SmartPDFLink.h"
#include "pdflib/api/Ondara.h"
#include "pdflib/base/ByteStream.h"
#include "pdflib/base/WorkCancellation.h"
#include "pdflib/codecs/jpx/Jpeg2000Bitmap.h"
#include "pdflib/objects/PDFObject.h"

namespace {

using orvane::pdf::MemoryStream;
using orvane::pdf::TOndara0726;
using orvane::pdf::TSmartPDFLink;
using orvane::pdf::TWorkCancellation;

// One thread's last picture and last text.
struct ThreadResults {
  std::weak_ptr<char> owner;  // expires when the thread ends
  MemoryStream PageImageStream;
  Orvane4Picture picture{nullptr, 0};
  std::string PageTextResult;
};

struct Engine {
  TOndara0726 PDFEngine;
  std::list<ThreadResults> results;  // a list, so that handed-out addresses stay put

  // The calling thread's results, made on its first call.
  ThreadResults& ResultsOfThisThread() {
    thread_local const std::shared_ptr<char> token = std::make_shared<char>();
    results.remove_if([](const ThreadResults& entry) { return entry.owner.expired(); });
    for (ThreadResults& entry : results)
      if (entry.owner.lock() == token) return entry;
    results.emplace_back();
    results.back().owner = token;
    return results.back();
  }
};

// One of p0..p4 at a time.
std::mutex EngineBusy;
std::unique_ptr<Engine> engine;

// The flag p5 named for this thread; read only inside this thread's own calls.
thread_local const Orvane4StopFlag* namedStopFlag = nullptr;

bool CalledOff() { return namedStopFlag && namedStopFlag->load(std::memory_order_relaxed); }

// What a call answers when there is no result of its own to point at.
const Orvane4Picture kNoPicture{nullptr, 0};
const char kNoText[] = "";

// Picture options that write a file; the others draw a page and write nothing.
bool WritesPicture(int32_t option) { return option == 0 || option == 1 || option == 4 || option == 5; }

// The direct-access link of one call and the page it asked for, the link closed on every way
// out. Page() is nullptr when the file did not open or has no such page.
class DirectPage {
 public:
  DirectPage(TOndara0726& api, const char* file, const char* password, int32_t pageNumber)
      : api_(api), link_(api.OpenDirectFile(file, password)) {
    if (link_) page_ = api.FindDirectPage(link_, pageNumber);
  }
  ~DirectPage() {
    if (link_) api_.CloseDirectFile(link_);
  }
  DirectPage(const DirectPage&) = delete;
  DirectPage& operator=(const DirectPage&) = delete;
  TSmartPDFLink* Link() const { return link_; }
  orvane::pdf::TPDFIndRef* Page() const { return page_; }

 private:
  TOndara0726& api_;
  TSmartPDFLink* link_;
  orvane::pdf::TPDFIndRef* page_ = nullptr;
};

// Pins this library in the process, so that a later dlclose leaves its code in place for the
// threads still running it.
void KeepThisLibraryLoaded() {
  static std::once_flag pinned;
  std::call_once(pinned, [] {
    Dl_info self{};
    if (dladdr(reinterpret_cast<const void*>(&KeepThisLibraryLoaded), &self) && self.dli_fname)
      dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  });
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) bool p0(void) {
  try {
    std::lock_guard<std::mutex> lock(EngineBusy);
    if (!engine) engine = std::make_unique<Engine>();
    return true;
  } catch (...) {
    return false;
  }
}

__attribute__((visibility("default"))) void p1(void) {
  try {
    std::lock_guard<std::mutex> lock(EngineBusy);
    engine.reset();
    // A picture's decode left behind by a call called off still runs this library's code,
    // and cannot be stopped: rather than wait for it, the library stays in the process.
    if (orvane::pdf::TJpeg2000Bitmap::DecodesLeftRunning()) KeepThisLibraryLoaded();
  } catch (...) {
  }
}

__attribute__((visibility("default"))) bool p2(const char* file, const char* password, int32_t dpi, int32_t page,
                                               int32_t option, const Orvane4Picture** picture) {
  if (!picture) return false;
  *picture = &kNoPicture;
  try {
    std::lock_guard<std::mutex> lock(EngineBusy);
    if (!engine) return false;
    ThreadResults& results = engine->ResultsOfThisThread();
    results.PageImageStream.SetSize(0);
    results.picture = {nullptr, 0};
    *picture = &results.picture;
    if (!file || !password || dpi <= 0 || page <= 0 || !WritesPicture(option) || CalledOff()) return false;
    bool drawn = false;
    try {
      TOndara0726& api = engine->PDFEngine;
      const DirectPage direct(api, file, password, page);
      if (direct.Page()) {
        const TWorkCancellation cancellation(namedStopFlag);
        // A page called off is drawn in part only, which the renderer counts as a page with errors.
        drawn = api.RenderDirectPage(direct.Link(), direct.Page(), option, dpi, results.PageImageStream) == 1 &&
                !CalledOff();
      }
    } catch (...) {
      drawn = false;
    }
    if (!drawn) {
      results.PageImageStream.SetSize(0);
      return false;
    }
    const std::string& data = results.PageImageStream.Data();
    if (data.empty()) return false;
    results.picture = {reinterpret_cast<const unsigned char*>(data.data()), data.size()};
    return true;
  } catch (...) {
    return false;
  }
}

__attribute__((visibility("default"))) bool p3(const char* file, const char* password, int32_t page,
                                               int32_t option, const char** text) {
  if (!text) return false;
  *text = kNoText;
  try {
    std::lock_guard<std::mutex> lock(EngineBusy);
    if (!engine) return false;
    ThreadResults& results = engine->ResultsOfThisThread();
    results.PageTextResult.clear();
    *text = results.PageTextResult.c_str();
    if (!file || !password || page <= 0 || option < 0 || option > 4 || CalledOff()) return false;
    bool taken = false;
    try {
      TOndara0726& api = engine->PDFEngine;
      const DirectPage direct(api, file, password, page);
      if (direct.Page()) {
        const TWorkCancellation cancellation(namedStopFlag);
        api.GetDirectPageText(direct.Link(), direct.Page(), option, results.PageTextResult);
        taken = !CalledOff();
      }
    } catch (...) {
      taken = false;
    }
    if (!taken) results.PageTextResult.clear();
    *text = results.PageTextResult.c_str();
    return taken;
  } catch (...) {
    return false;
  }
}

__attribute__((visibility("default"))) void p4(int32_t units, int32_t originCorner, int32_t jpegQuality) {
  try {
    std::lock_guard<std::mutex> lock(EngineBusy);
    if (!engine) return;
    engine->PDFEngine.SetUnitSystem(units);
    engine->PDFEngine.SetOriginCorner(originCorner);
    engine->PDFEngine.SetJpegQualityLevel(jpegQuality);
  } catch (...) {
  }
}

__attribute__((visibility("default"))) void p5(const Orvane4StopFlag* stop) { namedStopFlag = stop; }

}  // extern "C"
