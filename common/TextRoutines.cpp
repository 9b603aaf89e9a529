#include "common/TextRoutines.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "platform/pump/Pump.h"
#include "platform/text/Cp1252.h"
#include "platform/text/Strings.h"

namespace orvane {

const std::array<HtmlEntity, 179> HtmlEntityTable = {{
    {"&quot;", "\""},
    {"&amp;", "&"},
    {"&lt;", "<"},
    {"&gt;", ">"},
    {"&nbsp;", " "},
    {"&Agrave;", "\xC0"},
    {"&agrave;", "\xE0"},
    {"&Aacute;", "\xC1"},
    {"&aacute;", "\xE1"},
    {"&Acirc;", "\xC2"},
    {"&acirc;", "\xE2"},
    {"&Atilde;", "\xC3"},
    {"&atilde;", "\xE3"},
    {"&Auml;", "\xC4"},
    {"&auml;", "\xE4"},
    {"&Aring;", "\xC5"},
    {"&aring;", "\xE5"},
    {"&AElig;", "\xC6"},
    {"&aelig;", "\xE6"},
    {"&Ccedil;", "\xC7"},
    {"&ccedil;", "\xE7"},
    {"&Egrave;", "\xC8"},
    {"&egrave;", "\xE8"},
    {"&Eacute;", "\xC9"},
    {"&eacute;", "\xE9"},
    {"&Ecirc;", "\xCA"},
    {"&ecirc;", "\xEA"},
    {"&Euml;", "\xCB"},
    {"&euml;", "\xEB"},
    {"&Igrave;", "\xCC"},
    {"&igrave;", "\xEC"},
    {"&Iacute;", "\xCD"},
    {"&iacute;", "\xED"},
    {"&Icirc;", "\xCE"},
    {"&icirc;", "\xEE"},
    {"&Iuml;", "\xCF"},
    {"&iuml;", "\xEF"},
    {"&micro;", "\xB5"},
    {"&Ntilde;", "\xD1"},
    {"&ntilde;", "\xF1"},
    {"&Ograve;", "\xD2"},
    {"&ograve;", "\xF2"},
    {"&Oacute;", "\xD3"},
    {"&oacute;", "\xF3"},
    {"&Ocirc;", "\xD4"},
    {"&ocirc;", "\xF4"},
    {"&Otilde;", "\xD5"},
    {"&otilde;", "\xF5"},
    {"&Ouml;", "\xD6"},
    {"&ouml;", "\xF6"},
    {"&Oslash;", "\xD8"},
    {"&oslash;", "\xF8"},
    {"&szlig;", "\xDF"},
    {"&Ugrave;", "\xD9"},
    {"&ugrave;", "\xF9"},
    {"&Uacute;", "\xDA"},
    {"&uacute;", "\xFA"},
    {"&Ucirc;", "\xDB"},
    {"&ucirc;", "\xFB"},
    {"&Uuml;", "\xDC"},
    {"&uuml;", "\xFC"},
    {"&yuml;", "\xFF"},
    {"&uml;", "\xA8"},
    {"&macr;", "\xAF"},
    {"&acute;", "\xB4"},
    {"&cedil;", "\xB8"},
    {"&iexcl;", "\xA1"},
    {"&iquest;", "\xBF"},
    {"&middot;", "\xB7"},
    {"&laquo;", "\xAB"},
    {"&raquo;", "\xBB"},
    {"&para;", "\xB6"},
    {"&sect;", "\xA7"},
    {"&copy;", "\xA9"},
    {"&reg;", "\xAE"},
    {"&shy;", "\xAD"},
    {"&divide;", "\xF7"},
    {"&ordf;", "\xAA"},
    {"&ordm;", "\xBA"},
    {"&not;", "\xAC"},
    {"&deg;", "\xB0"},
    {"&plusmn;", "\xB1"},
    {"&curren;", "\xA4"},
    {"&cent;", "\xA2"},
    {"&pound;", "\xA3"},
    {"&yen;", "\xA5"},
    {"&#34;", "\""},
    {"&#38;", "&"},
    {"&#60;", "<"},
    {"&#62;", ">"},
    {"&#160;", " "},
    {"&#192;", "\xC0"},
    {"&#224;", "\xE0"},
    {"&#193;", "\xC1"},
    {"&#225;", "\xE1"},
    {"&#194;", "\xC2"},
    {"&#226;", "\xE2"},
    {"&#195;", "\xC3"},
    {"&#227;", "\xE3"},
    {"&#196;", "\xC4"},
    {"&#228;", "\xE4"},
    {"&#197;", "\xC5"},
    {"&#229;", "\xE5"},
    {"&#198;", "\xC6"},
    {"&#230;", "\xE6"},
    {"&#199;", "\xC7"},
    {"&#231;", "\xE7"},
    {"&#200;", "\xC8"},
    {"&#232;", "\xE8"},
    {"&#201;", "\xC9"},
    {"&#233;", "\xE9"},
    {"&#202;", "\xCA"},
    {"&#234;", "\xEA"},
    {"&#203;", "\xCB"},
    {"&#235;", "\xEB"},
    {"&#204;", "\xCC"},
    {"&#236;", "\xEC"},
    {"&#205;", "\xCD"},
    {"&#237;", "\xED"},
    {"&#206;", "\xCE"},
    {"&#238;", "\xEE"},
    {"&#207;", "\xCF"},
    {"&#239;", "\xEF"},
    {"&#181;", "\xB5"},
    {"&#209;", "\xD1"},
    {"&#241;", "\xF1"},
    {"&#210;", "\xD2"},
    {"&#242;", "\xF2"},
    {"&#211;", "\xD3"},
    {"&#243;", "\xF3"},
    {"&#212;", "\xD4"},
    {"&#244;", "\xF4"},
    {"&#213;", "\xD5"},
    {"&#245;", "\xF5"},
    {"&#214;", "\xD6"},
    {"&#246;", "\xF6"},
    {"&#216;", "\xD8"},
    {"&#248;", "\xF8"},
    {"&#223;", "\xDF"},
    {"&#217;", "\xD9"},
    {"&#249;", "\xF9"},
    {"&#218;", "\xDA"},
    {"&#250;", "\xFA"},
    {"&#219;", "\xDB"},
    {"&#251;", "\xFB"},
    {"&#220;", "\xDC"},
    {"&#252;", "\xFC"},
    {"&#255;", "\xFF"},
    {"&#168;", "\xA8"},
    {"&#175;", "\xAF"},
    {"&#180;", "\xB4"},
    {"&#184;", "\xB8"},
    {"&#161;", "\xA1"},
    {"&#191;", "\xBF"},
    {"&#183;", "\xB7"},
    {"&#171;", "\xAB"},
    {"&#187;", "\xBB"},
    {"&#182;", "\xB6"},
    {"&#167;", "\xA7"},
    {"&#169;", "\xA9"},
    {"&#174;", "\xAE"},
    {"&#173;", "\xAD"},
    {"&#247;", "\xF7"},
    {"&#170;", "\xAA"},
    {"&#186;", "\xBA"},
    {"&#172;", "\xAC"},
    {"&#176;", "\xB0"},
    {"&#177;", "\xB1"},
    {"&#164;", "\xA4"},
    {"&#162;", "\xA2"},
    {"&#163;", "\xA3"},
    {"&#165;", "\xA5"},
    {"&#39;", "'"},
    {"&#13;", "\r\n"},
    {"&#8217;", "'"},
    {"&#8220;", "\""},
    {"&#8221;", "\""},
    {"&#8211;", "-"},
    {"&#8212;", "-"},
}};

namespace {

constexpr std::string_view kCrLf = "\r\n";
// Words are separated by the characters of both of these.
constexpr std::string_view kWordSeparators = "\n\r ,.;:?!";
constexpr std::string_view kSentenceEnds = ".!?)]}";

// Character classes looked up by byte, as these tests run for every byte of long texts.
enum : unsigned char { kWordSeparator = 1, kSentenceSeparator = 2 };

constexpr std::array<unsigned char, 256> MakeClasses() {
  std::array<unsigned char, 256> classes{};
  for (char c : kWordSeparators) classes[static_cast<unsigned char>(c)] |= kWordSeparator;
  for (char c : kSentenceEnds) classes[static_cast<unsigned char>(c)] |= kWordSeparator;
  for (char c : std::string_view("\r\n.!?]}|\xA6")) classes[static_cast<unsigned char>(c)] |= kSentenceSeparator;
  return classes;
}
constexpr std::array<unsigned char, 256> kClasses = MakeClasses();

bool IsWordSeparator(char c) { return kClasses[static_cast<unsigned char>(c)] & kWordSeparator; }

bool IsLowerAZ(char c) { return c >= 'a' && c <= 'z'; }

bool EndsParagraph(char c) { return c == '.' || c == '?' || c == '!'; }

std::string_view TrimView(std::string_view s) {
  std::size_t i = 0, n = s.size();
  while (i < n && IsTrimmable(s[i])) ++i;
  while (n > i && IsTrimmable(s[n - 1])) --n;
  return s.substr(i, n - i);
}

std::string_view TrimLeftView(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && IsTrimmable(s[i])) ++i;
  return s.substr(i);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// 0-based index of the first sentence separator in s (two blanks count as one), npos
// when there is none. A point between two figures is part of a number (7.50, 19.30),
// not the end of a sentence.
std::size_t FindSentenceEnd(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (kClasses[static_cast<unsigned char>(s[i])] & kSentenceSeparator) {
      if (s[i] == '.' && i > 0 && i + 1 < s.size() && IsDigit(s[i - 1]) && IsDigit(s[i + 1])) continue;
      return i;
    }
    if (s[i] == ' ' && i + 1 < s.size() && s[i + 1] == ' ') return i;
  }
  return std::string_view::npos;
}

bool IsPunctuationOnly(std::string_view fragment) {
  return kSentenceEnds.find(fragment) != std::string_view::npos ||
         kWordSeparators.find(fragment) != std::string_view::npos;
}

// Longest key, so that a candidate entity longer than this needs no look-up (and no
// scan for its ";" beyond it).
std::size_t LongestEntityKey() {
  std::size_t n = 0;
  for (const HtmlEntity& e : HtmlEntityTable) n = std::max(n, e.entity.size());
  return n;
}

const std::unordered_map<std::string_view, std::string_view>& EntityLookup() {
  static const auto* lookup = [] {
    auto* m = new std::unordered_map<std::string_view, std::string_view>();
    m->reserve(HtmlEntityTable.size());
    // emplace keeps the first of equal keys, as a search in table order would find it.
    for (const HtmlEntity& e : HtmlEntityTable) m->emplace(e.entity, e.replacement);
    return m;
  }();
  return *lookup;
}

}  // namespace

