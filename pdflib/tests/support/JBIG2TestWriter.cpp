/*
 * Encoders that turn bitmaps and small specifications into JBIG2 segment and file bytes, plus the
 * bitmap work that predicts what a decoder should draw. MQEncoder and ArithState make
 * arithmetic-coded data, with separate context arrays for each integer table, for generic and
 * refinement templates and for symbol IDs. BitWriter, EncodeMMR and HuffmanPut make bit-packed
 * data from the decoder library's own MMR and Huffman tables. Region and dictionary builders write
 * fixed fields with U32 and U16 and then the coded body; the text and halftone builders also
 * render the expected bitmap. Segment::Header and the stream builders arrange segments into
 * streams or files.
 */
#include "JBIG2TestWriter.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>

#include "pdflib/codecs/jbig2/ArithmeticDecoder.h"
#include "pdflib/codecs/jbig2/HuffmanDecoder.h"
#include "pdflib/codecs/jbig2/MMRDecoder.h"

// The current environment, handed to posix_spawnp so the child inherits it.
extern char** environ;

namespace jbig2_test {

using orvane::pdf::kMQStates;

// Each source pixel lands at (x + sx, y + sy) and is dropped when outside this bitmap. Ops 0 to 3
// are OR, AND, XOR and XNOR, and any other replaces; XNOR of d = 1 and s = 0 gives 0.
void Bits::combine(const Bits& src, std::int64_t x, std::int64_t y, int op) {
  for (int sy = 0; sy < src.h; ++sy) {
    for (int sx = 0; sx < src.w; ++sx) {
      const std::int64_t dx = x + sx, dy = y + sy;
      if (dx < 0 || dy < 0 || dx >= w || dy >= h) continue;
      std::uint8_t& d = px[dy * w + dx];
      const int s = src.px[sy * src.w + sx];
      switch (op) {
        case 0: d = d | s; break;
        case 1: d = d & s; break;
        case 2: d = d ^ s; break;
        case 3: d = 1 ^ (d ^ s); break;
        default: d = s; break;
      }
    }
  }
}

Bits RandomBits(int w, int h, unsigned seed, int blackPercent, bool smooth) {
  // A fixed seed gives the same bitmap on every run, since mt19937's sequence is fully specified.
  std::mt19937 rng(seed);
  Bits b(w, h);
  if (!smooth) {
    // Each pixel is black when a draw mod 100 is below blackPercent, so about that share of pixels
    // is black.
    for (auto& p : b.px) p = (rng() % 100) < static_cast<unsigned>(blackPercent) ? 1 : 0;
    return b;
  }
  // Rectangles of black on white, with some rows left empty.
  const int count = std::max(1, w * h / 200);
  for (int i = 0; i < count; ++i) {
    const int x = rng() % std::max(1, w), y = rng() % std::max(1, h);
    const int rw = 1 + rng() % 9, rh = 1 + rng() % 5;
    for (int yy = y; yy < std::min(h, y + rh); ++yy)
      for (int xx = x; xx < std::min(w, x + rw); ++xx) b.set(xx, yy, 1);
  }
  return b;
}

Bits Glyph(int w, int h, unsigned seed) {
  Bits b(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool frame = x == 0 || y == 0 || x == w - 1 || y == h - 1;
      // Draws a frame, the diagonal where x * h / w equals y, and every column where (x + seed)
      // mod 5 is 0; seed 3 blackens columns 2 and 7.
      const bool diagonal = w > 0 && (x * h / w == y || (x + static_cast<int>(seed)) % 5 == 0);
      b.set(x, y, frame || diagonal);
    }
  }
  return b;
}

// ---- MQ encoder ----

void MQEncoder::ByteOut() {
  auto emit = [this](std::uint32_t v) {
    out_.push_back(static_cast<char>(v & 0xFF));
    hasB_ = true;
  };
  // After a 0xFF byte only 7 bits go out (C >> 20), so the next byte's top bit is 0 and a later
  // carry can be absorbed there.
  const bool bIsFF = hasB_ && static_cast<std::uint8_t>(out_.back()) == 0xFF;
  if (bIsFF) {
    emit(C_ >> 20);
    C_ &= 0xFFFFF;
    CT_ = 7;
  } else if (C_ < 0x8000000) {
    emit(C_ >> 19);
    C_ &= 0x7FFFF;
    CT_ = 8;
  } else {
    // The carry is added to the byte already written. If that makes it 0xFF, the carry bit is
    // cleared and the 7-bit form follows.
    if (hasB_) out_.back() = static_cast<char>(static_cast<std::uint8_t>(out_.back()) + 1);
    if (hasB_ && static_cast<std::uint8_t>(out_.back()) == 0xFF) {
      C_ &= 0x7FFFFFF;
      emit(C_ >> 20);
      C_ &= 0xFFFFF;
      CT_ = 7;
    } else {
      emit(C_ >> 19);
      C_ &= 0x7FFFF;
      CT_ = 8;
    }
  }
}

// Doubles A and C until A's top bit, 0x8000, is set again; CT counts the shifts left before the
// next byte leaves.
void MQEncoder::RenormE() {
  do {
    A_ <<= 1;
    C_ <<= 1;
    if (--CT_ == 0) ByteOut();
  } while ((A_ & 0x8000) == 0);
}

void MQEncoder::Encode(std::uint8_t& entry, int bit) {
  // entry packs the state index in bits 1 to 7 and the more probable symbol in bit 0, so entry 0
  // is state 0 with MPS 0.
  const auto& st = kMQStates[entry >> 1];
  const int mps = entry & 1;
  const std::uint32_t qe = st.Qe;
  A_ -= qe;
  if (bit == mps) {
    // When coding the MPS leaves A below 0x8000, the coder renormalizes. If A is then smaller than
    // Qe, the two sub-intervals trade places, so the larger one stays with the likelier symbol.
    if ((A_ & 0x8000) == 0) {
      if (A_ < qe) A_ = qe;
      else C_ += qe;
      entry = static_cast<std::uint8_t>((st.NMPS << 1) | mps);
      RenormE();
    } else {
      C_ += qe;
    }
  } else {
    // An LPS always renormalizes and moves to NLPS, flipping the MPS when the state's Switch flag
    // is set.
    if (A_ < qe) C_ += qe;
    else A_ = qe;
    entry = static_cast<std::uint8_t>((st.NLPS << 1) | (st.Switch ? 1 - mps : mps));
    RenormE();
  }
}

