// TPDFStream::Decode: a stream's data through its /Filter chain.
#include <limits>
#include <vector>

#include "pdflib/filters/Ascii85.h"
#include "pdflib/filters/FilterChain.h"
#include "pdflib/filters/Flate.h"
#include "pdflib/filters/PDFLZWDecompressor.h"
#include "pdflib/objects/PDFStructure.h"

namespace orvane::pdf {
namespace {

// Values outside the 32-bit range saturate rather than wrap: 5,000,000,000 becomes 2147483647 and
// -5,000,000,000 becomes -2147483648.
std::int32_t ToInt32(std::int64_t value) {
  if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

// Missing keys keep the defaults 1 colour, 8 bits, 1 column and predictor 1; the decoder fields
// stay empty.
TPDFFlateParms ReadParms(const TPDFDictionary* dict) {
  TPDFFlateParms parms;
  parms.Colors = ToInt32(dict->GetInteger("Colors", 1));
  parms.BitsPerComponent = ToInt32(dict->GetInteger("BitsPerComponent", 8));
  parms.Columns = ToInt32(dict->GetInteger("Columns", 1));
  parms.Predictor = ToInt32(dict->GetInteger("Predictor", 1));
  return parms;
}

bool IsFlate(std::string_view name) { return name == "FlateDecode" || name == "Fl"; }

}  // namespace

// Array elements that are not names are dropped, so a step's index can differ from its place in
// the /Filter array. A single parameter dictionary goes to the first step only; an array pairs
// entries with steps by position, and a non-dictionary entry leaves that step without parameters.
std::vector<TPDFFilterStep> FilterChain(const TPDFDictionary* dict) {
  std::vector<TPDFFilterStep> steps;
  TPDFObject* filter = dict->GetValue("Filter", true);
  if (auto* name = PDFCast<TPDFName>(filter)) {
    steps.push_back({name->NameValue});
  } else if (auto* array = PDFCast<TPDFArray>(filter)) {
    for (int i = 0; i < array->GetCount(); ++i)
      if (auto* element = PDFCast<TPDFName>(array->GetItem(i))) steps.push_back({element->NameValue});
  }
  if (steps.empty()) return steps;
  // Once the DecodeParms key exists, DP is never consulted, even if DecodeParms holds neither a
  // dictionary nor an array.
  TPDFObject* parmsObject =
      dict->IndexOfKey("DecodeParms") >= 0 ? dict->GetValue("DecodeParms", true) : dict->GetValue("DP", true);
  if (auto* single = PDFCast<TPDFDictionary>(parmsObject)) {
    steps[0].Parms = single;
  } else if (auto* list = PDFCast<TPDFArray>(parmsObject)) {
    for (int i = 0; i < list->GetCount() && static_cast<std::size_t>(i) < steps.size(); ++i)
      steps[static_cast<std::size_t>(i)].Parms = PDFCast<TPDFDictionary>(list->GetItem(i));
  }
  return steps;
}

TPDFStepKind StepKindOf(const TPDFFilterStep& step) {
  const std::int32_t predictor = step.Parms ? ReadParms(step.Parms).Predictor : 1;
  // Any predictor under 2, including 0 or negatives, means plain inflating that can run piecewise;
  // every other value forces a whole-input decode.
  if (IsFlate(step.Name)) return predictor < 2 ? TPDFStepKind::kFlatePieces : TPDFStepKind::kWhole;
  // LZW undoes TIFF predictor 2 only.
  if (step.Name == "LZWDecode") return predictor == 2 ? TPDFStepKind::kWhole : TPDFStepKind::kLZWPieces;
  if (step.Name == "ASCII85Decode" || step.Name == "A85") return TPDFStepKind::kWhole;
  return TPDFStepKind::kPass;
}

bool LZWEarlyChange(const TPDFFilterStep& step) {
  auto* early = step.Parms ? PDFCast<TPDFNumeric>(step.Parms->GetValue("EarlyChange", true)) : nullptr;
  // A missing or non-numeric EarlyChange counts as 1; any other number, such as 0 or 2, turns
  // early change off.
  return !early || early->GetValue() == 1;
}

std::string DecodeFilterStep(const TPDFFilterStep& step, std::string_view data, std::size_t maxOutput) {
  const TPDFDictionary* p = step.Parms;
  if (IsFlate(step.Name)) {
    TPDFFlateParms values;
    if (p) values = ReadParms(p);
    return values.Predictor < 2 ? InflateString(data, maxOutput) : InflateWithPredictor(data, values, maxOutput);
  }
  if (step.Name == "ASCII85Decode" || step.Name == "A85") {
    std::string decoded = Ascii85DecodeString(data);
    // Output past the bound is discarded entirely, not cut, so the caller sees the empty result.
    if (decoded.size() > maxOutput) decoded.clear();
    return decoded;
  }
  if (step.Name == "LZWDecode") {
    TPDFLZWDecompressor lzw;
    lzw.EarlyChange = LZWEarlyChange(step);
    TPDFLZWParms values;
    if (p) values = ReadParms(p);
    return lzw.DecodeWithParms(data, values, maxOutput);
  }
  // Other filters (the image codecs among them) are left to their callers: the data passes.
  return std::string(data);
}

// Each step is bounded by maxOutput on its own. Steps of kind kPass are skipped, so an
// unrecognised filter hands its input unchanged to the next step.
std::string TPDFStream::Decode(std::size_t maxOutput) const {
  const std::vector<TPDFFilterStep> steps = FilterChain(dict_);
  if (steps.empty()) return RawData;
  std::string data = RawData;
  for (const TPDFFilterStep& step : steps)
    if (StepKindOf(step) != TPDFStepKind::kPass) data = DecodeFilterStep(step, data, maxOutput);
  return data;
}

}  // namespace orvane::pdf
