// The formatting dialog's reflow, without a display: the rules on small line tables,
// the same results whether a line arrives whole, in pieces or from a file read in
// blocks, and bounded memory on a file with no line end at all.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "app/documents/TextReflow.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

ReflowOptions Options(bool emailRules) {
  ReflowOptions o;
  o.emailRules = emailRules;
  o.atText = " chiocciola ";
  o.dotText = " punto ";
  return o;
}

std::size_t TrimmedLength(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
  return b - a;
}

// With measured, the lines' widths are measured first, as ReflowFile does.
std::string Reflow(const std::vector<std::string>& lines, bool emailRules = false, bool measured = false) {
  std::string out;
  LineWidths widths;
  for (const std::string& line : lines)
    if (TrimmedLength(line) > 0) widths.Add(ShapeOf(line));
  ReflowOptions options = Options(emailRules);
  if (measured) options.lineWidths = &widths;
  TextReflow reflow(options, [&](std::string_view s) { out += s; });
  for (const std::string& line : lines) reflow.Line(line);
  reflow.Finish();
  return out;
}

struct Case {
  const char* name;
  std::vector<std::string> lines;
  bool emailRules;
  std::string expected;
  bool measured = false;  // the lines' widths are known
};

class ReflowRules : public ::testing::TestWithParam<Case> {};

