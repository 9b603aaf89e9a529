/*
 * Checks that DecodePagePicture turns JPEG bytes into the same QImage that Qt's own JPEG reader
 * gives: format, size, density, text keys, colour space and every row of pixels. The test pictures
 * are made here with libjpeg, one per entry of a table of codings, and others come from the
 * in-process PDF library rendering generated PDF pages at several qualities and resolutions.
 * Damaged and cut-short files, extra marker segments and changed JFIF densities must give the same
 * picture, or the same null, as Qt. Each test first calls PictureApp so that one QCoreApplication
 * exists before any picture is read. The last test runs in a child process with no plug-in folders
 * and compares the result with the PDF library's own JPEG decoder instead.
 */
#include "app/pdf/PagePicture.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QColorSpace>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <jpeglib.h>
#include <unistd.h>

#include "app/pdf/OndaraPdfLibrary.h"
#include "pdflib/base/ByteStream.h"
#include "pdflib/codecs/dct/PDFJPEGImage.h"
#include "pdflib/tests/page_documents.h"

using namespace orvane;

namespace {

// argc and argv are static because QCoreApplication keeps referring to them for its whole life,
// and a function-local static means later calls reuse the one application instead of making a
// second.
QCoreApplication& PictureApp() {
  static int argc = 1;
  static char name[] = "page_picture_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

// fromRawData does not copy, so jpeg must stay alive until fromData returns; the "JPEG" format
// makes Qt use its JPEG reader rather than guess the type.
QImage QtReads(const std::string& jpeg) {
  return QImage::fromData(QByteArray::fromRawData(jpeg.data(), static_cast<qsizetype>(jpeg.size())), "JPEG");
}

// How a test picture is coded.
struct Coding {
  const char* name;
  int width, height;
  J_COLOR_SPACE input;   // JCS_GRAYSCALE, JCS_RGB or JCS_CMYK samples
  J_COLOR_SPACE stored;  // the file's colour space
  int quality;
  int lumaH, lumaV;  // the first component's sampling factors
  bool progressive = false;
  bool arithmetic = false;
  int restartRows = 0;
  bool adobeInverted = false;  // CMYK stored inverted, as Adobe writes it
};

// Samples with edges, gradients and noise, so that the transform and the upsampling show in
// the decoded pixels.
unsigned char Sample(int x, int y, int c) {
  // The hash gives per-pixel noise of 0 to 47; the pattern adds 0 or 90 on a checkerboard of 5 by
  // 3 cells, plus a ramp of 0 to 119. The sum can reach 90 + 119 + 47 = 256, which the mask wraps
  // to 0.
  unsigned int h = static_cast<unsigned int>(x * 73856093) ^ static_cast<unsigned int>(y * 19349663) ^
                   static_cast<unsigned int>(c * 83492791);
  h ^= h >> 13;
  const int noise = static_cast<int>(h % 48);
  const int pattern = ((x / 5 + y / 3) % 2) * 90 + (x * 3 + y * 2 + c * 60) % 120;
  return static_cast<unsigned char>((pattern + noise) & 0xFF);
}

std::string Encode(const Coding& coding) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  // One sample per pixel for gray, four for CMYK, three otherwise.
  const int components = coding.input == JCS_GRAYSCALE ? 1 : coding.input == JCS_CMYK ? 4 : 3;
  info.image_width = static_cast<JDIMENSION>(coding.width);
  info.image_height = static_cast<JDIMENSION>(coding.height);
  info.input_components = components;
  info.in_color_space = coding.input;
  jpeg_set_defaults(&info);
  // jpeg_set_defaults picks the file's colour space from the input one, so this overrides it, for
  // example RGB kept as RGB without the YCbCr transform, or CMYK stored as YCCK. It also resets
  // the sampling factors, so the luma factors below must be set after it.
  jpeg_set_colorspace(&info, coding.stored);
  jpeg_set_quality(&info, coding.quality, TRUE);
  info.comp_info[0].h_samp_factor = coding.lumaH;
  info.comp_info[0].v_samp_factor = coding.lumaV;
  // This builds the scan script from the component count, so it must follow the colour space
  // setting.
  if (coding.progressive) jpeg_simple_progression(&info);
  info.arith_code = coding.arithmetic ? TRUE : FALSE;
  // With 1, a restart marker follows every row of MCUs.
  info.restart_in_rows = coding.restartRows;
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(static_cast<std::size_t>(coding.width * components));
  for (int y = 0; y < coding.height; ++y) {
    for (int x = 0; x < coding.width; ++x)
      for (int c = 0; c < components; ++c) {
        const unsigned char s = Sample(x, y, c);
        // Inverted CMYK is made by storing 255 minus each sample.
        row[static_cast<std::size_t>(x * components + c)] = coding.adobeInverted ? 255 - s : s;
      }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&info, &r, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string bytes(reinterpret_cast<const char*>(out), size);
  // jpeg_mem_dest allocates the buffer with malloc, so it is freed once copied into the string.
  std::free(out);
  return bytes;
}

// The JFIF header's density fields, set in place: unit (0 an aspect ratio, 1 per inch, 2 per
// centimetre) and both densities.
std::string WithDensity(std::string jpeg, int unit, int x, int y) {
  // The JFIF segment follows the start marker: marker and length fill bytes 2 to 5, the identifier
  // bytes 6 to 10, the version bytes 11 and 12, then the unit at 13 and the two big-endian
  // densities. For example, 300 is written as 0x01, 0x2C.
  EXPECT_EQ(jpeg.compare(6, 5, std::string("JFIF\0", 5)), 0);
  jpeg[13] = static_cast<char>(unit);
  jpeg[14] = static_cast<char>(x >> 8), jpeg[15] = static_cast<char>(x & 0xFF);
  jpeg[16] = static_cast<char>(y >> 8), jpeg[17] = static_cast<char>(y & 0xFF);
  return jpeg;
}

// A marker segment put right after the start of the image.
std::string WithSegment(const std::string& jpeg, int marker, const std::string& payload) {
  // The big-endian length counts its own two bytes and the payload, so "a comment" (9 bytes) gets
  // 0x00 0x0B. The segment goes in before the JFIF segment.
  std::string segment = {'\xFF', static_cast<char>(marker), static_cast<char>((payload.size() + 2) >> 8),
                         static_cast<char>((payload.size() + 2) & 0xFF)};
  return jpeg.substr(0, 2) + segment + payload + jpeg.substr(2);
}

// Everything of the two pictures a reader of the window's pictures can see.
void ExpectSamePicture(const QImage& ours, const QImage& qt, const std::string& name) {
  // When Qt gives null, nothing else is compared. Format and size are asserted because the row
  // comparison below reads both pictures with the width and depth of Qt's picture.
  ASSERT_EQ(ours.isNull(), qt.isNull()) << name;
  if (qt.isNull()) return;
  ASSERT_EQ(ours.format(), qt.format()) << name;
  ASSERT_EQ(ours.size(), qt.size()) << name;
  EXPECT_EQ(ours.dotsPerMeterX(), qt.dotsPerMeterX()) << name;
  EXPECT_EQ(ours.dotsPerMeterY(), qt.dotsPerMeterY()) << name;
  EXPECT_EQ(ours.textKeys(), qt.textKeys()) << name;
  EXPECT_EQ(ours.colorSpace(), qt.colorSpace()) << name;
  // Only the pixel bytes of a row are compared, not any padding at the end of a scanline.
  const std::size_t rowBytes = static_cast<std::size_t>(qt.width()) * static_cast<std::size_t>(qt.depth() / 8);
  int differing = 0;
  for (int y = 0; y < qt.height(); ++y)
    if (std::memcmp(ours.constScanLine(y), qt.constScanLine(y), rowBytes) != 0) ++differing;
  EXPECT_EQ(differing, 0) << name << ": rows differ";
}

const std::vector<Coding>& Codings() {
  // The luma sampling factors against chroma at 1 by 1 give the named subsampling: 2,2 is 4:2:0,
  // 2,1 is 4:2:2, and 4,1 is 4:1:1. Sizes such as 61 by 47 are not multiples of the MCU, so
  // partial blocks are covered. The trailing fields follow the struct's order: progressive,
  // arithmetic, restart rows, inverted.
  static const std::vector<Coding> codings = {
      {"colour 4:2:0 q80", 61, 47, JCS_RGB, JCS_YCbCr, 80, 2, 2},
      {"colour 4:2:0 q1", 61, 47, JCS_RGB, JCS_YCbCr, 1, 2, 2},
      {"colour 4:2:0 q49", 61, 47, JCS_RGB, JCS_YCbCr, 49, 2, 2},
      {"colour 4:2:0 q100", 61, 47, JCS_RGB, JCS_YCbCr, 100, 2, 2},
      {"colour 4:4:4 q75", 61, 47, JCS_RGB, JCS_YCbCr, 75, 1, 1},
      {"colour 4:2:2 q90", 61, 47, JCS_RGB, JCS_YCbCr, 90, 2, 1},
      {"colour 4:4:0 q90", 61, 47, JCS_RGB, JCS_YCbCr, 90, 1, 2},
      {"colour 4:1:1 q60", 61, 47, JCS_RGB, JCS_YCbCr, 60, 4, 1},
      {"colour 1x1", 1, 1, JCS_RGB, JCS_YCbCr, 80, 2, 2},
      {"colour 1x37", 1, 37, JCS_RGB, JCS_YCbCr, 80, 2, 2},
      {"colour 37x1", 37, 1, JCS_RGB, JCS_YCbCr, 80, 2, 2},
      {"colour 4999x3", 4999, 3, JCS_RGB, JCS_YCbCr, 80, 2, 2},
      {"colour 3x4999", 3, 4999, JCS_RGB, JCS_YCbCr, 80, 2, 2},
      {"colour progressive 4:2:0", 83, 29, JCS_RGB, JCS_YCbCr, 85, 2, 2, true},
      {"colour progressive 4:4:4", 83, 29, JCS_RGB, JCS_YCbCr, 85, 1, 1, true},
      {"colour arithmetic", 83, 29, JCS_RGB, JCS_YCbCr, 70, 2, 2, false, true},
      {"colour restarts", 83, 29, JCS_RGB, JCS_YCbCr, 70, 2, 2, false, false, 1},
      {"colour stored as RGB", 45, 33, JCS_RGB, JCS_RGB, 90, 1, 1},
      {"gray q75", 61, 47, JCS_GRAYSCALE, JCS_GRAYSCALE, 75, 1, 1},
      {"gray odd width", 301, 7, JCS_GRAYSCALE, JCS_GRAYSCALE, 30, 1, 1},
      {"gray 1x9", 1, 9, JCS_GRAYSCALE, JCS_GRAYSCALE, 95, 1, 1},
      {"gray progressive", 59, 41, JCS_GRAYSCALE, JCS_GRAYSCALE, 85, 1, 1, true},
      {"CMYK", 33, 17, JCS_CMYK, JCS_CMYK, 85, 1, 1},
      {"CMYK inverted", 33, 17, JCS_CMYK, JCS_CMYK, 85, 1, 1, false, false, 0, true},
      {"YCCK", 40, 9, JCS_CMYK, JCS_YCCK, 85, 2, 2},
  };
  return codings;
}

const Coding& Named(std::string_view name) {
  for (const Coding& coding : Codings())
    if (coding.name == name) return coding;
  // An unknown name throws, so a misspelt name fails the test instead of quietly using another
  // coding.
  throw std::invalid_argument(std::string(name));
}

// Whole files of every coding, as Qt's reader gives them.
TEST(PagePictureTest, EveryCodingDecodesAsQtsReaderDecodesIt) {
  PictureApp();
  for (const Coding& coding : Codings()) {
    const std::string jpeg = Encode(coding);
    ExpectSamePicture(DecodePagePicture(jpeg), QtReads(jpeg), coding.name);
  }
}

// The pictures the PDF library draws of real pages, at several qualities and resolutions.
TEST(PagePictureTest, TheLibrarysPagePicturesDecodeAsQtsReaderDecodesThem) {
  PictureApp();
  // The process id in the folder name keeps runs that happen at the same time apart.
  const auto folder = std::filesystem::temp_directory_path() / ("page_picture_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::vector<std::pair<std::string, std::string>> files = {
      {"numbered.pdf", pagedocs::MakeNumberedPages(2)}, {"type3.pdf", pagedocs::MakeType3Pages()}};
  int pictures = 0;
  for (const auto& [name, content] : files) {
    const std::string path = (folder / name).string();
    std::ofstream(path, std::ios::binary) << content;
    auto library = MakeInProcessPdfLibrary();
    ASSERT_EQ(library->LoadDocumentFile(path), 1) << name;
    for (const int quality : {1, 10, 50, 75, 80, 95, 100})
      for (const int dpi : {72, 150}) {
        // The quality is set again before each render, so each picture uses the quality named in
        // its label.
        library->SetJpegQualityLevel(quality);
        const std::string jpeg = library->RenderPageTo(dpi, 2, 1);
        ASSERT_FALSE(jpeg.empty()) << name << " " << quality;
        ExpectSamePicture(DecodePagePicture(jpeg), QtReads(jpeg),
                          name + " q" + std::to_string(quality) + " " + std::to_string(dpi) + " dpi");
        ++pictures;
      }
  }
  std::filesystem::remove_all(folder);
  // Two files, seven qualities and two resolutions make 28 pictures.
  EXPECT_EQ(pictures, 28);
}

// Files cut short, damaged or carrying more than pixels: the same picture, or null, as Qt's
// reader gives.
TEST(PagePictureTest, DamagedFilesAndMetadataGiveWhatQtsReaderGives) {
  PictureApp();
  const std::string colour = Encode(Named("colour 4:2:0 q80"));
  const std::string progressive = Encode(Named("colour progressive 4:2:0"));
  const std::string gray = Encode(Named("gray q75"));
  // Dropping the last two bytes removes the end marker, so the cases below can put bytes after the
  // scan and then end the file with their own end marker.
  const std::string body = colour.substr(0, colour.size() - 2);
  std::vector<std::pair<std::string, std::string>> cases = {
      {"empty", ""},
      {"two bytes", colour.substr(0, 2)},
      {"header only", colour.substr(0, 300)},
      {"cut in the scan", colour.substr(0, colour.size() / 2)},
      {"cut before the end marker", body},
      {"progressive cut in a scan", progressive.substr(0, progressive.size() * 2 / 3)},
      {"gray cut in the scan", gray.substr(0, gray.size() * 3 / 4)},
      {"not a JPEG file", "\x89PNG\r\n\x1a\n" + colour.substr(8)},
      {"damaged table after the scan", body + std::string("\xFF\xC4\x00\x03\xFF\xFF\xD9", 7)},
      {"second frame after the scan", body + std::string("\xFF\xC0\x00\x0B\x08\x00\x01\x00\x01\x01\x01\x11\x00\xFF\xD9", 15)},
      {"garbage before the end marker", body + std::string("\x12\x34\xFF\xD9", 4)},
      {"comment", WithSegment(colour, 0xFE, "a comment")},
      {"Exif", WithSegment(colour, 0xE1, std::string("Exif\0\0MM\0*\0\0\0\x08\0\0", 16))},
      {"density per inch", WithDensity(colour, 1, 300, 150)},
      {"density per centimetre", WithDensity(colour, 2, 118, 59)},
      {"aspect ratio", WithDensity(colour, 0, 2, 1)},
  };
  // Bytes changed inside the scan data and in the tables.
  for (int k = 0; k < 24; ++k) {
    std::string damaged = colour;
    // The positions run from 20 to the size minus 3, spread by steps of 7919 modulo the size minus
    // 22; k = 0 changes byte 20. The XOR value runs from 0x5A to 0x71 and is never zero, so every
    // chosen byte really changes.
    const std::size_t at = 20 + (static_cast<std::size_t>(k) * 7919) % (damaged.size() - 22);
    damaged[at] = static_cast<char>(damaged[at] ^ (0x5A + k));
    cases.push_back({"byte " + std::to_string(at) + " changed", damaged});
  }
  int nulls = 0;
  for (const auto& [name, jpeg] : cases) {
    const QImage qt = QtReads(jpeg);
    nulls += qt.isNull();
    ExpectSamePicture(DecodePagePicture(jpeg), qt, name);
  }
  // Both kinds are among the cases: pictures Qt gives up on and pictures it fills in.
  EXPECT_GE(nulls, 5);
  EXPECT_LE(nulls, static_cast<int>(cases.size()) - 10);
}

// Qt refuses pictures beyond its allocation limit; so does the window's decoder, and a
// picture within it is decoded all the same.
TEST(PagePictureTest, QtsAllocationLimitStillHolds) {
  PictureApp();
  const std::string colour = Encode({"colour", 200, 100, JCS_RGB, JCS_YCbCr, 80, 2, 2});
  // The limit is in MiB and is saved so it can be restored for the tests that follow. At 1 MiB,
  // 1024 by 257 pixels at four bytes need 1,052,672 bytes, just over 1,048,576.
  const int limit = QImageReader::allocationLimit();
  // 200 x 100 pixels at four bytes: 80,000 bytes, within 1 MiB.
  QImageReader::setAllocationLimit(1);
  ExpectSamePicture(DecodePagePicture(colour), QtReads(colour), "within the limit");
  EXPECT_FALSE(DecodePagePicture(colour).isNull());
  const std::string large = Encode({"colour", 1024, 257, JCS_RGB, JCS_YCbCr, 80, 2, 2});
  EXPECT_TRUE(QtReads(large).isNull());
  EXPECT_TRUE(DecodePagePicture(large).isNull());
  QImageReader::setAllocationLimit(limit);
  // With the saved limit restored, the same large picture decodes, so the null above came only
  // from the limit.
  EXPECT_FALSE(DecodePagePicture(large).isNull());
}

// Started without any plug-in folder, Qt has no JPEG reader; the window's pictures still
// decode, pixel for pixel as the PDF library's own JPEG decoder gives them. Run in a fresh
// process, since a plug-in once loaded stays loaded.
void DecodeWithoutImagePlugins() {
  // The plug-in search paths are emptied before the application is made, so Qt finds no image
  // plug-ins.
  QCoreApplication::setLibraryPaths({});
  PictureApp();
  int width = 0, height = 0;
  for (const Coding& coding : {Named("colour 4:2:0 q80"), Named("colour 4:4:4 q75"), Named("colour progressive 4:2:0")}) {
    const std::string jpeg = Encode(coding);
    // If Qt can still read the picture, its JPEG plug-in was found and the comparison below would
    // prove nothing, so the child exits with 1.
    if (!QtReads(jpeg).isNull()) {
      std::fprintf(stderr, "Qt read the picture: its JPEG plug-in is there\n");
      std::_Exit(1);
    }
    const QImage picture = DecodePagePicture(jpeg);
    pdf::MemoryStream stream(jpeg);
    pdf::TPDFJPEGImage reference;
    reference.LoadFromStream(stream);
    pdf::TBitmap bitmap;
    reference.AssignTo(bitmap);
    if (picture.format() != QImage::Format_RGB32 || picture.width() != bitmap.Width() ||
        picture.height() != bitmap.Height()) {
      std::fprintf(stderr, "%s: no picture, or not of the picture's size\n", coding.name);
      std::_Exit(1);
    }
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = 0; x < bitmap.Width(); ++x) {
        // The bitmap's rows hold three bytes per pixel in blue, green, red order, hence the
        // reversed arguments to qRgb.
        const std::uint8_t* bgr = bitmap.ScanLine(y) + 3 * x;
        if (picture.pixel(x, y) != qRgb(bgr[2], bgr[1], bgr[0])) {
          std::fprintf(stderr, "%s: pixel %d,%d differs\n", coding.name, x, y);
          std::_Exit(1);
        }
      }
    // The sizes add up to 61 + 61 + 83 = 205 by 47 + 47 + 29 = 123, the numbers the test expects
    // in the message.
    width += picture.width(), height += picture.height();
  }
  std::fprintf(stderr, "decoded without plug-ins: %d x %d pixels\n", width, height);
  // _Exit ends the child at once, without running the destructors of the static application.
  std::_Exit(0);
}

TEST(PagePictureTest, PicturesDecodeWithoutQtsImagePlugins) {
  // The thread-safe style runs the death test in a freshly started copy of the program, so no
  // plug-in loaded by earlier tests is present in it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(DecodeWithoutImagePlugins(), testing::ExitedWithCode(0), "decoded without plug-ins: 205 x 123 pixels");
}

}  // namespace
