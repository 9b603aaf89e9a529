/*
 * Decodes JBIG2's MQ arithmetic code one binary decision at a time and builds integers and symbol
 * IDs out of those decisions. InitDec must come first: it loads the code register C_ and the
 * interval A_ from the reader. Each Decode call then uses one context entry (state index × 2 +
 * MPS), returns the decision, updates the entry, and refills C_ through RenormD and ByteIn.
 * DecodeInteger and DecodeSymbolID use their own tables, which PrepareIntegerContexts must size
 * beforehand, and add their decisions to valueDecisions_. The generic and refinement tables are
 * sized, or copied from earlier statistics, by the Prepare calls.
 */
#include "pdflib/codecs/jbig2/ArithmeticDecoder.h"

namespace orvane::pdf {

// The NMPS and NLPS columns are row indices into this same table, so each must stay below 47.
const std::array<TMQState, 47> kMQStates = {{
    {0x5601, 1, 1, 1},   {0x3401, 2, 6, 0},   {0x1801, 3, 9, 0},   {0x0AC1, 4, 12, 0},
    {0x0521, 5, 29, 0},  {0x0221, 38, 33, 0}, {0x5601, 7, 6, 1},   {0x5401, 8, 14, 0},
    {0x4801, 9, 14, 0},  {0x3801, 10, 14, 0}, {0x3001, 11, 17, 0}, {0x2401, 12, 18, 0},
    {0x1C01, 13, 20, 0}, {0x1601, 29, 21, 0}, {0x5601, 15, 14, 1}, {0x5401, 16, 14, 0},
    {0x5101, 17, 15, 0}, {0x4801, 18, 16, 0}, {0x3801, 19, 17, 0}, {0x3401, 20, 18, 0},
    {0x3001, 21, 19, 0}, {0x2801, 22, 19, 0}, {0x2401, 23, 20, 0}, {0x2201, 24, 21, 0},
    {0x1C01, 25, 22, 0}, {0x1801, 26, 23, 0}, {0x1601, 27, 24, 0}, {0x1401, 28, 25, 0},
    {0x1201, 29, 26, 0}, {0x1101, 30, 27, 0}, {0x0AC1, 31, 28, 0}, {0x09C1, 32, 29, 0},
    {0x08A1, 33, 30, 0}, {0x0521, 34, 31, 0}, {0x0441, 35, 32, 0}, {0x02A1, 36, 33, 0},
    {0x0221, 37, 34, 0}, {0x0141, 38, 35, 0}, {0x0111, 39, 36, 0}, {0x0085, 40, 37, 0},
    {0x0049, 41, 38, 0}, {0x0025, 42, 39, 0}, {0x0015, 43, 40, 0}, {0x0009, 44, 41, 0},
    {0x0005, 45, 42, 0}, {0x0001, 45, 43, 0}, {0x5601, 46, 46, 0},
}};

void TArithmeticDecoder::InitDec(const TStreamReader& reader) {
  reader_ = &reader;
  pos_ = reader.Position();
  B_ = reader.ByteOrFF(pos_);
  C_ = static_cast<std::uint32_t>(B_) << 16;
  ByteIn();
  // ByteIn left CT_ at 8, or at 7 after a stuffed FF, so this 7-bit shift leaves 1 or 0 bits
  // before the next ByteIn.
  C_ <<= 7;
  CT_ -= 7;
  // RenormD keeps bit 15 of A_ set after every decision; the interval starts there.
  A_ = 0x8000;
}

void TArithmeticDecoder::ByteIn() {
  // A byte after FF carries only 7 bits (hence the shift of 9 and CT_ of 7) unless it is above
  // 0x8F. ByteOrFF gives FF past the end, so the end of the data looks like a marker.
  if (B_ == 0xFF) {
    const std::uint8_t b1 = reader_->ByteOrFF(pos_ + 1);
    if (b1 > 0x8F) {
      // A marker (or the end of the data): feed 1 bits without moving on.
      C_ += 0xFF00;
      CT_ = 8;
    } else {
      ++pos_;
      B_ = b1;
      C_ += static_cast<std::uint32_t>(B_) << 9;
      CT_ = 7;
    }
  } else {
    ++pos_;
    B_ = reader_->ByteOrFF(pos_);
    C_ += static_cast<std::uint32_t>(B_) << 8;
    CT_ = 8;
  }
}

// Doubles A_ and C_ until A_ has bit 15 set. For example, A_ = 0x2000 takes two shifts, with a
// refill whenever CT_ runs out.
void TArithmeticDecoder::RenormD() {
  do {
    if (CT_ == 0) ByteIn();
    A_ <<= 1;
    C_ <<= 1;
    --CT_;
  } while ((A_ & 0x8000) == 0);
}

int TArithmeticDecoder::Decode(std::uint8_t& entry) {
  const TMQState& state = kMQStates[entry >> 1];
  const int mps = entry & 1;
  const std::uint32_t qe = state.Qe;
  int decision;
  // For example, A_ = 0x8000 and Qe = 0x5601 leave A_ = 0x29FF. If C_'s high half is at least Qe,
  // the upper branch runs, and since 0x29FF < 0x5601 it yields the LPS.
  A_ -= qe;
  if ((C_ >> 16) < qe) {
    // Lower subinterval: the LPS unless the intervals are exchanged.
    if (A_ < qe) {
      decision = mps;
      entry = static_cast<std::uint8_t>((state.NMPS << 1) | mps);
    } else {
      decision = 1 - mps;
      entry = static_cast<std::uint8_t>((state.NLPS << 1) | (state.Switch ? 1 - mps : mps));
    }
    A_ = qe;
    RenormD();
  } else {
    // Only when A_ falls below 0x8000 does the state change and renormalisation happen; otherwise
    // the MPS is returned and the entry is left as it was.
    C_ -= qe << 16;
    if ((A_ & 0x8000) == 0) {
      if (A_ < qe) {
        decision = 1 - mps;
        entry = static_cast<std::uint8_t>((state.NLPS << 1) | (state.Switch ? 1 - mps : mps));
      } else {
        decision = mps;
        entry = static_cast<std::uint8_t>((state.NMPS << 1) | mps);
      }
      RenormD();
    } else {
      decision = mps;
    }
  }
  return decision;
}

std::optional<std::int64_t> TArithmeticDecoder::DecodeInteger(TIntegerTable table) {
  std::uint8_t* stats = integer_[static_cast<int>(table)].Entries();
  std::uint32_t prev = 1;
  auto bit = [&]() {
    ++valueDecisions_;
    const int d = Decode(stats[prev]);
    // Once prev reaches 256, only its low 8 bits are kept, with bit 8 forced on, so every index
    // stays within 256..511 of the 512-entry table.
    prev = prev < 256 ? (prev << 1) | d : (((prev << 1) | d) & 511) | 256;
    return d;
  };
  auto bits = [&](int n) {
    std::int64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 1) | bit();
    return v;
  };
  // After the sign, each 1 bit moves to a larger range: 0..3, 4..19, 20..83, 84..339, 340..4435,
  // then 4436 and up. For example, 0 then 1,0 then 0101 gives 5 + 4 = 9.
  const int sign = bit();
  std::int64_t value;
  if (!bit()) value = bits(2);
  else if (!bit()) value = bits(4) + 4;
  else if (!bit()) value = bits(6) + 20;
  else if (!bit()) value = bits(8) + 84;
  else if (!bit()) value = bits(12) + 340;
  else value = bits(32) + 4436;
  // A negative zero has no value of its own and stands for OOB.
  if (sign && value == 0) return std::nullopt;
  return sign ? -value : value;
}

