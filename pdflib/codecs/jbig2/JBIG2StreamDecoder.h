// Reads a JBIG2 stream (a complete file or the embedded form with optional globals) segment
// by segment and assembles the page bitmaps.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdflib/codecs/jbig2/JBIG2Segments.h"

namespace orvane::pdf {

class TJBIG2StreamDecoder {
 public:
  TJBIG2StreamDecoder();
  ~TJBIG2StreamDecoder();

  void SetGlobalData(std::string_view bytes) { globals_.assign(bytes); }
  // Reads every segment; broken or over-limit data raises EJBIG2Error.
  void DecodeStream(std::string_view bytes);

  std::int64_t PageCount() const { return pageCount_; }
  // The bitmap of page 1, or null.
  TJBIG2Bitmap* PageBitmap();
  TSegment* SegmentByNumber(std::uint32_t number);
  TPageInformationSegment* PageInformationOf(std::uint32_t page);
  void AddRegionBitmap(TJBIG2Bitmap* bitmap);
  TJBIG2Bitmap* RegionBitmapByNumber(std::int64_t number);

  TJBIG2BitmapFactory& Factory() { return factory_; }
  // The coders segments made now use.
  const TJBIG2Coders& Coders() const { return coders_; }

 private:
  void ReadSegments(TStreamReader& reader, bool randomAccess);
  std::unique_ptr<TSegment> MakeSegment(const TSegmentHeader& header);
  void ReadData(TStreamReader& reader, TSegment* segment, const TSegmentHeader& header);
  void MakeCoders(TStreamReader& reader);

  std::string globals_, data_;
  std::vector<std::unique_ptr<TStreamReader>> readers_;
  std::vector<std::unique_ptr<TArithmeticDecoder>> arithmetic_;
  std::vector<std::unique_ptr<TMMRDecoder>> mmr_;
  std::vector<std::unique_ptr<THuffmanDecoder>> huffman_;
  TJBIG2Coders coders_;
  TJBIG2BitmapFactory factory_;
  std::vector<std::unique_ptr<TSegment>> segments_;
  std::unordered_map<std::uint32_t, TSegment*> byNumber_;
  std::unordered_map<std::int64_t, TJBIG2Bitmap*> regionBitmaps_;
  std::int64_t pageCount_ = -1;
  bool pageCountGiven_ = false;
  bool randomAccess_ = false;
};

}  // namespace orvane::pdf
