/*
 * Loads the PDF engine library, resolves its entry points into shared globals and wraps the
 * render, page-text and options calls. Each wrapper checks both the library and its own entry,
 * returning empty when either is missing, so a library lacking one entry still serves the others.
 * Every engine call runs under EngineLock, so only one runs at a time. Render and text calls also
 * name the calling thread's stop flag to the engine for just that call.
 */
#include "app/pdf/PdfEngine.h"

#include "common/Globals.h"
#include "pdflib/base/WorkCancellation.h"
#include "platform/bestfit/Cp1252BestFit.h"
#include "platform/text/Cp1252.h"

namespace orvane {
namespace {

// The calling thread's stop flag named to the engine for one call and taken back after it,
// so that the engine never holds a flag whose owner may be gone.
class EngineStopFlagName {
 public:
  EngineStopFlagName() {
    if (PdfEngineNameStopFlag) PdfEngineNameStopFlag(pdf::TWorkCancellation::Flag());
  }
  // Runs on every return path of the wrapper, including the early returns after the engine call,
  // so the flag is always withdrawn.
  ~EngineStopFlagName() {
    if (PdfEngineNameStopFlag) PdfEngineNameStopFlag(nullptr);
  }
  EngineStopFlagName(const EngineStopFlagName&) = delete;
  EngineStopFlagName& operator=(const EngineStopFlagName&) = delete;
};

}  // namespace

// Entry pointers are shared by all wrappers; they stay null until LoadPdfEngine resolves them and
// are nulled again by FreePdfEngine.
platform::LibraryHandle PdfEngineLibrary = nullptr;
PdfEngineInitEntry PdfEngineInit = nullptr;
PdfEngineDoneEntry PdfEngineDone = nullptr;
PdfEngineRenderPageEntry PdfEngineRenderPage = nullptr;
PdfEngineGetPageTextEntry PdfEngineGetPageText = nullptr;
PdfEngineSetOptionsEntry PdfEngineSetOptions = nullptr;
PdfEngineNameStopFlagEntry PdfEngineNameStopFlag = nullptr;
std::mutex EngineLock;

platform::LibraryHandle LoadPdfEngine(const std::string& programFolder) {
  // An empty folder falls back to ExeFolder.
  PdfEngineLibrary = platform::LoadLibrary(programFolder.empty() ? ExeFolder : programFolder, "Orvane4.dll");
  if (!PdfEngineLibrary) return nullptr;
  PdfEngineInit = reinterpret_cast<PdfEngineInitEntry>(platform::ResolveEntry(PdfEngineLibrary, "p0"));
  PdfEngineDone = reinterpret_cast<PdfEngineDoneEntry>(platform::ResolveEntry(PdfEngineLibrary, "p1"));
  PdfEngineRenderPage = reinterpret_cast<PdfEngineRenderPageEntry>(platform::ResolveEntry(PdfEngineLibrary, "p2"));
  PdfEngineGetPageText = reinterpret_cast<PdfEngineGetPageTextEntry>(platform::ResolveEntry(PdfEngineLibrary, "p3"));
  PdfEngineSetOptions = reinterpret_cast<PdfEngineSetOptionsEntry>(platform::ResolveEntry(PdfEngineLibrary, "p4"));
  PdfEngineNameStopFlag =
      reinterpret_cast<PdfEngineNameStopFlagEntry>(platform::ResolveEntry(PdfEngineLibrary, "p5"));
  return PdfEngineLibrary;
}

void FreePdfEngine() {
  if (!PdfEngineLibrary) return;
  // Entries are cleared before the library is freed, so a wrapper that checks them never calls
  // into unloaded code.
  PdfEngineInit = nullptr;
  PdfEngineDone = nullptr;
  PdfEngineRenderPage = nullptr;
  PdfEngineGetPageText = nullptr;
  PdfEngineSetOptions = nullptr;
  PdfEngineNameStopFlag = nullptr;
  platform::FreeLibrary(PdfEngineLibrary);
  PdfEngineLibrary = nullptr;
}

std::string EngineRenderPage(const std::string& file, const std::string& password, int dpi, int page) {
  if (!PdfEngineLibrary || !PdfEngineRenderPage) return {};
  std::lock_guard lock(EngineLock);
  // Declared after the lock, so the flag is taken back before EngineLock is released.
  const EngineStopFlagName stop;
  const Orvane4Picture* picture = nullptr;
  // The engine can leave a partly written picture behind a False answer: only a True
  // answer with bytes is a page.
  if (!PdfEngineRenderPage(file.c_str(), password.c_str(), dpi, page, 1, &picture)) return {};
  if (!picture || !picture->data || picture->size == 0) return {};
  return std::string(reinterpret_cast<const char*>(picture->data), picture->size);
}

std::optional<std::string> EngineGetPageText(const std::string& file, const std::string& password, int page,
                                             int option) {
  if (!PdfEngineLibrary || !PdfEngineGetPageText) return std::nullopt;
  std::lock_guard lock(EngineLock);
  const EngineStopFlagName stop;
  const char* text = nullptr;
  // A False answer is std::nullopt, kept apart from a page that has no text.
  if (!PdfEngineGetPageText(file.c_str(), password.c_str(), page, option, &text)) return std::nullopt;
  // A True answer with a null text yields an empty string; otherwise the UTF-8 text is converted
  // to code page 1252 by best fit.
  return text ? Utf8ToCp1252BestFit(text) : std::string();
}

void EngineSetOptions(int units, int originCorner, int jpegQuality) {
  if (!PdfEngineLibrary || !PdfEngineSetOptions) return;
  std::lock_guard lock(EngineLock);
  PdfEngineSetOptions(units, originCorner, jpegQuality);
}

}  // namespace orvane
