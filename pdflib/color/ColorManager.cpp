#include "pdflib/color/ColorManager.h"

#include <algorithm>
#include <cmath>

namespace orvane::pdf {

void TPDFSimpleColorManager::CMYKToRGB(double c, double m, double y, double k, double& r, double& g, double& b) {
  // The naive path: with c = 0.5 and k = 0.5, r = 1 - min(1, 0.5 + 0.25) = 0.25.
  if (!Polynomial) {
    r = 1 - std::min(1.0, k + c * (1 - k));
    g = 1 - std::min(1.0, k + m * (1 - k));
    b = 1 - std::min(1.0, k + y * (1 - k));
    return;
  }
  // A fit of measured press output: pure K is a warm dark grey, not black.
  const long double C = c, M = m, Y = y, K = k;
  // Evaluated in long double and narrowed only at the end; with only K = 1, red comes to 1 -
  // 0.8627 = 0.1373.
  r = static_cast<double>(1 - 1.0000L * C - 0.8627L * K - 0.0745L * M + 0.8627L * C * K + 0.2549L * C * M +
                          0.0784L * K * M - 0.0275L * K * Y + 0.0039L * M * Y - 0.2588L * C * K * M +
                          0.0275L * C * K * Y + 0.0275L * C * M * Y + 0.0157L * K * M * Y -
                          0.0471L * C * K * M * Y);
  g = static_cast<double>(1 - 0.3216L * C - 0.8784L * K - M - 0.0510L * Y + 0.2588L * C * K + 0.5138L * C * M +
                          0.0236L * C * Y + 0.8784L * K * M + 0.0314L * K * Y + 0.1608L * M * Y -
                          0.4510L * C * K * M + 0.0117L * C * K * Y - 0.1137L * C * M * Y -
                          0.1412L * K * M * Y + 0.0784L * C * K * M * Y);
  b = static_cast<double>(1 - 0.0627L * C - 0.8745L * K - 0.4510L * M - Y + 0.0784L * C * K + 0.0862L * C * M +
                          0.5176L * C * Y + 0.3255L * K * M + 0.8745L * K * Y + 0.4510L * M * Y -
                          0.0941L * C * K * M - 0.5333L * C * K * Y - 0.3176L * C * M * Y -
                          0.3255L * K * M * Y + 0.3255L * C * K * M * Y);
}

std::uint8_t ColorComponentByte(double v) {
  // Any value not above 0, including -0.0, gives 0 before scaling.
  if (!(v > 0)) return 0;  // NaN too
  if (v >= 1) return 255;
  // Example: 0.5 scales to 127.5, which nearbyint rounds to 128 under the default rounding mode.
  return static_cast<std::uint8_t>(std::nearbyint(v * 255));
}

TPDFColorValue PackRGB(double r, double g, double b) {
  // Blue is widened to TPDFColorValue before its 16-bit shift, so its byte lands in bits 16..23.
  return ColorComponentByte(r) | ColorComponentByte(g) << 8 | static_cast<TPDFColorValue>(ColorComponentByte(b)) << 16;
}

TPDFColorValue TPDFSimpleColorManager::RGBToColor(double r, double g, double b) { return PackRGB(r, g, b); }

void TPDFSimpleColorManager::LabToRGB(double l, double a, double b, double& red, double& green, double& blue) {
  // Written so that NaN falls to the lower end instead of passing through.
  const auto clampTo = [](double v, double lo, double hi) { return v > hi ? hi : (v >= lo ? v : lo); };
  // a* and b* are clamped to the ranges SetLabRanges last stored, not a fixed -128..127.
  l = clampTo(l, 0, 100);
  a = clampTo(a, AMin, AMax);
  b = clampTo(b, BMin, BMax);
  const double fy = (l + 16) / 116, fx = fy + a / 500, fz = fy - b / 200;
  // The CIE L*a*b* inverse of f: a cube above 6/29, the linear segment below it.
  const auto g = [](double t) { return t >= 6.0 / 29 ? t * t * t : (t - 4.0 / 29) * 108.0 / 841; };
  const double X = Xw * g(fx), Y = Yw * g(fy), Z = Zw * g(fz);
  // Example: L* = 100 with a* = b* = 0 gives the default white point, and each linear value comes
  // out close to 1, so white.
  const double lin[3] = {2.0416 * X - 0.5650 * Y - 0.3447 * Z, -0.9692 * X + 1.8760 * Y + 0.0416 * Z,
                         0.0134 * X - 0.1184 * Y + 1.0152 * Z};
  double out[3];
  for (int i = 0; i < 3; ++i) {
    const double v = lin[i];
    // The standard sRGB transfer curve; negative linear values stay negative here and are clamped
    // to 0 below.
    const double s = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    out[i] = clampTo(s, 0, 1);
  }
  red = out[0];
  green = out[1];
  blue = out[2];
}

bool SetWhitePoint(TPDFSimpleColorManager& manager, double xw, double yw, double zw) {
  // Y must be exactly 1, and infinite or NaN X or Z fail, since NaN also fails xw > 0.
  if (xw > 0 && yw == 1 && zw > 0 && std::isfinite(xw) && std::isfinite(zw)) {
    manager.Xw = xw;
    manager.Yw = 1;
    manager.Zw = zw;
    return true;
  }
  // A rejected point restores the defaults rather than keeping the previous white point.
  manager.Xw = TPDFSimpleColorManager::kDefaultXw;
  manager.Yw = TPDFSimpleColorManager::kDefaultYw;
  manager.Zw = TPDFSimpleColorManager::kDefaultZw;
  return false;
}

void SetLabRanges(TPDFSimpleColorManager& manager, double aMin, double aMax, double bMin, double bMax) {
  manager.AMin = aMin;
  manager.AMax = aMax;
  manager.BMin = bMin;
  manager.BMax = bMax;
}

}  // namespace orvane::pdf
