// The JBIG2 decoder's parts and its behaviour on broken and hostile streams.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "pdflib/codecs/jbig2/ArithmeticDecoder.h"
#include "pdflib/codecs/jbig2/HuffmanDecoder.h"
#include "pdflib/codecs/jbig2/JBIG2Bitmap.h"
#include "pdflib/codecs/jbig2/JBIG2Limits.h"
#include "pdflib/codecs/jbig2/MMRDecoder.h"
#include "pdflib/codecs/jbig2/ODRJBIG2Decoder.h"
#include "support/JBIG2Fixtures.h"

using namespace orvane::pdf;
using namespace jbig2_test;

namespace {

// ---- coders ----

TEST(JBIG2Huffman, StandardTablesAreCompletePrefixCodes) {
  for (int n = 1; n <= 15; ++n) {
    double kraft = 0;
    const THuffmanTable& t = StandardTable(n);
    for (const THuffmanLine& l : t)
      if (l.RangeLength != kHuffmanEnd) kraft += std::ldexp(1.0, -l.PrefixLength);
    EXPECT_DOUBLE_EQ(kraft, 1.0) << "table B." << n;
  }
}

TEST(JBIG2Huffman, PrefixAssignmentGivesTheCodesOfTableB3) {
  // Range low (or a marker for OOB and the open ranges) and the code written in the table.
  struct Row {
    std::int64_t low;
    int rangeLength;
    const char* code;
  };
  const Row rows[] = {{-256, 8, "11111110"}, {0, 0, "0"},      {1, 0, "10"},          {2, 0, "110"},
                      {3, 3, "1110"},       {11, 6, "11110"}, {-257, kHuffmanLowerRange, "11111111"},
                      {75, 32, "1111110"},  {0, kHuffmanOOB, "111110"}};
  const THuffmanTable& t = StandardTable(3);
  for (const Row& r : rows) {
    const auto it = std::find_if(t.begin(), t.end(), [&](const THuffmanLine& l) {
      return l.RangeLength == r.rangeLength && (r.rangeLength == kHuffmanOOB || l.RangeLow == r.low);
    });
    ASSERT_NE(it, t.end()) << r.code;
    std::string code;
    for (int i = it->PrefixLength - 1; i >= 0; --i) code += static_cast<char>('0' + ((it->PrefixCode >> i) & 1));
    EXPECT_EQ(code, r.code);
  }
}

TEST(JBIG2Huffman, ValuesRoundTripThroughEveryStandardTable) {
  const std::int64_t values[] = {-100000, -2049, -1025, -257, -256, -25, -16, -3, -2, -1, 0, 1, 2, 3, 4, 11, 12, 75,
                                 76, 141, 1670, 2048, 4166, 65807, 65808, 4000000000};
  for (int n = 1; n <= 15; ++n) {
    BitWriter w;
    std::vector<std::optional<std::int64_t>> written;
    for (std::int64_t v : values) {
      try {
        HuffmanPut(w, n, v);
        written.push_back(v);
      } catch (const std::logic_error&) {
        // outside this table's ranges
      }
    }
    const std::string bytes = w.Bytes();
    TStreamReader reader(bytes);
    THuffmanDecoder d;
    d.SetReader(&reader);
    for (const auto& v : written) EXPECT_EQ(d.DecodeValue(StandardTable(n)), v) << "table B." << n;
  }
}

TEST(JBIG2MMR, CodeTablesArePrefixFree) {
  for (const auto& table : {MMRWhiteCodes(), MMRBlackCodes(), MMRModeCodes()}) {
    double kraft = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
      kraft += std::ldexp(1.0, -static_cast<int>(std::strlen(table[i].Bits)));
      for (std::size_t j = 0; j < table.size(); ++j) {
        if (i == j) continue;
        const std::string a = table[i].Bits, b = table[j].Bits;
        EXPECT_FALSE(b.compare(0, a.size(), a) == 0) << a << " is a prefix of " << b;
      }
    }
    EXPECT_LE(kraft, 1.0);
  }
}

TEST(JBIG2Arithmetic, IntegersRoundTripInEveryRange) {
  const std::optional<std::int64_t> values[] = {0, 1, 3, 4, 19, 20, 83, 84, 339, 340, 4435, 4436,
                                                4436 + 0xFFFFFFFFll, -1, -4, -340, -4441, std::nullopt, 7};
  ArithState s;
  for (const auto& v : values) s.Integer(IADT, v);
  s.SymbolID(5, 21);
  const std::string bytes = s.mq.Flush();
  TStreamReader reader(bytes);
  TArithmeticDecoder d;
  d.PrepareIntegerContexts(5);
  d.InitDec(reader);
  for (const auto& v : values) EXPECT_EQ(d.DecodeInteger(TIntegerTable::IADT), v);
  EXPECT_EQ(d.DecodeSymbolID(5), 21u);
}

