#include "app/pdf/WordPositions.h"

#include <gtest/gtest.h>

#include <array>

#include "pdflib/text/TextFunnel.h"
#include "platform/text/Cp1252.h"

using namespace orvane;

namespace {

// A placed word with a rectangle, for the matching and search tables.
PosizioneParolaPDF Word(int start, int end, int para, std::array<int, 4> rect = {10, 10, 20, 20}) {
  PosizioneParolaPDF w;
  w.Start = start;
  w.End = end;
  w.ParaIndex = para;
  w.Left = rect[0];
  w.Top = rect[1];
  w.Right = rect[2];
  w.Bottom = rect[3];
  return w;
}

// Unplaced records with rectangles, one per word, as ExtractPageWords and MapWordBoxes leave them.
PaginaPDFText Page(std::vector<std::string> paragraphs, const std::vector<std::array<int, 4>>& rects) {
  PaginaPDFText page;
  page.Paragraphs = std::move(paragraphs);
  for (const auto& r : rects) {
    PosizioneParolaPDF w = Word(0, 0, 0, r);
    page.Words.push_back(w);
  }
  return page;
}

}  // namespace

TEST(ExtractPageWords, LineTable) {
  const struct {
    const char* line;
    std::array<double, 8> corners;
    const char* word;
  } cases[] = {
      {"\"Helvetica\",#000000,12,72,700,110.5,700,110.5,711.6,72,711.6,\"Ciao\"", {72, 700, 110.5, 700, 110.5, 711.6, 72, 711.6}, "Ciao"},
      // The writer escapes the font name's comma.
      {"\"Arial#2CBold\",#FF0000,9.5,1,2,3,4,5,6,7,8,\"parola\"", {1, 2, 3, 4, 5, 6, 7, 8}, "parola"},
      {"\"F\",#000000,10,1,2,3,4,5,6,7,8,\"di\\\"re\"", {1, 2, 3, 4, 5, 6, 7, 8}, "dire"},
      {"\"F\",#000000,10,1,2,3,4,5,6,7,8,\"a,b\"", {1, 2, 3, 4, 5, 6, 7, 8}, "a,b"},
      {"\"F\",#000000,10, -1.25 , 2 ,3,4,5,6,7,8, \"w\" ", {-1.25, 2, 3, 4, 5, 6, 7, 8}, "w"},
      // Corners stop at the first field that is not a number; the rest is the word.
      {"\"F\",#000000,10,1,2,x,4,5,6,7,8,\"w\"", {1, 2, 0, 0, 0, 0, 0, 0}, "x,4,5,6,7,8,w"},
      {"\"F\",#000000,10,1,2,3,nan,5,6,7,8,\"w\"", {1, 2, 3, 0, 0, 0, 0, 0}, "nan,5,6,7,8,w"},
      {"\"F\",#000000,10,1,2", {1, 2, 0, 0, 0, 0, 0, 0}, ""},
      {"rubbish", {0, 0, 0, 0, 0, 0, 0, 0}, "rubbish"},
  };
  for (const auto& c : cases) {
    PaginaPDFText page;
    std::vector<std::string> words;
    ASSERT_EQ(ExtractPageWords(std::string(c.line) + "\r\n", page, words), 1u) << c.line;
    const auto& w = page.Words[0];
    const std::array<double, 8> got = {w.X1, w.Y1, w.X2, w.Y2, w.X3, w.Y3, w.X4, w.Y4};
    EXPECT_EQ(got, c.corners) << c.line;
    EXPECT_EQ(words[0], c.word) << c.line;
    EXPECT_EQ(w.Start, 0);
    EXPECT_EQ(w.Left, 0);
  }
}

