#pragma once
// Turning a stopped recording into MP3 where it lies, without a window. The recording
// already carries its ".mp3" name but holds WAV data; the coder encodes it into a
// temporary file beside it, which then replaces the recording with one rename, so the
// recording's name always holds either the whole WAV data or the whole MP3.
// Main thread only: the coder pumps events between chunks.
#include <string>

namespace orvane {

class TLameCoder;

enum class Mp3ExportResult {
  Done,     // the recording is now MP3; no temporary file is left
  Aborted,  // coder.Abort() was called while it ran: both files are left to the caller
  Failed,   // the encoder or the file system refused; error says why
};

// The temporary output beside recording.
std::string Mp3ExportTempName(const std::string& recording);

// Encodes recording into Mp3ExportTempName(recording) (a leftover of that name is
// replaced) and renames the output over recording. The coder's OnProgress runs as it
// goes; its OnEndProcess is taken for the call. After Failed the temporary output may
// still exist: AbandonMp3Export clears up.
Mp3ExportResult ExportRecordingToMp3(TLameCoder& coder, const std::string& recording, std::string& error);

// When the recording cannot become MP3: keeps its WAV data under a ".wav" name when one
// is free (else under its own name) and answers where it is now; empty when the
// recording is gone.
std::string KeepRecordingAsWave(const std::string& recording);

// After a failed export: deletes the temporary output, keeps the recording as WAV
// (kept: where it is now, empty when lost) and answers the text that tells the user
// (error first, then where the recording is or that it is lost; code page 1252).
std::string AbandonMp3Export(const std::string& recording, const std::string& error, std::string& kept);

}  // namespace orvane
