#pragma once
// Builds small PostScript-outline font programs for the font tests: charstrings from numbers
// and operators, Type 1 programs (binary or hexadecimal eexec, any RD/ND/NP names, lenIV) and
// compact font format programs (named or CID-keyed with font DICTs of their own).
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "pdflib/fonts/Type1Decoder.h"

namespace orvane::pdf::test {

// A charstring: numbers and operators in order. Escaped operators are 1200 + their second byte.
struct Charstring {
  std::string Bytes;
  bool Type2 = false;
  Charstring& N(double v);
  Charstring& Op(int op);
};
Charstring T1();
Charstring T2();

// Type 1 encryption with a key; the first plain bytes are random bytes the reader drops.
std::string Type1Encrypt(const std::string& plain, std::uint16_t key, std::size_t randomBytes);

struct Type1Spec {
  std::string RD = "RD", ND = "ND", NP = "NP";
  int LenIV = 4;  // -1: charstrings are not encrypted
  bool HexEexec = false;
  std::string FontMatrix = "[0.001 0 0 0.001 0 0]";
  std::string EncodingText = "StandardEncoding";  // or an array's definition
  std::vector<std::string> Subrs;
  std::vector<std::pair<std::string, std::string>> Glyphs;  // name, plain charstring
};
// The three /FontFile parts joined, and their lengths.
struct Type1Program {
  std::string Data;
  std::int64_t Lengths[3] = {0, 0, 0};
};
Type1Program BuildType1(const Type1Spec& spec);
// A decoder that has read the program BuildType1 makes of spec, both parts parsed.
TPDFType1Decoder ReadType1(const Type1Spec& spec);

struct CFFSpec {
  // Glyph 0 first; a glyph's name is a string: standard ones by their identifier, others added.
  std::vector<std::pair<std::string, std::string>> Glyphs;  // name (or CID as text), charstring
  std::vector<std::string> LocalSubrs, GlobalSubrs;
  std::vector<double> FontMatrix;  // none when empty
  // Charset: format 0 from the names, or (format 2) one range from FirstSID over every glyph.
  int CharsetFormat = 0;
  int FirstSID = 1;
  // CID-keyed: the font DICT of each glyph range (first glyph, font DICT), format 3, and each
  // font DICT's local subroutines.
  bool CIDKeyed = false;
  std::vector<std::pair<int, int>> FDRanges;
  std::vector<std::vector<std::string>> FDLocalSubrs;
};
std::string BuildCFF(const CFFSpec& spec);

}  // namespace orvane::pdf::test
