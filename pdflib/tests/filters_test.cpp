#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "pdflib/base/WorkCancellation.h"
#include "pdflib/filters/Ascii85.h"
#include "pdflib/filters/Flate.h"
#include "pdflib/filters/PDFLZWDecompressor.h"
#include "pdflib/filters/StreamDecoder.h"
#include "pdflib/objects/PDFStructure.h"

using namespace orvane::pdf;

namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

std::string RandomBytes(std::size_t n, unsigned seed, int alphabet = 256) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() % static_cast<unsigned>(alphabet));
  return s;
}

// Packs codes most significant bit first, each with its own width.
std::string PackCodes(const std::vector<std::pair<unsigned, unsigned>>& codes) {
  std::string out;
  std::uint64_t acc = 0;
  unsigned bits = 0;
  for (auto [code, width] : codes) {
    acc = (acc << width) | code;
    bits += width;
    while (bits >= 8) {
      out += static_cast<char>(acc >> (bits - 8));
      bits -= 8;
    }
  }
  if (bits > 0) out += static_cast<char>(acc << (8 - bits));
  return out;
}

// A plain LZW encoder: clear code first, a clear whenever the table would pass 4094 entries,
// end-of-data last.
std::string LzwEncode(const std::string& data, bool early) {
  std::vector<std::pair<unsigned, unsigned>> codes;
  std::map<std::string, unsigned> table;
  unsigned width = 9, next = 258;
  auto reset = [&] {
    table.clear();
    for (unsigned i = 0; i < 256; ++i) table[std::string(1, static_cast<char>(i))] = i;
    width = 9;
    next = 258;
  };
  reset();
  codes.push_back({256, width});
  std::string w;
  for (char c : data) {
    std::string wc = w + c;
    if (table.count(wc)) {
      w = wc;
      continue;
    }
    codes.push_back({table[w], width});
    table[wc] = next++;
    if (next + (early ? 1 : 0) > (1u << width) && width < 12) ++width;
    if (next >= 4094) {
      codes.push_back({256, width});
      reset();
    }
    w = std::string(1, c);
  }
  if (!w.empty()) codes.push_back({table[w], width});
  codes.push_back({257, width});
  return PackCodes(codes);
}

TPDFFlateParms Parms(int predictor, int colors, int bits, int columns) {
  TPDFFlateParms p;
  p.Predictor = predictor;
  p.Colors = colors;
  p.BitsPerComponent = bits;
  p.Columns = columns;
  return p;
}

TEST(Flate, RoundTripsAnyData) {
  EXPECT_EQ(DeflateString(""), "");
  EXPECT_EQ(InflateString(""), "");
  for (std::size_t n : {1u, 255u, 256u, 257u, 70000u, 1000000u}) {
    const std::string data = RandomBytes(n, static_cast<unsigned>(n), n > 1000 ? 16 : 256);
    const std::string packed = DeflateString(data);
    EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x78);  // a zlib header
    EXPECT_EQ(InflateString(packed), data) << n;
    // Given in pieces of 1000 bytes (the last one shorter), quickly or not.
    const auto piece = [&](std::size_t i) { return std::string_view(data).substr(i * 1000, 1000); };
    for (bool fast : {false, true})
      EXPECT_EQ(InflateString(DeflatePieces((n + 999) / 1000, piece, fast)), data) << n << (fast ? " fast" : "");
  }
  EXPECT_EQ(DeflatePieces(3, [](std::size_t) { return std::string_view(); }), "");
}

TEST(Flate, TruncatedStreamsYieldWhatCameOutAndDamageYieldsNothing) {
  const std::string data = RandomBytes(50000, 3, 4);
  const std::string packed = DeflateString(data);
  const std::string cut = InflateString(packed.substr(0, packed.size() / 2));
  EXPECT_GT(cut.size(), 0u);
  EXPECT_LT(cut.size(), data.size());
  EXPECT_EQ(cut, data.substr(0, cut.size()));
  EXPECT_EQ(InflateString("not zlib at all"), "");
  std::string damaged = packed;
  damaged[packed.size() / 2] = static_cast<char>(damaged[packed.size() / 2] ^ 0x55);
  damaged[packed.size() / 2 + 1] = static_cast<char>(damaged[packed.size() / 2 + 1] ^ 0xAA);
  EXPECT_NE(InflateString(damaged), data);
}

