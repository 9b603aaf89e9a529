/*
 * Parses segment headers and decodes the region and page-information segments. Each segment copies
 * the decoder's current coders, and SetData moves them onto a reader over the segment's own data
 * before ReadSegmentData runs. A region decodes a bitmap made by the factory and hands it to
 * PlaceResult, which either draws it into the page or keeps it under the segment number for a
 * later refinement. The page-information segment makes the page bitmap that immediate regions draw
 * into; a page of unknown height grows as regions arrive.
 */
#include "pdflib/codecs/jbig2/JBIG2Segments.h"

#include "pdflib/codecs/jbig2/JBIG2StreamDecoder.h"

namespace orvane::pdf {

namespace jl = jbig2_limits;

// The referred-to count sits in the top three bits of its byte. Counts 0 to 4 use the short form,
// whose low five bits are the retention bits, and 7 selects the long form; 5 and 6 fail. In the
// long form a count of 9 takes (9 + 8) / 8 = 2 retention bytes, room for nine referred-to bits
// plus this segment's own.
void TSegmentHeader::Read(TStreamReader& reader, std::size_t segmentsBefore) {
  SegmentNumber = reader.NextUInt32();
  const std::uint8_t flags = reader.NextByte();
  SegmentType = flags & 0x3F;
  PageAssociationSizeFlag = (flags & 0x40) != 0;
  const std::uint8_t referred = reader.NextByte();
  ReferredToCount = referred >> 5;
  RetentionFlags.clear();
  if (ReferredToCount == 7) {
    // The long form: a 29-bit count, then one retention bit per referred-to segment and one
    // for this segment.
    ReferredToCount = ((referred & 0x1Fu) << 24) | (static_cast<std::uint32_t>(reader.NextByte()) << 16);
    ReferredToCount |= static_cast<std::uint32_t>(reader.NextByte()) << 8;
    ReferredToCount |= reader.NextByte();
    if (ReferredToCount > segmentsBefore || ReferredToCount > jl::kMaxSegments)
      throw EJBIG2Error("more referred-to segments than segments before");
    RetentionFlags.resize((ReferredToCount + 8) / 8);
    reader.NextBytes(RetentionFlags.data(), RetentionFlags.size());
  } else if (ReferredToCount <= 4) {
    RetentionFlags.push_back(referred & 0x1F);
    if (ReferredToCount > segmentsBefore) throw EJBIG2Error("more referred-to segments than segments before");
  } else {
    throw EJBIG2Error("bad referred-to segment count");
  }
  // References are as wide as this segment's own number needs: segment 300 has 2-byte references,
  // segment 70000 has 4-byte ones.
  const int numberSize = SegmentNumber <= 256 ? 1 : SegmentNumber <= 65536 ? 2 : 4;
  ReferredTo.resize(ReferredToCount);
  for (std::uint32_t& number : ReferredTo)
    number = numberSize == 1 ? reader.NextByte() : numberSize == 2 ? reader.NextUInt16() : reader.NextUInt32();
  PageAssociation = PageAssociationSizeFlag ? reader.NextUInt32() : reader.NextByte();
  const std::uint32_t length = reader.NextUInt32();
  // An all-ones length means the length is not given, and ReadData then lets the segment find its
  // own end.
  DataLength = length == 0xFFFFFFFFu ? -1 : static_cast<std::int64_t>(length);
}

TSegment::TSegment(TJBIG2StreamDecoder& decoder, TSegmentHeader header)
    : decoder_(decoder), header_(std::move(header)), coders_(decoder.Coders()) {}

// The Huffman decoder is reached through a pointer that the stream decoder also holds, so this
// call moves that shared decoder onto this segment's data.
void TSegment::SetData(TStreamReader data) {
  data_ = data;
  coders_.Reader = &data_;
  coders_.Huffman->SetReader(&data_);
}

// Fails when the index is past the header's references, or when the number names no registered
// segment, as for types that MakeSegment does not build.
TSegment& TSegment::ReferredSegment(std::size_t i) {
  if (i >= header_.ReferredTo.size()) throw EJBIG2Error("missing referred-to segment");
  TSegment* s = decoder_.SegmentByNumber(header_.ReferredTo[i]);
  if (!s) throw EJBIG2Error("referred-to segment not found");
  return *s;
}

TRegionSegment::TRegionSegment(TJBIG2StreamDecoder& decoder, TSegmentHeader header, bool immediate)
    : TSegment(decoder, std::move(header)), Immediate(immediate) {}

void TRegionSegment::ReadRegionInfo() {
  RegionWidth = data_.NextUInt32();
  RegionHeight = data_.NextUInt32();
  RegionX = ReadInt32();
  RegionY = ReadInt32();
  RegionFlags.LoadFlags(data_.NextByte());
}

// An immediate result is drawn at (RegionX, RegionY) with the region's external combination
// operator; growPage first extends a page of unknown height to the region's bottom.
void TRegionSegment::PlaceResult(TJBIG2Bitmap* bitmap, bool growPage) {
  if (!Immediate) {
    bitmap->Number = header_.SegmentNumber;
    decoder_.AddRegionBitmap(bitmap);
    return;
  }
  TPageInformationSegment* page = decoder_.PageInformationOf(header_.PageAssociation);
  if (!page) throw EJBIG2Error("region on a page without page information");
  if (growPage) page->GrowHeight(RegionY + bitmap->Height());
  page->Bitmap->Combine(*bitmap, RegionX, RegionY, RegionFlags.FlagValue("EXTERNAL_COMBINATION_OPERATOR"));
}

void TGenericRegionSegment::ReadSegmentData() {
  ReadRegionInfo();
  GenericFlags.LoadFlags(data_.NextByte());
  TGenericRegionParams params;
  params.MMR = GenericFlags.FlagValue("MMR") != 0;
  params.Template = GenericFlags.FlagValue("GB_TEMPLATE");
  params.TPGDON = GenericFlags.FlagValue("TPGDON") != 0;
  if (!params.MMR) {
    const int pairs = params.Template == 0 ? 4 : 1;
    for (int i = 0; i < pairs; ++i) {
      params.ATX[i] = ReadSignedByte();
      params.ATY[i] = ReadSignedByte();
    }
  }
  std::int64_t height = RegionHeight;
  std::size_t end = 0;
  // With no length given, the data are scanned from the current position for the end marker (FF AC
  // for arithmetic coding, 00 00 for MMR), which is followed by a 4-byte row count. Bytes FF AC 00
  // 00 00 40 give a height of 64, and the data end six bytes after the marker's start.
  if (header_.DataLength < 0) {
    // The data end with a marker and the row count; the count is the region's height.
    const std::string_view bytes = data_.Data();
    const std::uint8_t m0 = params.MMR ? 0x00 : 0xFF, m1 = params.MMR ? 0x00 : 0xAC;
    std::size_t at = data_.Position();
    while (at + 1 < bytes.size() &&
           !(static_cast<std::uint8_t>(bytes[at]) == m0 && static_cast<std::uint8_t>(bytes[at + 1]) == m1))
      ++at;
    // The marker must be followed by all four count bytes.
    if (at + 6 > bytes.size()) throw EJBIG2Error("no end marker in a region of unknown length");
    TStreamReader count(bytes.substr(at + 2, 4));
    height = count.NextUInt32();
    end = at + 6;
    // The coded data stop at the marker.
    TStreamReader limited(bytes.substr(0, at + 2));
    limited.SetPosition(data_.Position());
    data_ = limited;
  }
  if (!params.MMR) {
    coders_.Arithmetic->PrepareGenericContexts(params.Template, nullptr);
    coders_.Arithmetic->InitDec(data_);
  }
  TJBIG2Bitmap* bitmap = decoder_.Factory().NewBitmap(RegionWidth, height, coders_);
  bitmap->DecodeGenericRegion(params);
  // end is an offset within this segment's data; ReadData skips that many bytes to reach the next
  // header.
  if (header_.DataLength < 0) measuredLength_ = end;
  PlaceResult(bitmap, true);
}

void TRefinementRegionSegment::ReadSegmentData() {
  ReadRegionInfo();
  RefinementFlags.LoadFlags(data_.NextByte());
  TRefinementRegionParams params;
  params.Template = RefinementFlags.FlagValue("GR_TEMPLATE");
  params.TPGRON = RefinementFlags.FlagValue("TPGDON") != 0;
  if (params.Template == 0) {
    for (int i = 0; i < 2; ++i) {
      params.ATX[i] = ReadSignedByte();
      params.ATY[i] = ReadSignedByte();
    }
  }
  const std::size_t referred = header_.ReferredTo.size();
  if (referred == 0 || Immediate) {
    TPageInformationSegment* page = decoder_.PageInformationOf(header_.PageAssociation);
    if (!page) throw EJBIG2Error("region on a page without page information");
    // The size is checked before the page grows, so an over-limit region fails before it can
    // enlarge the page.
    TJBIG2BitmapFactory::CheckSize(RegionWidth, RegionHeight);
    page->GrowHeight(RegionY + RegionHeight);
  }
  if (referred > 1) return;
  if (referred == 1) {
    params.Reference = decoder_.RegionBitmapByNumber(header_.ReferredTo[0]);
    if (!params.Reference) throw EJBIG2Error("refinement reference not found");
  } else {
    // With no referred-to segment, the reference is the page area under the region.
    params.Reference = decoder_.PageInformationOf(header_.PageAssociation)->Bitmap->Extract(RegionX, RegionY, RegionWidth, RegionHeight);
  }
  coders_.Arithmetic->PrepareRefinementContexts(params.Template, nullptr);
  coders_.Arithmetic->InitDec(data_);
  TJBIG2Bitmap* bitmap = decoder_.Factory().NewBitmap(RegionWidth, RegionHeight, coders_);
  bitmap->DecodeRefinementRegion(params);
  PlaceResult(bitmap, false);
}

void TPageInformationSegment::ReadSegmentData() {
  PageWidth = data_.NextUInt32();
  PageHeight = data_.NextUInt32();
  data_.NextUInt32();  // resolutions
  data_.NextUInt32();
  Flags.LoadFlags(data_.NextByte());
  // For a page of unknown height, the low 15 bits of the striping field give the starting height;
  // striping 0x8040 starts the page 64 rows tall.
  const std::uint32_t striping = data_.NextUInt16();
  std::int64_t height = PageHeight;
  if (PageHeight == 0xFFFFFFFFu) {
    HeightGiven = false;
    height = striping & 0x7FFF;
  }
  Bitmap = decoder_.Factory().NewBitmap(PageWidth, height, coders_);
  decoder_.Factory().GrantPagePixels(static_cast<std::int64_t>(PageWidth) * height);
  Bitmap->Clear(Flags.FlagValue("DEFAULT_PIXEL_VALUE"));
}

// Example: a page 100 pixels wide and 64 rows tall that is asked for bottom 80 gains 16 rows, and
// 1600 pixels are granted.
void TPageInformationSegment::GrowHeight(std::int64_t bottom) {
  if (HeightGiven || bottom <= Bitmap->Height()) return;
  const std::int64_t added = static_cast<std::int64_t>(Bitmap->Width()) * (bottom - Bitmap->Height());
  Bitmap->GrowHeight(bottom, Flags.FlagValue("DEFAULT_PIXEL_VALUE"));
  decoder_.Factory().GrantPagePixels(added);
}

}  // namespace orvane::pdf