std::size_t FirstSentenceEnd(std::string_view text) {
  const std::size_t i = FindSentenceEnd(text);
  return i == std::string_view::npos ? 0 : i + 1;
}

std::size_t CountWords(std::string_view text) {
  std::string_view t = TrimView(text);
  while (!t.empty() && IsWordSeparator(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsWordSeparator(t.back())) t.remove_suffix(1);
  if (t.empty()) return 0;
  std::size_t words = 1;
  for (std::size_t i = 1; i < t.size(); ++i)
    if (IsWordSeparator(t[i]) && !IsWordSeparator(t[i - 1])) ++words;
  return words;
}

std::size_t CountBlanks(std::string_view text) {
  const std::string_view t = TrimView(text);
  std::size_t runs = 0;
  for (std::size_t i = 0; i < t.size(); ++i)
    if (t[i] == ' ' && (i == 0 || t[i - 1] != ' ')) ++runs;
  return runs;
}

std::size_t LongestWordLength(std::string_view text) {
  // Runs of blanks count as one blank: a word's measure is its distance to the first
  // blank after it (blank included), and the trimming after each word skips the rest of
  // the run together with any control characters.
  std::string_view rest = TrimView(text);
  std::size_t longest = 0;
  for (std::size_t blank = rest.find(' '); blank != std::string_view::npos; blank = rest.find(' ')) {
    longest = std::max(longest, blank + 1);
    rest = TrimLeftView(rest.substr(blank + 1));
  }
  return std::max(longest, rest.size());
}

namespace {

// Cuts a text into the fragments that RemoveWebNoise judges: each runs up to and
// including the next sentence separator, trimmed; empty ones are skipped and what follows
// the last separator is the last fragment.
class FragmentCutter {
 public:
  explicit FragmentCutter(std::string_view text) : rest_(TrimView(text)) {}
  bool Next(std::string_view& fragment) {
    while (!rest_.empty()) {
      const std::size_t end = FindSentenceEnd(rest_);
      if (end == std::string_view::npos) {
        fragment = rest_;
        rest_ = {};
        return true;
      }
      fragment = TrimView(rest_.substr(0, end + 1));
      rest_ = TrimView(rest_.substr(end + 1));
      if (!fragment.empty()) return true;
    }
    return false;
  }

 private:
  std::string_view rest_;
};

// What is compared of a fragment: its words with single blanks between them, without
// the punctuation or bars that open or close it ("Home |" and "Home" are one link).
std::string NavigationKey(std::string_view fragment) {
  const auto isEdge = [](char c) {
    return IsTrimmable(c) || IsWordSeparator(c) || c == '|' || c == '\xA6' || c == '(' || c == '[' || c == '{';
  };
  std::size_t begin = 0, end = fragment.size();
  while (begin < end && isEdge(fragment[begin])) ++begin;
  while (end > begin && isEdge(fragment[end - 1])) --end;
  std::string key;
  key.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i) {
    if (!IsTrimmable(fragment[i])) {
      key += fragment[i];
    } else if (key.back() != ' ') {
      key += ' ';
    }
  }
  return key;
}

}  // namespace