std::string MQEncoder::Flush() {
  // Sets the low 16 bits of C to pick a value inside the final interval, backing off by 0x8000
  // when that would reach C + A. Two bytes are then pushed out.
  const std::uint32_t temp = C_ + A_;
  C_ |= 0xFFFF;
  if (C_ >= temp) C_ -= 0x8000;
  C_ <<= CT_;
  ByteOut();
  C_ <<= CT_;
  ByteOut();
  // The data ends with 0xFF 0xAC, and a 0xFF already written last is not doubled.
  if (static_cast<std::uint8_t>(out_.back()) != 0xFF) out_.push_back(static_cast<char>(0xFF));
  out_.push_back(static_cast<char>(0xAC));
  return out_;
}

void ArithState::Integer(int table, std::optional<std::int64_t> value) {
  // Each table has its own 512 contexts, indexed by the bits coded so far behind a leading 1.
  std::vector<std::uint8_t>& st = ints[static_cast<std::size_t>(table)];
  std::uint32_t prev = 1;
  auto bit = [&](int d) {
    mq.Encode(st[prev], d);
    // Once the index passes 255, only its last 8 bits are kept with bit 8 set, so it stays below
    // 512.
    prev = prev < 256 ? (prev << 1) | d : (((prev << 1) | d) & 511) | 256;
  };
  auto bits = [&](std::uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) bit(static_cast<int>((v >> i) & 1));
  };
  // Out-of-band is coded as negative zero: sign 1, prefix 0, magnitude bits 00.
  if (!value) {
    bit(1);
    bit(0);
    bits(0, 2);
    return;
  }
  const std::int64_t v = *value;
  const std::uint64_t m = static_cast<std::uint64_t>(v < 0 ? -v : v);
  bit(v < 0 ? 1 : 0);
  // A unary prefix picks the magnitude's range and the offset within it follows. -25 codes sign 1,
  // prefix 110, then 25 - 20 = 5 in 6 bits, 000101.
  if (m < 4) { bit(0); bits(m, 2); }
  else if (m < 20) { bit(1); bit(0); bits(m - 4, 4); }
  else if (m < 84) { bit(1); bit(1); bit(0); bits(m - 20, 6); }
  else if (m < 340) { bit(1); bit(1); bit(1); bit(0); bits(m - 84, 8); }
  else if (m < 4436) { bit(1); bit(1); bit(1); bit(1); bit(0); bits(m - 340, 12); }
  else { bit(1); bit(1); bit(1); bit(1); bit(1); bits(m - 4436, 32); }
}

void ArithState::SymbolID(int codeLength, std::uint32_t id) {
  // Contexts are reset only when the code length changes, so successive symbol IDs coded with one
  // length share them.
  if (iaid.size() != (std::size_t{1} << (codeLength + 1))) iaid.assign(std::size_t{1} << (codeLength + 1), 0);
  std::uint32_t prev = 1;
  // The ID is coded from its top bit, the context being the bits so far behind a leading 1:
  // codeLength 3 and id 5 use contexts 1, 3 and 6.
  for (int i = codeLength - 1; i >= 0; --i) {
    const int d = (id >> i) & 1;
    mq.Encode(iaid[prev], d);
    prev = (prev << 1) | d;
  }
}

// ---- generic and refinement contexts, pixel by pixel ----

namespace {

struct Offset {
  int dx, dy;
  int at;  // -1: fixed pixel; else the adaptive pixel number
};

// Template pixels from context bit 0 upwards.
std::vector<Offset> GenericTemplate(int t) {
  // Template 0 has 16 pixels, template 1 has 13, and templates 2 and 3 have 10, matching the
  // context array sizes in EncodeGeneric. Entries with at >= 0 take their place from the adaptive
  // pixel options.
  switch (t) {
    case 0: return {{-1, 0, -1}, {-2, 0, -1}, {-3, 0, -1}, {-4, 0, -1}, {0, 0, 0}, {2, -1, -1}, {1, -1, -1}, {0, -1, -1},
                    {-1, -1, -1}, {-2, -1, -1}, {0, 0, 1}, {0, 0, 2}, {1, -2, -1}, {0, -2, -1}, {-1, -2, -1}, {0, 0, 3}};
    case 1: return {{-1, 0, -1}, {-2, 0, -1}, {-3, 0, -1}, {0, 0, 0}, {2, -1, -1}, {1, -1, -1}, {0, -1, -1}, {-1, -1, -1},
                    {-2, -1, -1}, {2, -2, -1}, {1, -2, -1}, {0, -2, -1}, {-1, -2, -1}};
    case 2: return {{-1, 0, -1}, {-2, 0, -1}, {0, 0, 0}, {1, -1, -1}, {0, -1, -1}, {-1, -1, -1}, {-2, -1, -1},
                    {1, -2, -1}, {0, -2, -1}, {-1, -2, -1}};
    default: return {{-1, 0, -1}, {-2, 0, -1}, {-3, 0, -1}, {-4, 0, -1}, {0, 0, 0}, {1, -1, -1}, {0, -1, -1},
                     {-1, -1, -1}, {-2, -1, -1}, {-3, -1, -1}};
  }
}

// The context in which each template codes its TPGDON bit.
constexpr std::uint32_t kGenericTypical[4] = {0x9B25, 0x0795, 0x00E5, 0x0195};

}  // namespace

