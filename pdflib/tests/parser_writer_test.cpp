/*
 * Tests the object parser and writer of TPDFStructure. Table-driven cases feed text to ParseObject
 * and check three things: the written form, the characters consumed and the kind letter. Further
 * tests cover dictionary and array details, the nesting cap, the content-stream string decoders,
 * the writer's formats and line breaking, and a write, parse and write round trip over random
 * trees. Every object lives in a TPDFStructure pool and is compared only through SaveToString, so
 * the results are strings that outlive the pool.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "pdflib/objects/PDFStructure.h"

using namespace orvane::pdf;

namespace {

// Parses text and answers the written form of the result and the characters consumed.
struct Parsed {
  std::string text;
  std::size_t used;
  char kind;
};
Parsed Parse(std::string_view input) {
  TPDFStructure pool;
  // The count starts at a value no case expects, so each case that expects 0 proves that
  // ParseObject writes the count even when it reads nothing.
  std::size_t used = 12345;
  TPDFObject* object = pool.ParseObject(input, used);
  // A failed parse still yields an object: the cases expect it to write "null" with kind '0', so
  // the result is used without a null check.
  return {object->SaveToString(), used, object->KindChar};
}

// The kind letters used are 'I' for reference, 'n' for number, 'N' for name, 's' for string, 'B'
// for boolean, 'A' for array, 'D' for dictionary and '0' for nothing read. Some cases stop early.
// "12 0 obj" reads only "12" because no R follows. "99999999999 0 R" clamps the object number to
// 2147483647. "<</A 1/B>>" drops the key that has no value but still consumes all 10 characters.
TEST(Parser, ResultsAndCharactersConsumed) {
  const struct {
    std::string input;
    std::string written;
    std::size_t used;
    char kind;
  } cases[] = {
      {"12 0 R", "12 0 R", 6, 'I'},
      {"12 0 obj", "12", 2, 'n'},
      {"  % comment\r\n 7 rest", "7", 15, 'n'},
      {"-.5", "-0.5", 3, 'n'},
      {"5.", "5", 2, 'n'},
      {"007", "7", 3, 'n'},
      {"123456789", "123456789", 9, 'n'},
      {"-", "0", 1, 'n'},
      {"1.2.3", "1.2", 3, 'n'},
      {"+5", "null", 0, '0'},
      {"/A#42C", "/ABC", 6, 'N'},
      {"/A#4", "/A#234", 4, 'N'},
      {"/Name}", "/Name", 5, 'N'},
      {"/", "/", 1, 'N'},
      {"(a\\(b\\)c)", "(a\\(b\\)c)", 9, 's'},
      {"(a(b)c)", "(a\\(b\\)c)", 7, 's'},
      {"(unbalanced", "null", 0, '0'},
      {"(\\101\\12x)", "(A\\nx)", 10, 's'},
      {"(\\8\\q)", "(8q)", 6, 's'},
      {"(a\\\r\nb\rc\r\nd)", "(ab\\nc\\nd)", 12, 's'},
      {"(\\0053\\777)", "(\x05" "3\xFF)", 11, 's'},
      {"<48 65 6c 6C 6f>", "<48656C6C6F>", 16, 's'},
      {"<ABC>", "<ABC0>", 5, 's'},
      {"<4G1>", "<41>", 5, 's'},
      {"<<>", "<>", 3, 's'},
      {"true", "true", 4, 'B'},
      {"true]", "true", 4, 'B'},
      {"truex", "null", 0, '0'},
      {"false null", "false", 5, 'B'},
      {"null", "null", 4, '0'},
      {"", "null", 0, '0'},
      {"   ", "null", 3, '0'},
      {")", "null", 0, '0'},
      {"[1 2]", "[ 1 2 ]", 5, 'A'},
      {"[1 2", "[ 1 2 ]", 4, 'A'},
      {"[1 ) 2]", "[ 1 ]", 3, 'A'},
      {"[true]", "[ true ]", 6, 'A'},
      {"[", "null", 0, '0'},
      {"<</A 1>>", "<<\n/A 1\n>>\n", 8, 'D'},
      {"<</A 1/B>>", "<<\n/A 1\n>>\n", 10, 'D'},
      {"<< 5 6 >>", "<<\n>>\n", 6, 'D'},
      {"<</K 1 /K 2>>", "<<\n/K 2\n>>\n", 13, 'D'},
      {"<</A (x) ) /B 2>>", "<<\n/A (x)\n>>\n", 9, 'D'},
      {"12 % c\n 0 % d\n R", "12 0 R", 16, 'I'},
      {"1 2", "1", 1, 'n'},
      {"99999999999 0 R", "2147483647 0 R", 15, 'I'},
      {"{", "null", 0, '0'},
  };
  // Each message quotes the input, so a failing row can be found in the table.
  for (const auto& c : cases) {
    Parsed p = Parse(c.input);
    EXPECT_EQ(p.text, c.written) << '"' << c.input << '"';
    EXPECT_EQ(p.used, c.used) << '"' << c.input << '"';
    EXPECT_EQ(p.kind, c.kind) << '"' << c.input << '"';
  }
}

TEST(Parser, DictionaryWithReferenceArrayReservesItsSlots) {
  TPDFStructure pool;
  // The Kids array holds references, which is what the spare-slot check below depends on.
  auto* dict = PDFCast<TPDFDictionary>(pool.StrToObject("<</Type/Page/Kids[1 0 R 2 0 R]>>"));
  ASSERT_NE(dict, nullptr);
  ASSERT_EQ(dict->GetCount(), 2);
  auto* kids = PDFCast<TPDFArray>(dict->GetValue("Kids", false));
  ASSERT_NE(kids, nullptr);
  ASSERT_EQ(kids->GetCount(), 2);
  EXPECT_EQ(PDFCast<TPDFIndRef>(kids->GetItem(1))->RefObjNumber, 2);
  // Two slots were reserved after the first reference; the second element used one.
  EXPECT_EQ(kids->GetSpareSlots(), 1);
  // The type name is read from the /Type entry, here the name Page.
  EXPECT_EQ(dict->GetTypeName(), "Page");
}

TEST(Parser, RepeatedKeyKeepsTheFirstPlaceAndTheLastValue) {
  TPDFStructure pool;
  // The second /A counts once: it takes the last value (3) but keeps the place the first /A had,
  // so the count stays at 2.
  auto* dict = PDFCast<TPDFDictionary>(pool.StrToObject("<</A 1 /B 2 /A 3>>"));
  ASSERT_EQ(dict->GetCount(), 2);
  EXPECT_EQ(dict->GetPair(0).first->NameValue, "A");
  EXPECT_EQ(dict->GetInteger("A", 0), 3);
}

TEST(Parser, NestingBeyondTheCapReadsAsNoObject) {
  // A million brackets used to overflow the stack.
  Parsed brackets = Parse(std::string(1000000, '['));
  EXPECT_EQ(brackets.kind, '0');
  EXPECT_EQ(brackets.used, 0u);
  std::string dicts;
  for (int i = 0; i < 100000; ++i) dicts += "<</A ";
  EXPECT_EQ(Parse(dicts).kind, '0');

  // Up to the cap nothing changes; one level more and the whole object reads as null.
  const int n = TPDFStructure::kMaxNesting;
  const std::string ok = std::string(n, '[') + "1" + std::string(n, ']');
  Parsed fine = Parse(ok);
  EXPECT_EQ(fine.used, ok.size());
  EXPECT_EQ(fine.text.find('1'), static_cast<std::size_t>(2 * n));
  // One level past the cap makes the whole object fail, not just the innermost part.
  Parsed tooDeep = Parse(std::string(n + 1, '[') + "1" + std::string(n + 1, ']'));
  EXPECT_EQ(tooDeep.kind, '0');
  std::string mixed;
  // Each "<</K [" opens two levels, so n / 2 + 1 repetitions reach at least n + 1 levels. Leaving
  // them unclosed is not the cause of the failure, since an unclosed array parses in the cases
  // above.
  for (int i = 0; i <= n / 2; ++i) mixed += "<</K [";
  EXPECT_EQ(Parse(mixed + "1").kind, '0');
}

TEST(StringDecoders, ContentStreamTokens) {
  const struct {
    std::string token;
    std::string bytes;
  } literals[] = {
      {"(a\\nb)", "a\nb"},   {"(\\101\\102)", "AB"},   {"(a\\\nb)", "ab"},   {"(a\\\r\nb)", "ab"},
      {"(a\rb)", "a\rb"},    {"(x\\)", "x"},           {"(\\q)", "q"},       {"()", ""},
      {"(\\1234)", "S4"},    {"(\\(\\))", "()"},
  };
  // Tokens keep their parentheses. An octal escape takes at most three digits, so "\1234" gives
  // 'S' then '4'. A backslash before a line end drops the line end, while a bare carriage return
  // is kept as it is.
  for (const auto& c : literals) EXPECT_EQ(TPDFStructure::DecodeLiteralString(c.token), c.bytes) << c.token;

  const struct {
    std::string token;
    std::string bytes;
  } hexes[] = {{"<414243>", "ABC"}, {"<41 4>", "A@"}, {"<4G41>", std::string("\0A", 2)}, {"414243", ""}, {"<>", ""}, {"<a b>", "\xAB"}};
  // Both hex decoders must agree. An odd digit count is padded with 0, so "<41 4>" gives 0x41
  // 0x40, "A@". Without angle brackets the result is empty.
  for (const auto& c : hexes) {
    EXPECT_EQ(HexStringToBytes(c.token), c.bytes) << c.token;
    EXPECT_EQ(TPDFStructure::DecodeHexString(c.token), c.bytes) << c.token;
  }
}

TEST(Writer, Formats) {
  TPDFStructure pool;
  // Spaces, '#', delimiters and bytes outside the printable range are written in names as # and
  // two uppercase hex digits.
  EXPECT_EQ(pool.NewName(std::string("A B"))->SaveToString(), "/A#20B");
  EXPECT_EQ(pool.NewName(std::string("a#/%()<>[]{}\x7F\x80\xFF\x01", 16))->SaveToString(),
            "/a#23#2F#25#28#29#3C#3E#5B#5D#7B#7D#7F#80#FF#01");
  // The second argument picks the form: 0 writes a literal string with escapes, 1 writes hex
  // digits, and 7 writes nothing at all.
  EXPECT_EQ(pool.NewString("(\n", 0)->SaveToString(), "(\\(\\n)");
  EXPECT_EQ(pool.NewString(std::string("\b\t\f\r\\)\x0B\x00\xE9", 9), 0)->SaveToString(),
            std::string("(\\b\\t\\f\\r\\\\\\)\x0B\x00\xE9)", 17));
  EXPECT_EQ(pool.NewString("\x01\xAB", 1)->SaveToString(), "<01AB>");
  EXPECT_EQ(pool.NewString("x", 7)->SaveToString(), "");
  EXPECT_EQ(pool.NewBoolean(false)->SaveToString(), "false");
  EXPECT_EQ(pool.NewNull()->SaveToString(), "null");
  EXPECT_EQ(pool.NewIndRef(3, 1)->SaveToString(), "3 1 R");
  EXPECT_EQ(pool.NewIntegerArray({1, 2})->SaveToString(), "[ 1 2 ]");
  EXPECT_EQ(pool.NewArray()->SaveToString(), "[ ]");

  TPDFDictionary* empty = pool.NewDictionary();
  EXPECT_EQ(empty->SaveToString(), "<<\n>>\n");
  TPDFDictionary* page = pool.NewDictionary();
  page->SetValue("Type", pool.NewName("Page"));
  EXPECT_EQ(page->SaveToString(), "<<\n/Type /Page\n>>\n");
  // With one entry per line off, a dictionary of zero or one entries goes on one line, but two or
  // more entries still break onto separate lines. A nested empty dictionary stays inline, as "/Sub
  // << >>".
  pool.OneEntryPerLine = false;
  EXPECT_EQ(empty->SaveToString(), "<< >>\n");
  EXPECT_EQ(page->SaveToString(), "<< /Type /Page >>\n");
  page->SetValue("Count", pool.NewNumeric(2));
  EXPECT_EQ(page->SaveToString(), "<<\n/Type /Page\n/Count 2\n>>\n");
  page->SetValue("Sub", pool.NewDictionary());
  EXPECT_EQ(page->SaveToString(), "<<\n/Type /Page\n/Count 2\n/Sub << >>\n>>\n");

  // Reals are rounded to NumberDecimals places: 3.14159 gives "3.14".
  pool.NumberDecimals = 2;
  EXPECT_EQ(pool.NewNumeric(3.14159)->SaveToString(), "3.14");
}

// "[ " plus ten values of "1234567 " makes 82 characters before the first break. The 40 values
// therefore fill 4 lines of ten, and no line exceeds 88 characters.
TEST(Writer, LongArraysBreakAfterEightyCharacters) {
  TPDFStructure pool;
  std::vector<std::int32_t> values(40, 1234567);
  std::string text = pool.NewIntegerArray(values)->SaveToString();
  std::size_t lineStart = 0;
  int lines = 0;
  // Running i up to text.size() counts the last piece, after the final line feed, as a line too.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      EXPECT_LE(i - lineStart, 88u);
      lineStart = i + 1;
      ++lines;
    }
  }
  EXPECT_EQ(lines, 4);
  EXPECT_EQ(text.substr(0, 82), "[ 1234567 1234567 1234567 1234567 1234567 1234567 1234567 1234567 1234567 1234567 ");
  EXPECT_EQ(text[82], '\n');
  EXPECT_EQ(text.back(), ']');
}

TEST(Writer, StreamsWriteTheirDictionaryAndData) {
  TPDFStructure pool;
  TPDFStream* stream = pool.NewStream("BT ET", false);
  // /Length 5 is the byte count of "BT ET".
  EXPECT_EQ(stream->SaveToString(), "<<\n/Length 5\n>>\nstream\nBT ET\nendstream");
}

// Builds a random object tree of the kinds the parser reads.
TPDFObject* RandomObject(TPDFStructure& pool, std::mt19937& rng, int depth) {
  // Beyond depth 5 only kinds 0 to 6 are drawn, which leaves out arrays and dictionaries, so the
  // tree stops growing there.
  std::uniform_int_distribution<int> kind(0, depth > 5 ? 6 : 8);
  auto bytes = [&](int max) {
    std::string s(std::uniform_int_distribution<int>(0, max)(rng), '\0');
    for (char& c : s) c = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng));
    return s;
  };
  switch (kind(rng)) {
    case 0: return pool.NewNull();
    case 1: return pool.NewBoolean(rng() & 1);
    case 2: {
      std::uniform_int_distribution<int> shape(0, 3);
      switch (shape(rng)) {
        case 0: return pool.NewNumeric(std::uniform_int_distribution<int>(-100000, 100000)(rng));
        case 1: return pool.NewNumeric(std::uniform_real_distribution<double>(-1e6, 1e6)(rng));
        case 2: return pool.NewNumeric(std::uniform_real_distribution<double>(-1, 1)(rng));
        // A value in [1, 2) scaled by up to 2^119 tests how very large magnitudes are written and
        // read back.
        default: return pool.NewNumeric(std::ldexp(std::uniform_real_distribution<double>(1, 2)(rng), static_cast<int>(rng() % 120)));
      }
    }
    // Strings hold up to 20 random bytes of any value and are written as literal or hex at random.
    // Names hold up to 12 random bytes, so zero-length names and names with # escapes both occur.
    case 3: return pool.NewString(bytes(20), static_cast<std::uint8_t>(rng() & 1));
    case 4: return pool.NewName(bytes(12));
    case 5: return pool.NewIndRef(static_cast<std::int32_t>(rng() % 100000), static_cast<std::int32_t>(rng() % 3));
    case 6: return pool.NewNumeric(0.5);
    case 7: {
      TPDFArray* array = pool.NewArray();
      int n = std::uniform_int_distribution<int>(0, 12)(rng);
      for (int i = 0; i < n; ++i) array->Add(RandomObject(pool, rng, depth + 1));
      return array;
    }
    default: {
      TPDFDictionary* dict = pool.NewDictionary();
      int n = std::uniform_int_distribution<int>(0, 8)(rng);
      for (int i = 0; i < n; ++i) dict->PutPair(pool.NewName(bytes(6)), RandomObject(pool, rng, depth + 1));
      return dict;
    }
  }
}

TEST(RoundTrip, WriteParseWriteGivesTheSameTextForRandomTrees) {
  // The fixed seed makes every round reproducible. Even rounds write one entry per line and odd
  // rounds do not.
  std::mt19937 rng(20240611);
  for (int round = 0; round < 400; ++round) {
    TPDFStructure pool;
    pool.OneEntryPerLine = round % 2 == 0;
    TPDFObject* tree = RandomObject(pool, rng, 0);
    const std::string first = tree->SaveToString();
    std::size_t used = 0;
    TPDFObject* parsed = pool.ParseObject(first, used);
    // The parse result is compared with the first written text, not with the tree, so rounding
    // when numbers are written does not matter.
    const std::string second = parsed->SaveToString();
    ASSERT_EQ(first, second) << "round " << round;
    // Everything but a trailing line feed of a dictionary is consumed.
    EXPECT_GE(used + 1, first.size()) << "round " << round;
  }
}

}  // namespace
