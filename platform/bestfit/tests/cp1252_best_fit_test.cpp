#include "platform/bestfit/Cp1252BestFit.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "platform/text/Cp1252.h"

namespace orvane {
namespace {

struct Case {
  const char* utf8;
  const char* cp1252;
};

// What a listener hears for signs the code page lacks, in text as it comes (UTF-8).
constexpr Case kCases[] = {
    {"scende a \u22125 gradi", "scende a -5 gradi"},          // TeX's and the web's minus
    {"\u2010\u2011\u2012\u2015", "----"},                      // hyphens and dashes
    {"x \u2264 10, y \u2265 2", "x <= 10, y >= 2"},            // relations
    {"x \u2217 y, y \u223C x", "x * y, y ~ x"},                 // a formula's operators
    {"A \u2192 B, B \u21D2 C, C \u2190 D, A \u2194 B", "A -> B, B => C, C <- D, A <-> B"},
    {"Y\u0131ld\u0131r\u0131m, \u0141\u00F3d\u017A", "Yildirim, L\xF3" "dz"},  // ı, ł, ź; ó stays
    {"Erd\u0151s, \u0219i", "Erdos, si"},                       // ő, ș
    {"10\u2009000\u202F\u20AC", "10 000 \x80"},                 // thin spaces; the euro stays
    {"\xEF\x80\xAD" "5, \xEF\x80\xAB" "3, a \xEF\x80\xBD b", "-5, +3, a = b"},  // Symbol's −, +, =
    {"\xEF\x82\xB7 voce, A \xEF\x82\xAE B", "\x95 voce, A -> B"},  // Symbol's bullet and arrow
    {"caff\u00E8 \u2013 \u201Cok\u201D", "caff\xE8 \x96 \x93ok\x94"},  // what the code page holds stays
    {"\u2713 \u03B1\u03B2 \xEF\x81\xA1", "? ?? ?"},             // no plain form: as before
    {"a\xC3(b", "a?(b"},                                        // ill-formed input
};

TEST(Cp1252BestFit, SignsTheCodePageLacksReadWithTheirMeaning) {
  for (const Case& c : kCases) EXPECT_EQ(Utf8ToCp1252BestFit(c.utf8), c.cp1252) << c.utf8;
  EXPECT_EQ(Utf16ToCp1252BestFit(u"\u2264\u0131\u2212\U0001F600"), "<=i-?");
}

TEST(Cp1252BestFit, SameAnswerInEveryLocale) {
  const std::string text = "\u2212 \u0131 \u2192 \u21D2 \u0151 \u2264";
  std::string first;
  for (const char* locale : {"C", "C.UTF-8", "tr_TR.UTF-8", "it_IT.UTF-8", "de_DE.UTF-8"}) {
    if (!std::setlocale(LC_ALL, locale)) continue;
    const std::string answer = Utf8ToCp1252BestFit(text);
    if (first.empty()) first = answer;
    EXPECT_EQ(answer, first) << locale;
  }
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(first, "- i -> => o <=");
}

TEST(Cp1252BestFit, PlainConversionStillMarksEveryLackingCharacter) {
  // File names are converted without the best fit: "−" in a name is not "-".
  EXPECT_EQ(Utf8ToCp1252("a\u2212b\u0131"), "a?b?");
}

TEST(Cp1252BestFit, LossIsToldOnlyForWhatHasNoForm) {
  EXPECT_FALSE(LosesCharactersInCp1252(u"Erd\u0151s \u2212 5 \u2192 caff\u00E8"));
  EXPECT_TRUE(LosesCharactersInCp1252(u"fatto \u2713"));
  EXPECT_TRUE(LosesCharactersInCp1252(u"\u03B1"));
  EXPECT_FALSE(LosesCharactersInCp1252(u""));
}

TEST(Cp1252BestFit, PastedTextShowsWhatTheCodePageWillHold) {
  // The minus and ő take their plain forms; ✓ and α, which have none, stay to be told of.
  EXPECT_EQ(WithCp1252BestFit(u"\u22125 \u2192 Erd\u0151s \u2713 \u03B1 caff\u00E8 \U0001F600"),
            u"-5 -> Erdos \u2713 \u03B1 caff\u00E8 \U0001F600");
}

TEST(Cp1252BestFit, SymbolPrivateUseCodesReadAsTheirCharacters) {
  EXPECT_EQ(SymbolPrivateUseCharacter(0xF02D), U'\u2212');
  EXPECT_EQ(SymbolPrivateUseCharacter(0xF0B7), U'\u2022');
  EXPECT_EQ(SymbolPrivateUseCharacter(0xF061), U'\u03B1');
  EXPECT_EQ(SymbolPrivateUseCharacter(0xF0E6), U'\uF0E6');  // a bracket piece: none
  EXPECT_EQ(SymbolPrivateUseCharacter(0x2212), U'\u2212');
}

}  // namespace
}  // namespace orvane
