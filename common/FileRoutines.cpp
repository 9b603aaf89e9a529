/*
 * Splits and formats paths, sizes and times for display, reads switches from the recorded command
 * line, and copies or writes files through the platform File type. File work goes in blocks of
 * kCopyBlock bytes, bounded by the size a file had when the call began, and pumps events between
 * blocks or entries. Failed opens, reads, writes and closes become std::system_error carrying the
 * path.
 */
#include "common/FileRoutines.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cerrno>
#include <cmath>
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
// Block size for copying and for reading lines; also the size at which joined paragraphs are
// flushed.
constexpr std::size_t kCopyBlock = 64512;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Answers npos when the path has neither separator; otherwise the later of the two, so in a\b/c
// the split falls at the "/".
std::size_t LastSeparator(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t backslash = path.rfind('\\');
  if (slash == std::string_view::npos) return backslash;
  if (backslash == std::string_view::npos) return slash;
  return std::max(slash, backslash);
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
  // Example: 2.0 gives "2,00" and then "2", while 2.5 stays "2,50".
  if (EndsWith(s, ",00")) s.resize(s.size() - 3);
  return s;
}

std::string TwoDigits(std::int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); }

[[noreturn]] void ThrowFileError(int error, const std::string& what, const std::string& path) {
  // An error code of 0 would read as success, so it is replaced by EIO.
  throw std::system_error(error ? error : EIO, std::generic_category(), what + " " + path);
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
    // The last block is shortened to what is left, so no more than size bytes are ever read.
    if (left < static_cast<std::int64_t>(buffer.size())) buffer.resize(static_cast<std::size_t>(left));
    const std::int64_t got = file.Read(buffer.data(), buffer.size());
    if (got < 0) ThrowFileError(file.Error(), "cannot read", path);
    if (got == 0) break;
    const std::string_view chunk(buffer.data(), static_cast<std::size_t>(got));
    std::size_t i = 0;
    // A CR that ended the previous block and this LF form one line end, so the LF is skipped
    // rather than taken as an empty line.
    if (afterCr && chunk.front() == '\n') i = 1;
    afterCr = false;
    while (i < chunk.size()) {
      std::size_t end = chunk.find_first_of("\r\n", i);
      if (end == std::string_view::npos) {
        carry.append(chunk.substr(i));
        break;
      }
      // With nothing carried, the line lies wholly in this block and is passed as a view into the
      // buffer; carry holds the start of a line begun in an earlier block.
      if (carry.empty()) {
        onLine(chunk.substr(i, end - i));
      } else {
        carry.append(chunk.substr(i, end - i));
        onLine(std::string_view(carry));
        carry.clear();
      }
      // CR LF counts as one line end, and a lone CR or LF as one too: "a", CR, LF, "b" gives the
      // lines "a" and "b".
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
  // A last line without a line end is still passed; an empty one is not.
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
  return Trim(path);
}

std::string FileTitleOf(std::string_view path) {
  std::string name = FileNameOf(path);
  // Example: "a.tar.gz" gives "a.tar", and ".profile" gives the empty text, since its only dot
  // comes first.
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return Trim(name);
}

std::string ExtensionOf(std::string_view path) {
  // Unlike FileNameOf, a trailing separator is kept, so "/x/y.d/" leaves an empty name and answers
  // the empty text.
  const std::size_t sep = LastSeparator(path);
  if (sep != std::string_view::npos) path.remove_prefix(sep + 1);
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return {};
  return std::string(path.substr(dot + 1));
}

std::string FolderOf(std::string_view path) {
  const std::size_t sep = LastSeparator(path);
  if (sep == std::string_view::npos) return {};
  return std::string(path.substr(0, sep + 1));
}

std::int64_t GetFileSize64(const std::string& fileName) {
  return std::max<std::int64_t>(0, platform::FileSize64(fileName));
}

std::string FormatFileSize(bool twoDecimals, std::int64_t size) {
  constexpr std::int64_t kKiB = 1024, kMiB = 1048576, kGiB = 1073741824;
  size = std::max<std::int64_t>(size, 0);  // a byte count; nothing below "0 KB"
  // Only sizes above 1 GiB go to GB: exactly 1 GiB shows as "1024,0 MB" and exactly 1 MiB as "1024
  // KB".
  if (size > kGiB) return FixedTwoDecimals(static_cast<double>(size) / kGiB) + " GB";
  if (size <= kMiB) {
    const double kb = static_cast<double>(size) / kKiB;
    // Example: 1536 bytes are 1.5 KB, giving "1,50 KB" with twoDecimals; without it, nearbyint
    // rounds 1.5 to 2, giving "2 KB".
    return (twoDecimals ? FixedTwoDecimals(kb) : Fixed(std::nearbyint(kb), 0)) + " KB";
  }
  const double mb = static_cast<double>(size) / kMiB;
  return (twoDecimals ? FixedTwoDecimals(mb) : Fixed(mb, 1)) + " MB";
}

std::string FormatHhMmSs(std::int64_t seconds) {
  seconds = std::max<std::int64_t>(seconds, 0);
  // Example: 3725 seconds give "01:02:05"; 360000 give "100:00:00".
  return TwoDigits(seconds / 3600) + ":" + TwoDigits(seconds % 3600 / 60) + ":" + TwoDigits(seconds % 60);
}

bool HasSwitch(std::string_view commandSwitch) {
  const std::string wanted = LowerCase(commandSwitch);
  // Starts at 1 so that parameter 0, the program's own path, is never matched.
  for (int i = 1; i <= ParamCount(); ++i)
    if (LowerCase(ParamStr(i)) == wanted) return true;
  return false;
}

void NextRecordingFileName() {
  // Tries names in order until one is free; n restarts at 1 on every call, so earlier gaps are
  // reused.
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
    // count and total are added to, not reset, so the caller sets their starting values.
    if (count) ++*count;
    if (total) *total += entry.size;
    platform::Pump();
  }
}

void AppendTextFile(const std::string& destination, const std::string& source, bool joinLines) {
  const std::int64_t size = platform::FileSize64(source);
  // A size of 0 or less returns before either file is opened, so destination is not created then.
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
    // Output collects here and is written once it reaches kCopyBlock bytes, and again at the end.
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
      // A line ends a paragraph when it is blank, or when its trimmed text ends in . ! ? ) ] } or
      // an upper-case letter: "the end." ends one, "and so" does not.
      const bool endsParagraph = t.empty() || std::string_view(".!?)]}").find(t.back()) != std::string_view::npos ||
                                 (t.back() >= 'A' && t.back() <= 'Z');
      if (!t.empty()) {
        if (paragraph.empty()) {
          // The untrimmed line is kept; a blank line with no paragraph open still writes an empty
          // CR LF line, so blank lines survive.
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

std::string UsableTempFolder(const std::string& wanted) {
  std::string folder = wanted;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  // Creation can fail; IsPrivateFolder then decides, and a folder that is not private falls
  // through to a fresh one.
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
