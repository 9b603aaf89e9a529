#include "app/controls/TAutoMemo.h"

#include <QFontMetrics>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace orvane {

TAutoMemo::TAutoMemo(QWidget* parent) : QPlainTextEdit(parent) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The gaps alone set the distance of the text from the edges, and the area they keep
  // free looks like the rest of the memo.
  document()->setDocumentMargin(0);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  ApplyMargins();
  MeasureFont();
}

void TAutoMemo::SetGap(int& gap, int pixels) {
  if (pixels < 0 || pixels == gap) return;
  gap = pixels;
  ApplyMargins();
}

void TAutoMemo::SetGapLeft(int pixels) { SetGap(gaps_.left, pixels); }
void TAutoMemo::SetGapTop(int pixels) { SetGap(gaps_.top, pixels); }
void TAutoMemo::SetGapRight(int pixels) { SetGap(gaps_.right, pixels); }
void TAutoMemo::SetGapBottom(int pixels) { SetGap(gaps_.bottom, pixels); }

void TAutoMemo::ApplyMargins() {
  const QRect client = contentsRect();
  const FormattingRect r = MemoFormattingRect(client.width(), client.height(), gaps_);
  // The formatting rectangle reaches one pixel below the client area when GapBottom is 0;
  // that pixel could not be seen anyway.
  setViewportMargins(r.left, r.top, std::max(0, client.width() - r.right), std::max(0, client.height() - r.bottom));
}

void TAutoMemo::MeasureFont() {
  const QFontMetrics metrics(font());
  // The height of "Hg" laid out as the editor lays out its lines (leading included,
  // rounded up), so that a number of lines times it is what they take on screen.
  QTextLayout probe(QStringLiteral("Hg"), font());
  probe.beginLayout();
  QTextLine line = probe.createLine();
  line.setLeadingIncluded(true);
  probe.endLayout();
  lineHeight_ = static_cast<int>(std::ceil(line.height()));
  charWidth_ = metrics.horizontalAdvance(QStringLiteral("O"));
}

QStringList TAutoMemo::DisplayedLines() const {
  QStringList lines;
  const bool wrapping = lineWrapMode() != QPlainTextEdit::NoWrap;
  // The text's width, also while the memo is hidden and its viewport not yet resized.
  const QRect client = contentsRect();
  const FormattingRect area = MemoFormattingRect(client.width(), client.height(), gaps_);
  const qreal width = area.right - area.left - 2 * document()->documentMargin();
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    const QString text = block.text();
    if (!wrapping || text.isEmpty() || width <= 0) {
      lines.append(text);
      continue;
    }
    QTextLayout layout(text, font());
    layout.setTextOption(document()->defaultTextOption());
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      lines.append(text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
  }
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  return lines;
}

void TAutoMemo::FitToText(int columns, int lines) {
  MeasureFont();
  const QFontMetrics metrics(font());
  std::vector<int> widths;
  for (const QString& line : DisplayedLines()) widths.push_back(metrics.horizontalAdvance(line));
  const TextFit fit =
      FitToTextSize(columns, lines, widths, lineHeight_, charWidth_, gaps_, adattaAltezza_, adattaLarghezza_);
  resize(fit.width.value_or(width()), fit.height.value_or(height()));
}

void TAutoMemo::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  ApplyMargins();
}

void TAutoMemo::moveEvent(QMoveEvent* event) {
  QPlainTextEdit::moveEvent(event);
  ApplyMargins();
}

}  // namespace orvane
