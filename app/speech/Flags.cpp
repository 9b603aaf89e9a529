/*
 * Draws the small flag pictures of the voice list into 23 x 15 images with QPainter.
 * FlagIndexOfLanguage maps a language id to a picture index, and FlagPicture turns that index into
 * an image: it fills it white, hands one painter to a per-flag helper, then draws a grey frame.
 * Helpers may leave antialiasing, pen and brush set, so FlagPicture resets all three before the
 * frame.
 */
#include "app/speech/Flags.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace orvane {
namespace {

const QColor kBorder(96, 96, 96);

// Stripes of equal share across the picture; vertical runs left to right, otherwise top
// to bottom.
void Stripes(QPainter& p, std::initializer_list<QColor> colours, bool vertical) {
  // Integer division spreads the remainder over the stripes and ends the last one exactly at the
  // edge. Three vertical stripes over 23 pixels start at 0, 7 and 15, so they are 7, 8 and 8 wide;
  // three horizontal ones over 15 rows are 5 each. An empty list draws nothing and never divides.
  const int n = static_cast<int>(colours.size());
  int i = 0;
  for (const QColor& c : colours) {
    if (vertical) {
      const int x0 = kFlagWidth * i / n, x1 = kFlagWidth * (i + 1) / n;
      p.fillRect(x0, 0, x1 - x0, kFlagHeight, c);
    } else {
      const int y0 = kFlagHeight * i / n, y1 = kFlagHeight * (i + 1) / n;
      p.fillRect(0, y0, kFlagWidth, y1 - y0, c);
    }
    ++i;
  }
}

void UnitedKingdom(QPainter& p) {
  const QColor blue(1, 33, 105), red(200, 16, 46);
  p.fillRect(0, 0, kFlagWidth, kFlagHeight, blue);
  p.setRenderHint(QPainter::Antialiasing, true);
  const QLineF d1(0, 0, kFlagWidth, kFlagHeight), d2(0, kFlagHeight, kFlagWidth, 0);
  p.setPen(QPen(Qt::white, 3));
  p.drawLine(d1);
  p.drawLine(d2);
  p.setPen(QPen(red, 1));
  p.drawLine(d1);
  p.drawLine(d2);
  p.setRenderHint(QPainter::Antialiasing, false);
  // The straight cross is drawn without antialiasing, so its edges fall on whole pixels: white
  // columns 9 to 13 and rows 5 to 9, with red columns 10 to 12 and rows 6 to 8 centred inside
  // them.
  p.fillRect(9, 0, 5, kFlagHeight, Qt::white);
  p.fillRect(0, 5, kFlagWidth, 5, Qt::white);
  p.fillRect(10, 0, 3, kFlagHeight, red);
  p.fillRect(0, 6, kFlagWidth, 3, red);
}

void UnitedStates(QPainter& p) {
  const QColor red(178, 34, 52), blue(60, 59, 110);
  // Thirteen stripes squeezed into fifteen rows: each row takes the stripe at its middle.
  for (int y = 0; y < kFlagHeight; ++y) {
    // For y = 0 the stripe is 13 / 30 = 0 (red), for y = 1 it is 39 / 30 = 1 (white), and for y =
    // 14 it is 377 / 30 = 12, so the first and last rows are both red.
    const int stripe = (2 * y + 1) * 13 / (2 * kFlagHeight);
    p.fillRect(0, y, kFlagWidth, 1, stripe % 2 == 0 ? red : QColor(Qt::white));
  }
  p.fillRect(0, 0, 10, 8, blue);
  // Dots sit on the odd rows of the 10 x 8 corner, each row shifted one pixel from the one before:
  // rows 1 and 5 start at x = 1 (five dots), rows 3 and 7 at x = 2 (four dots).
  for (int y = 1; y < 8; y += 2)
    for (int x = 1 + (y / 2) % 2; x < 10; x += 2) p.fillRect(x, y, 1, 1, Qt::white);
}

void Japan(QPainter& p) {
  p.fillRect(0, 0, kFlagWidth, kFlagHeight, Qt::white);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(188, 0, 45));
  p.drawEllipse(QPointF(kFlagWidth / 2.0, kFlagHeight / 2.0), 4.5, 4.5);
}