void NavigationTexts::Add(std::string_view text) {
  if (added_ >= kMostBytes) return;
  added_ += text.size();
  FragmentCutter fragments(text);
  for (std::string_view fragment; fragments.Next(fragment);) {
    std::string key = NavigationKey(fragment);
    if (!key.empty()) keys_.insert(std::move(key));
  }
}

bool NavigationTexts::Holds(std::string_view fragment) const {
  const std::string key = NavigationKey(fragment);
  if (key.empty() || keys_.empty()) return false;
  if (keys_.count(key)) return true;
  // Links side by side with nothing between them but blanks: the fragment is held when
  // its words, from the first to the last, make a row of held texts.
  constexpr std::size_t kMostWords = 64, kMostWordsALink = 8;
  std::vector<std::string_view> words;
  for (std::size_t i = 0; i < key.size();) {
    std::size_t blank = key.find(' ', i);
    if (blank == std::string::npos) blank = key.size();
    words.push_back(std::string_view(key).substr(i, blank - i));
    if (words.size() > kMostWords) return false;
    i = blank + 1;
  }
  std::vector<bool> reached(words.size() + 1, false);
  reached[0] = true;
  for (std::size_t from = 0; from < words.size(); ++from) {
    if (!reached[from]) continue;
    const std::size_t last = std::min(words.size(), from + kMostWordsALink);
    for (std::size_t to = from + 1; to <= last; ++to) {
      if (reached[to]) continue;
      const char* begin = words[from].data();
      const char* end = words[to - 1].data() + words[to - 1].size();
      if (keys_.count(NavigationKey(std::string_view(begin, static_cast<std::size_t>(end - begin)))))
        reached[to] = true;
    }
  }
  return reached[words.size()];
}

