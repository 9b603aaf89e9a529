#pragma once
// The binding of the PDF engine library libOrvane4.so: loaded by name from the program
// folder once at start, its exports bound, and every render, text and option call made
// under one process-wide EngineLock that also covers copying the result out, since the
// engine overwrites its picture and text with the next call. A render or text call is called
// off by the calling thread's stop flag (pdf::TWorkCancellation), which is named to the
// engine for the length of the call.
//
// The engine is optional: without it every call answers "nothing" and the documents fall
// back on the in-process library.
#include <mutex>
#include <optional>
#include <string>

#include "pdfengine/Orvane4.h"
#include "platform/loader/Loader.h"

namespace orvane {

using PdfEngineInitEntry = bool (*)();
using PdfEngineDoneEntry = void (*)();
using PdfEngineRenderPageEntry = bool (*)(const char*, const char*, std::int32_t, std::int32_t, std::int32_t,
                                          const Orvane4Picture**);
using PdfEngineGetPageTextEntry = bool (*)(const char*, const char*, std::int32_t, std::int32_t, const char**);
using PdfEngineSetOptionsEntry = void (*)(std::int32_t, std::int32_t, std::int32_t);
using PdfEngineNameStopFlagEntry = void (*)(const Orvane4StopFlag*);

// Set by LoadPdfEngine on the main thread before any document exists, read by every
// document worker afterwards; null when the library or the export is missing.
extern platform::LibraryHandle PdfEngineLibrary;
extern PdfEngineInitEntry PdfEngineInit;
extern PdfEngineDoneEntry PdfEngineDone;
extern PdfEngineRenderPageEntry PdfEngineRenderPage;
extern PdfEngineGetPageTextEntry PdfEngineGetPageText;
extern PdfEngineSetOptionsEntry PdfEngineSetOptions;
// Optional: an engine without it cannot be called off.
extern PdfEngineNameStopFlagEntry PdfEngineNameStopFlag;

// Held over each engine call and the copy of its result. A thread that also holds a
// document's DocumentLock takes that one first.
extern std::mutex EngineLock;

// Loads "Orvane4.dll" (libOrvane4.so) from programFolder (the program's folder when empty)
// and binds the exports that are there. nullptr, with nothing bound, when it cannot load.
platform::LibraryHandle LoadPdfEngine(const std::string& programFolder = {});

// Frees the library and forgets the entries; nothing when it is not loaded.
void FreePdfEngine();

// Page (1-based) of file (UTF-8, passed unchanged) at dpi as a JPEG file's bytes. Empty
// when there is no engine, it made no picture or the calling thread's work was called off.
std::string EngineRenderPage(const std::string& file, const std::string& password, int dpi, int page);

// Page's text with option 0 (plain) or 4 (word boxes), in code page 1252; nothing when
// there is no engine or it answered False.
std::optional<std::string> EngineGetPageText(const std::string& file, const std::string& password, int page,
                                             int option);

// Units, origin corner and JPEG quality of later engine calls; skipped without an engine.
void EngineSetOptions(int units, int originCorner, int jpegQuality);

}  // namespace orvane
