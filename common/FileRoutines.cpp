#include "common/FileRoutines.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>

#include "common/CommandLine.h"
#include "common/Globals.h"
#include "platform/files/Files.h"
#include "platform/pump/Pump.h"
#include "platform/text/Strings.h"

namespace orvane {
namespace {

constexpr std::string_view kTempEnding = ".vtm";
constexpr std::size_t kCopyBlock = 64512;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t LastSeparator(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t backslash = path.rfind('\\');
  if (slash == std::string_view::npos) return backslash;
  if (backslash == std::string_view::npos) return slash;
  return std::max(slash, backslash);
}

std::string WithoutQuotes(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (char c : s)
    if (c != '"') r += c;
  return r;
}

// Fixed-point text with a decimal comma, independent of the locale.
std::string Fixed(double value, int decimals) {
  std::array<char, 64> buf;
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, decimals);
  std::string s(buf.data(), res.ptr);
  std::replace(s.begin(), s.end(), '.', ',');
  return s;
}

std::string FixedTwoDecimals(double value) {
  std::string s = Fixed(value, 2);
  if (EndsWith(s, ",00")) s.resize(s.size() - 3);
  return s;
}

std::string TwoDigits(std::int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); }

[[noreturn]] void ThrowFileError(int error, const std::string& what, const std::string& path) {
  throw std::system_error(error ? error : EIO, std::generic_category(), what + " " + path);
}

// Names handed out by NewTempTextFileName and NewTempBaseName: what this process may
// delete at its end. Never destroyed, as it is needed while the program ends.
struct TempFileRecord {
  std::mutex mutex;
  std::vector<std::string> files;
  std::vector<std::pair<std::string, std::string>> bases;  // base, the suffix it was reserved with
  // This process's owner mark in each folder it took names in (see OwnerMarkOf).
  struct Mark {
    std::string folder, path;
    std::unique_ptr<platform::HeldFile> file;
  };
  std::vector<Mark> marks;
};

TempFileRecord& Record() {
  static auto* record = new TempFileRecord;
  return *record;
}

constexpr std::string_view kOwnerEnding = ".owner";
// An owner mark lists at most this much; a longer file is not one of ours.
constexpr std::size_t kOwnerMarkLimit = 1 << 20;

// The owner mark of this process in folder, made on first use: "<pid>-<clock>.owner",
// locked for as long as the process lives and listing, one a line, the names (without
// the folder) of the temporary texts the process took there. A mark whose lock can be
// taken belongs to a program that ended without deleting its texts. The caller holds
// Record().mutex. nullptr when no mark can be made.
platform::HeldFile* OwnerMarkOf(const std::string& folder) {
  for (const auto& mark : Record().marks)
    if (mark.folder == folder) return mark.file.get();
  const std::string name =
      folder + std::to_string(::getpid()) + "-" +
      std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + std::string(kOwnerEnding);
  // Made and locked under another name first: a mark is never seen unlocked by another
  // program's start, which would take it for a dead one.
  const std::string making = name + ".new";
  auto mark = std::make_unique<platform::HeldFile>();
  if (!mark->Create(making)) return nullptr;
  if (std::rename(making.c_str(), name.c_str()) != 0) {
    platform::DeleteFile(making);
    return nullptr;
  }
  Record().marks.push_back({folder, name, std::move(mark)});
  return Record().marks.back().file.get();
}

// Lists path (a name in a folder) in this process's owner mark of that folder.
void MarkOwned(const std::string& path) {
  std::string folder = FolderOf(path);
  if (platform::HeldFile* mark = OwnerMarkOf(folder)) mark->Append(FileNameOf(path) + "\n");
}

// Creates TmpDir + n + ending for the first free n from 0 and answers n's text with the
// folder. When the folder cannot be written the first name not taken is answered
// without creating it, and created is false.
std::string CreateFirstFree(std::string_view ending, bool& created) {
  const std::string folder = TmpDir;
  for (std::uint64_t n = 0;; ++n) {
    std::string base = folder + std::to_string(n);
    const std::string name = base + std::string(ending);
    int error = 0;
    if (platform::CreateExclusive(name, &error)) {
      created = true;
      return base;
    }
    if (error != EEXIST && !platform::PathExists(name)) {
      created = false;
      return base;
    }
  }
}

