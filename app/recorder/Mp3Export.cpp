#include "app/recorder/Mp3Export.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "app/recorder/LameCoder.h"
#include "platform/text/Cp1252.h"
#include "common/FileRoutines.h"
#include "platform/text/Strings.h"
#include "platform/files/Files.h"

namespace orvane {
namespace {

// Told after a failed export, before the kept file's name.
constexpr const char* kKeptAsWave = "La registrazione \xE8 stata conservata in formato Wave nel file:";
constexpr const char* kRecordingLost = "Non \xE8 stato possibile conservare la registrazione.";

// Renames from to to unless to exists; false (errno set) otherwise.
bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace rename: look first.
  if (platform::PathExists(to)) {
    errno = EEXIST;
    return false;
  }
  return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

std::string Mp3ExportTempName(const std::string& recording) { return recording + "-tmp.mp3"; }

Mp3ExportResult ExportRecordingToMp3(TLameCoder& coder, const std::string& recording, std::string& error) {
  error.clear();
  const std::string temp = Mp3ExportTempName(recording);
  if (platform::PathExists(temp)) platform::DeleteFile(temp);
  coder.SetInputFiles({recording});
  coder.SetOutputFiles({temp});
  // The end event comes only when every chunk was encoded; an abort returns without it.
  bool ended = false;
  coder.OnEndProcess = [&ended](TLameCoder&) { ended = true; };
  try {
    coder.Encode();
  } catch (const std::exception& e) {
    error = e.what();
    if (error.empty()) error = "Errore fatale";
  }
  coder.OnEndProcess = nullptr;
  if (!error.empty()) return Mp3ExportResult::Failed;
  if (!ended) return Mp3ExportResult::Aborted;
  // One rename replaces the recording with the MP3; if it fails the recording is still
  // whole under its name.
  if (std::rename(temp.c_str(), recording.c_str()) != 0) {
    error = "Cannot rename file \"" + temp + "\" to \"" + recording + "\". " + std::strerror(errno);
    return Mp3ExportResult::Failed;
  }
  return Mp3ExportResult::Done;
}

std::string KeepRecordingAsWave(const std::string& recording) {
  if (!platform::FileExists(recording)) return {};
  if (LowerCase(ExtensionOf(recording)) == "wav") return recording;
  const std::string wave = FolderOf(recording) + FileTitleOf(recording) + ".wav";
  if (RenameNoReplace(recording, wave)) return wave;
  return recording;
}

std::string AbandonMp3Export(const std::string& recording, const std::string& error, std::string& kept) {
  platform::DeleteFile(Mp3ExportTempName(recording));
  kept = KeepRecordingAsWave(recording);
  std::string text = error;
  if (!text.empty()) text += "\r";
  text += kept.empty() ? std::string(kRecordingLost) : std::string(kKeptAsWave) + "\r" + Utf8ToCp1252(kept);
  return text;
}

}  // namespace orvane
