/*
 * In one pass over the editor's raw text, records every line's start and length in both counts,
 * plus the in-line unit offset of each surrogate pair. Both mappings find the line by binary
 * search over the line starts, then correct the offset by the pairs before it. A memo line is its
 * editor line minus one per pair. Each line end adds two memo positions but only one editor
 * position.
 */
#include "app/controls/MemoPositionMap.h"

#include <algorithm>
#include <limits>

namespace orvane {

namespace {

constexpr char16_t kParagraphSeparator = 0x2029;

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// A negative high is raised to 0, so the result is then always 0.
int Clamp(int value, int high) { return std::clamp(value, 0, std::max(0, high)); }

}  // namespace

// Starting with one line keeps lines_.back() valid for the length functions.
MemoPositionMap::MemoPositionMap() : lines_(1) {}

MemoPositionMap MemoPositionMap::FromEditorText(std::u16string_view rawText) {
  MemoPositionMap map;
  map.lines_.clear();
  // Positions are ints, as the editor counts them; a longer text is not one it can hold.
  const std::size_t n = std::min<std::size_t>(rawText.size(), std::numeric_limits<int>::max() / 2);

  Line line;
  std::size_t i = 0;
  std::size_t lineBegin = 0;
  auto closeLine = [&](std::size_t end) {
    line.editorLength = static_cast<int>(end - lineBegin);
    line.pairEnd = static_cast<int>(map.pairs_.size());
    line.memoLength = line.editorLength - (line.pairEnd - line.firstPair);
    map.lines_.push_back(line);
    Line next;
    next.memoStart = line.memoStart + line.memoLength + 2;
    next.editorStart = line.editorStart + line.editorLength + 1;
    next.firstPair = line.pairEnd;
    line = next;
  };
  while (i < n) {
    const char16_t u = rawText[i];
    if (u == kParagraphSeparator) {
      closeLine(i);
      ++i;
      lineBegin = i;
    } else if (IsHighSurrogate(u) && i + 1 < n && IsLowSurrogate(rawText[i + 1])) {
      map.pairs_.push_back(static_cast<int>(i - lineBegin));
      i += 2;
    } else {
      ++i;
    }
  }
  closeLine(n);
  return map;
}

int MemoPositionMap::MemoLength() const { return lines_.back().memoStart + lines_.back().memoLength; }

int MemoPositionMap::EditorLength() const { return lines_.back().editorStart + lines_.back().editorLength; }

std::size_t MemoPositionMap::LineIndexOfMemo(int memoPosition) const {
  auto after = std::upper_bound(lines_.begin(), lines_.end(), memoPosition,
                                [](int p, const Line& line) { return p < line.memoStart; });
  // upper_bound finds the first line starting after the position; the line before it holds the
  // position. A memo position between CR and LF stays in the line, and ToEditor clamps its offset
  // to the line's end.
  return static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, (after - lines_.begin()) - 1));
}

std::size_t MemoPositionMap::LineOfEditor(int editorPosition) const {
  auto after = std::upper_bound(lines_.begin(), lines_.end(), editorPosition,
                                [](int p, const Line& line) { return p < line.editorStart; });
  return static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, (after - lines_.begin()) - 1));
}

int MemoPositionMap::ToEditor(int memoPosition) const {
  const int p = Clamp(memoPosition, MemoLength());
  const Line& line = lines_[LineIndexOfMemo(p)];
  const int offset = std::min(p - line.memoStart, line.memoLength);
  // The k-th pair of the line sits at memo offset pairs_[k] - k; count those before offset.
  int before = 0;
  if (line.pairEnd > line.firstPair) {
    int low = line.firstPair, high = line.pairEnd;
    while (low < high) {
      const int mid = low + (high - low) / 2;
      // E.g. "x", a pair, "y": pairs_ holds {1}. Memo offset 2 ('y') finds that pair's memo offset
      // 1 below it, so before is 1 and the editor offset is 3.
      if (pairs_[static_cast<std::size_t>(mid)] - (mid - line.firstPair) < offset) low = mid + 1;
      else high = mid;
    }
    before = low - line.firstPair;
  }
  return line.editorStart + offset + before;
}

int MemoPositionMap::ToMemo(int editorPosition) const {
  const int q = Clamp(editorPosition, EditorLength());
  const Line& line = lines_[LineOfEditor(q)];
  const int offset = std::min(q - line.editorStart, line.editorLength);
  if (line.pairEnd == line.firstPair) return line.memoStart + offset;
  // Pairs that begin before offset.
  auto first = pairs_.begin() + line.firstPair;
  auto end = pairs_.begin() + line.pairEnd;
  auto after = std::lower_bound(first, end, offset);
  const int before = static_cast<int>(after - first);
  // An offset just past a pair's high unit maps to the pair itself. In the example above, editor
  // offset 2 gives memo offset 1.
  if (before > 0 && *(after - 1) + 1 == offset) return line.memoStart + *(after - 1) - (before - 1);
  // Every earlier pair takes one off; e.g. editor offset 3 gives 2.
  return line.memoStart + offset - before;
}

int MemoPositionMap::LineOfMemo(int memoPosition) const {
  return static_cast<int>(LineIndexOfMemo(Clamp(memoPosition, MemoLength())));
}

int MemoPositionMap::MemoLineStart(int line) const {
  // Lines outside the range give the text's start or end.
  if (line < 0) return 0;
  if (line >= LineCount()) return MemoLength();
  return lines_[static_cast<std::size_t>(line)].memoStart;
}

}  // namespace orvane
