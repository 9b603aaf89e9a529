/*
 * Hands out one function-local static mutex, which C++ builds thread-safely on first call.
 */
#include "pdflib/base/FirstUseLock.h"

namespace orvane::pdf {

std::mutex& FirstUseLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace orvane::pdf
