#include "pdflib/Predictor.h"

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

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
    case 2:
      for (std::size_t k = 0; k < length; ++k) row[k] = static_cast<std::uint8_t>(row[k] + up[k]);
      break;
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

using RowUndo = void (*)(std::uint8_t, std::uint8_t*, const std::uint8_t*, std::size_t, std::size_t);

RowUndo RowUndoFor(std::size_t bpp) {
  switch (bpp) {
    case 1: return UndoRow<1>;
    case 2: return UndoRow<2>;
    case 3: return UndoRow<3>;
    case 4: return UndoRow<4>;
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
  data.resize(rows * rowLength);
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
  const std::size_t rows = data.size() / rowLength;
  data.resize(rows * rowLength);
  auto* base = reinterpret_cast<std::uint8_t*>(data.data());
  const auto colors = static_cast<std::size_t>(parms.Colors);
  const int bits = parms.BitsPerComponent;
  const std::size_t components = colors * static_cast<std::size_t>(parms.Columns);
  for (std::size_t r = 0; r < rows; ++r) {
    std::uint8_t* row = base + r * rowLength;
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
      std::size_t bpp = shape.bitsPerPixel / 8;
      if (bpp < 1) bpp = 1;
      for (std::size_t k = bpp; k < rowLength; ++k) row[k] = static_cast<std::uint8_t>(row[k] + row[k - bpp]);
    }
  }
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
  data.resize(data.size() / shape.rowLength * shape.rowLength);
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

std::string UndoTiffPredictor(std::string data, const TPDFFlateParms& parms) {
  if (parms.Predictor != 2) return data;
  return UndoPredictor(std::move(data), parms);
}

}  // namespace orvane::pdf