std::string RemoveWebNoise(std::string_view text, const NavigationTexts* navigation) {
  std::string result;
  if (TrimView(text).empty()) return result;
  result.reserve(text.size());

  // The fragments are taken one at a time and judged with a window of three, so no list
  // of them is ever built: a fragment between two neighbours that are short too is
  // thinned out. Marks stay as they were, so a run of short fragments keeps its ends.
  // When the page has told its links and navigation, only fragments of those are thinned
  // out: the page's own short text (a list entry, a heading, a cell) is read.
  FragmentCutter fragments(text);
  const auto isShort = [](std::string_view fragment) {
    return CountWords(fragment) < 5 || CountBlanks(fragment) < 4;
  };
  const auto mayGo = [navigation](std::string_view fragment) {
    return navigation == nullptr || navigation->Holds(fragment);
  };
  const auto keep = [&result](std::string_view fragment) {
    if (fragment.size() < 2 || IsPunctuationOnly(fragment) || LongestWordLength(fragment) > 20) return;
    if (!result.empty()) result += kCrLf;
    result += fragment;
  };

  std::string_view current;
  if (!fragments.Next(current)) return result;
  bool currentShort = isShort(current);
  bool previousShort = false;  // the first fragment has no neighbour before it
  for (std::string_view next; fragments.Next(next);) {
    const bool nextShort = isShort(next);
    if (!(previousShort && currentShort && nextShort && mayGo(current))) keep(current);
    previousShort = currentShort;
    current = next;
    currentShort = nextShort;
  }
  keep(current);
  return result;
}

