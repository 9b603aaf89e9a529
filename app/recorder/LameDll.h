#pragma once
// The binding to the LAME encoder library: loaded at run time from a folder, its
// entries resolved by name. The library stays loaded until another one replaces it or
// the program ends. Main thread only.
#include <string>

#include "lame_enc/lame_enc.h"

namespace orvane {

struct LameEntries {
  BE_INIT_STREAM beInitStream = nullptr;
  BE_ENCODE_CHUNK beEncodeChunk = nullptr;
  BE_DEINIT_STREAM beDeinitStream = nullptr;
  BE_CLOSE_STREAM beCloseStream = nullptr;
  BE_VERSION beVersion = nullptr;
  // Optional: a library without it still encodes, without the tag frame's exact length.
  BE_WRITE_INFO_TAG beWriteInfoTag = nullptr;
};

// Loads the library at path (a name such as folder + "lame_enc.dll" means that folder's
// "liblame_enc.so"). True only when it loads and all five required entries resolve; then it
// replaces the library loaded before. Otherwise the library loaded before stays.
bool LoadLameLibrary(const std::string& path);
// Frees the library (also done as the program ends).
void FreeLameLibrary();
bool LameLibraryLoaded();
// The entries of the loaded library; all null while none is loaded.
const LameEntries& Lame();

// The file LoadLameLibrary(path) loads.
std::string LameLibraryFile(const std::string& path);

}  // namespace orvane
