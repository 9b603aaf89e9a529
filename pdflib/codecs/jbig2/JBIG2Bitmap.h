// The bilevel bitmap of the JBIG2 decoder (pages, regions, symbols, patterns) with its
// combination and extraction, the region decoding procedures, and the factory that owns
// every bitmap of one decode.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pdflib/codecs/jbig2/ArithmeticDecoder.h"
#include "pdflib/codecs/jbig2/HuffmanDecoder.h"
#include "pdflib/codecs/jbig2/MMRDecoder.h"
#include "pdflib/codecs/jbig2/StreamReader.h"

namespace orvane::pdf {

class TJBIG2Bitmap;
class TJBIG2BitmapFactory;

// The reader and the coders on it that region decoding uses; not owned.
struct TJBIG2Coders {
  TStreamReader* Reader = nullptr;
  TArithmeticDecoder* Arithmetic = nullptr;
  TMMRDecoder* MMR = nullptr;
  THuffmanDecoder* Huffman = nullptr;
  TJBIG2BitmapFactory* Factory = nullptr;
};

// Combination operators.
enum TJBIG2CombinationOperator { kJBIG2Or = 0, kJBIG2And = 1, kJBIG2Xor = 2, kJBIG2Xnor = 3, kJBIG2Replace = 4 };

struct TGenericRegionParams {
  bool MMR = false;
  int Template = 0;
  bool TPGDON = false;
  const TJBIG2Bitmap* Skip = nullptr;  // cells with 1 are not decoded and stay 0
  int ATX[4] = {3, -3, 2, -2};
  int ATY[4] = {-1, -1, -2, -2};
  // MMR: bytes the data takes (the reader ends after them); -1: the data ends with EOFB.
  std::int64_t MMRByteCount = 0;
};

struct TRefinementRegionParams {
  int Template = 0;
  bool TPGRON = false;
  const TJBIG2Bitmap* Reference = nullptr;
  std::int64_t DX = 0, DY = 0;
  int ATX[2] = {-1, -1};
  int ATY[2] = {-1, -1};
};

struct TTextRegionParams {
  bool Huffman = false;
  bool Refine = false;
  int RefinementTemplate = 0;
  int RefinementATX[2] = {-1, -1};
  int RefinementATY[2] = {-1, -1};
  const THuffmanTable* RSIZE = nullptr;
  const THuffmanTable* RDY = nullptr;
  const THuffmanTable* RDX = nullptr;
  const THuffmanTable* RDH = nullptr;
  const THuffmanTable* RDW = nullptr;
  const THuffmanTable* DT = nullptr;
  const THuffmanTable* DS = nullptr;
  const THuffmanTable* FS = nullptr;
  int DSOffset = 0;
  int RefCorner = 0;  // 0 bottom left, 1 top left, 2 bottom right, 3 top right
  bool Transposed = false;
  int CombinationOperator = kJBIG2Or;
  int DefaultPixel = 0;
  const std::vector<TJBIG2Bitmap*>* Symbols = nullptr;
  int SymbolCodeLength = 0;
  const THuffmanTable* SymbolCodes = nullptr;  // Huffman without it: IDs are SymbolCodeLength bits
  int LogStrips = 0;
  std::int64_t Instances = 0;
};

// Pixels are packed one bit per pixel, most significant bit first, each row padded to whole
// bytes; 1 is black. The padding bits are always 0, so whole bytes can be copied, compared
// and read past the width.
class TJBIG2Bitmap {
 public:
  TJBIG2Bitmap(int width, int height, const TJBIG2Coders& coders);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Bytes per row.
  int Stride() const { return stride_; }
  // The segment number of an intermediate region result; -1 otherwise.
  std::int64_t Number = -1;

