// orvane-pdf-images [--jpeg Q] [--time] <in.pdf> <outdir>
// Writes every image the pages of a PDF file draw as <outdir>/p<page>-<n>.png: pages counted
// from 1, n from 0 in drawing order on each page (image XObjects at Do, inline images at BI),
// following Form XObjects down to a fixed depth. The mask picture of an image (a soft mask, a
// mask stream or a colour key turned into a picture) goes to p<page>-<n>-mask.png. A stencil is
// written as its two-colour picture, white where it paints. --jpeg Q writes the images (not their masks) as
// baseline JPEG files of quality Q (1..100) instead; --time prints "p<page>-<n> <microseconds>"
// for each decode. Images are decoded by the library's image decoder.
// Encrypted files are opened with the empty user password. Exit status 0; 1 with the reasons
// on stderr when the file cannot be read or an image could not be decoded or written (the
// other images are still written).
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

#include "pdflib/access/SmartPDFDocument.h"
#include "pdflib/base/ByteStream.h"
#include "pdflib/canvas/PageSurface.h"
#include "pdflib/canvas/Pintoro.h"
#include "pdflib/codecs/dct/PDFJPEGImage.h"
#include "pdflib/file/PageTree.h"
#include "pdflib/image/Bitmap.h"
#include "pdflib/image/ImageDecoder.h"
#include "pdflib/image/InlineImage.h"
#include "pdflib/image/PNGWriter.h"
#include "pdflib/objects/PDFObject.h"
#include "pdflib/tools/LoadExitStatus.h"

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

// Finds the `Do` and `BI` operators of a content stream. Strings, comments and inline image
// data are stepped over, so that nothing inside them is taken for an operator.
class ContentScanner {
 public:
  explicit ContentScanner(std::string_view text) : text_(text) {}

