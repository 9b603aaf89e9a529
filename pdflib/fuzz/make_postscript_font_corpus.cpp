// Writes the seed corpora of fuzz_type1 and fuzz_cff from the test fixtures: small Type 1
// programs (binary and hexadecimal eexec, both procedure namings, flex, seac, a self-calling
// subroutine) and compact font format programs (named and CID-keyed, subroutines, seac).
//   make_postscript_font_corpus <corpus folder>
#include <fstream>
#include <iostream>
#include <string>

#include "pdflib/tests/support/PostScriptFontBuilder.h"

using namespace orvane::pdf::test;

namespace {

// The type1 and cff subfolders must already exist, as nothing here creates them; bytes are written
// unchanged in binary mode.
void Write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Builds the input layout of fuzz_type1: Lengths[0] and Lengths[1] as big-endian 16-bit pairs,
// then the data. Only the low 16 bits are kept, e.g. 600 gives 0x02 0x58, and no third length is
// written because fuzz_type1 takes the rest of the data.
std::string FuzzInput(const Type1Program& p) {
  std::string out;
  for (const std::int64_t length : {p.Lengths[0], p.Lengths[1]}) {
    out.push_back(static_cast<char>((length >> 8) & 0xff));
    out.push_back(static_cast<char>(length & 0xff));
  }
  return out + p.Data;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_postscript_font_corpus <corpus folder>\n";
    return 2;
  }
  const std::string folder = argv[1];
  // This charstring is shared by all three Type 1 seeds through spec.Glyphs.
  const std::string notdef = T1().N(0).N(250).Op(13).Op(14).Bytes;
  Type1Spec spec;
  spec.Subrs = {T1().N(3).N(0).Op(1216).Op(1217).Op(1217).Op(1233).Op(11).Bytes, T1().N(0).N(1).Op(1216).Op(11).Bytes,
                T1().N(0).N(2).Op(1216).Op(11).Bytes, T1().N(3).Op(10).Op(11).Bytes};
  Charstring flex = T1().N(50).N(500).Op(13).N(10).N(0).Op(21).N(1).Op(10);
  // Seven more steps are added, with i - 3 running from -3 to 3.
  for (int i = 0; i < 7; ++i) flex.N(10).N(i - 3).Op(21).N(2).Op(10);
  flex.N(50).N(100).N(0).N(0).Op(10).Op(9).Op(14);
  spec.Glyphs = {{".notdef", notdef},
                 {"A", T1().N(10).N(600).Op(13).N(0).N(0).Op(21).N(100).Op(6).N(100).Op(7).Op(9).Op(14).Bytes},
                 {"acute", T1().N(30).N(333).Op(13).N(0).N(50).Op(5).Op(9).Op(14).Bytes},
                 {"Aacute", T1().N(10).N(600).Op(13).N(30).N(100).N(500).N(65).N(194).Op(1206).Bytes},
                 {"flex", flex.Bytes},
                 {"loop", T1().N(0).N(500).Op(13).N(3).Op(10).Op(14).Bytes}};
  // Later seeds change this same spec, so each one keeps the earlier changes.
  Write(folder + "/type1/binary", FuzzInput(BuildType1(spec)));
  // These procedure names give the second naming of the header, and the hex seed uses them.
  spec.RD = "-|";
  spec.ND = "|-";
  spec.NP = "|";
  spec.HexEexec = true;
  Write(folder + "/type1/hex", FuzzInput(BuildType1(spec)));
  // LenIV -1 with binary eexec gives the plain_charstrings seed, which still keeps the alternative
  // procedure names.
  spec.LenIV = -1;
  spec.HexEexec = false;
  Write(folder + "/type1/plain_charstrings", FuzzInput(BuildType1(spec)));

  // CFF seeds are written as BuildCFF returns them, without the length header that Type 1 seeds
  // carry.
  CFFSpec cff;
  cff.Glyphs = {{".notdef", T2().Op(14).Bytes},
                {"A", T2().N(500).N(0).N(0).Op(21).N(100).N(0).N(0).N(100).Op(5).N(-107).Op(10).Op(14).Bytes},
                {"acute", T2().N(10).N(20).Op(1).N(0).N(0).Op(19).Bytes + std::string(1, '\x80') +
                              T2().N(0).N(50).N(10).N(10).N(10).N(10).N(10).Op(1234).Op(14).Bytes},
                {"Aacute", T2().N(100).N(500).N(65).N(194).Op(14).Bytes},
                {"math", T2().N(1).N(2).N(3).N(3).N(1).Op(1230).N(0).Op(1229).Op(1210).N(4).Op(1224).N(0).Op(5).Op(14).Bytes}};
  cff.LocalSubrs = {T2().N(-107).Op(29).Op(11).Bytes};
  cff.GlobalSubrs = {T2().N(10).N(10).Op(5).Op(11).Bytes};
  // The FontMatrix scales by 0.0005, so 2000 font units map to one unit.
  cff.FontMatrix = {0.0005, 0, 0, 0.0005, 0, 0};
  Write(folder + "/cff/named", BuildCFF(cff));
  // A fresh spec with CIDKeyed set, so none of the named font's glyphs or subroutines carry over.
  CFFSpec cid;
  cid.CIDKeyed = true;
  const std::string body = T2().N(0).N(0).Op(21).N(-107).Op(10).Op(14).Bytes;
  // The three glyphs share one body and differ only in their names.
  cid.Glyphs = {{"0", body}, {"10", body}, {"20", body}};
  cid.FDRanges = {{0, 0}, {2, 1}};
  cid.FDLocalSubrs = {{T2().N(10).N(0).Op(5).Op(11).Bytes}, {T2().N(0).N(20).Op(5).Op(11).Bytes}};
  Write(folder + "/cff/cid_keyed", BuildCFF(cid));
  return 0;
}
