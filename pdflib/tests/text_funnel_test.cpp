#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "pdflib/text/TextFunnel.h"

using namespace orvane::pdf;

namespace {

constexpr std::array<double, 6> kIdentity{1, 0, 0, 1, 0, 0};

std::string Narrow(const WideString& w) {
  std::string s;
  for (char16_t c : w) s += c < 128 ? static_cast<char>(c) : '?';
  return s;
}

// A run of font size 10 from x to x + width on the line y = 100.
void AddRun(TPDFTextFunnel& f, double x, double width, const char16_t* text, const std::string& font = "Helvetica",
         const std::string& colour = "#000000", std::array<double, 6> m = kIdentity) {
  f.AddText(m, text, {}, 10, width, 100, x, 10, font, colour);
}

// The word and four corners of a word-box line, read the way the PDF window reads them: three
// leading comma-separated fields dropped, eight numbers, then the rest without its quotes.
struct WordBox {
  std::string word;
  double corners[8] = {};
};
WordBox ReadLine(std::string s) {
  const auto trim = [](std::string t) {
    const auto a = t.find_first_not_of(' '), b = t.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
  };
  WordBox box;
  s = trim(s);
  for (int i = 0; i < 3; ++i)
    if (auto comma = s.find(','); comma != std::string::npos) s = trim(s.substr(comma + 1));
  for (int i = 0; i < 8; ++i) {
    const auto comma = s.find(',');
    std::size_t used = 0;
    try {
      box.corners[i] = std::stod(s.substr(0, comma), &used);
    } catch (...) {
      break;
    }
    s = trim(s.substr(comma + 1));
  }
  for (char c : s)
    if (c != '"' && c != '\\') box.word += c;
  box.word = trim(box.word);
  return box;
}

std::vector<std::string> Lines(const WideString& text) {
  std::vector<std::string> lines;
  const std::string s = Narrow(text);
  std::size_t start = 0;
  for (std::size_t end; (end = s.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(s.substr(start, end - start));
  EXPECT_EQ(start, s.size()) << "text must end with CR LF";
  return lines;
}

}  // namespace

TEST(TextFunnel, JoiningByDistanceInTextAndWordMode) {
  const struct {
    double gap;
    const char* textMode;  // block texts joined by '|'
    const char* wordMode;
  } cases[] = {
      {0.1, "ab", "ab"},
      {2.5, "ab", "a|b"},
      {4, "a b", "a|b"},
      {12, "a|b", "a|b"},
  };
  for (const auto& c : cases) {
    for (bool wordMode : {false, true}) {
      TPDFTextFunnel f;
      f.WordMode = wordMode;
      AddRun(f, 72, 20, u"a");
      AddRun(f, 92 + c.gap, 20, u"b");
      std::string joined;
      for (const auto& b : f.Blocks) joined += (joined.empty() ? "" : "|") + Narrow(b.Text);
      EXPECT_EQ(joined, wordMode ? c.wordMode : c.textMode) << "gap " << c.gap << " word mode " << wordMode;
      if (f.Blocks.size() == 1) {
        EXPECT_EQ(f.Blocks[0].X2, 112 + c.gap);  // the block now ends where b ends
        EXPECT_EQ(f.Blocks[0].X1, 72);
      }
    }
  }
}

// A run drawn back over the block's end joins an accent and the letter beneath it into the
// accented letter, in text and word mode; runs that only touch, or letters over letters, do not.
TEST(TextFunnel, AnAccentDrawnOverALetterJoinsIt) {
  const struct {
    const char16_t* first;
    double secondStart;  // the first run is 72 to 77
    const char16_t* second;
    std::u16string text;
  } cases[] = {
      {u"f\u00A8", 75.5, u"ur", u"f\u00FCr"},  // TeX: the accent, a move back, the letter
      {u"compa", 75, u"\u00B4s", u"comp\u00E1s"},     // the accent over the letter before it
      {u"compa", 76.8, u"\u00B4s", u"compa\u00B4s"},  // the accent's middle past the letter
      {u"pu`", 74, u"o", u"pu\u00F2"},  // Distiller: the letter set back under the accent by a move
      {u"f\u00A8", 77, u"ur", u"f\u00A8ur"},    // next to it, not over it
      {u"ab", 76, u"cd", u"abcd"},
  };
  for (const auto& c : cases) {
    for (bool wordMode : {false, true}) {
      TPDFTextFunnel f;
      f.WordMode = wordMode;
      const std::u16string first = c.first, second = c.second;
      f.AddText(kIdentity, first, std::vector<double>(first.size(), 2.5), 10, 5, 100, 72, 10, "F", "#000000");
      f.AddText(kIdentity, second, std::vector<double>(second.size(), 3), 10, 6, 100, c.secondStart, 10, "F", "#000000");
      ASSERT_EQ(f.Blocks.size(), 1u);
      EXPECT_EQ(f.Blocks[0].Text, c.text) << "word mode " << wordMode;
      EXPECT_EQ(f.Blocks[0].GlyphOffsets.size(), c.text.size());
    }
  }
}

// TeX's old text encoding sets an accent wider than its letter a little back over the letter
// before it, then moves back over the accent to its own letter: the accent joins the letter
// it stands over, not the one it touches.
TEST(TextFunnel, AnAccentJoinsTheLetterItStandsOver) {
  const struct {
    const char16_t* before;
    double accentStart;  // "before" runs from 72 to 77; the accent is 5 wide
    double letterStart;  // the letter is 4.44 wide
    std::u16string text;
  } cases[] = {
      {u"pi", 76.72, 77, u"pi\u00E8"},     // piè: the accent 0.28 back over the i
      {u"pu", 77, 77, u"pu\u00E8"},        // the accent right after the u
      {u"pi", 72.5, 77, u"p\u00ECe"},      // the accent drawn over the i, the e beside it
  };
  for (const auto& c : cases) {
    for (bool wordMode : {false, true}) {
      TPDFTextFunnel f;
      f.WordMode = wordMode;
      const std::u16string before = c.before;
      f.AddText(kIdentity, before, std::vector<double>(before.size(), 2.5), 10, 5, 100, 72, 10, "F", "#000000");
      f.AddText(kIdentity, u"`", {5}, 10, 5, 100, c.accentStart, 10, "F", "#000000");
      f.AddText(kIdentity, u"e", {4.44}, 10, 4.44, 100, c.letterStart, 10, "F", "#000000");
      ASSERT_EQ(f.Blocks.size(), 1u) << "word mode " << wordMode;
      EXPECT_EQ(f.Blocks[0].Text, c.text) << "word mode " << wordMode;
    }
  }
}

// A word that is an accented letter alone (TeX's è after a blank, the accent set centred over
// the e): the letter joins the accent it starts back under, not the word before it, which
// ends nearer the letter's start.
TEST(TextFunnel, AnAccentedLetterAfterABlankJoinsItsAccent) {
  for (bool wordMode : {false, true}) {
    TPDFTextFunnel f;
    f.WordMode = wordMode;
    const std::u16string word = u"ufficio";
    f.AddText(kIdentity, word, std::vector<double>(word.size(), 5.0 / 7), 10, 5, 100, 72, 10, "F", "#000000");
    f.AddText(kIdentity, u"`", {3.33}, 10, 3.33, 100, 80.555, 10, "F", "#000000");
    f.AddText(kIdentity, u"e", {4.44}, 10, 4.44, 100, 80, 10, "F", "#000000");
    std::u16string texts;
    for (const auto& block : f.Blocks) texts += (texts.empty() ? u"" : u"|") + block.Text;
    EXPECT_EQ(texts, wordMode ? u"ufficio|\u00E8" : u"ufficio \u00E8") << "word mode " << wordMode;
  }
}

// A letter drawn back inside the word before it, raised or lowered by less than half the
// word's height, belongs to it (the LaTeX and TeX logos), in whatever font; a line below, a
// mark after the word, a letter far off the line or of another colour does not.
TEST(TextFunnel, RaisedAndLoweredLettersJoinTheirWord) {
  struct Run {
    double x, y, width, height;
    const char16_t* text;
    const char* font;
    const char* colour = "#000000";
  };
  const struct {
    const char* name;
    std::vector<Run> runs;
    const char* words;  // block texts joined by '|'
  } cases[] = {
      {"the LaTeX logo",
       {{0, 100, 6, 10, u"L", "Times"}, {2.4, 102.15, 5, 7, u"A", "Times"}, {5.9, 100, 6, 10, u"T", "Times"},
        {10.23, 97.85, 6, 10, u"E", "Times"}, {14.98, 100, 7, 10, u"X", "Times"}},
       "LATEX"},
      {"a line below starting back at the margin", {{0, 100, 60, 10, u"first", "Times"}, {0, 95, 20, 10, u"next", "Times"}},
       "first|next"},
      {"a mark raised right after the word, as a footnote's number", {{0, 100, 20, 10, u"word", "Times"}, {20.5, 104, 3, 6, u"2", "Times"}},
       "word2"},
      {"a mark raised a word's gap after the word", {{0, 100, 20, 10, u"word", "Times"}, {23, 104, 3, 6, u"2", "Times"}},
       "word|2"},
      {"a mark lowered inside a word, and the letters after it",
       {{0, 100, 7, 9, u"H", "Times"}, {7, 98.6, 3.5, 6.3, u"2", "Times"}, {10.5, 100, 12.8, 9, u"SO", "Times"},
        {23.3, 98.6, 3.5, 6.3, u"4", "Times"}},
       "H2SO4"},
      {"a footnote's number raised before its first word",
       {{0, 102.5, 3.5, 6.3, u"1", "Times"}, {3.5, 97.8, 40, 9, u"Aggiungere", "Times"}}, "1|Aggiungere"},
      {"a run of another font set on at the word's end on its line", {{0, 100, 20, 10, u"word", "Times"}, {20, 100, 10, 10, u"s", "Courier"}},
       "word|s"},
      {"a letter raised by more than half the word's height",
       {{0, 100, 20, 10, u"word", "Times"}, {18, 106, 3, 10, u"x", "Times"}}, "word|x"},
      {"a letter of another colour", {{0, 100, 20, 10, u"word", "Times"}, {18, 102, 3, 7, u"x", "Times", "#FF0000"}},
       "word|x"},
      {"the LaTeX logo with its A from the font of a smaller size",
       {{0, 100, 6, 10, u"L", "CMR10"}, {2.4, 102.15, 5, 7, u"A", "CMR7"}, {5.9, 100, 6, 10, u"T", "CMR10"},
        {10.23, 97.85, 6, 10, u"E", "CMR10"}, {14.98, 100, 7, 10, u"X", "CMR10"}},
       "LATEX"},
  };
  for (const auto& c : cases) {
    TPDFTextFunnel f;
    f.WordMode = true;
    for (const Run& r : c.runs) f.AddText(kIdentity, r.text, {}, r.height, r.width, r.y, r.x, r.height, r.font, r.colour);
    std::string words;
    for (const auto& block : f.Blocks) words += (words.empty() ? "" : "|") + Narrow(block.Text);
    EXPECT_EQ(words, c.words) << c.name;
  }
}

// Type condensed or stretched along its line has its gaps so too: a blank of a font drawn at
// 70 % of its width still parts two words, and a gap that would part them at full width joins
// two runs stretched to twice their width no more than it would unstretched.
TEST(TextFunnel, GapsAreMeasuredAgainstTheSizeAlongTheLine) {
  const struct {
    double across;  // the matrix's a: the run's width per text-space unit
    double gap;     // in text space
    const char* words;
  } cases[] = {
      {1, 1.75, "ab"},
      {0.7, 2.5, "a|b"},
      {2, 1.75, "ab"},
      {2, 2.5, "a|b"},
  };
  for (const auto& c : cases) {
    TPDFTextFunnel f;
    f.WordMode = true;
    const std::array<double, 6> m{c.across, 0, 0, 1, 0, 0};
    f.AddText(m, u"a", {}, 10, 5, 100, 0, 10, "Times", "#000000");
    f.AddText(m, u"b", {}, 10, 5, 100, 5 + c.gap, 10, "Times", "#000000");
    std::string words;
    for (const auto& block : f.Blocks) words += (words.empty() ? "" : "|") + Narrow(block.Text);
    EXPECT_EQ(words, c.words) << c.across << " " << c.gap;
  }
}

TEST(TextFunnel, WordGapFactorScalesTheSmallGap) {
  TPDFTextFunnel f;
  f.WordGapFactor = 0.35;  // small gaps now end at 1.5 units
  AddRun(f, 72, 20, u"a");
  AddRun(f, 94.5, 20, u"b");
  EXPECT_EQ(Narrow(f.Blocks[0].Text), "a b");
}

TEST(TextFunnel, OtherKindOrJoinNextOffStartsABlock) {
  const std::array<double, 6> turned{0, 1, -1, 0, 0, 0};
  for (int variant = 0; variant < 4; ++variant) {
    TPDFTextFunnel f;
    AddRun(f, 72, 20, u"a");
    if (variant == 0) AddRun(f, 92, 20, u"b", "Times-Roman");
    if (variant == 1) AddRun(f, 92, 20, u"b", "Helvetica", "#FF0000");
    if (variant == 2) AddRun(f, 92, 20, u"b", "Helvetica", "#000000", turned);
    if (variant == 3) {
      f.SetJoinNext(false);
      AddRun(f, 92, 20, u"b");
      EXPECT_TRUE(f.JoinNext);
    }
    EXPECT_EQ(f.Blocks.size(), 2u) << variant;
  }
}

TEST(TextFunnel, LineFormatAndOriginCorners) {
  TPDFTextFunnel f;
  f.AddText(kIdentity, u"Hi", {}, 11.6, 38.5, 700, 72, 12, "Helvetica", "#000000");
  EXPECT_EQ(Narrow(f.GetText()), "\"Helvetica\",#000000,12,72,700,110.5,700,110.5,711.6,72,711.6,\"Hi\"\r\n");
  f.PageWidth = 612;
  f.PageHeight = 792;
  const struct {
    int corner;
    double units;
    const char* x;
    const char* y;
  } cases[] = {{0, 1, "100", "700"}, {1, 1, "100", "92"}, {2, 1, "512", "92"}, {3, 1, "512", "700"},
               {0, 25.4 / 72, "35.2778", "246.9444"}};
  for (const auto& c : cases) {
    f.OriginCorner = c.corner;
    f.UnitsFactor = c.units;
    EXPECT_EQ(f.FormatX(100), c.x) << c.corner;
    EXPECT_EQ(f.FormatY(700), c.y) << c.corner;
  }
  f.OriginCorner = 1;
  f.UnitsFactor = 1;
  EXPECT_EQ(f.FormatX(NAN), "0");
  EXPECT_EQ(f.FormatY(INFINITY), "0");
}

TEST(TextFunnel, WordEscapesAndFontNamesWithCommasReadBack) {
  TPDFTextFunnel f;
  f.AddText(kIdentity, u"say \"hi\"\r\\", {}, 10, 30, 700, 72, 10, "Helvetica", "#000000");
  f.AddText(kIdentity, u"two\nlines", {}, 10, 40, 600, 72, 10, "Arial,Bold", "#0000FF");
  f.AddText(kIdentity, u"x", {}, 10, 5, 500, 72, 10, "A#\"B\x01", "#000000");
  const auto lines = Lines(f.GetText());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].substr(lines[0].rfind(",\"")), ",\"say \\\"hi\\\" \\\"");
  EXPECT_EQ(lines[1].substr(0, 16), "\"Arial#2CBold\",#");
  EXPECT_EQ(lines[2].substr(0, 16), "\"A#23#22B#01\",#0");
  const WordBox box = ReadLine(lines[1]);
  EXPECT_EQ(box.word, "two lines");
  const double want[8] = {72, 600, 112, 600, 112, 610, 72, 610};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(box.corners[i], want[i]) << i;
}