TEST(JBIG2Arithmetic, DecodingPastTheEndReadsNoMemoryBeyondTheData) {
  // A heap copy of exactly the data: the sanitizer build catches any read past it.
  ArithState s;
  std::mt19937 rng(3);
  std::vector<int> bits;
  for (int i = 0; i < 500; ++i) bits.push_back(rng() % 3 == 0);
  s.generic.assign(4, 0);
  for (int i = 0; i < 500; ++i) s.mq.Encode(s.generic[i % 4], bits[i]);
  const std::string coded = s.mq.Flush();
  const std::unique_ptr<char[]> heap(new char[coded.size() / 2]);
  std::memcpy(heap.get(), coded.data(), coded.size() / 2);
  TStreamReader reader(std::string_view(heap.get(), coded.size() / 2));
  TArithmeticDecoder d;
  d.PrepareGenericContexts(2, nullptr);
  d.InitDec(reader);
  int agree = 0;
  for (int i = 0; i < 5000; ++i) agree += d.DecodeDecision(d.GenericStats(), static_cast<std::uint32_t>(i % 4)) == bits[i % 500];
  EXPECT_GT(agree, 0);
}

// ---- bitmaps ----

// A bitmap with the pixels of b, set one by one over a bitmap first filled with 1.
TJBIG2Bitmap* BitmapOf(TJBIG2BitmapFactory& factory, const Bits& b) {
  TJBIG2Bitmap* result = factory.NewBitmap(b.w, b.h, TJBIG2Coders());
  result->Clear(1);
  for (int y = 0; y < b.h; ++y)
    for (int x = 0; x < b.w; ++x) result->SetPixel(x, y, b.at(x, y));
  return result;
}

TEST(JBIG2Bitmap, CombineClipsAtEveryEdgeWithEachOperator) {
  struct Case {
    int x, y;
  };
  const Case places[] = {{-3, -2}, {6, 5}, {-4, 4}, {7, -3}, {20, 0}, {0, -9}};
  const Bits src = RandomBits(5, 4, 9, 50), dst = RandomBits(9, 8, 10, 50);
  TJBIG2BitmapFactory factory;
  for (int op = 0; op < 5; ++op) {
    for (const Case& c : places) {
      TJBIG2Bitmap* d = BitmapOf(factory, dst);
      d->Combine(*BitmapOf(factory, src), c.x, c.y, op);
      Bits expected = dst;
      expected.combine(src, c.x, c.y, op);
      for (int y = 0; y < dst.h; ++y)
        for (int x = 0; x < dst.w; ++x) ASSERT_EQ(d->GetPixel(x, y), expected.at(x, y)) << op << " " << c.x << "," << c.y;
    }
  }
}

// The packed rows of b against the model, byte for byte: bits past the width must be 0.
void ExpectPackedRows(const TJBIG2Bitmap& b, const Bits& expected, const std::string& what) {
  ASSERT_EQ(b.Width(), expected.w) << what;
  ASSERT_EQ(b.Height(), expected.h) << what;
  ASSERT_EQ(b.Stride(), (expected.w + 7) / 8) << what;
  for (int y = 0; y < expected.h; ++y) {
    std::vector<std::uint8_t> packed(static_cast<std::size_t>(b.Stride()), 0);
    for (int x = 0; x < expected.w; ++x)
      if (expected.at(x, y)) packed[x >> 3] = static_cast<std::uint8_t>(packed[x >> 3] | 0x80 >> (x & 7));
    ASSERT_EQ(std::vector<std::uint8_t>(b.Row(y), b.Row(y) + b.Stride()), packed) << what << ", row " << y;
  }
}

