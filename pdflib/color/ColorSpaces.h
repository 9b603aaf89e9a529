#pragma once
// The PDF colour-space families that need more than a device conversion: Lab, Separation and
// DeviceN. Each holds its parameters and turns its components into screen colours, caching
// the results.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "pdflib/color/ColorManager.h"
#include "pdflib/color/PDFFunction.h"

namespace orvane::pdf {

class TPDFObject;
class TPDFArray;

// Resolves an indirect reference of a document; answers the object or nullptr.
using TPDFResolveEvent = std::function<TPDFObject*(TPDFObject* reference)>;

// The text a colour gets in PostScript output when it has no conversion.
inline constexpr const char* kNoPostScriptColor = "0.5 setgray";

class TPDFLabColorSpace {
 public:
  // [/Lab << /WhitePoint [...] /Range [...] >>]; answers false when there is no dictionary.
  bool LoadFromArray(TPDFArray* array);
  // A sample of 0..maximum mapped onto the a* (b*) range.
  double DecodeA(double sample, double maximum) const;
  double DecodeB(double sample, double maximum) const;

  double WhitePoint[3] = {0, 0, 0};
  double Range[4] = {0, 0, 0, 0};  // a* min, a* max, b* min, b* max
  TPDFResolveEvent OnResolveObject;
};

// L*, a*, b* of space as a colour value. A TPDFSimpleColorManager first gets the default white
// point and the space's ranges, and keeps them.
TPDFColorValue LabToColor(const TPDFLabColorSpace& space, double l, double a, double b, TPDFColorManager& manager);

class TPDFSeparationColorSpace {
 public:
  // manager is not owned and must outlive the space.
  explicit TPDFSeparationColorSpace(TPDFColorManager* manager) : manager_(manager) {}
  // [/Separation name alternate tintTransform].
  void LoadFromArray(TPDFArray* array, const std::string& resourceName);
  // Sets Color and PostScriptColor for tint. Throws what the tint transform throws.
  void ConvertTint(double tint);

  std::string AlternateSpace;
  std::unique_ptr<TPDFLabColorSpace> LabSpace;
  std::string ColorantName;
  std::unique_ptr<TPDFFunction> TintTransform;
  std::string ResourceName;
  TPDFColorValue Color = 0;
  std::string PostScriptColor = kNoPostScriptColor;
  TPDFResolveEvent OnResolveObject;
  // The cache starts again once it holds this many tints: image samples of 16 bits would
  // otherwise keep 65,536 entries for every space.
  static constexpr std::size_t kCacheBound = 4096;

 private:
  struct Cached {
    TPDFColorValue color;
    std::string postScript;
  };
  TPDFColorManager* manager_;
  std::unordered_map<double, Cached> cache_;
};

class TPDFDeviceNColorSpace {
 public:
  explicit TPDFDeviceNColorSpace(TPDFColorManager* manager) : manager_(manager) {}
  // [/DeviceN [names] alternate tintTransform attributes?].
  void LoadFromArray(TPDFArray* array, const std::string& resourceName);
  // Sets Color and PostScriptColor for one tint per colorant. Tints that agree to three
  // decimals share a cached colour. Throws what the tint transform throws.
  void ConvertTints(const std::vector<double>& tints);

  std::string AlternateSpace;
  std::unique_ptr<TPDFLabColorSpace> LabSpace;
  std::string ColorantList;  // "[" + names joined by "," + "]"
  std::unique_ptr<TPDFFunction> TintTransform;
  std::string ResourceName;
  TPDFColorValue Color = 0;
  std::string PostScriptColor = kNoPostScriptColor;
  std::int32_t ColorantCount = 0;
  TPDFResolveEvent OnResolveObject;
  static constexpr std::size_t kCacheBound = 1000;

 private:
  struct Cached {
    TPDFColorValue color;
    std::string postScript;
  };
  TPDFColorManager* manager_;
  std::unordered_map<std::string, Cached> cache_;
};

}  // namespace orvane::pdf
