#pragma once
// A panel with a tiled background picture (SFONDO) and the classic raised or lowered
// bevels drawn over it. Child widgets are placed on it as on any panel.
#include <QImage>
#include <QWidget>

#include "app/controls/PanelPainting.h"

namespace orvane {

// A panel with a tiled background picture and raised or lowered bevels.
class TMiopan : public QWidget {
  Q_OBJECT
 public:
  explicit TMiopan(QWidget* parent = nullptr);

  // The background picture; the panel keeps its own copy.
  const QImage& SFONDO() const { return face_.picture; }
  void SetSFONDO(const QImage& picture);

  BevelCut BevelOuter() const { return face_.outer; }
  void SetBevelOuter(BevelCut cut);
  BevelCut BevelInner() const { return face_.inner; }
  void SetBevelInner(BevelCut cut);

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The face as painted now, its background from the palette.
  PanelFace CurrentFace() const;

  PanelFace face_;
};

}  // namespace orvane
