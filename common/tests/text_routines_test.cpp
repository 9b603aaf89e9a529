/*
 * Pins down the text routines by example: sentence and word measures, the thinning of short
 * navigation fragments out of web text, the reflow of wrapped lines into paragraphs, and the
 * decoding of HTML entities. The helpers Wrapped and Balanced wrap one long sentence greedily or
 * evenly, so that reflow can be checked at many widths. MuseumPage gives several tests one page
 * together with the texts it marks as navigation. The last tests feed megabytes of degenerate
 * input and random bytes, to check that the routines finish and keep the shape of their output.
 * FormatTextForReading is also checked to call the handler installed with
 * platform::SetPumpHandler.
 */
#include "common/TextRoutines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/pump/Pump.h"

namespace orvane {
namespace {

using namespace std::string_literals;

TEST(FirstSentenceEnd, FindsTheEarliestSeparator) {
  struct Case {
    std::string text;
    std::size_t pos;
  };
  // The result is the index just past the earliest separator, or 0 when there is none. In "a|b"
  // the bar sits at 1, giving 2, and a CR or LF at 2 gives 3. A point between two figures is
  // skipped, so in "alle 19.30." only the last stop counts, giving 11.
  const Case cases[] = {
      {"a|b", 2},
      {"no separator here", 0},
      {"x  y.", 2},  // the two blanks come before the full stop
      {"", 0},
      {"ab\r\ncd", 3},
      {"ab\ncd", 3},
      {"a\xA6", 2},
      {"Hi!", 3},
      {"Who?", 4},
      {"x]", 2},
      {"x}", 2},
      {"a) b c", 0},  // ")" ends no sentence
      {"a b c ", 0},  // single blanks, even at the end
      {"\x85\x93\x9F.", 4},
      // A point between two figures is part of a number.
      {"costa 7.50 euro", 0},
      {"alle 19.30.", 11},
      {"capitolo 3. Poi", 11},
      {"v.2", 2},
      {"8.", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(FirstSentenceEnd(c.text), c.pos) << c.text;
}

TEST(CountWords, CountsRunsOfSeparators) {
  struct Case {
    std::string text;
    std::size_t words;
  };
  // A tab is no separator, so "\tone\ttwo\t" is a single word. Leading separators add nothing, so
  // "...!?" counts 0 and "a.b.c." counts 3.
  const Case cases[] = {
      {"", 0},
      {"   \t\r\n", 0},
      {"...!?", 0},
      {"one", 1},
      {"one two", 2},
      {"  one,  two...three!  ", 3},
      {"(a) b", 2},      // "(" is no separator; ") " is one run
      {"\tone\ttwo\t", 1},  // a tab inside is no separator
      {"a.b.c.", 3},
      {"\x93" "a\x94 b", 2},
      {"x\r\ny", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(CountWords(c.text), c.words) << c.text;
}

TEST(CountBlanks, CountsRunsOfBlanksInsideTheTrimmedText) {
  // Only runs of spaces between the trimmed ends count. "  a   b  c " trims to "a   b  c", which
  // has two runs. A tab is no blank, so in "a \t b" it splits the spaces into two runs.
  EXPECT_EQ(CountBlanks(""), 0u);
  EXPECT_EQ(CountBlanks("abc"), 0u);
  EXPECT_EQ(CountBlanks("a b"), 1u);
  EXPECT_EQ(CountBlanks("  a   b  c "), 2u);
  EXPECT_EQ(CountBlanks("a\tb"), 0u);
  EXPECT_EQ(CountBlanks("a \t b"), 2u);
}

TEST(LongestWordLength, CountsTheBlankAfterAWord) {
  struct Case {
    std::string text;
    std::size_t length;
  };
  // A word's length includes the one blank after it, once runs of blanks have collapsed. In "abcd
  // ab" the first word gives 4 + 1 = 5, while the last word of "ab abcd" has no blank after it and
  // gives 4. A tab belongs to the word, so "aaaaa\t b" gives 5 + 1 + 1 = 7.
  const Case cases[] = {
      {"", 0},
      {"   ", 0},
      {"abc", 3},
      {"ab abcd", 4},
      {"abcd ab", 5},        // "abcd" and its blank
      {"a   bb   ccc", 3},   // runs of blanks collapse first
      {"aaaaa\t b", 7},      // a tab is part of the word
      {"  x  ", 1},
      {std::string(25, 'w') + " is long", 26},
  };
  for (const Case& c : cases) EXPECT_EQ(LongestWordLength(c.text), c.length) << c.text;
}

TEST(RemoveWebNoise, KeepsSentencesAndThinsOutMenus) {
  struct Case {
    std::string name;
    std::string text;
    std::string expected;
  };
  // Fragments are cut at sentence ends, bars, line breaks and double blanks, and the kept ones are
  // joined with CRLF. A run of three or more short fragments keeps only its first and last. A
  // sentence holding a 25-letter word goes, single signs and bare punctuation go, and a lone
  // letter leaves nothing. Points inside numbers do not cut.
  const Case cases[] = {
      {"empty", "", ""},
      {"blanks only", " \t\r\n ", ""},
      {"overlong word dropped, unfinished last sentence kept",
       "This is the first long sentence here. Abcdefghijklmnopqrstuvwxy is a word too long here. "
       "And this is a long final sentence without stop",
       "This is the first long sentence here.\r\nAnd this is a long final sentence without stop"},
      {"run of short fragments keeps its ends",
       "Home|News|Sport|Contact|Now read this long article sentence please.",
       "Home|\r\nContact|\r\nNow read this long article sentence please."},
      {"only short fragments keep the first and the last", "Aa|Bb|Cc|Dd", "Aa|\r\nDd"},
      {"two short fragments both stay", "Aa|Bb", "Aa|\r\nBb"},
      {"single signs dropped",
       "Long sentence number one is right here. !? . Another long sentence is also right here.",
       "Long sentence number one is right here.\r\nAnother long sentence is also right here."},
      {"pure punctuation dropped",
       "Long sentence number one is right here. )] ,. ;:? Another long sentence is also right here.",
       "Long sentence number one is right here.\r\nAnother long sentence is also right here."},
      {"lines are fragments", "Menu\r\nLink\r\nThis is a real sentence of the article.\r\n",
       "Menu\r\nLink\r\nThis is a real sentence of the article."},
      {"two blanks split", "Short one  another bit of text", "Short one\r\nanother bit of text"},
      {"one word", "Hello", "Hello"},
      {"one letter", "A", ""},
      {"short between long stays",
       "This is the first long sentence here. Menu. This is the second long sentence here.",
       "This is the first long sentence here.\r\nMenu.\r\nThis is the second long sentence here."},
      {"prices stay whole", "Il biglietto costa 7.50 euro, il ridotto 8.30. Si entra alle 19.30 in punto.",
       "Il biglietto costa 7.50 euro, il ridotto 8.30.\r\nSi entra alle 19.30 in punto."},
  };
  for (const Case& c : cases) EXPECT_EQ(RemoveWebNoise(c.text), c.expected) << c.name;
}

TEST(NavigationTexts, HoldsLinksAndRowsOfLinks) {
  NavigationTexts navigation;
  for (const char* text : {"Home", "Chi siamo", "Contatti", "Orari e biglietti", "Musei\nMostre\nEventi"})
    navigation.Add(text);
  struct Case {
    std::string fragment;
    bool held;
  };
  // Holds matches whole links only. That means a fragment trimmed of blanks and bars, one line of
  // an added text, or several whole links in a row. Part of a link, a link followed by other
  // words, a bare bar and an empty fragment are not held.
  const Case cases[] = {
      {"Home", true},
      {"Home |", true},
      {"  Chi siamo  ", true},
      {"Mostre", true},  // a line of a navigation element
      {"Home Contatti Chi siamo", true},
      {"Home | Orari e biglietti", true},
      {"Orari", false},  // part of a link only
      {"Orari dei musei", false},
      {"la Fontana Maggiore", false},
      {"Home della Fontana", false},
      {"|", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(navigation.Holds(c.fragment), c.held) << c.fragment;
  // A NavigationTexts with nothing added holds no fragment at all.
  EXPECT_FALSE(NavigationTexts().Holds("Home"));
}

// A page as a browser gives its text: a menu, a list, a heading over a table, prices and
// a footer of links, with what the page marks as links and navigation.
struct MuseumPage {
  // The lines end in LF only. The prices 7.50, 8.30 and 19.30 check that a point between figures
  // never ends a sentence.
  std::string text =
      "Home\nMusei\nMostre\nContatti\nMusei di Perugia\nEcco le cose da non perdere:\nla Fontana Maggiore\n"
      "il Palazzo dei Priori\nla Rocca Paolina\nOrari dei musei\nmuseo\tapertura\n"
      "Galleria Nazionale\t8.30-19.30\nRocca Paolina\t9.00-19.30\n"
      "Il biglietto intero costa 7.50 euro, il ridotto 8.30 e quello per tutti i musei 19.30 euro.\n"
      "Chi siamo | Privacy | Note legali | Mappa del sito\n";
  NavigationTexts navigation;
  MuseumPage() {
    for (const char* link :
         {"Home", "Musei", "Mostre", "Contatti", "Chi siamo", "Privacy", "Note legali", "Mappa del sito"})
      navigation.Add(link);
    // The whole menu and footer texts are added besides the single links, so Holds can match each
    // of their lines and their rows of links.
    navigation.Add("Home\nMusei\nMostre\nContatti");                           // <nav>
    navigation.Add("Chi siamo | Privacy | Note legali | Mappa del sito");  // <footer>
  }
};

TEST(RemoveWebNoise, ThinsOutOnlyWhatThePageMarksAsNavigation) {
  // With navigation given, only the fragments the page marks are thinned to the ends of their
  // runs. The page's own short lines, such as the list entries and the table heading, all stay.
  const MuseumPage page;
  // The menu and the footer keep the ends of their runs, as before; the page's own short
  // lines all stay, and the prices stay whole.
  EXPECT_EQ(RemoveWebNoise(page.text, &page.navigation),
            "Home\r\nMusei di Perugia\r\nEcco le cose da non perdere:\r\nla Fontana Maggiore\r\n"
            "il Palazzo dei Priori\r\nla Rocca Paolina\r\nOrari dei musei\r\nmuseo\tapertura\r\n"
            "Galleria Nazionale\t8.30-19.30\r\nRocca Paolina\t9.00-19.30\r\n"
            "Il biglietto intero costa 7.50 euro, il ridotto 8.30 e quello per tutti i musei 19.30 euro.\r\n"
            "Chi siamo |\r\nMappa del sito");
}

TEST(FormatTextForReading, ReadsAWebPagesListHeadingTableAndPricesWhole) {
  const MuseumPage page;
  const std::string expected =
      "Musei di Perugia\r\nEcco le cose da non perdere:\r\nla Fontana Maggiore\r\n"
      "il Palazzo dei Priori\r\nla Rocca Paolina\r\nOrari dei musei\r\nmuseo\tapertura\r\n"
      "Galleria Nazionale\t8.30-19.30\r\nRocca Paolina\t9.00-19.30\r\n"
      "Il biglietto intero costa 7.50 euro, il ridotto 8.30 e quello per tutti i musei 19.30 euro.\r\n";
  std::string filtered = page.text;
  // With filtering on, the noise removal runs first and the kept fragments are then reflowed, so
  // the footer's two kept ends join into one line.
  FormatTextForReading(filtered, true, &page.navigation);
  EXPECT_EQ(filtered, "Home\r\n" + expected + "Chi siamo | Mappa del sito\r\n");
  std::string whole = page.text;
  // Without filtering every line stays and only the line ends change to CRLF. The short list and
  // table lines stay apart rather than running on.
  FormatTextForReading(whole, false);
  EXPECT_EQ(whole, "Home\r\nMusei\r\nMostre\r\nContatti\r\n" + expected +
                       "Chi siamo | Privacy | Note legali | Mappa del sito\r\n");
}

TEST(FormatTextForReading, ReflowsLinesIntoParagraphs) {
  struct Case {
    std::string name;
    std::string text;
    std::string expected;
  };
  // A line ending in a hyphen or underscore joins the next with no blank, and a broken line joins
  // with one blank. End signs close a paragraph. After an empty line a lower-case start goes on,
  // while a capital starts a new paragraph. Runs of empty lines become one, and that one is kept
  // only after a finished sentence. Every output line ends in CRLF, the last one included.
  const Case cases[] = {
      {"empty", "", ""},
      {"blanks only", "  \r\n \t", ""},
      {"hyphen joins", "infor-\r\nmazione.", "informazione.\r\n"},
      {"underscore joins", "snake_\r\ncase end", "snakecase end\r\n"},
      {"hyphen joins before a capital too", "Jean-\r\nPaul.", "JeanPaul.\r\n"},
      {"broken line joins with a blank", "Line one\r\nline two.\r\n", "Line one line two.\r\n"},
      {"lower case after an empty line continues",
       "The paragraph begins\r\n\r\nand goes on.\r\n", "The paragraph begins and goes on.\r\n"},
      {"capital after an empty line starts a paragraph", "The title\r\n\r\nSome text.\r\n",
       "The title\r\nSome text.\r\n"},
      {"runs of empty lines give one", "One.\r\n\r\n\r\n\r\nTwo.", "One.\r\n\r\nTwo.\r\n"},
      {"every end sign ends", "Why?\r\nBecause!\r\nSo.", "Why?\r\nBecause!\r\nSo.\r\n"},
      {"LF lines", "a\nb.\nc", "a b.\r\nc\r\n"},
      {"CR lines", "a\rb.", "a b.\r\n"},
      {"a line ends at the later of the first CR and LF", "a\nb\r\nc.", "a\nb c.\r\n"},
      {"lines are trimmed", "  Hello   \r\n   world.  ", "Hello world.\r\n"},
      {"empty line after a finished paragraph", "x.\r\n\r\ny", "x.\r\n\r\ny\r\n"},
      {"an accented capital starts a paragraph", "Titolo\r\n\r\n\xE8 vero.\r\n", "Titolo\r\n\xE8 vero.\r\n"},
      {"bytes 0x80-0x9F pass", "\x80\x85\x9F text.", "\x80\x85\x9F text.\r\n"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    FormatTextForReading(text, false);
    EXPECT_EQ(text, c.expected) << c.name;
  }
}

// Plain text wrapped as an editor wraps it: as many words a line as fit within width.
std::string Wrapped(const std::string& prose, std::size_t width) {
  std::string text, line;
  std::size_t start = 0;
  while (start < prose.size()) {
    std::size_t end = prose.find(' ', start);
    if (end == std::string::npos) end = prose.size();
    const std::string word = prose.substr(start, end - start);
    // A word opens a new line only when the current line already holds a word, so a word wider
    // than width still gets a line of its own. For example, Wrapped("aa bb cc", 5) gives "aa
    // bb\r\ncc\r\n", since 2 + 1 + 2 = 5 fits and 5 + 1 + 2 = 8 does not.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      text += line + "\r\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    // After the last word, end is prose.size(), so start passes the end and the loop stops.
    start = end + 1;
  }
  return text + line + "\r\n";
}

// One sentence with no line break and a single full stop at its end, so any wrapping of it must
// reflow back into exactly this text plus CRLF.
const std::string kProse =
    "Caro amico, ti scrivo da una piccola citt\xE0 della Romagna dove sono arrivato ieri sera con il treno che parte "
    "da Milano alle sei e arriva dopo quasi tre ore di viaggio tra campi e paesi che conosci bene, perche ci siamo "
    "passati insieme tante volte quando andavamo a trovare Giulia e la sua famiglia che abitava vicino a Bologna, in "
    "quella casa grande con il giardino dove passavamo le estati a leggere e a parlare di tutto quello che avremmo "
    "fatto da grandi, senza sapere che la vita ci avrebbe portati lontano, tu a Roma e io qui, a guardare dalla "
    "finestra la piazza dove la gente passa piano e si ferma a bere un caff\xE8 come se il tempo non avesse fretta, "
    "mentre Marco mi racconta delle sue giornate in ufficio e dei progetti che non finiscono mai, e io penso che "
    "forse anche noi dovremmo fermarci un poco a guardare le cose che abbiamo intorno.";

TEST(FormatTextForReading, HeadingsStayApartWhileWrappedLinesRunOn) {
  struct Case {
    std::string name;
    std::string text;
    std::string expected;
  };
  const std::string letter =
      "Caro amico, ti scrivo per dirti che la citt\xE0 \xE8 bella e che il caff\xE8 \xE8 pi\xF9 buono di quanto "
      "ricordassi.";
  // The 120-letter run makes this one line far wider than the wrapped prose before it.
  const std::string address = "Indirizzo: https://www.comune.forli.fc.it/" + std::string(120, 'x') + ".";
  std::vector<Case> cases = {
      {"a letter's title and closing", "Lettera di prova\r\n" + letter + "\r\nUn caro saluto\r\nMario\r\n",
       "Lettera di prova\r\n" + letter + "\r\nUn caro saluto\r\nMario\r\n"},
      {"a slide's entries", "Benvenuti a Forl\xEC\r\nIn centro la citt\xE0 \xE8 bella\r\nIl caff\xE8 \xE8 pi\xF9 buono",
       "Benvenuti a Forl\xEC\r\nIn centro la citt\xE0 \xE8 bella\r\nIl caff\xE8 \xE8 pi\xF9 buono\r\n"},
      {"a web page's heading", "Titolo: Forl\xEC.\r\n\r\nBenvenuti a Forl\xEC\r\nLa citt\xE0 \xE8 bella.\r\n",
       "Titolo: Forl\xEC.\r\n\r\nBenvenuti a Forl\xEC\r\nLa citt\xE0 \xE8 bella.\r\n"},
      {"a lower-case line goes on", "Forl\xEC\r\nla citt\xE0 \xE8 bella.", "Forl\xEC la citt\xE0 \xE8 bella.\r\n"},
      // Short lines in a row are read apart before a lower-case line too, when its first
      // word would have fitted on the line before: the list of a web page, a line each.
      {"a list's entries", "Ecco le cose da non perdere:\r\nla Fontana Maggiore\r\nil Palazzo dei Priori\r\n"
       "la Rocca Paolina\r\n",
       "Ecco le cose da non perdere:\r\nla Fontana Maggiore\r\nil Palazzo dei Priori\r\nla Rocca Paolina\r\n"},
      // Across an empty line a lower-case line goes on, but after a colon that announces it.
      {"a lower-case line after an empty line", "Benvenuti in centro\r\n\r\ne buona visita",
       "Benvenuti in centro e buona visita\r\n"},
      {"a list after a colon and an empty line",
       "Ecco le cose da non perdere:\r\n\r\nla Fontana Maggiore\r\nil Palazzo dei Priori\r\n",
       "Ecco le cose da non perdere:\r\nla Fontana Maggiore\r\nil Palazzo dei Priori\r\n"},
      {"a line wrapped before a long word goes on",
       Wrapped(kProse, 70) + "Per sapere quando partono i treni guardate su\r\n"
       "https://www.trenitalia.it/orari-e-biglietti/romagna-e-marche.html ogni giorno.",
       kProse + "\r\nPer sapere quando partono i treni guardate su "
       "https://www.trenitalia.it/orari-e-biglietti/romagna-e-marche.html ogni giorno.\r\n"},
      // The rows of a table as a browser gives them, cells between TABs, and the header
      // lines of a mail: each a paragraph, also where they are as long as wrapped lines.
      {"rows of cells", "Da:\tAnna Maria Rossi <anna.maria.rossi@example.it>\r\nA:\tbruno.bianchi@example.it\r\n"
       "Oggetto:\tla gita a Perugia\r\n\r\n" + Wrapped(kProse, 50),
       "Da:\tAnna Maria Rossi <anna.maria.rossi@example.it>\r\nA:\tbruno.bianchi@example.it\r\n"
       "Oggetto:\tla gita a Perugia\r\n" + kProse + "\r\n"},
      {"a cell's text going on in the next line",
       Wrapped(kProse, 70) + "329752\tProblem with the has_selection notification when\r\n"
       "\tdeleting the selection of the text\r\n",
       kProse + "\r\n329752\tProblem with the has_selection notification when deleting the selection of the text\r\n"},
      {"an accented capital starts its line", "Titolo\r\n\xC8 vero.", "Titolo\r\n\xC8 vero.\r\n"},
      {"a heading above wrapped lines", "Capitolo primo\r\n" + Wrapped(kProse, 70),
       "Capitolo primo\r\n" + kProse + "\r\n"},
      {"a long line does not widen wrapped lines", Wrapped(kProse, 70) + address,
       kProse + "\r\n" + address + "\r\n"},
  };
  // Wrapped lines begin with a capital here and there: each still runs on.
  std::size_t capitalsAtLineStart = 0;
  // Each width gives another wrapped copy that must reflow into kProse. Lines that begin with a
  // capital are counted across all widths.
  for (std::size_t width : {64, 68, 70, 72, 76, 80}) {
    const std::string wrapped = Wrapped(kProse, width);
    // Wrapped text always ends in CRLF, so the last find lands at size - 2 and the condition ends
    // the loop there, before any byte past the end is read.
    for (std::size_t at = wrapped.find("\r\n"); at + 2 < wrapped.size(); at = wrapped.find("\r\n", at + 2))
      capitalsAtLineStart += wrapped[at + 2] >= 'A' && wrapped[at + 2] <= 'Z';
    cases.push_back({"wrapped at " + std::to_string(width), wrapped, kProse + "\r\n"});
  }
  // This guards the test's premise: with fewer capitals at line starts, run-on lines that begin
  // with a capital would hardly be exercised.
  ASSERT_GE(capitalsAtLineStart, 3u);
  for (const Case& c : cases) {
    std::string text = c.text;
    FormatTextForReading(text, false);
    EXPECT_EQ(text, c.expected) << c.name;
  }
}

// Plain text wrapped as fmt and par wrap it: the lines as even as they can be within
// width (least sum of squares of what each line but the last leaves free).
std::string Balanced(const std::string& prose, std::size_t width) {
  std::vector<std::string> words;
  // Words are cut at single blanks. The text is then costed from the last word back.
  for (std::size_t start = 0, end; start < prose.size(); start = end + 1) {
    end = prose.find(' ', start);
    if (end == std::string::npos) end = prose.size();
    words.push_back(prose.substr(start, end - start));
  }
  const std::size_t n = words.size();
  // cost[i] is the least sum of squared free columns for words i..n-1, and next[i] is the word
  // that starts the line after. SIZE_MAX marks a tail that has no layout yet.
  std::vector<std::size_t> cost(n + 1, SIZE_MAX), next(n + 1, n);
  cost[n] = 0;
  for (std::size_t i = n; i-- > 0;) {
    std::size_t length = 0;
    for (std::size_t j = i; j < n; ++j) {
      length += (j > i ? 1 : 0) + words[j].size();
      // Stop as soon as the words no longer fit. A single word wider than width leaves cost[i] at
      // SIZE_MAX.
      if (length > width) break;
      const std::size_t free = width - length;
      const std::size_t c = (j + 1 == n ? 0 : free * free) + cost[j + 1];
      // A tail still at SIZE_MAX is skipped, since c wrapped around when it was added.
      if (cost[j + 1] != SIZE_MAX && c < cost[i]) cost[i] = c, next[i] = j + 1;
    }
  }
  std::string text;
  // Walks the chosen breaks from word 0, each line running up to word next[i].
  for (std::size_t i = 0; i < n; i = next[i]) {
    for (std::size_t j = i; j < next[i]; ++j) text += (j > i ? " " : "") + words[j];
    text += "\r\n";
  }
  return text;
}

// A newspaper's column or a mail wrapped at 35 columns is prose all the same: its lines go
// on into a line that begins in lower case, or with a capital that did not fit, as a wide
// text's do; a narrow text's list, heading and closing still stand apart.
TEST(FormatTextForReading, NarrowWrappedProseIsReadInWholeSentences) {
  struct Case {
    std::string name;
    std::string text;
    std::string expected;
  };
  std::vector<Case> cases;
  // At every narrow width both greedy and balanced wrapping must reflow into the one sentence.
  for (std::size_t width : {25, 30, 35}) {
    cases.push_back({"wrapped at " + std::to_string(width), Wrapped(kProse, width), kProse + "\r\n"});
    cases.push_back({"balanced at " + std::to_string(width), Balanced(kProse, width), kProse + "\r\n"});
  }
  const std::string going =
      "Ti scrivo da Forl\xEC dove sono arrivato ieri sera con il treno che parte da Milano alle sei, e "
      "domani vado a trovare Giulia e Marco che abitano vicino a Bologna.";
  const std::string asking =
      "Se vuoi aggiungere qualcosa scrivimi entro gioved\xEC, cos\xEC Anna passa dal mercato di Cesena prima "
      "di partire e compra quello che manca.";
  // The mail mixes TAB header rows, a greeting, wrapped paragraphs, a list after a colon, a
  // heading above prose, a dashed list whose second entry goes on on an indented line, and a
  // closing.
  const std::string mail = "Da:\tMario Rossi <mario@example.it>\r\nOggetto:\tla gita di sabato\r\n\r\n"
                           "Ciao Marco,\r\n\r\n" + Wrapped(going, 35) +
                           "\r\nPer la gita di sabato porto:\r\nil pane di Forl\xEC\r\n"
                           "due bottiglie di Sangiovese\r\nla torta di Giulia\r\n\r\n" +
                           Wrapped(asking, 35) + "\r\nCome arrivare a Cesena\r\n" + Wrapped(kProse, 35) +
                           "- un ombrello se piove\r\n- la cartina della citt\xE0 e\r\n  il biglietto del treno\r\n"
                           "\r\nUn caro saluto,\r\nMario\r\n";
  // The header rows and greeting stay apart, and the empty lines after them go. The indented line
  // joins its dashed entry. An empty line survives only after a finished sentence, so the one
  // before the closing goes.
  cases.push_back({"a mail with a list, a heading and its closing", mail,
                   "Da:\tMario Rossi <mario@example.it>\r\nOggetto:\tla gita di sabato\r\nCiao Marco,\r\n" +
                       going + "\r\n\r\nPer la gita di sabato porto:\r\nil pane di Forl\xEC\r\n"
                       "due bottiglie di Sangiovese\r\nla torta di Giulia\r\n" + asking +
                       "\r\n\r\nCome arrivare a Cesena\r\n" + kProse +
                       "\r\n- un ombrello se piove\r\n- la cartina della citt\xE0 e il biglietto del treno\r\n"
                       "Un caro saluto,\r\nMario\r\n"});
  for (const Case& c : cases) {
    std::string text = c.text;
    FormatTextForReading(text, false);
    EXPECT_EQ(text, c.expected) << c.name << "\n" << c.text;
  }
}

TEST(LineWidths, NineLinesInTenStayWithinTheWidth) {
  struct Case {
    std::vector<std::size_t> lengths;
    std::size_t width;
  };
  // Width is the longest length within which nine lines in ten stay. Among ten lines one 300 may
  // lie above 70, but two of them raise the width to 300. No lines give 0, and a longer length is
  // capped at kLongestCounted.
  const Case cases[] = {
      {{}, 0},
      {{12}, 12},
      {{5, 20, 16}, 20},
      {{70, 68, 69, 70, 65, 70, 66, 69, 70, 300}, 70},
      {{70, 68, 69, 70, 65, 70, 66, 69, 300, 300}, 300},
      {{100000}, LineWidths::kLongestCounted},
  };
  for (const Case& c : cases) {
    LineWidths widths;
    for (std::size_t length : c.lengths) widths.Add(LineShape{length});
    EXPECT_EQ(widths.Width(), c.width) << ::testing::PrintToString(c.lengths);
  }
}

TEST(FormatTextForReading, CanRemoveWebNoiseFirst) {
  // The menu run keeps its ends and the reflow then joins the kept fragments, since none of them
  // ends a sentence.
  std::string text = "Home|News|Sport|Contact|Now read this long article sentence please.";
  FormatTextForReading(text, true);
  EXPECT_EQ(text, "Home| Contact| Now read this long article sentence please.\r\n");
  // A lone letter is removed entirely, and an empty result gets no CRLF.
  std::string noise = "A";
  FormatTextForReading(noise, true);
  EXPECT_EQ(noise, "");
}

TEST(FormatTextForReading, PumpsAtEveryLine) {
  int pumps = 0;
  // The handler is cleared before the check so no later call reaches a lambda that refers to this
  // local counter. "a\r\nb\r\n\r\nc." has four lines, the empty one included, so it gives four
  // pumps.
  platform::SetPumpHandler([&pumps] { ++pumps; });
  std::string text = "a\r\nb\r\n\r\nc.";
  FormatTextForReading(text, false);
  platform::SetPumpHandler(nullptr);
  EXPECT_EQ(pumps, 4);
}

TEST(HtmlEntityTable, HoldsNamedNumericAndPunctuationEntries) {
  // The table holds 86 named entities, then their 86 numeric twins in the same order, then 7 more
  // numeric entries at 172..178.
  ASSERT_EQ(HtmlEntityTable.size(), 179u);
  std::set<std::string_view> keys;
  std::size_t named = 0, numeric = 0;
  for (const HtmlEntity& e : HtmlEntityTable) {
    keys.insert(e.entity);
    ASSERT_GE(e.entity.size(), 4u);
    EXPECT_EQ(e.entity.front(), '&');
    EXPECT_EQ(e.entity.back(), ';');
    (e.entity[1] == '#' ? numeric : named)++;
  }
  EXPECT_EQ(keys.size(), 179u);  // no key twice
  EXPECT_EQ(named, 86u);
  EXPECT_EQ(numeric, 93u);
  // Each named entity has its numeric twin 86 places later, giving the same character.
  for (std::size_t i = 0; i < 86; ++i) {
    const HtmlEntity& n = HtmlEntityTable[i];
    const HtmlEntity& twin = HtmlEntityTable[i + 86];
    EXPECT_EQ(n.replacement, twin.replacement) << n.entity << " " << twin.entity;
    ASSERT_EQ(n.replacement.size(), 1u);
    const unsigned code = static_cast<unsigned char>(n.replacement[0]);
    // "&nbsp;" is skipped because its twin is "&#160;" while its replacement is a plain blank, so
    // the number in the twin's key does not match the replacement's code.
    if (n.entity != "&nbsp;") {
      EXPECT_EQ(twin.entity, "&#" + std::to_string(code) + ";") << n.entity;
    }
  }
  EXPECT_EQ(HtmlEntityTable[0].entity, "&quot;");
  EXPECT_EQ(HtmlEntityTable[85].entity, "&yen;");
  EXPECT_EQ(HtmlEntityTable[86].entity, "&#34;");
  EXPECT_EQ(HtmlEntityTable[171].entity, "&#165;");
  EXPECT_EQ(HtmlEntityTable[172].entity, "&#39;");
  EXPECT_EQ(HtmlEntityTable[178].entity, "&#8212;");
}

TEST(DecodeHtmlEntities, ReplacesKnownEntitiesOnce) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // Each entity is replaced once, from left to right, with no second pass, so "&amp;lt;" gives
  // "&lt;". Only exact, case-sensitive keys closed by ';' are replaced, so hexadecimal forms and
  // unknown names stay. An '&' without a matching key is copied and scanning goes on right after
  // it, so "&&lt;" still decodes. "&#13;" gives CRLF.
  const Case cases[] = {
      {"", ""},
      {"&", "&"},
      {"a & b", "a & b"},
      {"&amp;", "&"},
      {"&amp;lt;", "&lt;"},
      {"&amp;amp;", "&amp;"},
      {"&egrave;", "\xE8"},
      {"&#232;", "\xE8"},
      {"perch&eacute; &Egrave;", "perch\xE9 \xC8"},
      {"&nbsp;", " "},
      {"&#160;", " "},
      {"a&#13;b", "a\r\nb"},
      {"&zzz;", "&zzz;"},
      {"&EGRAVE;", "&EGRAVE;"},  // keys are case-sensitive
      {"&lt", "&lt"},
      {"&#232", "&#232"},
      {"&lt &gt;", "&lt >"},
      {"&&lt;", "&<"},
      {"&;&lt;", "&;<"},
      {"a&b;c", "a&b;c"},
      {"&verylongname;&lt;", "&verylongname;<"},
      {"&quot;&#34;&lt;&gt;", "\"\"<>"},
      {"&#8217;&#8220;x&#8221;&#8211;&#8212;&#39;", "'\"x\"--'"},
      {"&micro;&szlig;&shy;&yuml;&yen;", "\xB5\xDF\xAD\xFF\xA5"},
      {"&#233;&#xe8;&euro;", "\xE9&#xe8;&euro;"},
      {"\x80&amp;\x9F", "\x80&\x9F"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    DecodeHtmlEntities(text);
    EXPECT_EQ(text, c.expected) << c.text;
  }
}

TEST(TextRoutines, ManyMegabytesWithoutBreaksOrClosers) {
  // Texts that are worst cases for routines that search the rest of the text again and
  // again: no line breaks and no ";" at all, or nothing but "&".
  const std::string words(8 << 20, 'a');
  // With no break at all the whole 8 MiB is one line, and only a CRLF is added.
  std::string text = words;
  FormatTextForReading(text, false);
  EXPECT_EQ(text, words + "\r\n");

  // Every '&' here fails to start a known key, so the length does not change.
  std::string amps(8 << 20, '&');
  DecodeHtmlEntities(amps);
  EXPECT_EQ(amps.size(), std::size_t{8} << 20);

  std::string lfs;
  for (int i = 0; i < (1 << 20); ++i) lfs += "ab cd\n";
  lfs += "end.\r";
  std::string reflowed = lfs;
  FormatTextForReading(reflowed, false);
  // The text is trimmed, so its lines end at the LFs: lines as wide as the text, each
  // going on into a lower-case line that did not fit on it inside the one sentence, as
  // narrow wrapped prose does, so the whole text is one line.
  EXPECT_EQ(reflowed.size(), lfs.size() + 1);

  std::string noisy;
  // Each line is a short menu fragment followed by a long sentence, 2^18 lines in all.
  for (int i = 0; i < (1 << 18); ++i) noisy += "Menu| word word word word word word.\n";
  const std::string cleaned = RemoveWebNoise(noisy);
  EXPECT_FALSE(cleaned.empty());
}

TEST(TextRoutines, GarbageKeepsTheirPromises) {
  // A fixed seed makes the rounds repeatable. Odd rounds use any byte, and even rounds draw from
  // the signs the routines treat specially.
  std::mt19937 rng(1234);
  std::uniform_int_distribution<int> byte(0, 255), len(0, 300);
  const std::string alphabet = "&;#\r\n .!?|]}\xA6-_aA1";
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int n = len(rng);
    for (int i = 0; i < n; ++i)
      text += (round % 2) ? static_cast<char>(byte(rng)) : alphabet[static_cast<std::size_t>(byte(rng)) % alphabet.size()];

    const std::size_t end = FirstSentenceEnd(text);
    ASSERT_LE(end, text.size());
    EXPECT_LE(CountWords(text), text.size());
    EXPECT_LE(LongestWordLength(text), text.size());

    const std::string cleaned = RemoveWebNoise(text);
    // A non-empty cleaned text has no blank or control byte at either end.
    if (!cleaned.empty()) {
      EXPECT_GT(static_cast<unsigned char>(cleaned.front()), ' ');
      EXPECT_GT(static_cast<unsigned char>(cleaned.back()), ' ');
    }

    std::string reflowed = text;
    // Every third round filters first, and any non-empty result must end in CRLF.
    FormatTextForReading(reflowed, round % 3 == 0);
    if (!reflowed.empty()) {
      ASSERT_GE(reflowed.size(), 2u);
      EXPECT_EQ(reflowed.substr(reflowed.size() - 2), "\r\n");
    }

    std::string decoded = text;
    DecodeHtmlEntities(decoded);
    EXPECT_LE(decoded.size(), text.size() + text.size() / 5);
    // A text with no '&' has nothing to decode and must come back unchanged.
    if (text.find('&') == std::string::npos) {
      EXPECT_EQ(decoded, text);
    }
  }
}

}  // namespace
}  // namespace orvane
