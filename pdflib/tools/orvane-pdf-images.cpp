// orvane-pdf-images [--jpeg Q] [--time] <in.pdf> <outdir>
// Writes every image the pages of a PDF file draw as <outdir>/p<page>-<n>.png: pages counted
// from 1, n from 0 in drawing order on each page, following Form XObjects one level down. The
// soft mask of an image goes to p<page>-<n>-mask.png. --jpeg Q writes the images (not their
// masks) as baseline JPEG files of quality Q (1..100) instead; --time prints
// "p<page>-<n> <microseconds>" for each decode. Inline images are not written.
// Exit status 0; 1 with the reasons on stderr when the file cannot be read or an image could
// not be decoded or written (the other images are still written).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "pdflib/base/ByteStream.h"
#include "pdflib/base/OndaraWideFileStream.h"
#include "pdflib/codecs/ccitt/CCITTDecoder.h"
#include "pdflib/codecs/dct/PDFJPEGImage.h"
#include "pdflib/codecs/jbig2/ODRJBIG2Decoder.h"
#include "pdflib/codecs/jpx/Jpeg2000Bitmap.h"
#include "pdflib/color/ColorManager.h"
#include "pdflib/file/PageTree.h"
#include "pdflib/file/SmartPDFReader.h"
#include "pdflib/filters/FilterLimits.h"
#include "pdflib/image/Bitmap.h"
#include "pdflib/image/PNGWriter.h"
#include "pdflib/objects/PDFObject.h"

using namespace orvane::pdf;