TEST_P(ReflowRules, GiveTheExpectedParagraphs) {
  const Case& c = GetParam();
  EXPECT_EQ(Reflow(c.lines, c.emailRules, c.measured), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReflowRules,
    ::testing::Values(
        Case {"LinesJoinUntilASentenceEnds", {"Questa riga", "  continua qui.  ", "Poi un'altra?"}, false,
              "Questa riga continua qui.\r\nPoi un'altra?\r\n"},
        Case {"HyphenJoinsTheBrokenWord", {"un'infor-", "mazione utile!"}, false, "un'informazione utile!\r\n"},
        Case {"UnderscoreJoinsDirectly", {"nome_", "file."}, false, "nomefile.\r\n"},
        Case {"RunsOfSignsCollapse", {"Titolo ==== sezione ---- fine *** ok __ via."}, false,
              "Titolo = sezione - fine * ok _ via.\r\n"},
        Case {"CollapsedDashesStillJoin", {"infor---", "mazione."}, false, "informazione.\r\n"},
        Case {"DifferentSignsDoNotCollapse", {"a-_=*b."}, false, "a-_=*b.\r\n"},
        Case {"BlanksInsideALinePassAsTheyAre", {"a\t\x01 b."}, false, "a\t\x01 b.\r\n"},
        Case {"HyphenBeforeTrailingBlanksStillJoins", {"a- ", "b."}, false, "ab.\r\n"},
        Case {"LineOfSignsJoinsTheNextLine", {"Uno", "----", "due."}, false, "Uno due.\r\n"},
        Case {"HyphenEndingTheTextIsKept", {"fine-", ""}, false, "fine-\r\n"},
        Case {"EmptyLineInsideASentenceIsSkipped", {"Uno", "", "   ", "due."}, false, "Uno due.\r\n"},
        Case {"RunsOfEmptyLinesGiveOne", {"Uno.", "", "", "\t", "Due."}, false, "Uno.\r\n\r\nDue.\r\n"},
        Case {"CapitalAfterEmptyLineStartsAParagraph", {"Senza punto", "", "Nuovo inizio."}, false,
              "Senza punto\r\nNuovo inizio.\r\n"},
        Case {"DigitAfterEmptyLineStartsAParagraph", {"Senza punto", "", "3 mele."}, false,
              "Senza punto\r\n3 mele.\r\n"},
        Case {"LowerCaseAfterEmptyLineContinues", {"Senza punto", "", "continua."}, false,
              "Senza punto continua.\r\n"},
        Case {"CapitalWithoutEmptyLineContinues", {"Prima riga", "Seconda riga."}, false,
              "Prima riga Seconda riga.\r\n"},
        Case {"LastParagraphWithoutFullStopIsWritten", {"Fine.", "senza punto finale"}, false,
              "Fine.\r\nsenza punto finale\r\n"},
        Case {"BracketsStayWithoutTheEmailRules", {"scrivete a [mario@esempio.it] ora."}, false,
              "scrivete a [mario@esempio.it] ora.\r\n"},
        // Every "." of the line is spelled out, the final one too, so the line no longer
        // ends a sentence.
        Case {"EmailRulesSpellOutTheAddress", {"scrivete a [mario@esempio.it] per info.", "altro."}, true,
              "scrivete a mario chiocciola esempio punto it per info punto altro.\r\n"},
        Case {"EmailRulesLeaveALineWithoutAtAlone", {"sito [www.esempio.it] aperto."}, true,
              "sito [www.esempio.it] aperto.\r\n"},
        Case {"EmailRulesLeaveALineWithoutDotAlone", {"utente [mario@esempio] solo"}, true,
              "utente [mario@esempio] solo\r\n"},
        // The first capital emits the still empty paragraph: the previous one starts as
        // "-", so that gives an empty line.
        Case {"EmailRulesStartAParagraphAtEveryCapital", {"Prima riga", "Seconda riga", "terza riga."}, true,
              "\r\nPrima riga\r\nSeconda riga terza riga.\r\n"},
        Case {"EmailRulesFirstCharacterIsTakenAfterTheBrackets", {"Da", "[mario@x.it]"}, true,
              "\r\nDa mario chiocciola x punto it\r\n"},
        // Given the widths of the text's lines, a short line before a capital is a
        // heading or an entry of its own; wrapped lines, which fill the width, run on.
        Case {"ATitleBeforeItsLetterStaysApart",
              {"Lettera di prova", "Caro amico, ti scrivo per dirti che la citt\xE0 \xE8 bella e che il caff\xE8 \xE8 "
               "pi\xF9 buono di quanto ricordassi.", "Un caro saluto", "Mario"},
              false,
              "Lettera di prova\r\nCaro amico, ti scrivo per dirti che la citt\xE0 \xE8 bella e che il caff\xE8 \xE8 "
              "pi\xF9 buono di quanto ricordassi.\r\nUn caro saluto\r\nMario\r\n",
              true},
        Case {"ASlidesEntriesStayApart", {"Benvenuti a Forl\xEC", "  In centro la citt\xE0 \xE8 bella ", "Il caff\xE8."},
              false, "Benvenuti a Forl\xEC\r\nIn centro la citt\xE0 \xE8 bella\r\nIl caff\xE8.\r\n", true},
        Case {"ALowerCaseLineGoesOnAfterAShortOne", {"Forl\xEC", "la citt\xE0 \xE8 bella."}, false,
              "Forl\xEC la citt\xE0 \xE8 bella.\r\n", true},
        // A web page's list and table as the tag stripper gives them, a line each: its
        // short lines were no wrapped ones, as the next line's first word would have fitted.
        Case {"AListAndATableStayApart",
              {"Ecco le cose da non perdere:", "la Fontana Maggiore", "il Palazzo dei Priori", "la Rocca Paolina",
               "Orari dei musei", "museo apertura", "la Galleria Nazionale dalle 8.30 alle 19.30",
               "Il biglietto intero costa 7.50 euro, il ridotto costa solo 3 euro per tutti."},
              false,
              "Ecco le cose da non perdere:\r\nla Fontana Maggiore\r\nil Palazzo dei Priori\r\nla Rocca Paolina\r\n"
              "Orari dei musei\r\nmuseo apertura\r\nla Galleria Nazionale dalle 8.30 alle 19.30\r\n"
              "Il biglietto intero costa 7.50 euro, il ridotto costa solo 3 euro per tutti.\r\n",
              true},
        Case {"AWrappedLineGoesOnBeforeALongWord",
              {"Caro amico, ti scrivo da una piccola citt\xE0 della Romagna dove sono",
               "arrivato ieri sera con il treno che parte da Milano alle sei e arriva",
               "dopo quasi tre ore di viaggio; gli orari sono su",
               "https://www.trenitalia.it/orari-e-biglietti/romagna e ti saluto."},
              false,
              "Caro amico, ti scrivo da una piccola citt\xE0 della Romagna dove sono arrivato ieri sera con il treno "
              "che parte da Milano alle sei e arriva dopo quasi tre ore di viaggio; gli orari sono su "
              "https://www.trenitalia.it/orari-e-biglietti/romagna e ti saluto.\r\n",
              true},
        // A mail's header lines, a label and a TAB before each value, above a body
        // wrapped wider than they are.
        Case {"RowsOfCellsStayApart",
              {"Da:\tAnna Maria Rossi <anna.maria.rossi@example.it>", "A:\tbruno.bianchi@example.it",
               "Oggetto:\tla gita a Perugia con gli amici", "",
               "Caro Bruno, ti scrivo per dirti che la gita a Perugia di domenica e confermata",
               "e che partiamo alle otto dalla stazione con il treno regionale delle otto",
               "e un quarto, come avevamo detto al telefono la settimana scorsa. Ciao!"},
              false,
              "Da:\tAnna Maria Rossi <anna.maria.rossi@example.it>\r\nA:\tbruno.bianchi@example.it\r\n"
              "Oggetto:\tla gita a Perugia con gli amici\r\n"
              "Caro Bruno, ti scrivo per dirti che la gita a Perugia di domenica e confermata e che partiamo alle "
              "otto dalla stazione con il treno regionale delle otto e un quarto, come avevamo detto al telefono la "
              "settimana scorsa. Ciao!\r\n",
              true},
        Case {"ABrokenWordGoesOnBeforeACapital", {"Jean-", "Paul."}, false, "JeanPaul.\r\n", true},
        Case {"WrappedLinesRunOnBeforeACapital",
              {"Caro amico, ti scrivo da una piccola citt\xE0 della Romagna dove sono",
               "arrivato ieri sera con il treno che parte da Milano alle sei e arriva",
               "dopo quasi tre ore di viaggio tra campi e paesi che conosci bene, e",
               "Giulia e la sua famiglia ti salutano."},
              false,
              "Caro amico, ti scrivo da una piccola citt\xE0 della Romagna dove sono arrivato ieri sera con il treno "
              "che parte da Milano alle sei e arriva dopo quasi tre ore di viaggio tra campi e paesi che conosci "
              "bene, e Giulia e la sua famiglia ti salutano.\r\n",
              true}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(TextReflow, NothingInNothingOut) { EXPECT_EQ(Reflow({}), ""); }

// A plain, whole-string reading of the rules, to check the streaming one against; with
// measured, as ReflowFile applies them, the lines' widths known.
std::string Reference(const std::string& text, bool emailRules, bool measured) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  LineWidths widths;
  for (const std::string& l : lines)
    if (TrimmedLength(l) > 0) widths.Add(ShapeOf(l));

  const auto trim = [](std::string s) {
    std::size_t a = 0, b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
    return s.substr(a, b - a);
  };
  const auto endsSentence = [](const std::string& s) {
    return !s.empty() && (s.back() == '.' || s.back() == '?' || s.back() == '!');
  };
  std::string out, p, q = "-", l = "-";
  const auto emit = [&] {
    p = trim(p);
    if (!q.empty() || !p.empty()) out += p + "\r\n";
    q = p;
    p.clear();
  };
  const auto add = [&](const std::string& s) {
    if (!p.empty() && (p.back() == '-' || p.back() == '_')) {
      p.pop_back();
      p += s;
    } else {
      p += " " + s;
    }
  };
  LineShape previous;  // the last line with content, as it came in
  for (std::string s : lines) {
    const LineShape shape = ShapeOf(s);
    for (const char* pair : {"--", "__", "==", "**"}) {
      std::size_t at;
      while ((at = s.find(pair)) != std::string::npos) s.erase(at, 1);
    }
    if (emailRules && s.find('@') != std::string::npos && s.find('.') != std::string::npos) {
      std::string r;
      for (char c : s) {
        if (c == '[' || c == ']') continue;
        if (c == '@') r += " chiocciola ";
        else if (c == '.') r += " punto ";
        else r += c;
      }
      s = r;
    }
    s = trim(s);
    if (!s.empty() && !(s[0] >= 'a' && s[0] <= 'z') && (l.empty() || emailRules)) {
      emit();
    } else if (measured && !s.empty() && previous.length > 0 && !trim(p).empty()) {
      LineBreak lineBreak{previous, l.empty(), shape};
      lineBreak.line.last = trim(p).back();
      lineBreak.next.first = s[0];
      if (LineBreakEndsParagraph(lineBreak, widths)) emit();
    }
    if (!s.empty() && !endsSentence(s)) {
      add(s);
    } else if (s.empty() && !p.empty() && !endsSentence(p)) {
    } else {
      add(s);
      emit();
    }
    l = s;
    if (shape.length > 0) previous = shape;
  }
  p = trim(p);
  if (!p.empty()) out += p + "\r\n";
  return out;
}

std::string RandomText(std::mt19937& rng, std::size_t size) {
  static const std::string alphabet = "aabbcc  AB-_=*.?!@[]\t\r\n\r\n\x01\xE8\xFF";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string text(size, ' ');
  for (char& c : text) c = alphabet[pick(rng)];
  return text;
}

// Text shaped like real input rather than like noise: words, 8-bit letters, runs of
// signs, blanks of every kind, every line end and a few lines and blank runs far longer
// than a read block.
std::string VariedText(std::mt19937& rng, std::size_t size) {
  static const char* const tokens[] = {
      "la",    "Voce",  "legge", "infor-", "mazione", "\xE8",  "citt\xE0", "\xC8lla", "3mele", "a.b",  "[mario@x.it]",
      "www.x", "Home|", ".",     "?",      "!",       ",",     "--",      "_",       "==",    "***",  "-_",
      "[",     "]",     "@",     " ",      " ",       "  ",    "\t",      "\x01",    "\x1F",  "\r\n", "\r\n",
      "\n",    "\r",    "\n\r",  "\r\n\r\n"};
  std::uniform_int_distribution<std::size_t> pick(0, std::size(tokens) - 1), rare(0, 999);
  std::string text;
  while (text.size() < size) {
    const std::size_t r = rare(rng);
    if (r == 0) {
      text += std::string(300000, 'w');
    } else if (r == 1) {
      text += std::string(300000, rng() % 2 ? ' ' : '\t');
    } else if (r < 20) {
      text += static_cast<char>(rng());
    } else {
      text += tokens[pick(rng)];
    }
  }
  return text;
}

class TempFolder {
 public:
  TempFolder() {
    char tmpl[] = "/tmp/orvane-reflow-test-XXXXXX";
    path_ = ::mkdtemp(tmpl);
  }
  ~TempFolder() { fs::remove_all(path_); }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(TextReflow, PiecesGiveWhatWholeLinesGive) {
  std::mt19937 rng(7);
  for (bool emailRules : {false, true}) {
    for (int round = 0; round < 40; ++round) {
      const std::string text = RandomText(rng, 2000);
      std::string out;
      TextReflow reflow(Options(emailRules), [&](std::string_view s) { out += s; });
      // Each line in random pieces, line ends as the reference splits them.
      std::size_t start = 0;
      for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size() || text[i] == '\r' || text[i] == '\n';
        if (!end) continue;
        if (i == text.size() && start == i) break;
        const std::string line = text.substr(start, i - start);
        reflow.BeginLine(TextReflow::FactsOf(line));
        std::size_t at = 0;
        while (at < line.size()) {
          const std::size_t n = std::uniform_int_distribution<std::size_t>(1, 5)(rng);
          reflow.LineText(std::string_view(line).substr(at, n));
          at += n;
        }
        reflow.EndLine();
        if (i < text.size() && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
      }
      reflow.Finish();
      ASSERT_EQ(out, Reference(text, emailRules, false)) << "round " << round << " emailRules " << emailRules;
    }
  }
}

TEST(ReflowFile, MatchesTheRulesAcrossReadBlocks) {
  TempFolder folder;
  std::mt19937 rng(11);
  for (bool emailRules : {false, true}) {
    // Long enough to span several read blocks, with long lines that cross them.
    std::string text = RandomText(rng, 300000);
    text += std::string(400000, 'x') + "@." + RandomText(rng, 200000);
    WriteFile(folder / "in.txt", text);
    std::int64_t lastRead = 0;
    int lines = 0;
    const ReflowOutcome outcome =
        ReflowFile(folder / "in.txt", folder / "out.txt", Options(emailRules), [&](std::int64_t read) {
          EXPECT_GE(read, lastRead);
          lastRead = read;
          ++lines;
          return true;
        });
    ASSERT_EQ(outcome, ReflowOutcome::Done);
    EXPECT_TRUE(ReadFile(folder / "out.txt") == Reference(text, emailRules, true));
    EXPECT_EQ(lastRead, static_cast<std::int64_t>(text.size()));
    EXPECT_GT(lines, 1000);
  }
}

TEST(ReflowFile, VariedTextsMatchTheRules) {
  TempFolder folder;
  std::mt19937 rng(5);
  for (int round = 0; round < 6; ++round) {
    const std::string text = VariedText(rng, round < 3 ? 20000 : 1500000);
    WriteFile(folder / "in.txt", text);
    for (bool emailRules : {false, true}) {
      ASSERT_EQ(ReflowFile(folder / "in.txt", folder / "out.txt", Options(emailRules), nullptr), ReflowOutcome::Done);
      // Megabytes of text: report where the output goes wrong rather than all of it.
      const std::string out = ReadFile(folder / "out.txt"), expected = Reference(text, emailRules, true);
      const auto wrong = std::mismatch(out.begin(), out.end(), expected.begin(), expected.end()).first;
      ASSERT_TRUE(out == expected) << "round " << round << " emailRules " << emailRules << ": output of "
                                   << out.size() << " bytes, wrong from byte " << (wrong - out.begin());
    }
  }
}

TEST(ReflowFile, CrLfSplitBetweenTwoBlocksIsOneLineEnd) {
  TempFolder folder;
  // The reader's blocks are 256 KiB: put the CR last in the first and the LF first in
  // the second. Two line ends would make an empty line and start a new paragraph.
  const std::size_t block = 256 * 1024;
  std::string text = std::string(block - 1, 'a');
  text += "\r\nB fine.";
  WriteFile(folder / "in.txt", text);
  ASSERT_EQ(ReflowFile(folder / "in.txt", folder / "out.txt", Options(false), nullptr), ReflowOutcome::Done);
  EXPECT_EQ(ReadFile(folder / "out.txt"), std::string(block - 1, 'a') + " B fine.\r\n");
}

TEST(ReflowFile, StopsWhenAskedAndReportsFileErrors) {
  TempFolder folder;
  WriteFile(folder / "in.txt", "uno.\r\ndue.\r\ntre.\r\n");
  int calls = 0;
  EXPECT_EQ(ReflowFile(folder / "in.txt", folder / "out.txt", Options(false), [&](std::int64_t) { return ++calls < 2; }),
            ReflowOutcome::Cancelled);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(ReflowFile(folder / "missing.txt", folder / "out.txt", Options(false), nullptr),
            ReflowOutcome::ReadFailed);
  EXPECT_EQ(ReflowFile(folder / "in.txt", folder / "no-such-folder/out.txt", Options(false), nullptr),
            ReflowOutcome::WriteFailed);
}

// A mail wrapped at 35 columns, as the formatting dialog reflows it: the wrapped lines
// go on into a lower-case line and into a capital that did not fit (Bologna, Marco),
// while the list after the colon and the closing stay apart. Before, a text this narrow
// was read a line at a time.
TEST(ReflowFile, NarrowWrappedProseIsReadInWholeSentences) {
  TempFolder folder;
  WriteFile(folder / "in.txt",
            "Ciao Marco,\r\n\r\nti scrivo da Forl\xEC dove sono\r\narrivato ieri sera con il treno\r\n"
            "che parte da Milano alle sei, e\r\ndomani vado a trovare Giulia e\r\nMarco che abitano vicino a\r\n"
            "Bologna. Per la gita porto:\r\nil pane di Forl\xEC\r\ndue bottiglie di Sangiovese\r\n"
            "la torta di Giulia\r\n\r\nSe vuoi aggiungere qualcosa\r\nscrivimi entro gioved\xEC, cos\xEC\r\n"
            "passo dal mercato di Cesena prima\r\ndi partire.\r\n\r\nUn caro saluto,\r\nMario\r\n");
  ASSERT_EQ(ReflowFile(folder / "in.txt", folder / "out.txt", Options(false), nullptr), ReflowOutcome::Done);
  EXPECT_EQ(ReadFile(folder / "out.txt"),
            "Ciao Marco, ti scrivo da Forl\xEC dove sono arrivato ieri sera con il treno che parte da Milano alle "
            "sei, e domani vado a trovare Giulia e Marco che abitano vicino a Bologna. Per la gita porto:\r\n"
            "il pane di Forl\xEC\r\ndue bottiglie di Sangiovese\r\nla torta di Giulia\r\n"
            "Se vuoi aggiungere qualcosa scrivimi entro gioved\xEC, cos\xEC passo dal mercato di Cesena prima di "
            "partire.\r\n\r\nUn caro saluto,\r\nMario\r\n");
}

long PeakRssKb() {
  rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(ReflowFile, ALineWithoutEndIsNeverHeldWhole) {
  TempFolder folder;
  // 96 MB without a line end or a sentence end: one line and one paragraph.
  const std::size_t piece = 1 << 20;
  const int pieces = 96;
  {
    std::string chunk(piece, 'w');
    for (std::size_t i = 0; i < piece; i += 8) chunk[i] = ' ';
    chunk[5] = '@';
    chunk[9] = '.';
    std::ofstream out(folder / "big.txt", std::ios::binary);
    for (int i = 0; i < pieces; ++i) out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  }
  {
    // And one long run of blanks inside a line, which the trimming has to hold back.
    const std::string blanks(piece, ' ');
    std::ofstream out(folder / "blanks.txt", std::ios::binary);
    out << "inizio";
    for (int i = 0; i < pieces; ++i) out.write(blanks.data(), static_cast<std::streamsize>(blanks.size()));
    out << "fine";
  }
  const long before = PeakRssKb();
  for (bool emailRules : {false, true})
    ASSERT_EQ(ReflowFile(folder / "big.txt", folder / "out.txt", Options(emailRules), nullptr), ReflowOutcome::Done);
  EXPECT_GT(fs::file_size(folder / "out.txt"), std::uintmax_t(pieces) * piece);
  ASSERT_EQ(ReflowFile(folder / "blanks.txt", folder / "out2.txt", Options(false), nullptr), ReflowOutcome::Done);
  EXPECT_EQ(fs::file_size(folder / "out2.txt"), std::uintmax_t(pieces) * piece + 12);
  const long grownMb = (PeakRssKb() - before) / 1024;
  EXPECT_LT(grownMb, 32) << "the reflow held " << grownMb << " MB";
}

}  // namespace
}  // namespace orvane
