#include "app/pdf/ParagraphJoining.h"

#include <gtest/gtest.h>

#include <string>

using namespace orvane;

TEST(JoinLinesIntoParagraphs, Table) {
  const struct {
    const char* text;
    const char* paragraphs;
  } cases[] = {
      {"Il testo con-\r\ntinua qui.\r\nNuovo\r\nparagrafo", "Il testo continua qui.\r\nNuovo paragrafo\r\n"},
      {"Un paragrafo in corso\r\ncapitolo", "Un paragrafo in corso capitolo\r\n"},
      {"Un paragrafo in corso\r\n2 Risultati", "Un paragrafo in corso\r\n2 Risultati\r\n"},
      {"Riga uno\r\n\r\nriga due", "Riga uno\r\nriga due\r\n"},
      {"Riga uno\r\nriga due", "Riga uno riga due\r\n"},
      // A lone CR after an LF is a second line break: an empty line.
      {"Riga uno\n\rriga due", "Riga uno\r\nriga due\r\n"},
      // Every break cuts, whichever comes first.
      {"uno\ndue\rtre", "uno due tre\r\n"},
      {"Dice \x93" "ciao\x94 e \"basta\" ora.", "Dice ciao e basta ora.\r\n"},
      {"nome_\r\ncognome", "nomecognome\r\n"},
      // A minus or dash standing alone at a line's end is a sign of the text, not a word's break.
      {"la temperatura scende a x -\r\ny gradi", "la temperatura scende a x - y gradi\r\n"},
      {"  \r\n\t \r\n", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(JoinLinesIntoParagraphs(c.text), c.paragraphs) << c.text;
}

// Lines of a page of running text, about 85 characters wide.
TEST(JoinLinesIntoParagraphs, SentencesRunOnPastACapitalOnlyAfterAFullLine) {
  const std::string a = "These notes grew out of a short course on data analysis that was first given to all";
  const std::string b = "students of statistics in the spring of 1991 by Anna Ferri and Paul K. Jones while at the";
  const std::string u = "University of Bologna. Since then the notes have been revised many times, and the";
  const std::string it = "Il museo civico si trova in un palazzo antico nel centro storico della bella citt\xE0";
  const struct {
    std::string text;
    std::string paragraphs;
  } cases[] = {
      // A full line that ends inside a sentence carries it on past a capital.
      {a + "\r\n" + b + "\r\n" + u, a + " " + b + " " + u + "\r\n"},
      {it + "\r\n\xC9ric Martin, che insegna a Parigi, ci", it + " \xC9ric Martin, che insegna a Parigi, ci\r\n"},
      // An accented lower-case letter carries the sentence on as a to z do, after any line.
      {it + "\r\n\xE8 aperto tutti i giorni", it + " \xE8 aperto tutti i giorni\r\n"},
      {"Il museo\r\n\xE0 la fine\r\n\xF2", "Il museo \xE0 la fine \xF2\r\n"},
      // A heading, a line ending in a colon or a number, and a line short of the text's
      // width end their paragraph before a capital.
      {"Getting started\r\n" + a, "Getting started\r\n" + a + "\r\n"},
      {a + " list:\r\n" + u, a + " list:\r\n" + u + "\r\n"},
      {"Chapter 1 " + a + " 12\r\n" + u, "Chapter 1 " + a + " 12\r\n" + u + "\r\n"},
      {a + "\r\n" + b + "\r\nshort last line\r\nAnna Ferri\r\nVia Roma dodici\r\nBologna",
       a + " " + b + " short last line\r\nAnna Ferri\r\nVia Roma dodici\r\nBologna\r\n"},
      // A contents line ends its paragraph whatever its page number.
      {"Contents\r\nForeword . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . vii\r\n"
           "Preface . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . ix",
       "Contents\r\nForeword . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . vii\r\n"
           "Preface . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . ix\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(JoinLinesIntoParagraphs(c.text), c.paragraphs) << c.text;
}

TEST(JoinLinesIntoParagraphs, NoParagraphHoldsALineBreak) {
  const std::string joined = JoinLinesIntoParagraphs("a\rb\n\nc\r\r\nd\n\re");
  std::size_t from = 0;
  while (from < joined.size()) {
    const std::size_t end = joined.find("\r\n", from);
    ASSERT_NE(end, std::string::npos);
    const std::string para = joined.substr(from, end - from);
    EXPECT_EQ(para.find_first_of("\r\n"), std::string::npos) << para;
    from = end + 2;
  }
}

// A line whose start calls for a paragraph of its own starts one, also when it ends a
// sentence: a list's entries, a heading's one-line paragraph.
TEST(JoinLinesIntoParagraphs, ALineThatEndsASentenceStillStartsWhereItsStartSays) {
  const struct {
    std::string text;
    std::string paragraphs;
  } cases[] = {
      {"The main features of this library are:\r\n\x95 On-line ASN.1 structure management.\r\n"
       "\x95 Off-line ASN.1 structure management with C code file generation containing an\r\n"
       "array.\r\n\x95 Distinguished Encoding Rules (DER) encoding support.",
       "The main features of this library are:\r\n\x95 On-line ASN.1 structure management.\r\n"
       "\x95 Off-line ASN.1 structure management with C code file generation containing an array.\r\n"
       "\x95 Distinguished Encoding Rules (DER) encoding support.\r\n"},
      {"\x95 ANY;\r\n\x95 ANY DEFINED BY.", "\x95 ANY;\r\n\x95 ANY DEFINED BY.\r\n"},
      {"Introduction\r\nThis page holds one line.", "Introduction\r\nThis page holds one line.\r\n"},
      {"Davvero?\r\nsi\r\nVia!\r\nancora", "Davvero?\r\nsi\r\nVia!\r\nancora\r\n"},
      // A lower-case start still carries the sentence on to its end.
      {"Il testo con-\r\ntinua qui.", "Il testo continua qui.\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(JoinLinesIntoParagraphs(c.text), c.paragraphs) << c.text;
}

// A line that opens with a bracket or a quote goes on with the sentence of a full line before
// it, as a capital does; after a heading or a short line it stands apart.
TEST(JoinLinesIntoParagraphs, ABracketOrQuoteInMidSentenceRunsOn) {
  const std::string r = "A data frame may for many purposes be regarded as a matrix with columns possibly of";
  const std::string rr = "differing modes and attributes, with one row per observational unit but with";
  const std::string it = "alle installazioni UNIX. Esistono anche dei siti in rete, per esempio Overleaf";
  const struct {
    std::string text;
    std::string paragraphs;
  } cases[] = {
      {r + "\r\n" + rr + "\r\n(possibly) both numerical and categorical variables.",
       r + " " + rr + " (possibly) both numerical and categorical variables.\r\n"},
      {r + "\r\n" + it + "\r\n(https://www.overleaf.com/), a cui \xE8 possibile collegarsi",
       r + " " + it + " (https://www.overleaf.com/), a cui \xE8 possibile collegarsi\r\n"},
      {r + "\r\n" + rr + "\r\n[1] and so on", r + " " + rr + " [1] and so on\r\n"},
      {r + "\r\nThese files should contain lines of the form\r\n\x91name=value\x92. See help.",
       r + " These files should contain lines of the form\r\n\x91name=value\x92. See help.\r\n"},
      {r + "\r\n" + rr + "\r\n\x91name=value\x92 is read.", r + " " + rr + " \x91name=value\x92 is read.\r\n"},
      {r + "\r\n" + rr + "\r\n\xAB" "cos\xEC\xBB disse.", r + " " + rr + " \xAB" "cos\xEC\xBB disse.\r\n"},
      // A bracket after a heading, a colon or a sentence's end opens a paragraph.
      {"Notes\r\n(see below) " + rr, "Notes\r\n(see below) " + rr + "\r\n"},
      {rr + ":\r\n(a) the first case", rr + ":\r\n(a) the first case\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(JoinLinesIntoParagraphs(c.text), c.paragraphs) << c.text;
}

// A line that begins with a figure, a bracket or a brace goes on with the sentence of a full
// line before it, and so does any line after an abbreviation's point at a full line's end; a
// numbered entry or heading, an index line and a line after a lead-in or a sentence's end stand
// apart.
TEST(JoinLinesIntoParagraphs, FiguresBracketsAndAbbreviationsInMidSentenceRunOn) {
  const std::string koma = "The main font size of the document can be chosen from the standard sizes 10 pt, 11 pt, and";
  const std::string dvips = "information on installing the program and its fonts on your system. See Chapter 2";
  const std::string it = "La domanda va presentata in carta semplice all'ufficio protocollo del comune, entro il";
  const std::string prof = "Il corso di quest'anno, come quello dell'anno scorso, sar\xE0 tenuto dalla prof.";
  const std::string pag = "Le istruzioni per la compilazione del modulo si trovano nel fascicolo allegato a pag.";
  const std::string eg = "Most of the options take a value that the program checks before it starts, e.g.";
  const std::string ecc = "Nel magazzino si trovano scaffali, tavoli, sedie, armadi, lampade, cavi, prese ecc.";
  const struct {
    std::string text;
    std::string paragraphs;
  } cases[] = {
      {koma + "\r\n12 pt. For all other sizes", koma + " 12 pt. For all other sizes\r\n"},
      {dvips + "\r\n[Installation], page 2, for details", dvips + " [Installation], page 2, for details\r\n"},
      {it + "\r\n15 marzo di ogni anno", it + " 15 marzo di ogni anno\r\n"},
      {koma + "\r\n2.24.1.", koma + " 2.24.1.\r\n"},
      {koma + "\r\n2012) and later", koma + " 2012) and later\r\n"},
      {koma + "\r\n{foo} annulla", koma + " {foo} annulla\r\n"},
      // A hyphen before a figure is kept: it is no word's break.
      {koma + " GPL-3 or AGPL-\r\n3 with an exception", koma + " GPL-3 or AGPL-3 with an exception\r\n"},
      {prof + "\r\nBianchi, che insegna", prof + " Bianchi, che insegna\r\n"},
      {pag + "\r\n12 del fascicolo", pag + " 12 del fascicolo\r\n"},
      {eg + "\r\nthe size of the page", eg + " the size of the page\r\n"},
      {ecc + "\r\nche vanno contati", ecc + " che vanno contati\r\n"},
      // A point that may end the sentence ends it before a capital.
      {ecc + "\r\nIl conto si fa", ecc + "\r\nIl conto si fa\r\n"},
      // A short line's abbreviation and a sentence's end still end the paragraph.
      {koma + "\r\nfirmato: prof.\r\nBianchi", koma + " firmato: prof.\r\nBianchi\r\n"},
      {koma + " 10.\r\n12 pt. are", koma + " 10.\r\n12 pt. are\r\n"},
      // A numbered entry or heading, after a lead-in or a full line, starts its own paragraph.
      {koma + ":\r\n1. the first\r\n2. the second",
       koma + ":\r\n1. the first\r\n2. the second\r\n"},
      {koma + "\r\n2. The second entry", koma + "\r\n2. The second entry\r\n"},
      {koma + "\r\n3) the third entry", koma + "\r\n3) the third entry\r\n"},
      {koma + "\r\n2.1 Scope of the work", koma + "\r\n2.1 Scope of the work\r\n"},
      // A line that ends with a number runs on into a bracket only: contents and index lines
      // do not run on into the next entry.
      {dvips + "\r\n3 Using the program", dvips + "\r\n3 Using the program\r\n"},
      {dvips + "\r\nInstallation, page 3", dvips + "\r\nInstallation, page 3\r\n"},
      // Lines that each begin with a number or a bracket are a list's or a table's; a word that
      // begins with figures goes on after a line that begins with a list's mark.
      {"3 columns: x y ydelta\r\n4 columns: x y ylow yhigh", "3 columns: x y ydelta\r\n4 columns: x y ylow yhigh\r\n"},
      {"1) splot in parametric mode. See set parametric, set isosamples. 2) generating\r\n2-dimension data",
       "1) splot in parametric mode. See set parametric, set isosamples. 2) generating 2-dimension data\r\n"},
      {"(a) the first entry of the list\r\n(b) the second one", "(a) the first entry of the list\r\n(b) the second one\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(JoinLinesIntoParagraphs(c.text), c.paragraphs) << c.text;
}

// Index entries that begin with a lower-case letter stand apart after a dot leader, while an
// entry's own lines stay together.
TEST(JoinLinesIntoParagraphs, IndexEntriesStandApartAfterADotLeader) {
  const std::string text =
      "a4 . . . . . . . . . . . . . . . . . . . . . . . . 5\r\n"
      "abort . . . . . . . . . . . . . . . . . . . . . . . 30\r\n"
      "abs. . . . . . . . . . . . . . . . . . . . . . . . 8, 11, 27\r\n"
      "add a new plot to the picture, function that\r\n"
      "draws a line . . . . . . . . . . . . . . . . . . . 71\r\n"
      "axis . . . . . . . . . . . . . . . . . . . . . . . 9";
  EXPECT_EQ(JoinLinesIntoParagraphs(text),
            "a4 . . . . . . . . . . . . . . . . . . . . . . . . 5\r\n"
            "abort . . . . . . . . . . . . . . . . . . . . . . . 30\r\n"
            "abs. . . . . . . . . . . . . . . . . . . . . . . . 8, 11, 27\r\n"
            "add a new plot to the picture, function that draws a line . . . . . . . . . . . . . . . . . . . 71\r\n"
            "axis . . . . . . . . . . . . . . . . . . . . . . . 9\r\n");
  // An ellipsis is no index entry's end.
  EXPECT_EQ(JoinLinesIntoParagraphs("This syntax is set datafile binary .... The rule\r\nis"),
            "This syntax is set datafile binary .... The rule is\r\n");
}

namespace {

// A line of a page as the word boxes show it: its text, where its words start (one start per
// word; a word without one, or with 0, follows the word before it a blank apart), its baseline
// and its type size, in points from the page's top left.
struct LaidOutLine {
  std::string text;
  double baseline;
  double size = 10;
  std::vector<double> starts = {72};
};

// The page text of the lines, one a line, and their word boxes, each character half the size
// wide, but for the narrow i, l, t, f, r and the wide m and w.
struct LaidOutPage {
  std::string text;
  PosizioniParoleInPaginaPDF boxes;
  std::vector<std::string> words;
};

LaidOutPage LayOut(const std::vector<LaidOutLine>& lines) {
  LaidOutPage page;
  for (const auto& line : lines) {
    page.text += line.text + "\r\n";
    double x = 0;
    std::size_t k = 0;
    for (std::size_t at = 0; at <= line.text.size();) {
      const std::size_t blank = std::min(line.text.find(' ', at), line.text.size());
      const std::string word = line.text.substr(at, blank - at);
      at = blank + 1;
      x = k < line.starts.size() && line.starts[k] > 0 ? line.starts[k] : x + 0.25 * line.size;
      ++k;
      PosizioneParolaPDF box;
      double width = 0;
      for (char c : word) width += (c == 'i' || c == 'l' || c == 't' || c == 'f' || c == 'r') ? 0.3 : (c == 'm' || c == 'w') ? 0.8 : 0.5;
      const double end = x + width * line.size;
      box.X1 = box.X4 = x;
      box.X2 = box.X3 = end;
      box.Y1 = box.Y2 = line.baseline;
      box.Y3 = box.Y4 = line.baseline - line.size;
      page.boxes.push_back(box);
      page.words.push_back(word);
      x = end;
    }
  }
  return page;
}

std::string Join(const std::vector<LaidOutLine>& lines) {
  const LaidOutPage page = LayOut(lines);
  return JoinLinesIntoParagraphs(page.text, page.boxes, page.words);
}

// Two lines of running text that end inside a sentence, 14 points apart.
const std::string kFirst = "These notes grew out of a short course on data analysis that was first given to all";
const std::string kSecond = "students of statistics in the spring of 1991 by Anna Ferri and Paul K. Jones while at the";

}  // namespace

// Rows of a text table and a running footer do not run on past a capital, however wide the line
// before them: the word boxes show a table's column gaps and a footer's place apart. Rows and a
// drawn list's entries that begin in lower case stand apart too.
TEST(JoinLinesIntoParagraphs, TableRowsAndFootersStandApartWhereTheWordBoxesShowThem) {
  const std::string leadIn = "Il piano approvato dal consiglio comunale fissa questi obiettivi per il 2025:";
  const std::string longEntry = "sostituire le caldaie delle scuole elementari e medie del capoluogo e delle";
  const std::vector<double> row = {72, 0, 0, 300, 380};
  const std::string row1 = "Anagrafe centrale del comune Mario Rossi Via Roma dodici Lazio e Umbria centro";
  const std::string row2 = "Ufficio tributi della provincia Anna Bianchi Corso Italia tre Toscana e Marche nord";
  const std::string footer = "Manuale utente di Orvane, pagina 12";
  const std::vector<double> columns = {72, 0, 0, 0, 250, 0, 350, 0, 0, 0, 480};
  const struct {
    const char* name;
    std::vector<LaidOutLine> lines;
    std::string paragraphs;
  } cases[] = {
      {"table rows",
       {{kFirst + ".", 100}, {row1, 114, 10, columns}, {row2, 128, 10, columns}},
       kFirst + ".\r\n" + row1 + "\r\n" + row2 + "\r\n"},
      {"footer far below",
       {{kFirst, 100}, {kSecond, 114}, {footer, 200}},
       kFirst + " " + kSecond + "\r\n" + footer + "\r\n"},
      {"footer in smaller type",
       {{kFirst, 100}, {kSecond, 114}, {footer, 126, 8}},
       kFirst + " " + kSecond + "\r\n" + footer + "\r\n"},
      {"footer centred",
       {{kFirst, 100}, {kSecond, 114}, {footer, 128, 10, {200}}},
       kFirst + " " + kSecond + "\r\n" + footer + "\r\n"},
      // The same lines where the page shows running text read on.
      {"sentence running on",
       {{kFirst, 100}, {kSecond, 114}, {footer, 128}},
       kFirst + " " + kSecond + " " + footer + "\r\n"},
      {"next column",
       {{kFirst, 700}, {kSecond, 714}, {footer, 100, 10, {520}}},
       kFirst + " " + kSecond + " " + footer + "\r\n"},
      // A definition's next line goes on in its last column.
      {"definition",
       {{"lty=2 " + kFirst, 100, 10, {72, 130}}, {"(and vary on those that do) but line type 1 is always", 114, 10, {130}}},
       "lty=2 " + kFirst + " (and vary on those that do) but line type 1 is always\r\n"},
      // Lines that begin in lower case stand apart as a table's rows and as the entries of a
      // list whose bullets are drawn; elsewhere they go on.
      {"table rows in lower case",
       {{kFirst + ".", 100}, {"affitto della sede 6.000 6.200", 114, 10, row},
        {"pulizie e manutenzione 1.450 1.380", 128, 10, {72, 0, 0, 300, 380}}},
       kFirst + ".\r\naffitto della sede 6.000 6.200\r\npulizie e manutenzione 1.450 1.380\r\n"},
      {"drawn list",
       {{leadIn, 100}, {"ridurre i consumi del 20%", 114, 10, {90}}, {longEntry, 128, 10, {90}},
        {"frazioni, che hanno trent'anni", 142, 10, {90}}, {"installare nuovi lampioni", 156, 10, {90}},
        {"e poi altro", 170}},
       leadIn + "\r\nridurre i consumi del 20%\r\n" + longEntry + " frazioni, che hanno trent'anni\r\n" +
           "installare nuovi lampioni e poi altro\r\n"},
      // On a slide the short entries may be all its text holds: the footer across the page
      // shows how far an entry's line would run.
      {"drawn list on a slide",
       {{"Per il 2025:", 100}, {"ridurre i consumi del 20%", 114, 10, {90}}, {"sostituire le caldaie", 128, 10, {90}},
        {"formare il personale", 142, 10, {90}}, {kFirst, 250}},
       "Per il 2025:\r\nridurre i consumi del 20%\r\nsostituire le caldaie\r\nformare il personale\r\n" + kFirst +
           "\r\n"},
      // Lines of a typewriter face (every letter here as wide as the next) are code or an
      // example, no drawn list.
      {"typewriter lines",
       {{leadIn, 100}, {"copy and pass code", 114, 10, {90}}, {"and so on", 128, 10, {90}}},
       leadIn + " copy and pass code and so on\r\n"},
      // One loose line of justified text is no table.
      {"loose line",
       {{kFirst, 100}, {"words far apart in this line", 114, 10, {72, 0, 200}}, {"and the next one", 128}},
       kFirst + " words far apart in this line and the next one\r\n"},
      // Without the step in, a lead-in's sentence goes on; a short line's too.
      {"colon in running text",
       {{leadIn, 100}, {"ridurre i consumi del 20%", 114}, {"e poi altro", 128}},
       leadIn + " ridurre i consumi del 20% e poi altro\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Join(c.lines), c.paragraphs) << c.name;
}

// An index entry's list of pages that wraps goes on in the next line, set in under the entry
// and beginning with a figure; the next entry stands apart.
TEST(JoinLinesIntoParagraphs, AnIndexEntrysPagesGoOnInTheLineSetInUnderIt) {
  const std::vector<LaidOutLine> lines = {
      {"abs, 38", 100},      {"acos, 38", 112},   {"autoscale, 31, 130", 124}, {"usefontofkomafont 64, 184, 258,", 136},
      {"294, 310, 460, 479", 148, 10, {84}}, {"usekomafont 58, 180,", 160}, {"256, 293, 309", 172, 10, {84}},
      {"back, 52", 184}};
  EXPECT_EQ(Join(lines),
            "abs, 38\r\nacos, 38\r\nautoscale, 31, 130\r\nusefontofkomafont 64, 184, 258, 294, 310, 460, 479\r\n"
            "usekomafont 58, 180, 256, 293, 309\r\nback, 52\r\n");
}

TEST(JoinLinesIntoParagraphs, IndexEntriesWithoutLeadersStandApart) {
  EXPECT_EQ(JoinLinesIntoParagraphs("Index\r\n\r\nabs, 38\r\nacos, 38\r\narrow, 63, 66, 128, 129, 130,\r\n131, 179\r\n"
                                    "autoscale, 31, 130\r\naxes, 33, 48, 56\x96" "58\r\nback, 52"),
            "Index\r\nabs, 38\r\nacos, 38\r\narrow, 63, 66, 128, 129, 130, 131, 179\r\nautoscale, 31, 130\r\n"
            "axes, 33, 48, 56\x96" "58\r\nback, 52\r\n");
  // Outside an index a line that ends with a number goes on.
  EXPECT_EQ(JoinLinesIntoParagraphs(kFirst + "\r\nsizes 10, 11\r\nand more of them"),
            kFirst + " sizes 10, 11 and more of them\r\n");
}

// A table's rows stand apart where their cells line up, at any gap a table leaves between its
// columns; a justified paragraph's loose lines, whose wide blanks line up with nothing, and code
// whose blanks after commas are wide run on.
TEST(JoinLinesIntoParagraphs, TableRowsStandApartWhereTheirCellsLineUp) {
  // 10-point type: the rows' gaps between cells 7.75 to 13 points, no wider than a loose
  // line's blanks.
  const std::string r1 = "riscaldamento e acqua", r2 = "pulizie e manutenzione", r3 = "luce e gas nella sede";
  const struct {
    const char* name;
    std::vector<LaidOutLine> lines;
    std::string paragraphs;
  } cases[] = {
      {"left edges",
       {{kFirst + ".", 100}, {r1 + " caldaia", 114, 10, {72, 0, 0, 180}}, {r2 + " scale", 128, 10, {72, 0, 0, 180}},
        {r3 + " uffici", 142, 10, {72, 0, 0, 0, 0, 180}}},
       kFirst + ".\r\n" + r1 + " caldaia\r\n" + r2 + " scale\r\n" + r3 + " uffici\r\n"},
      {"figures flush right",
       {{kFirst + ".", 100}, {r1 + " 4.300 4.150", 114, 10, {72, 0, 0, 180, 217}},
        {r2 + " 1.450 1.380", 128, 10, {72, 0, 0, 180, 217}}, {r3 + " 820 845", 142, 10, {72, 0, 0, 0, 0, 190, 227}}},
       kFirst + ".\r\n" + r1 + " 4.300 4.150\r\n" + r2 + " 1.450 1.380\r\n" + r3 + " 820 845\r\n"},
      {"centred cells",
       {{kFirst + ".", 100}, {"spese di cucina lettura", 114, 10, {72, 0, 0, 150.75}},
        {"spese di pulizia scrittura", 128, 10, {72, 0, 0, 146.75}}},
       kFirst + ".\r\nspese di cucina lettura\r\nspese di pulizia scrittura\r\n"},
      {"a reference card's one-letter keys and a heading between rows",
       {{"Moving Around", 100}, {"f move forward", 112, 8, {72, 108}}, {"b move back", 122, 8, {72, 108}},
        {"Node Selection in Info", 134, 9}, {"n select the next node", 146, 8, {72, 108}},
        {"p select the previous node", 156, 8, {72, 108}}},
       "Moving Around\r\nf move forward\r\nb move back\r\nNode Selection in Info\r\nn select the next node\r\n"
       "p select the previous node\r\n"},
      // Two loose lines of justified text, every blank of each 12 points wide.
      {"loose lines",
       {{kFirst, 100}, {"sono spese sostenute dai soci", 114, 10, {72, 104, 141, 194, 219}},
        {"e non passano per il bilancio", 128, 10, {72, 89.5, 117, 164.5, 190, 208.5}}, {"dell'associazione.", 142}},
       kFirst + " sono spese sostenute dai soci e non passano per il bilancio dell'associazione.\r\n"},
      // A loose line's last word starts where the next line's last word does, after that line's
      // one wider blank; justified text widens a blank after a comma more than the others.
      {"a loose line's blank lining up by chance",
       {{kFirst, 100}, {"for classes, for example code would be a way", 114, 10, {72, 91.6, 138.2, 157.8, 202.4, 231, 265.6, 284.2, 297.8}},
        {"to refer to the documentation of an S4 class in all and", 128, 10, {72, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 297.8}},
        {"for classes, for example code would be a way", 142, 10,
         {72, 90.975, 136.95, 155.925, 199.9, 227.875, 261.85, 279.825, 292.8}},
        {"to refer to the documentation of an S4 class in all, and", 156, 10, {72, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 292.8}}},
       kFirst + " for classes, for example code would be a way to refer to the documentation of an S4 class in all and for "
                "classes, for example code would be a way to refer to the documentation of an S4 class in all, and\r\n"},
      {"wide blanks after commas",
       {{"state <- c(tas, sa, qld,", 100, 10, {72, 0, 0, 130, 160}}, {"nsw, vic, nt)", 114, 10, {110, 140, 160}}},
       "state <- c(tas, sa, qld, nsw, vic, nt)\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Join(c.lines), c.paragraphs) << c.name;
}

// On a slide an entry reads whole however many lines it wraps to, and each entry and sub-entry
// starts its own paragraph: the entries lie farther apart than an entry's lines, a sub-entry is
// set in and smaller, whether the bullets are drawn or not.
TEST(JoinLinesIntoParagraphs, ASlidesEntriesReadWholeAndApart) {
  const std::string longEntry = "Questa voce lunga occupa la riga dell'elenco della pagina";
  const std::vector<LaidOutLine> lines = {
      {"Un elenco", 20, 14},
      {"Prima voce breve", 100, 11, {50}},
      {longEntry, 116.5, 11, {50}},
      {"Dopo la voce lunga", 133, 11, {50}},
      {"una voce che va a capo perch\xE9 \xE8 molto lunga e non", 149.5, 11, {50}},
      {"sta in una sola riga", 161.5, 11, {50}},
      {"sotto-voce della quarta", 175.5, 10, {72}},
  };
  EXPECT_EQ(Join(lines), "Un elenco\r\nPrima voce breve\r\n" + longEntry +
                             "\r\nDopo la voce lunga\r\nuna voce che va a capo perch\xE9 \xE8 molto lunga e non sta in una "
                             "sola riga\r\nsotto-voce della quarta\r\n");
}

// A paragraph that ends with an abbreviation-like word at a full line's end ends before the
// next paragraph's first-line indent; inside a sentence, or before a hanging entry's next line,
// the line goes on.
TEST(JoinLinesIntoParagraphs, AFirstLineIndentAfterAPointBeginsAParagraph) {
  const std::string a = "La biblioteca conserva una raccolta di lettere e di documenti che vanno dal regno";
  const std::string b = "di Ferdinando il Cattolico, re di Spagna, fino alla morte dell'imperatore Carlo V.";
  const std::string c = "Le lettere furono studiate per la prima volta nel secolo scorso da Rossi et al.";
  const std::string d = "as reported in the catalogue, and later by the staff of the library, confirmed";
  const std::string e = "its running time and the room it takes are at most linear in the input size n.";
  const struct {
    const char* name;
    std::vector<LaidOutLine> lines;
    std::string paragraphs;
  } cases[] = {
      {"indent after Carlo V.",
       {{a, 100}, {b, 114}, {c, 128, 10, {82}}, {d, 142}},
       a + " " + b + "\r\n" + c + " " + d + "\r\n"},
      {"a one-line paragraph after size n.",
       {{c, 100, 10, {82}}, {e, 114}, {"In the next section we show more.", 128, 10, {82}}},
       c + " " + e + "\r\nIn the next section we show more.\r\n"},
      {"et al. inside a sentence",
       {{a, 100}, {c, 114}, {d, 128}, {e, 142}},
       a + " " + c + " " + d + " " + e + "\r\n"},
      {"a reference's next line after its label",
       {{"[2] Verdi, Neri, Gialli, Blu, Rossi, Bianchi, Bruni, Mori, Conti et al.", 100, 10, {72, 90}},
        {"Reading aloud in the primary school. Journal of Reading, 2019.", 114, 10, {90}},
        {"[3] Bianchi, B. A second look.", 128, 10, {72, 90}}},
       "[2] Verdi, Neri, Gialli, Blu, Rossi, Bianchi, Bruni, Mori, Conti et al. Reading aloud in the primary school. "
       "Journal of Reading, 2019.\r\n[3] Bianchi, B. A second look.\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Join(c.lines), c.paragraphs) << c.name;
}

// A numbered entry "[n] " or "(n) " after an entry of its kind starts its own paragraph, however
// the entry before ends; inside a sentence a bracket still goes on.
TEST(JoinLinesIntoParagraphs, NumberedEntriesAfterOneOfTheirKindStandApart) {
  const std::string first = "[1] A. Rossi and B. Bianchi. Reading aloud in the primary school: a study of two";
  const std::string doi = "classes. Journal of Italian Reading, 12(3):45-67, 2019. doi:10.1000/jir.2019.12345678";
  const std::string second = "[2] C. Verdi. A second look at listening while reading. Reading Research Quarterly,";
  const std::string pages = "41:101-133, 2021";
  const std::string cond = "(1) the value read from the file is kept only when it lies between the bounds 10 and";
  const std::string cond2 = "12, that the program reads from its settings at start-up, 0 and 100 unless set to 12";
  EXPECT_EQ(JoinLinesIntoParagraphs("References\r\n" + first + "\r\n" + doi + "\r\n" + second + "\r\n" + pages + "\r\n\r\n" +
                                    cond + "\r\n" + cond2 + "\r\n(2) the second"),
            "References\r\n" + first + " " + doi + "\r\n" + second + " " + pages + "\r\n" + cond + " " + cond2 +
                "\r\n(2) the second\r\n");
  // A paragraph that opens with no label goes on into a bracket after a figure.
  EXPECT_EQ(JoinLinesIntoParagraphs(doi + "\r\n[2] and so on"), doi + " [2] and so on\r\n");
}