void Korea(QPainter& p) {
  p.fillRect(0, 0, kFlagWidth, kFlagHeight, Qt::white);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  const QRectF circle(kFlagWidth / 2.0 - 4, kFlagHeight / 2.0 - 4, 8, 8);
  p.setBrush(QColor(205, 46, 58));
  // Qt counts pie angles in sixteenths of a degree, counter-clockwise from three o'clock, so this
  // pie is the upper half of the 8 x 8 circle and the next one is the lower half.
  p.drawPie(circle, 0, 180 * 16);
  p.setBrush(QColor(0, 71, 160));
  p.drawPie(circle, 180 * 16, 180 * 16);
  // The four trigrams, as short black bars in the corners.
  p.setRenderHint(QPainter::Antialiasing, false);
  for (const QRect& bar : {QRect(2, 2, 3, 2), QRect(18, 2, 3, 2), QRect(2, 11, 3, 2), QRect(18, 11, 3, 2)})
    p.fillRect(bar, Qt::black);
}

void Brazil(QPainter& p) {
  p.fillRect(0, 0, kFlagWidth, kFlagHeight, QColor(0, 151, 57));
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(254, 221, 0));
  p.drawPolygon(QPolygonF({QPointF(kFlagWidth / 2.0, 1.5), QPointF(kFlagWidth - 2.0, kFlagHeight / 2.0),
                           QPointF(kFlagWidth / 2.0, kFlagHeight - 1.5), QPointF(2.0, kFlagHeight / 2.0)}));
  p.setBrush(QColor(0, 39, 118));
  p.drawEllipse(QPointF(kFlagWidth / 2.0, kFlagHeight / 2.0), 3.5, 3.5);
}

// No flag of its own: a pale field with a globe.
void AnyOther(QPainter& p) {
  p.fillRect(0, 0, kFlagWidth, kFlagHeight, QColor(236, 236, 236));
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(70, 110, 170), 1));
  const QPointF centre(kFlagWidth / 2.0, kFlagHeight / 2.0);
  // With no brush only outlines show: a circle, a narrower ellipse of the same height as a
  // meridian, and a horizontal line as the equator.
  p.drawEllipse(centre, 5.5, 5.5);
  p.drawEllipse(centre, 2.5, 5.5);
  p.drawLine(QPointF(centre.x() - 5.5, centre.y()), QPointF(centre.x() + 5.5, centre.y()));
}

}  // namespace

int FlagIndexOfLanguage(std::int32_t languageId) {
  switch (languageId) {
    // The indexes returned here are the cases of FlagPicture; any id without a case here, 0
    // included, gets 0 and so the globe.
    case 2057: return 1;
    case 1040: return 2;
    case 1033: return 3;
    case 1034: return 4;
    case 1036: return 5;
    case 1041: return 6;
    case 1042: return 7;
    case 1043: return 8;
    case 1046: return 9;
    case 1049: return 10;
    case 1031: return 11;
    default: return 0;
  }
}

QImage FlagPicture(int index) {
  QImage image(kFlagWidth, kFlagHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  switch (index) {
    case 1: UnitedKingdom(p); break;
    case 2: Stripes(p, {QColor(0, 146, 70), Qt::white, QColor(206, 43, 55)}, true); break;
    case 3: UnitedStates(p); break;
    case 4:
      p.fillRect(0, 0, kFlagWidth, kFlagHeight, QColor(170, 21, 27));
      p.fillRect(0, 4, kFlagWidth, 7, QColor(241, 191, 0));
      break;
    case 5: Stripes(p, {QColor(0, 35, 149), Qt::white, QColor(237, 41, 57)}, true); break;
    case 6: Japan(p); break;
    case 7: Korea(p); break;
    case 8: Stripes(p, {QColor(174, 28, 40), Qt::white, QColor(33, 70, 139)}, false); break;
    case 9: Brazil(p); break;
    case 10: Stripes(p, {Qt::white, QColor(0, 57, 166), QColor(213, 43, 30)}, false); break;
    case 11: Stripes(p, {Qt::black, QColor(221, 0, 0), QColor(255, 206, 0)}, false); break;
    default: AnyOther(p); break;
  }
  // A thin frame keeps white fields apart from a white list.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(kBorder);
  // Without clearing the brush, the rectangle would be filled with whatever brush the helper left,
  // covering the flag.
  p.setBrush(Qt::NoBrush);
  p.drawRect(0, 0, kFlagWidth - 1, kFlagHeight - 1);
  return image;
}

}  // namespace orvane
