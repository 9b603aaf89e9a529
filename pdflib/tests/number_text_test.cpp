// The number routines must give the same answers whatever the user's locale: the table runs
// under the C locale and again under Italian, whose decimal separator is a comma.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <locale>
#include <string>

#include "pdflib/base/NumberText.h"
#include "pdflib/objects/PDFStructure.h"

using namespace orvane::pdf;

namespace {

class NumberTextUnderLocale : public testing::TestWithParam<const char*> {
 protected:
  // The name is copied at once because the next setlocale call may overwrite the buffer that
  // setlocale returns.
  void SetUp() override {
    saved_ = std::setlocale(LC_ALL, nullptr);
    // The C locale is switched first, and a machine without the locale skips the test instead of
    // failing it.
    if (!std::setlocale(LC_ALL, GetParam())) GTEST_SKIP() << "locale " << GetParam() << " is not generated";
    try {
      // The C++ global locale is switched too, and the previous one is kept for TearDown, so both
      // C and C++ formatting see the comma.
      savedGlobal_ = std::locale::global(std::locale(GetParam()));
    } catch (const std::exception&) {
      GTEST_SKIP() << "C++ locale " << GetParam() << " is not available";
    }
    if (std::string(GetParam()) != "C") {
      // This catches a locale that exists but uses a point, which would make the Italian run
      // repeat the C run.
      ASSERT_STREQ(std::localeconv()->decimal_point, ",") << "the locale under test must use a decimal comma";
    }
  }
  void TearDown() override {
    // Both locales are restored so later tests run under what was in force before.
    std::setlocale(LC_ALL, saved_.c_str());
    std::locale::global(savedGlobal_);
  }