namespace {

TPDFObject* Resolved(TPDFObject* object) {
  if (auto* ref = PDFCast<TPDFIndRef>(object)) return ref->Resolve();
  return object;
}

// ---- content streams ----

bool IsWhite(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool IsDelimiter(char c) { return std::string_view("()<>[]{}/%").find(c) != std::string_view::npos; }
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Finds the `Do` operators of a content stream. Strings, comments and inline image data are
// stepped over, so that nothing inside them is taken for an operator.
class ContentScanner {
 public:
  explicit ContentScanner(std::string_view text) : text_(text) {}

  // Calls onDo with the name operand of each `Do`, in order.
  void Scan(const std::function<void(const std::string&)>& onDo) {
    std::optional<std::string> lastName;
    for (Token token = Next(); token.kind != Token::End; token = Next()) {
      if (token.kind == Token::Name) {
        lastName = std::move(token.text);
        continue;
      }
      if (token.kind == Token::Keyword) {
        if (token.text == "Do" && lastName) onDo(*lastName);
        else if (token.text == "BI") SkipInlineImage();
      }
      lastName.reset();
    }
  }

 private:
  struct Token {
    enum Kind { End, Name, Keyword, Other } kind;
    std::string text;
  };

  Token Next() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (IsWhite(c)) {
        ++pos_;
      } else if (c == '%') {
        while (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != '\r') ++pos_;
      } else if (c == '(') {
        SkipLiteralString();
        return {Token::Other, {}};
      } else if (c == '<' && pos_ + 1 < text_.size() && text_[pos_ + 1] != '<') {
        const std::size_t close = text_.find('>', pos_);
        pos_ = close == std::string_view::npos ? text_.size() : close + 1;
        return {Token::Other, {}};
      } else if (c == '/') {
        ++pos_;
        return {Token::Name, ReadName()};
      } else if (IsDelimiter(c)) {
        ++pos_;  // << >> [ ] { } and a stray ) or >
        return {Token::Other, {}};
      } else {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && !IsWhite(text_[pos_]) && !IsDelimiter(text_[pos_])) ++pos_;
        const std::string_view word = text_.substr(start, pos_ - start);
        if (std::string_view("0123456789+-.").find(word[0]) != std::string_view::npos) return {Token::Other, {}};
        return {Token::Keyword, std::string(word)};
      }
    }
    return {Token::End, {}};
  }

  void SkipLiteralString() {
    int depth = 0;
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == '\\') ++pos_;
      else if (c == '(') ++depth;
      else if (c == ')' && --depth == 0) return;
    }
    pos_ = std::min(pos_, text_.size());
  }

  std::string ReadName() {
    std::string name;
    while (pos_ < text_.size() && !IsWhite(text_[pos_]) && !IsDelimiter(text_[pos_])) {
      const char c = text_[pos_++];
      if (c == '#' && pos_ + 1 < text_.size() && HexValue(text_[pos_]) >= 0 && HexValue(text_[pos_ + 1]) >= 0) {
        name += static_cast<char>(HexValue(text_[pos_]) * 16 + HexValue(text_[pos_ + 1]));
        pos_ += 2;
      } else {
        name += c;
      }
    }
    return name;
  }

  // After BI: the image's dictionary up to ID, one white-space byte, then data up to an EI
  // standing alone between white space (or the end of the stream).
  void SkipInlineImage() {
    for (Token token = Next(); token.kind != Token::End; token = Next())
      if (token.kind == Token::Keyword && token.text == "ID") break;
    ++pos_;
    for (std::size_t at = pos_; at + 1 < text_.size(); ++at) {
      if (text_[at] == 'E' && text_[at + 1] == 'I' && at > 0 && IsWhite(text_[at - 1]) &&
          (at + 2 == text_.size() || IsWhite(text_[at + 2]))) {
        pos_ = at + 2;
        return;
      }
    }
    pos_ = text_.size();
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// ---- image data ----

// The filters an image's data passes: the general ones are undone by TPDFStream::Decode, an
// image codec may only come last.
struct FilterChain {
  std::string codec;                    // the last filter when it is an image codec, else empty
  TPDFDictionary* codecParms = nullptr;  // its /DecodeParms
};

FilterChain ReadFilterChain(const TPDFDictionary* dict) {
  std::vector<std::string> names;
  TPDFObject* filter = dict->GetValue("Filter", true);
  if (auto* name = PDFCast<TPDFName>(filter)) {
    names.push_back(name->NameValue);
  } else if (auto* array = PDFCast<TPDFArray>(filter)) {
    for (int i = 0; i < array->GetCount(); ++i) {
      auto* element = PDFCast<TPDFName>(Resolved(array->GetItem(i)));
      if (!element) throw std::runtime_error("damaged /Filter array");
      names.push_back(element->NameValue);
    }
  }
  static constexpr std::string_view kGeneral[] = {"FlateDecode", "Fl", "ASCII85Decode", "A85", "LZWDecode"};
  static constexpr std::string_view kCodecs[] = {"CCITTFaxDecode", "CCF", "DCTDecode", "DCT", "JPXDecode",
                                                 "JBIG2Decode"};
  FilterChain chain;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const bool general = std::find(std::begin(kGeneral), std::end(kGeneral), names[i]) != std::end(kGeneral);
    const bool codec = std::find(std::begin(kCodecs), std::end(kCodecs), names[i]) != std::end(kCodecs);
    if (codec && i + 1 == names.size()) chain.codec = names[i];
    else if (!general) throw std::runtime_error("unsupported filter /" + names[i]);
  }
  if (chain.codec.empty()) return chain;
  // One dictionary stands for the first filter (as TPDFStream::Decode reads it), an array holds
  // one entry per filter.
  TPDFObject* parms =
      dict->IndexOfKey("DecodeParms") >= 0 ? dict->GetValue("DecodeParms", true) : dict->GetValue("DP", true);
  if (auto* single = PDFCast<TPDFDictionary>(parms); single && names.size() == 1) chain.codecParms = single;
  if (auto* list = PDFCast<TPDFArray>(parms))
    chain.codecParms = PDFCast<TPDFDictionary>(Resolved(list->GetItem(static_cast<int>(names.size()) - 1)));
  return chain;
}

