// The MQ arithmetic decoder of JBIG2 with its context tables and the integer and symbol-ID
// procedures built on it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "pdflib/codecs/jbig2/StreamReader.h"

namespace orvane::pdf {

// One row of the probability estimation table: LPS probability, next state after an MPS or
// an LPS, and whether an LPS swaps the sense of MPS.
struct TMQState {
  std::uint16_t Qe;
  std::uint8_t NMPS;
  std::uint8_t NLPS;
  std::uint8_t Switch;
};
extern const std::array<TMQState, 47> kMQStates;

// A context table: per context, state index x 2 + MPS.
class TArithmeticDecoderStats {
 public:
  explicit TArithmeticDecoderStats(std::size_t count = 0) : entries_(count, 0) {}
  std::size_t ContextCount() const { return entries_.size(); }
  void Reset() { std::fill(entries_.begin(), entries_.end(), 0); }
  std::uint8_t* Entries() { return entries_.data(); }
  const std::vector<std::uint8_t>& Values() const { return entries_; }
  void Assign(const TArithmeticDecoderStats& other) { entries_ = other.entries_; }
  void Resize(std::size_t count) { entries_.assign(count, 0); }

 private:
  std::vector<std::uint8_t> entries_;
};

// The thirteen integer-decoding tables, in the order the decoder keeps them.
enum class TIntegerTable { IADH, IADW, IAEX, IAAI, IADT, IAIT, IAFS, IADS, IARDX, IARDY, IARDW, IARDH, IARI };

class TArithmeticDecoder {
 public:
  // Starts decoding at the reader's current byte position; bytes are then taken from the
  // reader's data directly, FF past its end (the marker rule ends the code there).
  void InitDec(const TStreamReader& reader);
  int DecodeDecision(TArithmeticDecoderStats& stats, std::uint32_t context) {
    return Decode(stats.Entries()[context]);
  }
  // A value, or none for OOB. Values need 64 bits: the largest range adds 32 bits to 4436.
  std::optional<std::int64_t> DecodeInteger(TIntegerTable table);
  std::uint32_t DecodeSymbolID(int codeLength);
  // Decisions taken by DecodeInteger and DecodeSymbolID since the last call. Regions charge
  // the pixels they decode themselves; these are the decisions that only count, size or
  // place things, which a few bytes of data can repeat millions of times.
  std::int64_t TakeValueDecisions() { return std::exchange(valueDecisions_, 0); }

  void PrepareGenericContexts(int templateNumber, const TArithmeticDecoderStats* previous);
  void PrepareRefinementContexts(int templateNumber, const TArithmeticDecoderStats* previous);
  void PrepareIntegerContexts(int symbolCodeLength);

  TArithmeticDecoderStats& GenericStats() { return generic_; }
  TArithmeticDecoderStats& RefinementStats() { return refinement_; }
  // Bytes taken so far from the start given to InitDec.
  std::size_t BytePosition() const { return pos_; }

  static std::size_t GenericContextCount(int templateNumber);
  static std::size_t RefinementContextCount(int templateNumber);

 private:
  int Decode(std::uint8_t& entry);
  void ByteIn();
  void RenormD();

  const TStreamReader* reader_ = nullptr;
  std::size_t pos_ = 0;
  std::uint32_t A_ = 0, C_ = 0;
  int CT_ = 0;
  std::uint8_t B_ = 0;
  TArithmeticDecoderStats generic_, refinement_;
  std::array<TArithmeticDecoderStats, 13> integer_;
  TArithmeticDecoderStats iaid_;
  std::int64_t valueDecisions_ = 0;
};

}  // namespace orvane::pdf
