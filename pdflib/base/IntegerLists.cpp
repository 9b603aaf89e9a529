/*
 * Implements the three integer containers over vectors. TSortedNumberList tracks only whether
 * appends kept ascending order, and sorts on demand inside NextAbove. TODRSortedUniqueIntegerList
 * splits each value into a bucket index from its high bits and a slot in a 65,536-byte flag array,
 * allocated on first use.
 */
#include "pdflib/base/IntegerLists.h"

#include <algorithm>

namespace orvane::pdf {

int TOndaraIntegerList::Add(std::int32_t value) {
  items_.push_back(value);
  return GetCount() - 1;
}

int TOndaraIntegerList::IndexOf(std::int32_t value) const {
  auto it = std::find(items_.begin(), items_.end(), value);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TOndaraIntegerList::Sort() { std::sort(items_.begin(), items_.end()); }

void TSortedNumberList::Add(std::int64_t value) {
  // Only an append smaller than the last item clears sorted_, so ascending or equal appends let
  // Sort skip the work.
  if (!items_.empty() && value < items_.back()) sorted_ = false;
  items_.push_back(value);
}

void TSortedNumberList::Sort() {
  if (!sorted_) std::sort(items_.begin(), items_.end());
  sorted_ = true;
}

std::int64_t TSortedNumberList::NextAbove(std::int64_t value) {
  if (items_.empty()) return 0;
  Sort();
  auto it = std::upper_bound(items_.begin(), items_.end(), value);
  // Past the largest number the last one is answered: items 10 and 20 with value 25 give 20.
  return it == items_.end() ? items_.back() : *it;
}

bool TODRSortedUniqueIntegerList::Add(std::int32_t value) {
  if (value < 0) return false;
  // Value 70000 goes to bucket 1, slot 4464; lower buckets stay null until a value lands in them.
  auto bucket = static_cast<std::size_t>(value) >> 16;
  if (bucket >= buckets_.size()) buckets_.resize(bucket + 1);
  if (!buckets_[bucket]) buckets_[bucket] = std::make_unique<Bucket>();
  std::uint8_t& flag = (*buckets_[bucket])[static_cast<std::size_t>(value) & 0xFFFF];
  if (flag) return false;
  flag = 1;
  return true;
}

bool TODRSortedUniqueIntegerList::Contains(std::int32_t value) const {
  if (value < 0) return false;
  auto bucket = static_cast<std::size_t>(value) >> 16;
  return bucket < buckets_.size() && buckets_[bucket] && (*buckets_[bucket])[static_cast<std::size_t>(value) & 0xFFFF];
}

}  // namespace orvane::pdf
