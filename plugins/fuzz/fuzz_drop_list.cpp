// The drop list the file-manager extension reads: every name it gives fits the buffer,
// ends with its zero and holds no zero byte of its own.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plugins/contextmenu/DropList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string block(reinterpret_cast<const char*>(data), size);
  const std::uint32_t count = orvane::plugins::DropListCount(block);
  if (count > size) std::abort();
  for (std::uint32_t i = 0; i <= count && i < 150; ++i) {
    for (std::uint32_t bufferSize : {1u, 8u, 4096u}) {
      char buffer[4096];
      std::memset(buffer, 'x', sizeof buffer);
      const std::uint32_t n = orvane::plugins::DragQueryFile(block, i, buffer, bufferSize);
      if (n >= bufferSize && n != 0) std::abort();
      if (n != 0 && (buffer[n] != '\0' || std::strlen(buffer) != n)) std::abort();
      if (i == count && n != 0) std::abort();
    }
  }
  return 0;
}
