// JBIG2 segment headers and segments: every segment kind the decoder reads, each reading its
// own data part through a reader limited to that data.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "pdflib/codecs/jbig2/JBIG2Bitmap.h"
#include "pdflib/codecs/jbig2/JBIG2Flags.h"

namespace orvane::pdf {

class TJBIG2StreamDecoder;

struct TSegmentHeader {
  std::uint32_t SegmentNumber = 0;
  int SegmentType = 0;
  bool PageAssociationSizeFlag = false;
  std::uint32_t ReferredToCount = 0;
  std::vector<std::uint8_t> RetentionFlags;
  std::vector<std::uint32_t> ReferredTo;
  std::uint32_t PageAssociation = 0;
  std::int64_t DataLength = -1;  // -1: not given

  // Reads a header; a segment may refer only to segments before it (segmentsBefore of them).
  void Read(TStreamReader& reader, std::size_t segmentsBefore);
};

class TSegment {
 public:
  TSegment(TJBIG2StreamDecoder& decoder, TSegmentHeader header);
  virtual ~TSegment() = default;
  // Reads the segment's data part from Data(), a reader over that data alone.
  virtual void ReadSegmentData() = 0;
  const TSegmentHeader& Header() const { return header_; }
  // Set by the stream decoder before ReadSegmentData.
  void SetData(TStreamReader data);
  // Bytes of data the segment used when its length was not given.
  std::optional<std::size_t> MeasuredLength() const { return measuredLength_; }

 protected:
  TStreamReader& Data() { return data_; }
  // The coders, on this segment's data.
  const TJBIG2Coders& Coders() const { return coders_; }
  TJBIG2StreamDecoder& Decoder() { return decoder_; }
  std::int32_t ReadInt32() { return static_cast<std::int32_t>(data_.NextUInt32()); }
  int ReadSignedByte() { return static_cast<std::int8_t>(data_.NextByte()); }
  TSegment& ReferredSegment(std::size_t i);

  TJBIG2StreamDecoder& decoder_;
  TSegmentHeader header_;
  TJBIG2Coders coders_;
  TStreamReader data_;
  std::optional<std::size_t> measuredLength_;
};

class TRegionSegment : public TSegment {
 public:
  TRegionSegment(TJBIG2StreamDecoder& decoder, TSegmentHeader header, bool immediate);
  std::int64_t RegionWidth = 0, RegionHeight = 0, RegionX = 0, RegionY = 0;
  TRegionFlags RegionFlags;
  bool Immediate = false;

 protected:
  void ReadRegionInfo();
  // An immediate result goes into its page, an intermediate one is kept under its number.
  void PlaceResult(TJBIG2Bitmap* bitmap, bool growPage);
};

class TGenericRegionSegment : public TRegionSegment {
 public:
  using TRegionSegment::TRegionSegment;
  void ReadSegmentData() override;
  TGenericRegionFlags GenericFlags;
};

class TRefinementRegionSegment : public TRegionSegment {
 public:
  using TRegionSegment::TRegionSegment;
  void ReadSegmentData() override;
  TRefinementRegionFlags RefinementFlags;
};

class TSymbolDictionarySegment : public TSegment {
 public:
  using TSegment::TSegment;
  void ReadSegmentData() override;
  TSymbolDictionaryFlags Flags;
  std::vector<TJBIG2Bitmap*> ExportedSymbols;
  // Context tables kept for dictionaries that start from them ("BITMAP_CC_RETAINED").
  std::unique_ptr<TArithmeticDecoderStats> RetainedGeneric, RetainedRefinement;
};

class TTextRegionSegment : public TRegionSegment {
 public:
  using TRegionSegment::TRegionSegment;
  void ReadSegmentData() override;
  TTextRegionFlags TextFlags;
  TTextRegionHuffmanFlags HuffmanFlags;
};

class TPatternDictionarySegment : public TSegment {
 public:
  using TSegment::TSegment;
  void ReadSegmentData() override;
  TPatternDictionaryFlags Flags;
  std::vector<TJBIG2Bitmap*> Patterns;
};

class THalftoneRegionSegment : public TRegionSegment {
 public:
  using TRegionSegment::TRegionSegment;
  void ReadSegmentData() override;
  THalftoneRegionFlags HalftoneFlags;
};

class TPageInformationSegment : public TSegment {
 public:
  using TSegment::TSegment;
  void ReadSegmentData() override;
  TPageInformationFlags Flags;
  std::uint32_t PageWidth = 0, PageHeight = 0;
  bool HeightGiven = true;
  TJBIG2Bitmap* Bitmap = nullptr;
  // A page of unknown height grows to hold rows down to (not including) bottom.
  void GrowHeight(std::int64_t bottom);
};

class TEndOfStripeSegment : public TSegment {
 public:
  using TSegment::TSegment;
  void ReadSegmentData() override {}
};

class TExtensionSegment : public TSegment {
 public:
  using TSegment::TSegment;
  void ReadSegmentData() override {}
};

}  // namespace orvane::pdf
