#pragma once
// How the program's painted panels draw their face: background, optional colour bands,
// a tiled picture and the bevels on top. Kept apart from the widgets so that it can be
// drawn into any image.
#include <QColor>
#include <QImage>
#include <QPoint>
#include <vector>

class QPainter;

namespace orvane {

enum class BevelCut { None, Lowered, Raised, Space };

struct PanelFace {
  QColor background;
  QImage picture;  // tiled from the top-left corner when not null
  BevelCut outer = BevelCut::Raised;
  BevelCut inner = BevelCut::None;
  // Colour bands: none (0), one (1) or two (2 and more), inset by the two spacings.
  int numColori = 0;
  int primaSpaziatura = 5;
  int secondaSpaziatura = 1;
  QColor secondoColore = Qt::black;
  QColor terzoColore = Qt::black;
};

// Where copies of a picture of pictureWidth x pictureHeight go to cover width x height,
// row by row. None for an empty picture.
std::vector<QPoint> TileOrigins(int width, int height, int pictureWidth, int pictureHeight);

// Paints the whole face of a width x height panel.
void PaintPanelFace(QPainter& painter, int width, int height, const PanelFace& face);

}  // namespace orvane
