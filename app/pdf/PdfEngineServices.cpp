#include "app/pdf/PdfEngineServices.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/pdf/DocumentoPDF.h"
#include "app/pdf/PdfEngine.h"

namespace orvane {
namespace {

// How long the program's end waits for the engine's release and for the workers of closed
// documents, which have been told to stop: a page that does not stop within it does not
// keep the program.
constexpr std::chrono::milliseconds kEndWait(800);

// The engine's release, run off the main thread: it waits for the engine call in progress.
// Never destroyed, as the release may still run while the program ends.
struct EngineRelease {
  std::mutex lock;
  std::condition_variable over;
  int running = 0;
};

EngineRelease& Release() {
  static auto* release = new EngineRelease;
  return *release;
}

bool workOutlivesProgram = false;

void StartRelease(PdfEngineDoneEntry done) {
  {
    std::lock_guard lock(Release().lock);
    ++Release().running;
  }
  std::thread([done] {
    done();
    std::lock_guard lock(Release().lock);
    --Release().running;
    Release().over.notify_all();
  }).detach();
}

bool WaitForRelease(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(Release().lock);
  return Release().over.wait_until(lock, deadline, [] { return Release().running == 0; });
}

}  // namespace

bool PdfWorkOutlivesProgram() { return workOutlivesProgram; }

void AddPdfEngineServices(LifetimeServices& services) {
  if (!services.loadPdfEngine) {
    services.loadPdfEngine = [] {
      if (!LoadPdfEngine()) return false;
      // The set-up's answer is not acted on: a failed engine answers False to every call.
      if (PdfEngineInit) PdfEngineInit();
      return true;
    };
  }
  if (!services.releasePdfEngine) {
    services.releasePdfEngine = [] {
      // The release waits for a page the engine is still making; the main window does not.
      if (PdfEngineLibrary && PdfEngineDone) StartRelease(PdfEngineDone);
    };
  }
  if (!services.freePdfEngine) {
    services.freePdfEngine = [] {
      // The workers of closed PDF windows may still be inside the engine, and use the
      // program's PDF library until they end. The library is unloaded only when they
      // have; otherwise it stays, and the process ends without unwinding under them.
      const auto deadline = std::chrono::steady_clock::now() + kEndWait;
      const bool documentsFreed = TDocumentoPDF::WaitForClosedDocuments(deadline);
      const bool released = WaitForRelease(deadline);
      if (documentsFreed && released) {
        FreePdfEngine();
      } else {
        workOutlivesProgram = true;
      }
    };
  }
}

}  // namespace orvane
