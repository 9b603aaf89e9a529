#pragma once
// A memo with inner margins (the gaps) that can size itself to its text. Scroll bars are
// off, as on a plain memo; FitToText sets the whole control's size, frame included.
#include <QPlainTextEdit>
#include <QStringList>

#include "app/controls/AutoMemoLayout.h"

namespace orvane {

// A memo with inner margins that can size itself to its text.
class TAutoMemo : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TAutoMemo(QWidget* parent = nullptr);

  // Pixels kept free around the text. A negative value or the current one is ignored.
  int GapLeft() const { return gaps_.left; }
  void SetGapLeft(int pixels);
  int GapTop() const { return gaps_.top; }
  void SetGapTop(int pixels);
  int GapRight() const { return gaps_.right; }
  void SetGapRight(int pixels);
  int GapBottom() const { return gaps_.bottom; }
  void SetGapBottom(int pixels);

  // Which of height and width FitToText changes; both on when created.
  bool AdattaAltezza() const { return adattaAltezza_; }
  void SetAdattaAltezza(bool on) { adattaAltezza_ = on; }
  bool AdattaLarghezza() const { return adattaLarghezza_; }
  void SetAdattaLarghezza(bool on) { adattaLarghezza_ = on; }

  // Lays the text out inside the gaps; done by itself after every move and resize.
  void ApplyMargins();
  // Measures the memo's font: LineHeight is the height of one of its lines ("Hg" and the
  // leading the editor adds), CharWidth the width of "O".
  void MeasureFont();
  int LineHeight() const { return lineHeight_; }
  int CharWidth() const { return charWidth_; }
  // Makes the memo high enough for max(lines, its own lines) lines and wide enough for
  // `columns` characters and for each of its lines.
  void FitToText(int columns, int lines);

  // The lines as the memo shows them: with wrapping on, each wrapped piece is a line. An
  // empty last line is not counted.
  QStringList DisplayedLines() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void SetGap(int& gap, int pixels);

  MemoGaps gaps_;
  bool adattaAltezza_ = true;
  bool adattaLarghezza_ = true;
  int lineHeight_ = 0;
  int charWidth_ = 0;
};

}  // namespace orvane
