// PdfToText: PDF documents through the converter library libOrvane1.so, which runs in
// the helper program orvane-pdftotext (pdftotext/ConverterProgram.h) so that nothing of
// the library is ever loaded into the program and a conversion can be ended at once. The
// raw text goes to the destination + "_" and is then joined into sentences in the
// destination.
#include "app/documents/converters/PdfConverter.h"

#include <string>

#include "app/documents/converters/Converters.h"
#include "common/FileRoutines.h"
#include "common/Globals.h"
#include "common/MessageTable.h"
#include "pdftotext/ConverterProgram.h"
#include "pdftotext/PdfToTextExport.h"
#include "platform/files/Files.h"
#include "platform/loader/Loader.h"
#include "platform/shell/Shell.h"

namespace orvane {

void PdfToText(const std::string& source, const std::string& destination, std::string& error,
               const PdfConversionLimits& limits) {
  error.clear();
  const std::string intermediate = destination + "_";
  if (platform::FileExists(destination)) platform::DeleteFile(destination);
  // Whatever holds the intermediate name goes, a link as well: the converter writes only
  // into a file this call has just made.
  platform::DeleteFile(intermediate);
  if (!platform::CreateExclusive(intermediate)) {
    error = GetMessageText(6) + " " + GetMessageText(7);
    return;
  }

  // The helper lies beside the running program; the library where the program loads
  // its libraries from.
  const int answer = platform::StartAndWait(
      platform::ExeFolderPath() + pdftotext::kConverterProgram,
      {platform::LibraryPathFor(ExeFolder, "Orvane1.dll"), source, intermediate, std::to_string(limits.maxTextBytes)},
      limits.timeoutMs, [] { return ConversionCancelled; });
  if (answer == -1 || answer == pdftotext::kLibraryMissing) {
    error = GetMessageText(70);
  } else if (answer == -3) {
    // Cancelled: no error, and nothing is kept.
  } else if (answer != pdftotext::kConverted) {
    // f0's refusals, a helper killed at a bound, or any other end of it.
    error = GetMessageText(6) + " " + GetMessageText(7);
  } else {
    try {
      AppendTextFile(destination, intermediate, true);
    } catch (const std::exception& raised) {
      // Converters never raise: answer what the dispatcher answers for a failure inside
      // a converter, and keep no half-written destination.
      error = ConverterFailureText(raised);
      if (platform::FileExists(destination)) platform::DeleteFile(destination);
    }
  }
  platform::DeleteFile(intermediate);
}

void PdfToText(const std::string& source, const std::string& destination, std::string& error) {
  PdfToText(source, destination, error, kPdfConversionLimits);
}

}  // namespace orvane
