#include "app/pdf/WordPositions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "app/pdf/ParagraphJoining.h"
#include "platform/text/Cp1252.h"
#include "platform/text/Strings.h"

namespace orvane {
namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\r' || c == '\n'; }

// A page number: digits only, not zero.
bool IsPageNumber(std::string_view s) {
  if (s.empty()) return false;
  bool nonZero = false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    if (c != '0') nonZero = true;
  }
  return nonZero;
}

// s without the characters Trim and TrimLeft drop, as views of it: a page's word boxes are
// thousands of lines, read without a string made for each part.
std::string_view TrimmedLeft(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && IsTrimmable(s[i])) ++i;
  return s.substr(i);
}

std::string_view Trimmed(std::string_view s) {
  s = TrimmedLeft(s);
  std::size_t n = s.size();
  while (n > 0 && IsTrimmable(s[n - 1])) --n;
  return s.substr(0, n);
}

// One field of a word-box line: the text before the next comma, read as a number; the
// field and its comma are removed from s. False when the field is not a finite number.
bool TakeNumber(std::string_view& s, double& value) {
  const std::size_t comma = s.find(',');
  const std::string_view field = Trimmed(s.substr(0, comma));
  const char* first = field.data();
  const char* last = first + field.size();
  if (first != last && *first == '+') ++first;
  double read = 0;
  const auto [end, ec] = std::from_chars(first, last, read, std::chars_format::fixed);
  if (field.empty() || ec != std::errc() || end != last || !std::isfinite(read)) return false;
  value = read;
  s = comma == std::string_view::npos ? std::string_view() : TrimmedLeft(s.substr(comma + 1));
  return true;
}

std::int32_t ToPixel(double v) {
  const double r = std::nearbyint(v);
  if (!(r > -1e9)) return -1000000000;
  if (!(r < 1e9)) return 1000000000;
  return static_cast<std::int32_t>(r);
}

// F is where needle is found in s searching from pos; placed there means at pos or pos + 1.
bool FoundAtOrNext(std::string_view needle, std::string_view s, std::size_t pos) {
  const std::size_t f = Pos(needle, s, pos);
  return f != 0 && (f == pos || f == pos + 1);
}

// Removes the characters of word w from its paragraph; later placed words of that
// paragraph move back.
void RemoveWordText(PaginaPDFText& slot, std::size_t w) {
  PosizioneParolaPDF& word = slot.Words[w];
  if (word.Start <= 0 || word.ParaIndex < 0 || static_cast<std::size_t>(word.ParaIndex) >= slot.Paragraphs.size())
    return;
  std::string& para = slot.Paragraphs[static_cast<std::size_t>(word.ParaIndex)];
  const std::size_t start = static_cast<std::size_t>(word.Start) - 1;
  if (start >= para.size() || word.End < word.Start) return;
  const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(word.End - word.Start) + 1, para.size() - start);
  para.erase(start, length);
  for (std::size_t j = w + 1; j < slot.Words.size(); ++j) {
    PosizioneParolaPDF& later = slot.Words[j];
    if (later.Start > 0 && later.ParaIndex == word.ParaIndex && later.Start > word.Start) {
      later.Start -= static_cast<std::int32_t>(length);
      later.End -= static_cast<std::int32_t>(length);
    }
  }
  word.Start = 0;
  word.End = 0;
}

void DropRecord(PaginaPDFText& slot, std::vector<std::string>& wordList, std::size_t i) {
  slot.Words.erase(slot.Words.begin() + static_cast<std::ptrdiff_t>(i));
  if (i < wordList.size()) wordList.erase(wordList.begin() + static_cast<std::ptrdiff_t>(i));
}

void DropUnplaced(PaginaPDFText& slot, std::vector<std::string>& wordList) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < slot.Words.size(); ++i) {
    if (slot.Words[i].Start <= 0) continue;
    if (i != kept) {
      slot.Words[kept] = slot.Words[i];
      if (i < wordList.size()) wordList[kept] = std::move(wordList[i]);
    }
    ++kept;
  }
  slot.Words.resize(kept);
  if (wordList.size() > kept) wordList.resize(kept);
}

