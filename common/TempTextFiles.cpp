#include "common/TempTextFiles.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "common/FileRoutines.h"
#include "common/Globals.h"
#include "platform/files/Files.h"
#include "platform/text/Strings.h"

namespace orvane {
namespace {

constexpr std::string_view kTextEnding = ".vtm";

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void ThrowDeleteFailure(int error, const std::string& path) {
  throw std::system_error(error ? error : EIO, std::generic_category(), "cannot delete " + path);
}

// Every temporary text a program takes is claimed in an owner mark of its own in the
// text's folder, "<pid>-<clock>.owner", held locked for as long as the program lives: one
// line "<name> <claim>" per name, the name without its folder. Claims are numbered in the
// order they were made, across programs: a program that deleted a text of its own may
// see its number taken by another, whose later claim then outranks its own. A mark whose
// lock can be taken belongs to a program that ended without deleting its texts. Claims
// are made, and texts deleted for their owners, only while the folder itself is held
// locked (kFolderWaitMs at most), so no program decides on a name another is claiming.
constexpr std::string_view kOwnerEnding = ".owner";
// An owner mark lists at most this much; a longer file is not one of ours.
constexpr std::size_t kOwnerMarkLimit = 1 << 20;
constexpr int kFolderWaitMs = 2000;

// Names handed out by NewTempTextFileName and NewTempBaseName, with the claim each was
// taken under: what this process may delete at its end. Never destroyed, as it is needed
// while the program ends.
struct TempFileRecord {
  std::mutex mutex;
  struct Taken {
    std::string path;    // a text's full name; for a base, the base without its suffix
    std::string suffix;  // for a base: the suffix it was reserved with; empty for a text
    std::uint64_t claim = 0;
  };
  std::vector<Taken> files, bases;
  // This process's owner mark in each folder it took names in.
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

// Names the program gives its temporary texts: "<n>.vtm" or "<n>i.vtm", optionally
// followed by "_" or by a number.
bool IsProgramTempName(std::string_view name) {
  std::size_t i = 0;
  while (i < name.size() && IsDecimalDigit(name[i])) ++i;
  if (i == 0) return false;
  name.remove_prefix(i);
  if (!name.empty() && name.front() == 'i') name.remove_prefix(1);
  if (!StartsWith(name, kTextEnding)) return false;
  name.remove_prefix(kTextEnding.size());
  if (name.empty() || name == "_") return true;
  return std::all_of(name.begin(), name.end(), IsDecimalDigit);
}

// One line of an owner mark.
struct Claim {
  std::string name;
  std::uint64_t number = 0;
  bool ownerRuns = true;
};

// Whether the claim covers name: the name itself, or a name its taker made beside it
// ("<name>_", "<name>" followed by a number).
bool Covers(const Claim& claim, std::string_view name) {
  if (!StartsWith(name, claim.name)) return false;
  const std::string_view rest = name.substr(claim.name.size());
  return rest.empty() || rest == "_" || std::all_of(rest.begin(), rest.end(), IsDecimalDigit);
}

// The claims a mark's content lists; only bare names of the program's own making count,
// so a mark never names a file of another folder. A line without a number is the
// earliest claim there can be.
void AddClaims(std::string_view content, bool ownerRuns, std::vector<Claim>& claims) {
  while (!content.empty()) {
    const std::size_t end = std::min(content.find('\n'), content.size());
    std::string_view line = content.substr(0, end);
    content.remove_prefix(std::min(end + 1, content.size()));
    std::uint64_t number = 0;
    if (const std::size_t blank = line.find(' '); blank != std::string_view::npos) {
      const std::string_view digits = line.substr(blank + 1);
      if (std::from_chars(digits.data(), digits.data() + digits.size(), number).ptr != digits.data() + digits.size())
        continue;
      line = line.substr(0, blank);
    }
    if (IsProgramTempName(line)) claims.push_back({std::string(line), number, ownerRuns});
  }
}

// The content of a mark another program may hold locked, read without its lock.
std::string ReadMark(const platform::DirEntry& entry) {
  platform::File file;
  if (!file.Open(entry.fullPath, platform::File::Mode::Read)) return {};
  std::string content(static_cast<std::size_t>(std::clamp<std::int64_t>(entry.size, 0, kOwnerMarkLimit)), '\0');
  const std::int64_t got = file.Read(content.data(), content.size());
  content.resize(static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
  return content;
}

bool IsOwnMark(const std::string& path) {
  for (const auto& mark : Record().marks)
    if (mark.path == path) return true;
  return false;
}

using DeadMarks = std::vector<std::pair<std::string, std::unique_ptr<platform::HeldFile>>>;

// The claims of the marks in folder, this process's own left out when asked. With dead
// given, a mark whose lock can be taken is claimed as its ended program's (ownerRuns
// false) and kept locked in dead, for the caller to delete once it has dealt with its
// texts; without it, every mark counts as a running program's. The caller holds
// Record().mutex.
std::vector<Claim> ClaimsIn(const std::string& folder, bool leaveOutOwn, DeadMarks* dead) {
  std::vector<Claim> claims;
  for (const platform::DirEntry& entry : platform::ListByMask(folder, "*" + std::string(kOwnerEnding))) {
    if (!entry.isRegularFile || (leaveOutOwn && IsOwnMark(entry.fullPath))) continue;
    auto mark = std::make_unique<platform::HeldFile>();
    if (dead && mark->TakeExisting(entry.fullPath)) {
      AddClaims(mark->ReadAll(kOwnerMarkLimit), false, claims);
      dead->emplace_back(entry.fullPath, std::move(mark));
    } else {
      AddClaims(ReadMark(entry), true, claims);
    }
  }
  return claims;
}

// The latest claim that covers name; nullptr when none does.
const Claim* LatestClaimOf(const std::vector<Claim>& claims, std::string_view name) {
  const Claim* latest = nullptr;
  for (const Claim& claim : claims)
    if (Covers(claim, name) && (!latest || claim.number > latest->number)) latest = &claim;
  return latest;
}

// The owner mark of this process in folder, made on first use; nullptr when none can be
// made. The caller holds Record().mutex.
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

// The number of a claim made now in folder: past every claim its marks hold. The caller
// holds Record().mutex and the folder's lock.
std::uint64_t NextClaim(const std::string& folder) {
  std::uint64_t last = 0;
  for (const Claim& claim : ClaimsIn(folder, false, nullptr)) last = std::max(last, claim.number);
  return last + 1;
}

// Lists path (a name in a folder) in this process's owner mark of that folder.
void MarkOwned(const std::string& path, std::uint64_t claim) {
  if (platform::HeldFile* mark = OwnerMarkOf(FolderOf(path)))
    mark->Append(FileNameOf(path) + " " + std::to_string(claim) + "\n");
}

// Creates TmpDir + n + ending for the first free n from 0, claims it and answers n's
// text with the folder; with a base, the names the base's user makes beside it are
// claimed too. When the folder cannot be written the first name not taken is answered
// without creating it, and nothing is claimed. Empty when the folder's lock cannot be
// had (its holder is stopped, or keeps it past kFolderWaitMs).
std::string ClaimFirstFree(std::string_view ending, bool base) {
  const std::string folder = TmpDir;
  std::lock_guard lock(Record().mutex);
  platform::HeldFile folderLock;
  // No name is decided without the lock: another program may be claiming it right now.
  // A folder that is not there holds no names, and its first one is answered for the
  // caller's create to fail on.
  if (!folderLock.HoldFolder(folder.empty() ? "./" : folder, kFolderWaitMs) &&
      platform::DirectoryExists(folder.empty() ? "./" : folder))
    return {};
  for (std::uint64_t n = 0;; ++n) {
    std::string stem = folder + std::to_string(n);
    const std::string name = stem + std::string(ending);
    int error = 0;
    if (platform::CreateExclusive(name, &error)) {
      const std::uint64_t claim = NextClaim(folder);
      if (base) {
        Record().bases.push_back({stem, std::string(ending), claim});
        if (EndsWith(ending, kTextEnding)) Record().files.push_back({name, {}, claim});
        // The reserver's own names beside it ("<base>i.vtm" for ".vtm").
        if (ending == kTextEnding) MarkOwned(stem + "i" + std::string(kTextEnding), claim);
      } else {
        Record().files.push_back({name, {}, claim});
      }
      MarkOwned(name, claim);
      return stem;
    }
    if (error != EEXIST && !platform::PathExists(name)) return stem;
  }
}

}  // namespace

std::string NewTempTextFileName() {
  const std::string stem = ClaimFirstFree(kTextEnding, false);
  return stem.empty() ? stem : stem + std::string(kTextEnding);
}

std::string NewTempBaseName(std::string_view suffix) { return ClaimFirstFree(suffix, true); }

void DeleteTempTextFiles() {
  std::vector<TempFileRecord::Taken> files, bases;
  {
    std::lock_guard lock(Record().mutex);
    files.swap(Record().files);
    bases.swap(Record().bases);
  }
  // For a base reserved with ".vtm": "<base>.vtm" and "<base>i.vtm" are its names,
  // "<base>0.vtm" is another name.
  for (const TempFileRecord::Taken& base : bases) {
    if (!EndsWith(base.suffix, kTextEnding)) continue;
    const std::string stem = FileNameOf(base.path);
    std::vector<std::string> found;
    std::string folder = FolderOf(base.path);
    if (folder.empty()) folder = "./";
    ListFolderFiles(folder, stem + "*" + base.suffix, &found);
    for (std::string& path : found) {
      const std::string name = FileNameOf(path);
      const std::string_view ending =
          std::string_view(name).substr(stem.size(), name.size() - stem.size() - base.suffix.size());
      if (ending.empty() || !IsDecimalDigit(ending.front())) files.push_back({std::move(path), {}, base.claim});
    }
  }
  std::lock_guard lock(Record().mutex);
  // Folder by folder, under its lock: a name another program claimed after this one is
  // that program's text now, and stays.
  std::stable_sort(files.begin(), files.end(),
                   [](const auto& x, const auto& y) { return FolderOf(x.path) < FolderOf(y.path); });
  int firstError = 0;
  std::string failed;
  std::vector<std::string> keptFolders;
  for (auto from = files.begin(); from != files.end();) {
    const std::string folder = FolderOf(from->path);
    const auto to = std::find_if(from, files.end(), [&](const auto& t) { return FolderOf(t.path) != folder; });
    platform::HeldFile folderLock;
    if (!folderLock.HoldFolder(folder.empty() ? "./" : folder, kFolderWaitMs)) {
      // Another program may be claiming one of these names now: they stay, with the mark
      // that claims them, for the next start to delete once this program is gone.
      keptFolders.push_back(folder);
      from = to;
      continue;
    }
    const std::vector<Claim> others = ClaimsIn(folder, true, nullptr);
    for (; from != to; ++from) {
      if (!EndsWith(from->path, kTextEnding)) continue;
      const Claim* latest = LatestClaimOf(others, FileNameOf(from->path));
      if (latest && latest->number > from->claim) continue;
      if (!platform::DeleteFile(from->path) && errno != ENOENT && firstError == 0) {
        firstError = errno;
        failed = from->path;
      }
    }
  }
  if (firstError != 0) ThrowDeleteFailure(firstError, failed);
  // Every text is gone: the marks that claimed them go too.
  for (TempFileRecord::Mark& mark : Record().marks) {
    if (std::find(keptFolders.begin(), keptFolders.end(), mark.folder) == keptFolders.end())
      platform::DeleteFile(mark.path);
    mark.file->Release();
  }
  Record().marks.clear();
}

void DeleteStaleTempTextFiles(std::int64_t maxAgeSeconds) {
  if (TmpDir.empty()) return;
  std::lock_guard lock(Record().mutex);
  platform::HeldFile folderLock;
  // Without the lock a text may be in the middle of being claimed: a later start cleans up.
  if (!folderLock.HoldFolder(TmpDir, kFolderWaitMs)) return;
  DeadMarks dead;
  const std::vector<Claim> claims = ClaimsIn(TmpDir, false, &dead);
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  for (const platform::DirEntry& entry : platform::ListByMask(TmpDir, "*.vtm*")) {
    if (!entry.isRegularFile || !IsProgramTempName(entry.name)) continue;
    // A text is its latest claimer's: a running program's stays however old it is, an
    // ended one's goes. One no mark claims (its program was killed between making it
    // and claiming it) goes when it is old.
    const Claim* latest = LatestClaimOf(claims, entry.name);
    if (latest ? !latest->ownerRuns : now - entry.modifiedSeconds > maxAgeSeconds)
      platform::DeleteFile(entry.fullPath);
  }
  for (auto& [path, mark] : dead) platform::DeleteFile(path);
}

}  // namespace orvane
