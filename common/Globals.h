#pragma once
// Program-wide values shared by the settings store, the text routines, the converters
// and the recorder. Plain values of the main thread; the settings store fills them at
// start-up. Folders keep their trailing "/".
#include <string>

namespace orvane {

extern std::string ExeFolder;          // the program's folder
extern std::string TmpDir;             // the program's temporary folder
extern std::string WaveNomeDir;        // folder of the recordings
extern std::string WaveFormatoFile;    // "wav" or "mp3"
extern std::string RecordingFileName;  // next recording's name, without the folder

}  // namespace orvane
