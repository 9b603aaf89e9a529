/*
 * Tests the inline image path from tokenizing and abbreviation expansion, through
 * ParseInlineImage's key reading and search for the end of the data, to TPDFImageDecoder's
 * rendering of the parsed record into packed pixels. Each test builds the text between BI and EI,
 * parses it from a chosen position, and then checks the record fields, the position left after EI,
 * or the decoded pixels. Two helpers hand-build zlib and LZW streams so that the data bytes stay
 * visible inside the encoded stream. The Resources fixture supplies named /ColorSpace entries to
 * test lookup by resource name.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pdflib/filters/Ascii85.h"
#include "pdflib/filters/Flate.h"
#include "pdflib/image/ImageDecoder.h"
#include "pdflib/image/InlineImage.h"
#include "pdflib/objects/PDFObject.h"
#include "pdflib/objects/PDFStructure.h"
#include "pdflib/tests/support/CodecTools.h"
#include "pdflib/tests/support/DecodedImagePixels.h"

using namespace orvane::pdf;

namespace {

// Pixels are packed with red in the low byte: ICC data FF 00 00 renders as this value, while
// CalRGB data 00 00 FF renders as 0xFF0000.
constexpr std::uint32_t kInlineWhite = 0xFFFFFF;
constexpr std::uint32_t kInlineBlack = 0;
constexpr std::uint32_t kInlineRed = 0x0000FF;

// The fill colour is what a stencil mask paints: the stencil test passes red and gets red pixels
// where the mask bit is 0.
std::vector<std::uint32_t> RenderInline(TPDFImageDecoder& decoder, int width, int height, std::uint32_t fill = kInlineBlack) {
  return orvane::pdf::codec_test::DecodedImagePixels(decoder, width, height, fill);
}

// A zlib stream of one stored (uncompressed) block, so the data appear in it as they are.
std::string StoredZlib(const std::string& data) {
  std::string out("\x78\x01\x01", 3);
  // LEN is written low byte first, then NLEN, its one's complement. For 20 bytes this gives 14 00
  // EB FF.
  out += static_cast<char>(data.size() & 0xFF);
  out += static_cast<char>(data.size() >> 8);
  out += static_cast<char>(~data.size() & 0xFF);
  out += static_cast<char>((~data.size() >> 8) & 0xFF);
  out += data;
  // The trailer is the Adler-32 checksum of the uncompressed data, appended high byte first.
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : data) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  const std::uint32_t adler = b << 16 | a;
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(adler >> shift);
  return out;
}

// LZW codes of bytes that repeat nothing: clear, one literal each, end of data; 9 bits each.
std::string LiteralLZW(const std::string& bytes) {
  // 256 is the clear code and 257 is end of data. No pair is ever added, so every code fits in 9
  // bits while the decoder's table stays small, as with the short inputs used here.
  std::vector<int> codes{256};
  for (unsigned char c : bytes) codes.push_back(c);
  codes.push_back(257);
  std::string out;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (int code : codes) {
    // Only the low `bits` bits of the buffer matter, and `bits` stays under 17, so losing high
    // bits to the 32-bit shift is harmless.
    buffer = buffer << 9 | static_cast<std::uint32_t>(code);
    bits += 9;
    while (bits >= 8) {
      out += static_cast<char>(buffer >> (bits - 8));
      bits -= 8;
    }
  }
  // Pads the last partial byte with zero bits. For two bytes, 4 codes take 36 bits, which makes 4
  // full bytes plus one byte holding 4 bits.
  if (bits) out += static_cast<char>(buffer << (8 - bits));
  return out;
}

TEST(InlineImageTest, Tokens) {
  struct Case {
    std::string text;
    std::vector<std::string> tokens;
  };
  const std::vector<Case> cases = {
      {" /W 4/H\t2 ID", {"/W", "4", "/H", "2", "ID"}},
      {"(a (b) \\) c)/x", {"(a (b) \\) c)", "/x"}},
      {"<< /K -1 >>/Z", {"<< /K -1 >>", "/Z"}},
      {"<0A0B>[1 0]'", {"<0A0B>", "[", "1", "0", "]", "'"}},
      {"/A/B", {"/A", "/B"}},
  };
  for (const Case& c : cases) {
    std::size_t position = 0;
    std::vector<std::string> got;
    // An empty token marks the end. Each case must also leave the position exactly at the end of
    // the text, so trailing delimiters are consumed.
    for (std::string token = ReadInlineToken(c.text, position); !token.empty(); token = ReadInlineToken(c.text, position))
      got.push_back(token);
    EXPECT_EQ(got, c.tokens) << c.text;
    EXPECT_EQ(position, c.text.size());
  }
  // Only whole-name abbreviations expand. An unknown name such as /Gray and a string that merely
  // contains /G pass through unchanged.
  for (const auto& [abbreviation, full] : std::vector<std::pair<std::string, std::string>>{
           {"/G", "/DeviceGray"}, {"/RGB", "/DeviceRGB"}, {"/CMYK", "/DeviceCMYK"}, {"/I", "/Indexed"},
           {"/AHx", "/ASCIIHexDecode"}, {"/A85", "/ASCII85Decode"}, {"/LZW", "/LZWDecode"}, {"/Fl", "/FlateDecode"},
           {"/RL", "/RunLengthDecode"}, {"/CCF", "/CCITTFaxDecode"}, {"/DCT", "/DCTDecode"}, {"/Gray", "/Gray"},
           {"(/G)", "(/G)"}})
    EXPECT_EQ(ExpandInlineAbbreviation(abbreviation), full);
}

TEST(InlineImageTest, FindsTheEndOfTheData) {
  const std::string jpegWithEI =
      std::string("\xFF\xD8\xFF\xE0\x00\x04" "EI" "\xFF\xDA\x00\x02" " EI \xFF\x00 EI\n\xFF\xD0 EI \xFF\xD9", 30);
  // The block is stored, so the " EI " inside the data appears literally in the stream and only
  // trial inflation avoids stopping at it.
  const std::string flateWithEI = StoredZlib("ab EI cdefghijklmnop");  // 20 bytes: 4 x 5 gray
  struct Case {
    const char* name;
    std::string keys;
    std::string data;
    bool found;
  };
  const std::vector<Case> cases = {
      {"raw, size known", "/W 2 /H 1 /BPC 8 /CS /G", std::string("E\x00", 2), true},
      {"DCT marker walk", "/W 1 /H 1 /BPC 8 /CS /RGB /F /DCT", jpegWithEI, true},
      {"Flate trial inflation", "/W 4 /H 5 /BPC 8 /CS /G /F /Fl", flateWithEI, true},
      {"A85 then Flate", "/W 1 /H 1 /BPC 8 /CS /G /F [/A85 /Fl]", "ab EI cd~>", true},
      {"other filters: first EI", "/W 1 /H 1 /BPC 8 /CS /G /F /AHx", "00>", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string head = "BI " + c.keys + " ID ";
    const std::string text = head + c.data + " EI Q";
    // Parsing starts just after "BI ", so DataStart must land right after "ID ".
    std::size_t position = 3;
    TPDFInlineImage image;
    ASSERT_EQ(ParseInlineImage(text, position, image, nullptr, nullptr), c.found);
    EXPECT_EQ(image.DataStart, head.size());
    EXPECT_EQ(image.Data.substr(0, c.data.size()), c.data);
    // The data may keep the single whitespace byte before EI but nothing more.
    EXPECT_LE(image.Data.size(), c.data.size() + 1);  // at most the blank before EI
    // Position must stop right after EI, leaving the following operator unread.
    EXPECT_EQ(text.substr(position), " Q");
  }
}

TEST(InlineImageTest, ReadsTheKeys) {
  struct Case {
    std::string keys;
    TPDFInlineImage expected;
  };
  const auto image = [](int w, int h, int bpc, std::string cs, std::string filter, std::string parms, std::string decode,
                        bool mask) {
    TPDFInlineImage r;
    r.Width = w;
    r.Height = h;
    r.BitsPerComponent = bpc;
    r.ColorSpace = std::move(cs);
    r.Filter = std::move(filter);
    r.DecodeParms = std::move(parms);
    r.Decode = std::move(decode);
    r.ImageMask = mask;
    return r;
  };
  const std::vector<Case> cases = {
      {"/W 8 /H 2 /BPC 1 /CS /G", image(8, 2, 1, "/DeviceGray", "", "", "", false)},
      {"/Width 3 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Decode [1 0 1 0 1 0]",
       image(3, 1, 8, "/DeviceRGB", "", "", "[ 1 0 1 0 1 0 ]", false)},
      {"/W 4 /H 4 /IM true", image(4, 4, 0, "/DeviceGray", "", "", "", true)},
      {"/W 8 /H 1 /IM true /F /CCF /DP << /K -1 /Columns 8 >>",
       image(8, 1, 0, "/DeviceGray", "/CCITTFaxDecode", "[ << /K -1 /Columns 8 >> ]", "", true)},
      {"/W 1 /H 1 /F [/AHx /LZW] /DP [null << /EarlyChange 0 >>]",
       image(1, 1, 0, "", "[ /ASCIIHexDecode /LZWDecode ]", "[ null << /EarlyChange 0 >> ]", "", false)},
      {"/W 2 /H 1 /BPC 8 /CS [/I /RGB 1 (\\000/G\\377)]",
       image(2, 1, 8, "[ /Indexed /DeviceRGB 1 (\\000/G\\377) ]", "", "", "", false)},
      {"/W x /H 1 /Unknown /Thing /CS /CS0", image(0, 1, 0, "/CS0", "", "", "", false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const std::string text = c.keys + " ID x EI";
    std::size_t position = 0;
    TPDFInlineImage got;
    ASSERT_TRUE(ParseInlineImage(text, position, got, nullptr, nullptr));
    EXPECT_EQ(got.Width, c.expected.Width);
    EXPECT_EQ(got.Height, c.expected.Height);
    EXPECT_EQ(got.BitsPerComponent, c.expected.BitsPerComponent);
    EXPECT_EQ(got.ColorSpace, c.expected.ColorSpace);
    EXPECT_EQ(got.Filter, c.expected.Filter);
    EXPECT_EQ(got.DecodeParms, c.expected.DecodeParms);
    EXPECT_EQ(got.Decode, c.expected.Decode);
    EXPECT_EQ(got.ImageMask, c.expected.ImageMask);
  }
  // Missing ID and missing EI both fail, yet the keys read before the failure are still stored, as
  // the Width check shows.
  for (const std::string bad : {"/W 1 /H 1", "/W 1 /H 1 ID abc"}) {
    std::size_t position = 0;
    TPDFInlineImage got;
    EXPECT_FALSE(ParseInlineImage(bad, position, got, nullptr, nullptr)) << bad;
    EXPECT_EQ(got.Width, 1);
  }
}

// Resources with /ColorSpace entries, as a page would hold them.
struct Resources {
  TPDFStructure pool;
  TPDFDictionary* dict = PDFCast<TPDFDictionary>(pool.StrToObject("<< /ColorSpace << >> >>"));
  void Add(const std::string& name, TPDFObject* space) {
    PDFCast<TPDFDictionary>(dict->GetValue("ColorSpace", false))->SetValue(name, space);
  }
};

TEST(InlineImageTest, DecodesThroughTheDecoder) {
  Resources resources;
  // An ICC profile stream with /N 3, so data in CS0 are read as three components.
  TPDFStream* profile = resources.pool.NewStreamFromDict("profile", PDFCast<TPDFDictionary>(resources.pool.StrToObject("<< /N 3 >>")));
  TPDFArray* icc = resources.pool.NewArray();
  icc->Add(resources.pool.NewName("ICCBased"));
  icc->Add(profile);
  resources.Add("CS0", icc);
  resources.Add("CS1", resources.pool.StrToObject("[/Indexed /DeviceRGB 1 <FF000000FF00>]"));
  resources.Add("CS2", resources.pool.StrToObject("[/CalRGB << /WhitePoint [0.95 1 1.09] >>]"));

  struct Case {
    const char* name;
    std::string keys;
    std::string data;
    std::vector<std::uint32_t> pixels;  // 2 x 1; empty when undecoded
  };
  const std::vector<Case> cases = {
      {"gray", "/W 2 /H 1 /BPC 8 /CS /G", std::string("\x00\xFF", 2), {kInlineBlack, kInlineWhite}},
      {"ICCBased by resource name", "/W 2 /H 1 /BPC 8 /CS /CS0", std::string("\xFF\x00\x00\xFF\xFF\xFF", 6),
       {kInlineRed, kInlineWhite}},
      {"Indexed by resource name", "/W 2 /H 1 /BPC 8 /CS /CS1", std::string("\x01\x00", 2), {0x00FF00, kInlineRed}},
      {"CalRGB by resource name", "/W 2 /H 1 /BPC 8 /CS /CS2", std::string("\x00\x00\xFF\x00\x00\x00", 6),
       {0xFF0000, kInlineBlack}},
      {"literal palette holding /G", "/W 2 /H 1 /BPC 8 /CS [/I /RGB 1 (/G\\000\\000\\377\\000)]",
       std::string("\x00\x01", 2), {0x00472F, 0x00FF00}},
      {"hex palette", "/W 2 /H 1 /BPC 1 /CS [/I /G 1 <2080>]", std::string("\x40", 1), {0x202020, 0x808080}},
      {"LZW", "/W 2 /H 1 /BPC 8 /CS /G /F /LZW", LiteralLZW(std::string("\x00\xFF", 2)), {kInlineBlack, kInlineWhite}},
      {"LZWDecode", "/W 2 /H 1 /BPC 8 /CS /G /F /LZWDecode", LiteralLZW(std::string("\x00\xFF", 2)), {kInlineBlack, kInlineWhite}},
      {"Flate", "/W 2 /H 1 /BPC 8 /CS /G /F /Fl", DeflateString(std::string("\xFF\x00", 2)), {kInlineWhite, kInlineBlack}},
      {"missing resource read as RGB", "/W 2 /H 1 /BPC 8 /CS /CS9", std::string("\xFF\x00\x00\xFF\xFF\xFF", 6),
       {kInlineRed, kInlineWhite}},
      {"Separation without its space", "/W 2 /H 1 /BPC 8 /CS /Separation", std::string("\x00\x00", 2), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = c.keys + " ID " + c.data + " EI";
    std::size_t position = 0;
    TPDFInlineImage image;
    ASSERT_TRUE(ParseInlineImage(text, position, image, nullptr, resources.dict));
    TPDFImageDecoder decoder;
    decoder.LoadInlineImage(image, &resources.pool);
    EXPECT_EQ(decoder.Decoded, !c.pixels.empty());
    if (!c.pixels.empty()) EXPECT_EQ(RenderInline(decoder, 2, 1), c.pixels);
  }
  // The record keeps the name, so the lookup through the one shared helper still works.
  std::size_t position = 0;
  TPDFInlineImage image;
  ASSERT_TRUE(ParseInlineImage("/W 1 /H 1 /BPC 8 /CS /CS0 ID abc EI", position, image, nullptr, resources.dict));
  EXPECT_EQ(image.ColorSpace, "/CS0");
  // The parser resolves the name against the resources and stores the resolved object alongside
  // the name.
  EXPECT_EQ(image.ColorSpaceObject, icc);
  EXPECT_EQ(FindInlineColorSpace("/CS0", resources.dict, nullptr), icc);
  // Device names are not looked up in the resources, so the result is null.
  EXPECT_EQ(FindInlineColorSpace("/DeviceRGB", resources.dict, nullptr), nullptr);
  EXPECT_EQ(ResolveInlineColorSpace("/CS0", resources.dict, nullptr), "ICCBased");
  // CalRGB resolves to DeviceRGB. An unknown name resolves to DeviceRGB only when there are
  // resources, and to an empty string without them.
  EXPECT_EQ(ResolveInlineColorSpace("/CS2", resources.dict, nullptr), "DeviceRGB");
  EXPECT_EQ(ResolveInlineColorSpace("/CS9", resources.dict, nullptr), "DeviceRGB");
  EXPECT_EQ(ResolveInlineColorSpace("/CS9", nullptr, nullptr), "");
}

TEST(InlineImageTest, StencilsWithAndWithoutBitsPerComponent) {
  for (const std::string keys : {"/W 4 /H 1 /IM true", "/W 4 /H 1 /IM true /BPC 1"}) {
    SCOPED_TRACE(keys);
    // 0x50 gives the bits 0 1 0 1. Bit 0 paints the fill colour and bit 1 leaves white, so the
    // result is red, white, red, white whether /BPC is given or not.
    const std::string text = keys + " ID " + std::string("\x50", 1) + " EI";
    std::size_t position = 0;
    TPDFInlineImage image;
    ASSERT_TRUE(ParseInlineImage(text, position, image, nullptr, nullptr));
    TPDFImageDecoder decoder;
    decoder.LoadInlineImage(image, nullptr);
    ASSERT_TRUE(decoder.Decoded);
    EXPECT_EQ(RenderInline(decoder, 4, 1, kInlineRed), (std::vector<std::uint32_t>{kInlineRed, kInlineWhite, kInlineRed, kInlineWhite}));
  }
}

TEST(InlineImageTest, CcittParametersReachTheDecoder) {
  // 8 x 2, left half black, coded as Group 4 by the system's TIFF tools.
  orvane::pdf::codec_test::ScratchFolder folder;
  // Each row byte F0 sets the left four PBM pixels, which are black in PBM.
  const std::string pbm = folder.Write("in.pbm", orvane::pdf::codec_test::RawPbm(8, 2, std::string("\xF0\xF0", 2)));
  int status = 0;
  // The test depends on pnmtotiff being installed, and a nonzero exit status fails the test.
  orvane::pdf::codec_test::RunCommand("pnmtotiff -g4 " + pbm + " > " + folder.Path("out.tif").string() + " 2>/dev/null", &status);
  ASSERT_EQ(status, 0);
  // Only the strip bytes of the TIFF are used as the CCITT data, with no TIFF header.
  const std::string g4 = orvane::pdf::codec_test::TiffStripData(folder.Read("out.tif"));
  ASSERT_FALSE(g4.empty());
  const std::string text = "/W 8 /H 2 /BPC 1 /CS /G /F /CCF /DP << /K -1 /Columns 8 >> ID " + g4 + " EI";
  std::size_t position = 0;
  TPDFInlineImage image;
  ASSERT_TRUE(ParseInlineImage(text, position, image, nullptr, nullptr));
  TPDFImageDecoder decoder;
  decoder.LoadInlineImage(image, nullptr);
  ASSERT_TRUE(decoder.Decoded);
  std::vector<std::uint32_t> expected;
  // Columns 0 to 3 of each row are black and columns 4 to 7 are white, which confirms that /K -1
  // and /Columns 8 from /DP reached the decoder.
  for (int i = 0; i < 16; ++i) expected.push_back(i % 8 < 4 ? kInlineBlack : kInlineWhite);
  EXPECT_EQ(RenderInline(decoder, 8, 2), expected);
}

}  // namespace
