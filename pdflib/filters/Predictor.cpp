#include "pdflib/filters/Predictor.h"

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvane::pdf {
namespace {

struct RowShape {
  std::size_t bitsPerPixel = 0;
  std::size_t rowLength = 0;  // bytes of one row without its type byte; 0 when impossible
};

// Row length from the parameters, refusing values that could not describe data of size bytes
// (so that no product overflows and nothing is sized from a bogus parameter).
RowShape ShapeOf(const TPDFFlateParms& parms, std::size_t size) {
  RowShape shape;
  if (parms.Colors < 1 || parms.BitsPerComponent < 1 || parms.Columns < 1) return shape;
  const auto bpp = static_cast<std::uint64_t>(parms.Colors) * static_cast<std::uint64_t>(parms.BitsPerComponent);
  const auto columns = static_cast<std::uint64_t>(parms.Columns);
  const std::uint64_t availableBits = static_cast<std::uint64_t>(size) * 8 + 8;
  if (bpp > availableBits || columns > availableBits / bpp) return shape;
  shape.bitsPerPixel = static_cast<std::size_t>(bpp);
  shape.rowLength = static_cast<std::size_t>((bpp * columns + 7) / 8);
  return shape;
}

inline int PaethPredict(int a, int b, int c) {
  // a left, b up, c up-left; the distances of p = a + b - c to each of them.
  // Written as selects rather than branches: on image noise the branches mispredict badly.
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  const int upOrUpLeft = pb <= pc ? b : c;
  const int nearest = pb <= pc ? pb : pc;
  return pa <= nearest ? a : upOrUpLeft;
}

// Undoes one row in place. row holds the filtered bytes; up is the previous undone row (a row
// of zeros for the first). BPP is the bytes per pixel; 0 means "given at run time as bpp".
// The left neighbours are carried in locals so that no byte waits on the store just before it.
template <std::size_t BPP>
void UndoRow(std::uint8_t type, std::uint8_t* __restrict row, const std::uint8_t* __restrict up, std::size_t length,
             std::size_t bppAtRunTime) {
  const std::size_t bpp = BPP ? BPP : bppAtRunTime;
  const std::size_t head = std::min(bpp, length);
  switch (type) {
    case 1:
      if constexpr (BPP != 0) {
        if (length < BPP) break;
        std::uint8_t left[BPP];
        for (std::size_t c = 0; c < BPP; ++c) left[c] = row[c];
        std::size_t k = BPP;
        for (; k + BPP <= length; k += BPP)
          for (std::size_t c = 0; c < BPP; ++c) row[k + c] = left[c] = static_cast<std::uint8_t>(row[k + c] + left[c]);
        for (; k < length; ++k) row[k] = static_cast<std::uint8_t>(row[k] + row[k - BPP]);
      } else {
        for (std::size_t k = bpp; k < length; ++k) row[k] = static_cast<std::uint8_t>(row[k] + row[k - bpp]);
      }
      break;
    case 2: {
      std::size_t k = 0;
#if defined(__SSE2__)
      for (; k + 16 <= length; k += 16) {
        const __m128i sum = _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + k)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(up + k)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + k), sum);
      }
#endif
      for (; k < length; ++k) row[k] = static_cast<std::uint8_t>(row[k] + up[k]);
      break;
    }
    case 3:
      for (std::size_t k = 0; k < head; ++k) row[k] = static_cast<std::uint8_t>(row[k] + (up[k] >> 1));
      for (std::size_t k = bpp; k < length; ++k)
        row[k] = static_cast<std::uint8_t>(row[k] + ((row[k - bpp] + up[k]) >> 1));
      break;
    case 4:
      for (std::size_t k = 0; k < head; ++k) row[k] = static_cast<std::uint8_t>(row[k] + up[k]);
      if constexpr (BPP != 0) {
        int left[BPP], upLeft[BPP];
        for (std::size_t c = 0; c < BPP; ++c) {
          left[c] = c < length ? row[c] : 0;
          upLeft[c] = c < length ? up[c] : 0;
        }
        std::size_t k = BPP;
        for (; k + BPP <= length; k += BPP) {
          for (std::size_t c = 0; c < BPP; ++c) {
            const int above = up[k + c];
            left[c] = (row[k + c] + PaethPredict(left[c], above, upLeft[c])) & 0xFF;
            upLeft[c] = above;
            row[k + c] = static_cast<std::uint8_t>(left[c]);
          }
        }
        for (; k < length; ++k)
          row[k] = static_cast<std::uint8_t>(row[k] + PaethPredict(row[k - BPP], up[k], up[k - BPP]));
      } else {
        for (std::size_t k = bpp; k < length; ++k)
          row[k] = static_cast<std::uint8_t>(row[k] + PaethPredict(row[k - bpp], up[k], up[k - bpp]));
      }
      break;
    default:
      break;  // 0 and unknown types: the bytes stand as they are
  }
}

