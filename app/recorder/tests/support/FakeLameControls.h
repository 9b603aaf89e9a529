#pragma once
// The stand-in encoder library's own controls (tests/fake/FakeLameEnc.cpp), taken from
// the copy the coder's binding loaded: the script of its answers and the log of its
// calls. The library itself includes this header for the log's layout.
#include <dlfcn.h>

#include <cstdint>
#include <string>

#include "lame_enc/lame_enc.h"

struct FakeLameLog {
  int inits;
  int encodes;
  int deinits;
  int closes;
  std::uint32_t chunk_samples[4096];
  unsigned char config[BE_CONFIG_SIZE];
};

namespace orvane::testing {

struct FakeLameControls {
  // folder holds the stand-in's liblame_enc.so, already loaded; both members stay null
  // when it is not.
  explicit FakeLameControls(const std::string& folder) {
    void* h = dlopen((folder + "liblame_enc.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!h) return;
    log = reinterpret_cast<FakeLameLog* (*)()>(dlsym(h, "fake_lame_log"))();
    script = reinterpret_cast<void (*)(std::uint32_t, std::uint32_t, std::uint32_t, int)>(dlsym(h, "fake_lame_script"));
    dlclose(h);
  }
  FakeLameLog* log = nullptr;
  // Samples per chunk, output buffer size, beInitStream's answer, and the 1-based call
  // of beEncodeChunk that fails (-1: none); clears the log.
  void (*script)(std::uint32_t, std::uint32_t, std::uint32_t, int) = nullptr;
};

}  // namespace orvane::testing
