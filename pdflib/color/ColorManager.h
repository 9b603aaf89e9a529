#pragma once
// Turning PDF colours (CMYK, CIE L*a*b*, RGB in 0..1) into 24-bit screen colour values. The
// renderer, every image decoder and every JPEG image own or share one manager.
#include <cstdint>

namespace orvane::pdf {

// A screen colour: red in the low byte, then green, then blue; the top byte 0.
using TPDFColorValue = std::uint32_t;

class TPDFColorManager {
 public:
  virtual ~TPDFColorManager() = default;
  // c, m, y, k in 0..1 to r, g, b (not clamped).
  virtual void CMYKToRGB(double c, double m, double y, double k, double& r, double& g, double& b) = 0;
  // r, g, b (clamped to 0..1 here) to a colour value.
  virtual TPDFColorValue RGBToColor(double r, double g, double b) = 0;
  // L*, a*, b* to r, g, b in 0..1.
  virtual void LabToRGB(double l, double a, double b, double& red, double& green, double& blue) = 0;
};

class TPDFSimpleColorManager : public TPDFColorManager {
 public:
  void CMYKToRGB(double c, double m, double y, double k, double& r, double& g, double& b) override;
  TPDFColorValue RGBToColor(double r, double g, double b) override;
  void LabToRGB(double l, double a, double b, double& red, double& green, double& blue) override;

  // The D65 white point that LabToRGB uses until SetWhitePoint changes it.
  static constexpr double kDefaultXw = 0.9505, kDefaultYw = 1.0, kDefaultZw = 1.089;

  double Xw = kDefaultXw, Yw = kDefaultYw, Zw = kDefaultZw;
  double AMin = -128, AMax = 127, BMin = -128, BMax = 127;
  // Set: CMYKToRGB uses the measured polynomial; clear: the naive 1 - min(1, k + c(1 - k)).
  bool Polynomial = true;
};

// Accepts (Xw, 1, Zw) with Xw, Zw > 0 and answers true; anything else restores the default
// white point and answers false.
bool SetWhitePoint(TPDFSimpleColorManager& manager, double xw, double yw, double zw);
void SetLabRanges(TPDFSimpleColorManager& manager, double aMin, double aMax, double bMin, double bMax);

// One colour component 0..1 as a byte, clamped; NaN gives 0. Halves round to even.
std::uint8_t ColorComponentByte(double v);
// Packs three components 0..1 into a colour value, each clamped through ColorComponentByte.
TPDFColorValue PackRGB(double r, double g, double b);

}  // namespace orvane::pdf
