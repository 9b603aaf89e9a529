#include "app/pdf/PagePicture.h"

#include <QByteArray>
#include <QImageReader>

#include <cstdint>

#include "pdflib/codecs/dct/PDFJPEGImage.h"

namespace orvane {
namespace {

// Qt's readers refuse a picture of more than their allocation limit (in MiB, none when 0),
// counted at four bytes a pixel whatever the format; a gray row is counted here at its padded
// length, so that only pictures Qt reads are decoded here.
bool WithinReaderLimit(const pdf::TJPEGWordsHeader& header) {
  const int limit = QImageReader::allocationLimit();
  if (limit <= 0) return true;
  const std::uint64_t width = static_cast<std::uint64_t>(header.Width);
  const std::uint64_t rowPixels = header.Grayscale ? (width + 3) / 4 * 4 : width;
  return rowPixels * static_cast<std::uint64_t>(header.Height) * 4 <= static_cast<std::uint64_t>(limit) << 20;
}

}  // namespace

QImage DecodePagePicture(std::string_view jpeg) {
  QImage picture;
  const pdf::TJPEGWordsResult result =
      pdf::DecodeXRGBWords(jpeg, [&picture](const pdf::TJPEGWordsHeader& header) -> pdf::TJPEGWordsTarget {
        if (header.Metadata || !WithinReaderLimit(header)) return {};
        picture = QImage(header.Width, header.Height, header.Grayscale ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
        if (picture.isNull()) return {};
        return {picture.bits(), static_cast<std::size_t>(picture.bytesPerLine())};
      });
  switch (result) {
    case pdf::TJPEGWordsResult::Decoded:
      return picture;
    case pdf::TJPEGWordsResult::Failed:
      return QImage();
    case pdf::TJPEGWordsResult::Declined:
      break;
  }
  return QImage::fromData(QByteArray::fromRawData(jpeg.data(), static_cast<qsizetype>(jpeg.size())), "JPEG");
}

}  // namespace orvane