// Feeds every line of file to onLine, without its line end (CR LF, LF or CR).
// Reads at most size bytes, the size the file had when the work began: a file that
// grows meanwhile (even one appended to itself) is never read without end.
template <typename OnLine>
void ForEachLine(platform::File& file, const std::string& path, std::int64_t size, OnLine onLine) {
  std::string buffer(kCopyBlock, '\0');
  std::string carry;
  bool afterCr = false;
  for (std::int64_t left = size; left > 0; left -= static_cast<std::int64_t>(buffer.size())) {
    if (left < static_cast<std::int64_t>(buffer.size())) buffer.resize(static_cast<std::size_t>(left));
    const std::int64_t got = file.Read(buffer.data(), buffer.size());
    if (got < 0) ThrowFileError(file.Error(), "cannot read", path);
    if (got == 0) break;
    const std::string_view chunk(buffer.data(), static_cast<std::size_t>(got));
    std::size_t i = 0;
    if (afterCr && chunk.front() == '\n') i = 1;
    afterCr = false;
    while (i < chunk.size()) {
      std::size_t end = chunk.find_first_of("\r\n", i);
      if (end == std::string_view::npos) {
        carry.append(chunk.substr(i));
        break;
      }
      if (carry.empty()) {
        onLine(chunk.substr(i, end - i));
      } else {
        carry.append(chunk.substr(i, end - i));
        onLine(std::string_view(carry));
        carry.clear();
      }
      if (chunk[end] == '\r') {
        if (end + 1 < chunk.size()) {
          if (chunk[end + 1] == '\n') ++end;
        } else {
          afterCr = true;  // its LF, if any, starts the next block
        }
      }
      i = end + 1;
    }
    if (got < static_cast<std::int64_t>(buffer.size())) break;  // the file shrank meanwhile
  }
  if (!carry.empty()) onLine(std::string_view(carry));
}

void WriteAll(platform::File& out, std::string_view data, const std::string& path) {
  if (data.empty()) return;
  if (out.Write(data.data(), data.size()) != static_cast<std::int64_t>(data.size()))
    ThrowFileError(out.Error(), "cannot write", path);
}

}  // namespace

std::string FileNameOf(std::string_view path) {
  if (!path.empty() && IsSeparator(path.back())) path.remove_suffix(1);
  const std::size_t sep = LastSeparator(path);
  if (sep != std::string_view::npos) path.remove_prefix(sep + 1);
  return Trim(WithoutQuotes(path));
}

std::string FileTitleOf(std::string_view path) {
  std::string name = FileNameOf(path);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return Trim(name);
}

std::string ExtensionOf(std::string_view path) {
  const std::size_t sep = LastSeparator(path);
  if (sep != std::string_view::npos) path.remove_prefix(sep + 1);
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return {};
  return WithoutQuotes(path.substr(dot + 1));
}

std::string FolderOf(std::string_view path) {
  const std::size_t sep = LastSeparator(path);
  if (sep == std::string_view::npos) return {};
  return WithoutQuotes(path.substr(0, sep + 1));
}

std::int64_t GetFileSize64(const std::string& fileName) {
  return std::max<std::int64_t>(0, platform::FileSize64(fileName));
}

std::string FormatFileSize(bool twoDecimals, std::int64_t size) {
  constexpr std::int64_t kKiB = 1024, kMiB = 1048576, kGiB = 1073741824;
  size = std::max<std::int64_t>(size, 0);  // a byte count; nothing below "0 KB"
  if (size > kGiB) return FixedTwoDecimals(static_cast<double>(size) / kGiB) + " GB";
  if (size <= kMiB) {
    const double kb = static_cast<double>(size) / kKiB;
    return (twoDecimals ? FixedTwoDecimals(kb) : Fixed(std::nearbyint(kb), 0)) + " KB";
  }
  const double mb = static_cast<double>(size) / kMiB;
  return (twoDecimals ? FixedTwoDecimals(mb) : Fixed(mb, 1)) + " MB";
}

std::string FormatHhMmSs(std::int64_t seconds) {
  seconds = std::max<std::int64_t>(seconds, 0);
  return TwoDigits(seconds / 3600) + ":" + TwoDigits(seconds % 3600 / 60) + ":" + TwoDigits(seconds % 60);
}

bool HasSwitch(std::string_view commandSwitch) {
  const std::string wanted = LowerCase(commandSwitch);
  for (int i = 1; i <= ParamCount(); ++i)
    if (LowerCase(ParamStr(i)) == wanted) return true;
  return false;
}

std::string NewTempTextFileName() {
  bool created = false;
  std::string name = CreateFirstFree(kTempEnding, created) + std::string(kTempEnding);
  if (created) {
    std::lock_guard lock(Record().mutex);
    Record().files.push_back(name);
    MarkOwned(name);
  }
  return name;
}

std::string NewTempBaseName(std::string_view suffix) {
  bool created = false;
  std::string base = CreateFirstFree(suffix, created);
  if (created) {
    std::lock_guard lock(Record().mutex);
    Record().bases.emplace_back(base, std::string(suffix));
    if (EndsWith(suffix, kTempEnding)) Record().files.push_back(base + std::string(suffix));
    MarkOwned(base + std::string(suffix));
    // The reserver's own names beside it ("<base>i.vtm" for ".vtm").
    if (suffix == kTempEnding) MarkOwned(base + "i" + std::string(kTempEnding));
  }
  return base;
}