void LineWidths::Add(const LineShape& line) {
  ++counts_[std::min(line.length, kLongestCounted)];
  ++lines_;
  if (last_.length > 0 && !EndsParagraph(last_.last) && IsCp1252Lower(line.first)) {
    ++lowerCaseBreaks_;
    const std::size_t reach = std::min(last_.length + 1 + line.firstWord, kLongestCounted + 1);
    if (pendingReaches_[reach]++ == 0) pendingTouched_.push_back(reach);
  }
  if (EndsParagraph(line.last)) {
    // The sentence ended: the breaks before it were breaks inside sentences.
    for (const std::size_t reach : pendingTouched_) {
      reaches_[reach] += pendingReaches_[reach];
      pendingReaches_[reach] = 0;
    }
    pendingTouched_.clear();
  }
  last_ = line;
  widthKnown_ = false;
}

void LineWidths::Measure() const {
  if (widthKnown_) return;
  // The smallest length that at least nine lines in ten do not pass: a few long lines
  // (an address, a table row) do not widen a wrapped text.
  const std::size_t within = lines_ - lines_ / 10;
  std::size_t seen = 0;
  width_ = 0;
  while (width_ < kLongestCounted && seen + counts_[width_] < within) seen += counts_[width_++];
  narrowProse_ = false;
  if (width_ < kNarrowestWrap) {
    std::size_t wrapped = 0;  // breaks in sentences where the next line's first word did not fit
    for (std::size_t reach = width_ + 1; reach < reaches_.size(); ++reach) wrapped += reaches_[reach];
    narrowProse_ = wrapped >= kFewestNarrowWraps && 2 * wrapped >= lowerCaseBreaks_;
  }
  widthKnown_ = true;
}

std::size_t LineWidths::Width() const {
  Measure();
  return width_;
}

bool LineWidths::IsNarrow() const { return Width() < kNarrowestWrap; }

bool LineWidths::IsNarrowProse() const {
  Measure();
  return narrowProse_;
}

bool LineWidths::IsShort(std::size_t length) const { return 5 * length < 3 * Width(); }

bool LineWidths::HadRoomFor(std::size_t lineLength, std::size_t wordLength) const {
  return lineLength + 1 + wordLength <= Width();
}

