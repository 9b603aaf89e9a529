// The parts of the bridge that need no synthesiser: word offsets in code page 1252 text,
// the text the synthesiser gets, language ids and the speed scale.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "speech/LanguageIds.h"
#include "speech/SpeechEngine.h"
#include "speech/SpeechText.h"

namespace orvane::speech {
namespace {

struct MapperCase {
  const char* label;
  std::string text;
  std::vector<int> reports;    // the synthesiser's 1-based positions, in order
  std::vector<int> expected;   // offsets handed on (-1: report dropped)
};

class WordOffsetMapperTest : public ::testing::TestWithParam<MapperCase> {};

TEST_P(WordOffsetMapperTest, MapsReportsToWordStarts) {
  const MapperCase& c = GetParam();
  WordOffsetMapper mapper(c.text);
  std::vector<int> got;
  for (int report : c.reports) got.push_back(mapper.Map(report));
  EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WordOffsetMapperTest,
    ::testing::Values(
        MapperCase{"plain", "uno due tre", {1, 5, 9}, {0, 4, 8}},
        MapperCase{"leading blanks", "  Ciao, mondo!", {3, 9}, {2, 8}},
        // Reported at the bracket or quote in front of the word.
        MapperCase{"punctuation before", "(bello) \"fine\"", {1, 9}, {1, 9}},
        // One report per digit: the later ones land inside the same word and are dropped.
        MapperCase{"digits of a number", "123 citt\xE0", {1, 2, 3, 5}, {0, -1, -1, 4}},
        MapperCase{"accented word", "citt\xE0 \xC8 bella", {1, 7, 9}, {0, 6, 8}},
        MapperCase{"report in a word's middle", "www.x.it", {2, 5, 7}, {0, 4, 6}},
        MapperCase{"out of order", "e-mail sito", {1, 8, 3}, {0, 7, -1}},
        MapperCase{"beyond the text", "uno", {1, 4, 100}, {0, -1, -1}},
        MapperCase{"before the text", "uno due", {0, -5, 5}, {0, -1, 4}},
        MapperCase{"cp1252 letters", "\x8A" "abc \x9C" "uf \x80 5", {1, 6, 10, 11}, {0, 5, 11, -1}},
        MapperCase{"symbols only", "...", {1, 2, 2}, {0, 1, -1}},
        MapperCase{"empty text", "", {1}, {-1}}),
    [](const ::testing::TestParamInfo<MapperCase>& info) {
      std::string name;
      for (char ch : std::string(info.param.label)) name.push_back(std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_');
      return name;
    });

TEST(SpeechTextTest, KeepsOneCharacterPerByte) {
  std::string text;
  for (int b = 1; b < 256; ++b) text.push_back(static_cast<char>(b));
  const std::wstring wide = Cp1252ToSpeechText(text);
  ASSERT_EQ(wide.size(), text.size());
  EXPECT_EQ(wide[0x80 - 1], L'\u20AC');  // euro sign
  EXPECT_EQ(wide[0x93 - 1], L'\u201C');  // left double quotation mark
  EXPECT_EQ(wide[0x9F - 1], L'\u0178');  // Y with diaeresis
  EXPECT_EQ(wide[0xE0 - 1], L'\u00E0');  // a with grave
  // Controls and the undefined bytes become blanks rather than vanish.
  for (int b : {0x01, 0x09, 0x0A, 0x0D, 0x1F, 0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
    EXPECT_EQ(wide[static_cast<std::size_t>(b) - 1], L' ') << "byte " << b;
  }
}

TEST(LanguageIdsTest, GivesWindowsLanguageIds) {
  const std::pair<const char*, int> cases[] = {
      {"it", 1040},       {"en-gb", 2057},         {"en-us", 1033},   {"es", 1034},    {"fr-fr", 1036},
      {"ja", 1041},       {"ko", 1042},            {"nl", 1043},      {"pt-br", 1046}, {"ru", 1049},
      {"de", 1031},       {"en-gb-x-rp", 2057},    {"en-us-nyc", 1033}, {"EN-GB", 2057}, {"fr-be", 2060},
      {"pt", 2070},       {"vi-vn-x-south", 1066}, {"cmn-latn-pinyin", 2052},
      {"eo", 0},          {"jbo", 0},              {"", 0},           {"-", 0},        {"x-it", 0}};
  for (const auto& [tag, id] : cases) EXPECT_EQ(LanguageIdOfTag(tag), id) << tag;
}

TEST(SpeedScaleTest, CoversTheSynthesiserRangeWithNormalAtTen) {
  EXPECT_EQ(SpeechEngine::RateOfSpeed(10), espeakRATE_NORMAL);
  EXPECT_EQ(SpeechEngine::RateOfSpeed(0), espeakRATE_MINIMUM);
  EXPECT_EQ(SpeechEngine::RateOfSpeed(20), espeakRATE_MAXIMUM);
  EXPECT_EQ(SpeechEngine::RateOfSpeed(-3), espeakRATE_MINIMUM);
  EXPECT_EQ(SpeechEngine::RateOfSpeed(99), espeakRATE_MAXIMUM);
  for (int s = 1; s <= 20; ++s) EXPECT_GT(SpeechEngine::RateOfSpeed(s), SpeechEngine::RateOfSpeed(s - 1)) << s;
}

}  // namespace
}  // namespace orvane::speech
