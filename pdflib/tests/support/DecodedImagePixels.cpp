/*
 * Renders a decoder's picture onto a freshly sized white page surface through a canvas attached in
 * GDI+ mode, then reads the surface back pixel by pixel, row after row; a surface that cannot be
 * sized answers an empty vector.
 */
#include "pdflib/tests/support/DecodedImagePixels.h"

#include "pdflib/canvas/PageSurface.h"
#include "pdflib/canvas/Pintoro.h"

namespace orvane::pdf::codec_test {

std::vector<std::uint32_t> DecodedImagePixels(TPDFImageDecoder& decoder, int width, int height,
                                              std::uint32_t fillColor) {
  TPDFPageSurface surface;
  if (!surface.SetSize(width, height)) return {};
  surface.FillWhite();
  TPDFPintoro canvas;
  TGDIPlusSettings settings;
  settings.Enabled = 1;
  canvas.AttachCanvasGDIPlus(surface, settings);
  // Scales the unit square to width by height with y flipped, one image pixel per device pixel.
  const double matrix[6] = {double(width), 0, 0, -double(height), 0, double(height)};
  decoder.DrawToCanvas(canvas, matrix, fillColor);
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(surface.PixelColor(x, y));
  return pixels;
}

}  // namespace orvane::pdf::codec_test