TEST(TextFunnel, GlyphOffsetLinesScaledByTheMatrix) {
  TPDFTextFunnel f;
  f.GlyphOffsetsOn = true;
  const std::array<double, 6> m{2, 0, 0, 2, 0, 0};
  f.AddText(m, u"ab", {3, 4}, 5, 7, 50, 10, 10, "F", "#000000");
  f.AddText(m, u"c", {2.5}, 5, 2.5, 50, 17, 10, "F", "#000000");  // starts where ab ends
  f.AddText(m, u"z", {}, 5, 1, 300, 10, 10, "F", "#000000");
  const auto lines = Lines(f.GetText());
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "6,8,5");
  EXPECT_EQ(lines[3], "");
}

TEST(TextFunnel, ClearDropsBlocksAndImages) {
  TPDFTextFunnel f;
  AddRun(f, 72, 20, u"a");
  f.AddImage({"Im1", "12", 0, 0, 1, 0, 1, 1, 0, 1});
  f.Clear();
  EXPECT_TRUE(f.Blocks.empty());
  EXPECT_TRUE(f.Images.empty());
  EXPECT_TRUE(f.GetText().empty());
}

TEST(TextFunnel, WhenTwoBlocksQualifyTheEarlierJoins) {
  TPDFTextFunnel f;
  // Block 0 ends higher than block 1; both end within FontSize / 5 of the next run's start.
  f.AddText(kIdentity, u"A", {}, 10, 20, 103.9, 72, 10, "F", "#000000");
  f.AddText(kIdentity, u"B", {}, 10, 20, 100.1, 72, 10, "F", "#000000");
  f.AddText(kIdentity, u"c", {}, 10, 5, 102, 92, 10, "F", "#000000");
  ASSERT_EQ(f.Blocks.size(), 2u);
  EXPECT_EQ(Narrow(f.Blocks[0].Text), "Ac");
  EXPECT_EQ(Narrow(f.Blocks[1].Text), "B");
}