#if defined(__SSE2__)
// Sub, Average and Paeth for 3 and 4 bytes per pixel, one pixel per step in vector lanes: each
// pixel depends on the one to its left, so the gain is doing all its bytes at once.
// Three-byte pixels are read four bytes at a time where the row allows (the extra lane is
// ignored) and written as two stores: assembling them through memory instead would stall every
// pixel on a store that cannot be forwarded to the wider load after it.
template <std::size_t BPP>
inline __m128i LoadPixel(const std::uint8_t* p, const std::uint8_t* end) {
  std::int32_t v;
  if (BPP == 4 || end - p >= 4) {
    std::memcpy(&v, p, 4);
  } else {
    v = p[0] | (p[1] << 8) | (p[2] << 16);
  }
  return _mm_cvtsi32_si128(v);
}
template <std::size_t BPP>
inline void StorePixel(std::uint8_t* p, __m128i x) {
  const std::int32_t v = _mm_cvtsi128_si32(x);
  if constexpr (BPP == 4) {
    std::memcpy(p, &v, 4);
  } else {
    const auto low = static_cast<std::uint16_t>(v);
    std::memcpy(p, &low, 2);
    p[2] = static_cast<std::uint8_t>(v >> 16);
  }
}

inline __m128i Select(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// Returns the first byte not undone (a partial pixel at the end is left to the caller).
template <std::size_t BPP>
std::size_t UndoRowSse2(std::uint8_t type, std::uint8_t* __restrict row, const std::uint8_t* __restrict up,
                        std::size_t length) {
  std::size_t k = 0;
  const __m128i zero = _mm_setzero_si128();
  __m128i left = zero;  // the undone pixel to the left; zeros before the first
  switch (type) {
    case 1:
      for (; k + BPP <= length; k += BPP) {
        left = _mm_add_epi8(left, LoadPixel<BPP>(row + k, row + length));
        StorePixel<BPP>(row + k, left);
      }
      break;
    case 3: {
      // Carried complemented: floor((l + u) / 2) is ~avg(~l, ~u) with avg_epu8 rounding up, so
      // the complement of each result is avg(~left, ~up) - x, two steps from the one before.
      const __m128i ones = _mm_set1_epi8(-1);
      __m128i notLeft = ones;
      for (; k + BPP <= length; k += BPP) {
        const __m128i notAbove = _mm_xor_si128(LoadPixel<BPP>(up + k, up + length), ones);
        notLeft = _mm_sub_epi8(_mm_avg_epu8(notLeft, notAbove), LoadPixel<BPP>(row + k, row + length));
        StorePixel<BPP>(row + k, _mm_xor_si128(notLeft, ones));
      }
      break;
    }
    case 4: {
      // Paeth through thresholds rather than the three distances: the same choice for every
      // input (ties included), but the chain from one pixel to the next is half as long.
      // With t = 3c - a - b: hi(a, b) when t <= lo(a, b), else lo when hi <= t, else c.
      const __m128i lowByte = _mm_set1_epi16(0xFF);
      __m128i a = zero, c = zero;  // left and up-left, widened to 16 bits
      for (; k + BPP <= length; k += BPP) {
        const __m128i b = _mm_unpacklo_epi8(LoadPixel<BPP>(up + k, up + length), zero);
        const __m128i x = _mm_unpacklo_epi8(LoadPixel<BPP>(row + k, row + length), zero);
        const __m128i threshold = _mm_sub_epi16(_mm_sub_epi16(_mm_add_epi16(c, _mm_add_epi16(c, c)), b), a);
        const __m128i lo = _mm_min_epi16(a, b), hi = _mm_max_epi16(a, b);
        const __m128i loOrC = Select(_mm_cmpgt_epi16(hi, threshold), c, lo);
        const __m128i predicted = Select(_mm_cmpgt_epi16(threshold, lo), loOrC, hi);
        a = _mm_and_si128(_mm_add_epi16(x, predicted), lowByte);
        StorePixel<BPP>(row + k, _mm_packus_epi16(a, zero));
        c = b;
      }
      break;
    }
    default:
      break;
  }
  return k;
}

// Paeth on two rows at once, the second one pixel behind the first: the pixel of the second row
// needs its up and up-left neighbours from the first, and the two chains of left neighbours
// then run side by side in the two halves of one register. Lanes 0-3 hold the first row's
// pixel, lanes 4-7 the second's.
template <std::size_t BPP>
void UndoPaethPairSse2(std::uint8_t* __restrict first, std::uint8_t* __restrict second,
                       const std::uint8_t* __restrict up, std::size_t length) {
  const std::size_t pixels = length / BPP;
  const __m128i zero = _mm_setzero_si128();
  const __m128i lowByte = _mm_set1_epi16(0xFF);
  auto widened = [&](const std::uint8_t* p, const std::uint8_t* end) {
    return _mm_unpacklo_epi8(LoadPixel<BPP>(p, end), zero);
  };
  const std::uint8_t* firstEnd = first + length;
  const std::uint8_t* secondEnd = second + length;
  const std::uint8_t* upEnd = up + length;
  __m128i a = zero, c = zero, result = zero;
  for (std::size_t j = 0; j <= pixels; ++j) {
    const bool firstLive = j < pixels, secondLive = j > 0;
    const __m128i upHere = firstLive ? widened(up + j * BPP, upEnd) : zero;
    const __m128i b = _mm_unpacklo_epi64(upHere, result);  // the second row's up is the first's result
    const __m128i x = _mm_unpacklo_epi64(firstLive ? widened(first + j * BPP, firstEnd) : zero,
                                         secondLive ? widened(second + (j - 1) * BPP, secondEnd) : zero);
    const __m128i threshold = _mm_sub_epi16(_mm_sub_epi16(_mm_add_epi16(c, _mm_add_epi16(c, c)), b), a);
    const __m128i lo = _mm_min_epi16(a, b), hi = _mm_max_epi16(a, b);
    const __m128i loOrC = Select(_mm_cmpgt_epi16(hi, threshold), c, lo);
    const __m128i predicted = Select(_mm_cmpgt_epi16(threshold, lo), loOrC, hi);
    result = _mm_and_si128(_mm_add_epi16(x, predicted), lowByte);
    const __m128i packed = _mm_packus_epi16(result, zero);
    if (firstLive) StorePixel<BPP>(first + j * BPP, packed);
    if (secondLive) StorePixel<BPP>(second + (j - 1) * BPP, _mm_srli_si128(packed, 4));
    // Before the second row starts, its half of result is zero: as left of its first pixel.
    a = result;
    c = b;
  }
}

template <std::size_t BPP>
void UndoRowFast(std::uint8_t type, std::uint8_t* row, const std::uint8_t* up, std::size_t length, std::size_t) {
  if (type != 1 && type != 3 && type != 4) return UndoRow<BPP>(type, row, up, length, BPP);
  const std::size_t k = UndoRowSse2<BPP>(type, row, up, length);
  for (std::size_t j = k; j < length; ++j) {
    // A partial pixel at the end of the row: its left neighbours are all undone already.
    const int left = j >= BPP ? row[j - BPP] : 0, above = up[j], upLeft = j >= BPP ? up[j - BPP] : 0;
    const int predicted = type == 1 ? left : type == 3 ? (left + above) >> 1 : PaethPredict(left, above, upLeft);
    row[j] = static_cast<std::uint8_t>(row[j] + predicted);
  }
}
#endif

using RowUndo = void (*)(std::uint8_t, std::uint8_t*, const std::uint8_t*, std::size_t, std::size_t);

RowUndo RowUndoFor(std::size_t bpp) {
  switch (bpp) {
    case 1: return UndoRow<1>;
    case 2: return UndoRow<2>;
#if defined(__SSE2__)
    case 3: return UndoRowFast<3>;
    case 4: return UndoRowFast<4>;
#else
    case 3: return UndoRow<3>;
    case 4: return UndoRow<4>;
#endif
    case 6: return UndoRow<6>;
    case 8: return UndoRow<8>;
    default: return UndoRow<0>;
  }
}

std::size_t PngBytesPerPixel(const RowShape& shape) { return shape.bitsPerPixel < 8 ? 1 : (shape.bitsPerPixel + 7) / 8; }

std::string UndoPng(std::string data, const RowShape& shape) {
  const std::size_t rowLength = shape.rowLength;
  const std::size_t bpp = PngBytesPerPixel(shape);
  const std::size_t rows = data.size() / (rowLength + 1);
  auto* base = reinterpret_cast<std::uint8_t*>(data.data());
  const std::vector<std::uint8_t> zeros(rowLength, 0);
  const RowUndo undo = RowUndoFor(bpp);
  // Each row moves down over its type byte and those of the rows before it, then is undone in
  // place against the row above, which is already final.
  for (std::size_t r = 0; r < rows; ++r) {
    const std::uint8_t type = base[r * (rowLength + 1)];
    std::uint8_t* row = base + r * rowLength;
    std::memmove(row, base + r * (rowLength + 1) + 1, rowLength);
    undo(type, row, r > 0 ? row - rowLength : zeros.data(), rowLength, bpp);
  }
  UndoCutPngRow(data, rows, data.size() - rows * (rowLength + 1), rowLength, bpp);
  return data;
}

// Component k of a row of packed components of bits bits (most significant first).
inline unsigned GetBits(const std::uint8_t* row, std::size_t k, unsigned bits) {
  std::size_t bit = k * bits;
  unsigned shift = 8 - bits - static_cast<unsigned>(bit % 8);
  return (row[bit / 8] >> shift) & ((1u << bits) - 1);
}
inline void SetBits(std::uint8_t* row, std::size_t k, unsigned bits, unsigned value) {
  std::size_t bit = k * bits;
  unsigned shift = 8 - bits - static_cast<unsigned>(bit % 8);
  unsigned mask = ((1u << bits) - 1) << shift;
  row[bit / 8] = static_cast<std::uint8_t>((row[bit / 8] & ~mask) | ((value << shift) & mask));
}

std::string UndoTiff(std::string data, const RowShape& shape, const TPDFFlateParms& parms) {
  const std::size_t rowLength = shape.rowLength;
  // A row the data cuts short is undone as if its missing bytes were zero, then cut again:
  // every byte that decoded is kept.
  const std::size_t kept = data.size();
  const std::size_t rows = (kept + rowLength - 1) / rowLength;
  data.resize(rows * rowLength, '\0');
  auto* base = reinterpret_cast<std::uint8_t*>(data.data());
  for (std::size_t r = 0; r < rows; ++r) UndoTiffRow(base + r * rowLength, rowLength, parms);
  data.resize(kept);
  return data;
}

}  // namespace

