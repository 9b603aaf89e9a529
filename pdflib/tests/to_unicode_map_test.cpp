#include <gtest/gtest.h>

#include <string>

#include "pdflib/fonts/ToUnicodeMap.h"

using namespace orvane::pdf;

namespace {

std::string Program(const std::string& space, const std::string& blocks) {
  return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n1 begincodespacerange\n" + space +
         "\nendcodespacerange\n" + blocks + "\nendcmap CMapName currentdict /CMap defineresource pop end end";
}

// Every code the map covers between 0 and 0x1FFFF, as "code=text" with the text in hex units.
std::string Covered(const TPDFCMap& map) {
  std::string out;
  for (std::uint32_t code = 0; code <= 0x1FFFF; ++code) {
    WideString text;
    if (!ToUnicodeText(map, code, text)) continue;
    char head[16];
    std::snprintf(head, sizeof head, "%s%X=", out.empty() ? "" : " ", code);
    out += head;
    for (char16_t u : text) {
      char unit[8];
      std::snprintf(unit, sizeof unit, "%04X", static_cast<unsigned>(u));
      out += unit;
    }
  }
  return out;
}

}  // namespace

TEST(ToUnicodeMap, ReadsRangesAndCharacters) {
  const struct {
    const char* blocks;
    const char* want;
  } cases[] = {
      {"1 beginbfchar <41> <0061> endbfchar", "41=0061"},
      {"1 beginbfrange <41> <43> <0061> endbfrange", "41=0061 42=0062 43=0063"},
      // Only the last unit counts up: surrogate pairs and ligatures stay whole.
      {"1 beginbfrange <0041> <0043> <D835DC00> endbfrange", "41=D835DC00 42=D835DC01 43=D835DC02"},
      {"1 beginbfrange <01> <02> <00660069> endbfrange", "1=00660069 2=0066006A"},
      {"1 beginbfrange <41> <43> [<0078> <00660066> <0079>] endbfrange", "41=0078 42=00660066 43=0079"},
      {"1 beginbfrange <41> <42> [<0078>] endbfrange", "41=0078"},
      {"1 beginbfrange <41> <41> [<0078> <0079>] endbfrange", "41=0078"},
      {"1 beginbfrange <41> <41> [<FFFF>] endbfrange", ""},
      {"1 beginbfrange <41> <41> <FFFF> endbfrange", "41=FFFF"},
      // A trailing group shorter than a unit is dropped; a short string is one unit.
      {"1 beginbfchar <41> <0061006> endbfchar", "41=0061"},
      {"1 beginbfchar <41> <61> endbfchar", "41=0061"},
      {"1 beginbfchar <4 1> <00 62> endbfchar", "41=0062"},
      // Codes beyond 16 bits are left out, the rest read on.
      {"2 beginbfchar <10000> <0061> <42> <0062> endbfchar", "42=0062"},
      {"1 beginbfrange <FFFF> <10001> <0061> <41> <41> <0062> endbfrange", "41=0062"},
      // Blocks in text order, the first holding a code winning.
      {"1 beginbfchar <41> <0061> endbfchar 1 beginbfrange <40> <42> <0030> endbfrange", "40=0030 41=0061 42=0032"},
      // A block without its end keyword ends the scan; bfchar may end at endcmap.
      {"1 beginbfchar <41> <0061> endbfchar 1 beginbfrange <42> <42> <0062>", "41=0061"},
      {"1 beginbfchar <41> <0061>", "41=0061"},
      // A damaged entry ends its block, not the blocks after it.
      {"2 beginbfchar <41> <0061> <4x> <0062> endbfchar 1 beginbfchar <43> <0063> endbfchar", "41=0061 43=0063"},
      {"1 beginbfrange <41> endbfrange 1 beginbfchar <43> <0063> endbfchar", "43=0063"},
      {"1 beginbfrange <41> <42> [<0061> endbfrange 1 beginbfchar <43> <0063> endbfchar", "41=0061 43=0063"},
  };
  for (const auto& c : cases) {
    bool oneByte = true;
    const TPDFCMap map = ParseToUnicode(Program("<00> <FF>", c.blocks), oneByte);
    EXPECT_TRUE(oneByte) << c.blocks;
    EXPECT_EQ(Covered(map), c.want) << c.blocks;
  }
}

TEST(ToUnicodeMap, CodeSpaceGivesTheCodeWidthOrNothingAtAll) {
  const std::string chars = "1 beginbfchar <41> <0061> endbfchar";
  const struct {
    std::string text;
    bool oneByte;
    const char* want;
  } cases[] = {
      {Program("<00> <FF>", chars), true, "41=0061"},
      {Program("<0000> <FFFF>", chars), false, "41=0061"},
      {Program("<000> <FFF>", chars), false, "41=0061"},
      {Program("<00>", chars), false, ""},
      {"begincmap " + chars + " endcmap", false, ""},
      {"endcodespacerange <00> <FF> begincodespacerange " + chars, false, ""},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    bool oneByte = !c.oneByte;
    EXPECT_EQ(Covered(ParseToUnicode(c.text, oneByte)), c.want) << c.text;
    EXPECT_EQ(oneByte, c.oneByte) << c.text;
  }
}

TEST(ToUnicodeMap, AppliedTextsTakeTheLastRangeHoldingACode) {
  bool oneByte;
  const TPDFCMap map = ParseToUnicode(
      Program("<00> <FF>",
              "3 beginbfrange <41> <42> <0061> <42> <43> <20AC> <44> <44> <4E2D> endbfrange "
              "2 beginbfchar <FF> <00660069> <C0> <00E9> endbfchar"),
      oneByte);
  TPDFCharsetWide wide;
  TPDFCharsetDisplay display;
  wide[0x45] = u"keep";
  display[0x45] = "keep";
  ApplyToUnicodeWide(map, wide);
  ApplyToUnicodeTexts(map, display);
  const struct {
    int code;
    std::u16string wide;
    std::string display;
  } cases[] = {
      {0x41, u"a", "a"},
      {0x42, u"\u20AC", "\x80"},  // the later range wins; the euro sign is 0x80 in code page 1252
      {0x43, u"\u20AD", "?"},     // no code page 1252 character
      {0x44, u"\u4E2D", "?"},
      {0x45, u"keep", "keep"},    // not covered
      {0xC0, u"\u00E9", "\xE9"},
      {0xFF, u"fi", "fi"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wide[static_cast<std::size_t>(c.code)], c.wide) << c.code;
    EXPECT_EQ(display[static_cast<std::size_t>(c.code)], c.display) << c.code;
  }
  WideString first;
  ASSERT_TRUE(ToUnicodeText(map, 0x42, first));
  EXPECT_EQ(first, u"b");  // a single code's lookup takes the first range
}
