/*
 * Keeps one flag pointer per thread, set by scoped objects that restore the one they replaced.
 */
#include "pdflib/base/WorkCancellation.h"

#include <stdexcept>

namespace orvane::pdf {

namespace {
thread_local const std::atomic<bool>* currentFlag = nullptr;
}  // namespace

// Saving the previous pointer lets nested scopes unwind in reverse order back to the outer flag.
TWorkCancellation::TWorkCancellation(const std::atomic<bool>* flag) : previous_(currentFlag) { currentFlag = flag; }

TWorkCancellation::~TWorkCancellation() { currentFlag = previous_; }

bool TWorkCancellation::CalledOff() { return currentFlag && currentFlag->load(std::memory_order_relaxed); }

void TWorkCancellation::Check() {
  if (CalledOff()) throw std::runtime_error("Work called off");
}

const std::atomic<bool>* TWorkCancellation::Flag() { return currentFlag; }

}  // namespace orvane::pdf
