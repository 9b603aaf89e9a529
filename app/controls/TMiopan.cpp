/*
 * Keeps the panel's face settings in face_ and paints them through PaintPanelFace. Every setter
 * calls update(), and the background colour is taken from the palette only at paint time.
 */
#include "app/controls/TMiopan.h"

#include <QPainter>

namespace orvane {

TMiopan::TMiopan(QWidget* parent) : QWidget(parent) {}

void TMiopan::SetSFONDO(const QImage& picture) {
  face_.picture = picture.copy();
  update();
}

void TMiopan::SetBevelOuter(BevelCut cut) {
  face_.outer = cut;
  update();
}

void TMiopan::SetBevelInner(BevelCut cut) {
  face_.inner = cut;
  update();
}

PanelFace TMiopan::CurrentFace() const {
  PanelFace face = face_;
  face.background = palette().color(backgroundRole());
  return face;
}

void TMiopan::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintPanelFace(painter, width(), height(), CurrentFace());
}

}  // namespace orvane
