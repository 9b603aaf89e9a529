#include "app/documents/converters/PresentationConverter.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/FileRoutines.h"
#include "common/MessageTable.h"
#include "platform/files/Files.h"
#include "platform/office/Office.h"
#include "platform/office/SlidePages.h"
#include "platform/pump/Pump.h"

namespace orvane {
namespace {

// Pump, let the other side settle for ms milliseconds, pump.
void PumpAround(int ms) {
  platform::Pump();
  platform::PumpFor(ms);
  platform::Pump();
}

// The destination without the extension of its file name ("a.b/c.vtm" -> "a.b/c").
std::string BaseNameOf(const std::string& destination) {
  const std::size_t slash = destination.rfind('/');
  const std::size_t dot = destination.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return destination;
  return destination.substr(0, dot);
}

// Deletes the files of the companion folder and the folder itself (when it holds
// nothing else).
void RemoveSlideFolder(const std::string& folder) {
  if (!platform::DirectoryExists(folder)) return;
  for (const platform::DirEntry& entry : platform::ListByMask(folder, "*")) {
    if (!entry.isDirectory) platform::DeleteFile(entry.fullPath);
  }
  ::rmdir(folder.c_str());
}

void DeleteIfExists(const std::string& path) {
  if (platform::FileExists(path)) platform::DeleteFile(path);
}

// Slide texts follow one another with an empty line between them, so that the last
// words of one slide and the first of the next are never run together.
void AppendSlideSeparator(const std::string& destination) {
  static constexpr char kSeparator[] = "\r\n\r\n";
  platform::File out;
  if (!out.Open(destination, platform::File::Mode::Append) ||
      out.Write(kSeparator, sizeof kSeparator - 1) != static_cast<std::int64_t>(sizeof kSeparator - 1) ||
      !out.Close()) {
    throw std::runtime_error("cannot write " + destination);
  }
}

}  // namespace

void PresentationToText(const std::string& source, const std::string& destination, std::string& error) {
  const std::string webPage = BaseNameOf(destination) + ".htm";
  const std::string slideFolder = platform::SlideFolderOf(webPage);

  DeleteIfExists(destination);
  DeleteIfExists(webPage);
  RemoveSlideFolder(slideFolder);
  error.clear();

  std::vector<std::string> listed;  // slide pages, each replaced by its slide text once made
  std::size_t slideTextsMade = 0;
  try {
    if (!platform::OfficeInstalled()) throw std::runtime_error("LibreOffice is not installed");
    PumpAround(50);

    const platform::OfficeResult saved = platform::SavePresentationAsWebPage(
        source, webPage, platform::kOfficeTimeoutMs, [] { return ConversionCancelled; });
    // Called off: LibreOffice is gone and nothing was made; no error to tell.
    bool cancelled = saved == platform::OfficeResult::Cancelled;
    if (!cancelled && saved != platform::OfficeResult::Done) throw std::runtime_error("presentation not saved");
    PumpAround(50);

    for (int k = 1; !cancelled; ++k) {
      const std::string page = slideFolder + platform::SlidePageName(k);
      if (!platform::FileExists(page)) break;
      listed.push_back(page);
      platform::Pump();
      cancelled = ConversionCancelled;
    }

    for (std::size_t i = 0; i < listed.size() && !cancelled; ++i) {
      const std::string slideText = destination + std::to_string(i + 1);
      std::string slideError;  // a slide that cannot be converted is left out
      ++slideTextsMade;
      HtmlToText(listed[i], slideText, false, slideError, false);
      listed[i] = slideText;
      platform::Pump();
      cancelled = ConversionCancelled;
    }

    for (std::size_t i = 0; i < listed.size() && !cancelled; ++i) {
      if (platform::FileSize64(listed[i]) > 0) {
        if (platform::FileSize64(destination) > 0) AppendSlideSeparator(destination);
        AppendTextFile(destination, listed[i], false);
      }
      DeleteIfExists(listed[i]);
      platform::Pump();
      cancelled = ConversionCancelled;
    }

    for (const std::string& file : listed) DeleteIfExists(file);
  } catch (...) {
    error = GetMessageText(3) + " " + GetMessageText(4);
    DeleteIfExists(destination);  // what was appended before the failure is no result
  }

  // Whatever happened above: no slide text, slide page or web page stays behind.
  for (std::size_t i = 1; i <= slideTextsMade; ++i) DeleteIfExists(destination + std::to_string(i));
  for (const std::string& file : listed) DeleteIfExists(file);
  DeleteIfExists(webPage);
  RemoveSlideFolder(slideFolder);
}

}  // namespace orvane
