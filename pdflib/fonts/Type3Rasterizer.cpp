/*
 * Loads a Type 3 font's matrix and /CharProcs names, decodes each glyph procedure on first use
 * within a byte budget, and draws a procedure's path operators and inline images onto a canvas.
 * LoadFont fills CharNames, CharProcs, undecoded_ and waiting_ so that one index means the same
 * glyph in all four; GetCharProc uses up undecoded_ entries through OnResolveObject,
 * OnDecryptStream and OnRestoreStream. Detach drops the document's pointers but keeps decoded
 * procedures and stencil decoders, and Attach refills the pending references or reloads when the
 * names differ. Inline image decoders are cached under "glyph\0offset" keys with a total byte cap.
 */
#include "pdflib/fonts/Type3Rasterizer.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "pdflib/base/NumberText.h"
#include "pdflib/base/WorkCancellation.h"
#include "pdflib/canvas/Pintoro.h"
#include "pdflib/image/ImageDecoder.h"
#include "pdflib/image/InlineImage.h"
#include "pdflib/objects/PDFObject.h"

namespace orvane::pdf {
namespace {

// Saves in a glyph procedure beyond this depth are ignored, so that damaged procedures stay small.
constexpr std::size_t kMaxSavedMatrices = 256;

// Characters that end a token; '%' also starts a comment that DrawGlyph skips to the end of the
// line.
bool IsProcedureDelimiter(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0' || c == '[' || c == ']' ||
         c == '(' || c == ')' || c == '<' || c == '>' || c == '/' || c == '%';
}

}  // namespace

TPDFType3Rasterizer::TPDFType3Rasterizer() = default;
TPDFType3Rasterizer::~TPDFType3Rasterizer() = default;

TPDFObject* TPDFType3Rasterizer::Resolve(TPDFObject* object) const {
  // Direct objects come back as they are; a reference without the event gives nullptr.
  if (!PDFCast<TPDFIndRef>(object)) return object;
  return OnResolveObject ? OnResolveObject(object) : nullptr;
}

void TPDFType3Rasterizer::ReadProcedures(TPDFDictionary* font, std::vector<std::string>& names,
                                         std::vector<TPDFObject*>& values) {
  names.clear();
  values.clear();
  auto* procedures = font ? PDFCast<TPDFDictionary>(Resolve(font->GetValue("CharProcs", false))) : nullptr;
  if (!procedures) return;
  for (int i = 0; i < procedures->GetCount(); ++i) {
    const auto [key, value] = procedures->GetPair(i);
    if (!key) continue;
    names.push_back(key->NameValue);
    // Only references are kept; a direct value gets nullptr, so its glyph is never decoded and its
    // procedure stays empty.
    values.push_back(PDFCast<TPDFIndRef>(value) ? value : nullptr);
  }
}

void TPDFType3Rasterizer::LoadFont(TPDFDictionary* font) {
  // Everything from an earlier font is reset before the null check, so LoadFont(nullptr) leaves an
  // empty font.
  FontDictionary = font;
  FontMatrix = kIdentityMatrix;
  CharNames.Clear();
  CharProcs.Clear();
  undecoded_.clear();
  waiting_.clear();
  detached_ = false;
  procedureBytes_ = 0;
  ClearImages();
  if (!font) return;
  // Only a six-element array is read; a non-numeric or non-finite item keeps the identity value at
  // its position, e.g. a bad fourth item leaves FontMatrix[3] at 1.
  if (auto* matrix = PDFCast<TPDFArray>(Resolve(font->GetValue("FontMatrix", false))); matrix && matrix->GetCount() == 6) {
    for (int i = 0; i < 6; ++i)
      if (auto* n = PDFCast<TPDFNumeric>(Resolve(matrix->GetItem(i))); n && std::isfinite(n->Number))
        FontMatrix[static_cast<std::size_t>(i)] = n->Number;
  }
  std::vector<std::string> names;
  ReadProcedures(font, names, undecoded_);
  for (const std::string& name : names) {
    CharNames.Add(name);
    // Empty placeholder so CharProcs indices match CharNames; GetCharProc fills it later.
    CharProcs.Add(std::string());
  }
  // waiting_ is true exactly where a reference was found.
  for (TPDFObject* value : undecoded_) waiting_.push_back(value != nullptr);
}

void TPDFType3Rasterizer::Detach() {
  if (detached_) return;
  FontDictionary = nullptr;
  // Pointers into the document are cleared, but waiting_ is kept so Attach knows which indices to
  // refill.
  std::fill(undecoded_.begin(), undecoded_.end(), nullptr);
  OnResolveObject = nullptr;
  OnDecryptStream = nullptr;
  OnRestoreStream = nullptr;
  // Other pictures were decoded through the document's events and colours; the stencils the
  // stencil glyphs draw need neither.
  const auto notStencil = [](const TPDFImageDecoder& decoder) { return decoder.MaskKind != TPDFImageDecoder::kStencil; };
  if (std::any_of(imageDecoders_.begin(), imageDecoders_.end(), [&](const auto& d) { return notStencil(*d); })) {
    // Deleting from the end keeps the indices not yet visited from shifting.
    for (int i = InlineImages.GetCount() - 1; i >= 0; --i)
      if (notStencil(*static_cast<const TPDFImageDecoder*>(InlineImages.GetObject(i)))) InlineImages.Delete(i);
    std::erase_if(imageDecoders_, [&](const auto& d) { return notStencil(*d); });
    cachedImageBytes_ = 0;
    // The byte count is rebuilt from the stencils that remain.
    for (const auto& decoder : imageDecoders_) cachedImageBytes_ += decoder->DataSize();
  }
  // The remaining stencils lose the resolve event too, as it belongs to the document.
  for (const auto& decoder : imageDecoders_) decoder->OnResolveObject = nullptr;
  detached_ = true;
}

void TPDFType3Rasterizer::Attach(TPDFDictionary* font) {
  if (!detached_) return;
  std::vector<std::string> names;
  std::vector<TPDFObject*> values;
  ReadProcedures(font, names, values);
  // The font is reused only when the name count and every name at every index match, and every
  // glyph still waiting has a reference again; a waiting glyph whose value became direct forces a
  // reload.
  bool same = names.size() == undecoded_.size() && static_cast<int>(names.size()) == CharNames.GetCount();
  for (std::size_t i = 0; same && i < names.size(); ++i)
    same = names[i] == CharNames.Get(static_cast<int>(i)) && (values[i] != nullptr || !waiting_[i]);
  if (!same) {
    LoadFont(font);
    return;
  }
  for (std::size_t i = 0; i < values.size(); ++i)
    if (waiting_[i]) undecoded_[i] = values[i];
  FontDictionary = font;
  detached_ = false;
}

std::string_view TPDFType3Rasterizer::GetCharProc(std::string_view glyph) {
  const int index = CharNames.IndexOf(glyph);
  if (index < 0 || index >= CharProcs.GetCount()) return {};
  const auto at = static_cast<std::size_t>(index);
  if (at < undecoded_.size() && undecoded_[at]) {
    // The entry is cleared before reading, so a procedure that throws stays empty instead of being
    // read again at each use.
    TPDFObject* value = std::exchange(undecoded_[at], nullptr);
    waiting_[at] = false;
    auto* reference = PDFCast<TPDFIndRef>(value);
    std::string procedure;
    try {
      auto* stream = PDFCast<TPDFStream>(OnResolveObject ? OnResolveObject(value) : nullptr);
      // Once procedureBytes_ reaches kMaxProcedureBytes, later procedures stay empty; Decode is
      // limited to the remaining budget.
      if (stream && procedureBytes_ < kMaxProcedureBytes) {
        if (OnDecryptStream) OnDecryptStream(stream, reference);
        try {
          procedure = stream->Decode(kMaxProcedureBytes - procedureBytes_);
        } catch (...) {
          procedure.clear();
        }
        // Reached even when Decode throws, because the inner catch swallows it, so the stream is
        // restored after every decrypt.
        if (OnRestoreStream) OnRestoreStream(stream, reference);
      }
    } catch (...) {
      procedure.clear();  // a damaged procedure draws nothing; the others still do
    }
    // A procedure whose reading was called off is not damaged: it is read at the glyph's next
    // use, by this call's successor, which may be drawn with this very font.
    if (procedure.empty() && TWorkCancellation::CalledOff()) {
      // The reference goes back so the next call decodes it; nothing is added to the byte budget.
      undecoded_[at] = value;
      waiting_[at] = true;
      return {};
    }
    // A damaged procedure adds 0 bytes and is stored as empty, so it is not read again.
    procedureBytes_ += procedure.size();
    CharProcs.Put(index, procedure);
  }
  return CharProcs.Get(index);
}

namespace {

std::string InlineImageKey(std::string_view glyph, std::size_t dataStart) {
  std::string key(glyph);
  // The null byte separates name and offset: glyph "a" with data at 120 gives "a", NUL, "120".
  key += '\0';
  key += std::to_string(dataStart);
  return key;
}

}  // namespace

TPDFImageDecoder* TPDFType3Rasterizer::KeptStencil(std::string_view glyph, std::size_t dataStart) const {
  const int index = InlineImages.IndexOf(InlineImageKey(glyph, dataStart));
  auto* decoder = index >= 0 ? static_cast<TPDFImageDecoder*>(InlineImages.GetObject(index)) : nullptr;
  // A non-stencil decoder under the same key counts as none.
  return decoder && decoder->MaskKind == TPDFImageDecoder::kStencil ? decoder : nullptr;
}

TPDFImageDecoder& TPDFType3Rasterizer::KeepStencil(std::string_view glyph, std::size_t dataStart,
                                                   std::unique_ptr<TPDFImageDecoder> decoder) {
  return CacheImage(InlineImageKey(glyph, dataStart), std::move(decoder));
}

const TPDFType3Rasterizer::TStencilGlyph* TPDFType3Rasterizer::KeptStencilGlyph(const std::string& glyph) const {
  const auto found = stencilGlyphs_.find(glyph);
  return found != stencilGlyphs_.end() ? &found->second : nullptr;
}

void TPDFType3Rasterizer::KeepStencilGlyph(const std::string& glyph, const TStencilGlyph& stencilGlyph) {
  // Replaces any stencil glyph kept earlier under the same name.
  stencilGlyphs_[glyph] = stencilGlyph;
}

void TPDFType3Rasterizer::ClearImages() {
  // Stencil glyphs point into the decoders, so they must go with them.
  stencilGlyphs_.clear();
  InlineImages.Clear();
  imageDecoders_.clear();
  cachedImageBytes_ = 0;
}

TPDFImageDecoder& TPDFType3Rasterizer::InlineImageDecoder(std::string_view glyph, const TPDFInlineImage& image) {
  std::string key = InlineImageKey(glyph, image.DataStart);
  const int index = InlineImages.IndexOf(key);
  // Same key scheme as KeptStencil, so a decoder loaded here is found there when it is a stencil.
  if (index >= 0) return *static_cast<TPDFImageDecoder*>(InlineImages.GetObject(index));
  auto decoder = std::make_unique<TPDFImageDecoder>();
  decoder->OnResolveObject = OnResolveObject;
  decoder->LoadInlineImage(image, FontDictionary ? FontDictionary->OwnerPool : nullptr);
  return CacheImage(std::move(key), std::move(decoder));
}

TPDFImageDecoder& TPDFType3Rasterizer::CacheImage(std::string key, std::unique_ptr<TPDFImageDecoder> decoder) {
  const std::size_t size = decoder->DataSize();
  // With 90,000,000 bytes cached and a 20,000,000-byte decoder arriving, the cache is emptied and
  // then holds 20,000,000; a decoder larger than the cap is still kept alone.
  if (cachedImageBytes_ + size > kMaxCachedImageBytes) ClearImages();
  cachedImageBytes_ += size;
  // InlineImages holds a raw pointer; imageDecoders_ owns the decoder.
  InlineImages.AddObject(key, decoder.get());
  imageDecoders_.push_back(std::move(decoder));
  return *imageDecoders_.back();
}

bool TPDFType3Rasterizer::DrawGlyph(TPDFGenericCanvas& canvas, const TPDFMatrix& matrix, std::string_view glyph,
                                    double x, double y) {
  const int index = CharNames.IndexOf(glyph);
  if (index < 0 || index >= CharProcs.GetCount()) return false;
  // After a called-off read the text is empty and the glyph draws nothing this time.
  GetCharProc(glyph);  // decoded at the glyph's first use
  const std::string& text = CharProcs.Get(index);
  auto* pintoro = dynamic_cast<TPDFPintoro*>(&canvas);
  TPDFDictionary* resources = nullptr;
  if (FontDictionary) {
    TPDFObject* entry = FontDictionary->GetValue("Resources", false);
    // Resources are resolved only when the entry is a reference and the event is set.
    resources = PDFCast<TPDFDictionary>(PDFCast<TPDFIndRef>(entry) && OnResolveObject ? OnResolveObject(entry) : entry);
  }
  TPDFMatrix m;
  // m combines the (x, y) offset in glyph units with matrix; q, Q and cm update it as the
  // procedure runs.
  MultiplyMatrix(m, TPDFMatrix{1, 0, 0, 1, x, y}, matrix);
  std::vector<TPDFMatrix> saved;  // the matrices q saved, for Q
  std::vector<double> numbers;
  // Transforms the operand pair starting at index i through the current m.
  auto point = [&](std::size_t i, double& px, double& py) { TransformPoint(m, numbers[i], numbers[i + 1], px, py); };
  std::size_t at = 0;
  while (at < text.size()) {
    // Delimiters are skipped one by one, so array brackets, string parentheses and name slashes
    // never form tokens.
    if (IsProcedureDelimiter(text[at])) {
      if (text[at] == '%') {
        while (at < text.size() && text[at] != '\n' && text[at] != '\r') ++at;
      } else {
        ++at;
      }
      continue;
    }
    const std::size_t start = at;
    while (at < text.size() && !IsProcedureDelimiter(text[at])) ++at;
    const std::string_view token(text.data() + start, at - start);
    const char c = token[0];
    // A token starting with a digit, sign or dot is an operand; a non-finite value counts as 0.
    if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') {
      const double value = PDFStrToFloat(token);
      numbers.push_back(std::isfinite(value) ? value : 0);
      // Only the last 64 operands are kept; operators read from the end of the list.
      if (numbers.size() > 64) numbers.erase(numbers.begin());
      continue;
    }
    // An operator with too few operands does nothing, and its operands are still dropped below.
    const std::size_t n = numbers.size();
    double x1, y1, x2, y2, x3, y3;
    if (token == "m" && n >= 2) {
      point(n - 2, x1, y1);
      canvas.MoveTo(x1, y1);
    } else if (token == "l" && n >= 2) {
      point(n - 2, x1, y1);
      canvas.LineTo(x1, y1);
    } else if (token == "c" && n >= 6) {
      point(n - 6, x1, y1);
      point(n - 4, x2, y2);
      point(n - 2, x3, y3);
      canvas.CurveTo(x1, y1, x2, y2, x3, y3);
    } else if (token == "re" && n >= 4) {
      const double rx = numbers[n - 4], ry = numbers[n - 3], w = numbers[n - 2], h = numbers[n - 1];
      // For "0 0 10 20 re" the corners are (0,0), (10,0), (10,20), (0,20), each transformed and
      // then closed.
      const double corners[4][2] = {{rx, ry}, {rx + w, ry}, {rx + w, ry + h}, {rx, ry + h}};
      for (int i = 0; i < 4; ++i) {
        TransformPoint(m, corners[i][0], corners[i][1], x1, y1);
        if (i == 0) {
          canvas.MoveTo(x1, y1);
        } else {
          canvas.LineTo(x1, y1);
        }
      }
      canvas.ClosePath();
    } else if (token == "h") {
      canvas.ClosePath();
    } else if (token == "q") {
      // A q past the depth limit saves nothing, so its Q restores an older matrix.
      if (saved.size() < kMaxSavedMatrices) saved.push_back(m);
    } else if (token == "Q") {
      if (!saved.empty()) {
        m = saved.back();
        saved.pop_back();
      }
    } else if (token == "BI") {
      TPDFInlineImage image;
      // Without its end the rest of the procedure is image data: nothing after it draws.
      if (!ParseInlineImage(text, at, image, OnResolveObject, resources)) break;
      if (pintoro) InlineImageDecoder(glyph, image).DrawToCanvas(*pintoro, m.data(), FillColor);
    } else if (token == "cm" && n >= 6) {
      MultiplyMatrix(m, TPDFMatrix{numbers[n - 6], numbers[n - 5], numbers[n - 4], numbers[n - 3], numbers[n - 2],
                                   numbers[n - 1]},
                     m);
    }
    // Every operator, including unknown ones such as f or d0, clears the operands.
    numbers.clear();
  }
  // True even when the procedure is empty or could not be read.
  return true;
}

}  // namespace orvane::pdf