void EncodeGeneric(ArithState& s, const Bits& image, const GenericOptions& o) {
  // Contexts are reset only when their count changes, so one ArithState carries them from one
  // bitmap to the next, as symbol dictionaries need.
  const std::size_t contexts = o.templ == 0 ? 1u << 16 : o.templ == 1 ? 1u << 13 : 1u << 10;
  if (s.generic.size() != contexts) s.generic.assign(contexts, 0);
  const std::vector<Offset> tpl = GenericTemplate(o.templ);
  Bits coded(image.w, image.h);  // what the decoder sees: skipped pixels are 0
  for (int y = 0; y < image.h; ++y)
    for (int x = 0; x < image.w; ++x) coded.set(x, y, (o.skip && o.skip->at(x, y)) ? 0 : image.at(x, y));
  int ltp = 0;
  for (int y = 0; y < image.h; ++y) {
    // A row is typical when it repeats the row above, with all white above row 0. The coded bit
    // says whether typicality changed, and a typical row codes no pixels.
    if (o.tpgdon) {
      bool same = true;
      for (int x = 0; x < image.w && same; ++x) same = coded.at(x, y) == (y > 0 ? coded.at(x, y - 1) : 0);
      const int typical = same ? 1 : 0;
      s.mq.Encode(s.generic[kGenericTypical[o.templ]], typical != ltp);
      ltp = typical;
      if (ltp) continue;
    }
    for (int x = 0; x < image.w; ++x) {
      // Skipped pixels are never coded; the decoder takes them as 0.
      if (o.skip && o.skip->at(x, y)) continue;
      std::uint32_t ctx = 0;
      for (std::size_t i = 0; i < tpl.size(); ++i) {
        const int dx = tpl[i].at < 0 ? tpl[i].dx : o.atx[tpl[i].at];
        const int dy = tpl[i].at < 0 ? tpl[i].dy : o.aty[tpl[i].at];
        // Pixels not yet coded (right of x on this row) are 0 for the decoder.
        const int v = (dy == 0 && dx >= 0) || y + dy > y ? 0 : coded.at(x + dx, y + dy);
        ctx |= static_cast<std::uint32_t>(v) << i;
      }
      s.mq.Encode(s.generic[ctx], coded.at(x, y));
    }
  }
}

void EncodeRefinement(ArithState& s, const Bits& image, const Bits& reference, const RefinementOptions& o) {
  const std::size_t contexts = o.templ == 0 ? 1u << 13 : 1u << 10;
  if (s.refinement.size() != contexts) s.refinement.assign(contexts, 0);
  // R aligns the reference by (dx, dy): image pixel (x, y) reads reference (x - dx, y - dy) plus
  // the template offset.
  auto R = [&](int x, int y, int dx, int dy) { return reference.at(x - o.dx + dx, y - o.dy + dy); };
  auto G = [&](int x, int y, int dx, int dy) {
    // Pixels at or right of x on the current row, and all later rows, are not yet decoded, so they
    // read 0.
    if (dy > 0 || (dy == 0 && dx >= 0)) return 0;
    return image.at(x + dx, y + dy);
  };
  int ltp = 0;
  for (int y = 0; y < image.h; ++y) {
    // Answers -1 when the 3 x 3 reference neighborhood is mixed, otherwise its single color.
    auto uniform = [&](int x) {
      int sum = 0;
      for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) sum += R(x, y, i, j);
      return sum == 0 ? 0 : sum == 9 ? 1 : -1;
    };
    // A row is typical when every pixel with a uniform neighborhood has that color. In a typical
    // row only pixels with a mixed neighborhood are coded.
    if (o.tpgron) {
      bool typical = true;
      for (int x = 0; x < image.w && typical; ++x) {
        const int u = uniform(x);
        if (u >= 0 && u != image.at(x, y)) typical = false;
      }
      // As with TPGDON, the bit records a change of typicality, in a fixed context for each
      // template.
      s.mq.Encode(s.refinement[o.templ == 0 ? 0x0010 : 0x0008], typical != static_cast<bool>(ltp));
      ltp = typical;
    }
    for (int x = 0; x < image.w; ++x) {
      if (ltp && uniform(x) >= 0) continue;
      std::uint32_t c;
      // Template 0 uses 13 pixels, including one adaptive pixel from the image and one from the
      // reference; template 1 uses 10 fixed pixels.
      if (o.templ == 0) {
        c = G(x, y, -1, 0) | G(x, y, 1, -1) << 1 | G(x, y, 0, -1) << 2 | G(x, y, o.atx[0], o.aty[0]) << 3 |
            R(x, y, 1, 1) << 4 | R(x, y, 0, 1) << 5 | R(x, y, -1, 1) << 6 | R(x, y, 1, 0) << 7 | R(x, y, 0, 0) << 8 |
            R(x, y, -1, 0) << 9 | R(x, y, 1, -1) << 10 | R(x, y, 0, -1) << 11 | R(x, y, o.atx[1], o.aty[1]) << 12;
      } else {
        c = G(x, y, -1, 0) | G(x, y, 1, -1) << 1 | G(x, y, 0, -1) << 2 | G(x, y, -1, -1) << 3 | R(x, y, 1, 1) << 4 |
            R(x, y, 0, 1) << 5 | R(x, y, 1, 0) << 6 | R(x, y, 0, 0) << 7 | R(x, y, -1, 0) << 8 | R(x, y, 0, -1) << 9;
      }
      s.mq.Encode(s.refinement[c], image.at(x, y));
    }
  }
}

// ---- bits, MMR, Huffman ----

void BitWriter::Put(std::uint64_t value, int bits) {
  // Writes the low bits of value from the most significant one down, filling each byte from its
  // top bit.
  for (int i = bits - 1; i >= 0; --i) {
    cur_ = static_cast<std::uint8_t>((cur_ << 1) | ((value >> i) & 1));
    if (++n_ == 8) {
      out_.push_back(static_cast<char>(cur_));
      cur_ = 0;
      n_ = 0;
    }
  }
}

void BitWriter::PutCode(const char* bits) {
  for (const char* c = bits; *c; ++c) Put(static_cast<std::uint64_t>(*c - '0'), 1);
}

void BitWriter::Align() {
  while (n_ != 0) Put(0, 1);
}

// Pads the last byte with zeros first, so any later Put starts a new byte.
std::string BitWriter::Bytes() {
  Align();
  return out_;
}

namespace {

// Throws when the table has no code for value. PutRun asks only for 2560, multiples of 64 below
// it, and 0 to 63.
const char* CodeFor(std::span<const orvane::pdf::TMMRCode> codes, int value) {
  for (const auto& c : codes)
    if (c.Value == value) return c.Bits;
  throw std::logic_error("no MMR code");
}

// A run is written as 2560 make-up codes while it is that long, then at most one smaller make-up
// code, then always a terminating code, even for 0. A run of 2700 gives 2560, 128, 12.
void PutRun(BitWriter& w, int color, std::int64_t run) {
  const auto codes = color == 0 ? orvane::pdf::MMRWhiteCodes() : orvane::pdf::MMRBlackCodes();
  while (run >= 2560) {
    w.PutCode(CodeFor(codes, 2560));
    run -= 2560;
  }
  if (run >= 64) {
    w.PutCode(CodeFor(codes, static_cast<int>(run / 64 * 64)));
    run %= 64;
  }
  w.PutCode(CodeFor(codes, static_cast<int>(run)));
}

// Lists the columns where a pixel differs from the one before, starting from white; row -1, the
// line above the first row, has none. A row 0 1 1 0 gives 1 and 3.
std::vector<int> Changes(const Bits& b, int y) {
  std::vector<int> c;
  int prev = 0;
  for (int x = 0; x < b.w; ++x) {
    const int v = y < 0 ? 0 : b.at(x, y);
    if (v != prev) c.push_back(x);
    prev = v;
  }
  return c;
}

}  // namespace

