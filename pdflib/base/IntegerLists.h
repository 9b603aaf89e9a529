#pragma once
// Integer containers of the PDF library: a plain list of 32-bit integers, a sorted list of
// numbers that answers "the next number above", a set of object numbers, and the 16-bit code
// lists of composite fonts.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvane::pdf {

class TOndaraIntegerList {
 public:
  // Appends value; answers its index.
  int Add(std::int32_t value);
  // The value at index; index must lie in 0..Count-1.
  std::int32_t Get(int index) const { return items_[static_cast<std::size_t>(index)]; }
  // First index holding value; -1 when absent.
  int IndexOf(std::int32_t value) const;
  int GetCount() const { return static_cast<int>(items_.size()); }
  void Clear() { items_.clear(); }
  // Sorts into ascending numeric order.
  void Sort();

 private:
  std::vector<std::int32_t> items_;
};

// Numbers (such as file offsets of objects) asked for the next one above a given value.
class TSortedNumberList {
 public:
  void Add(std::int64_t value);
  // Sorts the numbers; NextAbove also sorts on its own when numbers were added since.
  void Sort();
  // The first number greater than value; the last number when none is greater; 0 when empty.
  std::int64_t NextAbove(std::int64_t value);
  int GetCount() const { return static_cast<int>(items_.size()); }

 private:
  std::vector<std::int64_t> items_;
  bool sorted_ = true;
};

// A set of non-negative integers, held as buckets of 65,536 flags made on first use, so that
// membership of object numbers is answered in constant time.
class TODRSortedUniqueIntegerList {
 public:
  // Adds value; answers true when it was not in the set before. Negative values are refused
  // (false).
  bool Add(std::int32_t value);
  // True when value is in the set.
  bool Contains(std::int32_t value) const;
  // Empties the set and frees its buckets.
  void Clear() { buckets_.clear(); }

 private:
  using Bucket = std::array<std::uint8_t, 65536>;
  std::vector<std::unique_ptr<Bucket>> buckets_;
};

// 16-bit character codes of a composite font.
using TOndaraCodeList = std::vector<std::uint16_t>;

}  // namespace orvane::pdf
