#include "pdflib/codecs/jbig2/ODRJBIG2Decoder.h"

#include "pdflib/codecs/jbig2/JBIG2StreamDecoder.h"

namespace orvane::pdf {

bool TODRJBIG2Decoder::Decode(std::string_view data, std::string_view globals) {
  if (data.empty()) return false;
  TJBIG2StreamDecoder decoder;
  if (!globals.empty()) decoder.SetGlobalData(globals);
  decoder.DecodeStream(data);
  if (decoder.PageCount() < 1) return false;
  const TJBIG2Bitmap* page = decoder.PageBitmap();
  if (!page || page->Width() < 1 || page->Height() < 1) return false;
  Width = page->Width();
  Height = page->Height();
  Rows.clear();
  Rows.reserve(static_cast<std::size_t>(Height));
  for (int y = 0; y < Height; ++y) {
    Rows.emplace_back(static_cast<std::size_t>(Width));
    page->UnpackRow(y, Rows.back().data());
  }
  return true;
}

bool TODRJBIG2Decoder::GetRow(int y, std::vector<std::uint8_t>& row) const {
  if (y < 0 || y >= Height) {
    row.assign(static_cast<std::size_t>(Width), 0);
    return false;
  }
  row = Rows[static_cast<std::size_t>(y)];
  return true;
}

}  // namespace orvane::pdf