TEST(ExtractPageWords, LinesEndAtCrLfOnly) {
  PaginaPDFText page;
  std::vector<std::string> words;
  const std::string text =
      "\"F\",#000000,10,1,2,3,4,5,6,7,8,\"uno\nx\"\r\n\"F\",#000000,10,1,2,3,4,5,6,7,8,\"due\rx\"\r\n"
      "\"F\",#000000,10,1,2,3,4,5,6,7,8,\"tre\"";
  ASSERT_EQ(ExtractPageWords(text, page, words), 3u);
  EXPECT_EQ(words, (std::vector<std::string>{"uno\nx", "due\rx", "tre"}));
  EXPECT_EQ(page.Words.size(), 3u);
  EXPECT_EQ(ExtractPageWords("", page, words), 0u);
  EXPECT_TRUE(page.Words.empty());
}

// What the page's text collector writes for a font named with a comma reads back whole.
TEST(ExtractPageWords, ReadsWhatTheTextCollectorWrites) {
  orvane::pdf::TPDFTextFunnel funnel;
  funnel.WordMode = true;
  funnel.OriginCorner = 1;
  funnel.PageWidth = 612;
  funnel.PageHeight = 792;
  funnel.AddText({1, 0, 0, 1, 0, 0}, u"perch\u00e9 \"si\"", {}, 10, 40, 700, 72, 10, "Arial,Bold", "#000000");
  funnel.AddText({1, 0, 0, 1, 0, 0}, u"Fine", {}, 10, 20, 600, 72, 10, "Font\"#,\x01", "#000000");
  PaginaPDFText page;
  std::vector<std::string> words;
  const std::u16string text = funnel.GetText();
  ASSERT_EQ(ExtractPageWords(Utf16ToCp1252(text), page, words), 2u);
  EXPECT_EQ(words[0], "perch\xe9 si");
  EXPECT_EQ(words[1], "Fine");
  const auto& w = page.Words[0];
  EXPECT_DOUBLE_EQ(w.X1, 72);
  EXPECT_DOUBLE_EQ(w.Y1, 92);
  EXPECT_DOUBLE_EQ(w.X3, 112);
  EXPECT_DOUBLE_EQ(w.Y3, 82);
}

TEST(WordBoxToPixels, RotationTable) {
  PosizioneParolaPDF word;  // bottom line y = 200 from x = 100 to 200, top line y = 180
  word.X1 = 100, word.Y1 = 200, word.X2 = 200, word.Y2 = 200, word.X3 = 200, word.Y3 = 180, word.X4 = 100, word.Y4 = 180;
  PosizioneParolaPDF origin;
  const struct {
    const PosizioneParolaPDF* word;
    PageBoxGeometry box;
    int width, height;
    WordRectangle expected;
  } cases[] = {
      {&word, {0, 0, 612, 792, 0}, 612, 792, {100, 180, 200, 200}},
      {&word, {0, 0, 612, 792, 90}, 792, 612, {592, 100, 612, 200}},
      {&word, {0, 0, 612, 792, 180}, 612, 792, {412, 592, 512, 612}},
      {&word, {0, 0, 612, 792, 270}, 792, 612, {180, 412, 200, 512}},
      {&word, {0, 0, 612, 792, 45}, 612, 792, {100, 180, 200, 200}},
      {&origin, {0, 0, 612, 792, 90}, 1056, 816, {1056, 0, 1056, 0}},
      // Crop box offset and scale.
      {&word, {50, 80, 306, 396, 0}, 612, 792, {100, 200, 300, 240}},
      // Crop box sizes are taken to the nearest integer.
      {&word, {0, 0, 611.6, 791.5, 0}, 612, 792, {100, 180, 200, 200}},
      // Halves go to the even neighbour: 100 × 0.5 = 50, 200 × 0.5 = 100, 180 × 0.5 = 90.
      {&word, {1, 1, 612, 792, 0}, 306, 396, {50, 90, 100, 100}},
  };
  for (const auto& c : cases) {
    const WordRectangle r = WordBoxToPixels(*c.word, c.box, c.width, c.height);
    EXPECT_EQ(r.Left, c.expected.Left) << c.box.Rotation << " " << c.width;
    EXPECT_EQ(r.Top, c.expected.Top) << c.box.Rotation << " " << c.width;
    EXPECT_EQ(r.Right, c.expected.Right) << c.box.Rotation << " " << c.width;
    EXPECT_EQ(r.Bottom, c.expected.Bottom) << c.box.Rotation << " " << c.width;
  }
}

