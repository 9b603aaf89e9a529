/*
 * Checks the Unicode conversion routines and PDF text strings. UTF-8 is decoded to UTF-16 with an
 * error mode, a byte-order-mark mode and a target format (UTF-16 LE, UTF-16 BE or UCS-2) chosen on
 * each call. UTF-16 is converted back to UTF-8 or to another UTF-16 format. The PDFDocEncoding
 * table is checked both ways. Text strings are encoded in PDFDocEncoding when every character has
 * a code, and otherwise as UTF-16BE behind an FE FF mark.
 */
#include <gtest/gtest.h>

#include <string>

#include "pdflib/encoding/PDFTextString.h"
#include "pdflib/encoding/UnicodeConversion.h"

using namespace orvane::pdf;

namespace {

// Each int is narrowed to char, so bytes above 0x7F can be written as plain numbers.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

// The expected counts of U+FFFD differ from case to case: C3 41 yields one, swallowing the A,
// while F5 41 yields one and keeps the A.
TEST(Utf8Decoding, WellFormedAndBrokenSequences) {
  const struct {
    std::string bytes;
    std::u16string wide;
  } cases[] = {
      {Bytes({0xC3, 0x41}), u"\uFFFD"},                    // the 'A' is consumed with the error
      {Bytes({0xC3, 0xA8}), u"\u00E8"},
      {Bytes({0xC0, 0x80}), u"\uFFFD\uFFFD"},              // overlong: two bad lead bytes
      {Bytes({0xE2, 0x82}), u"\uFFFD\uFFFD"},              // cut short, then a lone continuation
      {Bytes({0xEF, 0xBB, 0xBF, 0x41}), u"A"},             // the leading mark is dropped
      {Bytes({0x41, 0xEF, 0xBB, 0xBF}), u"A\uFEFF"},       // only a leading one
      {Bytes({0xE2, 0x82, 0xAC}), u"\u20AC"},
      {Bytes({0xE0, 0x9F, 0x80}), u"\uFFFD\uFFFD"},        // E0 needs A0..BF
      {Bytes({0xED, 0xA0, 0x80}), u"\uFFFD\uFFFD"},        // no surrogates
      {Bytes({0xF0, 0x9F, 0x98, 0x80}), u"\U0001F600"},
      {Bytes({0xF4, 0x90, 0x80, 0x80}), u"\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {Bytes({0xF5, 0x41}), u"\uFFFDA"},
      {Bytes({0xEF, 0xBF, 0xBF}), u"\uFFFD"},              // U+FFFF is a noncharacter
      {Bytes({0xEF, 0xB7, 0x90}), u"\uFFFD"},              // U+FDD0 too
      {Bytes({0x80}), u"\uFFFD"},
      {"", u""},
  };
  for (const auto& c : cases) {
    // The result is UTF-16, so U+1F600 is expected as a surrogate pair in got.
    std::u16string got = DecodeUtf8(c.bytes);
    EXPECT_EQ(got, c.wide) << testing::PrintToString(c.bytes);
  }
}

TEST(Utf8Decoding, ErrorModes) {
  const std::string bad = Bytes({0x41, 0xFF, 0x42});
  // out is reused, and each call's result holds no leftovers from the one before.
  WideString out;
  EXPECT_FALSE(Utf8ToUtf16(bad, out, kErrorStopEmpty, kMarkKeep, kUtf16LE));
  EXPECT_EQ(out, u"");
  EXPECT_FALSE(Utf8ToUtf16(bad, out, kErrorStopEmpty, kMarkWrite, kUtf16LE));
  EXPECT_EQ(out, u"\uFEFF");  // only the mark stays
  EXPECT_FALSE(Utf8ToUtf16(bad, out, kErrorStopKeep, kMarkKeep, kUtf16LE));
  EXPECT_EQ(out, u"A");
  EXPECT_TRUE(Utf8ToUtf16(bad, out, kErrorSkip, kMarkKeep, kUtf16LE));
  EXPECT_EQ(out, u"AB");
  EXPECT_TRUE(Utf8ToUtf16(bad, out, kErrorReplace, kMarkKeep, kUtf16LE));
  EXPECT_EQ(out, u"A\uFFFDB");
  // An error mode outside the named ones keeps the bad byte's value as a code unit, so 0xFF
  // becomes U+00FF.
  EXPECT_TRUE(Utf8ToUtf16(bad, out, 7, kMarkKeep, kUtf16LE));
  EXPECT_EQ(out, u"A\u00FFB");  // the bad value kept
  // Target 0 is not a known format: the call fails and leaves out empty even for valid input.
  EXPECT_FALSE(Utf8ToUtf16("A", out, kErrorReplace, kMarkKeep, 0));
  EXPECT_EQ(out, u"");
}

TEST(Utf8Decoding, TargetsAndMarks) {
  WideString out;
  // A BE target stores byte-swapped units in the char16_t string, so the mark U+FEFF appears as
  // 0xFFFE and 'A' (0x0041) as 0x4100.
  EXPECT_TRUE(Utf8ToUtf16(Bytes({0x41}), out, kErrorReplace, kMarkWrite, kUtf16BE));
  EXPECT_EQ(out, (std::u16string{char16_t(0xFFFE), char16_t(0x4100)}));  // byte-swapped units
  EXPECT_TRUE(Utf8ToUtf16(Bytes({0xF0, 0x9F, 0x98, 0x80}), out, kErrorReplace, kMarkKeep, kUcs2LE));
  EXPECT_EQ(out, u"\uFFFD");  // UCS-2 cannot hold it
  // With kMarkKeep, a leading mark from the input stays in the output, whereas DecodeUtf8 drops
  // it.
  EXPECT_TRUE(Utf8ToUtf16(Bytes({0xEF, 0xBB, 0xBF, 0x41}), out, kErrorReplace, kMarkKeep, kUtf16LE));
  EXPECT_EQ(out, u"\uFEFFA");
}

TEST(Utf16, DecodeUtf8OrUtf16BE) {
  // An FE FF prefix selects UTF-16BE; any other input is read as UTF-8. The pair D8 3D DE 00 joins
  // into U+1F600.
  EXPECT_EQ(DecodeUtf8OrUtf16BE(Bytes({0xFE, 0xFF, 0x00, 0x41, 0xD8, 0x3D, 0xDE, 0x00})), u"A\U0001F600");
  // The odd trailing byte after the mark still yields one unit, here U+0000.
  EXPECT_EQ(DecodeUtf8OrUtf16BE(Bytes({0xFE, 0xFF, 0x00})), std::u16string(1, u'\0'));
  EXPECT_EQ(DecodeUtf8OrUtf16BE(Bytes({0xFE, 0xFF, 0xDC, 0x00, 0x00, 0x42})), u"\uFFFDB");
  // An unpaired high surrogate takes the next unit (0042) with it, so only C follows the U+FFFD.
  EXPECT_EQ(DecodeUtf8OrUtf16BE(Bytes({0xFE, 0xFF, 0xD8, 0x00, 0x00, 0x42, 0x00, 0x43})), u"\uFFFDC");
  EXPECT_EQ(DecodeUtf8OrUtf16BE(Bytes({0xC3, 0xA8})), u"\u00E8");
}

TEST(Utf16, WideToUtf8) {
  EXPECT_EQ(WideToUtf8(u"\u20AC"), Bytes({0xE2, 0x82, 0xAC}));
  // A lone surrogate is written as the UTF-8 bytes of U+FFFD, and a leading U+FEFF is dropped.
  EXPECT_EQ(WideToUtf8(std::u16string(1, char16_t(0xD800))), Bytes({0xEF, 0xBF, 0xBD}));
  EXPECT_EQ(WideToUtf8(u"\uFEFFA"), "A");
  EXPECT_EQ(WideToUtf8(u"\U0001F600"), Bytes({0xF0, 0x9F, 0x98, 0x80}));
  std::u16string wrapped{char16_t(0xE702), char16_t(0xF800), u'h', u'i', u'x'};
  // With the units E702 and F800 in front, neither is written, and only two of the three following
  // letters are kept.
  EXPECT_EQ(WideToUtf8(wrapped), "hi");
  std::string out;
  // Unlike Utf8ToUtf16, the format argument comes before the error mode here. kMarkWrite prefixes
  // EF BB BF.
  EXPECT_TRUE(Utf16ToUtf8(u"A", out, kUtf16LE, kErrorReplace, kMarkWrite));
  EXPECT_EQ(out, Bytes({0xEF, 0xBB, 0xBF, 0x41}));
  EXPECT_FALSE(Utf16ToUtf8(std::u16string{u'A', char16_t(0xDC00)}, out, kUtf16LE, kErrorStopKeep, kMarkKeep));
  EXPECT_EQ(out, "A");
}

TEST(Utf16, ConversionBetweenFormats) {
  WideString out;
  // The arguments are the input, out, the source format, the error mode, the mark mode and the
  // target format.
  EXPECT_TRUE(Utf16ToUtf16(u"\U0001F600", out, kUtf16LE, kErrorReplace, kMarkKeep, kUcs2LE));
  EXPECT_EQ(out, u"\uFFFD");
  EXPECT_TRUE(Utf16ToUtf16(std::u16string{char16_t(0xD83D), char16_t(0xDE00)}, out, kUcs2LE, kErrorSkip, kMarkKeep,
                           kUtf16LE));
  // Read as UCS-2, each surrogate unit is an error on its own, and kErrorSkip drops both.
  EXPECT_EQ(out, u"");  // UCS-2 has no surrogate pairs
  EXPECT_TRUE(Utf16ToUtf16(std::u16string{char16_t(0x4100)}, out, kUtf16BE, kErrorReplace, kMarkKeep, kUtf16LE));
  EXPECT_EQ(out, u"A");
}

TEST(PdfDocEncoding, SpotValues) {
  // Codes without a character (0x7F, 0x9F, 0xAD) give U+FFFD.
  const auto& table = PDFDocEncodingTable();
  EXPECT_EQ(table[0x41], u'A');
  EXPECT_EQ(table[0x16], char16_t(0x0017));
  EXPECT_EQ(table[0x18], char16_t(0x02D8));
  EXPECT_EQ(table[0x1F], char16_t(0x02DC));
  EXPECT_EQ(table[0x7F], char16_t(0xFFFD));
  EXPECT_EQ(table[0x80], char16_t(0x2022));
  EXPECT_EQ(table[0x8D], char16_t(0x201C));
  EXPECT_EQ(table[0x92], char16_t(0x2122));
  EXPECT_EQ(table[0x9E], char16_t(0x017E));
  EXPECT_EQ(table[0x9F], char16_t(0xFFFD));
  EXPECT_EQ(table[0xA0], char16_t(0x20AC));
  EXPECT_EQ(table[0xAD], char16_t(0xFFFD));
  EXPECT_EQ(table[0xE9], char16_t(0x00E9));

  EXPECT_EQ(PDFDocCodeOf(0x2022), 0x80);
  // table[0x16] gives U+0017, yet U+0016 has no code and U+0017 maps back to 0x17, so PDFDocCodeOf
  // is not a plain inverse of the table. -1 means no code.
  EXPECT_EQ(PDFDocCodeOf(0x0016), -1);
  EXPECT_EQ(PDFDocCodeOf(0x0017), 0x17);
  EXPECT_EQ(PDFDocCodeOf(0x0141), 0x95);
  EXPECT_EQ(PDFDocCodeOf(0x00A0), -1);
  EXPECT_EQ(PDFDocCodeOf(0x03B1), -1);
}

TEST(PdfTextStrings, EncodeAndDecode) {
  // The second argument true forces UTF-16BE even for ASCII, although an empty string still
  // encodes as empty. Otherwise a single character without a PDFDocEncoding code, such as U+03B1,
  // switches the whole string to UTF-16BE.
  EXPECT_EQ(EncodePDFTextString(u"\u20AC", false), Bytes({0xA0}));
  EXPECT_EQ(EncodePDFTextString(u"\u03B1", false), Bytes({0xFE, 0xFF, 0x03, 0xB1}));
  EXPECT_EQ(EncodePDFTextString(u"A", true), Bytes({0xFE, 0xFF, 0x00, 0x41}));
  EXPECT_EQ(EncodePDFTextString(u"Caf\u00E9 \u2022", false), Bytes({'C', 'a', 'f', 0xE9, ' ', 0x80}));
  EXPECT_EQ(EncodePDFTextString(u"", true), "");
  EXPECT_EQ(EncodePDFTextString(u"\U0001F600", false), Bytes({0xFE, 0xFF, 0xD8, 0x3D, 0xDE, 0x00}));

  // Without an FE FF prefix, each byte goes through the PDFDocEncoding table.
  EXPECT_EQ(DecodePDFTextString(Bytes({0x80, 0x41})), u"\u2022A");
  EXPECT_EQ(DecodePDFTextString(Bytes({0x7F})), u"\uFFFD");
  EXPECT_EQ(DecodePDFTextString(Bytes({0xFE, 0xFF, 0x03, 0xB1})), u"\u03B1");
  for (const std::u16string& text : {std::u16string(u"plain"), std::u16string(u"\u0141\u00F3d\u017A"),
                                     std::u16string(u"\u4E2D\u6587"), std::u16string(u"\U0001F600!")})
    EXPECT_EQ(DecodePDFTextString(EncodePDFTextString(text, false)), text);
}

}  // namespace