// Where the words and the paragraph have gone out of step (a box holding what the text reads
// as two words, or one word of the text in two boxes), matching finds its place again at the
// start of one of the paragraph's next few words that reads as the next word, with the word
// after that following it (unless there is none, or the paragraph ends there). 0 when there
// is none.
std::size_t PlaceAgain(std::string_view para, std::size_t pos, std::string_view next, std::string_view after) {
  constexpr int kWordsAhead = 8;
  int words = 0;
  for (std::size_t q = pos + 1; q <= para.size() && words < kWordsAhead; ++q) {
    if (IsSeparator(para[q - 1]) || !IsSeparator(para[q - 2])) continue;
    ++words;
    if (para.compare(q - 1, next.size(), next) != 0) continue;
    const std::size_t end = q + next.size();
    if (after.empty() || end > para.size() || FoundAtOrNext(after, para, end)) return q;
  }
  return 0;
}

void PlaceWords(PaginaPDFText& slot, std::vector<std::string>& wordList) {
  std::size_t pi = 0;
  std::size_t pos = 1;
  const std::size_t count = std::min(wordList.size(), slot.Words.size());
  for (std::size_t i = 0; i < count && pi < slot.Paragraphs.size(); ++i) {
    std::string& word = wordList[i];
    if (word.empty()) continue;
    const std::string& para = slot.Paragraphs[pi];
    bool placed = false;
    for (;;) {
      const std::size_t f = Pos(word, para, pos);
      if (f != 0 && (f == pos || f == pos + 1)) {
        PosizioneParolaPDF& record = slot.Words[i];
        record.Start = static_cast<std::int32_t>(f);
        record.End = static_cast<std::int32_t>(f + word.size() - 1);
        record.ParaIndex = static_cast<std::int32_t>(pi);
        pos = f + word.size();
        placed = true;
        break;
      }
      if (word.size() > 1 && FoundAtOrNext(std::string_view(word).substr(0, word.size() - 1), para, pos)) {
        word.pop_back();
      } else if (word.size() > 1 && FoundAtOrNext(std::string_view(word).substr(1), para, pos)) {
        word.erase(0, 1);
      } else {
        break;
      }
    }
    if (!placed) {
      if (word == "-" || word == "_") continue;
      if (i + 1 < count && !wordList[i + 1].empty()) {
        const std::size_t next = Pos(wordList[i + 1], para, pos);
        if (next == 0 || next == pos || next == pos + 1) continue;
        if (next <= pos + 5) {
          pos = next;
          continue;
        }
        const std::string_view after = i + 2 < count ? std::string_view(wordList[i + 2]) : std::string_view();
        if (const std::size_t again = PlaceAgain(para, pos, wordList[i + 1], after)) {
          pos = again;
          continue;
        }
      }
      ++pos;
      while (pos <= para.size() && !IsSeparator(para[pos - 1])) ++pos;
    }
    while (pos <= para.size() && IsSeparator(para[pos - 1])) ++pos;
    if (pos > para.size()) {
      pos = 1;
      ++pi;
    }
  }
}

void DeleteParagraph(PaginaPDFText& slot, std::vector<std::string>& wordList, std::size_t index, bool dropWords) {
  slot.Paragraphs.erase(slot.Paragraphs.begin() + static_cast<std::ptrdiff_t>(index));
  const auto at = static_cast<std::int32_t>(index);
  for (auto& w : slot.Words) {
    if (w.Start <= 0) continue;
    if (w.ParaIndex == at) {
      w.Start = w.End = w.ParaIndex = 0;
    } else if (w.ParaIndex > at) {
      --w.ParaIndex;
    }
  }
  if (dropWords) DropUnplaced(slot, wordList);
}

// Where a paragraph begins on the picture: the top of its first line and the room across the
// page that line takes, from the rectangles of its words on the line of its first word.
struct ParagraphStart {
  bool known = false;
  std::int64_t top = 0, left = 0, right = 0;
};

std::vector<ParagraphStart> ParagraphStarts(const PaginaPDFText& slot) {
  const std::size_t n = slot.Paragraphs.size();
  std::vector<const PosizioneParolaPDF*> first(n, nullptr);
  for (const auto& w : slot.Words) {
    if (w.Start <= 0 || w.ParaIndex < 0 || static_cast<std::size_t>(w.ParaIndex) >= n || !HasRectangle(w)) continue;
    const PosizioneParolaPDF*& f = first[static_cast<std::size_t>(w.ParaIndex)];
    if (f == nullptr || w.Start < f->Start) f = &w;
  }
  std::vector<ParagraphStart> starts(n);
  for (const auto& w : slot.Words) {
    if (w.Start <= 0 || w.ParaIndex < 0 || static_cast<std::size_t>(w.ParaIndex) >= n || !HasRectangle(w)) continue;
    const std::size_t p = static_cast<std::size_t>(w.ParaIndex);
    const PosizioneParolaPDF& f = *first[p];
    // On the first word's line: the two share at least half the lower one's height.
    const std::int64_t overlap = std::min<std::int64_t>(w.Bottom, f.Bottom) - std::max<std::int64_t>(w.Top, f.Top);
    const std::int64_t lower = std::min<std::int64_t>(std::int64_t{w.Bottom} - w.Top, std::int64_t{f.Bottom} - f.Top);
    if (2 * overlap < lower) continue;
    ParagraphStart& s = starts[p];
    if (!s.known) {
      s = {true, w.Top, w.Left, w.Right};
    } else {
      s.top = std::min<std::int64_t>(s.top, w.Top);
      s.left = std::min<std::int64_t>(s.left, w.Left);
      s.right = std::max<std::int64_t>(s.right, w.Right);
    }
  }
  return starts;
}