void NextRecordingFileName() {
  for (std::uint64_t n = 1;; ++n) {
    std::string name = "Orvane" + std::to_string(n) + "." + WaveFormatoFile;
    if (!platform::PathExists(WaveNomeDir + name)) {
      RecordingFileName = std::move(name);
      return;
    }
  }
}

void ListFolderFiles(const std::string& folder, const std::string& mask, std::vector<std::string>* list,
                     std::int64_t* count, std::int64_t* total) {
  std::string dir = folder;
  if (dir.empty() || dir.back() != '/') dir += '/';
  for (const platform::DirEntry& entry : platform::ListByMask(dir, mask)) {
    if (entry.isDirectory) continue;
    if (list) list->push_back(entry.fullPath);
    if (count) ++*count;
    if (total) *total += entry.size;
    platform::Pump();
  }
}

void AppendTextFile(const std::string& destination, const std::string& source, bool joinLines) {
  const std::int64_t size = platform::FileSize64(source);
  if (size <= 0) return;
  platform::File in;
  if (!in.Open(source, platform::File::Mode::Read)) ThrowFileError(in.Error(), "cannot open", source);
  platform::File out;
  if (!out.Open(destination, platform::File::Mode::Append)) ThrowFileError(out.Error(), "cannot open", destination);

  if (!joinLines) {
    std::string buffer(kCopyBlock, '\0');
    for (std::int64_t left = size; left > 0; left -= static_cast<std::int64_t>(buffer.size())) {
      if (left < static_cast<std::int64_t>(buffer.size())) buffer.resize(static_cast<std::size_t>(left));
      const std::int64_t got = in.Read(buffer.data(), buffer.size());
      if (got < 0) ThrowFileError(in.Error(), "cannot read", source);
      WriteAll(out, std::string_view(buffer.data(), static_cast<std::size_t>(got)), destination);
      platform::Pump();
      if (got < static_cast<std::int64_t>(buffer.size())) break;  // the file shrank meanwhile
    }
  } else {
    std::string pending;  // written in blocks
    std::string paragraph;
    auto writeParagraph = [&] {
      pending += paragraph;
      pending += "\r\n";
      paragraph.clear();
      if (pending.size() >= kCopyBlock) {
        WriteAll(out, pending, destination);
        pending.clear();
      }
    };
    ForEachLine(in, source, size, [&](std::string_view line) {
      std::string_view t = line;
      while (!t.empty() && IsTrimmable(t.front())) t.remove_prefix(1);
      while (!t.empty() && IsTrimmable(t.back())) t.remove_suffix(1);
      const bool endsParagraph = t.empty() || std::string_view(".!?)]}").find(t.back()) != std::string_view::npos ||
                                 (t.back() >= 'A' && t.back() <= 'Z');
      if (!t.empty()) {
        if (paragraph.empty()) {
          paragraph = line;
        } else if (paragraph.back() == '-' && line.front() >= 'a' && line.front() <= 'z') {
          paragraph.pop_back();
          paragraph += line;
        } else if (paragraph.back() == ' ' || line.front() == ' ') {
          paragraph += line;
        } else {
          paragraph += ' ';
          paragraph += line;
        }
      }
      if (endsParagraph) writeParagraph();
    });
    if (!paragraph.empty()) writeParagraph();
    WriteAll(out, pending, destination);
  }
  if (!out.Close()) ThrowFileError(out.Error(), "cannot write", destination);
}

void DeleteTempTextFiles() {
  std::vector<std::string> files;
  std::vector<std::pair<std::string, std::string>> bases;
  {
    std::lock_guard lock(Record().mutex);
    files.swap(Record().files);
    bases.swap(Record().bases);
  }
  // For a base reserved with ".vtm": "<base>.vtm" and "<base>i.vtm" are its names,
  // "<base>0.vtm" is another name.
  for (const auto& [base, suffix] : bases) {
    if (!EndsWith(suffix, kTempEnding)) continue;
    const std::string stem = FileNameOf(base);
    std::vector<std::string> found;
    std::string folder = FolderOf(base);
    if (folder.empty()) folder = "./";
    ListFolderFiles(folder, stem + "*" + suffix, &found);
    for (std::string& path : found) {
      const std::string name = FileNameOf(path);
      const std::string_view ending =
          std::string_view(name).substr(stem.size(), name.size() - stem.size() - suffix.size());
      if (ending.empty() || !IsDigit(ending.front())) files.push_back(std::move(path));
    }
  }
  int firstError = 0;
  std::string failed;
  for (const std::string& path : files) {
    if (!EndsWith(path, kTempEnding)) continue;
    if (!platform::DeleteFile(path) && errno != ENOENT && firstError == 0) {
      firstError = errno;
      failed = path;
    }
  }
  if (firstError != 0) ThrowFileError(firstError, "cannot delete", failed);
  // Every text is gone: the marks that listed them go too.
  std::vector<TempFileRecord::Mark> marks;
  {
    std::lock_guard lock(Record().mutex);
    marks.swap(Record().marks);
  }
  for (TempFileRecord::Mark& mark : marks) {
    platform::DeleteFile(mark.path);
    mark.file->Release();
  }
}