bool BoolValue(const TPDFDictionary* dict, std::string_view key) {
  auto* value = dict ? PDFCast<TPDFBoolean>(dict->GetValue(key, true)) : nullptr;
  return value && value->GetValue();
}

// The colour space of sampled images: a device space, or an index into one.
struct ImageColorSpace {
  enum Base { Gray, RGB, CMYK } base = Gray;
  int components = 1;  // of the base space
  bool indexed = false;
  int hival = 0;
  std::string lookup;  // (hival + 1) x components bytes
};

ImageColorSpace ReadDeviceSpace(TPDFObject* object) {
  auto* name = PDFCast<TPDFName>(Resolved(object));
  if (auto* array = PDFCast<TPDFArray>(Resolved(object)); array && array->GetCount() == 1)
    name = PDFCast<TPDFName>(Resolved(array->GetItem(0)));
  if (!name) throw std::runtime_error("unsupported colour space");
  ImageColorSpace space;
  const std::string& n = name->NameValue;
  if (n == "DeviceRGB" || n == "RGB") space.base = ImageColorSpace::RGB;
  else if (n == "DeviceCMYK" || n == "CMYK") space.base = ImageColorSpace::CMYK;
  else if (n != "DeviceGray" && n != "G") throw std::runtime_error("unsupported colour space /" + n);
  space.components = space.base == ImageColorSpace::Gray ? 1 : space.base == ImageColorSpace::RGB ? 3 : 4;
  return space;
}

ImageColorSpace ReadColorSpace(TPDFObject* object) {
  auto* array = PDFCast<TPDFArray>(Resolved(object));
  auto* family = array ? PDFCast<TPDFName>(Resolved(array->GetItem(0))) : nullptr;
  if (!family || (family->NameValue != "Indexed" && family->NameValue != "I")) return ReadDeviceSpace(object);
  if (array->GetCount() != 4) throw std::runtime_error("damaged /Indexed colour space");
  ImageColorSpace space = ReadDeviceSpace(array->GetItem(1));
  auto* hival = PDFCast<TPDFNumeric>(Resolved(array->GetItem(2)));
  if (!hival) throw std::runtime_error("damaged /Indexed colour space");
  space.indexed = true;
  space.hival = static_cast<int>(std::clamp<std::int64_t>(hival->GetIntValue(), 0, 255));
  TPDFObject* lookup = Resolved(array->GetItem(3));
  if (auto* text = PDFCast<TPDFString>(lookup)) space.lookup = text->GetValue();
  else if (auto* stream = PDFCast<TPDFStream>(lookup)) space.lookup = stream->Decode();
  else throw std::runtime_error("damaged /Indexed colour space");
  // Entries the table lacks read as 0.
  space.lookup.resize(static_cast<std::size_t>(space.hival + 1) * static_cast<std::size_t>(space.components), '\0');
  return space;
}

// Rows of packed samples, as a sampled image's data holds them.
struct Samples {
  std::string data;
  std::size_t stride = 0;  // bytes per row
  int bitsPerComponent = 8;
};

class ImageDecoder {
 public:
  // An image XObject as a 24-bit bitmap. Throws std::exception with the reason when the image
  // is damaged or of a kind not read here.
  TBitmap Decode(TPDFStream* image) {
    const TPDFDictionary* dict = image->GetDictionary();
    const FilterChain chain = ReadFilterChain(dict);
    const std::int64_t width = dict->GetInteger("Width", 0), height = dict->GetInteger("Height", 0);
    if (!ImageSizeAllowed(width, height)) throw std::runtime_error("bad or too large image size");
    const std::string data = image->Decode();
    if (data.empty()) throw std::runtime_error("damaged or empty image data");

    if (chain.codec == "DCTDecode" || chain.codec == "DCT") {
      TPDFJPEGImage jpeg;
      MemoryStream stream(data);
      jpeg.LoadFromStream(stream);
      TBitmap bitmap;
      jpeg.AssignTo(bitmap);
      return bitmap;
    }
    if (chain.codec == "JPXDecode") {
      TJpeg2000Bitmap jpx;
      MemoryStream stream(data);
      jpx.LoadFromStream(stream);
      return TBitmap(std::move(jpx));
    }
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    Samples samples;
    if (chain.codec == "CCITTFaxDecode" || chain.codec == "CCF") samples = DecodeCCITT(data, chain.codecParms, h);
    else if (chain.codec == "JBIG2Decode") samples = DecodeJBIG2(data, chain.codecParms, w, h);
    else samples = {data, 0, static_cast<int>(dict->GetInteger("BitsPerComponent", 0))};
    return SamplesToBitmap(samples, dict, w, h);
  }

