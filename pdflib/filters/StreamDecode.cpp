// TPDFStream::Decode: a stream's data through its /Filter chain.
#include <limits>
#include <vector>

#include "pdflib/filters/Ascii85.h"
#include "pdflib/filters/Flate.h"
#include "pdflib/filters/PDFLZWDecompressor.h"
#include "pdflib/objects/PDFStructure.h"

namespace orvane::pdf {
namespace {

std::int32_t ToInt32(std::int64_t value) {
  if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

TPDFFlateParms ReadParms(const TPDFDictionary* dict) {
  TPDFFlateParms parms;
  parms.Colors = ToInt32(dict->GetInteger("Colors", 1));
  parms.BitsPerComponent = ToInt32(dict->GetInteger("BitsPerComponent", 8));
  parms.Columns = ToInt32(dict->GetInteger("Columns", 1));
  parms.Predictor = ToInt32(dict->GetInteger("Predictor", 1));
  return parms;
}

}  // namespace

std::string TPDFStream::Decode(std::size_t maxOutput) const {
  std::vector<std::string_view> filters;
  TPDFObject* filter = dict_->GetValue("Filter", true);
  if (auto* name = PDFCast<TPDFName>(filter)) {
    filters.push_back(name->NameValue);
  } else if (auto* array = PDFCast<TPDFArray>(filter)) {
    for (int i = 0; i < array->GetCount(); ++i)
      if (auto* element = PDFCast<TPDFName>(array->GetItem(i))) filters.push_back(element->NameValue);
  }
  if (filters.empty()) return RawData;

  std::vector<const TPDFDictionary*> parms(filters.size(), nullptr);
  TPDFObject* parmsObject =
      dict_->IndexOfKey("DecodeParms") >= 0 ? dict_->GetValue("DecodeParms", true) : dict_->GetValue("DP", true);
  if (auto* single = PDFCast<TPDFDictionary>(parmsObject)) {
    parms[0] = single;
  } else if (auto* list = PDFCast<TPDFArray>(parmsObject)) {
    for (int i = 0; i < list->GetCount() && static_cast<std::size_t>(i) < parms.size(); ++i)
      parms[static_cast<std::size_t>(i)] = PDFCast<TPDFDictionary>(list->GetItem(i));
  }

  std::string data = RawData;
  for (std::size_t i = 0; i < filters.size(); ++i) {
    const std::string_view f = filters[i];
    const TPDFDictionary* p = parms[i];
    if (f == "FlateDecode" || f == "Fl") {
      TPDFFlateParms values;
      if (p) values = ReadParms(p);
      data = values.Predictor < 2 ? InflateString(data, maxOutput) : InflateWithPredictor(data, values, maxOutput);
    } else if (f == "ASCII85Decode" || f == "A85") {
      data = Ascii85DecodeString(data);
      if (data.size() > maxOutput) data.clear();
    } else if (f == "LZWDecode") {
      TPDFLZWDecompressor lzw;
      lzw.EarlyChange = true;
      TPDFLZWParms values;
      if (p) {
        if (auto* early = PDFCast<TPDFNumeric>(p->GetValue("EarlyChange", true)); early && early->GetValue() != 1)
          lzw.EarlyChange = false;
        values = ReadParms(p);
      }
      data = lzw.DecodeWithParms(data, values, maxOutput);
    }
    // Other filters (the image codecs among them) are left to their callers: the data passes.
  }
  return data;
}

}  // namespace orvane::pdf
