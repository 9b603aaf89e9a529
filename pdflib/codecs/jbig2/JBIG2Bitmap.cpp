/*
 * Implements the packed bilevel bitmap: filling, combining another bitmap into a clipped rectangle
 * with a bitwise operator, extracting rectangles, growing the height and unpacking rows, plus
 * decoding generic regions (MMR or arithmetic with template contexts) and refinement regions
 * against a reference bitmap. Each bitmap keeps a copy of the coders it was made with, and its
 * decoding reads the shared reader and decoders through them. Row work and combined areas are
 * charged to the factory through Spend, and allocations through Reserve, so a decode over its
 * limits stops with EJBIG2Error. Padding bits are cleared again after every operation that can set
 * them, keeping the header's invariant. The arithmetic procedures require statistics prepared for
 * the chosen template beforehand.
 */
#include "pdflib/codecs/jbig2/JBIG2Bitmap.h"

#include <algorithm>
#include <cstring>

#include "pdflib/base/WorkCancellation.h"

namespace orvane::pdf {

namespace jl = jbig2_limits;

namespace {

// Bits `from` to `to` - 1 of a byte, 0 being the most significant; 0 <= from < to <= 8.
std::uint8_t SpanMask(int from, int to) { return static_cast<std::uint8_t>((0xFF >> from) & ~(0xFF >> to)); }

// Sets pixels from..to-1 (from < to) of a packed row.
void FillBits(std::uint8_t* row, std::int64_t from, std::int64_t to) {
  // Byte indexes of the first and last pixel, and bit limits within them; from 3 and to 13 give
  // bytes 0 and 1, fromBit 3 and toBit 5, so byte 0 gets mask 0x1F and byte 1 gets mask 0xF8.
  const std::int64_t first = from >> 3, last = (to - 1) >> 3;
  const int fromBit = static_cast<int>(from & 7), toBit = static_cast<int>((to - 1) & 7) + 1;
  // Both ends in one byte: a single mask must carry both limits.
  if (first == last) {
    row[first] |= SpanMask(fromBit, toBit);
    return;
  }
  row[first] |= SpanMask(fromBit, 8);
  // Only the bytes strictly between the end bytes are set whole; for neighbouring end bytes the
  // count is 0.
  std::memset(row + first + 1, 0xFF, static_cast<std::size_t>(last - first - 1));
  row[last] |= SpanMask(0, toBit);
}

// memcpy and memset want valid pointers even for no bytes, and the rows of a bitmap without
// width have none.
void CopyBytes(std::uint8_t* to, const std::uint8_t* from, std::size_t count) {
  if (count) std::memcpy(to, from, count);
}
void ClearBytes(std::uint8_t* to, std::size_t count) {
  if (count) std::memset(to, 0, count);
}

// Eight bytes, one per pixel, for every value of a packed byte.
struct TUnpackTable {
  std::uint8_t Pixels[256][8];
  // Built at compile time, so unpacking a row is one table lookup and an eight-byte copy per
  // packed byte.
  constexpr TUnpackTable() : Pixels{} {
    for (int v = 0; v < 256; ++v)
      for (int k = 0; k < 8; ++k) Pixels[v][k] = static_cast<std::uint8_t>((v >> (7 - k)) & 1);
  }
};
constexpr TUnpackTable kUnpack;

// Combines the pixels x0..x1-1 of one destination row with the source row whose first pixel
// lies at x, a byte at a time: each destination byte takes the eight source pixels over it
// from two neighbouring source bytes, and only the bits inside x0..x1 change.
template <typename Op>
void CombineRow(std::uint8_t* d, const std::uint8_t* s, std::int64_t sourceBytes, std::int64_t x0, std::int64_t x1,
                std::int64_t x, Op op) {
  // shift is how far the source stream must be moved left to line up with destination bytes; for x
  // 3 it is 5, and the first pair read is (nothing, s[0]), giving s[0] >> 3, so source pixel 0
  // lands on destination pixel 3; for x -3 it is 3 and source pixel 3 lands on pixel 0.
  const std::int64_t first = x0 >> 3, last = (x1 - 1) >> 3;
  const int shift = static_cast<int>(-x & 7);
  std::int64_t sb = (first * 8 - x) >> 3;  // the source byte holding the first pixel over byte `first`
  for (std::int64_t db = first; db <= last; ++db, ++sb) {
    // sb and sb + 1 may fall before or after the source row; such bytes count as 0.
    const std::uint32_t hi = sb >= 0 && sb < sourceBytes ? s[sb] : 0;
    const std::uint32_t lo = sb + 1 >= 0 && sb + 1 < sourceBytes ? s[sb + 1] : 0;
    const std::uint8_t value = static_cast<std::uint8_t>((((hi << 8) | lo) << shift) >> 8);
    // Inner bytes change whole, while the first and last bytes keep their bits outside x0..x1,
    // including the padding, since x1 never exceeds the width.
    const std::uint8_t mask = SpanMask(db == first ? static_cast<int>(x0 & 7) : 0,
                                       db == last ? static_cast<int>((x1 - 1) & 7) + 1 : 8);
    d[db] = static_cast<std::uint8_t>((d[db] & ~mask) | (op(d[db], value) & mask));
  }
}

}  // namespace

// stride rounds the width up to whole bytes (width 13 gives 2); the zero fill makes a new bitmap
// all 0 with clear padding, and width 0 gives rows of no bytes.
TJBIG2Bitmap::TJBIG2Bitmap(int width, int height, const TJBIG2Coders& coders)
    : width_(width),
      height_(height),
      stride_((width + 7) / 8),
      bits_(static_cast<std::size_t>(stride_) * height, 0),
      coders_(coders) {}

void TJBIG2Bitmap::ClearPadding(int y) {
  // For width 13 the last byte keeps mask SpanMask(0, 5) = 0xF8; a width that is a multiple of 8
  // has no padding.
  if (width_ & 7) Row(y)[stride_ - 1] &= SpanMask(0, width_ & 7);
}

void TJBIG2Bitmap::Clear(int value) {
  std::fill(bits_.begin(), bits_.end(), static_cast<std::uint8_t>(value & 1 ? 0xFF : 0));
  // Filling with 0xFF also sets the padding, which must be cleared again.
  if (value & 1)
    for (int y = 0; y < height_; ++y) ClearPadding(y);
}

void TJBIG2Bitmap::Combine(const TJBIG2Bitmap& source, std::int64_t x, std::int64_t y, int op) {
  // Clips the source rectangle to this bitmap; an empty or wholly outside source changes nothing
  // and spends nothing.
  const std::int64_t x0 = std::max<std::int64_t>(x, 0);
  const std::int64_t y0 = std::max<std::int64_t>(y, 0);
  const std::int64_t x1 = std::min<std::int64_t>(x + source.width_, width_);
  const std::int64_t y1 = std::min<std::int64_t>(y + source.height_, height_);
  if (x0 >= x1 || y0 >= y1) return;
  // Work is the clipped area; a bitmap made without a factory charges nothing here.
  if (coders_.Factory) coders_.Factory->Spend((x1 - x0) * (y1 - y0));
  // The operator is a template argument, so each case gets its own CombineRow loop; row - y is the
  // matching source row, within the source since y0 >= y and y1 <= y + source height.
  auto rows = [&](auto combine) {
    for (std::int64_t row = y0; row < y1; ++row)
      CombineRow(Row(static_cast<int>(row)), source.Row(static_cast<int>(row - y)), source.stride_, x0, x1, x, combine);
  };
  using B = std::uint8_t;
  // An operator outside 0..4 throws before any pixel changes.
  switch (op) {
    case kJBIG2Or: rows([](B d, B s) { return static_cast<B>(d | s); }); break;
    case kJBIG2And: rows([](B d, B s) { return static_cast<B>(d & s); }); break;
    case kJBIG2Xor: rows([](B d, B s) { return static_cast<B>(d ^ s); }); break;
    // ~ also sets bits outside the span, but CombineRow masks them off, so the padding stays 0.
    case kJBIG2Xnor: rows([](B d, B s) { return static_cast<B>(~(d ^ s)); }); break;
    case kJBIG2Replace: rows([](B, B s) { return s; }); break;
    default: throw EJBIG2Error("unknown combination operator");
  }
}

TJBIG2Bitmap* TJBIG2Bitmap::Extract(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) const {
  // Replacing with the source moved by (-x, -y) copies the rectangle; parts outside this bitmap
  // stay at the new bitmap's 0.
  TJBIG2Bitmap* result = coders_.Factory->NewBitmap(width, height, coders_);
  result->Combine(*this, -x, -y, kJBIG2Replace);
  return result;
}

void TJBIG2Bitmap::GrowHeight(std::int64_t newHeight, int fill) {
  // Never shrinks; only the added rows are checked and reserved, and resizing the vector can
  // invalidate pointers returned earlier by Row.
  if (newHeight <= height_) return;
  TJBIG2BitmapFactory::CheckSize(width_, newHeight);
  if (coders_.Factory) coders_.Factory->Reserve(static_cast<std::int64_t>(width_) * (newHeight - height_));
  bits_.resize(static_cast<std::size_t>(stride_) * static_cast<std::size_t>(newHeight),
               static_cast<std::uint8_t>(fill & 1 ? 0xFF : 0));
  const int oldHeight = height_;
  height_ = static_cast<int>(newHeight);
  // A fill of 1 also set the padding of the new rows.
  if (fill & 1)
    for (int y = oldHeight; y < height_; ++y) ClearPadding(y);
}

void TJBIG2Bitmap::CopyRowFromAbove(int y) {
  // Row 0 has nothing above, and rows outside the bitmap are ignored.
  if (y <= 0 || y >= height_) return;
  CopyBytes(Row(y), Row(y - 1), static_cast<std::size_t>(stride_));
}

void TJBIG2Bitmap::LoadRow(int y, const std::uint8_t* packed) {
  CopyBytes(Row(y), packed, static_cast<std::size_t>(stride_));
  // The packed source may have bits past the width, which would break the padding invariant.
  ClearPadding(y);
}

void TJBIG2Bitmap::UnpackRow(int y, std::uint8_t* out) const {
  const std::uint8_t* row = Row(y);
  const int whole = width_ >> 3;
  // Whole bytes first; the partial last byte then gives only width & 7 pixels, so out receives
  // exactly Width() bytes.
  for (int i = 0; i < whole; ++i) std::memcpy(out + 8 * i, kUnpack.Pixels[row[i]], 8);
  if (width_ & 7) std::memcpy(out + 8 * whole, kUnpack.Pixels[row[whole]], static_cast<std::size_t>(width_ & 7));
}

std::vector<std::uint8_t> TJBIG2Bitmap::GetRowBytes(int y) const {
  // Zero-filled first, so a row outside the bitmap comes back as zeros.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width_), 0);
  if (y >= 0 && y < height_) UnpackRow(y, row.data());
  return row;
}

// ---- generic regions ----

void TJBIG2Bitmap::DecodeGenericRegion(const TGenericRegionParams& params) {
  // MMR ignores the template, the adaptive pixels and the skip bitmap.
  if (params.MMR) {
    DecodeGenericMMR(params);
    return;
  }
  if (params.Template < 0 || params.Template > 3) throw EJBIG2Error("bad generic template");
  // Skip cells are read by the same x and y as this bitmap, so its size must match.
  if (params.Skip && (params.Skip->Width() != width_ || params.Skip->Height() != height_))
    throw EJBIG2Error("skip bitmap of another size");
  // The nominal adaptive pixel places for each template; only template 0 uses four.
  static constexpr int kNominalX[4][4] = {{3, -3, 2, -2}, {3}, {2}, {2}};
  static constexpr int kNominalY[4][4] = {{-1, -1, -2, -2}, {-1}, {-1}, {-1}};
  const int count = params.Template == 0 ? 4 : 1;
  bool nominal = true;
  for (int i = 0; i < count; ++i)
    nominal = nominal && params.ATX[i] == kNominalX[params.Template][i] && params.ATY[i] == kNominalY[params.Template][i];
  // Picks the instantiation: template 2 with its nominal pixel gives 5, DecodeGenericArithmetic<2,
  // true>; the template was checked to be 0..3, so default only stands for 7.
  switch (params.Template * 2 + (nominal ? 1 : 0)) {
    case 0: DecodeGenericArithmetic<0, false>(params); break;
    case 1: DecodeGenericArithmetic<0, true>(params); break;
    case 2: DecodeGenericArithmetic<1, false>(params); break;
    case 3: DecodeGenericArithmetic<1, true>(params); break;
    case 4: DecodeGenericArithmetic<2, false>(params); break;
    case 5: DecodeGenericArithmetic<2, true>(params); break;
    case 6: DecodeGenericArithmetic<3, false>(params); break;
    default: DecodeGenericArithmetic<3, true>(params); break;
  }
}

// Contexts are gathered incrementally: for each row, the fixed template pixels of the two
// rows above sit in shift registers (w1: x-3..x+3 of row y-1, w2: x-2..x+2 of row y-2, the
// rightmost in bit 0) and the decoded pixels of the row in cur. Adaptive pixels at their
// nominal places come from the registers too; elsewhere they are read from the bitmap.
// Context bits: template 0: cur 0-3, A1 4, row y-1 5-9, A2 10, A3 11, row y-2 12-14, A4 15;
// template 1: cur 0-2, A1 3, row y-1 4-8, row y-2 9-12; template 2: cur 0-1, A1 2,
// row y-1 3-6, row y-2 7-9; template 3: cur 0-3, A1 4, row y-1 5-9. Within a row, the pixel
// nearer to the right comes in the lower bit. The typical-prediction contexts below are
// given in this order.
template <int Template, bool Nominal>
void TJBIG2Bitmap::DecodeGenericArithmetic(const TGenericRegionParams& p) {
  static constexpr std::uint32_t kTypicalContext[4] = {0x9B25, 0x0795, 0x00E5, 0x0195};
  TArithmeticDecoder& ad = *coders_.Arithmetic;
  TArithmeticDecoderStats& stats = ad.GenericStats();
  // A mismatch throws before any row changes.
  if (stats.ContextCount() != TArithmeticDecoder::GenericContextCount(Template))
    throw EJBIG2Error("generic contexts not prepared");
  const int w = width_;
  const std::size_t stride = static_cast<std::size_t>(stride_);
  TBitmapPointer above1(*this), above2(*this);
  // Each decoded 1 flips whether rows are typical, so the flag carries from row to row.
  int ltp = 0;
  for (int y = 0; y < height_; ++y) {
    // One more than the width, so a bitmap of width 0 still costs work per row.
    coders_.Factory->Spend(w + 1);
    std::uint8_t* row = Row(y);
    if (p.TPGDON) {
      ltp ^= ad.DecodeDecision(stats, kTypicalContext[Template]);
      if (ltp) {
        // A typical row repeats the row above; the first row becomes all 0.
        if (y > 0) CopyBytes(row, Row(y - 1), stride);
        else ClearBytes(row, stride);
        continue;
      }
    }
    // Cleared first, so that adaptive pixels read from this row see only decoded pixels.
    ClearBytes(row, stride);
    const std::uint8_t* skip = p.Skip ? p.Skip->Row(y) : nullptr;
    above1.MoveToRow(y - 1);
    above2.MoveToRow(y - 2);
    std::uint32_t cur = 0, w1 = 0, w2 = 0;
    // Preloading four pixels of row y-1 and three of row y-2 puts pixels x+3 and x+2 in bit 0 for
    // x 0, with 0 for the places left of the row.
    for (int i = 0; i < 4; ++i) w1 = (w1 << 1) | above1.TakePixel();
    for (int i = 0; i < 3; ++i) w2 = (w2 << 1) | above2.TakePixel();
    for (int x = 0; x < w; ++x) {
      std::uint32_t pixel = 0;
      // A skipped cell is not decoded and stays 0, but it still enters cur like a decoded pixel.
      if (!skip || !((skip[x >> 3] >> (7 - (x & 7))) & 1)) {
        std::uint32_t ctx;
        if constexpr (Template == 0) {
          std::uint32_t a1, a2, a3, a4;
          if constexpr (Nominal) {
            // Nominal places: A1 (3, -1) is bit 0 of w1, A2 (-3, -1) bit 6, A3 (2, -2) bit 0 of w2
            // and A4 (-2, -2) bit 4.
            a1 = w1 & 1;
            a2 = (w1 >> 6) & 1;
            a3 = w2 & 1;
            a4 = (w2 >> 4) & 1;
          } else {
            // GetPixel gives 0 outside the bitmap; a place in row y reads pixels already decoded,
            // and the rest of the row is still 0.
            a1 = static_cast<std::uint32_t>(GetPixel(x + p.ATX[0], y + p.ATY[0]));
            a2 = static_cast<std::uint32_t>(GetPixel(x + p.ATX[1], y + p.ATY[1]));
            a3 = static_cast<std::uint32_t>(GetPixel(x + p.ATX[2], y + p.ATY[2]));
            a4 = static_cast<std::uint32_t>(GetPixel(x + p.ATX[3], y + p.ATY[3]));
          }
          // (w1 >> 1) & 0x1F is x+2..x-2 of row y-1 and (w2 >> 1) & 7 is x+1..x-1 of row y-2; cur
          // bit 0 is pixel x-1.
          ctx = (cur & 0xF) | (a1 << 4) | (((w1 >> 1) & 0x1F) << 5) | (a2 << 10) | (a3 << 11) |
                (((w2 >> 1) & 7) << 12) | (a4 << 15);
        } else if constexpr (Template == 1) {
          const std::uint32_t a1 = Nominal ? (w1 & 1) : static_cast<std::uint32_t>(GetPixel(x + p.ATX[0], y + p.ATY[0]));
          // w2 & 0xF covers x+2..x-1 of row y-2.
          ctx = (cur & 7) | (a1 << 3) | (((w1 >> 1) & 0x1F) << 4) | ((w2 & 0xF) << 9);
        } else if constexpr (Template == 2) {
          const std::uint32_t a1 = Nominal ? ((w1 >> 1) & 1) : static_cast<std::uint32_t>(GetPixel(x + p.ATX[0], y + p.ATY[0]));
          // (w1 >> 2) & 0xF is x+1..x-2 of row y-1.
          ctx = (cur & 3) | (a1 << 2) | (((w1 >> 2) & 0xF) << 3) | (((w2 >> 1) & 7) << 7);
        } else {
          const std::uint32_t a1 = Nominal ? ((w1 >> 1) & 1) : static_cast<std::uint32_t>(GetPixel(x + p.ATX[0], y + p.ATY[0]));
          // Template 3 uses row y-1 only: (w1 >> 2) & 0x1F is x+1..x-3.
          ctx = (cur & 0xF) | (a1 << 4) | (((w1 >> 2) & 0x1F) << 5);
        }
        pixel = static_cast<std::uint32_t>(ad.DecodeDecision(stats, ctx));
      }
      // Only ones are written; the row was cleared above.
      if (pixel) row[x >> 3] = static_cast<std::uint8_t>(row[x >> 3] | (0x80 >> (x & 7)));
      cur = (cur << 1) | pixel;
      w1 = (w1 << 1) | above1.TakePixel();  // pixel x + 4 of row y - 1
      w2 = (w2 << 1) | above2.TakePixel();  // pixel x + 3 of row y - 2
    }
  }
}

void TJBIG2Bitmap::DecodeGenericMMR(const TGenericRegionParams& p) {
  TMMRDecoder& mmr = *coders_.MMR;
  TStreamReader& reader = *coders_.Reader;
  // The MMR decoder starts at the reader's position, which StartPosition later gives back.
  mmr.Reset(reader);
  const std::int64_t w = width_;
  // Changing elements of the row above and of this row; element i changes to black when i
  // is even. Three sentinels at the width stand for b1 and b2 past the last change.
  std::vector<std::int64_t> above{w, w, w}, current;
  bool endOfBlock = false;
  bool valid = true;
  for (int y = 0; y < height_ && valid; ++y) {
    coders_.Factory->Spend(w + 1);
    std::uint8_t* row = Row(y);
    current.clear();
    // a0 starts before the row, so the first b1 may be 0.
    std::int64_t a0 = -1;
    int color = 0;
    // bi only moves forward within a row, as a0 only grows.
    std::size_t bi = 0;
    // Only black runs are drawn, so the row is expected to start all 0.
    auto paint = [&](std::int64_t from, std::int64_t to, int c) {
      from = std::max<std::int64_t>(from, 0);
      to = std::min(to, w);
      if (c && from < to) FillBits(row, from, to);
    };
    while (a0 < w) {
      while (bi < above.size() && above[bi] <= a0) ++bi;
      std::size_t i = bi;
      // b1 must change to the colour opposite a0's; with white (0) it has to be an even element.
      if ((i & 1) != static_cast<std::size_t>(color)) ++i;
      const std::int64_t b1 = i < above.size() ? above[i] : w;
      const std::int64_t b2 = i + 1 < above.size() ? above[i + 1] : w;
      const int mode = mmr.Get2DCode();
      if (mode == kMMRPass) {
        // Pass mode records no change and keeps the colour.
        paint(a0, b2, color);
        a0 = b2;
      } else if (mode == kMMRHorizontal) {
        const std::int64_t run1 = color == 0 ? mmr.GetWhiteRun() : mmr.GetBlackRun();
        // The second run is read only after a valid first; a negative run marks a bad code.
        const std::int64_t run2 = run1 < 0 ? -1 : (color == 0 ? mmr.GetBlackRun() : mmr.GetWhiteRun());
        if (run2 < 0) {
          valid = false;
          break;
        }
        // a0 of -1 means the row start; both runs are clipped to the width and the colour stays,
        // having changed twice.
        const std::int64_t start = std::max<std::int64_t>(a0, 0);
        const std::int64_t a1 = std::min(start + run1, w);
        const std::int64_t a2 = std::min(a1 + run2, w);
        paint(start, a1, color);
        paint(a1, a2, 1 - color);
        current.push_back(a1);
        current.push_back(a2);
        a0 = a2;
      } else if (mode >= kMMRV0 && mode <= kMMRVL3) {
        // Indexed by the mode value, each entry gives a1 - b1.
        static constexpr int kShift[] = {0, 0, 0, 1, 2, 3, -1, -2, -3};
        const std::int64_t a1 = b1 + kShift[mode];
        // A change left of a0 or past the width stops decoding; rows not reached keep their
        // content.
        if (a1 < std::max<std::int64_t>(a0, 0) || a1 > w) {
          valid = false;
          break;
        }
        paint(a0, a1, color);
        current.push_back(a1);
        color = 1 - color;
        a0 = a1;
      } else {
        // Any other code stops decoding; two end-of-line codes at a row start mark the end of
        // block, so it is not read again below.
        if (mode == kMMREndOfLine && a0 < 0 && mmr.Get2DCode() == kMMREndOfLine) endOfBlock = true;
        valid = false;
        break;
      }
    }
    // This row's changes become the next reference line, again with its three sentinels.
    above.swap(current);
    above.insert(above.end(), {w, w, w});
  }
  // -1: the data ends with EOFB, and the reader moves past the bytes taken, clipped to the data
  // size.
  if (p.MMRByteCount < 0) {
    if (!endOfBlock) mmr.ReadEndOfBlock();
    reader.SetPosition(std::min(mmr.StartPosition() + mmr.BytesTaken(), reader.Size()));
  } else if (p.MMRByteCount > 0) {
    const std::int64_t end = static_cast<std::int64_t>(mmr.StartPosition()) + p.MMRByteCount;
    if (end > static_cast<std::int64_t>(reader.Size())) throw EJBIG2Error("MMR data ends early");
    reader.SetPosition(static_cast<std::size_t>(end));
  } else {
    reader.SetPosition(std::min(mmr.StartPosition() + mmr.BytesTaken(), reader.Size()));
  }
}

// ---- refinement regions ----

void TJBIG2Bitmap::DecodeRefinementRegion(const TRefinementRegionParams& p) {
  // Refinement needs the reference; its pixels outside it read as 0 through GetPixel.
  if (!p.Reference) throw EJBIG2Error("refinement without a reference");
  TArithmeticDecoder& ad = *coders_.Arithmetic;
  TArithmeticDecoderStats& stats = ad.RefinementStats();
  // Any nonzero template flag selects template 1.
  const int t = p.Template ? 1 : 0;
  if (stats.ContextCount() != TArithmeticDecoder::RefinementContextCount(t))
    throw EJBIG2Error("refinement contexts not prepared");
  const TJBIG2Bitmap& ref = *p.Reference;
  const std::uint32_t typicalContext = t == 0 ? 0x0010 : 0x0008;
  int ltp = 0;
  for (int y = 0; y < height_; ++y) {
    coders_.Factory->Spend(width_ + 1);
    // As in generic decoding, each decoded 1 flips typical prediction, here decided per row.
    if (p.TPGRON) ltp ^= ad.DecodeDecision(stats, typicalContext);
    // Pixel (x, y) corresponds to reference pixel (x - DX, y - DY).
    const std::int64_t ry = y - p.DY;
    for (int x = 0; x < width_; ++x) {
      const std::int64_t rx = x - p.DX;
      auto R = [&](std::int64_t dx, std::int64_t dy) { return static_cast<std::uint32_t>(ref.GetPixel(rx + dx, ry + dy)); };
      auto G = [&](int dx, int dy) { return static_cast<std::uint32_t>(GetPixel(x + dx, y + dy)); };
      if (ltp) {
        int sum = 0;
        for (int j = -1; j <= 1; ++j)
          for (int i = -1; i <= 1; ++i) sum += static_cast<int>(R(i, j));
        // Typical prediction: when all nine reference pixels around agree, the pixel takes their
        // value without decoding.
        if (sum == 0 || sum == 9) {
          SetPixel(x, y, sum ? 1 : 0);
          continue;
        }
      }
      std::uint32_t ctx;
      if (t == 0) {
        // Template 0 has 13 context bits; the first adaptive pixel lies in this bitmap, the second
        // in the reference.
        ctx = G(-1, 0) | (G(1, -1) << 1) | (G(0, -1) << 2) | (G(p.ATX[0], p.ATY[0]) << 3) | (R(1, 1) << 4) |
              (R(0, 1) << 5) | (R(-1, 1) << 6) | (R(1, 0) << 7) | (R(0, 0) << 8) | (R(-1, 0) << 9) |
              (R(1, -1) << 10) | (R(0, -1) << 11) | (R(p.ATX[1], p.ATY[1]) << 12);
      } else {
        // Template 1 has 10 context bits and no adaptive pixels.
        ctx = G(-1, 0) | (G(1, -1) << 1) | (G(0, -1) << 2) | (G(-1, -1) << 3) | (R(1, 1) << 4) | (R(0, 1) << 5) |
              (R(1, 0) << 6) | (R(0, 0) << 7) | (R(-1, 0) << 8) | (R(0, -1) << 9);
      }
      // SetPixel writes both 0 and 1, so earlier content is overwritten.
      SetPixel(x, y, ad.DecodeDecision(stats, ctx));
    }
  }
}

// ---- factory ----

void TJBIG2BitmapFactory::CheckSize(std::int64_t width, std::int64_t height) {
  // Each side is checked before the product, and any failure throws.
  if (width < 0 || height < 0 || width > jl::kMaxBitmapSide || height > jl::kMaxBitmapSide ||
      width * height > jl::kMaxBitmapPixels)
    throw EJBIG2Error("bitmap size out of range");
}

TJBIG2Bitmap* TJBIG2BitmapFactory::NewBitmap(std::int64_t width, std::int64_t height, const TJBIG2Coders& coders) {
  CheckSize(width, height);
  // Reserving first means a size over the totals throws before anything is allocated.
  Reserve(width * height);
  TJBIG2Coders withFactory = coders;
  // The new bitmap charges its own work to this factory whatever coders were passed; the factory
  // owns it until the factory is destroyed.
  withFactory.Factory = this;
  bitmaps_.push_back(std::make_unique<TJBIG2Bitmap>(static_cast<int>(width), static_cast<int>(height), withFactory));
  return bitmaps_.back().get();
}

void TJBIG2BitmapFactory::Reserve(std::int64_t pixels) {
  // The pixel total only grows; bitmaps are not given back until the factory goes.
  pixels_ += pixels;
  if (pixels_ > jl::kMaxTotalPixels) throw EJBIG2Error("too many pixels for one decode");
  // Allocation counts as work too, one unit per byte plus one.
  Spend(pixels / 8 + 1);
}

void TJBIG2BitmapFactory::Spend(std::int64_t work) {
  work_ += work;
  // The limit is checked before cancellation, so exceeding it throws EJBIG2Error first.
  if (work_ > workLimit_) throw EJBIG2Error("too much work for one decode");
  // nextCheck_ starts at 0, so the first Spend already looks at cancellation.
  if (work_ >= nextCheck_) {
    // Every piece of work reports here: a page called off stops its decode.
    nextCheck_ = work_ + kWorkBetweenChecks;
    TWorkCancellation::Check();
  }
}

void TJBIG2BitmapFactory::GrantPagePixels(std::int64_t pixels) {
  // Grants accumulate across pages but never beyond kMaxWork.
  workLimit_ = std::min(jl::kMaxWork, workLimit_ + pixels * jl::kWorkPerPagePixel);
}

}  // namespace orvane::pdf
