// Reading Type 1 and compact font format programs: eexec decryption, procedure names, lenIV,
// encodings, charsets, CID-keyed font DICTs, and damaged programs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "pdflib/fonts/Type1Decoder.h"
#include "pdflib/tests/support/PostScriptFontBuilder.h"
#include "pdflib/tests/support/RecordingCanvas.h"

using namespace orvane::pdf;
using namespace orvane::pdf::test;

namespace {

// A square 100 units wide from (sb, 0), drawn by a subroutine call.
Type1Spec SquareFont() {
  Type1Spec spec;
  spec.Subrs = {T1().N(100).Op(6).N(100).Op(7).N(-100).Op(6).Op(9).Op(11).Bytes};
  spec.Glyphs = {{".notdef", T1().N(0).N(250).Op(13).Op(14).Bytes},
                 {"A", T1().N(20).N(600).Op(13).N(0).N(0).Op(21).N(0).Op(10).Op(14).Bytes}};
  return spec;
}

std::string Drawn(TPDFType1Decoder& d, const std::string& glyph) {
  RecordingCanvas canvas;
  d.DrawGlyph(canvas, {1, 0, 0, 1, 0, 0}, glyph, 0, 0);
  return canvas.Text();
}

std::string ReadFontFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(Type1Program, ReadsEveryProcedureNamingAndEncryptionForm) {
  struct Case {
    const char* rd;
    const char* nd;
    const char* np;
    int lenIV;
    bool hex;
  } cases[] = {
      {"RD", "ND", "NP", 4, false},  {"-|", "|-", "|", 4, false}, {"RD", "ND", "NP", 4, true},
      {"-|", "|-", "|", -1, false},  {"RD", "ND", "NP", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rd) + " lenIV " + std::to_string(c.lenIV) + (c.hex ? " hex" : " binary"));
    Type1Spec spec = SquareFont();
    spec.RD = c.rd;
    spec.ND = c.nd;
    spec.NP = c.np;
    spec.LenIV = c.lenIV;
    spec.HexEexec = c.hex;
    TPDFType1Decoder d = ReadType1(spec);
    EXPECT_EQ(d.LenIV, c.lenIV);
    ASSERT_EQ(d.GlyphNames, (std::vector<std::string>{".notdef", "A"}));
    EXPECT_EQ(d.GetSubr(0), spec.Subrs[0]);
    EXPECT_EQ(d.GetCharString("A"), spec.Glyphs[1].second);
    EXPECT_EQ(Drawn(d, "A"), "M 20 0 L 120 0 L 120 100 L 20 100 Z");
  }
}

TEST(Type1Program, BuiltInEncodingAndFontMatrix) {
  Type1Spec spec = SquareFont();
  spec.EncodingText = "256 array\n0 1 255 {1 index exch /.notdef put} for\ndup 65 /A put\ndup 97 /a put\nreadonly";
  spec.FontMatrix = "[0.0005 0 0 0.0005 0 0]";
  TPDFType1Decoder d = ReadType1(spec);
  TPDFCharsetNames names;
  d.BuiltinEncoding(names);
  EXPECT_EQ(names[65], "A");
  EXPECT_EQ(names[97], "a");
  EXPECT_EQ(names[66], "");  // not put: a symbolic font has no StandardEncoding name there
  EXPECT_DOUBLE_EQ(d.GlyphScale(), 0.5);

  TPDFType1Decoder standard = ReadType1(SquareFont());
  standard.BuiltinEncoding(names);
  EXPECT_EQ(names[66], "B");
  EXPECT_EQ(names[39], "quoteright");
}

TEST(Type1Program, ByteCountPastTheSectionEndStopsReading) {
  Type1Spec spec = SquareFont();
  // The last glyph claims more bytes than the section holds.
  spec.Glyphs.push_back({"B", "x"});
  Type1Program program = BuildType1(spec);
  TPDFType1Decoder d;
  std::string plain = Type1Decrypt(program.Data.substr(static_cast<std::size_t>(program.Lengths[0]),
                                                       static_cast<std::size_t>(program.Lengths[1])),
                                   55665, 0);
  const std::size_t at = plain.rfind("/B ");
  ASSERT_NE(at, std::string::npos);
  plain.replace(at, 4, "/B 99999");
  plain.resize(at + 20);
  d.EncryptedPart = Type1Encrypt(plain.substr(4), 55665, 4);
  d.ParseEncryptedPart();
  EXPECT_EQ(d.GlyphNames, (std::vector<std::string>{".notdef", "A"}));
}