TEST(TextFunnel, ManyBlocksStillJoinTheRightOne) {
  TPDFTextFunnel f;
  f.WordMode = true;
  // 40 lines of 25 words, 12 units apart: every word is a block of its own.
  for (int line = 0; line < 40; ++line)
    for (int word = 0; word < 25; ++word)
      f.AddText(kIdentity, u"w", {}, 10, 20, 700 - 14.0 * line, 72 + 32.0 * word, 10, "F", "#000000");
  ASSERT_EQ(f.Blocks.size(), 1000u);
  // A run that touches the end of line 17's word 9 joins exactly that block.
  f.AddText(kIdentity, u"x", {}, 10, 5, 700 - 14.0 * 17, 72 + 32.0 * 9 + 20.5, 10, "F", "#000000");
  ASSERT_EQ(f.Blocks.size(), 1000u);
  EXPECT_EQ(Narrow(f.Blocks[17 * 25 + 9].Text), "wx");
  // After the join the block's end moved; the next run continues from there.
  f.AddText(kIdentity, u"y", {}, 10, 5, 700 - 14.0 * 17, 72 + 32.0 * 9 + 25.6, 10, "F", "#000000");
  EXPECT_EQ(Narrow(f.Blocks[17 * 25 + 9].Text), "wxy");
}