std::string UndoPredictor(std::string data, const TPDFFlateParms& parms) {
  const int predictor = parms.Predictor;
  if (!(predictor >= 2 && predictor <= 15)) return data;
  const RowShape shape = ShapeOf(parms, data.size());
  if (shape.rowLength == 0) return {};
  if (predictor >= 10) return UndoPng(std::move(data), shape);
  if (predictor == 2) return UndoTiff(std::move(data), shape, parms);
  return data;
}

TPredictorShape PredictorShapeOf(const TPDFFlateParms& parms, std::size_t maxBytes) {
  const RowShape shape = ShapeOf(parms, maxBytes);
  TPredictorShape out;
  out.rowLength = shape.rowLength;
  out.pngBytesPerPixel = PngBytesPerPixel(shape);
  return out;
}

void UndoPngRow(std::uint8_t type, std::uint8_t* row, const std::uint8_t* up, std::size_t rowLength,
                std::size_t bytesPerPixel) {
  if (bytesPerPixel == 0) bytesPerPixel = 1;
  RowUndoFor(bytesPerPixel)(type, row, up, rowLength, bytesPerPixel);
}

void UndoCutPngRow(std::string& data, std::size_t rows, std::size_t tail, std::size_t rowLength,
                   std::size_t bytesPerPixel) {
  const std::size_t done = rows * rowLength;
  if (tail <= 1 || rowLength == 0) {
    data.resize(done);
    return;
  }
  const std::size_t have = std::min(tail - 1, rowLength);
  auto* row = reinterpret_cast<std::uint8_t*>(data.data()) + done;
  // The cut row still lies where it came, after the type bytes of all rows before it.
  const std::uint8_t* filtered = row + rows;
  const std::uint8_t type = filtered[0];
  std::memmove(row, filtered + 1, have);
  // Undoing runs left to right, so the missing bytes would change none of those before them.
  const std::vector<std::uint8_t> zeros(rows == 0 ? have : 0, 0);
  UndoPngRow(type, row, rows > 0 ? row - rowLength : zeros.data(), have, bytesPerPixel);
  data.resize(done + have);
}