 private:
  std::string saved_;
  std::locale savedGlobal_;
};

TEST_P(NumberTextUnderLocale, IsPDFNumber) {
  // Empty text and a lone minus count as numbers, and surrounding spaces are allowed. Exponents,
  // hex, a comma, a leading plus, and misplaced signs or points are rejected.
  const struct {
    const char* text;
    bool number;
  } cases[] = {{"12.5", true}, {"-3", true},  {"", true},     {" 7 ", true}, {".5", true},   {"-", true},
               {"1.2.3", false}, {"3-", false}, {"1e5", false}, {"0x10", false}, {"1,5", false}, {"+1", false}};
  for (const auto& c : cases) EXPECT_EQ(IsPDFNumber(c.text), c.number) << '"' << c.text << '"';
}

TEST_P(NumberTextUnderLocale, PDFStrToFloat) {
  // Anything that is not a PDF number reads as 0. Only nine fraction digits count, so 1.1234567891
  // gives 1.123456789, and integers beyond 64 bits still parse as doubles.
  const struct {
    const char* text;
    double value;
  } cases[] = {{"-.25", -0.25},
               {"1.1234567891", 1.123456789},
               {"12.5", 12.5},
               {"-3", -3},
               {"", 0},
               {"1.2.3", 0},
               {"abc", 0},
               {"-", 0},
               {"42.", 42},
               {"9223372036854775807", 9223372036854775807.0},
               {"123456789012345678901234", 123456789012345678901234.0},
               {"-12.75", -12.75},
               {"0.000000001", 1e-9},
               {"1.5-", 0},
               {"-1.5.", 0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(PDFStrToFloat(c.text), c.value) << '"' << c.text << '"';
  // A zero keeps the sign it is written with after a point, and loses it without one.
  EXPECT_TRUE(std::signbit(PDFStrToFloat("-0.0")));
  EXPECT_FALSE(std::signbit(PDFStrToFloat("-0")));
}

TEST_P(NumberTextUnderLocale, PDFFloatToStr) {
  // Values are rounded to the given decimals with halves away from zero (2.5 gives 3, 0.125 gives
  // 0.13), and trailing zeros and a bare point are dropped. A result that rounds to zero is
  // written as "0" without a sign, and so is NaN.
  const struct {
    int decimals;
    double value;
    const char* text;
  } cases[] = {{4, 2.5, "2.5"},        {4, 3, "3"},           {4, 0.123456, "0.1235"}, {4, 1.0 / 3, "0.3333"},
               {4, -0.5, "-0.5"},      {4, -0.00001, "0"},    {4, -0.0, "0"},          {0, 2.5, "3"},
               {2, 0.125, "0.13"},     {4, 0.00015, "0.0002"}, {8, 1e-9, "0"},         {4, 1e20, "100000000000000000000"},
               {4, 99.99999, "100"},   {4, NAN, "0"},         {4, -1234.5, "-1234.5"}};
  for (const auto& c : cases) EXPECT_EQ(PDFFloatToStr(c.decimals, c.value), c.text) << c.value;
}

TEST_P(NumberTextUnderLocale, PDFFloatToCharsWritesWhatPDFFloatToStrGives) {
  // Halves are rounded on the shortest decimal form of the value, which a value scaled by its
  // decimals may hide: 1.005 is a hair below 1.005 in binary and still rounds up.
  const struct {
    int decimals;
    double value;
    const char* text;
  } cases[] = {{2, 1.005, "1.01"},          {2, 2.675, "2.68"},       {4, 1.00005, "1.0001"},
               {4, 0.00005, "0.0001"},      {4, -0.00005, "-0.0001"}, {0, 0.5, "1"},
               {0, 1.5, "2"},               {4, 0.49999, "0.5"},      {4, 595.2756, "595.2756"},
               {4, 841.88976, "841.8898"},  {4, -12.34565, "-12.3457"}, {9, 1.0000000005, "1.000000001"},
               {4, 1099511627775.9, "1099511627775.9"}, {4, 1e15 + 0.25, "1000000000000000.2"},
               {4, 5e-324, "0"},            {4, -1e-9, "0"},          {4, INFINITY, "0"}};
  // Both calls must agree in every case. 1e15 + 0.25 is exact in binary, but its shortest decimal
  // form is 1000000000000000.2, which is what both print. Infinity and subnormals give "0".
  for (const auto& c : cases) {
    EXPECT_EQ(PDFFloatToStr(c.decimals, c.value), c.text) << c.value;
    // kPDFFloatChars sizes the buffer, and PDFFloatToChars returns the count of characters
    // written, which is used to build the string.
    char text[kPDFFloatChars];
    EXPECT_EQ(std::string(text, PDFFloatToChars(text, c.decimals, c.value)), c.text) << c.value;
  }
}

TEST_P(NumberTextUnderLocale, IntegerConversions) {
  EXPECT_EQ(ODRStrToIntDef("123", -1), 123);
  EXPECT_EQ(ODRStrToIntDef("-2147483648", 0), -2147483647 - 1);
  // A value past the 32-bit range gives the default instead of wrapping. A '$' prefix reads hex,
  // and $FFFFFFFF wraps to -1.
  EXPECT_EQ(ODRStrToIntDef("2147483648", -1), -1);
  EXPECT_EQ(ODRStrToIntDef("$1F", -1), 31);
  EXPECT_EQ(ODRStrToIntDef("$FFFFFFFF", 0), -1);
  EXPECT_EQ(ODRStrToIntDef("12a", -7), -7);
  EXPECT_EQ(ODRStrToIntDef("-", -7), -7);
  EXPECT_EQ(ODRStrToIntDef("1.5", -7), -7);
  EXPECT_EQ(ODRStrToInt64Def("9223372036854775807", 0), 9223372036854775807LL);
  EXPECT_EQ(ODRStrToInt64Def("9223372036854775808", 5), 5);
  EXPECT_EQ(ODRIntToStr(-42), "-42");
  EXPECT_EQ(ODRIntToHex(std::int32_t{255}, 4), "00FF");
  // The digit count is only a minimum width, so -1 still shows all eight hex digits of its 32-bit
  // form.
  EXPECT_EQ(ODRIntToHex(std::int32_t{-1}, 2), "FFFFFFFF");
}

TEST_P(NumberTextUnderLocale, ParserAndWriterKeepThePoint) {
  TPDFStructure pool;
  // The text parses the same under either locale. Writing uses four decimals, so 3.14159 comes out
  // as 3.1416 and -.25 as -0.25.
  TPDFArray* array = PDFCast<TPDFArray>(pool.StrToObject("[0.5 -.25 3.14159 12]"));
  ASSERT_NE(array, nullptr);
  EXPECT_DOUBLE_EQ(PDFCast<TPDFNumeric>(array->GetItem(0))->GetValue(), 0.5);
  EXPECT_DOUBLE_EQ(PDFCast<TPDFNumeric>(array->GetItem(1))->GetValue(), -0.25);
  EXPECT_EQ(array->SaveToString(), "[ 0.5 -0.25 3.1416 12 ]");
}

TEST_P(NumberTextUnderLocale, LocaleAwareFormattingFollowsTheLocale) {
  const bool comma = std::string(GetParam()) != "C";
  // Unlike the PDF routines, the ODR float formatters use the active locale's separator, while the
  // integer-only mask gives the same text under both.
  EXPECT_EQ(ODRFloatToStr(2.5), comma ? "2,5" : "2.5");
  EXPECT_EQ(ODRFormatFloat("0.00", 3.14159), comma ? "3,14" : "3.14");
  EXPECT_EQ(ODRFormatFloat("0.##", 3.1), comma ? "3,1" : "3.1");
  EXPECT_EQ(ODRFormatFloat("000", 7), "007");
}

INSTANTIATE_TEST_SUITE_P(Locales, NumberTextUnderLocale, testing::Values("C", "it_IT.UTF-8"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param) == "C" ? std::string("C") : std::string("Italian");
                         });

}  // namespace