std::string EncodeMMR(const Bits& image, bool eofb) {
  using namespace orvane::pdf;
  const auto modes = MMRModeCodes();
  BitWriter w;
  const int width = image.w;
  for (int y = 0; y < image.h; ++y) {
    const std::vector<int> ref = Changes(image, y - 1);
    const std::vector<int> cur = Changes(image, y);
    auto next = [&](const std::vector<int>& list, int after) {
      for (int p : list)
        if (p > after) return p;
      return width;
    };
    // b1 is the first reference change after a0 to the color opposite a0's. Changes at even
    // indexes turn black, so white (color 0) looks at even ones; b2 is the change after b1.
    auto b1of = [&](int a0, int color) {
      for (std::size_t i = 0; i < ref.size(); ++i)
        if (ref[i] > a0 && static_cast<int>(i & 1) == color) return std::pair<int, int>(ref[i], i + 1 < ref.size() ? ref[i + 1] : width);
      return std::pair<int, int>(width, width);
    };
    // a0 starts before the row, on an imagined white pixel.
    int a0 = -1, color = 0;
    while (a0 < width) {
      const int a1 = next(cur, a0);
      const auto [b1, b2] = b1of(a0, color);
      // Pass mode when the reference run ends before a1. Vertical mode when a1 is within 3 of b1;
      // a1 = b1 - 2 picks VL2. Otherwise horizontal mode writes the runs a0 to a1 and a1 to a2,
      // counting a0 from 0 at the row start.
      if (b2 < a1) {
        w.PutCode(CodeFor(modes, kMMRPass));
        a0 = b2;
      } else if (std::abs(a1 - b1) <= 3) {
        static const int kModesByShift[] = {kMMRVL3, kMMRVL2, kMMRVL1, kMMRV0, kMMRVR1, kMMRVR2, kMMRVR3};
        w.PutCode(CodeFor(modes, kModesByShift[a1 - b1 + 3]));
        a0 = a1;
        color = 1 - color;
      } else {
        const int a2 = next(cur, a1);
        w.PutCode(CodeFor(modes, kMMRHorizontal));
        PutRun(w, color, a1 - std::max(a0, 0));
        PutRun(w, 1 - color, a2 - a1);
        a0 = a2;
      }
    }
  }
  // Two end-of-block codes close the data when eofb is set.
  if (eofb) {
    w.PutCode("000000000001");
    w.PutCode("000000000001");
  }
  return w.Bytes();
}

void HuffmanPut(BitWriter& w, int table, std::optional<std::int64_t> value) {
  using namespace orvane::pdf;
  const THuffmanTable& t = StandardTable(table);
  auto prefix = [&](const THuffmanLine& l) { w.Put(l.PrefixCode, l.PrefixLength); };
  // Ordinary ranges are tried first, then the 32-bit upper range, then the lower range, so a value
  // on several lines takes the ordinary one. OOB uses the table's OOB line, and a value no line
  // covers throws.
  for (int pass = 0; pass < 3; ++pass) {
    for (const THuffmanLine& l : t) {
      if (l.RangeLength == kHuffmanEnd) break;
      if (!value) {
        if (l.RangeLength == kHuffmanOOB) return prefix(l);
        continue;
      }
      const std::int64_t v = *value;
      if (pass == 0 && l.RangeLength >= 0 && l.RangeLength < 32 && v >= l.RangeLow && v < l.RangeLow + (std::int64_t{1} << l.RangeLength)) {
        prefix(l);
        return w.Put(static_cast<std::uint64_t>(v - l.RangeLow), l.RangeLength);
      }
      if (pass == 1 && l.RangeLength == 32 && v >= l.RangeLow) {
        prefix(l);
        return w.Put(static_cast<std::uint64_t>(v - l.RangeLow), 32);
      }
      if (pass == 2 && l.RangeLength == kHuffmanLowerRange && v <= l.RangeLow) {
        prefix(l);
        return w.Put(static_cast<std::uint64_t>(l.RangeLow - v), 32);
      }
    }
  }
  throw std::logic_error("value not in table");
}

// ---- segments and files ----

std::string U32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
std::string U16(std::uint16_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }

std::string Segment::Header() const {
  std::string h = U32(number);
  // A page above 255 forces the 4-byte page association, which is marked by 0x40 in the type byte.
  const bool wide = widePage || page > 255;
  h += static_cast<char>(type | (wide ? 0x40 : 0));
  const std::uint32_t count = static_cast<std::uint32_t>(referred.size());
  // Up to four references fit in the top three bits of one byte. More references, or the forced
  // long form, write 0xE0 with a 29-bit count over four bytes, then count + 1 retain bits rounded
  // up to bytes, all zero; 7 references take 1 byte.
  if (count <= 4 && !longReferredForm) {
    h += static_cast<char>(count << 5);
  } else {
    h += static_cast<char>(0xE0 | ((count >> 24) & 0x1F));
    h += static_cast<char>(count >> 16);
    h += static_cast<char>(count >> 8);
    h += static_cast<char>(count);
    h += std::string((count + 8) / 8, '\0');
  }
  for (std::uint32_t r : referred) {
    // Each referred-to number takes 1, 2 or 4 bytes, chosen by this segment's own number: up to
    // 256, up to 65536, or above.
    if (number <= 256) h += static_cast<char>(r);
    else if (number <= 65536) h += U16(static_cast<std::uint16_t>(r));
    else h += U32(r);
  }
  h += wide ? U32(page) : std::string(1, static_cast<char>(page));
  h += unknownLength ? U32(0xFFFFFFFFu) : U32(static_cast<std::uint32_t>(data.size()));
  return h;
}

