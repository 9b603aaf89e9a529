/*
 * Setters for the colour bands. Each one stores its value in the inherited face_ and calls
 * update(), so the next paint uses it.
 */
#include "app/controls/TAntiPan.h"

namespace orvane {

TAntiPan::TAntiPan(QWidget* parent) : TMiopan(parent) {}

void TAntiPan::SetNumColori(int count) {
  face_.numColori = count;
  update();
}

void TAntiPan::SetPrimaSpaziatura(int pixels) {
  face_.primaSpaziatura = pixels;
  update();
}

void TAntiPan::SetSecondaSpaziatura(int pixels) {
  face_.secondaSpaziatura = pixels;
  update();
}

void TAntiPan::SetSecondoColore(const QColor& color) {
  face_.secondoColore = color;
  update();
}

void TAntiPan::SetTerzoColore(const QColor& color) {
  face_.terzoColore = color;
  update();
}

}  // namespace orvane