TEST(Flate, OutputIsBoundedByTheLimit) {
  const std::string zeros(10'000'000, '\0');
  const std::string bomb = DeflateString(zeros);
  EXPECT_LT(bomb.size(), 20000u);
  EXPECT_EQ(InflateString(bomb, 1'000'000), "");
  EXPECT_EQ(InflateString(bomb, zeros.size()), zeros);  // exactly at the limit is fine
  EXPECT_EQ(InflateString(bomb, zeros.size() - 1), "");
}

TEST(Predictors, PngRowsAreUndoneByTheirTypeByte) {
  // Predictor 12, one 8-bit colour, three columns.
  const std::string rows = Bytes({2, 1, 1, 1, 2, 1, 1, 1});
  EXPECT_EQ(InflateWithPredictor(DeflateString(rows), Parms(12, 1, 8, 3)), Bytes({1, 1, 1, 2, 2, 2}));

  const struct {
    std::string encoded;
    std::string decoded;
  } cases[] = {
      // Sub with two bytes per pixel.
      {Bytes({1, 10, 20, 1, 2, 5, 5}), Bytes({10, 20, 11, 22, 16, 27})},
      // Average: left and up halved without wrapping their sum.
      {Bytes({0, 200, 200, 200, 200, 200, 200, 3, 0, 0, 0, 0, 0, 0}),
       Bytes({200, 200, 200, 200, 200, 200, 100, 100, 150, 150, 175, 175})},
      // Paeth choosing up, then up-left, then up again.
      {Bytes({0, 15, 15, 20, 20, 0, 0, 4, 251, 251, 1, 1, 7, 7}), Bytes({15, 15, 20, 20, 0, 0, 10, 10, 16, 16, 7, 7})},
      // Paeth choosing left.
      {Bytes({0, 0, 0, 0, 0, 0, 0, 4, 5, 5, 5, 5, 5, 5}), Bytes({0, 0, 0, 0, 0, 0, 5, 5, 10, 10, 15, 15})},
      // Up wraps at 256; an unknown type copies; a partial last row keeps its byte, undone.
      {Bytes({0, 250, 250, 250, 250, 250, 250, 2, 10, 10, 10, 10, 10, 10, 9, 7, 7, 7, 7, 7, 7, 2, 1}),
       Bytes({250, 250, 250, 250, 250, 250, 4, 4, 4, 4, 4, 4, 7, 7, 7, 7, 7, 7, 8})},
      // A partial row of Sub and of Paeth: the pixel before is undone, the missing one is not made up.
      {Bytes({0, 1, 2, 3, 4, 5, 6, 1, 1, 1, 1}), Bytes({1, 2, 3, 4, 5, 6, 1, 1, 2})},
      {Bytes({0, 1, 2, 3, 4, 5, 6, 4, 1, 1, 1}), Bytes({1, 2, 3, 4, 5, 6, 2, 3, 4})},
  };
  // Two 8-bit colours (two bytes per pixel), three columns: rows of six bytes.
  for (const auto& c : cases)
    EXPECT_EQ(InflateWithPredictor(DeflateString(c.encoded), Parms(15, 2, 8, 3)), c.decoded);
}