TEST(JBIG2Bitmap, CombineAtBitOffsetsAcrossBytesKeepsPaddingClear) {
  struct Case {
    int dstW, srcW, x, y;
  };
  const Case cases[] = {
      {13, 5, 3, 1},    // within the first byte
      {17, 11, 7, 0},   // across two byte boundaries
      {40, 29, 9, -2},  // a multi-byte source one bit past a boundary
      {23, 30, -5, 1},  // wider than the destination, cut on both sides
      {31, 9, 26, 2},   // cut at the right edge inside the last byte
      {16, 16, -11, 0},
      {9, 1, 8, 3},  // one pixel onto the last pixel
      {64, 45, 15, -1},
  };
  TJBIG2BitmapFactory factory;
  unsigned seed = 20;
  for (int op = 0; op < 5; ++op) {
    for (const Case& c : cases) {
      const Bits dst = RandomBits(c.dstW, 6, ++seed, 50), src = RandomBits(c.srcW, 5, ++seed, 50);
      TJBIG2Bitmap* d = BitmapOf(factory, dst);
      d->Combine(*BitmapOf(factory, src), c.x, c.y, op);
      Bits expected = dst;
      expected.combine(src, c.x, c.y, op);
      ExpectPackedRows(*d, expected,
                       "op " + std::to_string(op) + " at " + std::to_string(c.x) + "," + std::to_string(c.y) +
                           " width " + std::to_string(c.dstW));
    }
  }
}

TEST(JBIG2Bitmap, FilledAndLoadedRowsDropBitsPastTheWidth) {
  for (const int w : {1, 7, 8, 9, 15, 33}) {
    TJBIG2BitmapFactory factory;
    TJBIG2Coders coders;
    TJBIG2Bitmap* b = factory.NewBitmap(w, 2, coders);
    b->Clear(1);
    b->GrowHeight(4, 1);
    Bits expected(w, 4, 1);
    const std::vector<std::uint8_t> pattern(static_cast<std::size_t>(b->Stride()), 0xA5);
    b->LoadRow(2, pattern.data());
    for (int x = 0; x < w; ++x) expected.set(x, 2, (0xA5 >> (7 - (x & 7))) & 1);
    ExpectPackedRows(*b, expected, "width " + std::to_string(w));
    std::vector<std::uint8_t> unpacked(expected.px.begin() + 2 * w, expected.px.begin() + 3 * w);
    EXPECT_EQ(b->GetRowBytes(2), unpacked) << w;
  }
}

TEST(JBIG2Bitmap, ExtractGrowAndRowsOutsideAreZeroOrFill) {
  TJBIG2BitmapFactory factory;
  TJBIG2Coders coders;
  TJBIG2Bitmap* b = factory.NewBitmap(4, 3, coders);
  b->Clear(1);
  TJBIG2Bitmap* part = b->Extract(2, 1, 4, 4);
  EXPECT_EQ(part->GetPixel(1, 1), 1);
  EXPECT_EQ(part->GetPixel(2, 0), 0);  // beyond the right edge
  EXPECT_EQ(part->GetPixel(0, 2), 0);  // beyond the bottom
  b->GrowHeight(5, 0);
  EXPECT_EQ(b->Height(), 5);
  EXPECT_EQ(b->GetPixel(3, 2), 1);
  EXPECT_EQ(b->GetPixel(3, 3), 0);
  EXPECT_EQ(b->GetRowBytes(5), std::vector<std::uint8_t>(4, 0));
  EXPECT_THROW(b->GrowHeight(jbig2_limits::kMaxBitmapSide + 1, 0), EJBIG2Error);
}

// ---- streams ----

Bits Decode(const std::string& data, const std::string& globals = {}) {
  TODRJBIG2Decoder d;
  if (!d.Decode(data, globals)) return Bits();
  Bits b(d.Width, d.Height);
  for (int y = 0; y < d.Height; ++y)
    for (int x = 0; x < d.Width; ++x) b.set(x, y, d.Rows[y][x]);
  return b;
}

TEST(JBIG2Stream, RegionsOutsideThePageWriteOnlyTheirInsidePart) {
  const Bits r = RandomBits(12, 9, 4, 50);
  Bits page(20, 15);
  page.combine(r, -5, -4, 0);
  page.combine(r, 14, 10, 0);
  const std::string data = Embedded({PageSegment(0, 20, 15), MakeSegment(1, 38, GenericRegionData(r, -5, -4, 0, {})),
                                     MakeSegment(2, 38, GenericRegionData(r, 14, 10, 0, {}))});
  EXPECT_TRUE(Decode(data) == page);
}

// A region without width still has rows, each with its typical-prediction bit; none of them
// may touch memory (the sanitized build stops on a copy through a row that does not exist).
TEST(JBIG2Stream, RegionsWithoutWidthLeaveThePageAsItWas) {
  for (const bool mmr : {false, true}) {
    for (const int templ : {0, 1, 2, 3}) {
      GenericOptions o;
      o.templ = templ;
      o.tpgdon = !mmr;
      const std::string data =
          Embedded({PageSegment(0, 8, 6, 1), MakeSegment(1, 38, GenericRegionData(Bits(0, 5), 2, 1, 0, o, mmr))});
      EXPECT_TRUE(Decode(data) == Bits(8, 6, 1)) << "mmr " << mmr << " template " << templ;
    }
  }
}

