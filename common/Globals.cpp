/*
 * Defines the shared program values; only the recording format starts non-empty.
 */
#include "common/Globals.h"

namespace orvane {

std::string ExeFolder;
std::string TmpDir;
std::string WaveNomeDir;
std::string WaveFormatoFile = "wav";
std::string RecordingFileName;

}  // namespace orvane