  void Clear(int value);
  int GetPixel(std::int64_t x, std::int64_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return (Row(static_cast<int>(y))[x >> 3] >> (7 - (x & 7))) & 1;
  }
  void SetPixel(int x, int y, int value) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t& byte = Row(y)[x >> 3];
    const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
    byte = static_cast<std::uint8_t>(value & 1 ? byte | bit : byte & ~bit);
  }
  // Combines source into this bitmap with its top left at (x, y); pixels outside this bitmap
  // are left out.
  void Combine(const TJBIG2Bitmap& source, std::int64_t x, std::int64_t y, int op);
  // A new bitmap (made by the factory) of the rectangle; pixels outside this one count as 0.
  TJBIG2Bitmap* Extract(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) const;
  void GrowHeight(std::int64_t newHeight, int fill);
  void CopyRowFromAbove(int y);
  // Sets row y from Stride() packed bytes; bits past the width are dropped.
  void LoadRow(int y, const std::uint8_t* packed);
  // Writes row y as Width() bytes, one per pixel (0 or 1).
  void UnpackRow(int y, std::uint8_t* out) const;
  // Row y, one byte per pixel; zeros beyond the height.
  std::vector<std::uint8_t> GetRowBytes(int y) const;
  // Row y packed (Stride() bytes).
  const std::uint8_t* Row(int y) const { return bits_.data() + static_cast<std::size_t>(y) * stride_; }
  std::uint8_t* Row(int y) { return bits_.data() + static_cast<std::size_t>(y) * stride_; }

  void DecodeGenericRegion(const TGenericRegionParams& params);
  void DecodeRefinementRegion(const TRefinementRegionParams& params);
  void DecodeTextRegion(const TTextRegionParams& params);

  const TJBIG2Coders& Coders() const { return coders_; }

 private:
  void DecodeGenericMMR(const TGenericRegionParams& params);
  template <int Template, bool Nominal>
  void DecodeGenericArithmetic(const TGenericRegionParams& params);
  // Clears the padding bits of row y.
  void ClearPadding(int y);

  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  std::vector<std::uint8_t> bits_;
  TJBIG2Coders coders_;
};

// A cursor that reads one row of a bitmap's pixels left to right from its first pixel, 0
// outside the bitmap; the context registers of generic region decoding are fed from it.
class TBitmapPointer {
 public:
  explicit TBitmapPointer(const TJBIG2Bitmap& bitmap) : bitmap_(bitmap) {}
  void MoveToRow(std::int64_t y) {
    const bool inside = y >= 0 && y < bitmap_.Height();
    row_ = inside ? bitmap_.Row(static_cast<int>(y)) : nullptr;
    bytes_ = inside ? bitmap_.Stride() : 0;
    next_ = 0;
    pending_ = 0;
    left_ = 0;
  }
  // The pixel under the cursor, which then moves one to the right. Past the width the
  // padding bits and then the end of the row give 0.
  std::uint32_t TakePixel() {
    if (left_ == 0) {
      pending_ = next_ < bytes_ ? row_[next_] : 0;
      ++next_;
      left_ = 8;
    }
    --left_;
    return (pending_ >> left_) & 1;
  }

 private:
  const TJBIG2Bitmap& bitmap_;
  const std::uint8_t* row_ = nullptr;
  int bytes_ = 0;
  int next_ = 0;
  std::uint32_t pending_ = 0;
  int left_ = 0;
};

// Makes every bitmap of one decode and frees them all with itself. It also keeps the decode
// within its limits: total pixels held, and total pixel work.
class TJBIG2BitmapFactory {
 public:
  // A bitmap of the size, all 0, made with these coders. Sizes out of range raise EJBIG2Error.
  TJBIG2Bitmap* NewBitmap(std::int64_t width, std::int64_t height, const TJBIG2Coders& coders);
  // Counts work (pixel operations); raises EJBIG2Error past the decode's limit, and throws
  // when the thread's work is called off (TWorkCancellation).
  void Spend(std::int64_t work);
  // Accounts for pixels a bitmap adds after it was made (a growing page).
  void Reserve(std::int64_t pixels);
  // Page pixels raise the work a decode may spend.
  void GrantPagePixels(std::int64_t pixels);
  static void CheckSize(std::int64_t width, std::int64_t height);

 private:
  std::vector<std::unique_ptr<TJBIG2Bitmap>> bitmaps_;
  std::int64_t pixels_ = 0;
  std::int64_t work_ = 0;
  std::int64_t workLimit_ = jbig2_limits::kBaseWork;
  // The work after which the thread's stop flag is looked at next.
  static constexpr std::int64_t kWorkBetweenChecks = std::int64_t{1} << 18;
  std::int64_t nextCheck_ = 0;
};

}  // namespace orvane::pdf
