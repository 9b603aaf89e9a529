/*
 * Decodes MMR mode codes and white and black runs by looking up the next 13 bits in tables indexed
 * by those bits. Each table is built once, on first use, from code strings; each run table holds
 * one colour's codes plus the shared extended make-up codes. The decoder never moves the reader:
 * Reset records the reader's byte position and Peek reads bytes from there by a bit offset. Each
 * code found advances bitPos_ by its length, and BytesTaken turns that offset back into bytes.
 */
#include "pdflib/codecs/jbig2/MMRDecoder.h"

#include <array>
#include <cstring>
#include <vector>

#include "pdflib/codecs/ccitt/FaxRunCodes.h"

namespace orvane::pdf {

namespace {

constexpr TMMRCode kModes[] = {
    {"0001", kMMRPass},    {"001", kMMRHorizontal}, {"1", kMMRV0},
    {"011", kMMRVR1},      {"000011", kMMRVR2},     {"0000011", kMMRVR3},
    {"010", kMMRVL1},      {"000010", kMMRVL2},     {"0000010", kMMRVL3},
    {"0000001", kMMRExtension}, {"000000000001", kMMREndOfLine},
};

// Every code put into a TLookup must be at most this many bits long.
constexpr int kLookupBits = 13;

// Lookup by the next 13 bits: value and code length, length 0 for no code.
struct TLookup {
  std::array<std::int16_t, 1 << kLookupBits> value{};
  std::array<std::uint8_t, 1 << kLookupBits> length{};
  explicit TLookup(std::span<const TMMRCode> codes) {
    for (const TMMRCode& c : codes) {
      const int len = static_cast<int>(std::strlen(c.Bits));
      std::uint32_t bits = 0;
      for (int i = 0; i < len; ++i) bits = (bits << 1) | static_cast<std::uint32_t>(c.Bits[i] - '0');
      // A code fills every key that starts with its bits. Mode "1" (len 1) fills keys 4096..8191,
      // and "001" fills the 1024 keys from 1024. A prefix-free set of codes never writes a key
      // twice.
      const std::uint32_t first = bits << (kLookupBits - len);
      for (std::uint32_t i = 0; i < (1u << (kLookupBits - len)); ++i) {
        value[first + i] = static_cast<std::int16_t>(c.Value);
        length[first + i] = static_cast<std::uint8_t>(len);
      }
    }
  }
};

// A colour's run codes followed by the extended make-up codes both colours share.
std::vector<TMMRCode> RunCodes(std::span<const TFaxRunCode> colour) {
  std::vector<TMMRCode> codes;
  for (const auto part : {colour, FaxExtendedMakeUpCodes()})
    for (const TFaxRunCode& code : part) codes.push_back({code.Bits, code.Run});
  return codes;
}

// Function-local statics are built on first call, and the language makes that initialisation run
// once even across threads.
const std::vector<TMMRCode>& WhiteCodes() { static const std::vector<TMMRCode> c = RunCodes(FaxWhiteRunCodes()); return c; }
const std::vector<TMMRCode>& BlackCodes() { static const std::vector<TMMRCode> c = RunCodes(FaxBlackRunCodes()); return c; }

const TLookup& WhiteLookup() { static const TLookup t(WhiteCodes()); return t; }
const TLookup& BlackLookup() { static const TLookup t(BlackCodes()); return t; }
const TLookup& ModeLookup() { static const TLookup t(kModes); return t; }

}  // namespace

std::span<const TMMRCode> MMRWhiteCodes() { return WhiteCodes(); }
std::span<const TMMRCode> MMRBlackCodes() { return BlackCodes(); }
std::span<const TMMRCode> MMRModeCodes() { return kModes; }

void TMMRDecoder::Reset(const TStreamReader& reader) {
  reader_ = &reader;
  start_ = reader.Position();
  bitPos_ = 0;
}

std::uint32_t TMMRDecoder::Peek(int n) const {
  // Bits past the end of the data read as 0, which is no valid code start for a run of
  // any length: decoding ends there as for broken data.
  std::uint32_t v = 0;
  // The three bytes give 24 bits, and shift (at most 7) plus n (at most 13) never exceeds them.
  // With bitPos_ 10 and n 13, reading starts at byte 1 with shift 2, and the result is window bits
  // 2..14.
  std::size_t byte = start_ + bitPos_ / 8;
  const int shift = static_cast<int>(bitPos_ % 8);
  std::uint32_t window = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t at = byte + static_cast<std::size_t>(i);
    window = (window << 8) | (at < reader_->Size() ? static_cast<std::uint8_t>(reader_->Data()[at]) : 0u);
  }
  v = (window << shift) >> (24 - n);
  return v & ((1u << n) - 1);
}

int TMMRDecoder::Get2DCode() {
  const TLookup& t = ModeLookup();
  const std::uint32_t key = Peek(kLookupBits);
  // Length 0 means no code starts here; -1 is returned without moving.
  if (t.length[key] == 0) return -1;
  bitPos_ += t.length[key];
  return t.value[key];
}

std::int64_t TMMRDecoder::GetRun(bool white) {
  const TLookup& t = white ? WhiteLookup() : BlackLookup();
  std::int64_t total = 0;
  for (;;) {
    // Once the next byte lies past the data, -1 is returned rather than decoding zero bits.
    if (start_ + bitPos_ / 8 >= reader_->Size()) return -1;
    const std::uint32_t key = Peek(kLookupBits);
    if (t.length[key] == 0) return -1;
    bitPos_ += t.length[key];
    total += t.value[key];
    // Values below 64 end a run; larger ones are make-up parts that are summed. A make-up 128
    // followed by a terminating 5 gives 133.
    if (t.value[key] < 64) return total;
  }
}

bool TMMRDecoder::ReadEndOfBlock() {
  // Two end-of-line codes: 000000000001 000000000001.
  if (Peek(12) != 1) return false;
  bitPos_ += 12;
  if (Peek(12) != 1) {
    bitPos_ -= 12;
    return false;
  }
  bitPos_ += 12;
  return true;
}

}  // namespace orvane::pdf