Segment MakeSegment(std::uint32_t number, int type, std::string data, std::vector<std::uint32_t> referred) {
  Segment s;
  s.number = number;
  s.type = type;
  s.data = std::move(data);
  s.referred = std::move(referred);
  return s;
}

// Each header is followed directly by its data.
std::string Embedded(const std::vector<Segment>& segments) {
  std::string out;
  for (const Segment& s : segments) out += s.Header() + s.data;
  return out;
}

// The fixed signature at the start of both file forms built here.
static const std::string kMagic = "\x97\x4A\x42\x32\x0D\x0A\x1A\x0A";

std::string SequentialFile(const std::vector<Segment>& segments, std::optional<std::uint32_t> pageCount) {
  std::string out = kMagic;
  // Flags byte 0x01 is followed by the page count; 0x03 means no count is written.
  out += static_cast<char>(pageCount ? 0x01 : 0x03);
  if (pageCount) out += U32(*pageCount);
  return out + Embedded(segments);
}

std::string RandomAccessFile(const std::vector<Segment>& segments, std::uint32_t pageCount) {
  std::string out = kMagic;
  out += static_cast<char>(0x00);
  out += U32(pageCount);
  // In random access form, all headers come first, then all data in the same order.
  for (const Segment& s : segments) out += s.Header();
  for (const Segment& s : segments) out += s.data;
  return out;
}

std::string PageInfo(std::uint32_t w, std::uint32_t h, int defaultPixel, std::uint16_t striping) {
  // The default pixel goes into bit 2 of the flags byte, so 1 gives 0x04.
  return U32(w) + U32(h) + U32(0) + U32(0) + static_cast<char>(defaultPixel << 2) + U16(striping);
}

std::string RegionInfo(std::uint32_t w, std::uint32_t h, std::int32_t x, std::int32_t y, int op) {
  // Negative x and y are written as their two's-complement words.
  return U32(w) + U32(h) + U32(static_cast<std::uint32_t>(x)) + U32(static_cast<std::uint32_t>(y)) + static_cast<char>(op);
}

std::string GenericRegionData(const Bits& image, std::int32_t x, std::int32_t y, int op, const GenericOptions& o, bool mmr,
                              bool unknownLength) {
  // An unknown height is written as 0xFFFFFFFF, and the real row count follows the coded data.
  std::string d = RegionInfo(image.w, unknownLength ? 0xFFFFFFFFu : image.h, x, y, op);
  // Bit 0 marks MMR, bits 1 and 2 hold the template, and bit 3 marks TPGDON.
  d += static_cast<char>((mmr ? 1 : 0) | (o.templ << 1) | (o.tpgdon ? 8 : 0));
  if (mmr) {
    d += EncodeMMR(image, unknownLength);
    // With an unknown length, the MMR data ends in end-of-block codes, then two zero bytes and the
    // row count.
    if (unknownLength) d += std::string(2, '\0') + U32(image.h);
    return d;
  }
  // Template 0 writes four adaptive pixels and the others one; a fresh ArithState gives each
  // region its own contexts.
  for (int i = 0; i < (o.templ == 0 ? 4 : 1); ++i) {
    d += static_cast<char>(o.atx[i]);
    d += static_cast<char>(o.aty[i]);
  }
  ArithState s;
  EncodeGeneric(s, image, o);
  d += s.mq.Flush();
  if (unknownLength) d += U32(image.h);
  return d;
}

std::string RefinementRegionData(const Bits& image, const Bits& reference, std::int32_t x, std::int32_t y, int op,
                                 const RefinementOptions& o) {
  std::string d = RegionInfo(image.w, image.h, x, y, op);
  // Bit 0 is the template and bit 1 TPGRON; only template 0 writes its two adaptive pixels.
  d += static_cast<char>(o.templ | (o.tpgron ? 2 : 0));
  if (o.templ == 0)
    for (int i = 0; i < 2; ++i) d += std::string{static_cast<char>(o.atx[i]), static_cast<char>(o.aty[i])};
  ArithState s;
  EncodeRefinement(s, image, reference, o);
  return d + s.mq.Flush();
}

// ---- symbol dictionaries and text regions ----

namespace {
// Finds the smallest n with 2^n >= count: 1 gives 0, 5 gives 3, 11 gives 4.
int CodeLength(std::size_t count) {
  int n = 0;
  while ((std::size_t{1} << n) < count) ++n;
  return n;
}
}  // namespace

