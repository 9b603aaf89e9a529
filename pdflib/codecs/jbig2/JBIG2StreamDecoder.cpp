/*
 * Drives the decode of one JBIG2 stream. DecodeStream resets the per-stream state and recognises
 * the file form by its 8-byte identifier. In the embedded form it first reads any global segments,
 * with their own reader and coders. ReadSegments builds each segment, registers it by number and
 * reads its data either at once or, in random-access organisation, after all the headers. Readers
 * and coders stay alive as long as the decoder, because segments and bitmaps point into them.
 */
#include "pdflib/codecs/jbig2/JBIG2StreamDecoder.h"

#include <cstring>

namespace orvane::pdf {

namespace jl = jbig2_limits;

namespace {
constexpr std::uint8_t kFileHeader[8] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};
}

TJBIG2StreamDecoder::TJBIG2StreamDecoder() = default;
TJBIG2StreamDecoder::~TJBIG2StreamDecoder() = default;

// Segments built after this call copy coders_, so it must run before the segments that should read
// from this reader.
void TJBIG2StreamDecoder::MakeCoders(TStreamReader& reader) {
  // Coders of the global data stay alive with the decoder: segments and bitmaps made from
  // the globals keep pointing at them.
  arithmetic_.push_back(std::make_unique<TArithmeticDecoder>());
  mmr_.push_back(std::make_unique<TMMRDecoder>());
  huffman_.push_back(std::make_unique<THuffmanDecoder>());
  huffman_.back()->SetReader(&reader);
  coders_ = {&reader, arithmetic_.back().get(), mmr_.back().get(), huffman_.back().get(), &factory_};
}

void TJBIG2StreamDecoder::DecodeStream(std::string_view bytes) {
  data_.assign(bytes);
  segments_.clear();
  byNumber_.clear();
  regionBitmaps_.clear();
  pageCount_ = -1;
  pageCountGiven_ = false;
  randomAccess_ = false;
  readers_.push_back(std::make_unique<TStreamReader>(data_));
  TStreamReader* reader = readers_.back().get();
  // In the file form, flag bit 0 clear selects random-access organisation and bit 1 clear means a
  // 4-byte page count follows; with flags 3 the stream is sequential and its pages are counted
  // afterwards.
  if (data_.size() >= 8 && std::memcmp(data_.data(), kFileHeader, 8) == 0) {
    reader->Skip(8);
    const std::uint8_t flags = reader->NextByte();
    randomAccess_ = (flags & 1) == 0;
    if ((flags & 2) == 0) {
      pageCount_ = reader->NextUInt32();
      pageCountGiven_ = true;
    }
  } else {
    // The embedded form holds one page, and its globals are read first so that stream segments can
    // refer to them.
    pageCount_ = 1;
    pageCountGiven_ = true;
    if (!globals_.empty()) {
      readers_.push_back(std::make_unique<TStreamReader>(globals_));
      TStreamReader* globalReader = readers_.back().get();
      MakeCoders(*globalReader);
      ReadSegments(*globalReader, false);
    }
  }
  MakeCoders(*reader);
  ReadSegments(*reader, randomAccess_);
  if (!pageCountGiven_) {
    pageCount_ = 0;
    for (const auto& s : segments_)
      if (s->Header().SegmentType == 48) ++pageCount_;
  }
}

// Types 4, 20, 36 and 40 build intermediate regions that are kept by number; the other two types
// of each group build immediate regions that are drawn into the page.
std::unique_ptr<TSegment> TJBIG2StreamDecoder::MakeSegment(const TSegmentHeader& h) {
  switch (h.SegmentType) {
    case 0: return std::make_unique<TSymbolDictionarySegment>(*this, h);
    case 4: case 6: case 7: return std::make_unique<TTextRegionSegment>(*this, h, h.SegmentType != 4);
    case 16: return std::make_unique<TPatternDictionarySegment>(*this, h);
    case 20: case 22: case 23: return std::make_unique<THalftoneRegionSegment>(*this, h, h.SegmentType != 20);
    case 36: case 38: case 39: return std::make_unique<TGenericRegionSegment>(*this, h, h.SegmentType != 36);
    case 40: case 42: case 43: return std::make_unique<TRefinementRegionSegment>(*this, h, h.SegmentType != 40);
    case 48: return std::make_unique<TPageInformationSegment>(*this, h);
    case 50: return std::make_unique<TEndOfStripeSegment>(*this, h);
    case 62: return std::make_unique<TExtensionSegment>(*this, h);
    default:
      // End of page, profiles, code tables and types this decoder does not know: their data
      // are stepped over by the data length.
      return nullptr;
  }
}