TEST(Type1Program, HsbwWidthsOfInstalledFontsEqualTheirMetrics) {
  const std::string folder = "/usr/share/fonts/type1/urw-base35/";
  for (const char* font : {"NimbusSans-Regular", "NimbusRoman-Italic", "C059-Bold"}) {
    SCOPED_TRACE(font);
    const std::string file = ReadFontFile(folder + font + ".t1");
    std::string data;
    std::int64_t lengths[3];
    ASSERT_TRUE(SplitType1File(file, data, lengths));
    TPDFType1Decoder d;
    d.LoadType1(data, lengths[0], lengths[1], lengths[2]);
    d.ParseClearText();
    d.ParseEncryptedPart();
    std::istringstream afm(ReadFontFile(folder + font + ".afm"));
    std::string line;
    int checked = 0;
    while (std::getline(afm, line)) {
      // C code ; WX width ; N name ; ...
      const std::size_t wx = line.find("; WX "), n = line.find("; N ");
      if (line.rfind("C ", 0) != 0 || wx == std::string::npos || n == std::string::npos) continue;
      const double width = std::stod(line.substr(wx + 5));
      const std::string name = line.substr(n + 4, line.find(' ', n + 4) - n - 4);
      ASSERT_TRUE(d.ConvertGlyph(name)) << name;
      ASSERT_FALSE(d.Commands.empty()) << name;
      ASSERT_EQ(d.Commands[0].Op, TCharstringCommand::Hsbw) << name;
      EXPECT_EQ(d.Commands[0].Args[1], width) << name;
      ++checked;
    }
    EXPECT_GT(checked, 300);
  }
}

TEST(CFFProgram, NamesGlyphsByCharsetAndReadsTheFontMatrix) {
  CFFSpec spec;
  spec.Glyphs = {{".notdef", T2().Op(14).Bytes}, {"A", T2().N(0).N(0).Op(21).N(10).N(0).Op(5).Op(14).Bytes},
                 {"001.000", T2().Op(14).Bytes}, {"Orvane", T2().Op(14).Bytes}};
  spec.FontMatrix = {0.0005, 0, 0, 0.0005, 0, 0};
  TPDFType1Decoder d;
  ASSERT_TRUE(d.LoadCFF(BuildCFF(spec)));
  EXPECT_EQ(d.GlyphNames, (std::vector<std::string>{".notdef", "A", "001.000", "Orvane"}));
  EXPECT_DOUBLE_EQ(d.GlyphScale(), 0.5);
  EXPECT_FALSE(d.IsCIDKeyed);
  EXPECT_EQ(Drawn(d, "A"), "M 0 0 L 5 0 Z");  // at the font matrix's half scale

  // Format 2: one range over glyphs 1..300 from string 100.
  CFFSpec ranged;
  ranged.CharsetFormat = 2;
  ranged.FirstSID = 100;
  for (int g = 0; g <= 300; ++g) ranged.Glyphs.push_back({"", T2().Op(14).Bytes});
  TPDFType1Decoder r;
  ASSERT_TRUE(r.LoadCFF(BuildCFF(ranged)));
  ASSERT_EQ(r.GlyphNames.size(), 301u);
  EXPECT_EQ(r.GlyphNames[280], "001.000");  // string 379
  EXPECT_EQ(r.GlyphNames[281], "001.001");
  EXPECT_EQ(r.GlyphNames[291], "Semibold");  // the last standard string, 390
  EXPECT_EQ(r.GlyphNames[292], "");          // 391: the font's String INDEX is empty
}

TEST(CFFProgram, CIDKeyedGlyphsUseTheirOwnFontDictSubroutines) {
  // Glyphs 0-1 use font DICT 0, glyphs 2-3 font DICT 1; local subroutine 0 (operand -107)
  // draws a different line in each.
  CFFSpec spec;
  spec.CIDKeyed = true;
  const std::string body = T2().N(0).N(0).Op(21).N(-107).Op(10).Op(14).Bytes;
  spec.Glyphs = {{"0", body}, {"10", body}, {"20", body}, {"30", body}};
  spec.FDRanges = {{0, 0}, {2, 1}};
  spec.FDLocalSubrs = {{T2().N(10).N(0).Op(5).Op(11).Bytes}, {T2().N(0).N(20).Op(5).Op(11).Bytes}};
  TPDFType1Decoder d;
  ASSERT_TRUE(d.LoadCFF(BuildCFF(spec)));
  EXPECT_TRUE(d.IsCIDKeyed);
  EXPECT_EQ(d.GlyphNames, (std::vector<std::string>{"CID:0", "CID:10", "CID:20", "CID:30"}));
  EXPECT_EQ(d.FDSelect, (std::vector<std::int32_t>{0, 0, 1, 1}));
  EXPECT_EQ(Drawn(d, "CID:10"), "M 0 0 L 10 0 Z");
  EXPECT_EQ(Drawn(d, "GID:30"), "M 0 0 L 0 20 Z");  // "GID:" falls back to the CID
  EXPECT_EQ(Drawn(d, "CID:20"), "M 0 0 L 0 20 Z");
}

