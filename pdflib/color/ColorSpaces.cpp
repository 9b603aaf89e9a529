/*
 * Reads Lab, Separation and DeviceN colour space arrays from PDF objects and turns tints into a
 * screen colour plus a PostScript setrgbcolor string. LoadFromArray resolves each entry, through
 * OnResolveObject when set, and stores the alternate space name, an optional Lab space and the
 * tint transform. ConvertTint and ConvertTints then evaluate the transform, convert its outputs
 * with manager_ through AlternateToColor, and cache the pair per tint input. LabToColor writes its
 * white point and ranges into a simple manager, so a manager shared between spaces carries the
 * settings of the last call.
 */
#include "pdflib/color/ColorSpaces.h"

#include <algorithm>
#include <cmath>

#include "pdflib/base/NumberText.h"
#include "pdflib/objects/PDFObject.h"

namespace orvane::pdf {

namespace {

// Only indirect references are resolved, through the event when given, else by the reference
// itself; any other object comes back unchanged.
TPDFObject* Resolve(TPDFObject* object, const TPDFResolveEvent& event) {
  auto* ref = PDFCast<TPDFIndRef>(object);
  if (!ref) return object;
  return event ? event(ref) : ref->Resolve();
}

// Each byte is divided by 255 and printed through PDFFloatToStr(4, ...) as red, green, blue
// operands.
std::string PostScriptOf(TPDFColorValue color) {
  return PDFFloatToStr(4, (color & 0xFF) / 255.0) + " " + PDFFloatToStr(4, (color >> 8 & 0xFF) / 255.0) + " " +
         PDFFloatToStr(4, (color >> 16 & 0xFF) / 255.0) + " setrgbcolor";
}

// What Separation and DeviceN share: the alternate space named by element 2 and the tint
// transform of element 3.
void LoadAlternateAndTransform(TPDFArray* array, const TPDFResolveEvent& event, std::string& alternate,
                               std::unique_ptr<TPDFLabColorSpace>& lab, std::unique_ptr<TPDFFunction>& transform) {
  // All three outputs are cleared first, so a reload with a missing or broken array leaves no
  // earlier transform behind.
  alternate.clear();
  lab.reset();
  transform.reset();
  if (!array) return;
  TPDFObject* alt = Resolve(array->GetItem(2), event);
  if (auto* name = PDFCast<TPDFName>(alt)) {
    alternate = name->NameValue;
  } else if (auto* altArray = PDFCast<TPDFArray>(alt)) {
    if (auto* first = PDFCast<TPDFName>(Resolve(altArray->GetItem(0), event))) alternate = first->NameValue;
    // An ICCBased alternate is replaced by the profile's Alternate name or, failing that, by its
    // N; for N other than 1, 3 or 4 it stays "ICCBased", which IsRGBFamily treats as RGB.
    if (alternate == "ICCBased" && altArray->GetCount() > 1) {
      if (auto* profile = PDFCast<TPDFStream>(Resolve(altArray->GetItem(1), event))) {
        TPDFDictionary* dict = profile->GetDictionary();
        if (auto* altName = PDFCast<TPDFName>(Resolve(dict->GetValue("Alternate", false), event))) {
          alternate = altName->NameValue;
        } else {
          auto* n = PDFCast<TPDFNumeric>(Resolve(dict->GetValue("N", false), event));
          const std::int64_t count = n ? n->GetIntValue() : 0;
          if (count == 1) alternate = "DeviceGray";
          if (count == 3) alternate = "DeviceRGB";
          if (count == 4) alternate = "DeviceCMYK";
        }
      }
    } else if (alternate == "Lab" && altArray->GetCount() > 1) {
      // The Lab space gets the same resolve event before loading, so its references resolve the
      // same way.
      lab = std::make_unique<TPDFLabColorSpace>();
      lab->OnResolveObject = event;
      lab->LoadFromArray(altArray);
    }
  }
  // When the array has fewer than four entries, transform stays empty and both converters then
  // give colour 0.
  if (array->GetCount() >= 4) transform = CreatePDFFunction(Resolve(array->GetItem(3), event));
}

bool IsRGBFamily(const std::string& name) { return name == "DeviceRGB" || name == "CalRGB" || name == "ICCBased"; }

// The tint transform's outputs in the alternate space as a screen colour; false when the
// combination has no conversion. Every channel is clamped to 0..255. Separation spaces take
// CMYK through the manager's polynomial, DeviceN spaces through the naive formula.
bool AlternateToColor(const TPDFDoubleArray& out, const std::string& alternate, TPDFColorManager& manager,
                      bool polynomialCMYK, TPDFColorValue& color) {
  // Output counts must match the alternate exactly; three outputs for DeviceCMYK, for example,
  // fall through to false.
  if (out.size() == 4 && alternate == "DeviceCMYK") {
    const double c = out[0], m = out[1], y = out[2], k = out[3];
    if (polynomialCMYK) {
      double r, g, b;
      manager.CMYKToRGB(c, m, y, k, r, g, b);
      color = manager.RGBToColor(r, g, b);
    } else {
      color = PackRGB(1 - std::min(1.0, k + (1 - k) * c), 1 - std::min(1.0, k + (1 - k) * m),
                      1 - std::min(1.0, k + (1 - k) * y));
    }
  } else if (out.size() == 3 && IsRGBFamily(alternate)) {
    color = PackRGB(out[0], out[1], out[2]);
  } else if (out.size() == 3 && alternate == "Lab") {
    double r, g, b;
    manager.LabToRGB(out[0], out[1], out[2], r, g, b);
    color = manager.RGBToColor(r, g, b);
  } else if (out.size() == 1 && alternate == "DeviceGray") {
    // 65793 is 1 + 256 + 65536, copying the gray byte into red, green and blue; 128 gives
    // 0x808080.
    color = ColorComponentByte(out[0]) * 65793u;
  } else {
    return false;
  }
  return true;
}

}  // namespace

// --- Lab ------------------------------------------------------------------------------------

bool TPDFLabColorSpace::LoadFromArray(TPDFArray* array) {
  // Returns false only when the parameter dictionary is missing; bad entries inside it still give
  // true.
  if (!array || array->GetCount() < 2) return false;
  auto* dict = PDFCast<TPDFDictionary>(Resolve(array->GetItem(1), OnResolveObject));
  if (!dict) return false;
  // Values are gathered in a local array and copied out only when every entry is numeric, so a
  // malformed list leaves the target as it was.
  const auto numbers = [this](TPDFObject* object, int count, double* out) {
    auto* list = PDFCast<TPDFArray>(Resolve(object, OnResolveObject));
    if (!list || list->GetCount() != count) return false;
    double values[4];
    for (int i = 0; i < count; ++i) {
      auto* n = PDFCast<TPDFNumeric>(Resolve(list->GetItem(i), OnResolveObject));
      if (!n) return false;
      values[i] = n->Number;
    }
    std::copy(values, values + count, out);
    return true;
  };
  numbers(dict->GetValue("WhitePoint", false), 3, WhitePoint);
  // Range is reset to -100..100 before reading, so a missing or malformed Range yields these
  // defaults, while WhitePoint keeps its previous value.
  const double defaults[4] = {-100, 100, -100, 100};
  std::copy(defaults, defaults + 4, Range);
  numbers(dict->GetValue("Range", false), 4, Range);
  return true;
}

// Maps a sample 0..maximum linearly onto Range[0]..Range[1]; with the default range, 128 of 255
// gives about 0.39.
double TPDFLabColorSpace::DecodeA(double sample, double maximum) const {
  return Range[0] + (Range[1] - Range[0]) * sample / maximum;
}

double TPDFLabColorSpace::DecodeB(double sample, double maximum) const {
  return Range[2] + (Range[3] - Range[2]) * sample / maximum;
}

TPDFColorValue LabToColor(const TPDFLabColorSpace& space, double l, double a, double b, TPDFColorManager& manager) {
  if (auto* simple = dynamic_cast<TPDFSimpleColorManager*>(&manager)) {
    SetWhitePoint(*simple, TPDFSimpleColorManager::kDefaultXw, TPDFSimpleColorManager::kDefaultYw,
                  TPDFSimpleColorManager::kDefaultZw);
    SetLabRanges(*simple, space.Range[0], space.Range[1], space.Range[2], space.Range[3]);
  }
  double r, g, bl;
  manager.LabToRGB(l, a, b, r, g, bl);
  return manager.RGBToColor(r, g, bl);
}

// --- Separation -----------------------------------------------------------------------------

void TPDFSeparationColorSpace::LoadFromArray(TPDFArray* array, const std::string& resourceName) {
  ResourceName = resourceName;
  ColorantName.clear();
  // The cache is tied to the previous transform and alternate, so it is emptied on every load.
  cache_.clear();
  if (array)
    if (auto* name = PDFCast<TPDFName>(Resolve(array->GetItem(1), OnResolveObject))) ColorantName = name->NameValue;
  LoadAlternateAndTransform(array, OnResolveObject, AlternateSpace, LabSpace, TintTransform);
}

void TPDFSeparationColorSpace::ConvertTint(double tint) {
  // The cache key is the exact double, so tints that differ only in the last bit are converted
  // separately.
  if (auto found = cache_.find(tint); found != cache_.end()) {
    Color = found->second.color;
    PostScriptColor = found->second.postScript;
    return;
  }
  // The colour-0 and no-PostScript result is also cached, so a failing tint is not evaluated
  // again.
  Color = 0;
  PostScriptColor = kNoPostScriptColor;
  // Converts only when a transform exists, its M equals 1 and a manager is set.
  if (TintTransform && TintTransform->M == 1 && manager_) {
    TPDFDoubleArray in{tint}, out;
    TintTransform->Evaluate(in, out);
    const bool converted = AlternateToColor(out, AlternateSpace, *manager_, true, Color);
    if (converted) {
      PostScriptColor = PostScriptOf(Color);
    } else {
      Color = 0;
    }
  }
  // The whole cache is dropped once it reaches kCacheBound, keeping its size bounded.
  if (cache_.size() >= kCacheBound) cache_.clear();
  cache_.emplace(tint, Cached{Color, PostScriptColor});
}

// --- DeviceN --------------------------------------------------------------------------------

void TPDFDeviceNColorSpace::LoadFromArray(TPDFArray* array, const std::string& resourceName) {
  ResourceName = resourceName;
  // Colorant names are kept as one string such as [Cyan,Magenta]; entries that are not names are
  // skipped but still counted in ColorantCount.
  ColorantList = "[]";
  ColorantCount = 0;
  cache_.clear();
  if (array) {
    if (auto* names = PDFCast<TPDFArray>(Resolve(array->GetItem(1), OnResolveObject))) {
      ColorantCount = names->GetCount();
      std::string list;
      for (int i = 0; i < names->GetCount(); ++i) {
        auto* name = PDFCast<TPDFName>(Resolve(names->GetItem(i), OnResolveObject));
        if (!name) continue;
        if (!list.empty()) list += ',';
        list += name->NameValue;
      }
      ColorantList = "[" + list + "]";
    }
  }
  LoadAlternateAndTransform(array, OnResolveObject, AlternateSpace, LabSpace, TintTransform);
}

void TPDFDeviceNColorSpace::ConvertTints(const std::vector<double>& tints) {
  std::string key;
  // Tints that print the same through PDFFloatToStr(3, ...) share one cache entry.
  for (double t : tints) key += PDFFloatToStr(3, t) + " ";
  if (auto found = cache_.find(key); found != cache_.end()) {
    Color = found->second.color;
    PostScriptColor = found->second.postScript;
    return;
  }
  Color = 0;
  PostScriptColor = kNoPostScriptColor;
  // Converts only when M equals the number of tints given and a manager is set.
  if (TintTransform && static_cast<std::size_t>(TintTransform->M) == tints.size() && manager_) {
    TPDFDoubleArray in(tints), out;
    TintTransform->Evaluate(in, out);
    // A DeviceGray alternate is converted as a Separation's gray rather than left black.
    const bool converted = AlternateToColor(out, AlternateSpace, *manager_, false, Color);
    if (converted) {
      PostScriptColor = PostScriptOf(Color);
    } else {
      Color = 0;
    }
  }
  // Unlike the Separation cache, this one is cleared only after its size exceeds kCacheBound.
  if (cache_.size() > kCacheBound) cache_.clear();
  cache_.emplace(std::move(key), Cached{Color, PostScriptColor});
}

}  // namespace orvane::pdf
