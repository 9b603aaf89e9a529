#include "platform/office/Office.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/bestfit/Cp1252BestFit.h"
#include "platform/files/Files.h"
#include "platform/office/SlidePages.h"
#include "platform/shell/Shell.h"
#include "platform/text/LineEnds.h"
#include "platform/text/Strings.h"

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOfficeProgram = "soffice";

// Writer's text filter: UTF-8, CR LF line ends. The text is turned into code page 1252
// afterwards with the best fit for what it lacks (LibreOffice's own conversion writes "?").
constexpr const char* kWriterTextFilter = "txt:Text (encoded):UTF8,CRLF,,";
// Calc's text filter: TAB between cells, no quotes around text, UTF-8 (by its number: Calc
// does not know the name), starting at line 1. It always ends lines with LF, which the
// conversion turns into CR LF afterwards.
constexpr const char* kCalcTextFilter = "txt:Text - txt - csv (StarCalc):9,,76,1";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr const char* kPresentationFilter = "html:impress_html_Export";

constexpr const char* kWorkFolderPrefix = "orvane-office-";
// Held locked in a work folder by the program whose conversion uses it, for as long as
// the program lives: a folder whose owner lock can be taken belongs to a program that
// was killed.
constexpr const char* kOwnerLockName = "owner";
// A work folder without an owner lock is one being made right now, or one left by a
// program of old; past this age it is the latter.
constexpr std::int64_t kUnownedFolderAgeSeconds = 600;

