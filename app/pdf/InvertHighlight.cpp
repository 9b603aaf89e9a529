/*
 * Turns a word's rectangle into one or two pixel areas chosen by mode, and InvertArea inverts each
 * area in place after cutting it to the picture.
 */
#include "app/pdf/InvertHighlight.h"

#include <QImage>
#include <QRect>

namespace orvane {
namespace {

// right and bottom exclusive.
void InvertArea(QImage& picture, int left, int top, int right, int bottom) {
  // Exclusive right and bottom become inclusive corner points: 10,5 to 14,8 covers columns 10 to
  // 13 and rows 5 to 7, and is then cut to the picture's own rectangle.
  const QRect area = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(picture.rect());
  if (area.isEmpty()) return;
  // Scan lines are read below as QRgb values, so any other format is turned into a 32-bit one
  // first.
  if (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32)
    picture.convertTo(QImage::Format_RGB32);
  for (int y = area.top(); y <= area.bottom(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = area.left(); x <= area.right(); ++x) line[x] ^= 0x00FFFFFFu;  // alpha kept
  }
}

}  // namespace

void InvertHighlight(QImage& picture, int left, int top, int right, int bottom, int mode) {
  switch (mode) {
    case 0:
      InvertArea(picture, left - 1, top - 1, right + 1, bottom + 1);
      break;
    case 1:
      InvertArea(picture, left - 1, bottom, right + 1, bottom + 2);
      break;
    case 2:
      InvertArea(picture, left - 1, top - 2, right + 1, top);
      InvertArea(picture, left - 1, bottom, right + 1, bottom + 2);
      break;
    default:
      break;
  }
}

}  // namespace orvane
