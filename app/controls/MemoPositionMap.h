#pragma once
// The correspondence between the positions the program counts in a memo's text and the
// positions of the editor that shows it. The program's text is code page 1252 with CR LF
// line ends: every character is one position and a line end is two. The editor keeps the
// same text as lines (blocks) joined by one separator each, in UTF-16, where a character
// beyond the Basic Multilingual Plane takes two units but stands for one character ('?')
// of the program's text.
//
// Built once for a text in time linear in its length; each mapping then takes a binary
// search over the line starts (and over the surrogate pairs of one line, when it has any).
#include <string_view>
#include <vector>

namespace orvane {

class MemoPositionMap {
 public:
  // The map of an empty text: one empty line.
  MemoPositionMap();
  // The map of an editor text whose lines are separated by U+2029, as the editor's raw
  // text holds them.
  static MemoPositionMap FromEditorText(std::u16string_view rawText);

  int MemoLength() const;    // with two positions per line end
  int EditorLength() const;  // with one position per line end
  int LineCount() const { return static_cast<int>(lines_.size()); }

  // The editor position of a memo position, clamped to the text. A position between the
  // CR and the LF of a line end counts as the start of that line end.
  int ToEditor(int memoPosition) const;
  // The memo position of an editor position, clamped to the text. A position between
  // the two units of a surrogate pair counts as the start of the pair.
  int ToMemo(int editorPosition) const;

  // The 0-based line of a memo position (clamped), and the memo position of a line's start.
  int LineOfMemo(int memoPosition) const;
  int MemoLineStart(int line) const;

 private:
  struct Line {
    int memoStart = 0;
    int editorStart = 0;
    int memoLength = 0;
    int editorLength = 0;
    int firstPair = 0;  // this line's pairs are pairs_[firstPair .. pairEnd)
    int pairEnd = 0;
  };

  std::size_t LineOfEditor(int editorPosition) const;
  std::size_t LineIndexOfMemo(int memoPosition) const;

  std::vector<Line> lines_;
  // Offset within its line of the first unit of each surrogate pair, line by line.
  std::vector<int> pairs_;
};

}  // namespace orvane
