// A small JBIG2 encoder for tests: it writes segment streams (embedded form, complete files in
// both organisations) with generic, refinement, text and halftone regions and symbol and
// pattern dictionaries, arithmetic, Huffman or MMR coded, and tells which page they stand for.
// Fixtures are made here so that every test builds exactly the stream it needs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace jbig2_test {

struct Bits {
  int w = 0, h = 0;
  std::vector<std::uint8_t> px;
  Bits() = default;
  Bits(int width, int height, int fill = 0) : w(width), h(height), px(static_cast<std::size_t>(width) * height, fill) {}
  int at(std::int64_t x, std::int64_t y) const { return x >= 0 && y >= 0 && x < w && y < h ? px[y * w + x] : 0; }
  void set(int x, int y, int v) { if (x >= 0 && y >= 0 && x < w && y < h) px[y * w + x] = v & 1; }
  // Combines src with its top left at (x, y), clipped (operators: 0 OR, 1 AND, 2 XOR, 3 XNOR, 4 REPLACE).
  void combine(const Bits& src, std::int64_t x, std::int64_t y, int op);
  bool operator==(const Bits& o) const { return w == o.w && h == o.h && px == o.px; }
};

// Random pixels with a given black share in percent, in blobs when smooth is set (more like
// scanned text, so typical prediction finds copied rows).
Bits RandomBits(int w, int h, unsigned seed, int blackPercent = 50, bool smooth = false);
// A glyph-like shape: a frame with a diagonal, different for each seed.
Bits Glyph(int w, int h, unsigned seed);

// ---- coders ----

class MQEncoder {
 public:
  void Encode(std::uint8_t& entry, int bit);
  // Ends the code with the FF AC marker.
  std::string Flush();

 private:
  void ByteOut();
  void RenormE();
  std::string out_;
  bool hasB_ = false;
  std::uint32_t A_ = 0x8000, C_ = 0;
  int CT_ = 12;
};

// The arithmetic coding state of one segment or of several that share it.
struct ArithState {
  MQEncoder mq;
  std::vector<std::uint8_t> generic, refinement, iaid;
  std::vector<std::vector<std::uint8_t>> ints = std::vector<std::vector<std::uint8_t>>(13, std::vector<std::uint8_t>(512, 0));
  void Integer(int table, std::optional<std::int64_t> value);  // tables in the decoder's order: IADH=0 ... IARI=12
  void SymbolID(int codeLength, std::uint32_t id);
};
enum { IADH, IADW, IAEX, IAAI, IADT, IAIT, IAFS, IADS, IARDX, IARDY, IARDW, IARDH, IARI };

struct GenericOptions {
  int templ = 0;
  bool tpgdon = false;
  int atx[4] = {3, -3, 2, -2};
  int aty[4] = {-1, -1, -2, -2};
  const Bits* skip = nullptr;
};
void EncodeGeneric(ArithState& s, const Bits& image, const GenericOptions& o);

struct RefinementOptions {
  int templ = 0;
  bool tpgron = false;
  std::int64_t dx = 0, dy = 0;
  int atx[2] = {-1, -1};
  int aty[2] = {-1, -1};
};
void EncodeRefinement(ArithState& s, const Bits& image, const Bits& reference, const RefinementOptions& o);

class BitWriter {
 public:
  void Put(std::uint64_t value, int bits);
  void PutCode(const char* bits);
  void Align();
  std::string Bytes();

 private:
  std::string out_;
  std::uint8_t cur_ = 0;
  int n_ = 0;
};

// T.6 coding of the image, with the end-of-block code when eofb is set; whole bytes.
std::string EncodeMMR(const Bits& image, bool eofb);
// A value (none: OOB) with standard table B.n.
void HuffmanPut(BitWriter& w, int table, std::optional<std::int64_t> value);

// ---- segments and files ----

struct Segment {
  std::uint32_t number = 0;
  int type = 0;
  std::vector<std::uint32_t> referred;
  std::uint32_t page = 1;
  std::string data;
  bool longReferredForm = false;
  bool widePage = false;  // a 4-byte page association
  bool unknownLength = false;  // writes FFFFFFFF as the data length
  std::string Header() const;
};

Segment MakeSegment(std::uint32_t number, int type, std::string data, std::vector<std::uint32_t> referred = {});
std::string Embedded(const std::vector<Segment>& segments);
std::string SequentialFile(const std::vector<Segment>& segments, std::optional<std::uint32_t> pageCount = 1);
std::string RandomAccessFile(const std::vector<Segment>& segments, std::uint32_t pageCount = 1);