// True when paragraph a must be read before paragraph b: it begins higher up in the same room
// across the page. Paragraphs side by side, in columns or beside a sidebar, share no room.
bool ReadBefore(const ParagraphStart& a, const ParagraphStart& b) {
  return a.known && b.known && std::min(a.right, b.right) > std::max(a.left, b.left) && a.top < b.top;
}

// Paragraphs from top to bottom within each room across the page: a paragraph is read after every
// paragraph that begins above it in room it shares, and otherwise in the order of the page text.
// So a writer that sets one column's paragraphs out of order is mended, a title or abstract
// across the columns is read before them, and two columns are read one after the other, not line
// by line. A paragraph without a rectangle keeps the page text's order.
void SortParagraphsTopToBottom(PaginaPDFText& slot) {
  const std::size_t n = slot.Paragraphs.size();
  const std::vector<ParagraphStart> starts = ParagraphStarts(slot);
  // How many paragraphs not yet read must be read before each one. ReadBefore follows the tops
  // down the page, so there is always one that waits for none.
  std::vector<std::size_t> waiting(n, 0);
  for (std::size_t a = 0; a < n; ++a)
    for (std::size_t b = 0; b < n; ++b)
      if (ReadBefore(starts[a], starts[b])) ++waiting[b];
  std::vector<std::size_t> order;
  std::vector<bool> taken(n, false);
  order.reserve(n);
  while (order.size() < n) {
    std::size_t next = 0;
    while (taken[next] || waiting[next] > 0) ++next;
    taken[next] = true;
    order.push_back(next);
    for (std::size_t b = 0; b < n; ++b)
      if (ReadBefore(starts[next], starts[b])) --waiting[b];
  }
  std::vector<std::string> paragraphs(n);
  std::vector<std::int32_t> moved(n);
  for (std::size_t k = 0; k < n; ++k) {
    paragraphs[k] = std::move(slot.Paragraphs[order[k]]);
    moved[order[k]] = static_cast<std::int32_t>(k);
  }
  slot.Paragraphs = std::move(paragraphs);
  for (auto& w : slot.Words)
    if (w.Start > 0 && w.ParaIndex >= 0 && static_cast<std::size_t>(w.ParaIndex) < n)
      w.ParaIndex = moved[static_cast<std::size_t>(w.ParaIndex)];
}

// How far, in its own heights, a page number keeps from any word beside it on its line: a
// running footer's number set apart from its title is still the page's number.
constexpr int kPageNumberGap = 3;

// A page number stands alone on its line: no other word's rectangle shares the line within a
// few of its heights beside it. A placed record without a rectangle stands alone when it is
// all its paragraph holds. A number that ends a line of text ("Roma, 12 marzo 2024") is text.
bool StandsAloneOnItsLine(const PaginaPDFText& slot, std::size_t w) {
  const PosizioneParolaPDF& number = slot.Words[w];
  if (!HasRectangle(number)) {
    if (number.ParaIndex < 0 || static_cast<std::size_t>(number.ParaIndex) >= slot.Paragraphs.size()) return false;
    const std::string& para = slot.Paragraphs[static_cast<std::size_t>(number.ParaIndex)];
    const std::size_t start = static_cast<std::size_t>(number.Start) - 1;
    if (start >= para.size() || number.End < number.Start) return false;
    return Trim(para) == Trim(std::string_view(para).substr(start, static_cast<std::size_t>(number.End - number.Start) + 1));
  }
  const std::int64_t height = std::max<std::int64_t>(1, static_cast<std::int64_t>(number.Bottom) - number.Top);
  for (std::size_t k = 0; k < slot.Words.size(); ++k) {
    const PosizioneParolaPDF& other = slot.Words[k];
    if (k == w || !HasRectangle(other)) continue;
    const std::int64_t otherHeight = std::max<std::int64_t>(1, static_cast<std::int64_t>(other.Bottom) - other.Top);
    const std::int64_t overlap = std::min<std::int64_t>(number.Bottom, other.Bottom) - std::max<std::int64_t>(number.Top, other.Top);
    if (2 * overlap < std::min(height, otherHeight)) continue;  // another line
    const std::int64_t gap = std::max<std::int64_t>(static_cast<std::int64_t>(other.Left) - number.Right,
                                                    static_cast<std::int64_t>(number.Left) - other.Right);
    if (gap < kPageNumberGap * height) return false;
  }
  return true;
}