namespace {

// A run from x on the line y, each glyph w wide, its box size high.
void AddGlyphs(TPDFTextFunnel& f, double x, const std::u16string& text, double y = 100, double size = 10,
               double w = 5) {
  f.AddText(kIdentity, text, std::vector<double>(text.size(), w), size, w * static_cast<double>(text.size()), y, x,
            size, "Times-Bold", "#000000");
}

// A run of glyphs: where it starts, its text and its size.
struct GlyphRun {
  double x, y;
  std::u16string text;
  double size = 10;
};

// The block texts of the collector joined by '|'.
std::u16string BlockTexts(const TPDFTextFunnel& f) {
  std::u16string texts;
  for (const auto& b : f.Blocks) texts += (texts.empty() ? u"" : u"|") + b.Text;
  return texts;
}

}  // namespace

// Type drawn twice a hair apart looks bold: the glyphs drawn again over like ones are left
// out, a whole run or the glyphs it opens with when they go on from the glyph drawn last;
// glyphs a kern apart, on another line, or each over a glyph of another drawing, stay.
TEST(TextFunnel, GlyphsDrawnAgainOverThemselvesAreLeftOut) {
  const struct {
    const char* name;
    std::vector<std::pair<double, std::u16string>> runs;  // start and text, on the line y = 100
    std::u16string text, words;  // block texts in text and in word mode
  } cases[] = {
      {"a title drawn again 0.4 along", {{72, u"Relazione"}, {72.4, u"Relazione"}}, u"Relazione", u"Relazione"},
      {"a title drawn again 0.4 back", {{72.4, u"del comune"}, {72, u"del comune"}}, u"del comune", u"del comune"},
      {"each glyph drawn again with the next, as groff's mom does",
       {{72, u"S"}, {72.045, u"SA"}, {77.09, u"AM"}, {82.135, u"MP"}}, u"SAMP", u"SAMP"},
      {"the same letter kerned back, a third of the size along", {{72, u"l"}, {75.5, u"l"}}, u"ll", u"ll"},
      {"a title over its shadow, 0.14 of its size along", {{73.4, u"Titolo"}, {72, u"Titolo"}}, u"Titolo",
       u"Titolo"},
      {"a letter a quarter of its size along", {{72, u"l"}, {74.5, u"l"}}, u"ll", u"ll"},
      {"a run that opens with new glyphs", {{72, u"ab"}, {72, u"xab"}}, u"ab|xab", u"ab|xab"},
      {"glyphs each drawn before, not one after another", {{72, u"ab"}, {72, u"cd"}, {72, u"ad"}}, u"ab|cd|ad",
       u"ab|cd|ad"},
      {"a new run over the start of one drawn before others", {{72, u"ab"}, {90, u"cd"}, {72, u"ax"}}, u"ab cd|ax",
       u"ab|cd|ax"},
  };
  for (const auto& c : cases) {
    for (const bool wordMode : {false, true}) {
      TPDFTextFunnel f;
      f.WordMode = wordMode;
      for (const auto& [x, text] : c.runs) AddGlyphs(f, x, text);
      EXPECT_EQ(BlockTexts(f), wordMode ? c.words : c.text) << c.name << (wordMode ? ", word mode" : "");
      for (const auto& b : f.Blocks) EXPECT_EQ(b.GlyphOffsets.size(), b.Text.size()) << c.name;
    }
  }
  // The run left with the glyphs drawn anew starts where the first of them does.
  TPDFTextFunnel f;
  AddGlyphs(f, 72, u"S");
  f.SetJoinNext(false);
  AddGlyphs(f, 72.045, u"SA");
  ASSERT_EQ(BlockTexts(f), u"S|A");
  EXPECT_NEAR(f.Blocks[1].X1, 77.045, 1e-9);
  EXPECT_NEAR(f.Blocks[1].X2, 82.045, 1e-9);
  // On another line, or after Clear, the same text is new.
  AddGlyphs(f, 72, u"S", 88);
  f.Clear();
  AddGlyphs(f, 72, u"S");
  EXPECT_EQ(BlockTexts(f), u"S");
  // A letter turned about the point where the same letter stands is another glyph.
  TPDFTextFunnel turned;
  AddGlyphs(turned, 72, u"A");
  turned.AddText({0, 1, -1, 0, 72, 100}, u"A", {5}, 10, 5, 0, 0, 10, "Times-Bold", "#000000");
  EXPECT_EQ(BlockTexts(turned), u"A|A");
}

