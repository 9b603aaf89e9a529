#include "platform/text/Cp1252.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace orvane {
namespace {

std::string AllBytes() {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  return all;
}

TEST(Cp1252, EveryByteSurvivesUtf8AndUtf16) {
  const std::string all = AllBytes();
  const std::u16string wide = Cp1252ToUtf16(all);
  ASSERT_EQ(wide.size(), 256u);
  EXPECT_EQ(Utf16ToCp1252(wide), all);
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
  // Distinct bytes must give distinct characters, or the round trip above would be luck.
  for (int a = 0; a < 256; ++a)
    for (int b = a + 1; b < 256; ++b) ASSERT_NE(wide[a], wide[b]) << a << " " << b;
}

struct SpotValue {
  unsigned char byte;
  char16_t unicode;
  const char* utf8;
};

TEST(Cp1252, SpotValues) {
  const SpotValue cases[] = {
      {0x41, u'A', "A"},
      {0x80, 0x20AC, "\xE2\x82\xAC"},  // euro sign
      {0x81, 0x0081, "\xC2\x81"},      // undefined bytes keep their C1 control
      {0x8A, 0x0160, "\xC5\xA0"},      // S caron
      {0x8D, 0x008D, "\xC2\x8D"},
      {0x8F, 0x008F, "\xC2\x8F"},
      {0x90, 0x0090, "\xC2\x90"},
      {0x92, 0x2019, "\xE2\x80\x99"},  // right single quotation mark
      {0x9D, 0x009D, "\xC2\x9D"},
      {0x9F, 0x0178, "\xC5\xB8"},      // Y diaeresis
      {0xA0, 0x00A0, "\xC2\xA0"},
      {0xE8, 0x00E8, "\xC3\xA8"},      // e grave
      {0xFF, 0x00FF, "\xC3\xBF"},
  };
  for (const SpotValue& c : cases) {
    const std::string byte(1, static_cast<char>(c.byte));
    EXPECT_EQ(Cp1252ToUnicode(c.byte), c.unicode) << int(c.byte);
    EXPECT_EQ(Cp1252ToUtf16(byte), std::u16string(1, c.unicode)) << int(c.byte);
    EXPECT_EQ(Cp1252ToUtf8(byte), c.utf8) << int(c.byte);
    EXPECT_EQ(Utf8ToCp1252(c.utf8), byte) << int(c.byte);
    EXPECT_EQ(UnicodeToCp1252(c.unicode), static_cast<char>(c.byte)) << int(c.byte);
  }
}

TEST(Cp1252, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  EXPECT_EQ(UnicodeToCp1252(0x0080), '?');  // a C1 control the code page puts elsewhere
  EXPECT_EQ(UnicodeToCp1252(0x0100), '?');
  EXPECT_EQ(UnicodeToCp1252(0x1F600), '?');
  EXPECT_EQ(UnicodeToCp1252(0x110000), '?');
  EXPECT_EQ(Utf16ToCp1252(u"a\u0100b\u20ACc"), "a?b\x80" "c");
  EXPECT_EQ(Utf8ToCp1252("x\xC4\x80y"), "x?y");  // U+0100
}

TEST(Cp1252, Utf16SurrogatesGiveOneQuestionMarkEach) {
  const std::u16string pair = u"a\U0001F600b";  // one character in two units
  EXPECT_EQ(Utf16ToCp1252(pair), "a?b");
  const char16_t lone_high[] = {u'a', 0xD83D, u'b', 0};
  EXPECT_EQ(Utf16ToCp1252(lone_high), "a?b");
  const char16_t lone_low[] = {u'a', 0xDE00, 0xD83D, 0};  // reversed pair, high at the end
  EXPECT_EQ(Utf16ToCp1252(lone_low), "a??");
}

TEST(Cp1252, MalformedUtf8GivesOneQuestionMarkPerBrokenSequence) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string expected;
  };
  const Case cases[] = {
      {"stray continuation", "a\x80z", "a?z"},
      {"two stray continuations", "\xBF\x80", "??"},
      {"cut off at the end", "a\xE2\x82", "a?"},
      {"cut off by ASCII", "\xE2\x82z", "?z"},
      {"cut off by a new lead", "\xC3\xC3\xA8", "?\xE8"},
      {"overlong slash", "\xC0\xAF", "??"},
      {"overlong three bytes", "\xE0\x80\xAF", "???"},
      {"surrogate", "\xED\xA0\x80", "???"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "????"},
      {"byte never used", "\xFE\xFF", "??"},
      {"four-byte character", "\xF0\x9F\x98\x80!", "?!"},
      {"lead at the very end", "ok\xF0", "ok?"},
      {"embedded NUL", std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToCp1252(c.utf8), c.expected) << c.name;
}

// Garbage of every kind must decode without reading past the end (run under the sanitizers)
// and can never produce more bytes than it had.
TEST(Cp1252, RandomBytesNeverCrash) {
  std::uint32_t state = 12345;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return state >> 24;
  };
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(next() % 12, '\0');
    for (char& b : bytes) b = static_cast<char>(0x80 | next());  // mostly non-ASCII
    if (!bytes.empty() && next() % 2) bytes[next() % bytes.size()] = static_cast<char>(next());
    const std::string out = Utf8ToCp1252(bytes);
    ASSERT_LE(out.size(), bytes.size());
    ASSERT_FALSE(out.empty() && !bytes.empty());
    std::u16string wide(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < wide.size(); ++i)
      wide[i] = static_cast<char16_t>((static_cast<unsigned char>(bytes[2 * i]) << 8) |
                                      static_cast<unsigned char>(bytes[2 * i + 1]));
    ASSERT_LE(Utf16ToCp1252(wide).size(), wide.size());
  }
}

TEST(Cp1252, LettersByCase) {
  const struct {
    const char* bytes;
    bool lower, upper;
  } cases[] = {
      {"az\xE0\xE8\xE9\xEC\xF2\xF9\xDF\xFF\x9A\x9C\x9E\x83\xB5", true, false},
      {"AZ\xC0\xC8\xC9\xCC\xD2\xD9\xDE\x8A\x8C\x8E\x9F", false, true},
      // Signs beside the letters: the multiplication and division signs, ordinals, digits,
      // punctuation, the bullet and the dashes.
      {"\xD7\xF7\xAA\xBA" "09.-@[`{\x95\x96\x97\xA0", false, false},
  };
  for (const auto& c : cases) {
    for (const char* b = c.bytes; *b != '\0'; ++b) {
      EXPECT_EQ(IsCp1252Lower(*b), c.lower) << static_cast<int>(static_cast<unsigned char>(*b));
      EXPECT_EQ(IsCp1252Upper(*b), c.upper) << static_cast<int>(static_cast<unsigned char>(*b));
    }
  }
}

}  // namespace
}  // namespace orvane