TEST(WordBoxToPixels, HalvesRoundToEven) {
  PosizioneParolaPDF w;
  const struct {
    double x;
    int pixel;
  } cases[] = {{1, 0}, {3, 2}, {5, 2}, {7, 4}};
  for (const auto& c : cases) {
    w.X1 = w.X2 = w.X3 = w.X4 = c.x;
    w.Y1 = w.Y2 = w.Y3 = w.Y4 = 10;
    EXPECT_EQ(WordBoxToPixels(w, {0, 0, 612, 792, 0}, 306, 792).Left, c.pixel) << c.x;
  }
}

TEST(WordBoxToPixels, PageBoxWithoutExtentGivesNoRectangle) {
  PosizioneParolaPDF w;
  w.X1 = w.X2 = w.X3 = w.X4 = 100;
  w.Y1 = w.Y2 = w.Y3 = w.Y4 = 100;
  for (const PageBoxGeometry box : {PageBoxGeometry{0, 0, 0, 792, 0}, PageBoxGeometry{0, 0, 612, 0.4, 90},
                                    PageBoxGeometry{0, 0, -5, 792, 0}}) {
    PaginaPDFText page;
    page.Words = {w};
    MapWordBoxes(page, box, 612, 792);
    EXPECT_FALSE(HasRectangle(page.Words[0])) << box.Width << "x" << box.Height;
  }
  PaginaPDFText page;
  page.Words = {w};
  MapWordBoxes(page, {0, 0, 612, 792, 0}, 612, 792);
  EXPECT_TRUE(HasRectangle(page.Words[0]));
}

