#include <gtest/gtest.h>

#include <string>

#include "app/controls/WidgetText.h"
#include "common/MessageTable.h"

namespace orvane {
namespace {

struct TextCase {
  const char* name;
  std::string cp1252;
  std::u16string shown;
};

class WidgetTextTable : public ::testing::TestWithParam<TextCase> {};

TEST_P(WidgetTextTable, ShowsEachByteAsItsCodePageCharacter) {
  EXPECT_EQ(WidgetText(GetParam().cp1252).toStdU16String(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WidgetTextTable,
    ::testing::Values(TextCase{"Empty", "", u""},
                      // Latin-1 would read 0x80 and 0x9C as control characters.
                      TextCase{"EuroAndLigature", "\x80 \x9C", u"\u20AC \u0153"},
                      TextCase{"AccentedVowels", "perch\xE9 pu\xF2", u"perch\u00E9 pu\u00F2"},
                      TextCase{"InnerZeroKept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(WidgetMessage, IsTheMessageTableEntryDecoded) {
  // Message 2 holds an accented letter, so a decoding as UTF-8 would show it wrongly.
  EXPECT_EQ(WidgetMessage(2).toStdU16String(), u"Questo tipo di file non \u00E8 supportato.");
  EXPECT_EQ(WidgetMessage(2), WidgetText(GetMessageText(2)));
}

}  // namespace
}  // namespace orvane