// Removes folder and everything in it; links inside are removed, never what they point
// to. A LibreOffice just killed may still finish a file it was making as it dies, which
// fails the first attempt; a few more are cheap.
void RemoveFolder(const std::string& folder) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (!fs::exists(fs::symlink_status(folder, ec))) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// A folder of our own under the system's temporary folder, owned (kOwnerLockName) while
// the holder lives and removed with everything in it when the holder goes.
class PrivateFolder {
 public:
  PrivateFolder() {
    path_ = MakePrivateFolder(SystemTempFolder() + kWorkFolderPrefix);
    if (path_.empty()) return;
    if (!owner_.Create(path_ + kOwnerLockName)) {
      RemoveFolder(path_);
      path_.clear();
    }
  }
  ~PrivateFolder() {
    if (path_.empty()) return;
    RemoveFolder(path_);
    owner_.Release();
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  bool Ok() const { return !path_.empty(); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  HeldFile owner_;
};

// The folder of LibreOffice's programs (the launcher, soffice.bin), where "soffice"
// leads; empty when it is not installed.
std::string OfficeProgramFolder() {
  const std::string file = ProgramFile(kOfficeProgram);
  const std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

// A file URL for LibreOffice's -env: settings: every byte outside the unreserved set and
// "/" is percent-encoded, so blanks and non-ASCII letters of $TMPDIR survive.
std::string FileUrl(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (const char c : path) {
    const unsigned char b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
        b == '.' || b == '_' || b == '~' || b == '/') {
      url += c;
    } else {
      url += '%';
      url += kHex[b >> 4];
      url += kHex[b & 15];
    }
  }
  return url;
}

// The source's extension, lower-cased, when it is short and plain; LibreOffice's type
// detection likes to see it. Anything else is left out of the link's name.
std::string PlainExtension(const std::string& source) {
  const std::string name = fs::path(source).filename().string();
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {};
  const std::string ext = LowerCase(name.substr(dot + 1));
  if (ext.empty() || ext.size() > 10) return {};
  for (const char c : ext) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return {};
  }
  return ext;
}

bool ReadWholeFile(const std::string& path, std::string& data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteWholeFile(const std::string& path, std::string_view data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  out.close();
  return !out.fail();
}

// Moves a finished file over the destination: a rename when both are on one file
// system, else a copy, removed again when it fails half way.
bool MoveOver(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (!ec) return true;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (!ec) return true;
  fs::remove(to, ec);
  return false;
}

// One run of LibreOffice converting source with the given --convert-to argument into
// the work folder. On Done, output holds the path of what it wrote (the source's link
// name with outputExtension).
OfficeResult RunConversion(const std::string& source, const PrivateFolder& work,
                           const std::string& convertTo, const std::string& outputExtension,
                           int timeoutMs, const std::function<bool()>& stop, std::string& output) {
  if (!FileExists(source)) return OfficeResult::Refused;
  std::error_code ec;
  const std::string inFolder = work.Path() + "in/";
  const std::string outFolder = work.Path() + "out/";
  // LibreOffice's own temporary folder ("lu*.tmp"), which it leaves behind whenever it is
  // ended midway: inside the work folder it goes with it.
  const std::string tempFolder = work.Path() + "tmp/";
  fs::create_directories(inFolder, ec);
  fs::create_directories(outFolder, ec);
  fs::create_directories(tempFolder, ec);
  if (ec) return OfficeResult::Refused;

  const std::string ext = PlainExtension(source);
  const std::string link = inFolder + "document" + (ext.empty() ? "" : "." + ext);
  const fs::path absoluteSource = fs::absolute(source, ec);
  if (ec) return OfficeResult::Refused;
  fs::create_symlink(absoluteSource, link, ec);
  if (ec) {
    // A file system without links: a copy does as well, only slower.
    fs::copy_file(absoluteSource, link, ec);
    if (ec) return OfficeResult::Refused;
  }

  const std::vector<std::string> args = {
      "--headless",
      "--norestore",
      "-env:UserInstallation=" + FileUrl(work.Path() + "profile"),
      "--convert-to",
      convertTo,
      "--outdir",
      outFolder,
      link,
  };
  const int rc = StartAndWait(kOfficeProgram, args, timeoutMs, stop, {"TMPDIR=" + tempFolder});
  if (rc == -1) return OfficeResult::Missing;
  if (rc == -2) return OfficeResult::TimedOut;
  if (rc == -3) return OfficeResult::Cancelled;
  output = outFolder + "document." + outputExtension;
  // LibreOffice answers 0 also when it could not load or store the document; only the
  // file it leaves tells.
  if (rc != 0 || !FileExists(output)) return OfficeResult::Refused;
  return OfficeResult::Done;
}

// A failed conversion's answer: NotWritable when the temporary folder or the output's
// folder cannot be written (taken away rights, a file system made read-only), else
// DiskFull when the disk of either is short of room, since LibreOffice says nothing of
// why it wrote nothing. A folder that cannot be written is told first: its disk's room
// says nothing then.
OfficeResult Failed(const std::string& output) {
  const std::string outputFolder = fs::path(output).parent_path().string();
  const std::string folders[] = {SystemTempFolder(), outputFolder.empty() ? std::string(".") : outputFolder};
  for (const std::string& folder : folders) {
    if (::access(folder.c_str(), W_OK | X_OK) != 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
      return OfficeResult::NotWritable;
    }
  }
  for (const std::string& folder : folders) {
    const std::int64_t room = FreeRoom(folder);
    if (room >= 0 && room < kOfficeLowRoomBytes) return OfficeResult::DiskFull;
  }
  return OfficeResult::Refused;
}

bool IsSpreadsheetExtension(const std::string& ext) {
  return ext == "xls" || ext == "xlw" || ext == "wk1" || ext == "wk3" || ext == "wk4";
}

}  // namespace

bool OfficeInstalled() { return ProgramInPath(kOfficeProgram); }

OfficeResult SaveDocumentAsText(const std::string& source, const std::string& destination,
                                int timeoutMs, const std::function<bool()>& stop) {
  // Failures are judged while the work folder still holds what LibreOffice wrote into it
  // before the disk ran out.
  PrivateFolder work;
  if (!work.Ok()) return Failed(destination);
  const bool spreadsheet = IsSpreadsheetExtension(PlainExtension(source));
  std::string output;
  const OfficeResult result = RunConversion(
      source, work, spreadsheet ? kCalcTextFilter : kWriterTextFilter, "txt", timeoutMs, stop, output);
  if (result == OfficeResult::Refused && FileExists(source)) return Failed(destination);
  if (result != OfficeResult::Done) return result;
  std::string text;
  if (!ReadWholeFile(output, text)) return Failed(destination);
  if (text.starts_with(kByteOrderMark)) text.erase(0, kByteOrderMark.size());
  text = Utf8ToCp1252BestFit(text);
  if (!WriteWholeFile(output, spreadsheet ? WithCrLf(text) : text)) return Failed(destination);
  return MoveOver(output, destination) ? OfficeResult::Done : Failed(destination);
}

OfficeResult SavePresentationAsWebPage(const std::string& source, const std::string& webPage,
                                       int timeoutMs, const std::function<bool()>& stop) {
  PrivateFolder work;
  if (!work.Ok()) return OfficeResult::Refused;
  std::string output;
  const OfficeResult result =
      RunConversion(source, work, kPresentationFilter, "html", timeoutMs, stop, output);
  if (result != OfficeResult::Done) return result;

  std::string page;
  if (!ReadWholeFile(output, page)) return OfficeResult::Refused;
  const std::vector<std::string> slides = SplitPresentationPage(page);

  // The slide pages are made in the work folder and moved into place as a whole, so a
  // failure half way leaves nothing behind.
  const std::string slideFolder = SlideFolderOf(webPage);
  const std::string madeFolder = work.Path() + "slides/";
  std::error_code ec;
  fs::create_directories(madeFolder, ec);
  if (ec) return OfficeResult::Refused;
  for (std::size_t k = 0; k < slides.size(); ++k) {
    if (!WriteWholeFile(madeFolder + SlidePageName(static_cast<int>(k) + 1),
                        SlidePageHtml(slides[k]))) {
      return OfficeResult::Refused;
    }
  }
  fs::rename(madeFolder, slideFolder.substr(0, slideFolder.size() - 1), ec);
  if (ec) {
    // Another file system, or a folder of that name already there.
    fs::copy(madeFolder, slideFolder,
             fs::copy_options::overwrite_existing | fs::copy_options::recursive, ec);
    if (ec) {
      for (std::size_t k = 0; k < slides.size(); ++k) {
        DeleteFile(slideFolder + SlidePageName(static_cast<int>(k) + 1));
      }
      fs::remove(slideFolder, ec);
      return OfficeResult::Refused;
    }
  }
  if (!MoveOver(output, webPage)) {
    for (std::size_t k = 0; k < slides.size(); ++k) {
      DeleteFile(slideFolder + SlidePageName(static_cast<int>(k) + 1));
    }
    fs::remove(slideFolder, ec);
    return OfficeResult::Refused;
  }
  return OfficeResult::Done;
}

void RemoveAbandonedOfficeFolders() {
  const std::string temp = SystemTempFolder();
  const auto now = fs::file_time_type::clock::now();
  // mkdtemp's six characters after the prefix: nothing else of that name is ours.
  for (const DirEntry& entry : ListByMask(temp, std::string(kWorkFolderPrefix) + "??????")) {
    // Never through a link, never a folder someone else could have made.
    if (!IsPrivateFolder(entry.fullPath)) continue;
    const std::string folder = entry.fullPath + "/";
    const std::string ownerLock = folder + kOwnerLockName;
    HeldFile owner;
    if (owner.TakeExisting(ownerLock)) {
      // The LibreOffice of a conversion whose program was killed runs on alone.
      KillProgramsNaming(OfficeProgramFolder(), folder);
    } else {
      std::error_code ec;
      if (fs::exists(fs::symlink_status(ownerLock, ec))) continue;  // its program runs
      const auto changed = fs::last_write_time(folder, ec);
      if (ec || now - changed < std::chrono::seconds(kUnownedFolderAgeSeconds)) continue;
    }
    RemoveFolder(folder);
  }
}

std::string SlideFolderOf(const std::string& webPage) {
  const std::size_t slash = webPage.rfind('/');
  const std::size_t dot = webPage.rfind('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? webPage.substr(0, dot) : webPage) + "_file/";
}

}  // namespace orvane::platform