TEST(MatchWordsToParagraphs, PlacingTable) {
  const struct {
    std::vector<std::string> paragraphs;
    std::vector<std::string> words;
    std::vector<std::array<int, 3>> placed;  // start, end, paragraph
    std::vector<std::string> wordsAfter;
  } cases[] = {
      {{"Ciao mondo bello"}, {"Ciao", "mondo", "bello"}, {{1, 4, 0}, {6, 10, 0}, {12, 16, 0}}, {"Ciao", "mondo", "bello"}},
      {{"Uno due", "Tre"}, {"Uno", "due", "Tre"}, {{1, 3, 0}, {5, 7, 0}, {1, 3, 1}}, {"Uno", "due", "Tre"}},
      // One character ahead of Pos still places.
      {{"Uno -due"}, {"Uno", "due"}, {{1, 3, 0}, {6, 8, 0}}, {"Uno", "due"}},
      // Three characters ahead does not.
      {{"Uno xxdue"}, {"Uno", "due"}, {{1, 3, 0}, {0, 0, 0}}, {"Uno", "due"}},
      // Extra characters at either end are dropped from the word.
      {{"Ciao mondo"}, {"Ciao!", "(mondo"}, {{1, 4, 0}, {6, 10, 0}}, {"Ciao", "mondo"}},
      // Missing next word: matching goes on at the same place.
      {{"Uno due"}, {"Zzz", "Qqq", "Uno"}, {{0, 0, 0}, {0, 0, 0}, {1, 3, 0}}, {"Zzz", "Qqq", "Uno"}},
      // Next word within Pos + 5: Pos moves to it.
      {{"Uno xyz due"}, {"abc", "xyz", "due"}, {{0, 0, 0}, {5, 7, 0}, {9, 11, 0}}, {"abc", "xyz", "due"}},
      // Next word farther on: Pos moves to the next separator.
      {{"abcdefgh due"}, {"zz", "due"}, {{0, 0, 0}, {10, 12, 0}}, {"zz", "due"}},
      // A box that holds three words of the text: matching finds its place again at the next
      // word that reads as the next box with the one after it following, and places the rest.
      {{"di < ^ > a <u> e cosi via"},
       {"di", "<^>", "a", "<u>", "e", "cosi", "via"},
       {{1, 2, 0}, {0, 0, 0}, {10, 10, 0}, {12, 14, 0}, {16, 16, 0}, {18, 21, 0}, {23, 25, 0}},
       {"di", "<^>", "a", "<u>", "e", "cosi", "via"}},
      // Not at a word of the paragraph whose next word does not follow it.
      {{"ab x y z a q b c d e"}, {"ab", "zz", "a", "b", "c"}, {{1, 2, 0}, {0, 0, 0}, {0, 0, 0}, {14, 14, 0}, {16, 16, 0}},
       {"ab", "zz", "a", "b", "c"}},
      // A lone hyphen that is not in the text is passed over.
      {{"Uno due"}, {"Uno", "-", "due"}, {{1, 3, 0}, {0, 0, 0}, {5, 7, 0}}, {"Uno", "-", "due"}},
      // Empty words are skipped.
      {{"Uno due"}, {"Uno", "", "due"}, {{1, 3, 0}, {0, 0, 0}, {5, 7, 0}}, {"Uno", "", "due"}},
      // Words after the last paragraph stay unplaced.
      {{"Uno"}, {"Uno", "Due"}, {{1, 3, 0}, {0, 0, 0}}, {"Uno", "Due"}},
  };
  for (const auto& c : cases) {
    PaginaPDFText page = Page(c.paragraphs, std::vector<std::array<int, 4>>(c.words.size(), {10, 10, 20, 20}));
    std::vector<std::string> words = c.words;
    MatchWordsToParagraphs(page, 100, 100, words, false, 1);
    ASSERT_EQ(page.Words.size(), c.placed.size()) << c.paragraphs[0];
    for (std::size_t i = 0; i < c.placed.size(); ++i) {
      EXPECT_EQ(page.Words[i].Start, c.placed[i][0]) << c.paragraphs[0] << " word " << i;
      EXPECT_EQ(page.Words[i].End, c.placed[i][1]) << c.paragraphs[0] << " word " << i;
      EXPECT_EQ(page.Words[i].ParaIndex, c.placed[i][2]) << c.paragraphs[0] << " word " << i;
    }
    EXPECT_EQ(words, c.wordsAfter) << c.paragraphs[0];
    EXPECT_EQ(page.Paragraphs, c.paragraphs);
  }
}

