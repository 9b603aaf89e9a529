#include "pdflib/base/WorkCounter.h"

namespace orvane::pdf {

void TWorkCounter::Add() {
  const std::lock_guard<std::mutex> lock(lock_);
  ++count_;
}

void TWorkCounter::Done() {
  const std::lock_guard<std::mutex> lock(lock_);
  // An end without its start is not counted: below zero the count would wrap to the largest
  // number, and every wait for few enough would last to its deadline or for ever.
  if (count_ > 0) --count_;
  changed_.notify_all();
}

std::size_t TWorkCounter::Count() {
  const std::lock_guard<std::mutex> lock(lock_);
  return count_;
}

bool TWorkCounter::WaitForAtMost(std::size_t most, std::chrono::steady_clock::time_point deadline) {
  std::unique_lock<std::mutex> lock(lock_);
  const auto fewEnough = [this, most] { return count_ <= most; };
  if (deadline == std::chrono::steady_clock::time_point::max()) {
    changed_.wait(lock, fewEnough);
    return true;
  }
  return changed_.wait_until(lock, deadline, fewEnough);
}

}  // namespace orvane::pdf
