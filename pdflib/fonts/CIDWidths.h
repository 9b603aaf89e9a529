#pragma once
// The widths of a CID font: a list with the item "Default" (the default width) first, then one
// item "CID:" + decimal CID per CID that has a width, the width (an integer) held as the item's
// object; and an index that answers a CID's width without searching the list.
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "pdflib/base/OndaraStringList.h"
#include "pdflib/fonts/FontRasterizer.h"

namespace orvane::pdf {

class TPDFArray;

// The width list of a /W array: "c [w1 w2 ...]" gives CIDs c, c+1, ... their widths (a
// non-number is skipped but counts), "first last w" gives the whole range w. Reading stops at
// the first element of another kind. CIDs above 65,535 are ignored, and a CID keeps the first
// width the array gives it. resolve answers indirect elements.
std::unique_ptr<TOndaraStringList> ReadCIDWidths(const TPDFArray* widths, std::int64_t defaultWidth,
                                                 const TPDFObjectResolver& resolve);
// The width list of a packed table (a zlib stream of blocks of 513 bytes: a high byte H and
// 256 big-endian widths of the CIDs H * 256 + j, 0 for none), with "Default" first.
std::unique_ptr<TOndaraStringList> BuiltinCIDWidths(std::string_view packed, std::int64_t defaultWidth);

// The widths of a width list by CID, for the per-glyph lookups of text showing. The first item
// of a CID wins, as a search of the list from its start would find it.
class TPDFCIDWidthIndex {
 public:
  void Build(const TOndaraStringList& list);
  // The width of cid: its own item, else the "Default" item; false when neither exists.
  bool Find(std::uint32_t cid, std::int32_t& width) const;

 private:
  std::vector<std::pair<std::uint32_t, std::int32_t>> widths_;  // ascending CIDs
  bool hasDefault_ = false;
  std::int32_t default_ = 0;
};

// The width a CID width list holds for an item; the list keeps it in the item's object.
std::int32_t CIDWidthOf(const TOndaraStringList& list, int index);

}  // namespace orvane::pdf