TEST(JBIG2Stream, UnsupportedSegmentTypesAreSteppedOver) {
  const Bits r = RandomBits(16, 8, 5, 40, true);
  Bits page(16, 8);
  page.combine(r, 0, 0, 0);
  const std::string data = Embedded({PageSegment(0, 16, 8), MakeSegment(1, 53, "table bytes"), MakeSegment(2, 52, "profile"),
                                     MakeSegment(3, 33, std::string(7, '\xFF')), MakeSegment(4, 38, GenericRegionData(r, 0, 0, 0, {}))});
  EXPECT_TRUE(Decode(data) == page);
}

TEST(JBIG2Stream, FacadeAnswers) {
  TODRJBIG2Decoder d;
  EXPECT_FALSE(d.Decode(""));
  // Segments but no page information for page 1.
  EXPECT_FALSE(d.Decode(Embedded({MakeSegment(0, 62, "x")})));
  ASSERT_TRUE(d.Decode(Embedded({PageSegment(0, 3, 2, 1)})));
  std::vector<std::uint8_t> row;
  EXPECT_TRUE(d.GetRow(1, row));
  EXPECT_EQ(row, std::vector<std::uint8_t>(3, 1));
  EXPECT_FALSE(d.GetRow(d.Height, row));
  EXPECT_EQ(row, std::vector<std::uint8_t>(3, 0));
  EXPECT_FALSE(d.GetRow(-1, row));
}

TEST(JBIG2Stream, EveryTruncationEndsInAnAnswerOrAnError) {
  for (const Fixture& f : AllFixtures()) {
    if (f.data.size() > 4000) continue;
    for (std::size_t n = 0; n < f.data.size(); n += 1 + n / 64) {
      TODRJBIG2Decoder d;
      try {
        d.Decode(f.data.substr(0, n), f.globals);
      } catch (const EJBIG2Error&) {
      }
    }
  }
}

// Streams that ask for too much, refer to what is not there or break the format: each must
// fail with EJBIG2Error, quickly and without allocating what it asks for.
TEST(JBIG2Stream, HostileStreamsFail) {
  const std::string region = GenericRegionData(RandomBits(8, 8, 1, 50), 0, 0, 0, {});
  auto sd = [](std::uint32_t exported, std::uint32_t added) {
    return U16(0) + std::string{3, -1, -3, -1, 2, -2, -2, -2} + U32(exported) + U32(added) + std::string(8, '\0');
  };
  auto text = [](std::uint32_t instances) { return RegionInfo(8, 8, 0, 0) + U16(0) + U32(instances) + std::string(8, '\0'); };
  auto halftone = [](std::uint32_t gw, std::uint32_t gh) {
    return RegionInfo(8, 8, 0, 0) + std::string(1, '\0') + U32(gw) + U32(gh) + U32(0) + U32(0) + U16(256) + U16(0) + std::string(8, '\0');
  };
  std::string pattern = std::string(1, '\0') + std::string{4, 4} + U32(0xFFFFFFFFu);
  std::string emptyPattern = std::string(1, '\0') + std::string{0, 4} + U32(3);
  struct Case {
    const char* name;
    std::vector<Segment> segments;
  };
  const std::vector<Case> cases = {
      {"page too wide", {PageSegment(0, 1u << 21, 1)}},
      {"page too many pixels", {PageSegment(0, 1u << 20, 1u << 20)}},
      {"striped page grows too far", {PageSegment(0, 8, 0, 0, 0x8010, 0xFFFFFFFFu),
                                      MakeSegment(1, 38, RegionInfo(8, 1u << 21, 0, 0) + region.substr(17))}},
      {"region too large", {PageSegment(0, 8, 8), MakeSegment(1, 38, RegionInfo(1u << 20, 1u << 20, 0, 0) + region.substr(17))}},
      {"refers to more segments than came before", {MakeSegment(0, 0, sd(0, 0), {0})}},
      {"refers to a missing segment", {PageSegment(0, 8, 8), MakeSegment(1, 6, text(0), {9})}},
      {"too many new symbols", {MakeSegment(0, 0, sd(0, 0x7FFFFFFF))}},
      {"too many instances", {PageSegment(0, 8, 8), MakeSegment(1, 6, text(0xFFFFFFFF))}},
      {"pattern count wraps", {MakeSegment(0, 16, pattern)}},
      {"empty patterns", {MakeSegment(0, 16, emptyPattern)}},
      {"halftone grid too large", {PageSegment(1, 8, 8), MakeSegment(2, 22, halftone(1u << 14, 1u << 14))}},
      {"halftone without patterns", {PageSegment(1, 8, 8), MakeSegment(2, 22, halftone(2, 2))}},
      {"region on a page without page information", {MakeSegment(1, 38, region)}},
      {"data length beyond the stream", {[&] { Segment s = PageSegment(0, 8, 8); s.data.resize(10); return s; }()}},
  };
  for (const Case& c : cases) {
    std::string data = Embedded(c.segments);
    if (std::string(c.name) == "data length beyond the stream") data += U32(0) + U32(99);
    TODRJBIG2Decoder d;
    EXPECT_THROW(d.Decode(data), EJBIG2Error) << c.name;
  }
}