// Names the program gives its temporary texts: "<n>.vtm" or "<n>i.vtm", optionally
// followed by "_" or by a number.
bool IsProgramTempName(std::string_view name) {
  std::size_t i = 0;
  while (i < name.size() && IsDigit(name[i])) ++i;
  if (i == 0) return false;
  name.remove_prefix(i);
  if (!name.empty() && name.front() == 'i') name.remove_prefix(1);
  if (!StartsWith(name, kTempEnding)) return false;
  name.remove_prefix(kTempEnding.size());
  if (name.empty() || name == "_") return true;
  return std::all_of(name.begin(), name.end(), IsDigit);
}

namespace {

// Whether name is listed, or is a name its lister made beside a listed one ("<listed>_",
// "<listed>" followed by a number).
bool ListedIn(const std::vector<std::string>& listed, std::string_view name) {
  for (const std::string& entry : listed) {
    if (!StartsWith(name, entry)) continue;
    const std::string_view rest = name.substr(entry.size());
    if (rest.empty() || rest == "_" || std::all_of(rest.begin(), rest.end(), IsDigit)) return true;
  }
  return false;
}

// The names a mark's content lists; only bare names of the program's own making count, so
// a mark never names a file of another folder.
std::vector<std::string> ListedNames(std::string_view content) {
  std::vector<std::string> names;
  while (!content.empty()) {
    const std::size_t end = std::min(content.find('\n'), content.size());
    if (IsProgramTempName(content.substr(0, end))) names.emplace_back(content.substr(0, end));
    content.remove_prefix(std::min(end + 1, content.size()));
  }
  return names;
}

// The content of a mark another program holds locked, read without its lock.
std::string ReadLockedMark(const platform::DirEntry& entry) {
  platform::File file;
  if (!file.Open(entry.fullPath, platform::File::Mode::Read)) return {};
  std::string content(static_cast<std::size_t>(std::clamp<std::int64_t>(entry.size, 0, kOwnerMarkLimit)), '\0');
  const std::int64_t got = file.Read(content.data(), content.size());
  content.resize(static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
  return content;
}

}  // namespace

void DeleteStaleTempTextFiles(std::int64_t maxAgeSeconds) {
  if (TmpDir.empty()) return;
  std::vector<std::string> orphaned;  // texts of programs that have ended
  std::vector<std::string> owned;     // texts of programs that run
  for (const platform::DirEntry& entry : platform::ListByMask(TmpDir, "*" + std::string(kOwnerEnding))) {
    if (!entry.isRegularFile) continue;
    platform::HeldFile mark;
    if (mark.TakeExisting(entry.fullPath)) {
      const std::vector<std::string> names = ListedNames(mark.ReadAll(kOwnerMarkLimit));
      orphaned.insert(orphaned.end(), names.begin(), names.end());
      platform::DeleteFile(entry.fullPath);
    } else {
      const std::vector<std::string> names = ListedNames(ReadLockedMark(entry));
      owned.insert(owned.end(), names.begin(), names.end());
    }
  }
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  for (const platform::DirEntry& entry : platform::ListByMask(TmpDir, "*.vtm*")) {
    if (!entry.isRegularFile || !IsProgramTempName(entry.name)) continue;
    // A running program's text stays however old it is; one that no mark lists (a
    // program killed between making it and listing it) goes when it is old.
    if (ListedIn(owned, entry.name)) continue;
    if (ListedIn(orphaned, entry.name) || now - entry.modifiedSeconds > maxAgeSeconds)
      platform::DeleteFile(entry.fullPath);
  }
}

std::string UsableTempFolder(const std::string& wanted) {
  std::string folder = wanted;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  if (!folder.empty() && !platform::PathExists(folder)) platform::CreatePrivateFolder(folder);
  if (platform::IsPrivateFolder(folder)) return folder;
  const std::string fresh = platform::MakePrivateFolder(platform::SystemTempFolder() + "orvanedr-");
  return fresh.empty() ? folder : fresh;
}

void WriteFileBytes(const std::string& path, std::string_view bytes, bool append) {
  platform::File out;
  if (!out.Open(path, append ? platform::File::Mode::Append : platform::File::Mode::Create))
    ThrowFileError(out.Error(), "cannot open", path);
  WriteAll(out, bytes, path);
  if (!out.Close()) ThrowFileError(out.Error(), "cannot write", path);
}

}  // namespace orvane