std::uint32_t TArithmeticDecoder::DecodeSymbolID(int codeLength) {
  std::uint8_t* stats = iaid_.Entries();
  std::uint32_t prev = 1;
  valueDecisions_ += codeLength;
  // prev starts at 1, so its top bit records how many bits were read. For example, with length 3
  // and bits 1,0,1, prev goes 1, 3, 6, 13, and 13 − 8 = 5.
  for (int i = 0; i < codeLength; ++i) prev = (prev << 1) | static_cast<std::uint32_t>(Decode(stats[prev]));
  return prev - (std::uint32_t{1} << codeLength);
}

std::size_t TArithmeticDecoder::GenericContextCount(int templateNumber) {
  // Contexts of 16, 13, 10 and 10 bits. The mask keeps any template number inside the array.
  static constexpr std::size_t kCounts[] = {1u << 16, 1u << 13, 1u << 10, 1u << 10};
  return kCounts[templateNumber & 3];
}

std::size_t TArithmeticDecoder::RefinementContextCount(int templateNumber) {
  return templateNumber == 0 ? 1u << 13 : 1u << 10;
}

namespace {
void Prepare(TArithmeticDecoderStats& stats, std::size_t count, const TArithmeticDecoderStats* previous) {
  // Matching earlier statistics are copied so decoding continues from them; otherwise every
  // context restarts at state 0 with MPS 0.
  if (previous && previous->ContextCount() == count) stats.Assign(*previous);
  else stats.Resize(count);
}
}  // namespace

void TArithmeticDecoder::PrepareGenericContexts(int templateNumber, const TArithmeticDecoderStats* previous) {
  Prepare(generic_, GenericContextCount(templateNumber), previous);
}

void TArithmeticDecoder::PrepareRefinementContexts(int templateNumber, const TArithmeticDecoderStats* previous) {
  Prepare(refinement_, RefinementContextCount(templateNumber), previous);
}

void TArithmeticDecoder::PrepareIntegerContexts(int symbolCodeLength) {
  // 512 entries match DecodeInteger's 9-bit prev. The IAID table needs 1 << (length + 1) entries
  // for prev's leading marker bit.
  for (auto& table : integer_) table.Resize(512);
  iaid_.Resize(std::size_t{1} << (symbolCodeLength + 1));
}

}  // namespace orvane::pdf