// Symbol instances cost what decoding and placing them costs: a small page does not pay for
// a million of them, though their data are a few hundred bytes; a reasonable count over the
// same page still decodes to its picture.
TEST(JBIG2Stream, InstancesAreChargedForTheirDecoding) {
  Bits expected;
  const std::string fitting = RepeatedSymbolPage(2000, &expected);
  EXPECT_TRUE(Decode(fitting) == expected);

  const std::string hostile = RepeatedSymbolPage(1u << 20);
  EXPECT_LT(hostile.size(), 1000u);
  TODRJBIG2Decoder d;
  try {
    d.Decode(hostile);
    ADD_FAILURE() << "a million instances on a 90 x 60 page decoded";
  } catch (const EJBIG2Error& e) {
    EXPECT_NE(std::string(e.what()).find("too much work"), std::string::npos) << e.what();
  }
}

// Indexes read from the data: a refined symbol, export runs and the symbol code table.
TEST(JBIG2Stream, IndexesFromTheDataAreChecked) {
  // A dictionary refining symbol 5 of 2.
  SymbolDictionarySpec base;
  base.newSymbols = {Glyph(4, 5, 1)};
  std::vector<Bits> exported;
  const std::string d0 = SymbolDictionaryData(base, &exported);
  SymbolDictionarySpec refined;
  refined.inputSymbols = exported;
  refined.newSymbols = {Glyph(4, 5, 2)};
  refined.refAgg = true;
  refined.refinements = {SymbolRefinement{0, 0, 0}};
  std::vector<Bits> out;
  std::string good = SymbolDictionaryData(refined, &out);
  EXPECT_NO_THROW(Decode(Embedded({MakeSegment(0, 0, d0), MakeSegment(1, 0, good, {0}), PageSegment(2, 4, 4)})));
  // The same with an ID past the symbols: re-encode with id 5.
  refined.refinements = {SymbolRefinement{5, 0, 0}};
  refined.inputSymbols.resize(6, Bits(1, 1));
  std::string bad = SymbolDictionaryData(refined, &out);
  // Claim only the one real input symbol: patch SDNUMEXSYMS is unchanged, inputs come from d0.
  TODRJBIG2Decoder d;
  EXPECT_THROW(d.Decode(Embedded({MakeSegment(0, 0, d0), MakeSegment(1, 0, bad, {0}), PageSegment(2, 4, 4)})), EJBIG2Error);

  // The exported count differs from what the runs export.
  std::string wrongCount = d0;
  wrongCount[2 + 8 + 3] = 7;  // SDNUMEXSYMS low byte, after flags and four adaptive pixel pairs
  EXPECT_THROW(d.Decode(Embedded({MakeSegment(0, 0, wrongCount), PageSegment(1, 4, 4)})), EJBIG2Error);

  // Huffman symbol ID table starting with RUNCODE32 (repeat the previous length).
  TextRegionSpec t;
  t.w = t.h = 8;
  t.huffman = true;
  t.firstDT = 1;
  t.symbols = exported;
  std::string data = TextRegionData(t, nullptr);
  const std::size_t table = 17 + 2 + 2 + 4;
  BitWriter w;
  for (int i = 0; i < 35; ++i) w.Put(6, 4);
  w.Put(32, 6);  // RUNCODE32 as the first code: with all lengths 6, its code is 32
  w.Put(0, 2);
  const std::string runs = w.Bytes();
  data.replace(table, runs.size(), runs);
  EXPECT_THROW(d.Decode(Embedded({MakeSegment(0, 0, d0), PageSegment(1, 8, 8), MakeSegment(2, 6, data, {0})})), EJBIG2Error);
}

}  // namespace