bool LastWordIsPageNumber(const PaginaPDFText& slot, const std::vector<std::string>& wordList) {
  return !slot.Words.empty() && slot.Words.size() == wordList.size() && slot.Words.back().Start > 0 &&
         IsPageNumber(wordList.back()) && StandsAloneOnItsLine(slot, slot.Words.size() - 1);
}

void CleanPageText(PaginaPDFText& slot, int width, int height, std::vector<std::string>& wordList,
                   std::uint8_t sortParagraphs) {
  // Words whose rectangle lies off the picture: text drawn outside the page, never seen.
  for (std::size_t i = slot.Words.size(); i-- > 0;) {
    const PosizioneParolaPDF& w = slot.Words[i];
    if (w.Start <= 0 || !HasRectangle(w)) continue;
    if (w.Right < 1 || w.Left >= width || w.Bottom < 1 || w.Top >= height) RemoveWordText(slot, i);
  }
  if (LastWordIsPageNumber(slot, wordList)) RemoveWordText(slot, slot.Words.size() - 1);
  for (std::size_t p = slot.Paragraphs.size(); p-- > 0;)
    if (Trim(slot.Paragraphs[p]).empty()) DeleteParagraph(slot, wordList, p, false);
  DropUnplaced(slot, wordList);
  if (sortParagraphs == 1 && slot.Paragraphs.size() >= 2) SortParagraphsTopToBottom(slot);
  if (LastWordIsPageNumber(slot, wordList)) {
    RemoveWordText(slot, slot.Words.size() - 1);
    DropRecord(slot, wordList, slot.Words.size() - 1);
  }
  if (!slot.Paragraphs.empty() && IsPageNumber(Trim(slot.Paragraphs.back())))
    DeleteParagraph(slot, wordList, slot.Paragraphs.size() - 1, true);
}

bool OpensSentence(char c) { return IsCp1252Lower(c) || c == '-' || c == '_'; }

void SetSentenceFlags(PaginaPDFText& slot) {
  slot.StartsInSentence = 0;
  slot.EndsInSentence = 0;
  for (const auto& p : slot.Paragraphs) {
    const std::string t = Trim(p);
    if (t.empty()) continue;
    slot.StartsInSentence = OpensSentence(t.front()) ? 1 : 0;
    break;
  }
  for (auto it = slot.Paragraphs.rbegin(); it != slot.Paragraphs.rend(); ++it) {
    const std::string t = Trim(*it);
    if (t.empty()) continue;
    slot.EndsInSentence = OpensSentence(t.back()) ? 1 : 0;
    break;
  }
}

}  // namespace

