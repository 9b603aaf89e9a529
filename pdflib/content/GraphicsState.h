#pragma once
// The graphics state of the content interpreter, copied whole by q and Q.
#include <cstdint>
#include <string>
#include <vector>

#include "pdflib/canvas/Matrix.h"

namespace orvane::pdf {

class TPDFDictionary;

struct TPDFGraphicsState {
  double CurrentX = 110, CurrentY = 700;  // device space
  std::uint32_t FillColor = 0;            // red in the low byte
  std::string FillPostScriptColor;
  std::uint32_t StrokeColor = 0;
  std::string StrokePostScriptColor;
  // "DeviceGray", "DeviceRGB", "DeviceCMYK", or "Separation", "DeviceN", "Lab" followed by the
  // position of the space in the renderer's list of that kind.
  std::string FillColorSpace = "DeviceGray";
  std::string StrokeColorSpace = "DeviceGray";
  // In a Pattern space ("Pattern", or "Pattern:" and the space of an uncoloured pattern's
  // colour): the pattern's resource name, as scn gave it.
  std::string FillPattern, StrokePattern;
  double LineWidth = 1.0;  // user units
  std::int32_t LineCap = 0, LineJoin = 0;
  double MiterLimit = 10.0;
  TPDFMatrix Matrix = kIdentityMatrix;
  TPDFMatrix TextMatrix = kIdentityMatrix, TextLineMatrix = kIdentityMatrix;
  double HorizontalScaling = 100;  // percent
  double FontSize = 12;
  // A resource name ("/F1") or a reference text ("12 0 R").
  std::string Font;
  double Leading = 0;
  double CharSpacing = 0, WordSpacing = 0;
  double Rise = 0;
  std::int32_t RenderMode = 0;
  double StrokeAlpha = 1.0, FillAlpha = 1.0;
  // The soft mask a graphics state set (its dictionary; nullptr: none) and the matrix current
  // when it was set, which its drawing is placed by.
  const TPDFDictionary* SoftMask = nullptr;
  TPDFMatrix SoftMaskMatrix = kIdentityMatrix;
  std::uint8_t BlendMode = 0;  // TPDFPintoro::TBlendMode
  std::uint32_t ClipState = 0;
  double DashPhase = 0;
  std::vector<double> DashArray;
};

}  // namespace orvane::pdf