std::string SymbolDictionaryData(const SymbolDictionarySpec& spec, std::vector<Bits>* exported, ArithState* state) {
  ArithState local;
  // A caller's state lets the generic and refinement contexts pass from one dictionary to the
  // next.
  ArithState& s = state ? *state : local;
  const std::size_t numIn = spec.inputSymbols.size(), numNew = spec.newSymbols.size();
  const int codeLength = CodeLength(numIn + numNew);
  std::vector<bool> flags = spec.exported;
  // Without explicit flags, inputs are not exported and new symbols are. exported then lists the
  // flagged symbols, inputs before new ones.
  if (flags.empty()) {
    flags.assign(numIn + numNew, true);
    std::fill(flags.begin(), flags.begin() + static_cast<std::ptrdiff_t>(numIn), false);
  }
  std::vector<Bits> all = spec.inputSymbols;
  all.insert(all.end(), spec.newSymbols.begin(), spec.newSymbols.end());
  exported->clear();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (flags[i]) exported->push_back(all[i]);

  std::uint16_t f = 0;
  f |= spec.huffman ? 1 | (1 << 4) : 0;  // Huffman widths by table B.3: they may shrink
  f |= spec.refAgg ? 2 : 0;
  f |= spec.contextsUsed ? 0x100 : 0;
  f |= spec.contextsRetained ? 0x200 : 0;
  f |= static_cast<std::uint16_t>(spec.generic.templ << 10);
  f |= static_cast<std::uint16_t>(spec.refinement.templ << 12);
  std::string d = U16(f);
  // Adaptive pixels are written only for arithmetic coding, and for refinement only with template
  // 0.
  if (!spec.huffman)
    for (int i = 0; i < (spec.generic.templ == 0 ? 4 : 1); ++i)
      d += std::string{static_cast<char>(spec.generic.atx[i]), static_cast<char>(spec.generic.aty[i])};
  if (spec.refAgg && spec.refinement.templ == 0)
    for (int i = 0; i < 2; ++i)
      d += std::string{static_cast<char>(spec.refinement.atx[i]), static_cast<char>(spec.refinement.aty[i])};
  d += U32(static_cast<std::uint32_t>(exported->size())) + U32(static_cast<std::uint32_t>(numNew));

  if (!spec.huffman) {
    // Arithmetic dictionaries restart the MQ coder and the integer and symbol-ID contexts each
    // time. The generic and refinement contexts survive only with contextsUsed.
    if (!spec.contextsUsed) s.generic.clear();
    if (!spec.contextsUsed) s.refinement.clear();
    s.mq = MQEncoder();
    s.ints.assign(13, std::vector<std::uint8_t>(512, 0));
    s.iaid.assign(std::size_t{1} << (codeLength + 1), 0);
  }
  BitWriter hw;
  std::size_t i = 0;
  int height = 0;
  // Consecutive symbols of equal height form a class. Its height is coded as the change from the
  // last class, each width as the change from the previous symbol's, and an OOB ends the class;
  // heights 7, 7, 9 code 7, then 2.
  while (i < numNew) {
    const int h = spec.newSymbols[i].h;
    std::size_t end = i;
    while (end < numNew && spec.newSymbols[end].h == h) ++end;
    if (spec.huffman) HuffmanPut(hw, 4, h - height);
    else s.Integer(IADH, h - height);
    height = h;
    int width = 0;
    for (std::size_t k = i; k < end; ++k) {
      const Bits& b = spec.newSymbols[k];
      if (spec.huffman) HuffmanPut(hw, 3, b.w - width);
      else s.Integer(IADW, b.w - width);
      width = b.w;
      // With refinement/aggregation, each new symbol is coded as one refinement of all[r.id]
      // shifted by (rdx, rdy). In Huffman mode that refinement is a separately flushed MQ stream,
      // byte-aligned and placed after its size.
      if (spec.refAgg) {
        const SymbolRefinement& r = *spec.refinements[k];
        RefinementOptions ro = spec.refinement;
        ro.dx = r.rdx;
        ro.dy = r.rdy;
        if (spec.huffman) {
          HuffmanPut(hw, 1, 1);
          hw.Put(r.id, codeLength);
          HuffmanPut(hw, 15, r.rdx);
          HuffmanPut(hw, 15, r.rdy);
          ArithState rs;
          EncodeRefinement(rs, b, all[r.id], ro);
          const std::string coded = rs.mq.Flush();
          HuffmanPut(hw, 1, static_cast<std::int64_t>(coded.size()));
          hw.Align();
          for (char c : coded) hw.Put(static_cast<std::uint8_t>(c), 8);
        } else {
          s.Integer(IAAI, 1);
          s.SymbolID(codeLength, r.id);
          s.Integer(IARDX, r.rdx);
          s.Integer(IARDY, r.rdy);
          EncodeRefinement(s, b, all[r.id], ro);
        }
      } else if (!spec.huffman) {
        EncodeGeneric(s, b, spec.generic);
      }
    }
    if (spec.huffman) HuffmanPut(hw, 3, std::nullopt);
    else s.Integer(IADW, std::nullopt);
    // Without refinement under Huffman, the class's symbols lie side by side in one collective
    // bitmap. It is MMR coded after its size, or stored raw after size 0 with each row padded to a
    // byte, so zero-width classes store no bytes.
    if (spec.huffman && !spec.refAgg) {
      int total = 0;
      for (std::size_t k = i; k < end; ++k) total += spec.newSymbols[k].w;
      Bits collective(total, h);
      int x = 0;
      for (std::size_t k = i; k < end; ++k) {
        collective.combine(spec.newSymbols[k], x, 0, 4);
        x += spec.newSymbols[k].w;
      }
      if (spec.mmrCollective) {
        const std::string coded = EncodeMMR(collective, false);
        HuffmanPut(hw, 1, static_cast<std::int64_t>(coded.size()));
        hw.Align();
        for (char c : coded) hw.Put(static_cast<std::uint8_t>(c), 8);
      } else {
        HuffmanPut(hw, 1, 0);
        hw.Align();
        for (int y = 0; y < h; ++y) {
          for (int xx = 0; xx < total; ++xx) hw.Put(collective.at(xx, y), 1);
          hw.Align();
        }
      }
    }
    i = end;
  }
  // Export runs.
  bool current = false;
  std::size_t index = 0;
  // Export flags go out as alternating run lengths, starting with not exported: flags F F T T T
  // give 2, 3, and the all-new default starts with 0.
  while (index < all.size()) {
    std::size_t run = 0;
    while (index + run < all.size() && flags[index + run] == current) ++run;
    if (spec.huffman) HuffmanPut(hw, 1, static_cast<std::int64_t>(run));
    else s.Integer(IAEX, static_cast<std::int64_t>(run));
    index += run;
    current = !current;
  }
  if (spec.huffman) return d + hw.Bytes();
  return d + s.mq.Flush();
}