  // Calls onDo with the name operand of each `Do` and onInline with the position after each
  // `BI`, in order; onInline answers where the scan goes on.
  void Scan(const std::function<void(const std::string&)>& onDo,
            const std::function<std::size_t(std::size_t)>& onInline) {
    std::optional<std::string> lastName;
    for (Token token = Next(); token.kind != Token::End; token = Next()) {
      if (token.kind == Token::Name) {
        lastName = std::move(token.text);
        continue;
      }
      if (token.kind == Token::Keyword) {
        if (token.text == "Do" && lastName) onDo(*lastName);
        else if (token.text == "BI") pos_ = std::max(pos_, onInline(pos_));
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

  std::string_view text_;
  std::size_t pos_ = 0;
};

// ---- the pages ----

struct Options {
  int jpegQuality = 0;  // 0: write PNG files
  bool time = false;
  std::filesystem::path outdir;
};

// Forms inside forms are followed this deep; deeper ones (and cycles) are not entered.
constexpr int kMaxFormDepth = 8;

class ImageExtractor {
 public:
  // The streams of an encrypted document are decrypted through document (not owned).
  ImageExtractor(const Options& options, TSmartPDFDocument& document) : options_(options), document_(document) {}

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
    TPDFObject* contents = page->GetValue("Contents", false);
    if (auto* array = PDFCast<TPDFArray>(Resolved(contents))) {
      for (int i = 0; i < array->GetCount(); ++i) AppendContent(content, array->GetItem(i));
    } else {
      AppendContent(content, contents);
    }
    ScanContent(content, PDFCast<TPDFDictionary>(InheritedPageValue(page, "Resources")), 0);
  }

  void AppendContent(std::string& content, TPDFObject* object) {
    if (auto* stream = PDFCast<TPDFStream>(Resolved(object))) content += Decoded(stream, object) + "\n";
  }

  // A stream's data decoded, decrypted first with the key of reference (when it is one).
  std::string Decoded(TPDFStream* stream, TPDFObject* reference) {
    auto* ref = PDFCast<TPDFIndRef>(reference);
    document_.DecryptStreamData(stream, ref);
    std::string data = stream->Decode();
    document_.EncryptStreamData(stream, ref);
    return data;
  }

  void ScanContent(const std::string& content, TPDFDictionary* resources, int formDepth) {
    const auto onDo = [&](const std::string& name) {
      auto* xobjects = resources ? PDFCast<TPDFDictionary>(resources->GetValue("XObject", true)) : nullptr;
      TPDFObject* reference = xobjects ? xobjects->GetValue(name, false) : nullptr;
      auto* stream = PDFCast<TPDFStream>(Resolved(reference));
      if (!stream) return Report("p" + std::to_string(page_) + ": no XObject /" + name);
      auto* subtype = PDFCast<TPDFName>(stream->GetDictionary()->GetValue("Subtype", true));
      if (subtype && subtype->NameValue == "Image")
        return WriteImage([&](TPDFImageDecoder& decoder) {
          auto* ref = PDFCast<TPDFIndRef>(reference);
          document_.DecryptStreamData(stream, ref);
          decoder.LoadImageStream(stream);
          document_.EncryptStreamData(stream, ref);
        });
      if (subtype && subtype->NameValue == "Form" && formDepth < kMaxFormDepth) {
        auto* own = PDFCast<TPDFDictionary>(stream->GetDictionary()->GetValue("Resources", true));
        ScanContent(Decoded(stream, reference), own ? own : resources, formDepth + 1);
      }
    };
    const auto onInline = [&](std::size_t position) {
      TPDFInlineImage image;
      if (!ParseInlineImage(content, position, image, nullptr, resources)) {
        Report("p" + std::to_string(page_) + "-" + std::to_string(next_) + ": inline image without its end");
        return content.size();
      }
      TPDFStructure* pool = resources ? resources->OwnerPool : nullptr;
      WriteImage([&image, pool](TPDFImageDecoder& decoder) { decoder.LoadInlineImage(image, pool); });
      return position;
    };
    ContentScanner(content).Scan(onDo, onInline);
  }

  void WriteImage(const std::function<void(TPDFImageDecoder&)>& load) {
    const std::string stem = "p" + std::to_string(page_) + "-" + std::to_string(next_++);
    TPDFImageDecoder decoder;
    decoder.KeepWholePicture = true;
    decoder.OnDecryptStream = [this](TPDFStream* stream, TPDFIndRef* ref) { document_.DecryptStreamData(stream, ref); };
    decoder.OnRestoreStream = [this](TPDFStream* stream, TPDFIndRef* ref) { document_.EncryptStreamData(stream, ref); };
    const auto start = std::chrono::steady_clock::now();
    load(decoder);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (options_.time)
      std::printf("%s %lld\n", stem.c_str(),
                  static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count()));
    if (!decoder.Decoded) return Report(stem + ": the image could not be decoded");
    if (decoder.SamplesShort) return Report(stem + ": image data ends early");
    if (options_.jpegQuality > 0) {
      WriteJPEG(Picture(decoder), stem + ".jpg");
    } else if (decoder.EncodedStream) {
      Save(decoder.EncodedStream->Data(), stem + ".png");  // the decoder's own PNG
    } else {
      WritePNG(Picture(decoder), stem + ".png");
    }
    if (decoder.MaskBitmap) WritePNG(*decoder.MaskBitmap, stem + "-mask.png");
  }

  // The decoded picture as a bitmap; a PNG the decoder keeps is drawn into one.
  static TBitmap Picture(TPDFImageDecoder& decoder) {
    if (decoder.Bitmap) return *decoder.Bitmap;
    TPDFPageSurface surface;
    if (!decoder.EncodedStream || !surface.SetSize(decoder.Width, decoder.Height)) return {};
    TPDFPintoro canvas;
    TGDIPlusSettings settings;
    settings.Enabled = 1;
    canvas.AttachCanvasGDIPlus(surface, settings);
    const double points[6] = {0, 0, double(decoder.Width), 0, 0, double(decoder.Height)};
    canvas.DrawImageStreamMatrix(decoder.EncodedStream->Data(), points);
    return surface.ToBitmap();
  }

  void WritePNG(const TBitmap& bitmap, const std::string& file) {
    if (bitmap.Empty()) return Report(file + ": the picture is empty");
    MemoryStream stream;
    // Two-colour pictures (fax, JBIG2) stay at one bit per pixel.
    const bool written = bitmap.PixelFormat() == TPixelFormat::pf1bit ? SaveTwoColorPNG(bitmap, stream)
                                                                      : TPNGWriter(bitmap).SaveToStream(stream);
    if (!written) return Report(file + ": the picture could not be encoded");
    Save(stream.Data(), file);
  }

  void WriteJPEG(TBitmap bitmap, const std::string& file) {
    if (bitmap.Empty()) return Report(file + ": the picture is empty");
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
  TSmartPDFDocument& document_;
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
    // Opened as the engine library opens files: an encrypted one with the empty user password.
    const TSmartPDFLink link(paths[0], true, "");
    if (!link.IsOkay()) return OpenProblemStatus(link.OpenProblem());
    TPDFDictionary* catalog = link.Document()->Catalog();
    if (!catalog) return Fail("damaged file: no document catalog");
    TPDFObject* pages = catalog->GetValue("Pages", false);
    if (!pages) return Fail("damaged file: no page tree");
    std::error_code made;
    std::filesystem::create_directories(options.outdir, made);
    if (made) return Fail("cannot make " + paths[1] + ": " + made.message());
    ImageExtractor extractor(options, *link.Document());
    int pageNumber = 0;
    ForEachPage(pages, [&](TPDFDictionary* page) {
      extractor.ExtractPage(page, ++pageNumber);
      return true;
    });
    if (pageNumber == 0) return Fail("damaged file: no pages");
    std::fflush(stdout);
    return extractor.Failed() ? 1 : 0;
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}
