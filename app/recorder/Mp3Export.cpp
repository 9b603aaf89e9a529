#include "app/recorder/Mp3Export.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "app/recorder/LameCoder.h"
#include "platform/text/Cp1252.h"
#include "common/FileRoutines.h"
#include "platform/files/Files.h"

namespace orvane {
namespace {

// Told after a failed export, before the kept file's name.
constexpr const char* kKeptAsWave = "La registrazione \xE8 stata conservata in formato Wave nel file:";
constexpr const char* kRecordingLost = "Non \xE8 stato possibile conservare la registrazione.";

}  // namespace

std::string Mp3ExportTempName(const std::string& recording) { return recording + "-tmp.mp3"; }

std::string Mp3CaptureName(const std::string& recording) {
  const std::string stem = FolderOf(recording) + FileTitleOf(recording);
  std::string name = stem + ".wav";
  for (int n = 2; platform::PathExists(name); ++n) name = stem + " (" + std::to_string(n) + ").wav";
  return name;
}

Mp3ExportResult ExportRecordingToMp3(TLameCoder& coder, const std::string& wave, const std::string& recording,
                                     std::string& error) {
  error.clear();
  const std::string temp = Mp3ExportTempName(recording);
  if (platform::PathExists(temp)) platform::DeleteFile(temp);
  coder.SetInputFiles({wave});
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
  // One rename gives the recording's name the whole MP3; if it fails the WAV data is
  // still whole. The WAV file goes only once the MP3 stands under its name.
  if (std::rename(temp.c_str(), recording.c_str()) != 0) {
    error = "Cannot rename file \"" + temp + "\" to \"" + recording + "\". " + std::strerror(errno);
    return Mp3ExportResult::Failed;
  }
  platform::DeleteFile(wave);
  return Mp3ExportResult::Done;
}

std::string AbandonMp3Export(const std::string& wave, const std::string& recording, const std::string& error,
                             std::string& kept) {
  platform::DeleteFile(Mp3ExportTempName(recording));
  kept = platform::FileExists(wave) ? wave : std::string();
  std::string text = error;
  if (!text.empty()) text += "\r";
  text += kept.empty() ? std::string(kRecordingLost) : std::string(kKeptAsWave) + "\r" + Utf8ToCp1252(kept);
  return text;
}

}  // namespace orvane
