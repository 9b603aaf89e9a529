// libFuzzer target: PDF object text to functions and to the Separation, DeviceN and Lab colour
// spaces. The text before the first "stream\n" is the object; what follows is the stream data
// of function objects. References resolve to the pool's objects by number, so cycles happen.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pdflib/color/ColorSpaces.h"
#include "pdflib/color/PDFFunction.h"
#include "pdflib/objects/PDFStructure.h"

using namespace orvane::pdf;

namespace {

void Evaluate(TPDFFunction& f, double x) {
  TPDFDoubleArray in(static_cast<std::size_t>(std::max(f.M, 1)), x), out;
  try {
    f.Evaluate(in, out);
  } catch (const EPDFArithmeticError&) {
    return;
  }
  if (out.size() > 1'000'000) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t split = text.find("stream\n");
  const std::string_view objectText = text.substr(0, split);
  const std::string streamData(split == std::string_view::npos ? std::string_view() : text.substr(split + 7));

  TPDFStructure pool;
  pool.OnResolveRef = [&pool](TPDFIndRef*, std::int32_t number, std::int32_t, TPDFObject*& result) {
    const int count = pool.GetObjectCount();
    result = count > 0 && number >= 0 ? pool.GetObject(number % count) : nullptr;
  };
  TPDFObject* object = pool.StrToObject(objectText);
  if (auto* dict = PDFCast<TPDFDictionary>(object); dict && !streamData.empty())
    object = pool.NewStreamFromDict(streamData, dict);

  if (auto function = CreatePDFFunction(object)) {
    for (double x : {0.0, 0.25, 0.5, 1.0, -1.0, 1e300, double(NAN)}) Evaluate(*function, x);
  }
  if (auto* array = PDFCast<TPDFArray>(object)) {
    TPDFSimpleColorManager manager;
    TPDFSeparationColorSpace separation(&manager);
    separation.LoadFromArray(array, "CS0");
    TPDFDeviceNColorSpace deviceN(&manager);
    deviceN.LoadFromArray(array, "CS1");
    TPDFLabColorSpace lab;
    lab.LoadFromArray(array);
    LabToColor(lab, 50, 20, -20, manager);
    try {
      for (double t : {0.0, 0.5, 1.0, double(NAN)}) separation.ConvertTint(t);
      if (deviceN.ColorantCount < 64) deviceN.ConvertTints(std::vector<double>(deviceN.ColorantCount, 0.5));
    } catch (const EPDFArithmeticError&) {
    }
    if (separation.Color > 0xFFFFFF || deviceN.Color > 0xFFFFFF) std::abort();
  }
  return 0;
}
