#pragma once
// A page picture of the document worker's picture cache, a JPEG file, decoded into the image
// the PDF window shows.
#include <QImage>

#include <string_view>

namespace orvane {

// The picture Qt's JPEG reader gives for jpeg, pixel for pixel: colour as Format_RGB32, gray
// as Format_Grayscale8, a null image for data libjpeg gives up on. The pictures the libraries
// draw are decoded here by libjpeg without Qt's image plug-ins; CMYK pictures, pictures with
// metadata (comments, Exif, ICC profiles, a physical density) and pictures beyond Qt's
// allocation limit are left to Qt's reader.
QImage DecodePagePicture(std::string_view jpeg);

}  // namespace orvane
