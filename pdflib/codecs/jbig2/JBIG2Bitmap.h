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

class TJBIG2Bitmap {
 public:
  TJBIG2Bitmap(int width, int height, const TJBIG2Coders& coders);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // The segment number of an intermediate region result; -1 otherwise.
  std::int64_t Number = -1;

  void Clear(int value);
  int GetPixel(std::int64_t x, std::int64_t y) const {
    return x >= 0 && y >= 0 && x < width_ && y < height_ ? pixels_[static_cast<std::size_t>(y) * width_ + x] : 0;
  }
  void SetPixel(int x, int y, int value) {
    if (x >= 0 && y >= 0 && x < width_ && y < height_) pixels_[static_cast<std::size_t>(y) * width_ + x] = value & 1;
  }
  // Combines source into this bitmap with its top left at (x, y); pixels outside this bitmap
  // are left out.
  void Combine(const TJBIG2Bitmap& source, std::int64_t x, std::int64_t y, int op);
  // A new bitmap (made by the factory) of the rectangle; pixels outside this one count as 0.
  TJBIG2Bitmap* Extract(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) const;
  void GrowHeight(std::int64_t newHeight, int fill);
  void CopyRowFromAbove(int y);
  // Row y, one byte per pixel; zeros beyond the height.
  std::vector<std::uint8_t> GetRowBytes(int y) const;
  const std::uint8_t* Row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
  std::uint8_t* Row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }

  void DecodeGenericRegion(const TGenericRegionParams& params);
  void DecodeRefinementRegion(const TRefinementRegionParams& params);
  void DecodeTextRegion(const TTextRegionParams& params);

  const TJBIG2Coders& Coders() const { return coders_; }

 private:
  void DecodeGenericMMR(const TGenericRegionParams& params);
  template <int Template, bool Nominal>
  void DecodeGenericArithmetic(const TGenericRegionParams& params);

  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> pixels_;
  TJBIG2Coders coders_;
};

// A cursor that reads a bitmap's pixels left to right, 0 outside the bitmap; the context
// registers of generic region decoding are fed from it.
class TBitmapPointer {
 public:
  explicit TBitmapPointer(const TJBIG2Bitmap& bitmap) : bitmap_(bitmap), width_(bitmap.Width()), height_(bitmap.Height()) {}
  void MoveTo(std::int64_t x, std::int64_t y) {
    x_ = x;
    row_ = y >= 0 && y < height_ ? bitmap_.Row(static_cast<int>(y)) : nullptr;
  }
  // The pixel under the cursor, which then moves one to the right.
  std::uint32_t TakePixel() {
    if (!row_ || x_ >= width_) return 0;
    if (x_ < 0) {
      ++x_;
      return 0;
    }
    return row_[x_++];
  }

 private:
  const TJBIG2Bitmap& bitmap_;
  std::int64_t width_, height_;
  std::int64_t x_ = 0;
  const std::uint8_t* row_ = nullptr;
};

// Makes every bitmap of one decode and frees them all with itself. It also keeps the decode
// within its limits: total pixels held, and total pixel work.
class TJBIG2BitmapFactory {
 public:
  // A bitmap of the size, all 0, made with these coders. Sizes out of range raise EJBIG2Error.
  TJBIG2Bitmap* NewBitmap(std::int64_t width, std::int64_t height, const TJBIG2Coders& coders);
  // Counts work (pixel operations); raises EJBIG2Error past the decode's limit.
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
};

}  // namespace orvane::pdf
