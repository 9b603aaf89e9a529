#include "app/pdf/PdfEngineServices.h"

#include "app/pdf/DocumentoPDF.h"
#include "app/pdf/PdfEngine.h"

namespace orvane {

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
      if (PdfEngineLibrary && PdfEngineDone) PdfEngineDone();
    };
  }
  if (!services.freePdfEngine) {
    services.freePdfEngine = [] {
      // The workers of closed PDF windows may still be inside the engine, and use the
      // program's PDF library until they end.
      TDocumentoPDF::WaitForClosedDocuments();
      FreePdfEngine();
    };
  }
}

}  // namespace orvane
