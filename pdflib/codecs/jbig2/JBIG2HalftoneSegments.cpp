// Pattern dictionary and halftone region segments.
#include "pdflib/codecs/jbig2/JBIG2Segments.h"
#include "pdflib/codecs/jbig2/JBIG2StreamDecoder.h"

namespace orvane::pdf {

namespace jl = jbig2_limits;

void TPatternDictionarySegment::ReadSegmentData() {
  Flags.LoadFlags(data_.NextByte());
  const std::int64_t width = data_.NextByte();
  const std::int64_t height = data_.NextByte();
  const std::int64_t grayMax = data_.NextUInt32();
  const std::int64_t count = grayMax + 1;  // 64-bit: FFFFFFFF does not wrap to 0
  if (width < 1 || height < 1) throw EJBIG2Error("empty pattern size");
  if (count > jl::kMaxPatterns) throw EJBIG2Error("too many patterns");
  TGenericRegionParams params;
  params.MMR = Flags.FlagValue("HD_MMR") != 0;
  params.Template = Flags.FlagValue("HD_TEMPLATE");
  // The first adaptive pixel lies one pattern width to the left in the same row, in the previous
  // pattern of the collective bitmap.
  params.ATX[0] = static_cast<int>(-width);
  params.ATY[0] = 0;
  params.ATX[1] = -3;
  params.ATY[1] = -1;
  params.ATX[2] = 2;
  params.ATY[2] = -2;
  params.ATX[3] = -2;
  params.ATY[3] = -2;
  // For MMR the data is the rest of the segment, so the reader ends at the segment's end.
  params.MMRByteCount = static_cast<std::int64_t>(data_.Size() - data_.Position());
  if (!params.MMR) {
    // Arithmetic decoding needs contexts prepared for the template and the decoder started on the
    // data before the region is decoded.
    coders_.Arithmetic->PrepareGenericContexts(params.Template, nullptr);
    coders_.Arithmetic->InitDec(data_);
  }
  // All patterns are decoded side by side as one bitmap count * width wide; pattern g is then cut
  // out at x = g * width.
  TJBIG2Bitmap* collective = decoder_.Factory().NewBitmap(count * width, height, coders_);
  collective->DecodeGenericRegion(params);
  Patterns.reserve(static_cast<std::size_t>(count));
  for (std::int64_t g = 0; g < count; ++g) Patterns.push_back(collective->Extract(g * width, 0, width, height));
}

void THalftoneRegionSegment::ReadSegmentData() {
  ReadRegionInfo();
  HalftoneFlags.LoadFlags(data_.NextByte());
  const std::int64_t gridWidth = data_.NextUInt32();
  const std::int64_t gridHeight = data_.NextUInt32();
  const std::int64_t gridX = ReadInt32();
  const std::int64_t gridY = ReadInt32();
  const std::int64_t stepX = data_.NextUInt16();
  const std::int64_t stepY = data_.NextUInt16();
  // Grid sizes are checked before any grid bitmap or value array is made.
  if (gridWidth > jl::kMaxBitmapSide || gridHeight > jl::kMaxBitmapSide || gridWidth * gridHeight > jl::kMaxGridCells)
    throw EJBIG2Error("halftone grid too large");

  auto* dictionary = dynamic_cast<TPatternDictionarySegment*>(&ReferredSegment(0));
  if (!dictionary) throw EJBIG2Error("halftone region without a pattern dictionary");
  const std::vector<TJBIG2Bitmap*>& patterns = dictionary->Patterns;
  const std::int64_t numPatterns = static_cast<std::int64_t>(patterns.size());
  if (numPatterns < 1) throw EJBIG2Error("pattern dictionary without patterns");
  int bitsPerValue = 0;
  while ((std::int64_t{1} << bitsPerValue) < numPatterns) ++bitsPerValue;
  if (bitsPerValue > jl::kMaxHalftoneBits) throw EJBIG2Error("too many grey levels");
  // Every pattern was extracted with the same size, so the first one gives it.
  const std::int64_t patternWidth = patterns[0]->Width();
  const std::int64_t patternHeight = patterns[0]->Height();

  TGenericRegionParams params;
  params.MMR = HalftoneFlags.FlagValue("H_MMR") != 0;
  params.Template = HalftoneFlags.FlagValue("H_TEMPLATE");
  params.ATX[0] = params.Template <= 1 ? 3 : 2;
  params.ATY[0] = -1;
  // Each MMR plane ends with EOFB, which leaves the reader at the start of the next plane.
  params.MMRByteCount = -1;
  if (!params.MMR) {
    coders_.Arithmetic->PrepareGenericContexts(params.Template, nullptr);
    coders_.Arithmetic->InitDec(data_);
  }
  TJBIG2BitmapFactory& factory = decoder_.Factory();
  TJBIG2Bitmap* region = factory.NewBitmap(RegionWidth, RegionHeight, coders_);
  region->Clear(HalftoneFlags.FlagValue("H_DEF_PIXEL"));

  // Cell (ng, mg) has its top left at (x, y) / 256.
  auto cellX = [&](std::int64_t mg, std::int64_t ng) { return gridX + mg * stepY + ng * stepX; };
  auto cellY = [&](std::int64_t mg, std::int64_t ng) { return gridY + mg * stepX - ng * stepY; };
  TJBIG2Bitmap* skip = nullptr;
  if (HalftoneFlags.FlagValue("H_ENABLE_SKIP")) {
    skip = factory.NewBitmap(gridWidth, gridHeight, coders_);
    for (std::int64_t mg = 0; mg < gridHeight; ++mg) {
      for (std::int64_t ng = 0; ng < gridWidth; ++ng) {
        // Whole pixels first: a cell partly inside the region is decoded.
        const std::int64_t x = cellX(mg, ng) >> 8;
        const std::int64_t y = cellY(mg, ng) >> 8;
        // A cell is skipped only when the pattern rectangle lies wholly outside the region.
        if (x + patternWidth <= 0 || x >= RegionWidth || y + patternHeight <= 0 || y >= RegionHeight)
          skip->SetPixel(static_cast<int>(ng), static_cast<int>(mg), 1);
      }
    }
    params.Skip = skip;
  }

  // Grey values from Gray-coded bit planes, the most significant plane first.
  std::vector<std::uint32_t> gray(static_cast<std::size_t>(gridWidth * gridHeight), 0);
  if (bitsPerValue > 0) {
    TJBIG2Bitmap* plane = factory.NewBitmap(gridWidth, gridHeight, coders_);
    for (int j = bitsPerValue - 1; j >= 0; --j) {
      // MMR only draws black, and skipped cells rely on staying 0, so each plane starts all 0.
      plane->Clear(0);
      plane->DecodeGenericRegion(params);
      std::size_t i = 0;
      for (int y = 0; y < plane->Height(); ++y)
        for (int x = 0; x < plane->Width(); ++x, ++i)
          gray[i] = (gray[i] << 1) | (static_cast<std::uint32_t>(plane->GetPixel(x, y)) ^ (gray[i] & 1));
    }
  }

  const int op = HalftoneFlags.FlagValue("H_COMB_OP");
  std::size_t i = 0;
  for (std::int64_t mg = 0; mg < gridHeight; ++mg) {
    for (std::int64_t ng = 0; ng < gridWidth; ++ng, ++i) {
      // Each cell costs work, skipped ones included.
      factory.Spend(1);
      if (skip && skip->GetPixel(ng, mg)) continue;
      // A grey value with no pattern places nothing.
      if (gray[i] >= static_cast<std::uint64_t>(numPatterns)) continue;
      // The operator is a 3-bit field, and Combine throws for values above 4.
      region->Combine(*patterns[gray[i]], cellX(mg, ng) >> 8, cellY(mg, ng) >> 8, op);
    }
  }
  PlaceResult(region, false);
}

}  // namespace orvane::pdf