// A given length limits the segment to exactly its own bytes, and the outer reader then skips that
// length however much the segment used; a null segment, one of a type that is not built, is
// stepped over the same way.
void TJBIG2StreamDecoder::ReadData(TStreamReader& reader, TSegment* segment, const TSegmentHeader& header) {
  const std::size_t start = reader.Position();
  const std::string_view rest = reader.Data().substr(start);
  if (header.DataLength >= 0) {
    if (static_cast<std::uint64_t>(header.DataLength) > rest.size()) throw EJBIG2Error("segment data ends early");
    if (segment) {
      segment->SetData(TStreamReader(rest.substr(0, static_cast<std::size_t>(header.DataLength))));
      segment->ReadSegmentData();
    }
    reader.Skip(header.DataLength);
    return;
  }
  // Only a generic region may leave its length open; it finds its own end.
  if (!dynamic_cast<TGenericRegionSegment*>(segment)) throw EJBIG2Error("segment of unknown length");
  segment->SetData(TStreamReader(rest));
  segment->ReadSegmentData();
  // The generic region set MeasuredLength while reading, as an offset from the start of its data.
  reader.Skip(static_cast<std::int64_t>(*segment->MeasuredLength()));
}

// Each header costs one unit of work, and segmentsBefore counts only the segments that were built,
// globals included. In random-access organisation all headers come first and the data parts follow
// in header order, so their data are read after the loop.
void TJBIG2StreamDecoder::ReadSegments(TStreamReader& reader, bool randomAccess) {
  std::vector<std::pair<TSegment*, TSegmentHeader>> pending;
  while (!reader.AtEnd()) {
    if (static_cast<std::int64_t>(segments_.size()) >= jl::kMaxSegments) throw EJBIG2Error("too many segments");
    factory_.Spend(1);
    TSegmentHeader header;
    header.Read(reader, segments_.size());
    if (header.SegmentType == 51) break;  // end of file
    std::unique_ptr<TSegment> segment = MakeSegment(header);
    TSegment* raw = segment.get();
    if (segment) {
      // A later segment with the same number replaces the earlier one in the lookup, but both stay
      // owned.
      byNumber_[header.SegmentNumber] = raw;
      segments_.push_back(std::move(segment));
    }
    if (randomAccess) pending.emplace_back(raw, std::move(header));
    else ReadData(reader, raw, header);
  }
  for (auto& [segment, header] : pending) ReadData(reader, segment, header);
}

TJBIG2Bitmap* TJBIG2StreamDecoder::PageBitmap() {
  TPageInformationSegment* page = PageInformationOf(1);
  return page ? page->Bitmap : nullptr;
}

TSegment* TJBIG2StreamDecoder::SegmentByNumber(std::uint32_t number) {
  const auto it = byNumber_.find(number);
  return it == byNumber_.end() ? nullptr : it->second;
}

// A linear scan: the first page-information segment with that page association is returned.
TPageInformationSegment* TJBIG2StreamDecoder::PageInformationOf(std::uint32_t page) {
  for (const auto& s : segments_)
    if (s->Header().SegmentType == 48 && s->Header().PageAssociation == page)
      return static_cast<TPageInformationSegment*>(s.get());
  return nullptr;
}

void TJBIG2StreamDecoder::AddRegionBitmap(TJBIG2Bitmap* bitmap) { regionBitmaps_[bitmap->Number] = bitmap; }

TJBIG2Bitmap* TJBIG2StreamDecoder::RegionBitmapByNumber(std::int64_t number) {
  const auto it = regionBitmaps_.find(number);
  return it == regionBitmaps_.end() ? nullptr : it->second;
}

}  // namespace orvane::pdf
