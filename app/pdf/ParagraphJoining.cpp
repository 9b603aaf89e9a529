#include "app/pdf/ParagraphJoining.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/text/Cp1252.h"
#include "platform/text/Strings.h"

namespace orvane {
namespace {

// The right and left double quotation marks of code page 1252, the straight quote and
// the backslash that escapes a quote inside a word.
bool IsQuote(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u == 148 || u == 147 || u == '"' || u == '\\';
}

// Page text gives no line widths; a line's length in characters stands for its width, which
// in running text of one font varies by a few characters from line to line.
//
// The width of the page's running text: the length that a quarter of its lines reach, so
// that headings, short last lines and list entries do not lower it and a stray long line
// does not raise it.
std::size_t TextWidth(const std::vector<std::string>& lines) {
  std::vector<std::size_t> lengths;
  lengths.reserve(lines.size());
  for (const auto& l : lines)
    if (!l.empty()) lengths.push_back(l.size());
  if (lengths.empty()) return 0;
  const auto quarter = lengths.begin() + static_cast<std::ptrdiff_t>(lengths.size() / 4);
  std::nth_element(lengths.begin(), quarter, lengths.end(), std::greater<>());
  return *quarter;
}

// The share of the text's width a line must reach to run on: justified lines of one font
// differ from each other by a few characters in a hundred.
constexpr double kRunOnShare = 0.8;
// Fewer placed lines than this make a sparse page, such as a slide.
constexpr std::size_t kFewLines = 12;
// A gap between two words of a line, in heights of its type, that may part a table's cells:
// LaTeX's tables leave two column separations, 12 points, between cells in 10 to 12 point type.
// A justified line's loose blank may be as wide; what makes a table is that such gaps line up.
constexpr double kCellGap = 0.75;
// A gap between two words of a line, in heights of its type, that only a table's columns
// leave, or a line set as a loose justified line throughout.
constexpr double kColumnGap = 1.3;
// The least cell gap in a typewriter face, whose blank alone is half a height wide.
constexpr double kMonospacedCellGap = kColumnGap;
// Two cells' edges within this share of their type's height line up: a table's columns set
// their cells flush to one edge or centred on one middle.
constexpr double kEdgeMatch = 0.15;

// A bracket or quote that closes after a sentence's last sign: ) ] ' and the code page's right
// single quote and right guillemet.
bool ClosesQuote(char c) {
  const auto u = static_cast<unsigned char>(c);
  return c == ')' || c == ']' || c == '\'' || u == 0x92 || u == 0xBB;
}

// A quote that opens inside a sentence: ' and the code page's left single quote, left guillemet
// and low double quote. The double quotes are gone from the text by now.
bool OpensQuote(char c) {
  const auto u = static_cast<unsigned char>(c);
  return c == '\'' || u == 0x91 || u == 0xAB || u == 0x84;
}

// A bracket or brace, opening or closing: a line that begins with one goes on with a sentence
// that runs on, as "[Installation], page 2" after "See Chapter 2" does.
bool IsBracket(char c) { return c == '(' || c == '[' || c == '{' || c == ')' || c == ']' || c == '}'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A numbered list's entry or heading: one to three figures and a point or a closing bracket
// ("1. ", "12) "), or a section's number before a capital ("2 Results", "2.1 Scope"). Such a line
// starts a paragraph of its own even after a line that runs on, where a number in mid-sentence
// ("12 pt. and", "2.24.1.", "7, 8") goes on with it.
bool StartsNumberedEntry(std::string_view line) {
  std::size_t k = 0;
  int groups = 0;
  while (k < line.size() && IsDigit(line[k])) {
    const std::size_t from = k;
    while (k < line.size() && IsDigit(line[k])) ++k;
    ++groups;
    if (groups == 1 && k - from > 3) return false;
    if (k + 1 < line.size() && line[k] == '.' && IsDigit(line[k + 1])) ++k;
  }
  if (groups == 0 || k >= line.size()) return false;
  if (groups == 1 && (line[k] == '.' || line[k] == ')')) return k + 1 < line.size() && line[k + 1] == ' ';
  return line[k] == ' ' && k + 1 < line.size() && IsCp1252Upper(line[k + 1]);
}

// A line that begins with a number standing alone: figures (points between them allowed) and a
// blank ("3 columns: x y", "2.1 Scope"), not a word that begins with figures ("2-dimension").
bool BeginsWithNumber(std::string_view line) {
  std::size_t k = 0;
  while (k < line.size() && (IsDigit(line[k]) || (k > 0 && line[k] == '.' && k + 1 < line.size() && IsDigit(line[k + 1]))))
    ++k;
  return k > 0 && k < line.size() && line[k] == ' ';
}

// Common abbreviations, without their point, whose point stands inside a sentence: before a
// name ("prof. Bianchi"), a number ("pag. 12", "fig. 3") or the rest of a sentence ("e.g. the").
// Compared without regard to case.
constexpr std::string_view kInSentenceAbbreviations[] = {
    // Italian
    "dott", "dr", "prof", "proff", "sig", "sigg", "avv", "ing", "geom", "mons", "sen", "gen", "cav", "egr", "gent",
    "spett", "pag", "pagg", "p", "pp", "n", "nn", "nr", "num", "fig", "figg", "tav", "cap", "capp", "artt", "sez",
    "vol", "voll", "cfr", "vd", "v", "es", "ca", "cit", "op", "rif", "lett", "tel",
    // English; not the words that end sentences too ("art.", "on.", "all.", "tab.", "ms.")
    "mr", "mrs", "st", "figs", "eq", "eqs", "sec", "ch", "chap", "vols", "e.g", "i.e", "cf", "vs", "viz", "approx",
    "resp", "ref", "refs", "al", "incl", "esp", "dept", "univ"};
// Abbreviations whose point may as well end the sentence ("mele, pere, ecc."): the paragraph
// goes on past them only into a line that begins in lower case.
constexpr std::string_view kListAbbreviations[] = {"ecc", "etc"};

enum class Abbreviation { None, InSentence, MayEndSentence };

// The abbreviation whose point ends the line, if any.
Abbreviation EndingAbbreviation(std::string_view line) {
  if (line.empty() || line.back() != '.') return Abbreviation::None;
  const std::size_t blank = line.find_last_of(' ');
  std::string_view word = line.substr(blank == std::string_view::npos ? 0 : blank + 1);
  while (!word.empty() && (IsBracket(word.front()) || OpensQuote(word.front()))) word.remove_prefix(1);
  word.remove_suffix(1);
  const std::string lower = LowerCase(word);
  for (std::string_view a : kInSentenceAbbreviations)
    if (lower == a) return Abbreviation::InSentence;
  for (std::string_view a : kListAbbreviations)
    if (lower == a) return Abbreviation::MayEndSentence;
  return Abbreviation::None;
}

// Where the longest run of dots in the line ends (one after the other or a blank apart), and
// how many it holds.
struct DotRun {
  std::size_t end = 0;
  int dots = 0;
};

DotRun LongestDotRun(std::string_view line) {
  DotRun longest;
  int dots = 0;
  char before = 0;
  for (std::size_t k = 0; k < line.size(); ++k) {
    const char c = line[k];
    if (c == '.') {
      dots = (before == '.' || before == ' ') && dots > 0 ? dots + 1 : 1;
      if (dots > longest.dots) longest = {k + 1, dots};
    } else if (c != ' ' || before != '.') {
      dots = 0;
    }
    before = c;
  }
  return longest;
}

// A contents line's leader: four dots or more.
bool HoldsDotLeader(std::string_view line) { return LongestDotRun(line).dots >= 4; }

// A contents or index line that ends in its leader and page numbers ("abs . . . . 8, 11",
// "Preface . . . . ix"): a leader of six dots or more, an ellipsis being three or four, followed
// only by numbers in digits or lower-case roman numerals.
bool EndsInLeaderAndPages(std::string_view line) {
  const DotRun run = LongestDotRun(line);
  if (run.dots < 6) return false;
  const std::string pages = Trim(line.substr(run.end));
  return !pages.empty() && pages.find_first_not_of("0123456789ivxlcdm,- ") == std::string::npos;
}

// True when line p reaches the width of the text around it: the page's running text, and the
// lines of its block from two before it to two after it.
bool ReachesWidth(const std::vector<std::string>& lines, std::size_t p, std::size_t textWidth) {
  std::size_t around = textWidth;
  for (std::size_t k = p; k-- > 0 && k + 2 >= p && !lines[k].empty();) around = std::max(around, lines[k].size());
  for (std::size_t k = p + 1; k < lines.size() && k <= p + 2 && !lines[k].empty(); ++k)
    around = std::max(around, lines[k].size());
  return static_cast<double>(lines[p].size()) >= kRunOnShare * static_cast<double>(around);
}

// How far the sentence of a line may go on into a next line that begins with a capital, a
// figure, a bracket or a quote.
enum class RunOn {
  No,           // it ends there, or the line is short of the text's width
  IntoBracket,  // only into a bracket: the line ends with a number ("See Chapter 2")
  Yes,
};

// A line runs on when it reaches the width of the text around it and ends neither a sentence
// (an abbreviation's point does not), nor a colon that opens a list or a display; a line that
// ends with a number runs on only into a bracket, as a contents or index line does not run on
// into the next entry; a contents line, known by its leader, never runs on.
RunOn RunsOn(const std::vector<std::string>& lines, std::size_t p, std::size_t textWidth) {
  const std::string& line = lines[p];
  if (line.empty()) return RunOn::No;
  std::size_t end = line.size();
  while (end > 0 && ClosesQuote(line[end - 1])) --end;
  if (end == 0) return RunOn::No;
  const char last = line[end - 1];
  if (last == '?' || last == '!' || last == ':' || HoldsDotLeader(line) || !ReachesWidth(lines, p, textWidth))
    return RunOn::No;
  if (last == '.')
    return EndingAbbreviation(line.substr(0, end)) == Abbreviation::InSentence ? RunOn::Yes : RunOn::No;
  return IsDigit(last) ? RunOn::IntoBracket : RunOn::Yes;
}

// True when line i ends its paragraph: it ends with '.', '?' or '!', unless the point is an
// abbreviation's in a line that reaches the text's width.
bool EndsParagraph(const std::vector<std::string>& lines, std::size_t i, std::size_t textWidth) {
  const char last = lines[i].back();
  if (last != '.' && last != '?' && last != '!') return false;
  return last != '.' || EndingAbbreviation(lines[i]) == Abbreviation::None || !ReachesWidth(lines, i, textWidth);
}

// A cell of a line read as a table's row: where it starts, ends and has its middle. The last
// cell's end is the line's, which running text shares with every full line: it counts only
// for a figure, set flush right in its column.
struct Cell {
  double start = 0, end = 0, middle = 0;
  bool endCounts = true;
};

// Where a line of the page text lies on the page, from the word boxes of its words: points
// from the page's top left. Known only for lines set upright along the page.
struct LinePlace {
  bool known = false;
  double left = 0, right = 0, baseline = 0;
  double height = 0;      // the size of its type: the middle height of its words' boxes
  double widestGap = 0;   // the widest gap between two words of the line
  double afterGap = 0;    // where the word after that gap starts
  bool whole = false;     // every word of the line was found among the word boxes
  bool monospaced = false;  // its words are as wide as their characters are many: code, examples
  double secondLeft = 0;  // where its second word starts: the text after a list's mark or label
  // The cells after the first that a table's row would part the line into at its wide gaps.
  std::vector<Cell> cells;
  bool loose = false;  // its blanks are all as wide as a cell's gap and alike: justified text
};

// A word box read as set upright along the page, and which of its line's words it is.
struct UprightBox {
  double left = 0, right = 0, baseline = 0, height = 0;
  std::size_t word = 0;
  std::size_t letters = 0;  // the characters of its word when the box holds the word alone
  bool figure = false;      // its word begins with a figure
  bool punctuated = false;  // it ends a word that ends with a comma, a semicolon, a colon or a point
};

// Corner 1 is the start of the word at its bottom, 2 its end at the bottom, 4 its start at the
// top; a box turned or flipped is not read.
bool ReadUpright(const PosizioneParolaPDF& w, UprightBox& box) {
  const double height = w.Y1 - w.Y4;
  if (!(height > 0) || !(w.X2 >= w.X1) || std::abs(w.Y2 - w.Y1) > 0.1 * height || std::abs(w.X4 - w.X1) > 0.1 * height)
    return false;
  box.left = w.X1;
  box.right = w.X2;
  box.baseline = w.Y1;
  box.height = height;
  return true;
}

double Middle(std::vector<double> values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// The place of a line from the boxes found for its words; a box that lies off the line's
// baseline (a word of another line found in its place) is left out, and only the gaps between
// words next to each other in the line are measured, not the room of a word not found.
LinePlace Measure(std::vector<UprightBox>& boxes) {
  LinePlace place;
  if (boxes.empty()) return place;
  std::vector<double> heights, baselines;
  for (const auto& b : boxes) {
    heights.push_back(b.height);
    baselines.push_back(b.baseline);
  }
  place.height = Middle(heights);
  place.baseline = Middle(baselines);
  std::sort(boxes.begin(), boxes.end(), [](const UprightBox& a, const UprightBox& b) { return a.left < b.left; });
  const UprightBox* before = nullptr;
  struct Gap {
    double from, to;
    bool punctuated;  // after a comma, a semicolon, a colon or a point
  };
  std::vector<Gap> gaps;  // the gaps between words next to each other in the line
  bool lastIsFigure = false;
  for (const auto& b : boxes) {
    if (std::abs(b.baseline - place.baseline) > 0.5 * place.height) continue;
    if (before == nullptr) {
      place.left = b.left;
      place.right = b.right;
    } else {
      // A mark before the line's text (a bullet, a note's letter) keeps a gap of its own.
      const bool mark = before->word == 1 && before->right - before->left < 0.75 * place.height;
      const bool opensLine = before->left == place.left;
      const double gap = b.left - before->right;
      if (b.word == before->word + 1 && !mark && gap > place.widestGap) {
        place.widestGap = gap;
        place.afterGap = b.left;
      }
      // A narrow first word far from the next is no mark but a column of its own: a
      // reference card's one-letter key.
      if (b.word == before->word + 1 && (!mark || (opensLine && gap >= kColumnGap * place.height)))
        gaps.push_back({before->right, b.left, before->punctuated});
      place.right = std::max(place.right, b.right);
    }
    if (b.word == 2 && place.secondLeft == 0) place.secondLeft = b.left;
    lastIsFigure = b.figure;
    before = &b;
  }
  place.known = before != nullptr;
  if (place.secondLeft == 0) place.secondLeft = place.left;
  // Three words or more of two characters or more, of one width a character within 3 %.
  double narrowest = 0, widest = 0;
  int measured = 0;
  for (const auto& b : boxes) {
    if (b.letters < 2) continue;
    const double width = (b.right - b.left) / static_cast<double>(b.letters);
    narrowest = measured == 0 ? width : std::min(narrowest, width);
    widest = measured == 0 ? width : std::max(widest, width);
    ++measured;
  }
  place.monospaced = measured >= 3 && narrowest > 0 && widest <= 1.03 * narrowest;
  // A typewriter face's blanks are wide, and every one of its lines' letters lines up with the
  // letters of the next: there only a gap of a few blanks may part cells.
  const double cellGap = (place.monospaced ? kMonospacedCellGap : kCellGap) * place.height;
  // Loose: two blanks or more, not after a comma or a point, all wide and of one width within
  // a tenth, as justified text sets a line's blanks; a table's cells leave gaps of any width.
  double narrowestBlank = 0, widestBlank = 0;
  int blanks = 0;
  for (const Gap& g : gaps) {
    if (g.punctuated) continue;
    const double width = g.to - g.from;
    narrowestBlank = blanks == 0 ? width : std::min(narrowestBlank, width);
    widestBlank = blanks == 0 ? width : std::max(widestBlank, width);
    ++blanks;
  }
  place.loose = blanks >= 2 && narrowestBlank >= cellGap && widestBlank <= 1.1 * narrowestBlank;
  for (const Gap& g : gaps) {
    // Justified text widens the blank after a comma or a point more than the others.
    if (g.to - g.from < (g.punctuated ? std::max(cellGap, kColumnGap * place.height) : cellGap)) continue;
    if (!place.cells.empty()) place.cells.back().end = g.from;
    place.cells.push_back({g.to, place.right, 0, true});
  }
  if (!place.cells.empty()) place.cells.back().endCounts = lastIsFigure;
  for (Cell& c : place.cells) c.middle = (c.start + c.end) / 2;
  return place;
}

// How many word boxes ahead of the last one found a line's word is looked for: the page text
// and the word boxes part a few words differently (a word split by a raised letter, a box of
// two words), and the look ahead finds the next box that matches after them.
constexpr std::size_t kBoxesAhead = 8;

// The end of the run of boxes from first on that spell token whole, or 0 when they do not.
std::size_t Spells(std::string_view token, const std::vector<std::string>& words, std::size_t first, std::size_t count) {
  for (std::size_t j = first; j < count && !words[j].empty() && token.substr(0, words[j].size()) == words[j]; ++j) {
    token.remove_prefix(words[j].size());
    if (token.empty()) return j + 1;
  }
  return 0;
}

// The places of the page text's lines: each word of each line is looked for among the next
// few word boxes, which follow the page's content in the same order.
std::vector<LinePlace> PlaceLines(const std::vector<std::string>& lines, const PosizioniParoleInPaginaPDF& boxes,
                                  const std::vector<std::string>& words) {
  std::vector<LinePlace> places(lines.size());
  const std::size_t count = std::min(boxes.size(), words.size());
  std::size_t cursor = 0;
  std::vector<UprightBox> found;
  for (std::size_t i = 0; i < lines.size() && cursor < count; ++i) {
    found.clear();
    const std::string_view line = lines[i];
    std::size_t word = 0;
    bool whole = true;
    for (std::size_t at = 0; at < line.size();) {
      const std::size_t blank = std::min(line.find_first_of(" \t", at), line.size());
      const std::string_view token = line.substr(at, blank - at);
      at = blank + 1;
      // Two blanks running stand for a word the code page cannot hold: the words either side
      // of it are not next to each other.
      ++word;
      if (token.empty()) continue;
      const std::size_t last = std::min(count, cursor + kBoxesAhead);
      std::size_t first = cursor;
      while (first < last && words[first] != token) ++first;
      std::size_t end = first + 1;
      if (first == last) {
        // A word drawn in pieces, a box each ("(", a web address, "),"): boxes one after the
        // other that spell the word whole.
        end = 0;
        for (first = cursor; first < last && end == 0; ++first) end = Spells(token, words, first, count);
        if (end == 0) {
          whole = false;
          continue;
        }
        --first;
      }
      // Boxes just before the word that held only quotes or backslashes, gone from the text,
      // still take room beside it: they belong to it, not to the gap before it.
      while (first > cursor && words[first - 1].empty()) --first;
      for (std::size_t j = first; j < end; ++j) {
        UprightBox box;
        box.word = word;
        box.letters = end - first == 1 ? token.size() : 0;
        box.figure = IsDigit(token.front());
        box.punctuated = j + 1 == end && (token.back() == ',' || token.back() == ';' || token.back() == ':' ||
                                          token.back() == '.');
        if (ReadUpright(boxes[j], box)) found.push_back(box);
      }
      cursor = end;
    }
    places[i] = Measure(found);
    places[i].whole = whole;
  }
  return places;
}

// The distance from one baseline to the next in the page's running text: the middle of the
// steps down from line to line that are less than three lines' height. 0 when there is none.
double LineStep(const std::vector<LinePlace>& places) {
  std::vector<double> steps;
  for (std::size_t i = 1; i < places.size(); ++i) {
    const LinePlace &a = places[i - 1], &b = places[i];
    const double down = b.baseline - a.baseline;
    if (a.known && b.known && down > 0 && down < 3 * std::max(a.height, b.height)) steps.push_back(down);
  }
  return steps.empty() ? 0 : Middle(std::move(steps));
}

// One line's type that much larger than the other's is another kind of text: a heading, a
// footer, a table's notes.
constexpr double kSizeChange = 1.2;
// A line farther below the line before it than this share of the page's line step is set
// apart: a footer, a table's next row, the next paragraph.
constexpr double kStepShare = 1.4;
// A line that starts this many heights of its type right of the line before it is centred or
// set in a column of its own.
constexpr double kIndentHeights = 3;

// True when lines a and b are rows of one table: both have wide gaps, and each cell of the line
// with fewer cells starts, ends or stands centred where a cell of the other does. Every word of
// each was found among the word boxes (a word taken from a line beside it, where the same words
// come again, would make a gap of its own). A justified line's loose blanks do not line up with
// the gaps of the line beside it, one by one.
bool LinedUp(const LinePlace& a, const LinePlace& b) {
  if (!a.known || !b.known || !a.whole || !b.whole || a.cells.empty() || b.cells.empty()) return false;
  const double tolerance = kEdgeMatch * std::max(a.height, b.height);
  const auto near = [&](double x, double y) { return std::abs(x - y) <= tolerance; };
  const LinePlace& fewer = a.cells.size() <= b.cells.size() ? a : b;
  const LinePlace& more = &fewer == &a ? b : a;
  // Two last cells that end where both lines do (full lines of running text) stand centred
  // alike only as far as they start alike.
  const bool sameRight = near(a.right, b.right);
  // A loose line's many cells line up with one cell of another line by chance.
  if ((a.loose || b.loose) && fewer.cells.size() < 2) return false;
  return std::all_of(fewer.cells.begin(), fewer.cells.end(), [&](const Cell& c) {
    return std::any_of(more.cells.begin(), more.cells.end(), [&](const Cell& d) {
      const bool lastBoth = &c == &fewer.cells.back() && &d == &more.cells.back();
      return near(c.start, d.start) || (near(c.middle, d.middle) && !(lastBoth && sameRight)) ||
             (c.endCounts && d.endCounts && near(c.end, d.end));
    });
  });
}

// A line with a gap between two of its words far wider than a loose line's blanks, every word
// of it found among the word boxes, and blanks of the usual width beside that gap.
bool FarApart(const LinePlace& line) {
  return line.known && line.whole && !line.loose && line.widestGap > kColumnGap * line.height;
}

// The lines that are a table's rows: lined up with the line before or the line after, or far
// apart as that line is too (a reference card's keys, set after descriptions of any width).
std::vector<bool> TableRows(const std::vector<LinePlace>& places) {
  std::vector<bool> rows(places.size(), false);
  for (std::size_t i = 1; i < places.size(); ++i)
    if (LinedUp(places[i - 1], places[i]) || (FarApart(places[i - 1]) && FarApart(places[i])))
      rows[i - 1] = rows[i] = true;
  return rows;
}

// True when line b goes on in the last column of line a, as a definition's next line does: it
// starts where the text after a's widest gap does.
bool GoesOnInLastColumn(const LinePlace& a, const LinePlace& b) {
  return a.widestGap >= kCellGap * a.height && std::abs(b.left - a.afterGap) <= 0.5 * std::max(a.height, b.height);
}

// True when the page shows line b set apart from line a, the line before it: b is a table's
// row or has its words far apart, or a is or has and b does not go on in its last column, its
// type is of another size, it lies farther down than the page's lines lie apart or above it
// (unless it begins the next column, to the right), or it starts well right of line a (but for
// a definition's next line).
bool SetApart(const LinePlace& a, const LinePlace& b, bool rowA, bool rowB, double lineStep) {
  if (!a.known || !b.known) return false;
  const double h = std::max(a.height, b.height);
  if (rowB || FarApart(b)) return true;
  if (rowA || FarApart(a)) return !GoesOnInLastColumn(a, b);
  if (h > kSizeChange * std::min(a.height, b.height)) return true;
  const double down = b.baseline - a.baseline;
  if (down <= 0) return b.left < a.right;
  if (down > kStepShare * (lineStep > 0 ? lineStep : 1.2 * h)) return true;
  return b.left > a.left + kIndentHeights * h && !GoesOnInLastColumn(a, b);
}

// The bracket of a numbered entry's label opening a line, "[12] " or "(3) ", as references and
// numbered conditions are set; 0 when the line opens with none.
char NumberLabel(std::string_view line) {
  if (line.size() < 4 || (line[0] != '[' && line[0] != '(')) return 0;
  std::size_t k = 1;
  while (k < line.size() && IsDigit(line[k])) ++k;
  const char close = line[0] == '[' ? ']' : ')';
  return k > 1 && k + 1 < line.size() && line[k] == close && line[k + 1] == ' ' ? line[0] : 0;
}

// A list's mark or label opening a line: a bullet or dash, or a number in brackets or before a
// point or a closing bracket ("[12] ", "(3) ", "4. ", "5) ").
bool OpensWithMark(std::string_view line) {
  if (line.size() < 2) return false;
  const auto u = static_cast<unsigned char>(line[0]);
  if ((u == 0x95 || u == 0x96 || u == 0x97 || line[0] == '-' || line[0] == '*') && line[1] == ' ') return true;
  std::size_t k = line[0] == '[' || line[0] == '(' ? 1 : 0;
  const std::size_t digits = k;
  while (k < line.size() && IsDigit(line[k])) ++k;
  if (k == digits || k + 1 >= line.size() || line[k + 1] != ' ') return false;
  return line[0] == '[' ? line[k] == ']' : line[0] == '(' ? line[k] == ')' : line[k] == '.' || line[k] == ')';
}

// True when line b is set in by a paragraph's first-line indent from line a: its type is of
// a's size, it lies a line below, and it starts right of a's text (after a's list mark or
// label) by an indent; the line after it, when there is one, is back at a's left, and the line
// before a is at a's left or set in as b is when b has no line after it. A hanging entry's next
// lines stay set in.
bool FirstLineIndent(const std::vector<LinePlace>& places, std::size_t i, bool aOpensWithMark, double lineStep) {
  const LinePlace &a = places[i - 1], &b = places[i];
  if (!a.known || !b.known) return false;
  const double h = std::max(a.height, b.height);
  const double down = b.baseline - a.baseline;
  if (h > kSizeChange * std::min(a.height, b.height) || down <= 0 ||
      down > kStepShare * (lineStep > 0 ? lineStep : 1.2 * h))
    return false;
  const double textLeft = aOpensWithMark ? a.secondLeft : a.left;
  if (b.left < textLeft + 0.5 * h || b.left > textLeft + kIndentHeights * h) return false;
  const auto backAtLeft = [&](const LinePlace& c) { return c.known && std::abs(c.left - a.left) <= 0.3 * h; };
  if (i + 1 < places.size() && places[i + 1].known) {
    const LinePlace& c = places[i + 1];
    const double next = c.baseline - b.baseline;
    if (next > 0 && next <= kStepShare * (lineStep > 0 ? lineStep : 1.2 * h)) return backAtLeft(c);
  }
  // The last line: the line before a is at a's left, or set in as b is, the first line of a's
  // paragraph.
  return i >= 2 && (backAtLeft(places[i - 2]) ||
                    (places[i - 2].known && std::abs(places[i - 2].left - b.left) <= 0.3 * h));
}

// An index line's end: page numbers after a comma ("abs, 45", "axes, 33, 48, 56–58").
bool EndsInPageReferences(std::string_view line) {
  std::size_t k = line.size();
  while (k > 0 && (IsDigit(line[k - 1]) || line[k - 1] == '-' || static_cast<unsigned char>(line[k - 1]) == 0x96)) --k;
  if (k == line.size() || !IsDigit(line[k]) || k < 2 || line[k - 1] != ' ') return false;
  return line[k - 2] == ',';
}

// An index page without dot leaders: a third of its lines or more end in page numbers.
bool IsIndexPage(const std::vector<std::string>& lines) {
  std::size_t filled = 0, references = 0;
  for (const auto& l : lines) {
    if (l.empty()) continue;
    ++filled;
    if (EndsInPageReferences(l)) ++references;
  }
  return filled >= 6 && 3 * references >= filled;
}

// The right edge of the page's running text: the one that a quarter of its placed lines reach.
// A page of few lines (a slide, whose short entries may be all it holds) says little that way:
// there the widest line, a title or footer line across the page, shows the room it has.
double TextRight(const std::vector<LinePlace>& places) {
  std::vector<double> rights;
  for (const auto& p : places)
    if (p.known) rights.push_back(p.right);
  if (rights.empty()) return 0;
  if (rights.size() < kFewLines) return *std::max_element(rights.begin(), rights.end());
  const auto quarter = rights.begin() + static_cast<std::ptrdiff_t>(rights.size() / 4);
  std::nth_element(rights.begin(), quarter, rights.end(), std::greater<>());
  return *quarter;
}

// The lines that begin an entry of a list whose bullets are drawn, not set as text: the first
// line below a lead-in that ends with a colon and set in from it, and then, at the same left
// edge, a line after one that stops short of the text's right edge (a wrapped entry's line
// reaches it, as a quotation's lines, set in on both sides, nearly do). A line in a typewriter
// face is code or an example, no list's entry. The list ends at a line that starts left of its
// entries.
std::vector<bool> DrawnListEntries(const std::vector<std::string>& lines, const std::vector<LinePlace>& places) {
  std::vector<bool> entries(lines.size(), false);
  const double textRight = TextRight(places);
  double listLeft = -1;  // the left edge of the entries' text while in a list
  std::size_t before = lines.size();  // the last line that holds text
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    const LinePlace& b = places[i];
    if (b.known && before < lines.size() && places[before].known) {
      const LinePlace& a = places[before];
      const double h = std::max(a.height, b.height);
      if (listLeft >= 0 && b.left < listLeft - 0.5 * h) listLeft = -1;
      const bool lower = IsCp1252Lower(lines[i].front());
      if (b.monospaced) {
        // Code or an example set in a typewriter face keeps its lines as they are.
      } else if (listLeft < 0 && lower && lines[before].back() == ':' && b.baseline > a.baseline && b.left > a.left + 0.5 * h) {
        entries[i] = true;
        listLeft = b.left;
      } else if (listLeft >= 0 && lower && std::abs(b.left - listLeft) <= 0.5 * h && std::abs(a.left - listLeft) <= 0.5 * h &&
                 a.right - listLeft < kRunOnShare * (textRight - listLeft)) {
        entries[i] = true;
      }
    }
    before = i;
  }
  return entries;
}

// An entry's step: a line of a slide this much farther below the line before it than the
// slide's lines of one entry lie apart begins an entry, as beamer sets its lists' entries apart.
constexpr double kEntryStep = 1.15;

// The lines of a sparse page (a slide) that begin an entry of a list: where the page's lines of
// one size lie closer together (an entry's wrapped lines), a line of about that size farther
// below the line before it, or set in from it in smaller type (a sub-entry). An entry whose
// bullet is drawn, not set as text, is known by that alone when it begins with a capital after
// an entry as wide as the slide's widest line.
std::vector<bool> SlideEntries(const std::vector<LinePlace>& places) {
  std::vector<bool> entries(places.size(), false);
  std::size_t placed = 0;
  for (const auto& p : places)
    if (p.known) ++placed;
  if (placed >= kFewLines) return entries;
  // The step down from the line before, between lines whose sizes differ by less than sizes.
  const auto step = [&](std::size_t i, double sizes) {
    const LinePlace &a = places[i - 1], &b = places[i];
    const double h = std::max(a.height, b.height);
    if (!a.known || !b.known || h > sizes * std::min(a.height, b.height)) return 0.0;
    const double down = b.baseline - a.baseline;
    return down > 0 && down < 3 * h ? down : 0.0;
  };
  double closest = 0;
  for (std::size_t i = 1; i < places.size(); ++i)
    if (const double down = step(i, 1.05); down > 0 && (closest == 0 || down < closest)) closest = down;
  if (closest == 0) return entries;
  for (std::size_t i = 1; i < places.size(); ++i) {
    const LinePlace &a = places[i - 1], &b = places[i];
    // A sub-entry: set in from the line before, in smaller type.
    const bool subEntry = step(i, kSizeChange) > 0 && b.height < 0.95 * a.height && b.left > a.left + 0.5 * a.height;
    if (subEntry || step(i, kSizeChange) >= kEntryStep * closest) entries[i] = true;
  }
  return entries;
}

// What the paragraph rule knows of a page: its lines, the width of its running text, where
// each line lies (when the word boxes tell), the step from line to line, whether it is an index
// page, which lines are a table's rows and which begin a drawn list's or a slide's entries.
struct PageLines {
  std::vector<std::string> lines;
  std::size_t textWidth = 0;
  std::vector<LinePlace> places;
  double lineStep = 0;
  bool indexPage = false;
  std::vector<bool> rows;
  std::vector<bool> listEntries;
  std::vector<bool> slideEntries;
};

// True when the page shows a line that begins in lower case set apart from the line before it:
// it is a table's row, an index entry after the page numbers of the entry before, or a drawn
// list's entry. A word broken at the line before's end goes on whatever the page shows.
bool LowerCaseSetApart(const PageLines& page, std::size_t i) {
  const std::string& before = page.lines[i - 1];
  if (before.empty() || before.back() == '-') return false;
  if (page.rows[i]) return true;
  if (page.indexPage && EndsInPageReferences(before)) return true;
  return page.listEntries[i];
}

// True when line i goes on with the paragraph of the line before it: it begins with a
// lower-case letter, where the page does not set it apart; or with a capital, a figure or a
// quote after a line that runs on, or with a bracket or a brace after a line that runs on at
// least into one, where the page does not show it set apart from the line before and the two
// do not each begin with a number or a bracket. A numbered list's entry starts a paragraph of
// its own, and so does an index entry after a line that ends in its leader and page numbers,
// whatever its first letter.
bool ContinuesParagraph(const PageLines& page, std::size_t i) {
  const std::vector<std::string>& lines = page.lines;
  if (i == 0 || EndsInLeaderAndPages(lines[i - 1]) || page.slideEntries[i]) return false;
  const std::string& previous = lines[i - 1];
  // A paragraph that ends with an abbreviation-like word ("Carlo V.", "et al.", "size n.")
  // ends before the next one's first-line indent.
  if (!previous.empty() && previous.back() == '.' && FirstLineIndent(page.places, i, OpensWithMark(previous), page.lineStep))
    return false;
  const std::string& line = lines[i];
  const char first = line.front();
  if (IsCp1252Lower(first)) return !LowerCaseSetApart(page, i);
  const RunOn before = RunsOn(lines, i - 1, page.textWidth);
  // Lines that each begin with a number, or each with a bracket, are a list's or a table's.
  bool runsOn = false;
  if (IsBracket(first)) {
    runsOn = before != RunOn::No && !(!previous.empty() && IsBracket(previous.front()));
  } else if (IsDigit(first)) {
    const bool numbered = (BeginsWithNumber(line) && BeginsWithNumber(previous)) || StartsNumberedEntry(line);
    // A list of figures broken after a comma ("64, 184, 258,") goes on in a line that lists
    // more, however short the line before and however far the next is set in under it, as an
    // index sets an entry's pages.
    const bool listGoesOn = previous.size() >= 2 && previous.back() == ',' && IsDigit(previous[previous.size() - 2]) &&
                            line.find(", ") != std::string::npos;
    if (listGoesOn && !numbered) return true;
    runsOn = before == RunOn::Yes && !numbered;
  } else if (IsCp1252Upper(first) || OpensQuote(first)) {
    runsOn = before == RunOn::Yes;
  }
  return runsOn && !SetApart(page.places[i - 1], page.places[i], page.rows[i - 1], page.rows[i], page.lineStep);
}

}  // namespace

std::string WithoutQuotes(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (!IsQuote(c)) out += c;
  return out;
}

std::string JoinLinesIntoParagraphs(std::string_view text) { return JoinLinesIntoParagraphs(text, {}, {}); }

std::string JoinLinesIntoParagraphs(std::string_view text, const PosizioniParoleInPaginaPDF& boxes,
                                    const std::vector<std::string>& words) {
  const std::string s = WithoutQuotes(Trim(text));
  PageLines page;
  std::vector<std::string>& lines = page.lines;
  std::size_t at = 0;
  while (at < s.size()) {
    const std::size_t brk = s.find_first_of("\r\n", at);
    if (brk == std::string::npos) {
      lines.push_back(Trim(std::string_view(s).substr(at)));
      break;
    }
    lines.push_back(Trim(std::string_view(s).substr(at, brk - at)));
    at = brk + ((s[brk] == '\r' && brk + 1 < s.size() && s[brk + 1] == '\n') ? 2 : 1);
  }
  page.textWidth = TextWidth(lines);
  page.places = PlaceLines(lines, boxes, words);
  page.lineStep = LineStep(page.places);
  page.indexPage = IsIndexPage(lines);
  page.rows = TableRows(page.places);
  page.listEntries = DrawnListEntries(lines, page.places);
  page.slideEntries = SlideEntries(page.places);
  std::string result;
  std::string para;
  const auto flush = [&] {
    const std::string t = Trim(para);
    if (!t.empty()) {
      result += t;
      result += "\r\n";
    }
    para.clear();
  };
  const auto append = [&](const std::string& line) {
    if (!para.empty() && para.back() == '-' && IsDigit(line.front())) {
      // A hyphen before a figure is the text's own ("AGPL-3", "2018-12-19"), not a word's break.
      para += line;
    } else if (para.size() >= 2 && (para.back() == '-' || para.back() == '_') && para[para.size() - 2] != ' ') {
      // A word broken at the line's end; a sign standing alone ("x -" before "y") stays.
      para.pop_back();
      para += line;
    } else {
      para += ' ';
      para += line;
    }
  };
  char paraLabel = 0;  // the numbered label the paragraph in progress opens with
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty()) {
      flush();
      continue;
    }
    // Where a line starts is judged before where it ends: a list entry or a one-line
    // paragraph that ends a sentence still stands apart from the line before it. A numbered
    // entry ("[2] ") after an entry of its kind ("[1] ") starts its own, however the entry
    // before ends (a reference's DOI or pages).
    const char label = NumberLabel(line);
    if (!ContinuesParagraph(page, i) || (label != 0 && label == paraLabel)) flush();
    if (Trim(para).empty()) paraLabel = label;
    append(line);
    if (EndsParagraph(lines, i, page.textWidth)) flush();
  }
  flush();
  return result;
}

}  // namespace orvane
