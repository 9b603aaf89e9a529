#include "app/pdf/ParagraphJoining.h"

#include <algorithm>
#include <functional>
#include <vector>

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

// A bracket or quote that closes after a sentence's last sign: ) ] ' and the code page's right
// single quote and right guillemet.
bool ClosesQuote(char c) {
  const auto u = static_cast<unsigned char>(c);
  return c == ')' || c == ']' || c == '\'' || u == 0x92 || u == 0xBB;
}

// A bracket or quote that opens inside a sentence: ( [ ' and the code page's left single quote,
// left guillemet and low double quote. The double quotes are gone from the text by now.
bool OpensQuote(char c) {
  const auto u = static_cast<unsigned char>(c);
  return c == '(' || c == '[' || c == '\'' || u == 0x91 || u == 0xAB || u == 0x84;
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

// True when the sentence of line p goes on in the line after it although that one begins
// with a capital: line p reaches the width of the text around it (the page's running text,
// and the lines of its block from two before it to two after it), and ends neither a
// sentence, nor a colon that opens a list or a display, nor with a number; a contents line,
// known by its leader, never runs on, whatever its page number.
bool RunsOn(const std::vector<std::string>& lines, std::size_t p, std::size_t textWidth) {
  const std::string& line = lines[p];
  if (line.empty()) return false;
  std::size_t end = line.size();
  while (end > 0 && ClosesQuote(line[end - 1])) --end;
  if (end == 0) return false;
  const char last = line[end - 1];
  if (last == '.' || last == '?' || last == '!' || last == ':' || (last >= '0' && last <= '9') ||
      HoldsDotLeader(line))
    return false;
  std::size_t around = textWidth;
  for (std::size_t k = p; k-- > 0 && k + 2 >= p && !lines[k].empty();) around = std::max(around, lines[k].size());
  for (std::size_t k = p + 1; k < lines.size() && k <= p + 2 && !lines[k].empty(); ++k)
    around = std::max(around, lines[k].size());
  return static_cast<double>(line.size()) >= kRunOnShare * static_cast<double>(around);
}

// True when line i goes on with the paragraph of the line before it: it begins with a
// lower-case letter, or with a capital, a bracket or a quote after a line that runs on. An
// index entry after a line that ends in its leader and page numbers begins a paragraph of its
// own whatever its first letter.
bool ContinuesParagraph(const std::vector<std::string>& lines, std::size_t i, std::size_t textWidth) {
  if (i == 0 || EndsInLeaderAndPages(lines[i - 1])) return false;
  const char first = lines[i].front();
  if (IsCp1252Lower(first)) return true;
  return (IsCp1252Upper(first) || OpensQuote(first)) && RunsOn(lines, i - 1, textWidth);
}

}  // namespace

std::string WithoutQuotes(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (!IsQuote(c)) out += c;
  return out;
}

std::string JoinLinesIntoParagraphs(std::string_view text) {
  const std::string s = WithoutQuotes(Trim(text));
  std::vector<std::string> lines;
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
  const std::size_t textWidth = TextWidth(lines);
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
    if (!para.empty() && (para.back() == '-' || para.back() == '_')) {
      para.pop_back();
      para += line;
    } else {
      para += ' ';
      para += line;
    }
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty()) {
      flush();
      continue;
    }
    // Where a line starts is judged before where it ends: a list entry or a one-line
    // paragraph that ends a sentence still stands apart from the line before it.
    if (!ContinuesParagraph(lines, i, textWidth)) flush();
    append(line);
    if (line.back() == '.' || line.back() == '?' || line.back() == '!') flush();
  }
  flush();
  return result;
}

}  // namespace orvane
