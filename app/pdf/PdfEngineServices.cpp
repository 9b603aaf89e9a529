#include "app/pdf/PdfEngineServices.h"

#include <chrono>
#include <thread>

#include "app/pdf/DocumentoPDF.h"
#include "app/pdf/PdfEngine.h"
#include "pdflib/base/WorkCounter.h"

namespace orvane {
namespace {

// How long the program's end waits for the engine's release and for the workers of closed
// documents, which have been told to stop: a page that does not stop within it does not
// keep the program.
constexpr std::chrono::milliseconds kEndWait(800);

// The engine's releases, run off the main thread: each waits for the engine call in progress.
// Never destroyed, as a release may still run while the program ends.
pdf::TWorkCounter& Release() {
  static auto* const release = new pdf::TWorkCounter;
  return *release;
}

bool workOutlivesProgram = false;

void StartRelease(PdfEngineDoneEntry done) {
  Release().Add();
  std::thread([done] {
    done();
    Release().Done();
  }).detach();
}

bool WaitForRelease(std::chrono::steady_clock::time_point deadline) { return Release().WaitForAtMost(0, deadline); }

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