TEST(MatchWordsToParagraphs, CleanTextTable) {
  const std::array<int, 4> on = {10, 10, 20, 20}, off = {-30, 10, 0, 20};
  const struct {
    const char* name;
    std::vector<std::string> paragraphs;
    std::vector<std::string> words;
    std::vector<std::array<int, 4>> rects;
    std::uint8_t sort;
    std::vector<std::string> paragraphsAfter;
    std::vector<std::string> wordsAfter;
    std::vector<std::array<int, 3>> placed;
  } cases[] = {
      {"invisible word", {"Ciao nascosto mondo"}, {"Ciao", "nascosto", "mondo"}, {on, off, on}, 0,
       {"Ciao  mondo"}, {"Ciao", "mondo"}, {{1, 4, 0}, {7, 11, 0}}},
      {"off the bottom", {"Ciao sotto"}, {"Ciao", "sotto"}, {on, {10, 100, 20, 110}}, 0,
       {"Ciao "}, {"Ciao"}, {{1, 4, 0}}},
      {"page number word", {"Testo.", "12"}, {"Testo.", "12"}, {on, {50, 80, 56, 88}}, 0,
       {"Testo."}, {"Testo."}, {{1, 6, 0}}},
      // A page number stands alone on its line; a number that ends a line of text is text.
      {"date that ends a letter", {"Roma, 12 marzo 2024"}, {"Roma,", "12", "marzo", "2024"},
       {{10, 80, 30, 88}, {33, 80, 40, 88}, {43, 80, 63, 88}, {66, 80, 80, 88}}, 1,
       {"Roma, 12 marzo 2024"}, {"Roma,", "12", "marzo", "2024"}, {{1, 5, 0}, {7, 8, 0}, {10, 14, 0}, {16, 19, 0}}},
      {"year that ends a page", {"Fondata", "nel 1872"}, {"Fondata", "nel", "1872"},
       {{10, 70, 40, 78}, {10, 80, 22, 88}, {25, 80, 41, 88}}, 0,
       {"Fondata", "nel 1872"}, {"Fondata", "nel", "1872"}, {{1, 7, 0}, {1, 3, 1}, {5, 8, 1}}},
      {"footer's number set apart", {"Testo.", "Manuale 12"}, {"Testo.", "Manuale", "12"},
       {on, {10, 90, 40, 96}, {85, 90, 90, 96}}, 0,
       {"Testo.", "Manuale "}, {"Testo.", "Manuale"}, {{1, 6, 0}, {1, 7, 1}}},
      {"number alone without a rectangle", {"Testo.", "12"}, {"Testo.", "12"}, {on, {0, 0, 0, 0}}, 0,
       {"Testo."}, {"Testo."}, {{1, 6, 0}}},
      {"number ending a paragraph without a rectangle", {"nel 1872"}, {"nel", "1872"}, {on, {0, 0, 0, 0}}, 0,
       {"nel 1872"}, {"nel", "1872"}, {{1, 3, 0}, {5, 8, 0}}},
      {"page number paragraph", {"Testo.", "12"}, {"Testo."}, {on}, 0,
       {"Testo."}, {"Testo."}, {{1, 6, 0}}},
      {"zero is no page number", {"Testo.", "0"}, {"Testo."}, {on}, 0,
       {"Testo.", "0"}, {"Testo."}, {{1, 6, 0}}},
      {"unplaced dropped", {"Uno due"}, {"Uno", "zzz", "due"}, {on, on, on}, 0,
       {"Uno due"}, {"Uno", "due"}, {{1, 3, 0}, {5, 7, 0}}},
      {"empty paragraph deleted", {"Uno", "nascosto", "Tre"}, {"Uno", "nascosto", "Tre"}, {on, off, on}, 0,
       {"Uno", "Tre"}, {"Uno", "Tre"}, {{1, 3, 0}, {1, 3, 1}}},
      {"sorted top to bottom", {"Sotto.", "Sopra.", "Nessuna"}, {"Sotto.", "Sopra."}, {{10, 50, 20, 60}, {10, 10, 20, 20}}, 1,
       {"Sopra.", "Sotto.", "Nessuna"}, {"Sotto.", "Sopra."}, {{1, 6, 1}, {1, 6, 0}}},
      {"not sorted when asked not to", {"Sotto.", "Sopra."}, {"Sotto.", "Sopra."}, {{10, 50, 20, 60}, {10, 10, 20, 20}}, 0,
       {"Sotto.", "Sopra."}, {"Sotto.", "Sopra."}, {{1, 6, 0}, {1, 6, 1}}},
  };
  for (const auto& c : cases) {
    PaginaPDFText page = Page(c.paragraphs, c.rects);
    std::vector<std::string> words = c.words;
    MatchWordsToParagraphs(page, 100, 100, words, true, c.sort);
    EXPECT_EQ(page.Paragraphs, c.paragraphsAfter) << c.name;
    EXPECT_EQ(words, c.wordsAfter) << c.name;
    ASSERT_EQ(page.Words.size(), c.placed.size()) << c.name;
    for (std::size_t i = 0; i < c.placed.size(); ++i) {
      EXPECT_EQ(page.Words[i].Start, c.placed[i][0]) << c.name << " word " << i;
      EXPECT_EQ(page.Words[i].End, c.placed[i][1]) << c.name << " word " << i;
      EXPECT_EQ(page.Words[i].ParaIndex, c.placed[i][2]) << c.name << " word " << i;
    }
  }
}

