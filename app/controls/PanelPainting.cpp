/*
 * Paints a panel face in layers, clipped to the panel's size. The layers are a background, up to
 * two inset colour bands, a picture tiled from the top-left corner, then an outer bevel at the
 * edge and an inner one a pixel further in. The painter's state is saved first and restored at the
 * end, so the clip set here does not stay with the caller.
 */
#include "app/controls/PanelPainting.h"

#include <QPainter>

namespace orvane {

namespace {

// A polyline of horizontal and vertical segments, each drawn without its end pixel, the
// way the bevels are meant to meet at the corners.
void Polyline(QPainter& painter, const QColor& color, std::initializer_list<QPoint> points) {
  const QPoint* previous = nullptr;
  for (const QPoint& p : points) {
    if (previous) {
      const QPoint& a = *previous;
      // QRect with two corner points is inclusive, and last stops one step short of the endpoint.
      // E.g. (5,0) to (0,0) fills x 1..5. Diagonal and zero-length segments draw nothing.
      if (a.y() == p.y() && a.x() != p.x()) {
        const int step = p.x() > a.x() ? 1 : -1;
        const int first = a.x();
        const int last = p.x() - step;
        painter.fillRect(QRect(QPoint(std::min(first, last), a.y()), QPoint(std::max(first, last), a.y())), color);
      } else if (a.x() == p.x() && a.y() != p.y()) {
        const int step = p.y() > a.y() ? 1 : -1;
        const int first = a.y();
        const int last = p.y() - step;
        painter.fillRect(QRect(QPoint(a.x(), std::min(first, last)), QPoint(a.x(), std::max(first, last))), color);
      }
    }
    previous = &p;
  }
}

// Fills the rectangle from (left, top) up to, not including, (right, bottom).
void FillSpan(QPainter& painter, int left, int top, int right, int bottom, const QColor& color) {
  // When the insets meet or cross, the band is empty and nothing is drawn.
  if (right <= left || bottom <= top) return;
  painter.fillRect(QRect(left, top, right - left, bottom - top), color);
}

void Bevel(QPainter& painter, BevelCut cut, int inset, int w, int h) {
  // Any other cut leaves no bevel.
  if (cut != BevelCut::Raised && cut != BevelCut::Lowered) return;
  const QColor white(Qt::white);
  const QColor grey(128, 128, 128);
  const QColor& light = cut == BevelCut::Raised ? white : grey;
  const QColor& dark = cut == BevelCut::Raised ? grey : white;
  const int i = inset;
  // The light colour runs along the top and down the left side, the dark one along the bottom and
  // up the right side; Raised makes the light colour white, Lowered makes it grey.
  Polyline(painter, light, {QPoint(w - 1 - i, i), QPoint(i, i), QPoint(i, h - 1 - i)});
  Polyline(painter, dark, {QPoint(1 + i, h - 1 - i), QPoint(w - 1 - i, h - 1 - i), QPoint(w - 1 - i, 1 + i)});
}

}  // namespace

std::vector<QPoint> TileOrigins(int width, int height, int pictureWidth, int pictureHeight) {
  std::vector<QPoint> origins;
  if (pictureWidth <= 0 || pictureHeight <= 0 || width < 0 || height < 0) return origins;
  // Each axis gets one tile more than fit whole, so a partial tile covers the remainder and the
  // clip cuts it. E.g. width 100 with picture width 30 gives x 0, 30, 60, 90.
  for (int r = 0; r <= height / pictureHeight; ++r)
    for (int j = 0; j <= width / pictureWidth; ++j) origins.emplace_back(j * pictureWidth, r * pictureHeight);
  return origins;
}

void PaintPanelFace(QPainter& painter, int width, int height, const PanelFace& face) {
  if (width <= 0 || height <= 0) return;
  painter.save();
  painter.setClipRect(QRect(0, 0, width, height));
  painter.fillRect(QRect(0, 0, width, height), face.background);

  const int p = face.primaSpaziatura;
  const int s = face.secondaSpaziatura;
  // The first band is inset p from every edge; the second is inset a further s.
  if (face.numColori > 0) FillSpan(painter, p, p, width - p, height - p, face.secondoColore);
  if (face.numColori > 1) FillSpan(painter, p + s, p + s, width - s - p, height - s - p, face.terzoColore);

  if (!face.picture.isNull()) {
    for (const QPoint& origin : TileOrigins(width, height, face.picture.width(), face.picture.height()))
      painter.drawImage(origin, face.picture);
  }

  // The bevels come last so they lie over the bands and the picture.
  Bevel(painter, face.outer, 0, width, height);
  Bevel(painter, face.inner, 1, width, height);
  painter.restore();
}

}  // namespace orvane