// Inflated in pieces, the data come out as the whole inflation undoes them, and never whole:
// PNG rows of every type and predictor rows cut short, data without a predictor and with the
// TIFF one at every depth, a stream cut short and damaged data.
TEST(Predictors, PiecesJoinToWhatTheWholeDataUndoTo) {
  // 1000 RGB pixels a row: rows of 3000 bytes after a type byte 0 to 4, by turns.
  std::string png;
  const std::string pixels = RandomBytes(3000 * 400, 5, 16);
  for (std::size_t row = 0; row < 400; ++row) png += static_cast<char>(row % 5) + pixels.substr(row * 3000, 3000);
  const TPDFFlateParms rgb = Parms(15, 3, 8, 1000);
  const std::string packedPng = DeflateString(png, true);
  std::string damaged = packedPng;
  for (std::size_t i = damaged.size() / 2; i < damaged.size() / 2 + 16; ++i) damaged[i] = static_cast<char>(~damaged[i]);
  const std::string packedTiff = DeflateString(pixels, true);
  std::string damagedTiff = packedTiff;
  for (std::size_t i = damagedTiff.size() / 2; i < damagedTiff.size() / 2 + 16; ++i) damagedTiff[i] = static_cast<char>(~damagedTiff[i]);
  const struct {
    const char* name;
    std::string packed;
    TPDFFlateParms parms;
    bool fails = false;
  } cases[] = {
      {"png rows", packedPng, rgb},
      {"png rows, the last one cut", DeflateString(png.substr(0, png.size() - 1000), true), rgb},
      {"png rows, the last one its type byte only", DeflateString(png.substr(0, 3001 * 399 + 1), true), rgb},
      {"png rows, the stream cut", packedPng.substr(0, packedPng.size() / 2), rgb},
      {"no predictor", DeflateString(pixels, true), Parms(1, 1, 8, 1)},
      {"tiff predictor", packedTiff, Parms(2, 3, 8, 1000)},
      {"tiff predictor, the last row cut", DeflateString(pixels.substr(0, pixels.size() - 1000), true), Parms(2, 3, 8, 1000)},
      {"tiff predictor, 16 bits", packedTiff, Parms(2, 3, 16, 500)},
      {"tiff predictor, 4 bits", packedTiff, Parms(2, 3, 4, 2000)},
      {"tiff predictor, 1 bit", packedTiff, Parms(2, 1, 1, 24000)},
      {"tiff predictor, the stream cut", packedTiff.substr(0, packedTiff.size() / 2), Parms(2, 3, 8, 1000)},
      {"tiff predictor, one row longer than the data", DeflateString(pixels.substr(0, 100)), Parms(2, 1, 8, 1000), true},
      {"tiff predictor, no data", DeflateString(""), Parms(2, 3, 8, 1000), true},
      {"damaged", damaged, rgb, true},
      {"tiff predictor, damaged", damagedTiff, Parms(2, 3, 8, 1000), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string whole = UndoPredictor(InflateString(c.packed), c.parms);
    std::string joined;
    std::size_t largest = 0;
    const bool ok = InflateWithPredictorPieces(c.packed, c.parms, kDefaultMaxDecodedSize, [&](const char* p, std::size_t n) {
      joined.append(p, n);
      largest = std::max(largest, n);
    });
    EXPECT_EQ(ok, !whole.empty());
    EXPECT_EQ(ok, !c.fails);
    if (ok) {
      EXPECT_TRUE(joined == whole) << joined.size() << " bytes of " << whole.size();
    }
    // No piece near the whole: a row and what zlib gave at once, at most.
    if (ok && whole.size() > 1000000) {
      EXPECT_LT(largest, std::size_t{1} << 19);
    }
    // The whole-data form answers the same.
    EXPECT_TRUE(InflateWithPredictor(c.packed, c.parms) == whole);
  }
}

TEST(Predictors, PngBytesPerPixelRoundUpFromBits) {
  // Colors 3, 4 bits: 12 bits per pixel give 2 bytes per pixel; 2 columns make 3-byte rows.
  const std::string rows = Bytes({1, 0x11, 0x22, 0x33, 1, 1, 1, 1});
  EXPECT_EQ(UndoPredictor(rows, Parms(15, 3, 4, 2)), Bytes({0x11, 0x22, 0x44, 1, 1, 2}));
}

TEST(Predictors, TiffPredictorWorksPerComponent) {
  const struct {
    int colors, bits, columns;
    std::string encoded, decoded;
  } cases[] = {
      // 8 bits, 3 colours: each byte adds the byte three places to its left, within the row.
      {3, 8, 2, Bytes({10, 20, 30, 1, 2, 3, 5, 5, 5, 1, 1, 1}), Bytes({10, 20, 30, 11, 22, 33, 5, 5, 5, 6, 6, 6})},
      // 16 bits, 1 colour: the carry crosses into the high byte.
      {1, 16, 3, Bytes({0x00, 0xFF, 0x00, 0x01, 0xFF, 0xFF}), Bytes({0x00, 0xFF, 0x01, 0x00, 0x00, 0xFF})},
      // 16 bits, 2 colours.
      {2, 16, 2, Bytes({0x12, 0x34, 0x00, 0x01, 0x00, 0x01, 0x00, 0x02}), Bytes({0x12, 0x34, 0x00, 0x01, 0x12, 0x35, 0x00, 0x03})},
      // 4 bits, 1 colour: nibbles 1,1,1,1 -> 1,2,3,4; sums wrap at 16.
      {1, 4, 4, Bytes({0x11, 0x11}), Bytes({0x12, 0x34})},
      {1, 4, 2, Bytes({0xF2}), Bytes({0xF1})},
      // 2 bits, 2 colours: components a,b,a,b.
      {2, 2, 2, Bytes({0b01100101}), Bytes({0b01101011})},
      // 1 bit, 1 colour, 8 columns: a running parity.
      {1, 1, 8, Bytes({0b10000100}), Bytes({0b11111000})},
      // 1 bit, 3 columns: rows of one byte each with the spare bits left alone.
      {1, 1, 3, Bytes({0b10100000, 0b01000000}), Bytes({0b11000000, 0b01100000})},
      // A last row the data cuts short keeps its bytes, undone: 8 bits, 3 colours, 16 bits.
      {3, 8, 2, Bytes({10, 20, 30, 1, 2, 3, 5, 5, 5, 1}), Bytes({10, 20, 30, 11, 22, 33, 5, 5, 5, 6})},
      {1, 16, 3, Bytes({0x00, 0xFF, 0x00, 0x01, 0xFF, 0xFF, 0x00, 0x01, 0x00}),
       Bytes({0x00, 0xFF, 0x01, 0x00, 0x00, 0xFF, 0x00, 0x01, 0x00})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UndoPredictor(c.encoded, Parms(2, c.colors, c.bits, c.columns)), c.decoded)
        << c.colors << " colours, " << c.bits << " bits";
    EXPECT_EQ(InflateWithPredictor(DeflateString(c.encoded), Parms(2, c.colors, c.bits, c.columns)), c.decoded);
  }
}

TEST(Predictors, OtherPredictorsAndImpossibleShapes) {
  const std::string data = Bytes({1, 2, 3, 4, 5, 6, 7});
  EXPECT_EQ(UndoPredictor(data, Parms(1, 1, 8, 3)), data);
  EXPECT_EQ(UndoPredictor(data, Parms(16, 1, 8, 3)), data);
  EXPECT_EQ(UndoPredictor(data, Parms(5, 1, 8, 3)), data);
  EXPECT_EQ(UndoPredictor(data, Parms(12, 0, 8, 3)), "");
  EXPECT_EQ(UndoPredictor(data, Parms(12, -1, 8, 3)), "");
  EXPECT_EQ(UndoPredictor(data, Parms(12, 1, 8, 2000000000)), "");
  EXPECT_EQ(UndoPredictor(data, Parms(2, 2000000000, 2000000000, 2000000000)), "");
}

TEST(Lzw, SpecimenCodes) {
  TPDFLZWDecompressor lzw;
  EXPECT_EQ(lzw.Decode(PackCodes({{256, 9}, {65, 9}, {66, 9}, {258, 9}, {257, 9}})), "ABAB");
  // A code equal to the next free one is the previous string plus its own first byte.
  EXPECT_EQ(lzw.Decode(PackCodes({{65, 9}, {258, 9}, {259, 9}, {257, 9}})), "AAAAAA");
  // Without an end-of-data code decoding ends with the input, never reading padding as a code.
  EXPECT_EQ(lzw.Decode(PackCodes({{65, 9}, {66, 9}})), "AB");
  EXPECT_EQ(lzw.Decode(""), "");
}

TEST(Lzw, CodeWidthGrowsAfterIndex510Or511) {
  // Codes 0..253 store entries 258..510; with EarlyChange the entry at 510 makes the next code
  // 10 bits wide, without it the next code is still 9 bits and stores the entry at 511.
  std::vector<std::pair<unsigned, unsigned>> codes{{256, 9}};
  for (unsigned i = 0; i < 254; ++i) codes.push_back({i, 9});
  std::vector<std::pair<unsigned, unsigned>> early = codes, late = codes;
  early.push_back({254, 10});
  early.push_back({257, 10});
  late.push_back({254, 9});
  late.push_back({257, 10});
  std::string expected;
  for (unsigned i = 0; i < 255; ++i) expected += static_cast<char>(i);
  TPDFLZWDecompressor lzw;
  lzw.EarlyChange = true;
  EXPECT_EQ(lzw.Decode(PackCodes(early)), expected);
  EXPECT_NE(lzw.Decode(PackCodes(late)), expected);
  lzw.EarlyChange = false;
  EXPECT_EQ(lzw.Decode(PackCodes(late)), expected);
  EXPECT_NE(lzw.Decode(PackCodes(early)), expected);
}

TEST(Lzw, RoundTripsEncodedStreams) {
  for (bool early : {true, false}) {
    for (const std::string& data : {RandomBytes(100000, 1, 3), RandomBytes(20000, 2), std::string(50000, 'x'),
                                    std::string("TOBEORNOTTOBEORTOBEORNOT")}) {
      TPDFLZWDecompressor lzw;
      lzw.EarlyChange = early;
      EXPECT_EQ(lzw.Decode(LzwEncode(data, early)), data) << "early " << early << " size " << data.size();
    }
  }
}

// Codes that each name the entry being made ("A", "AA", "AAA", ...) until the table is full,
// then `repeats` more codes naming its last entry.
std::string FullTableStream(int repeats) {
  std::vector<std::pair<unsigned, unsigned>> codes{{256, 9}, {65, 9}};
  unsigned next = 258, width = 9;
  while (next < 4096) {
    codes.push_back({next, width});
    if (next == (1u << width) - 2 && width < 12) ++width;  // EarlyChange growth
    ++next;
  }
  for (int i = 0; i < repeats; ++i) codes.push_back({4095, 12});
  codes.push_back({257, 12});
  return PackCodes(codes);
}

TEST(Lzw, AFullTableStopsGrowingSoSmallInputsStaySmall) {
  TPDFLZWDecompressor lzw;
  lzw.EarlyChange = true;
  auto size = [&](int repeats) { return lzw.Decode(FullTableStream(repeats)).size(); };
  // Every code after the table filled up gives the same last entry (4095 - 256 bytes): entries
  // are no longer stored, so they cannot grow longer and longer.
  EXPECT_EQ(size(11) - size(10), 3839u);
  EXPECT_EQ(size(1001) - size(1000), 3839u);
  const std::string out = lzw.Decode(FullTableStream(5));
  EXPECT_EQ(out.find_first_not_of('A'), std::string::npos);
  EXPECT_EQ(lzw.Decode(FullTableStream(5), 1000), "");  // past the limit: nothing
}

TEST(Lzw, TiffPredictorAfterLzw) {
  const std::string rows = Bytes({10, 20, 30, 1, 2, 3});
  TPDFLZWDecompressor lzw;
  EXPECT_EQ(lzw.DecodeWithParms(LzwEncode(rows, false), Parms(2, 3, 8, 2)), Bytes({10, 20, 30, 11, 22, 33}));
  // PNG predictors are not applied after LZW.
  EXPECT_EQ(lzw.DecodeWithParms(LzwEncode(rows, false), Parms(12, 3, 8, 2)), rows);
}

TEST(Ascii85, Decoding) {
  const struct {
    std::string text;
    std::string bytes;
  } cases[] = {
      {"87cURD]i,\"Ebo80~>", "Hello World!"},
      {"87cUR D]i,\n\"Ebo\r\n80~>", "Hello World!"},
      {"z~>", std::string(4, '\0')},
      {"zz", std::string(8, '\0')},
      {"9`~>", "M"},  // a final group of two characters gives one byte
      {"9~>", ""},     // one character gives nothing
      {"s8W-!~>", Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
      {"uuuuu~>", std::string(4, '\0')},  // beyond 32 bits: zeros
      {"~>", ""},
      {"87cURD]i,\"Ebo80", "Hello World!"},
  };
  for (const auto& c : cases) EXPECT_EQ(Ascii85DecodeString(c.text), c.bytes) << c.text;
}

TEST(Ascii85, Encoding) {
  EXPECT_EQ(Ascii85EncodeString(std::string(4, '\0')), "z~>");
  EXPECT_EQ(Ascii85EncodeString(std::string(3, '\0')), "!!!!~>");
  EXPECT_EQ(Ascii85EncodeString(""), "~>");
  EXPECT_EQ(Ascii85EncodeString("Hello World!"), "87cURD]i,\"Ebo80~>");
  const std::string data = RandomBytes(1001, 9);
  const std::string text = Ascii85EncodeString(data);
  std::size_t start = 0;
  for (std::size_t p; (p = text.find("\r\n", start)) != std::string::npos; start = p + 2) {
    EXPECT_LE(p - start, 75u);
    EXPECT_GT(p - start, 70u);
  }
  EXPECT_EQ(Ascii85DecodeString(text), data);
}

TPDFStream* StreamOf(TPDFStructure& pool, const std::string& dictText, std::string raw) {
  auto* dict = PDFCast<TPDFDictionary>(pool.StrToObject(dictText));
  EXPECT_NE(dict, nullptr) << dictText;
  return pool.NewStreamFromDict(std::move(raw), dict);
}

TEST(StreamDecode, FilterChains) {
  TPDFStructure pool;
  const std::string text = "q 1 0 0 1 0 0 cm BT /F1 12 Tf (Hello) Tj ET Q";
  EXPECT_EQ(StreamOf(pool, "<<>>", text)->Decode(), text);
  EXPECT_EQ(StreamOf(pool, "<</Filter/FlateDecode>>", DeflateString(text))->Decode(), text);
  EXPECT_EQ(StreamOf(pool, "<</Filter/Fl>>", DeflateString(text))->Decode(), text);
  EXPECT_EQ(StreamOf(pool, "<</Filter[/ASCII85Decode/FlateDecode]>>", Ascii85EncodeString(DeflateString(text)))->Decode(),
            text);
  EXPECT_EQ(StreamOf(pool, "<</Filter[/A85 /LZWDecode]>>", Ascii85EncodeString(LzwEncode(text, true)))->Decode(), text);
  EXPECT_EQ(StreamOf(pool, "<</Filter/LZWDecode/DecodeParms<</EarlyChange 0>>>>", LzwEncode(text, false))->Decode(), text);
  EXPECT_EQ(StreamOf(pool, "<</Filter/DCTDecode>>", "\xFF\xD8jpeg")->Decode(), "\xFF\xD8jpeg");
  EXPECT_EQ(StreamOf(pool, "<</Filter[/DCTDecode 5 /FlateDecode]>>", DeflateString(text))->Decode(), text);
  // RawData itself is never changed.
  TPDFStream* s = StreamOf(pool, "<</Filter/FlateDecode>>", DeflateString(text));
  s->Decode();
  EXPECT_EQ(s->RawData, DeflateString(text));
}

TEST(StreamDecode, ParametersByFilterPosition) {
  TPDFStructure pool;
  const std::string rows = Bytes({2, 1, 1, 1, 2, 1, 1, 1});
  const std::string expected = Bytes({1, 1, 1, 2, 2, 2});
  EXPECT_EQ(StreamOf(pool, "<</Filter/FlateDecode/DecodeParms<</Predictor 12/Columns 3>>>>", DeflateString(rows))->Decode(),
            expected);
  EXPECT_EQ(StreamOf(pool, "<</Filter/FlateDecode/DP<</Predictor 12/Columns 3>>>>", DeflateString(rows))->Decode(), expected);
  EXPECT_EQ(StreamOf(pool, "<</Filter[/A85/FlateDecode]/DecodeParms[null<</Predictor 12/Columns 3>>]>>",
                     Ascii85EncodeString(DeflateString(rows)))
                ->Decode(),
            expected);
  // A dictionary (not an array) belongs to the first filter only.
  EXPECT_EQ(StreamOf(pool, "<</Filter[/FlateDecode/FlateDecode]/DecodeParms<</Predictor 12/Columns 3>>>>",
                     DeflateString(DeflateString(rows)))
                ->Decode(),
            "");
  // Parameters reached through a reference.
  TPDFObject* parms = pool.StrToObject("<</Predictor 12/Columns 3>>");
  pool.OnResolveRef = [&](TPDFIndRef*, std::int32_t obj, std::int32_t, TPDFObject*& result) {
    result = obj == 5 ? parms : nullptr;
  };
  EXPECT_EQ(StreamOf(pool, "<</Filter/FlateDecode/DecodeParms 5 0 R>>", DeflateString(rows))->Decode(), expected);
}

TEST(StreamDecode, EachStepIsBoundedByTheLimit) {
  TPDFStructure pool;
  const std::string big(3'000'000, 'a');
  TPDFStream* flate = StreamOf(pool, "<</Filter/FlateDecode>>", DeflateString(big));
  EXPECT_EQ(flate->Decode(1'000'000), "");
  EXPECT_EQ(flate->Decode(), big);
  TPDFStream* lzw = StreamOf(pool, "<</Filter/LZWDecode>>", LzwEncode(big, true));
  EXPECT_EQ(lzw->Decode(1'000'000), "");
  EXPECT_EQ(lzw->Decode(), big);
}

// Read a piece at a time, in pieces of any size, a stream gives what it decodes to whole.
TEST(StreamDecoder, PiecesJoinToTheWholeDecode) {
  TPDFStructure pool;
  const std::string text = RandomBytes(300'000, 7, 40);
  const std::string rows = RandomBytes(4 * 1000, 8);  // 1000 rows of Up and Sub filtered bytes
  std::string filtered;
  for (std::size_t r = 0; r < 1000; ++r) filtered += static_cast<char>(1 + r % 2) + rows.substr(r * 4, 4);
  const struct {
    std::string dict, raw;
  } cases[] = {
      {"<<>>", text},
      {"<</Filter/FlateDecode>>", DeflateString(text)},
      {"<</Filter[/FlateDecode/Fl]>>", DeflateString(DeflateString(text))},
      {"<</Filter[/ASCII85Decode/FlateDecode]>>", Ascii85EncodeString(DeflateString(text))},
      {"<</Filter[/FlateDecode/LZWDecode]>>", DeflateString(LzwEncode(text, true))},
      {"<</Filter/LZWDecode/DecodeParms<</EarlyChange 0>>>>", LzwEncode(text, false)},
      {"<</Filter/FlateDecode/DecodeParms<</Predictor 12/Columns 4>>>>", DeflateString(filtered)},
      {"<</Filter[/DCTDecode 5 /FlateDecode]>>", DeflateString(text)},
  };
  for (const auto& c : cases) {
    TPDFStream* stream = StreamOf(pool, c.dict, c.raw);
    const std::string whole = stream->Decode();
    ASSERT_FALSE(whole.empty()) << c.dict;
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, std::size_t{1} << 20}) {
      TPDFStreamDecoder decoder(stream->GetDictionary(), stream->RawData);
      std::string joined;
      while (decoder.Read(joined, piece) > 0) {
      }
      EXPECT_TRUE(joined == whole) << c.dict << " in pieces of " << piece << ": " << joined.size() << " bytes of "
                                   << whole.size();
    }
  }
}

// The decoders look at the thread's stop flag as they go: a stream decoded whole or a piece at
// a time stops with an exception once its thread's work is called off, also halfway through.
TEST(StreamDecoder, DecodingStopsWhenTheWorkIsCalledOff) {
  TPDFStructure pool;
  const std::string text = RandomBytes(300'000, 9, 40);
  std::string filtered;  // rows of four bytes, each after its PNG Up type byte
  for (std::size_t r = 0; r < text.size() / 4; ++r) filtered += '\x02' + text.substr(r * 4, 4);
  const std::string flated = DeflateString(text), lzw = LzwEncode(text, true);
  const struct {
    std::string dict, raw;
    bool inPieces;  // decoded as far as it is read, rather than whole at the first read
  } cases[] = {
      {"<</Filter/FlateDecode>>", flated, true},
      {"<</Filter[/FlateDecode/Fl]>>", DeflateString(flated), true},
      {"<</Filter[/FlateDecode/LZWDecode]>>", DeflateString(lzw), true},
      {"<</Filter/LZWDecode>>", lzw, true},
      {"<</Filter[/ASCII85Decode/FlateDecode]>>", Ascii85EncodeString(flated), true},
      {"<</Filter/FlateDecode/DecodeParms<</Predictor 12/Columns 4>>>>", DeflateString(filtered), false},
      {"<</Filter/LZWDecode/DecodeParms<</Predictor 2/Columns 4>>>>", lzw, false},
  };
  for (const auto& c : cases) {
    TPDFStream* stream = StreamOf(pool, c.dict, c.raw);
    std::atomic<bool> stop{false};
    const TWorkCancellation cancellation(&stop);
    TPDFStreamDecoder decoder(stream->GetDictionary(), stream->RawData);
    std::string out;
    if (c.inPieces) {
      ASSERT_EQ(decoder.Read(out, 65536), 65536u) << c.dict;
      stop = true;
      EXPECT_THROW(
          while (decoder.Read(out, 65536) > 0) {}, std::runtime_error)
          << c.dict << ": " << out.size() << " bytes";
    } else {
      stop = true;
      EXPECT_THROW(decoder.Read(out, 65536), std::runtime_error) << c.dict;
    }
    EXPECT_THROW(stream->Decode(), std::runtime_error) << c.dict;
    stop = false;
    EXPECT_EQ(stream->Decode().size(), text.size()) << c.dict;
  }
}

}  // namespace
