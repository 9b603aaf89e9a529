/*
 * Runs the JBIG2 stream decoder over the data and copies the page bitmap out. In packed mode rows
 * are copied straight from the bitmap; otherwise each row is unpacked to one byte per pixel into a
 * single TJBIG2PageRows block. Width and Height are set from the page before either copy. GetRow
 * reads Rows only.
 */
#include "pdflib/codecs/jbig2/ODRJBIG2Decoder.h"

#include <cstring>

#include "pdflib/codecs/jbig2/JBIG2StreamDecoder.h"

namespace orvane::pdf {

void TJBIG2PageRows::Reset(std::size_t width, std::size_t height) {
  // Not zeroed: every byte is written by the decoder before it is read.
  pixels_.reset(width * height > 0 ? new std::uint8_t[width * height] : nullptr);
  width_ = width;
  height_ = height;
}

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
  if (Packed) {
    // Width 10 gives 2 bytes per row. Exactly that many bytes are copied from each bitmap row.
    const std::size_t rowBytes = (static_cast<std::size_t>(Width) + 7) / 8;
    PackedRows.resize(rowBytes * static_cast<std::size_t>(Height));
    for (int y = 0; y < Height; ++y)
      std::memcpy(PackedRows.data() + rowBytes * static_cast<std::size_t>(y), page->Row(y), rowBytes);
    return true;
  }
  Rows.Reset(static_cast<std::size_t>(Width), static_cast<std::size_t>(Height));
  for (int y = 0; y < Height; ++y) page->UnpackRow(y, Rows.Row(static_cast<std::size_t>(y)));
  return true;
}

bool TODRJBIG2Decoder::GetRow(int y, std::vector<std::uint8_t>& row) const {
  if (y < 0 || y >= Height) {
    row.assign(static_cast<std::size_t>(Width), 0);
    return false;
  }
  const std::span<const std::uint8_t> pixels = Rows[static_cast<std::size_t>(y)];
  row.assign(pixels.begin(), pixels.end());
  return true;
}

}  // namespace orvane::pdf