// A run in the size of the word before, on its line, that starts half its size or more back
// inside that word is a word of its own drawn over its end (table headings whose boxes
// touch); a letter kerned back a little, or a smaller one raised, joins the word.
TEST(TextFunnel, AWordDrawnBackOverTheEndOfTheWordBeforeIsAWordOfItsOwn) {
  const struct {
    const char* name;
    std::vector<GlyphRun> runs;
    std::u16string text, words;  // block texts in text and in word mode
  } cases[] = {
      {"a heading 0.88 of its size back", {{180, 100, u"dimensione"}, {221.2, 100, u"descrizione"}},
       u"dimensione descrizione", u"dimensione|descrizione"},
      {"a letter kerned back a tenth", {{72, 100, u"W"}, {76, 100, u"ord"}}, u"Word", u"Word"},
      {"a smaller letter raised 0.6 back", {{72, 100, u"L"}, {74, 102, u"A", 7}}, u"LA", u"LA"},
  };
  for (const auto& c : cases) {
    for (const bool wordMode : {false, true}) {
      TPDFTextFunnel f;
      f.WordMode = wordMode;
      for (const GlyphRun& r : c.runs) AddGlyphs(f, r.x, r.text, r.y, r.size);
      EXPECT_EQ(BlockTexts(f), wordMode ? c.words : c.text) << c.name << (wordMode ? ", word mode" : "");
    }
  }
}