std::string TextRegionData(const TextRegionSpec& spec, Bits* expected) {
  const std::size_t n = spec.symbols.size();
  const int codeLength = CodeLength(n);
  std::uint32_t instances = 0;
  // The instance count in the header is the total over all strips.
  for (const TextStrip& st : spec.strips) instances += static_cast<std::uint32_t>(st.instances.size());
  std::uint16_t f = 0;
  f |= spec.huffman ? 1 : 0;
  f |= spec.refine ? 2 : 0;
  f |= static_cast<std::uint16_t>(spec.logStrips << 2);
  f |= static_cast<std::uint16_t>(spec.refCorner << 4);
  f |= spec.transposed ? 0x40 : 0;
  f |= static_cast<std::uint16_t>(spec.combOp << 7);
  f |= static_cast<std::uint16_t>(spec.defPixel << 9);
  // dsOffset keeps its low 5 bits in two's complement, so -2 is stored as 30.
  f |= static_cast<std::uint16_t>((spec.dsOffset & 0x1F) << 10);
  f |= static_cast<std::uint16_t>(spec.refinement.templ << 15);
  std::string d = RegionInfo(spec.w, spec.h, spec.x, spec.y, spec.op) + U16(f);
  if (spec.huffman) d += U16(0);  // tables B.6, B.8, B.11, B.14 (x4), B.1
  if (spec.refine && spec.refinement.templ == 0)
    for (int i = 0; i < 2; ++i) d += std::string{static_cast<char>(spec.refinement.atx[i]), static_cast<char>(spec.refinement.aty[i])};
  d += U32(instances);

  ArithState s;
  s.iaid.assign(std::size_t{1} << (codeLength + 1), 0);
  BitWriter hw;
  // Every symbol gets the same ID length, at least 1 bit even for a single symbol.
  std::vector<int> lengths(n, std::max(1, codeLength));
  orvane::pdf::THuffmanTable codes;
  if (spec.huffman) {
    // Run codes: all 35 six bits long; each symbol's code length given by RUNCODE<length>.
    orvane::pdf::THuffmanTable run;
    // Each of the 35 run-code lengths is written as 4 bits holding 6; the built table then codes
    // each symbol's length.
    for (int i = 0; i < 35; ++i) {
      hw.Put(6, 4);
      run.push_back({i, 6, 0, 0});
    }
    run.push_back({0, 0, orvane::pdf::kHuffmanEnd, 0});
    orvane::pdf::BuildHuffmanTable(run);
    for (int len : lengths) hw.Put(run[static_cast<std::size_t>(len)].PrefixCode, 6);
    hw.Align();
    // The symbol code table lists ids 0 to n - 1 with those lengths.
    for (std::size_t i = 0; i < n; ++i) codes.push_back({static_cast<std::int64_t>(i), lengths[i], 0, 0});
    codes.push_back({0, 0, orvane::pdf::kHuffmanEnd, 0});
    orvane::pdf::BuildHuffmanTable(codes);
  }
  auto integer = [&](int huffTable, int ia, std::optional<std::int64_t> v) {
    if (spec.huffman) HuffmanPut(hw, huffTable, v);
    else s.Integer(ia, v);
  };
  // The expected region starts filled with the default pixel.
  Bits out(static_cast<int>(spec.w), static_cast<int>(spec.h), spec.defPixel);
  const std::int64_t strips = std::int64_t{1} << spec.logStrips;
  integer(11, IADT, spec.firstDT);
  // T is counted in strip units: stripT starts at -firstDT x strips, and each strip adds dt x
  // strips. Text()'s firstDT 2 and DTs 12, 14, 14, with one-row strips, give 10, 24 and 38.
  std::int64_t stripT = -spec.firstDT * strips, firstS = 0;
  for (const TextStrip& st : spec.strips) {
    integer(11, IADT, st.dt);
    stripT += st.dt * strips;
    std::int64_t curS = 0;
    for (std::size_t k = 0; k < st.instances.size(); ++k) {
      const TextInstance& in = st.instances[k];
      // The first instance's S adds to the previous strip's first S. Later ones add s + dsOffset
      // after curS has reached the previous glyph's last column: first S 2 with a 6-wide glyph
      // puts the next, with s 2, at 2 + 5 + 2 = 9.
      if (k == 0) {
        integer(6, IAFS, in.s);
        firstS += in.s;
        curS = firstS;
      } else {
        integer(8, IADS, in.s);
        curS += in.s + spec.dsOffset;
      }
      // Only with several rows per strip does an instance write its T within the strip: logStrips
      // raw bits under Huffman, IAIT otherwise.
      if (strips != 1) {
        if (spec.huffman) hw.Put(static_cast<std::uint64_t>(in.t), spec.logStrips);
        else s.Integer(IAIT, in.t);
      }
      const std::int64_t t = stripT + in.t;
      if (spec.huffman) {
        const auto& line = *std::find_if(codes.begin(), codes.end(), [&](const auto& l) { return l.RangeLow == in.id; });
        hw.Put(line.PrefixCode, line.PrefixLength);
      } else {
        s.SymbolID(codeLength, in.id);
      }
      // An id past the symbol list is still coded but draws nothing.
      Bits symbol = in.id < n ? spec.symbols[in.id] : Bits();
      if (spec.refine) {
        const bool r = in.refine[0].has_value();
        if (spec.huffman) hw.Put(r ? 1 : 0, 1);
        else s.Integer(IARI, r ? 1 : 0);
        if (r) {
          const std::int64_t rdw = *in.refine[0], rdh = *in.refine[1], rdx = *in.refine[2], rdy = *in.refine[3];
          integer(14, IARDW, rdw);
          integer(14, IARDH, rdh);
          integer(14, IARDX, rdx);
          integer(14, IARDY, rdy);
          RefinementOptions ro = spec.refinement;
          // The reference offset is half the size change, shifted so that -3 halves to -2, plus
          // the explicit offset.
          ro.dx = (rdw >> 1) + rdx;
          ro.dy = (rdh >> 1) + rdy;
          if (spec.huffman) {
            ArithState rs;
            EncodeRefinement(rs, in.refined, symbol, ro);
            const std::string coded = rs.mq.Flush();
            HuffmanPut(hw, 1, static_cast<std::int64_t>(coded.size()));
            hw.Align();
            for (char c : coded) hw.Put(static_cast<std::uint8_t>(c), 8);
          } else {
            EncodeRefinement(s, in.refined, symbol, ro);
          }
          symbol = in.refined;
        }
      }
      if (in.id < n) {
        // Corners 0 and 2 anchor T at the glyph's bottom row and the others at its top row. When
        // transposed, corners 2 and 3 anchor it at the right column. curS then moves to the
        // glyph's last column, or its last row when transposed.
        const std::int64_t bw = symbol.w - 1, bh = symbol.h - 1;
        std::int64_t x, y;
        if (!spec.transposed) {
          x = curS;
          y = (spec.refCorner == 0 || spec.refCorner == 2) ? t - bh : t;
          curS += bw;
        } else {
          y = curS;
          x = (spec.refCorner == 2 || spec.refCorner == 3) ? t - bw : t;
          curS += bh;
        }
        out.combine(symbol, x, y, spec.combOp);
      }
    }
    // An OOB ends each strip.
    integer(8, IADS, std::nullopt);
  }
  if (expected) *expected = out;
  if (spec.huffman) return d + hw.Bytes();
  return d + s.mq.Flush();
}