std::string PageInfo(std::uint32_t w, std::uint32_t h, int defaultPixel = 0, std::uint16_t striping = 0);
std::string RegionInfo(std::uint32_t w, std::uint32_t h, std::int32_t x, std::int32_t y, int op = 0);
std::string U32(std::uint32_t v);
std::string U16(std::uint16_t v);

// Generic region data: arithmetic with the options, or MMR when mmr is set.
std::string GenericRegionData(const Bits& image, std::int32_t x, std::int32_t y, int op, const GenericOptions& o,
                              bool mmr = false, bool unknownLength = false);
std::string RefinementRegionData(const Bits& image, const Bits& reference, std::int32_t x, std::int32_t y, int op,
                                 const RefinementOptions& o);

// ---- symbol dictionaries and text regions ----

struct SymbolRefinement {
  std::uint32_t id;      // the symbol refined (input symbols, then new ones)
  std::int64_t rdx = 0, rdy = 0;
};

struct SymbolDictionarySpec {
  bool huffman = false;
  bool mmrCollective = false;  // Huffman: collective bitmaps by MMR instead of uncompressed
  GenericOptions generic;
  bool refAgg = false;
  RefinementOptions refinement;  // template and adaptive pixels
  std::vector<Bits> inputSymbols;  // the exported symbols of the referred-to dictionaries
  std::vector<Bits> newSymbols;    // grouped into height classes by runs of equal height
  std::vector<std::optional<SymbolRefinement>> refinements;  // with refAgg, one per new symbol
  std::vector<bool> exported;      // per input and new symbol; empty: the new ones
  bool contextsUsed = false, contextsRetained = false;
};
// The segment data and the exported symbols. With arithmetic coding, state carries the
// context tables (retained ones are kept there for the next dictionary).
std::string SymbolDictionaryData(const SymbolDictionarySpec& spec, std::vector<Bits>* exported, ArithState* state = nullptr);

struct TextInstance {
  std::int64_t s = 0;    // first of a strip: DFS; else IDS
  std::int64_t t = 0;    // CURT
  std::uint32_t id = 0;
  std::optional<std::int64_t> refine[4];  // RDW, RDH, RDX, RDY when refined
  Bits refined;                           // the refined bitmap, when refined
};
struct TextStrip {
  std::int64_t dt = 0;
  std::vector<TextInstance> instances;
};
struct TextRegionSpec {
  std::uint32_t w = 0, h = 0;
  std::int32_t x = 0, y = 0;
  int op = 0;
  bool huffman = false;
  bool refine = false;
  RefinementOptions refinement;
  int logStrips = 0, refCorner = 1, combOp = 0, defPixel = 0, dsOffset = 0;
  bool transposed = false;
  std::int64_t firstDT = 0;
  std::vector<TextStrip> strips;
  std::vector<Bits> symbols;
};
// The segment data; expected gets the region bitmap the data stand for.
std::string TextRegionData(const TextRegionSpec& spec, Bits* expected);
// A w x h text region placing symbol 0 (of symbolCount) count times in one strip, each
// right after the one before (IDS 0), arithmetic coded: the same decisions repeat, so the
// data stay a few hundred bytes however large count is, and all but the first few
// instances fall outside the region.
std::string RepeatedInstancesTextRegionData(std::uint32_t w, std::uint32_t h, std::size_t symbolCount, std::uint32_t count);

// ---- pattern dictionaries and halftone regions ----

std::string PatternDictionaryData(const std::vector<Bits>& patterns, bool mmr, int templ);

struct HalftoneSpec {
  std::uint32_t w = 0, h = 0;
  std::int32_t x = 0, y = 0;
  int op = 0;
  bool mmr = false, skip = false;
  int templ = 0, combOp = 0, defPixel = 0;
  std::uint32_t gridW = 0, gridH = 0;
  std::int32_t gridX = 0, gridY = 0;
  std::uint16_t stepX = 0, stepY = 0;
  std::vector<std::uint32_t> gray;  // gridW x gridH, row by row
};
std::string HalftoneRegionData(const HalftoneSpec& spec, const std::vector<Bits>& patterns, Bits* expected);

// Runs a program (found on PATH) with the arguments and waits; true when it exits with 0.
bool RunProgram(std::vector<std::string> args);

}  // namespace jbig2_test
