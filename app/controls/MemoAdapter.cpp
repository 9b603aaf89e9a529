/*
 * Wraps a QPlainTextEdit so that code counting in code page 1252 positions, with two positions per
 * line end, can read and set text, selection and caret. Every position passes through a
 * MemoPositionMap built from the document's raw text. Map() builds it lazily: a connection to the
 * document's contentsChanged marks it stale, and the next call rebuilds it. Text() converts that
 * same raw text to 1252, so positions computed on its result line up with the map.
 */
#include "app/controls/MemoAdapter.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <limits>

#include "app/controls/WidgetText.h"
#include "common/Cp1252.h"

namespace orvane {

namespace {

std::u16string_view View(const QString& s) {
  return {reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size())};
}

// Start plus length can exceed int; the sum is clamped instead of overflowing. E.g. start 10 with
// length INT_MAX gives INT_MAX, which Select then clamps to the text length.
int ClampedSum(int a, int b) {
  const long long sum = static_cast<long long>(a) + b;
  return static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

MemoAdapter::MemoAdapter(QPlainTextEdit* memo) : memo_(memo) {}

MemoAdapter::~MemoAdapter() { QObject::disconnect(watch_); }

const MemoPositionMap& MemoAdapter::Map() const {
  QTextDocument* document = memo_ ? memo_->document() : nullptr;
  // Checked on every call because the editor may be given another document, or the old one
  // destroyed (the QPointer turns null). Either way the old connection is dropped and a rebuild is
  // forced.
  if (document != watched_.data() || !watched_) {
    QObject::disconnect(watch_);
    watched_ = document;
    stale_ = true;
    if (document) {
      // The document is also the connection's context, so the connection ends together with the
      // document.
      watch_ = QObject::connect(document, &QTextDocument::contentsChanged, document, [this] { stale_ = true; });
    }
  }
  if (stale_) {
    // Without an editor or document, the map is that of an empty text: one empty line.
    map_ = document ? MemoPositionMap::FromEditorText(View(document->toRawText())) : MemoPositionMap();
    stale_ = false;
  }
  return map_;
}

std::string MemoAdapter::Text() const {
  if (!memo_) return {};
  // The raw text keeps no-break spaces as they are (the plain text would turn them into
  // blanks); its line ends are paragraph separators.
  const QString raw = memo_->document()->toRawText();
  const std::u16string_view units = View(raw);
  std::string text;
  text.reserve(units.size() + units.size() / 16);
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    // A paragraph separator becomes two characters, matching the map's two memo positions per line
    // end.
    if (u == QChar::ParagraphSeparator) {
      text += "\r\n";
    } else if (u < 0x80) {
      text += static_cast<char>(u);
    } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
               units[i + 1] <= 0xDFFF) {
      ++i;  // one character beyond the code page, as the position map counts it
      text += '?';
    } else {
      text += UnicodeToCp1252(u);
    }
  }
  return text;
}

void MemoAdapter::SetText(std::string_view cp1252) {
  if (!memo_) return;
  // The editor takes CR LF, a lone CR and a lone LF each as one line end.
  memo_->setPlainText(WidgetText(cp1252));
}

int MemoAdapter::TextLength() const { return Map().MemoLength(); }

bool MemoAdapter::IsEmpty() const { return !memo_ || memo_->document()->isEmpty(); }

int MemoAdapter::SelStart() const {
  if (!memo_) return 0;
  return Map().ToMemo(memo_->textCursor().selectionStart());
}

int MemoAdapter::SelLength() const {
  if (!memo_) return 0;
  const QTextCursor cursor = memo_->textCursor();
  const MemoPositionMap& map = Map();
  // Both ends are mapped on their own, so every line end inside the selection counts two. E.g. in
  // "abc", line end, "def", editor 3..7 maps to memo 3..8, a length of 5.
  return map.ToMemo(cursor.selectionEnd()) - map.ToMemo(cursor.selectionStart());
}

void MemoAdapter::SetSelStart(int position) { Select(position, 0); }

// With a selection, SelStart is its start, so the new selection begins there and not at the caret.
void MemoAdapter::SetSelLength(int length) { Select(SelStart(), length); }

void MemoAdapter::Select(int start, int length) {
  if (!memo_) return;
  const MemoPositionMap& map = Map();
  const int from = std::clamp(start, 0, map.MemoLength());
  // to never falls below from, so a negative length selects nothing. E.g. start 5 and length 8 in
  // a text of 10 give 5..10.
  const int to = std::clamp(ClampedSum(from, std::max(0, length)), from, map.MemoLength());
  QTextCursor cursor(memo_->document());
  // The anchor goes to from and KeepAnchor moves the cursor to to, so the caret ends at the
  // selection's end.
  cursor.setPosition(map.ToEditor(from));
  cursor.setPosition(map.ToEditor(to), QTextCursor::KeepAnchor);
  memo_->setTextCursor(cursor);
}

MemoAdapter::CaretPos MemoAdapter::Caret() const {
  if (!memo_) return {};
  const QTextCursor cursor = memo_->textCursor();
  const QTextBlock block = cursor.block();
  const MemoPositionMap& map = Map();
  // Without wrapping, the line is the block number and the column counts from the block's start.
  int line = block.blockNumber();
  int lineStart = block.position();
  if (memo_->lineWrapMode() != QPlainTextEdit::NoWrap) {
    // Blocks the editor has not laid out yet count as one line each.
    line = block.firstLineNumber();
    if (const QTextLayout* layout = block.layout(); layout && layout->lineCount() > 0) {
      // This finds the wrapped piece that holds the caret, and textStart moves the line start to
      // that piece.
      const QTextLine piece = layout->lineForTextPosition(cursor.positionInBlock());
      if (piece.isValid()) {
        line += piece.lineNumber();
        lineStart += piece.textStart();
      }
    }
  }
  // The column is taken as a difference of memo positions, so a surrogate pair before the caret
  // counts as one column.
  return {line, map.ToMemo(cursor.position()) - map.ToMemo(lineStart)};
}

bool MemoAdapter::ReadOnly() const { return memo_ && memo_->isReadOnly(); }

void MemoAdapter::SetReadOnly(bool readOnly) {
  if (!memo_) return;
  memo_->setReadOnly(readOnly);
  // setReadOnly on its own leaves text selectable by mouse only; adding keyboard selection keeps
  // the caret and selection movable from the keyboard.
  if (readOnly) memo_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void MemoAdapter::ScrollSelectionIntoView() {
  if (memo_) memo_->ensureCursorVisible();
}

int MemoAdapter::ToEditorPosition(int memoPosition) const { return Map().ToEditor(memoPosition); }

int MemoAdapter::ToMemoPosition(int editorPosition) const { return Map().ToMemo(editorPosition); }

}  // namespace orvane
