/*
 * Lays out and paints a justified label. LinesFor breaks the caption for a given width, measuring
 * each run in the label's font after converting it from code page 1252. heightForWidth and
 * AdjustBounds turn the number of lines into a height. paintEvent draws the lines one by one,
 * spreading the spare pixels of a justified line over its blanks. Changes to the caption, to
 * auto-size, to the size and to the font all pass through AdjustBounds, so with auto-size on the
 * height stays at lines times line height.
 */
#include "app/controls/TJusLab.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "app/controls/WidgetText.h"

namespace orvane {

TJusLab::TJusLab(QWidget* parent) : QWidget(parent) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Height-for-width lets a layout give the label the height of its wrapped caption at whatever
  // width it assigns.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void TJusLab::SetCaption(std::string cp1252) {
  if (cp1252 == caption_) return;
  caption_ = std::move(cp1252);
  AdjustBounds();
  updateGeometry();
  update();
}

void TJusLab::SetAutoSize(bool on) {
  if (on == autoSize_) return;
  autoSize_ = on;
  AdjustBounds();
}

int TJusLab::LineHeight() const { return QFontMetrics(font()).height(); }

std::vector<TLineObj> TJusLab::LinesFor(int width) const {
  const QFontMetrics metrics(font());
  return LayoutJustifiedLines(caption_, width,
                              [&](std::string_view run) { return metrics.horizontalAdvance(WidgetText(run)); });
}

std::vector<TLineObj> TJusLab::Lines() const { return LinesFor(width()); }

int TJusLab::heightForWidth(int width) const {
  // For example, 4 lines at a line height of 17 give 68 pixels.
  return static_cast<int>(LinesFor(width).size()) * LineHeight();
}

void TJusLab::AdjustBounds() {
  if (!autoSize_) return;
  const int height = heightForWidth(width());
  // The resize happens only when the height differs. The resizeEvent that follows calls
  // AdjustBounds again, finds the height already right at the unchanged width, and stops there.
  if (height != this->height()) resize(width(), height);
}

void TJusLab::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  AdjustBounds();
}

void TJusLab::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    AdjustBounds();
    updateGeometry();
  }
}

void TJusLab::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (isEnabled()) {
    DoDrawText(painter, 0, 0, palette().color(QPalette::WindowText));
  } else {
    DoDrawText(painter, 1, 1, palette().color(QPalette::Light));
    DoDrawText(painter, 0, 0, palette().color(QPalette::Dark));
  }
}

void TJusLab::DoDrawText(QPainter& painter, int dx, int dy, const QColor& color) const {
  const QFontMetrics metrics(font());
  const int lineHeight = LineHeight();
  const int bottom = height();
  const int w = width();
  painter.setFont(font());
  painter.setPen(color);

  const std::vector<TLineObj> lines = LinesFor(w);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TLineObj& line = lines[i];
    // Lines that fall past the label's bottom are clamped to it, so their box has no height and
    // they are skipped.
    const int top = std::min(static_cast<int>(i) * lineHeight, bottom);
    const int lineBottom = std::min(static_cast<int>(i + 1) * lineHeight, bottom);
    if (line.text.empty() || lineBottom <= top) continue;
    const QRect box(dx, top + dy, w, lineBottom - top);
    painter.save();
    painter.setClipRect(box);
    const QString text = WidgetText(line.text);
    const int baseline = box.top() + metrics.ascent();
    if (line.gaps <= 0) {
      painter.drawText(box.left(), baseline, text);
    } else {
      std::vector<int> extents;
      // Extents holds the widths of the first n characters and stops at the first prefix wider
      // than the label.
      for (qsizetype n = 1; n <= text.size(); ++n) {
        const int extent = metrics.horizontalAdvance(text.left(n));
        if (extent > w) break;
        extents.push_back(extent);
      }
      const std::vector<int> advances = JustifiedAdvances(line, extents);
      // Words are drawn whole at their widened places, so that the font's own spacing
      // inside a word is kept.
      int x = box.left();
      qsizetype run = 0;
      // c runs one step past the last advance so that the final word is drawn too. Each blank, or
      // the end of the text, closes the run that started at run.
      for (std::size_t c = 0; c <= advances.size(); ++c) {
        const bool end = c == advances.size() || text[static_cast<qsizetype>(c)] == QLatin1Char(' ');
        if (end) {
          const qsizetype first = run;
          const qsizetype count = static_cast<qsizetype>(c) - first;
          if (count > 0) painter.drawText(x, baseline, text.mid(first, count));
          for (qsizetype k = first; k < static_cast<qsizetype>(c); ++k) x += advances[static_cast<std::size_t>(k)];
          if (c < advances.size()) x += advances[c];
          run = static_cast<qsizetype>(c) + 1;
        }
      }
    }
    painter.restore();
  }
}

}  // namespace orvane