// A list's mark that code page 1252 lacks (a symbol font's private-use bullet, a triangle, a
// check mark) opening a line and standing alone reads as the bullet; in mid-line, or run into
// letters, it stays.
TEST(TextFunnel, MarksOpeningALineReadAsBullets) {
  const struct {
    const char* name;
    std::vector<GlyphRun> runs;
    std::vector<std::u16string> words;
  } cases[] = {
      {"a triangle before an entry", {{60, 100, u"\u25B8"}, {80, 100, u"uno"}}, {u"\u2022", u"uno"}},
      {"OpenSymbol's bullet on the next line",
       {{60, 100, u"dopo:"}, {60, 80, u"\uF095"}, {80, 80, u"due"}}, {u"dopo:", u"\u2022", u"due"}},
      {"a mark and its entry in one run", {{60, 100, u"\u2713 fatto"}}, {u"\u2022 fatto"}},
      {"a check mark in mid-line", {{60, 100, u"voto"}, {90, 100, u"\u2713"}}, {u"voto", u"\u2713"}},
      {"a smaller mark raised in mid-line", {{60, 100, u"30"}, {72, 104.2, u"\u25E6", 6.6}}, {u"30", u"\u25E6"}},
      {"marks run into one another", {{60, 100, u"\u25A0\u25A0\u25A0"}}, {u"\u25A0\u25A0\u25A0"}},
      {"a mark the code page holds", {{60, 100, u"\u00B7"}, {80, 100, u"tre"}}, {u"\u00B7", u"tre"}},
  };
  for (const auto& c : cases) {
    TPDFTextFunnel f;
    f.WordMode = true;
    for (const GlyphRun& r : c.runs) {
      f.SetJoinNext(false);
      AddGlyphs(f, r.x, r.text, r.y, r.size);
    }
    std::vector<std::u16string> words;
    const WideString text = f.GetText();
    for (std::size_t start = 0, end; (end = text.find(u"\"\r\n", start)) != WideString::npos; start = end + 3) {
      const std::size_t open = text.rfind(u",\"", end);
      words.push_back(text.substr(open + 2, end - open - 2));
    }
    EXPECT_EQ(words, c.words) << c.name;
  }
}
