/*
 * Builds CID width lists, either from a /W array or from an inflated packed table, and indexes
 * them for per-glyph lookup. Each width is an integer stored directly in a list item's object
 * pointer, written by WidthObject and read back by CIDWidthOf. ReadCIDWidths walks the array and
 * sends every entry through WidthWriter, which adds a CID only the first time it is given. Both
 * builders put "Default" first. TPDFCIDWidthIndex::Build has to run on a list before Find gives
 * answers; it keeps the first "Default" and sorts the CID items by number.
 */
#include "pdflib/fonts/CIDWidths.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>

#include "pdflib/filters/Flate.h"
#include "pdflib/objects/PDFObject.h"

namespace orvane::pdf {
namespace {

// next_ holds kLastCID + 2 entries, so the sentinel 65536 is always its own root, and a search
// past the last CID ends there and stops any range.
constexpr std::int64_t kLastCID = 0xFFFF;

void* WidthObject(std::int64_t width) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(width)); }

// NaN and infinities give 0; other values are clamped to 32 bits and then rounded, so 1e12 gives
// 2147483647 and -3.7 gives -4.
std::int64_t RoundedWidth(double width) {
  if (!std::isfinite(width)) return 0;
  return static_cast<std::int64_t>(std::nearbyint(std::clamp(width, double(INT32_MIN), double(INT32_MAX))));
}

std::unique_ptr<TOndaraStringList> ListWithDefault(std::int64_t defaultWidth) {
  auto list = std::make_unique<TOndaraStringList>();
  list->AddObject("Default", WidthObject(defaultWidth));
  return list;
}

// Adds each CID once, the first width given winning. Ranges skip the CIDs already given
// through "next free" links, so that a /W array repeating a huge range costs no more than the
// CIDs it adds.
class WidthWriter {
 public:
  // iota makes every entry its own root, which marks every CID as still free.
  explicit WidthWriter(TOndaraStringList& list) : list_(list), next_(kLastCID + 2) {
    std::iota(next_.begin(), next_.end(), 0u);
  }

  // A first above 65535 maps to the sentinel, so nothing is added. Each CID that is written links
  // to cid + 1, and the next Free call skips it. Example: after Range(10, 12, a), Range(0, 20, b)
  // adds 0 to 9, then Free(10) follows 10→11→12→13 and adds 13 to 20.
  void Range(std::int64_t first, std::int64_t last, std::int64_t width) {
    first = std::max<std::int64_t>(first, 0);
    last = std::min(last, kLastCID);
    for (std::int64_t cid = Free(static_cast<std::uint32_t>(std::min(first, kLastCID + 1))); cid <= last;
         cid = Free(static_cast<std::uint32_t>(cid))) {
      list_.AddObject("CID:" + std::to_string(cid), WidthObject(width));
      next_[static_cast<std::size_t>(cid)] = static_cast<std::uint32_t>(cid + 1);
    }
  }

 private:
  // The first CID from cid on without a width (kLastCID + 1 when none).
  std::uint32_t Free(std::uint32_t cid) {
    // The first loop finds the root; the second points every entry it passed straight at that
    // root, so repeated searches over long filled runs stay short.
    std::uint32_t root = cid;
    while (next_[root] != root) root = next_[root];
    while (next_[cid] != root) {
      const std::uint32_t up = next_[cid];
      next_[cid] = root;
      cid = up;
    }
    return root;
  }

  TOndaraStringList& list_;
  std::vector<std::uint32_t> next_;
};

}  // namespace

std::int32_t CIDWidthOf(const TOndaraStringList& list, int index) {
  return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(list.GetObject(index)));
}

std::unique_ptr<TOndaraStringList> ReadCIDWidths(const TPDFArray* widths, std::int64_t defaultWidth,
                                                 const TPDFObjectResolver& resolve) {
  auto list = ListWithDefault(defaultWidth);
  if (!widths) return list;
  auto item = [&](int i) -> TPDFObject* {
    TPDFObject* o = i < widths->GetCount() ? widths->GetItem(i) : nullptr;
    if (PDFCast<TPDFIndRef>(o)) o = resolve ? resolve(o) : nullptr;
    return o;
  };
  WidthWriter writer(*list);
  const int count = widths->GetCount();
  // A step needs at least two elements left, so a lone trailing element is ignored.
  for (int a = 0; a < count - 1;) {
    const auto* start = PDFCast<TPDFNumeric>(item(a));
    if (!start) break;
    TPDFObject* next = item(a + 1);
    if (const auto* last = PDFCast<TPDFNumeric>(next)) {
      const auto* width = PDFCast<TPDFNumeric>(item(a + 2));
      if (!width) break;
      writer.Range(start->GetIntValue(), last->GetIntValue(), RoundedWidth(width->Number));
      a += 3;
    } else if (const auto* array = PDFCast<TPDFArray>(next)) {
      const std::int64_t first = start->GetIntValue();
      for (int k = 0; k < array->GetCount(); ++k) {
        TPDFObject* element = array->GetItem(k);
        if (PDFCast<TPDFIndRef>(element)) element = resolve ? resolve(element) : nullptr;
        // Elements that are not numbers still advance k, which keeps later widths on their own
        // CIDs.
        if (first > kLastCID) break;
        if (const auto* w = PDFCast<TPDFNumeric>(element)) writer.Range(first + k, first + k, RoundedWidth(w->Number));
      }
      a += 2;
    } else {
      break;
    }
  }
  return list;
}

std::unique_ptr<TOndaraStringList> BuiltinCIDWidths(std::string_view packed, std::int64_t defaultWidth) {
  auto list = ListWithDefault(defaultWidth);
  const std::string table = InflateString(packed);
  constexpr std::size_t kBlock = 513;
  // A trailing partial block is ignored. Example: high byte 0x12 with j = 0x34 gives CID 4660. A
  // zero width adds no item.
  for (std::size_t at = 0; at + kBlock <= table.size(); at += kBlock) {
    const unsigned high = static_cast<unsigned char>(table[at]);
    for (unsigned j = 0; j < 256; ++j) {
      const unsigned width = static_cast<unsigned char>(table[at + 1 + 2 * j]) << 8 |
                             static_cast<unsigned char>(table[at + 2 + 2 * j]);
      if (width != 0) list->AddObject("CID:" + std::to_string(high << 8 | j), WidthObject(width));
    }
  }
  return list;
}

void TPDFCIDWidthIndex::Build(const TOndaraStringList& list) {
  widths_.clear();
  hasDefault_ = false;
  for (int i = 0; i < list.GetCount(); ++i) {
    const std::string& name = list.Get(i);
    if (name == "Default") {
      if (!hasDefault_) default_ = CIDWidthOf(list, i);
      hasDefault_ = true;
    } else if (name.compare(0, 4, "CID:") == 0 && name.size() > 4 && name.size() <= 10 &&
               std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      widths_.emplace_back(static_cast<std::uint32_t>(std::stoull(name.substr(4))), CIDWidthOf(list, i));
    }
  }
  // The stable sort keeps list order among equal CIDs, so lower_bound in Find lands on the first
  // item given.
  std::stable_sort(widths_.begin(), widths_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

bool TPDFCIDWidthIndex::Find(std::uint32_t cid, std::int32_t& width) const {
  const auto at = std::lower_bound(widths_.begin(), widths_.end(), cid,
                                   [](const auto& item, std::uint32_t key) { return item.first < key; });
  if (at != widths_.end() && at->first == cid) {
    width = at->second;
    return true;
  }
  if (!hasDefault_) return false;
  width = default_;
  return true;
}

}  // namespace orvane::pdf

