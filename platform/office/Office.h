#pragma once
// The office layer: documents and presentations converted by a headless LibreOffice
// ("soffice", looked up in PATH). Each conversion starts its own LibreOffice with a
// profile folder of its own, so an office the user has open never takes the job and two
// conversions never share state; the profile and every intermediate file live in a
// private temporary folder that is removed before the call returns. The source is
// handed to LibreOffice through a link with a plain name, so blanks, quotes and
// non-ASCII letters in the caller's paths never reach its command line or its naming of
// the output. Calls wait on the calling thread, pumping events (platform/pump/Pump.h),
// and never longer than their time-out, nor once their stop predicate (asked after every
// pump) answers true: LibreOffice and everything it started are then killed, and the
// private folder is removed before the call returns. The folder of a program killed
// during a conversion is removed by RemoveAbandonedOfficeFolders.
#include <cstdint>
#include <functional>
#include <string>

namespace orvane::platform {

enum class OfficeResult {
  Done,      // the output was written
  Missing,   // LibreOffice is not installed or could not be started
  Refused,   // LibreOffice ended without writing the output (also: the source is missing)
  TimedOut,  // killed after the time-out; nothing was written
  DiskFull,  // failed, and the disk of the temporary folder or of the output is (nearly) full
  NotWritable,  // failed, and the temporary folder or the output's folder cannot be written
  Cancelled, // the stop predicate answered true; LibreOffice was killed, nothing was written
};

// Less free room than this on the disk of the temporary folder or of the output, when a
// conversion fails, is taken as the reason: LibreOffice's profile alone takes megabytes.
constexpr std::int64_t kOfficeLowRoomBytes = 32 << 20;

// Long enough for large documents on a slow machine, short enough that a LibreOffice
// that hangs does not hold the program for good.
constexpr int kOfficeTimeoutMs = 180000;

// Whether an executable "soffice" is found in PATH.
bool OfficeInstalled();

// Opens the document and saves it as plain text in code page 1252 with CR LF line ends
// (characters the code page lacks take their nearest form, Cp1252BestFit.h, else '?'). Spreadsheets ("xls", "xlw", "wk1", "wk3",
// "wk4") give one line per row with the cells separated by TAB. The destination is
// replaced only on Done; otherwise it is left as it was.
OfficeResult SaveDocumentAsText(const std::string& source, const std::string& destination,
                                int timeoutMs = kOfficeTimeoutMs, const std::function<bool()>& stop = {});

// Saves a presentation as a web page: webPage (LibreOffice's one HTML page holding every
// slide, UTF-8) and, beside it, the folder SlideFolderOf(webPage) with one page per
// slide, "slide0001.htm", "slide0002.htm"..., each an HTML page in code page 1252 that
// holds that slide's part of the web page. On any result other than Done neither the web
// page nor the folder is created.
OfficeResult SavePresentationAsWebPage(const std::string& source, const std::string& webPage,
                                       int timeoutMs = kOfficeTimeoutMs,
                                       const std::function<bool()>& stop = {});

// Removes the private folders, in the system's temporary folder, of conversions whose
// program is gone (killed during a conversion), after killing the LibreOffice still at
// work in them. The folders of running conversions stay.
void RemoveAbandonedOfficeFolders();

// webPage without its extension, followed by "_file/".
std::string SlideFolderOf(const std::string& webPage);

}  // namespace orvane::platform