// The sort reads each room across the page from top to bottom: columns (or a sidebar and the
// text beside it) one after the other in the page text's order, a title across them first, a
// footer across them last, and a column's paragraphs set out of order by their writer in order. A picture 100 pixels wide, columns from
// 5 to 45 and from 55 to 95.
TEST(MatchWordsToParagraphs, SortsTopToBottomWithinEachColumn) {
  const struct {
    const char* name;
    std::vector<std::string> paragraphs;  // one word each, or two words for "Segue qui"
    std::vector<std::array<int, 4>> rects;
    std::vector<std::string> sorted;
  } cases[] = {
      {"two columns",
       {"Sinistra1", "Sinistra2", "Destra1", "Destra2"},
       {{5, 10, 45, 18}, {5, 50, 45, 58}, {55, 12, 95, 20}, {55, 52, 95, 60}},
       {"Sinistra1", "Sinistra2", "Destra1", "Destra2"}},
      {"title across the columns written last",
       {"Sinistra1", "Destra1", "Titolo"},
       {{5, 30, 45, 38}, {55, 30, 95, 38}, {20, 5, 80, 15}},
       {"Titolo", "Sinistra1", "Destra1"}},
      {"footer across the columns written first",
       {"Piede", "Sinistra1", "Destra1"},
       {{10, 90, 90, 96}, {5, 10, 45, 18}, {55, 12, 95, 20}},
       {"Sinistra1", "Destra1", "Piede"}},
      {"a column written out of order",
       {"Sinistra2", "Sinistra1", "Destra1"},
       {{5, 50, 45, 58}, {5, 10, 45, 18}, {55, 12, 95, 20}},
       {"Sinistra1", "Sinistra2", "Destra1"}},
      // A slide's navigation entries in a sidebar beside its text.
      {"sidebar beside the text",
       {"Voce1", "Voce2", "Testo1", "Testo2"},
       {{2, 10, 20, 16}, {2, 30, 20, 36}, {30, 12, 95, 20}, {30, 32, 95, 40}},
       {"Voce1", "Voce2", "Testo1", "Testo2"}},
      // A paragraph that goes on at the head of the next column is placed by its first line.
      {"paragraph going on in the next column",
       {"Sinistra1", "Segue qui", "Destra2"},
       {{5, 10, 45, 18}, {5, 80, 45, 88}, {55, 5, 95, 13}, {55, 40, 95, 48}},
       {"Sinistra1", "Segue qui", "Destra2"}},
  };
  for (const auto& c : cases) {
    PaginaPDFText page = Page(c.paragraphs, c.rects);
    std::vector<std::string> words;
    for (const auto& p : c.paragraphs)
      for (std::size_t at = 0; at <= p.size();) {
        const std::size_t blank = std::min(p.find(' ', at), p.size());
        words.push_back(p.substr(at, blank - at));
        at = blank + 1;
      }
    MatchWordsToParagraphs(page, 100, 100, words, true, 1);
    EXPECT_EQ(page.Paragraphs, c.sorted) << c.name;
    // Every word went with its paragraph.
    for (std::size_t i = 0; i < page.Words.size(); ++i)
      EXPECT_NE(page.Paragraphs[static_cast<std::size_t>(page.Words[i].ParaIndex)].find(words[i]), std::string::npos)
          << c.name << " word " << words[i];
    // With the sort off the page text's order stays.
    PaginaPDFText unsorted = Page(c.paragraphs, c.rects);
    std::vector<std::string> again = words;
    MatchWordsToParagraphs(unsorted, 100, 100, again, true, 0);
    EXPECT_EQ(unsorted.Paragraphs, c.paragraphs) << c.name;
  }
}