 private:
  // Fax data as 1-bit samples, 0 for black unless /BlackIs1.
  static Samples DecodeCCITT(const std::string& data, const TPDFDictionary* parms, int height) {
    const std::int64_t k = parms ? parms->GetInteger("K", 0) : 0;
    const std::int64_t columns = parms ? parms->GetInteger("Columns", 1728) : 1728;
    std::int64_t rows = parms ? parms->GetInteger("Rows", 0) : 0;
    if (rows <= 0) rows = height;
    if (!ImageSizeAllowed(columns, rows)) throw std::runtime_error("bad CCITT /Columns or /Rows");
    const bool byteAlign = BoolValue(parms, "EncodedByteAlign");
    // Group 3 two-dimensional pads before end-of-line codes; the others align each coded row.
    TODRCCITTDecoder decoder(static_cast<int>(columns), k > 0 && byteAlign, k <= 0 && byteAlign, 1,
                             static_cast<int>(rows));
    TCCITTByteArray output;
    const TCCITTByteArray coded(data.begin(), data.end());
    if (k < 0) decoder.DecodeG4(output, coded);
    else if (k == 0) decoder.DecodeG31D(output, coded);
    else decoder.DecodeG32D(output, coded);
    // The decoder writes 1 for black.
    if (!BoolValue(parms, "BlackIs1"))
      for (std::uint8_t& byte : output) byte = static_cast<std::uint8_t>(~byte);
    return {std::string(output.begin(), output.end()), static_cast<std::size_t>((columns + 7) / 8), 1};
  }

  // Page 1 of JBIG2 data as 1-bit samples of the image's size, 0 for black (JBIG2's 1).
  static Samples DecodeJBIG2(const std::string& data, const TPDFDictionary* parms, int width, int height) {
    std::string globals;
    if (parms && parms->IndexOfKey("JBIG2Globals") >= 0) {
      auto* stream = PDFCast<TPDFStream>(parms->GetValue("JBIG2Globals", true));
      if (!stream) throw std::runtime_error("damaged /JBIG2Globals");
      globals = stream->Decode();
    }
    TODRJBIG2Decoder decoder;
    if (!decoder.Decode(data, globals)) throw std::runtime_error("JBIG2: no page in the data");
    const std::size_t stride = (static_cast<std::size_t>(width) + 7) / 8;
    std::string packed(stride * static_cast<std::size_t>(height), '\xff');
    std::vector<std::uint8_t> row;
    for (int y = 0; y < height && y < decoder.Height; ++y) {
      decoder.GetRow(y, row);
      char* out = packed.data() + stride * static_cast<std::size_t>(y);
      for (int x = 0; x < width && x < decoder.Width; ++x)
        if (row[static_cast<std::size_t>(x)]) out[x >> 3] = static_cast<char>(out[x >> 3] & ~(0x80 >> (x & 7)));
    }
    return {std::move(packed), stride, 1};
  }

