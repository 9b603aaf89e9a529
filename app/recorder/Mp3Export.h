#pragma once
// Turning a stopped recording into MP3, without a window. An MP3 recording is captured
// as WAV data into a file with a ".wav" name beside the recording's ".mp3" name; the
// coder encodes it into a temporary file, which then takes the ".mp3" name with one
// rename, and only then is the WAV file deleted. Whenever the program ends, what was
// recorded is in a file whose name says what it holds: the WAV data, or the whole MP3.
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

// The file the WAV data of the MP3 recording named recording is captured into: its name
// with ".wav" for ".mp3", or, when a file has that name already, the first free of
// "<name> (2).wav", "<name> (3).wav"... An existing file is never recorded over.
std::string Mp3CaptureName(const std::string& recording);

// Encodes the WAV file wave into Mp3ExportTempName(recording) (a leftover of that name
// is replaced), renames the output to recording (replacing a file of that name) and
// deletes wave. The coder's OnProgress runs as it goes; its OnEndProcess is taken for
// the call. After Failed the temporary output may still exist: AbandonMp3Export clears
// up; wave is whole until Done.
Mp3ExportResult ExportRecordingToMp3(TLameCoder& coder, const std::string& wave, const std::string& recording,
                                     std::string& error);

// After a failed export: deletes the temporary output; the recording stays as WAV in
// wave (kept: wave, empty when it is gone) and answers the text that tells the user
// (error first, then where the recording is or that it is lost; code page 1252).
std::string AbandonMp3Export(const std::string& wave, const std::string& recording, const std::string& error,
                             std::string& kept);

}  // namespace orvane
