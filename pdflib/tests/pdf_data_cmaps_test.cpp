/*
 * Tests the CMap support in four parts: the predefined RKSJ and Japan1 maps loaded from embedded
 * resources, SplitCharCodes, CIDCodeToUnicode and the binary TOndaraCMap reader. The hand-built
 * data follow the layout the reader expects. A little-endian 32-bit section count comes first.
 * Each section then gives a code length in bytes, a value width in bytes, an entry count, the
 * codes as differences each of code-length bytes, and then the values. Damaged data must load the
 * sound sections that come before the damage.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "pdflib/base/ByteStream.h"
#include "pdflib/data/EmbeddedResources.h"
#include "pdflib/encoding/PredefinedCMaps.h"

using namespace orvane::pdf;

namespace {

// Each int becomes one byte; values above 255 would be cut to their low byte.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

// Writes v as four little-endian bytes, the order the reader takes counts and widths in.
std::string U32(std::uint32_t v) {
  return Bytes({static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF),
                static_cast<int>(v >> 24)});
}

// Returns the first section with that code length, or nullptr when none has it.
const TOndaraCMapSection* SectionOfLength(const TOndaraCMap& map, std::uint32_t length) {
  for (const auto& s : map.Sections)
    if (s->CodeLength == length) return s.get();
  return nullptr;
}

TEST(RKSJMaps, HoldThePublishedCodes) {
  const struct {
    int number;
    std::uint16_t cidOfA;  // proportional and half-width Latin lie in different CID ranges
  } maps[] = {{kResource90mspRKSJ, 34}, {kResource90msRKSJ, 264}};
  for (const auto& m : maps) {
    SCOPED_TRACE(m.number);
    auto map = LoadResourceCMap(m.number);
    ASSERT_EQ(map->Sections.size(), 2u);
    const TOndaraCMapSection* one = SectionOfLength(*map, 1);
    const TOndaraCMapSection* two = SectionOfLength(*map, 2);
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->Codes.size(), 159u);
    EXPECT_EQ(two->Codes.size(), 7724u);
    EXPECT_EQ(one->Codes.front(), 0x20u);
    EXPECT_EQ(one->Codes.back(), 0xDFu);
    EXPECT_EQ(two->Codes.front(), 0x8140u);
    EXPECT_EQ(two->Codes.back(), 0xFC4Bu);
    EXPECT_EQ(one->ValueWidth, 2u);
    EXPECT_EQ(map->LookupValue(1, 0x41), m.cidOfA);
    EXPECT_EQ(map->LookupValue(0, 0x82A0), 843);    // hiragana a
    // A first argument of 2 asks only for two-byte codes, so the one-byte code 0x41 finds nothing.
    EXPECT_EQ(map->LookupValue(2, 0x41), 0);        // not a two-byte code
    EXPECT_FALSE(map->HasCode(1, 0x80));
  }
}

TEST(Japan1Map, SectionsByValueWidth) {
  auto map = LoadResourceCMap(kResourceJapan1Unicode);
  std::set<std::uint32_t> widths;
  for (const auto& s : map->Sections) {
    EXPECT_EQ(s->CodeLength, 2u);
    EXPECT_TRUE(widths.insert(s->ValueWidth).second) << "one section per width";
    // Values are stored ValueWidth bytes per code, so a width of 2 holds one UTF-16 unit and 16
    // holds eight.
    EXPECT_EQ(s->Values.size(), s->Codes.size() * s->ValueWidth);
    ASSERT_FALSE(s->Codes.empty());
    EXPECT_EQ(s->CodeText(s->Codes.front()).size(), s->ValueWidth / 2);
  }
  EXPECT_EQ(widths, (std::set<std::uint32_t>{2, 4, 6, 8, 10, 12, 14, 16}));
  EXPECT_EQ(map->LookupText(2, 264), u"A");
  EXPECT_EQ(map->LookupText(2, 34), u"A");
  EXPECT_EQ(map->LookupText(2, 843), u"\u3042");
  // CIDs are held as two-byte codes, so asking for length 1 finds nothing.
  EXPECT_EQ(map->LookupText(1, 264), u"");  // no one-byte sections
  EXPECT_EQ(map->LookupText(2, 0xFFFF), u"");
}

TEST(SplitCharCodes, Cases) {
  const struct {
    const char* cmap;
    std::string bytes;
    bool known;
    std::vector<std::uint16_t> codes;
  } cases[] = {
      {"Identity-H", Bytes({0x30, 0x42, 0x30, 0x44, 0x31}), true, {0x3042, 0x3044}},
      {"Identity-V", Bytes({0x00, 0x01}), true, {0x0001}},
      {"90ms-RKSJ-H", Bytes({0x41, 0x82, 0xA0, 0x42}), true, {0x41, 0x82A0, 0x42}},
      {"90msp-RKSJ-H", Bytes({0x82, 0xA0, 0xB1}), true, {0x82A0, 0xB1}},
      // An unmapped pair is dropped and the next code is tried as one byte again.
      {"90ms-RKSJ-H", Bytes({0x81, 0x20, 0x41, 0x42}), true, {0x41, 0x42}},
      {"90ms-RKSJ-H", Bytes({0x81, 0x20, 0x82, 0xA0, 0x41}), true, {0x82A0, 0x41}},
      {"90ms-RKSJ-H", Bytes({0x41, 0x82}), true, {0x41}},  // a lone lead byte at the end
      {"90ms-RKSJ-H", "", true, {}},
      {"UniJIS-UCS2-H", Bytes({0x41}), false, {}},
  };
  for (const auto& c : cases) {
    // The list starts with one stale code and must come back holding exactly the expected codes.
    TOndaraCodeList codes{0xFFFF};  // stale content must go
    // Identity maps take two bytes per code and drop an odd last byte. RKSJ maps take a lead byte
    // together with the next byte as one pair. An unknown CMap gives false and an empty list.
    EXPECT_EQ(SplitCharCodes(c.cmap, "Adobe-Japan1-6", c.bytes, codes), c.known) << c.cmap;
    EXPECT_EQ(codes, c.codes) << c.cmap << " " << testing::PrintToString(c.bytes);
  }
}

TEST(CIDCodeToUnicode, Cases) {
  const struct {
    const char* cmap;
    const char* ordering;
    std::uint32_t code;
    std::u16string text;
  } cases[] = {
      {"Identity-H", "Adobe-Identity-0", 0x4E00, u"\u4E00"},
      {"Identity-H", "Adobe-Japan1-6", 264, u"A"},
      {"Identity-V", "Adobe-Japan1-6", 0xFFFF, u""},  // no section holds that CID
      {"90ms-RKSJ-H", "Adobe-Japan1-6", 0x41, u"A"},
      {"90msp-RKSJ-H", "Adobe-Japan1-2", 0x82A0, u"\u3042"},
      {"90ms-RKSJ-H", "Adobe-GB1-5", 0x41, u""},
      {"GBK-EUC-H", "Adobe-Japan1-6", 0x41, u""},
  };
  // RKSJ codes map to text only with a Japan1 ordering, whether supplement 2 or 6. Identity-H with
  // Adobe-Identity-0 reads the code itself as the text, while with Japan1 it reads the code as a
  // CID.
  for (const auto& c : cases)
    EXPECT_EQ(CIDCodeToUnicode(c.cmap, c.ordering, c.code), c.text) << c.cmap << " " << c.ordering << " " << c.code;
}

TEST(BinaryCMap, ReadsHandBuiltSections) {
  // One section of three two-byte codes with two-unit values.
  std::string data = U32(1) + U32(2) + U32(4) + U32(3) + Bytes({0x10, 0x00, 0x05, 0x00, 0x00, 0x01}) +
                     Bytes({0x00, 0x41, 0x00, 0x42, 0x30, 0x42, 0x00, 0x00, 0xD8, 0x3D, 0xDE, 0x00});
  MemoryStream stream(data);
  TOndaraCMap map;
  map.LoadFromStream(stream);
  ASSERT_EQ(map.Sections.size(), 1u);
  EXPECT_EQ(map.Sections[0]->Codes, (std::vector<std::uint32_t>{0x10, 0x15, 0x115}));
  EXPECT_EQ(map.LookupText(2, 0x10), u"AB");
  EXPECT_EQ(map.LookupText(2, 0x15), std::u16string(u"\u3042\0", 2));
  EXPECT_EQ(map.LookupText(2, 0x115), u"\U0001F600");
  EXPECT_EQ(map.LookupValue(2, 0x10), 0);  // values wider than 2 have no number
  EXPECT_FALSE(map.HasCode(2, 0x11));
}

TEST(BinaryCMap, DamagedDataLoadsWhatIsSound) {
  // One section: code length 1, value width 2, one entry, code 0x41 and value 0x0012.
  const std::string good = U32(1) + U32(2) + U32(1) + Bytes({0x41, 0x00, 0x12});
  const struct {
    const char* what;
    std::string data;
    std::size_t sections;
  } cases[] = {
      {"code length 5", U32(2) + good + U32(5) + U32(2) + U32(1) + Bytes({1, 0, 0, 0, 0, 0}), 1},
      {"value width 65", U32(2) + good + U32(1) + U32(65) + U32(0), 1},
      {"65536 entries", U32(2) + good + U32(1) + U32(1) + U32(65536), 1},
      {"values cut short", U32(2) + good + U32(1) + U32(2) + U32(3) + Bytes({1, 1, 1, 0}), 1},
      {"huge section count", U32(0xFFFFFFFF) + good, 1},
      {"no count", Bytes({1, 0}), 0},
      {"empty", "", 0},
  };
  for (const auto& c : cases) {
    MemoryStream stream(c.data);
    TOndaraCMap map;
    map.LoadFromStream(stream);
    // In each damaged case reading stops at the bad section, keeping the sound one before it or
    // nothing at all.
    EXPECT_EQ(map.Sections.size(), c.sections) << c.what;
    if (c.sections) {
      EXPECT_EQ(map.LookupValue(0, 0x41), 0x12) << c.what;
    }
  }
}

TEST(BinaryCMap, CodesThatWrapAroundAreStillFound) {
  // 32-bit differences that overflow give codes out of order; look-ups must still find them.
  std::string data = U32(1) + U32(4) + U32(1) + U32(2) + U32(0xFFFFFFF0) + U32(0x20) + Bytes({7, 8});
  MemoryStream stream(data);
  TOndaraCMap map;
  map.LoadFromStream(stream);
  ASSERT_EQ(map.Sections.size(), 1u);
  EXPECT_EQ(map.LookupText(4, 0xFFFFFFF0), u"\u0007");
  EXPECT_EQ(map.LookupText(4, 0x10), u"\u0008");
}

TEST(BinaryCMap, UnknownResourceGivesAnEmptyMap) {
  EXPECT_TRUE(LoadResourceCMap(12345)->Sections.empty());
}

}  // namespace