bool UndoPngRowPair(std::uint8_t firstType, std::uint8_t* first, std::uint8_t secondType, std::uint8_t* second,
                    const std::uint8_t* up, std::size_t rowLength, std::size_t bytesPerPixel) {
#if defined(__SSE2__)
  if (firstType != 4 || secondType != 4 || rowLength % bytesPerPixel != 0) return false;
  if (bytesPerPixel == 3) {
    UndoPaethPairSse2<3>(first, second, up, rowLength);
    return true;
  }
  if (bytesPerPixel == 4) {
    UndoPaethPairSse2<4>(first, second, up, rowLength);
    return true;
  }
#else
  (void)firstType, (void)first, (void)secondType, (void)second, (void)up, (void)rowLength, (void)bytesPerPixel;
#endif
  return false;
}

void UndoTiffRow(std::uint8_t* row, std::size_t rowLength, const TPDFFlateParms& parms) {
  const auto colors = static_cast<std::size_t>(parms.Colors);
  const int bits = parms.BitsPerComponent;
  const std::size_t components = colors * static_cast<std::size_t>(parms.Columns);
  if (bits == 16) {
    for (std::size_t k = colors; k < components; ++k) {
      unsigned left = (row[(k - colors) * 2] << 8) | row[(k - colors) * 2 + 1];
      unsigned value = ((row[k * 2] << 8) | row[k * 2 + 1]) + left;
      row[k * 2] = static_cast<std::uint8_t>(value >> 8);
      row[k * 2 + 1] = static_cast<std::uint8_t>(value);
    }
  } else if (bits == 1 || bits == 2 || bits == 4) {
    const auto width = static_cast<unsigned>(bits);
    for (std::size_t k = colors; k < components; ++k)
      SetBits(row, k, width, GetBits(row, k, width) + GetBits(row, k - colors, width));
  } else {
    // 8 bits, and any width the format does not define: byte-wise, one pixel's whole bytes
    // to the left.
    const std::size_t bpp = std::max<std::size_t>(colors * static_cast<std::size_t>(bits) / 8, 1);
    for (std::size_t k = bpp; k < rowLength; ++k) row[k] = static_cast<std::uint8_t>(row[k] + row[k - bpp]);
  }
}

std::string UndoTiffPredictor(std::string data, const TPDFFlateParms& parms) {
  if (parms.Predictor != 2) return data;
  return UndoPredictor(std::move(data), parms);
}

}  // namespace orvane::pdf