std::vector<std::string> SplitAtCrLf(std::string_view text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string_view::npos) {
      out.emplace_back(text.substr(at));
      break;
    }
    out.emplace_back(text.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

std::size_t ExtractPageWords(std::string_view wordBoxText, PaginaPDFText& slot, std::vector<std::string>& wordList) {
  wordList.clear();
  slot.Words.clear();
  // Word-box lines end at CR LF only (as SplitAtCrLf parts them): the writer keeps line
  // breaks out of them.
  for (std::size_t at = 0; at < wordBoxText.size();) {
    const std::size_t end = wordBoxText.find("\r\n", at);
    std::string_view s = Trimmed(wordBoxText.substr(at, end == std::string_view::npos ? end : end - at));
    at = end == std::string_view::npos ? wordBoxText.size() : end + 2;
    // Font name, colour and size. The font name's own commas are escaped by the writer.
    for (int k = 0; k < 3; ++k) {
      const std::size_t comma = s.find(',');
      if (comma != std::string_view::npos) s.remove_prefix(comma + 1);
    }
    s = Trimmed(s);
    PosizioneParolaPDF& w = slot.Words.emplace_back();
    double* corners[8] = {&w.X1, &w.Y1, &w.X2, &w.Y2, &w.X3, &w.Y3, &w.X4, &w.Y4};
    for (double* c : corners)
      if (!TakeNumber(s, *c)) break;
    wordList.push_back(Trim(WithoutQuotes(s)));
  }
  return wordList.size();
}

WordRectangle WordBoxToPixels(const PosizioneParolaPDF& word, const PageBoxGeometry& box, int width, int height) {
  const double cw = std::nearbyint(box.Width), ch = std::nearbyint(box.Height);
  const double left = std::nearbyint(box.Left), top = std::nearbyint(box.Top);
  WordRectangle r;
  // A page box without extent cannot be mapped (and would be divided by).
  if (!(cw >= 1) || !(ch >= 1)) return r;
  const double w = width, h = height;
  const double xs[4] = {word.X1, word.X2, word.X3, word.X4};
  const double ys[4] = {word.Y1, word.Y2, word.Y3, word.Y4};
  for (int k = 0; k < 4; ++k) {
    const double x = xs[k], y = ys[k];
    double px, py;
    switch (box.Rotation) {
      case 90:
        px = (ch - y - top) * w / ch;
        py = (x - left) * h / cw;
        break;
      case 180:
        px = (cw - x - left) * w / cw;
        py = (ch - y - top) * h / ch;
        break;
      case 270:
        px = (y - top) * w / ch;
        py = (cw - x - left) * h / cw;
        break;
      default:
        px = (x - left) * w / cw;
        py = (y - top) * h / ch;
        break;
    }
    const std::int32_t X = ToPixel(px), Y = ToPixel(py);
    if (k == 0) {
      r = {X, Y, X, Y};
    } else {
      r.Left = std::min(r.Left, X);
      r.Right = std::max(r.Right, X);
      r.Top = std::min(r.Top, Y);
      r.Bottom = std::max(r.Bottom, Y);
    }
  }
  return r;
}

void MapWordBoxes(PaginaPDFText& slot, const PageBoxGeometry& box, int width, int height) {
  for (auto& w : slot.Words) {
    const WordRectangle r = WordBoxToPixels(w, box, width, height);
    w.Left = r.Left;
    w.Top = r.Top;
    w.Right = r.Right;
    w.Bottom = r.Bottom;
  }
}

bool HasRectangle(const PosizioneParolaPDF& word) {
  return word.Left != 0 || word.Top != 0 || word.Right != 0 || word.Bottom != 0;
}

void MatchWordsToParagraphs(PaginaPDFText& slot, int width, int height, std::vector<std::string>& wordList,
                            bool cleanText, std::uint8_t sortParagraphs) {
  if (slot.Paragraphs.empty()) return;
  PlaceWords(slot, wordList);
  if (cleanText) CleanPageText(slot, width, height, wordList, sortParagraphs);
  SetSentenceFlags(slot);
}

void BuildWordString(PaginaPDFText& slot, const std::vector<std::string>& wordList) {
  slot.WordString.clear();
  for (std::size_t j = 0; j < slot.Words.size(); ++j) {
    const std::string_view word = j < wordList.size() ? std::string_view(wordList[j]) : std::string_view();
    slot.Words[j].WordOffset = static_cast<std::int32_t>(slot.WordString.size());
    slot.Words[j].WordLength = static_cast<std::int32_t>(word.size());
    slot.WordString += word;
  }
}

bool FindWordBox(const PaginaPDFText& slot, int paragraph, int startPos, int endPos, WordRectangle& rectangle) {
  rectangle = {};
  rectangle.Left = -1000;
  bool found = false;
  for (const auto& w : slot.Words) {
    if (w.Start <= 0 || w.ParaIndex != paragraph || w.Start < startPos || w.End > endPos || !HasRectangle(w))
      continue;
    if (!found) {
      rectangle = {w.Left, w.Top, w.Right, w.Bottom};
      found = true;
    } else if (w.Top == rectangle.Top && w.Bottom == rectangle.Bottom) {
      rectangle.Left = std::min(rectangle.Left, w.Left);
      rectangle.Right = std::max(rectangle.Right, w.Right);
    } else if (w.Top < rectangle.Top && w.Bottom < rectangle.Bottom) {
      rectangle = {w.Left, w.Top, w.Right, w.Bottom};
    }
  }
  if (found) return true;
  for (const auto& w : slot.Words) {
    if (w.Start > 0 && w.ParaIndex == paragraph && w.Start <= startPos && startPos <= w.End && HasRectangle(w)) {
      rectangle = {w.Left, w.Top, w.Right, w.Bottom};
      return true;
    }
  }
  return false;
}

}  // namespace orvane