  TBitmap SamplesToBitmap(const Samples& samples, const TPDFDictionary* dict, int width, int height) {
    const bool mask = BoolValue(dict, "ImageMask");
    // A stencil mask paints where its sample is 0 (with the default /Decode): black on white.
    ImageColorSpace space = mask ? ImageColorSpace{} : ReadColorSpace(dict->GetValue("ColorSpace", true));
    const int bpc = mask ? 1 : samples.bitsPerComponent;
    if (bpc != 1 && bpc != 2 && bpc != 4 && bpc != 8 && bpc != 16)
      throw std::runtime_error("unsupported /BitsPerComponent " + std::to_string(bpc));
    const int components = space.indexed ? 1 : space.components;
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * components * bpc + 7) / 8;
    const std::size_t stride = samples.stride ? samples.stride : rowBytes;
    if (stride < rowBytes || samples.data.size() / stride < static_cast<std::size_t>(height))
      throw std::runtime_error("image data ends early");

    // Each component's samples map linearly onto its /Decode range.
    const std::uint32_t maxSample = (std::uint32_t{1} << bpc) - 1;
    std::vector<double> decode;
    for (int c = 0; c < components; ++c) {
      decode.push_back(0);
      decode.push_back(space.indexed ? maxSample : 1);
    }
    if (auto* array = PDFCast<TPDFArray>(dict->GetValue("Decode", true));
        array && array->GetCount() == 2 * components) {
      for (int i = 0; i < array->GetCount(); ++i)
        if (auto* number = PDFCast<TPDFNumeric>(Resolved(array->GetItem(i)))) decode[i] = number->GetValue();
    }
    std::vector<std::vector<double>> values(static_cast<std::size_t>(components));
    for (int c = 0; c < components; ++c) {
      values[c].resize(maxSample + 1);
      for (std::uint32_t s = 0; s <= maxSample; ++s)
        values[c][s] = decode[2 * c] + s * (decode[2 * c + 1] - decode[2 * c]) / maxSample;
    }
    // Colours per sample value where a pixel is one sample (gray, indexed), bytes per sample
    // value and component for RGB; CMYK goes through the colour manager pixel by pixel.
    std::vector<TPDFColorValue> colorOf;
    std::vector<std::vector<std::uint8_t>> byteOf(static_cast<std::size_t>(components));
    if (space.indexed) {
      std::vector<TPDFColorValue> palette;
      for (int i = 0; i <= space.hival; ++i) {
        double base[4];
        for (int c = 0; c < space.components; ++c)
          base[c] = static_cast<std::uint8_t>(space.lookup[static_cast<std::size_t>(i * space.components + c)]) / 255.0;
        palette.push_back(ToColor(space.base, base));
      }
      for (const double index : values[0])
        colorOf.push_back(palette[static_cast<std::size_t>(std::clamp(std::lround(index), 0L, long{space.hival}))]);
    } else if (space.base == ImageColorSpace::Gray) {
      for (const double& level : values[0]) colorOf.push_back(ToColor(space.base, &level));
    } else if (space.base == ImageColorSpace::RGB) {
      for (int c = 0; c < components; ++c)
        for (const double level : values[c]) byteOf[c].push_back(ColorComponentByte(level));
    }

