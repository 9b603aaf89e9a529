#pragma once
// A tiled-background panel that can also lay one or two inset colour bands under its
// picture (NumColori 1 or 2), set in by PrimaSpaziatura and SecondaSpaziatura pixels.
#include "app/controls/TMiopan.h"

namespace orvane {

// A tiled-background panel with up to two inset colour bands under its picture.
class TAntiPan : public TMiopan {
  Q_OBJECT
 public:
  explicit TAntiPan(QWidget* parent = nullptr);

  int NumColori() const { return face_.numColori; }
  void SetNumColori(int count);
  int PrimaSpaziatura() const { return face_.primaSpaziatura; }
  void SetPrimaSpaziatura(int pixels);
  int SecondaSpaziatura() const { return face_.secondaSpaziatura; }
  void SetSecondaSpaziatura(int pixels);
  QColor SecondoColore() const { return face_.secondoColore; }
  void SetSecondoColore(const QColor& color);
  QColor TerzoColore() const { return face_.terzoColore; }
  void SetTerzoColore(const QColor& color);
};

}  // namespace orvane
