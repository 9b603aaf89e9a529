#pragma once
// The program's view of a memo shown by a QPlainTextEdit. The program keeps memo text as
// code page 1252 with CR LF line ends and counts positions in it (0-based, a line end is
// two positions); the editor counts a line end as one. The adapter converts text and
// positions both ways, so that reading code selects words, moves the caret and scrolls
// with the positions it computed on the text it got from Text().
//
// The memo holds no lone CR or LF: any line break handed to SetText (CR LF, CR or LF)
// becomes one line end and reads back as CR LF. Characters the code page lacks read back
// as '?', one position each.
//
// Mapping a position costs a binary search over the line starts; the index behind it is
// rebuilt, once, on the first use after the text changed. Main thread only, like the
// editor. The adapter does not own the editor and answers as for an empty, unselected memo
// once the editor is gone.
#include <QMetaObject>
#include <QPointer>
#include <string>
#include <string_view>

#include "app/controls/MemoPositionMap.h"

class QPlainTextEdit;
class QTextDocument;

namespace orvane {

class MemoAdapter {
 public:
  explicit MemoAdapter(QPlainTextEdit* memo);
  ~MemoAdapter();
  MemoAdapter(const MemoAdapter&) = delete;
  MemoAdapter& operator=(const MemoAdapter&) = delete;

  QPlainTextEdit* Memo() const { return memo_; }

  std::string Text() const;
  // Replaces the text; the caret goes to the start.
  void SetText(std::string_view cp1252);
  int TextLength() const;
  bool IsEmpty() const;

  // The selection, in memo positions. With nothing selected SelStart is the caret.
  int SelStart() const;
  int SelLength() const;
  // Puts the caret at position, selecting nothing. Positions are clamped to the text.
  void SetSelStart(int position);
  // Selects length characters from SelStart (none when length is not positive).
  void SetSelLength(int length);
  // Selects length characters from start in one step; the caret ends at the end.
  void Select(int start, int length);

  // The caret's line as the memo shows it (counting wrapped pieces when wrapping is on)
  // and its column in that line, both 0-based.
  struct CaretPos {
    int line = 0;
    int column = 0;
    bool operator==(const CaretPos&) const = default;
  };
  CaretPos Caret() const;

  // A read-only memo still shows its caret and selection and lets the keyboard move them.
  bool ReadOnly() const;
  void SetReadOnly(bool readOnly);

  // Scrolls the memo so that the caret (the selection's end) is in view.
  void ScrollSelectionIntoView();

  int ToEditorPosition(int memoPosition) const;
  int ToMemoPosition(int editorPosition) const;

 private:
  const MemoPositionMap& Map() const;

  QPointer<QPlainTextEdit> memo_;
  mutable QPointer<QTextDocument> watched_;
  mutable QMetaObject::Connection watch_;
  mutable MemoPositionMap map_;
  mutable bool stale_ = true;
};

}  // namespace orvane
