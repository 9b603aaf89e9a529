#pragma once
// The predefined CMaps the library knows (Identity-H, Identity-V, 90ms-RKSJ-H, 90msp-RKSJ-H)
// and the character collections Adobe-Japan1 and Adobe-Identity: splitting a composite font's
// string into character codes and giving the Unicode text of a code. The maps behind them are
// binary character maps read from the compressed resources.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "pdflib/base/IntegerLists.h"
#include "pdflib/base/TextRoutines.h"

namespace orvane::pdf {

class ByteStream;

// Codes of one length with values of one width. Binary layout (little-endian): code length,
// value width and entry count as 32-bit numbers; the codes as differences to the previous code
// (the first to 0), 8-bit for one-byte codes, 16-bit for two-byte codes, 32-bit otherwise;
// then entry count x value width bytes of values in code order. Values of width 2 and more are
// big-endian 16-bit units.
class TOndaraCMapSection {
 public:
  static constexpr std::uint32_t kMaxCodeLength = 4;
  static constexpr std::uint32_t kMaxValueWidth = 64;
  static constexpr std::uint32_t kMaxEntryCount = 65535;

  // Reads one section at the stream's position. A header beyond the bounds above, or a
  // stream ending inside the section, leaves the section empty and answers false.
  bool LoadFromStream(ByteStream& stream);
  bool HasCode(std::uint32_t code) const { return IndexOf(code) >= 0; }
  // The value as a number: the byte for width 1, the big-endian unit for width 2, 0 for other
  // widths and for codes not held.
  std::uint16_t CodeValue(std::uint32_t code) const;
  // The value as text: one character of the byte for width 1, else its big-endian 16-bit
  // units; empty for codes not held.
  WideString CodeText(std::uint32_t code) const;
  void Clear();

  std::vector<std::uint32_t> Codes;  // ascending
  std::vector<std::uint8_t> Values;  // entry count x value width
  std::uint32_t CodeLength = 0;
  std::uint32_t ValueWidth = 0;

 private:
  // Position of the first entry holding code; -1 when none does.
  std::ptrdiff_t IndexOf(std::uint32_t code) const;
  bool ascending_ = true;
};

class TOndaraCMap {
 public:
  // Clears, then reads the section count and the sections; reading stops at the first
  // section that does not load.
  void LoadFromStream(ByteStream& stream);
  // True when a section of that code length holds the code.
  bool HasCode(std::uint32_t codeLength, std::uint32_t code) const;
  // CodeValue from the first section of that code length (any length when 0) holding the
  // code; 0 when none does.
  std::uint16_t LookupValue(std::uint32_t codeLength, std::uint32_t code) const;
  // CodeText from the first section of that code length holding the code; empty when none.
  WideString LookupText(std::uint32_t codeLength, std::uint32_t code) const;
  void Clear() { Sections.clear(); }

  std::vector<std::unique_ptr<TOndaraCMapSection>> Sections;
};

// A new map read from a compressed resource; empty when the resource inflates to nothing.
// The caller owns it.
std::unique_ptr<TOndaraCMap> LoadResourceCMap(int resourceNumber);

// Splits a shown string of a composite font into character codes (the codes themselves, not
// CIDs). Answers false, with no codes, for a CMap name the library does not know. The
// registry-ordering text is not used. Safe to call from several threads.
bool SplitCharCodes(std::string_view cmapName, std::string_view registryOrdering, std::string_view bytes,
                    TOndaraCodeList& codes);

// The Unicode text of a character code of a composite font; empty for unknown CMaps,
// collections and codes. Safe to call from several threads.
WideString CIDCodeToUnicode(std::string_view cmapName, std::string_view registryOrdering, std::uint32_t code);

}  // namespace orvane::pdf