TEST(MatchWordsToParagraphs, WithoutCleanTextNothingIsDroppedOrMoved) {
  PaginaPDFText page = Page({"Sotto.", "Sopra.", "12"}, {{-30, 500, 0, 510}, {10, 100, 20, 110}, {10, 10, 20, 20}});
  std::vector<std::string> words = {"Sotto.", "Sopra.", "12"};
  MatchWordsToParagraphs(page, 100, 100, words, false, 1);
  EXPECT_EQ(page.Paragraphs, (std::vector<std::string>{"Sotto.", "Sopra.", "12"}));
  EXPECT_EQ(words.size(), 3u);
  EXPECT_EQ(page.Words[0].Start, 1);
  EXPECT_EQ(page.Words[2].ParaIndex, 2);
}

TEST(MatchWordsToParagraphs, SentenceFlags) {
  const struct {
    std::vector<std::string> paragraphs;
    int starts, ends;
  } cases[] = {
      {{"continua qui.", "Fine del testo e"}, 1, 1},
      {{"Inizio.", "Fine."}, 0, 0},
      {{"", "-segue", "parola_", " "}, 1, 1},
      {{"Numero 3"}, 0, 0},
      {{"\xE8 aperto", "fino alla citt\xE0"}, 1, 1},
  };
  for (const auto& c : cases) {
    PaginaPDFText page;
    page.Paragraphs = c.paragraphs;
    page.StartsInSentence = 7;
    std::vector<std::string> words;
    MatchWordsToParagraphs(page, 100, 100, words, false, 0);
    EXPECT_EQ(page.StartsInSentence, c.starts) << c.paragraphs[0];
    EXPECT_EQ(page.EndsInSentence, c.ends) << c.paragraphs[0];
  }
}

TEST(BuildWordString, OffsetsAndLengths) {
  PaginaPDFText page;
  page.Words.resize(3);
  BuildWordString(page, {"Uno", "", "tre"});
  EXPECT_EQ(page.WordString, "Unotre");
  EXPECT_EQ(page.Words[1].WordOffset, 3);
  EXPECT_EQ(page.Words[1].WordLength, 0);
  EXPECT_EQ(page.Words[2].WordOffset, 3);
  EXPECT_EQ(page.Words[2].WordLength, 3);
}

TEST(FindWordBox, Table) {
  // Paragraph 0: "Uno due" on the first line, "tre" on the second; paragraph 1 elsewhere.
  PaginaPDFText page;
  page.Words = {Word(1, 3, 0, {10, 10, 50, 20}), Word(5, 7, 0, {60, 10, 100, 20}), Word(9, 11, 0, {10, 30, 40, 40}),
                Word(1, 4, 1, {10, 60, 40, 70})};
  // A lower line listed first is replaced by a higher one.
  PaginaPDFText reversed;
  reversed.Words = {Word(9, 11, 0, {10, 30, 40, 40}), Word(1, 3, 0, {10, 10, 50, 20})};
  const struct {
    const PaginaPDFText* page;
    int paragraph, start, end;
    bool found;
    WordRectangle expected;
  } cases[] = {
      {&page, 0, 1, 7, true, {10, 10, 100, 20}},
      {&page, 0, 5, 11, true, {60, 10, 100, 20}},
      {&page, 0, 9, 11, true, {10, 30, 40, 40}},
      {&page, 0, 2, 2, true, {10, 10, 50, 20}},
      {&page, 1, 1, 4, true, {10, 60, 40, 70}},
      {&page, 0, 12, 20, false, {-1000, 0, 0, 0}},
      {&page, 2, 1, 4, false, {-1000, 0, 0, 0}},
      {&reversed, 0, 1, 11, true, {10, 10, 50, 20}},
  };
  for (const auto& c : cases) {
    WordRectangle r;
    EXPECT_EQ(FindWordBox(*c.page, c.paragraph, c.start, c.end, r), c.found) << c.start << "-" << c.end;
    EXPECT_EQ(r.Left, c.expected.Left) << c.start << "-" << c.end;
    EXPECT_EQ(r.Top, c.expected.Top) << c.start << "-" << c.end;
    EXPECT_EQ(r.Right, c.expected.Right) << c.start << "-" << c.end;
    EXPECT_EQ(r.Bottom, c.expected.Bottom) << c.start << "-" << c.end;
  }
}