    TBitmap bitmap(width, height, TPixelFormat::pf24bit);
    double pixel[4];
    for (int y = 0; y < height; ++y) {
      const auto* row = reinterpret_cast<const std::uint8_t*>(samples.data.data()) + stride * static_cast<std::size_t>(y);
      std::uint8_t* out = bitmap.ScanLine(y);
      std::size_t bit = 0;
      for (int x = 0; x < width; ++x, out += 3) {
        if (!byteOf[0].empty()) {  // RGB: blue-green-red in the bitmap
          for (int c = 0; c < 3; ++c, bit += static_cast<std::size_t>(bpc)) out[2 - c] = byteOf[c][Sample(row, bit, bpc)];
          continue;
        }
        TPDFColorValue color;
        if (!colorOf.empty()) {
          color = colorOf[Sample(row, bit, bpc)];
          bit += static_cast<std::size_t>(bpc);
        } else {
          for (int c = 0; c < components; ++c, bit += static_cast<std::size_t>(bpc))
            pixel[c] = values[c][Sample(row, bit, bpc)];
          color = ToColor(space.base, pixel);
        }
        out[0] = static_cast<std::uint8_t>(color >> 16);
        out[1] = static_cast<std::uint8_t>(color >> 8);
        out[2] = static_cast<std::uint8_t>(color);
      }
    }
    return bitmap;
  }

  static std::uint32_t Sample(const std::uint8_t* row, std::size_t bit, int bpc) {
    if (bpc == 8) return row[bit >> 3];
    if (bpc == 16) return static_cast<std::uint32_t>(row[bit >> 3] << 8 | row[(bit >> 3) + 1]);
    return (row[bit >> 3] >> (8 - bpc - static_cast<int>(bit & 7))) & ((1u << bpc) - 1);
  }

  TPDFColorValue ToColor(ImageColorSpace::Base base, const double* c) {
    switch (base) {
      case ImageColorSpace::Gray:
        return PackRGB(c[0], c[0], c[0]);
      case ImageColorSpace::RGB:
        return PackRGB(c[0], c[1], c[2]);
      case ImageColorSpace::CMYK: {
        double r = 0, g = 0, b = 0;
        colors_.CMYKToRGB(c[0], c[1], c[2], c[3], r, g, b);
        return colors_.RGBToColor(r, g, b);
      }
    }
    return 0;
  }

  TPDFSimpleColorManager colors_;
};

// ---- the pages ----

struct Options {
  int jpegQuality = 0;  // 0: write PNG files
  bool time = false;
  std::filesystem::path outdir;
};

class ImageExtractor {
 public:
  explicit ImageExtractor(const Options& options) : options_(options) {}

  void ExtractPage(TPDFDictionary* page, int pageNumber) {
    page_ = pageNumber;
    next_ = 0;
    try {
      ScanPage(page);
    } catch (const std::exception& e) {
      Report("p" + std::to_string(page_) + ": " + e.what());
    }
  }

  bool Failed() const { return failed_; }

 private:
  void ScanPage(TPDFDictionary* page) {
    std::string content;
    TPDFObject* contents = page->GetValue("Contents", true);
    if (auto* array = PDFCast<TPDFArray>(contents)) {
      for (int i = 0; i < array->GetCount(); ++i) AppendContent(content, Resolved(array->GetItem(i)));
    } else {
      AppendContent(content, contents);
    }
    ScanContent(content, PDFCast<TPDFDictionary>(InheritedPageValue(page, "Resources")), 0);
  }

  static void AppendContent(std::string& content, TPDFObject* object) {
    if (auto* stream = PDFCast<TPDFStream>(object)) content += stream->Decode() + "\n";
  }

  void ScanContent(const std::string& content, TPDFDictionary* resources, int formDepth) {
    ContentScanner(content).Scan([&](const std::string& name) {
      auto* xobjects = resources ? PDFCast<TPDFDictionary>(resources->GetValue("XObject", true)) : nullptr;
      auto* stream = xobjects ? PDFCast<TPDFStream>(xobjects->GetValue(name, true)) : nullptr;
      if (!stream) return Report("p" + std::to_string(page_) + ": no XObject /" + name);
      auto* subtype = PDFCast<TPDFName>(stream->GetDictionary()->GetValue("Subtype", true));
      if (subtype && subtype->NameValue == "Image") return WriteImage(stream);
      if (subtype && subtype->NameValue == "Form" && formDepth == 0) {
        auto* own = PDFCast<TPDFDictionary>(stream->GetDictionary()->GetValue("Resources", true));
        ScanContent(stream->Decode(), own ? own : resources, formDepth + 1);
      }
    });
  }

