// PdfToText: PDF documents through the converter library libOrvane1.so. The library is
// loaded for each conversion and freed right after it, so every conversion starts from
// a freshly loaded library; its raw text goes to the destination + "_" and is then
// joined into sentences in the destination.
#include <cstdint>
#include <string>

#include "app/documents/converters/Converters.h"
#include "common/FileRoutines.h"
#include "common/Globals.h"
#include "common/MessageTable.h"
#include "pdftotext/PdfToTextExport.h"
#include "platform/files/Files.h"
#include "platform/loader/Loader.h"
#include "platform/pump/Pump.h"

namespace orvane {

void PdfToText(const std::string& source, const std::string& destination, std::string& error) {
  error.clear();
  // Freed on every way out of this function, so no handle outlives a conversion.
  platform::Library library(ExeFolder, "Orvane1.dll");
  // A library without its entry point cannot convert either: treat it as missing.
  const auto f0 = library.Entry<pdftotext::F0Function>("f0");
  if (!f0) {
    error = GetMessageText(70);
    return;
  }

  const std::string intermediate = destination + "_";
  if (platform::FileExists(destination)) platform::DeleteFile(destination);
  if (platform::FileExists(intermediate)) platform::DeleteFile(intermediate);

  const std::int32_t result = f0(pdftotext::kCallerCheck1, source.c_str(),
                                 pdftotext::kCallerCheck2, intermediate.c_str());
  if (result != pdftotext::kConverted) {
    platform::Pump();
    if (!platform::FileExists(intermediate)) {
      error = GetMessageText(6) + " " + GetMessageText(7);
    }
  }

  if (error.empty()) {
    try {
      AppendTextFile(destination, intermediate, true);
    } catch (...) {
      // Converters never raise: answer what the dispatcher answers for a failure inside
      // a converter, and keep no half-written destination.
      error = GetMessageText(62) + "\r" + GetMessageText(63) + "\r";
      if (platform::FileExists(destination)) platform::DeleteFile(destination);
    }
  }
  if (platform::FileExists(intermediate)) platform::DeleteFile(intermediate);
}

}  // namespace orvane