TEST(CFFProgram, CIDKeyedOpenTypeFontMadeByFontTools) {
  // fontTools compiles the committed TTX text, so the program is laid out by another writer than
  // ours: FDSelect format 3 puts CIDs 0, 1 and 7 in font DICT 0 and CID 5 in font DICT 1, whose
  // local subroutine 0 draws a square and a triangle in turn. Each glyph's width comes before a
  // subroutine call, so it is only recognised at the subroutine's moveto.
  const std::filesystem::path ttx = std::filesystem::path(__FILE__).parent_path() / "fixtures" / "fonts" / "cid-keyed.ttx";
  std::string folder = (std::filesystem::temp_directory_path() / "orvane-cid-keyed-XXXXXX").string();
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  const std::string otf = folder + "/cid-keyed.otf", log = folder + "/ttx.log";
  const std::string command = "/usr/bin/python3 -m fontTools.ttx -q -o '" + otf + "' '" + ttx.string() + "' >'" + log + "' 2>&1";
  const int status = std::system(command.c_str());
  const std::string program = ReadFontFile(otf), output = ReadFontFile(log);
  std::filesystem::remove_all(folder);
  ASSERT_EQ(status, 0) << command << "\n" << output;

  TPDFType1Decoder d;
  ASSERT_TRUE(d.LoadCFF(program));
  EXPECT_TRUE(d.IsCIDKeyed);
  EXPECT_EQ(d.GlyphNames, (std::vector<std::string>{"CID:0", "CID:1", "CID:5", "CID:7"}));
  EXPECT_EQ(d.FDSelect, (std::vector<std::int32_t>{0, 0, 1, 0}));
  const std::string square = "M 100 100 L 300 100 L 300 300 L 100 300 Z";
  const std::string triangle = "M 50 0 L 350 0 L 200 400 Z";
  EXPECT_EQ(Drawn(d, "CID:1"), square);
  EXPECT_EQ(Drawn(d, "CID:5"), triangle);
  EXPECT_EQ(Drawn(d, "CID:7"), square);
}

TEST(CFFProgram, OpenTypeWrapperAndDamagedPrograms) {
  // The installed OpenType file reads like the CFF table cut out of it.
  const std::string otf = ReadFontFile("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf");
  TPDFType1Decoder wrapped;
  ASSERT_TRUE(wrapped.LoadCFF(otf));
  EXPECT_GT(wrapped.GlyphNames.size(), 300u);
  EXPECT_TRUE(wrapped.ConvertGlyph("Aacute"));
  // The "CFF " table cut out by its table-directory entry reads as a bare program.
  std::string bare;
  const auto card = [&otf](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(otf[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(otf[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(otf[at + 2])) << 8 |
           static_cast<unsigned char>(otf[at + 3]);
  };
  for (std::uint32_t t = 0, tables = card(4) >> 16; t < tables; ++t)
    if (otf.compare(12 + 16 * t, 4, "CFF ") == 0) bare = otf.substr(card(12 + 16 * t + 8), card(12 + 16 * t + 12));
  ASSERT_FALSE(bare.empty());
  TPDFType1Decoder cut;
  ASSERT_TRUE(cut.LoadCFF(bare));
  EXPECT_EQ(cut.GlyphNames, wrapped.GlyphNames);
  EXPECT_EQ(Drawn(cut, "Aacute"), Drawn(wrapped, "Aacute"));
  EXPECT_NE(Drawn(cut, "Aacute"), "");

  // An OpenType font without a "CFF " table.
  TPDFType1Decoder trueType;
  EXPECT_FALSE(trueType.LoadCFF(ReadFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf").replace(0, 4, "OTTO")));
  EXPECT_TRUE(trueType.GlyphNames.empty());

  CFFSpec spec;
  spec.Glyphs = {{".notdef", T2().Op(14).Bytes}, {"A", T2().N(0).N(0).Op(21).N(10).N(0).Op(5).Op(14).Bytes}};
  spec.LocalSubrs = {T2().Op(11).Bytes};
  const std::string good = BuildCFF(spec);
  // Every cut and every damaged byte: no crash, and nothing read past the data.
  for (std::size_t cut = 0; cut < good.size(); ++cut) {
    TPDFType1Decoder d;
    d.LoadCFF(good.substr(0, cut));
    for (const std::string& name : d.GlyphNames) Drawn(d, name);
  }
  for (std::size_t at = 0; at < good.size(); ++at) {
    for (const char value : {'\x00', '\x05', '\x7f', '\xff'}) {
      std::string bad = good;
      bad[at] = value;
      TPDFType1Decoder d;
      d.LoadCFF(bad);
      for (const std::string& name : d.GlyphNames) Drawn(d, name);
    }
  }
}