bool LineBreakEndsParagraph(const LineBreak& lineBreak, const LineWidths& widths) {
  const LineShape& line = lineBreak.line;
  const LineShape& next = lineBreak.next;
  if (line.last == '-' || line.last == '_') return false;
  // A row's text may go on in the next line, indented to its column, but a row after a
  // row is a row of its own.
  if (line.holdsTab && next.holdsTab) return true;
  // Nobody wraps prose narrower than kNarrowestWrap, so the lines of a narrow text are
  // entries of their own (a slide's, a list's): each is short, with room for any word.
  // Narrow prose is the exception. There a line goes on, as in a wide text, into a line
  // that begins in lower case, unless the line had room for its first word and the two
  // look like a list's entries (either short, or the first announcing the next with a
  // colon); into a capital only in mid-sentence (after a lower-case letter or a comma)
  // where the capital's word did not fit on it, so that a heading stays apart. A list's
  // mark or a heading's underline stands apart in any narrow text.
  bool entries = false;
  if (widths.IsNarrow()) {
    if (!widths.IsNarrowProse()) {
      entries = true;
    } else if (IsCp1252Upper(next.first)) {
      entries = !(IsCp1252Lower(line.last) || line.last == ',') || widths.HadRoomFor(line.length, next.firstWord);
    } else if (IsCp1252Lower(next.first)) {
      entries = widths.HadRoomFor(line.length, next.firstWord) &&
                (line.last == ':' || widths.IsShort(line.length) || widths.IsShort(next.length));
    } else {
      entries = true;
    }
  }
  const auto isShort = [&](std::size_t length) { return entries || widths.IsShort(length); };
  if (!isShort(line.length)) return false;
  // Across an empty line a paragraph goes on in a line that begins in lower case; a
  // colon announces what follows all the same.
  if (lineBreak.afterEmptyLine) return line.last == ':';
  if (IsCp1252Upper(next.first) || line.last == ':') return true;
  // Two short lines in a row are no wrapped prose, whose lines run on to the width but
  // for the last of a paragraph, unless the first stopped short for a word too long to
  // fit on it (an address, say).
  if (!isShort(next.length) || EndsParagraph(next.last)) return false;
  return entries || widths.HadRoomFor(line.length, next.firstWord);
}

LineShape ShapeOf(std::string_view line) {
  const std::string_view trimmed = TrimView(line);
  LineShape shape;
  if (trimmed.empty()) return shape;
  shape.length = trimmed.size();
  shape.first = trimmed.front();
  shape.last = trimmed.back();
  shape.firstWord = FirstWordLength(trimmed);
  shape.holdsTab = trimmed.find('\t') != std::string_view::npos;
  return shape;
}

namespace {

// The lines of a text as the formatting takes them: a line ends at the later of the first
// CR and the first LF still ahead, so CR LF pairs end one line. The positions are kept
// between lines so that a text without any CR (or LF) is not searched to its end for
// every line.
class LineSplitter {
 public:
  explicit LineSplitter(std::string_view text) : text_(text) {}
  // The next line, trimmed; false at the end of the text.
  bool Next(std::string_view& line) {
    constexpr std::size_t npos = std::string_view::npos;
    if (start_ >= text_.size()) return false;
    if (!crKnown_ || (nextCr_ != npos && nextCr_ < start_)) nextCr_ = text_.find('\r', start_), crKnown_ = true;
    if (!lfKnown_ || (nextLf_ != npos && nextLf_ < start_)) nextLf_ = text_.find('\n', start_), lfKnown_ = true;
    std::size_t end;
    if (nextCr_ == npos && nextLf_ == npos) {
      end = text_.size();
    } else if (nextCr_ == npos) {
      end = nextLf_ + 1;
    } else if (nextLf_ == npos) {
      end = nextCr_ + 1;
    } else {
      end = std::max(nextCr_, nextLf_) + 1;
    }
    line = TrimView(text_.substr(start_, end - start_));
    start_ = end;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t start_ = 0, nextCr_ = 0, nextLf_ = 0;
  bool crKnown_ = false, lfKnown_ = false;
};

}  // namespace

std::size_t FirstWordLength(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && IsTrimmable(line[i])) ++i;
  std::size_t n = 0;
  while (i + n < line.size() && !IsTrimmable(line[i + n])) ++n;
  return n;
}