  void WriteImage(TPDFStream* image) {
    const std::string stem = "p" + std::to_string(page_) + "-" + std::to_string(next_++);
    if (std::optional<TBitmap> bitmap = DecodeTimed(image, stem)) {
      if (options_.jpegQuality > 0) WriteJPEG(*bitmap, stem + ".jpg");
      else WritePNG(*bitmap, stem + ".png");
    }
    if (auto* mask = PDFCast<TPDFStream>(image->GetDictionary()->GetValue("SMask", true)))
      if (std::optional<TBitmap> bitmap = DecodeTimed(mask, stem + "-mask")) WritePNG(*bitmap, stem + "-mask.png");
  }

  std::optional<TBitmap> DecodeTimed(TPDFStream* image, const std::string& stem) {
    try {
      const auto start = std::chrono::steady_clock::now();
      TBitmap bitmap = decoder_.Decode(image);
      const auto elapsed = std::chrono::steady_clock::now() - start;
      if (options_.time)
        std::printf("%s %lld\n", stem.c_str(),
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count()));
      if (bitmap.Empty()) throw std::runtime_error("the image decoded to nothing");
      return bitmap;
    } catch (const std::exception& e) {
      Report(stem + ": " + e.what());
      return std::nullopt;
    }
  }

  void WritePNG(const TBitmap& bitmap, const std::string& file) {
    MemoryStream stream;
    if (!TPNGWriter(bitmap).SaveToStream(stream)) return Report(file + ": the picture could not be encoded");
    Save(stream.Data(), file);
  }

  void WriteJPEG(TBitmap bitmap, const std::string& file) {
    try {
      bitmap.SetPixelFormat(TPixelFormat::pf24bit);
      TPDFJPEGImage jpeg;
      jpeg.Assign(bitmap);
      jpeg.Quality = static_cast<std::uint8_t>(options_.jpegQuality);
      MemoryStream stream;
      jpeg.SaveToStream(stream);
      Save(stream.Data(), file);
    } catch (const std::exception& e) {
      Report(file + ": " + e.what());
    }
  }

  void Save(const std::string& bytes, const std::string& file) {
    std::ofstream out(options_.outdir / file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) Report("cannot write " + (options_.outdir / file).string());
  }

  void Report(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    failed_ = true;
  }

  const Options& options_;
  ImageDecoder decoder_;
  int page_ = 0;
  int next_ = 0;
  bool failed_ = false;
};

int Fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr const char* kUsage = "usage: orvane-pdf-images [--jpeg Q] [--time] <in.pdf> <outdir>";
  Options options;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg == "--time") {
      options.time = true;
    } else if (arg == "--jpeg") {
      if (++i == argc) return Fail(kUsage);
      const std::string_view text(argv[i]);
      if (std::from_chars(text.data(), text.data() + text.size(), options.jpegQuality).ec != std::errc() ||
          options.jpegQuality < 1 || options.jpegQuality > 100)
        return Fail("bad JPEG quality: " + std::string(text));
    } else {
      paths.emplace_back(arg);
    }
  }
  if (paths.size() != 2) return Fail(kUsage);
  options.outdir = paths[1];
  try {
    TOndaraWideFileStream file(paths[0], 0);
    TSmartPDFReader reader(file);
    std::string error;
    TPDFObject* pages = PageTreeRoot(reader, error);
    if (!pages) return Fail(error);
    std::error_code made;
    std::filesystem::create_directories(options.outdir, made);
    if (made) return Fail("cannot make " + paths[1] + ": " + made.message());
    ImageExtractor extractor(options);
    int pageNumber = 0;
    ForEachPage(pages, [&](TPDFDictionary* page) {
      extractor.ExtractPage(page, ++pageNumber);
      return true;
    });
    if (pageNumber == 0) return Fail("damaged file: no pages");
    std::fflush(stdout);
    return extractor.Failed() ? 1 : 0;
  } catch (const EFCreateError&) {
    return Fail("cannot open " + paths[0]);
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}
