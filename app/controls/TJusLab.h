#pragma once
// A multi-line label whose lines are fully justified: every line broken at a blank is
// widened to the label's width by spreading pixels over its blanks. The caption is the
// program's code page 1252 text; a CR (or CR LF) starts a new paragraph.
#include <QWidget>
#include <string>
#include <vector>

#include "app/controls/JusLabLayout.h"

namespace orvane {

// A label whose lines are justified to its width.
class TJusLab : public QWidget {
  Q_OBJECT
 public:
  explicit TJusLab(QWidget* parent = nullptr);

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string cp1252);

  // Off when created; when on, the label's height follows its caption (AdjustBounds).
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool on);

  // The caption laid out for the label's current width and font.
  std::vector<TLineObj> Lines() const;
  // The height of one line: that of "Wg" in the label's font.
  int LineHeight() const;
  // With auto-size on, makes the label as high as its lines.
  void AdjustBounds();

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  std::vector<TLineObj> LinesFor(int width) const;
  void DoDrawText(QPainter& painter, int dx, int dy, const QColor& color) const;

  std::string caption_;
  bool autoSize_ = false;
};

}  // namespace orvane