void FormatTextForReading(std::string& text, bool removeWebNoise, const NavigationTexts* navigation) {
  std::string cleaned;
  std::string_view rest = TrimView(text);
  if (rest.empty()) {
    text.clear();
    return;
  }
  if (removeWebNoise) {
    cleaned = RemoveWebNoise(rest, navigation);
    rest = cleaned;
  }

  LineWidths widths;
  {
    LineSplitter lines(rest);
    for (std::string_view line; lines.Next(line);)
      if (!line.empty()) widths.Add(ShapeOf(line));
  }

  std::string output;
  output.reserve(rest.size() + rest.size() / 16);
  std::string paragraph;
  bool previousParagraphEmpty = false;  // starts as "-"
  bool previousLineEmpty = false;       // starts as "-"
  std::string_view lastLine;            // the last line that was not empty

  auto add = [&paragraph](std::string_view line) {
    if (!paragraph.empty() && (paragraph.back() == '-' || paragraph.back() == '_')) {
      paragraph.pop_back();
    } else {
      paragraph += ' ';
    }
    paragraph += line;
  };
  auto emit = [&] {
    const std::string_view p = TrimView(paragraph);
    // Runs of empty lines give one empty line.
    if (!previousParagraphEmpty || !p.empty()) {
      output += p;
      output += kCrLf;
    }
    previousParagraphEmpty = p.empty();
    paragraph.clear();
  };

  // The noise remover cuts the page's lines at these signs too; such a cut is no line
  // end of the page, and the fragments on either side go on as one.
  const auto cutByNoiseRemover = [removeWebNoise](char last) {
    return removeWebNoise && (last == '|' || last == '\xA6' || last == ']' || last == '}');
  };
  LineSplitter lines(rest);
  for (std::string_view line; lines.Next(line);) {
    platform::Pump();
    if (!line.empty()) {
      // After an empty line a capital starts a paragraph; a lower-case line goes on
      // unless the break ends the paragraph (LineBreakEndsParagraph).
      const auto endsParagraph = [&] {
        return LineBreakEndsParagraph({ShapeOf(lastLine), previousLineEmpty, ShapeOf(line)}, widths);
      };
      if ((previousLineEmpty && !IsLowerAZ(line.front())) ||
          (!lastLine.empty() && !paragraph.empty() && !cutByNoiseRemover(lastLine.back()) && endsParagraph())) {
        emit();
      }
    }
    if (!line.empty() && !EndsParagraph(line.back())) {
      add(line);
    } else if (line.empty() && !paragraph.empty() && !EndsParagraph(paragraph.back())) {
      // An empty line inside an unfinished paragraph is a display break, not its end.
    } else {
      add(line);
      emit();
    }
    previousLineEmpty = line.empty();
    if (!line.empty()) lastLine = line;
  }
  const std::string_view last = TrimView(paragraph);
  if (!last.empty()) {
    output += last;
    output += kCrLf;
  }
  text = std::move(output);
}

void DecodeHtmlEntities(std::string& text) {
  std::size_t amp = text.find('&');
  if (amp == std::string::npos) return;
  static const std::size_t longestKey = LongestEntityKey();
  const auto& lookup = EntityLookup();
  const std::string_view in(text);
  std::string out;
  out.reserve(in.size());
  std::size_t done = 0;
  for (; amp != std::string_view::npos; amp = in.find('&', done)) {
    out.append(in.substr(done, amp - done));
    // Only a ";" within reach of the longest key can close a known entity.
    const std::size_t semi = in.substr(amp + 1, longestKey - 1).find(';');
    if (semi != std::string_view::npos) {
      const auto it = lookup.find(in.substr(amp, semi + 2));
      if (it != lookup.end()) {
        out += it->second;
        done = amp + semi + 2;
        continue;
      }
    }
    out += '&';
    done = amp + 1;
  }
  out.append(in.substr(done));
  text = std::move(out);
}

}  // namespace orvane