// Writes one arithmetic-coded strip with every DT and the first S at 0. Each of the count
// instances is symbol 0 with DS 0, and the last is followed by OOB.
std::string RepeatedInstancesTextRegionData(std::uint32_t w, std::uint32_t h, std::size_t symbolCount, std::uint32_t count) {
  const int codeLength = CodeLength(symbolCount);
  // Arithmetic coding, one strip, top left corner, OR.
  std::string d = RegionInfo(w, h, 0, 0, 0) + U16(1 << 4) + U32(count);
  ArithState s;
  s.iaid.assign(std::size_t{1} << (codeLength + 1), 0);
  s.Integer(IADT, 0);  // first DT
  s.Integer(IADT, 0);  // the strip's DT
  s.Integer(IAFS, 0);
  for (std::uint32_t k = 0; k < count; ++k) {
    s.SymbolID(codeLength, 0);
    s.Integer(IADS, k + 1 < count ? std::optional<std::int64_t>(0) : std::nullopt);
  }
  return d + s.mq.Flush();
}

// ---- pattern dictionaries and halftone regions ----

std::string PatternDictionaryData(const std::vector<Bits>& patterns, bool mmr, int templ) {
  // Every pattern is taken to share the first one's size. The count is stored minus one, and the
  // patterns placed side by side form one collective bitmap: 16 patterns of 4 x 4 make 64 x 4.
  const int w = patterns[0].w, h = patterns[0].h;
  std::string d;
  d += static_cast<char>((mmr ? 1 : 0) | (templ << 1));
  d += static_cast<char>(w);
  d += static_cast<char>(h);
  d += U32(static_cast<std::uint32_t>(patterns.size() - 1));
  Bits collective(w * static_cast<int>(patterns.size()), h);
  for (std::size_t g = 0; g < patterns.size(); ++g) collective.combine(patterns[g], static_cast<int>(g) * w, 0, 4);
  if (mmr) return d + EncodeMMR(collective, false);
  GenericOptions o;
  o.templ = templ;
  // The first adaptive pixel sits one pattern width to the left.
  const int atx[4] = {-w, -3, 2, -2}, aty[4] = {0, -1, -2, -2};
  std::copy(atx, atx + 4, o.atx);
  std::copy(aty, aty + 4, o.aty);
  ArithState s;
  EncodeGeneric(s, collective, o);
  return d + s.mq.Flush();
}

std::string HalftoneRegionData(const HalftoneSpec& spec, const std::vector<Bits>& patterns, Bits* expected) {
  std::string d = RegionInfo(spec.w, spec.h, spec.x, spec.y, spec.op);
  // Bit 0 marks MMR, bits 1 and 2 hold the template, bit 3 marks skip, the combination operator
  // starts at bit 4, and bit 7 holds the default pixel.
  d += static_cast<char>((spec.mmr ? 1 : 0) | (spec.templ << 1) | (spec.skip ? 8 : 0) | (spec.combOp << 4) |
                         (spec.defPixel << 7));
  d += U32(spec.gridW) + U32(spec.gridH) + U32(static_cast<std::uint32_t>(spec.gridX)) +
       U32(static_cast<std::uint32_t>(spec.gridY)) + U16(spec.stepX) + U16(spec.stepY);
  const int pw = patterns[0].w, ph = patterns[0].h;
  int bpp = 0;
  while ((std::size_t{1} << bpp) < patterns.size()) ++bpp;
  // Grid coordinates are in 1/256 pixel. Each grid row moves a cell by (stepY, stepX) and each
  // column by (stepX, -stepY), and >> 8 turns the result into pixels.
  auto cx = [&](std::int64_t mg, std::int64_t ng) { return spec.gridX + mg * spec.stepY + ng * spec.stepX; };
  auto cy = [&](std::int64_t mg, std::int64_t ng) { return spec.gridY + mg * spec.stepX - ng * spec.stepY; };
  Bits skip(static_cast<int>(spec.gridW), static_cast<int>(spec.gridH));
  if (spec.skip) {
    for (std::uint32_t mg = 0; mg < spec.gridH; ++mg)
      for (std::uint32_t ng = 0; ng < spec.gridW; ++ng) {
        const std::int64_t x = cx(mg, ng) >> 8, y = cy(mg, ng) >> 8;
        // A cell is skipped when its pattern lies wholly outside the region.
        skip.set(ng, mg, x + pw <= 0 || x >= spec.w || y + ph <= 0 || y >= spec.h);
      }
  }
  ArithState s;
  std::string planes;
  GenericOptions o;
  o.templ = spec.templ;
  // The first adaptive pixel's x is 3 for templates 0 and 1 and 2 otherwise; skipped cells are not
  // coded.
  o.atx[0] = spec.templ <= 1 ? 3 : 2;
  o.skip = spec.skip ? &skip : nullptr;
  for (int j = bpp - 1; j >= 0; --j) {
    Bits plane(static_cast<int>(spec.gridW), static_cast<int>(spec.gridH));
    for (std::size_t i = 0; i < spec.gray.size(); ++i) {
      const std::uint32_t g = spec.gray[i];
      // Planes hold the gray code g ^ (g >> 1), from its top bit down: g = 5 becomes 7, giving
      // bits 1, 1, 1.
      plane.px[i] = ((g ^ (g >> 1)) >> j) & 1;
    }
    // MMR planes are coded separately, each ending in end-of-block codes. Arithmetic planes share
    // one coder and its contexts and are flushed once, after the last plane.
    if (spec.mmr) planes += EncodeMMR(plane, true);
    else EncodeGeneric(s, plane, o);
  }
  if (!spec.mmr && bpp > 0) planes = s.mq.Flush();
  Bits out(static_cast<int>(spec.w), static_cast<int>(spec.h), spec.defPixel);
  for (std::uint32_t mg = 0; mg < spec.gridH; ++mg)
    for (std::uint32_t ng = 0; ng < spec.gridW; ++ng) {
      if (spec.skip && skip.at(ng, mg)) continue;
      const std::uint32_t g = spec.gray[mg * spec.gridW + ng];
      // Gray values past the pattern list draw nothing.
      if (g < patterns.size()) out.combine(patterns[g], cx(mg, ng) >> 8, cy(mg, ng) >> 8, spec.combOp);
    }
  if (expected) *expected = out;
  return d + planes;
}

bool RunProgram(std::vector<std::string> args) {
  std::vector<char*> argv;
  // argv points into the strings of args, which must outlive the spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  // Succeeds only when the child exits normally with status 0; a failed spawn answers false.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace jbig2_test
