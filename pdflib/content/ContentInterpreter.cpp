// The content-stream interpreter behind TPDFRenderer::RenderContentStream.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "pdflib/base/NumberText.h"
#include "pdflib/base/WorkCancellation.h"
#include "pdflib/canvas/Pintoro.h"
#include "pdflib/canvas/GenericShape.h"
#include "pdflib/color/PDFFunction.h"
#include "pdflib/content/ContentReader.h"
#include "pdflib/content/Shading.h"
#include "pdflib/content/Renderer.h"
#include "pdflib/fonts/FontCollection.h"
#include "pdflib/fonts/Type3Rasterizer.h"
#include "pdflib/image/ImageDecoder.h"
#include "pdflib/image/InlineImage.h"
#include "pdflib/objects/PDFObject.h"
#include "pdflib/objects/PDFStructure.h"
#include "pdflib/text/LetterSpacing.h"

namespace orvane::pdf {

namespace {

// Raised when interpretations nest too deeply; nested levels pass it up to the outermost one.
class ENestingTooDeep : public std::runtime_error {
 public:
  explicit ENestingTooDeep(const char* what = "Content nests too deeply") : std::runtime_error(what) {}
};

// Bounds that keep damaged content from growing memory without end. The operand stack drops
// its oldest half when full: operators only ever read the newest operands.
constexpr std::size_t kMaxOperands = 65536;
constexpr std::size_t kMaxSaveDepth = 4096;
constexpr std::size_t kMaxMarkedContent = 65536;

// True when op is name. Compared in place: a content stream runs hundreds of thousands of
// operators through a chain of such tests, and a library call for each test costs more than
// the operators themselves (a bitmap font's glyphs are each a run of their own).
template <std::size_t N>
inline bool IsOperator(std::string_view op, const char (&name)[N]) {
  if (op.size() != N - 1) return false;
  for (std::size_t i = 0; i + 1 < N; ++i)
    if (op[i] != name[i]) return false;
  return true;
}

}  // namespace

// The operators of a glyph procedure's run, while they are those of a glyph that only draws one
// stencil: d0 or d1, q, cm, an inline image the font keeps as a stencil, Q, and nothing else.
struct TStencilGlyphRecord {
  // Takes each token the run executes; operands (numbers, names, strings) pass.
  void Saw(std::string_view op) {
    static constexpr std::string_view kSteps[] = {"d1", "q", "cm", "BI", "Q"};
    const char first = op.empty() ? '\0' : op[0];
    if ((first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.' || first == '/' ||
        first == '(' || first == '<' || first == '[')
      return;
    if (step_ < std::size(kSteps) && (op == kSteps[step_] || (step_ == 0 && op == "d0"))) {
      ++step_;
    } else {
      Broken();
    }
  }
  void Broken() { step_ = kBroken; }
  bool Complete() const { return step_ == 5 && Glyph.Stencil; }

  TPDFType3Rasterizer::TStencilGlyph Glyph;

 private:
  static constexpr std::size_t kBroken = 100;
  std::size_t step_ = 0;
};

namespace {

// An inline image's data is looked for this far ahead of BI, and no further.
constexpr std::size_t kInlineLookahead = std::size_t{1} << 20;
constexpr std::size_t kMaxInlineImageBytes = std::size_t{16} << 20;

// Token characters outside this range are never operators.
bool MayBeOperator(std::string_view token) { return !token.empty() && token[0] >= '"' && token[0] <= 'y'; }

double Distance(const TPDFMatrix& m, double length) {
  double x0, y0, x1, y1;
  TransformPoint(m, 0, 0, x0, y0);
  TransformPoint(m, 0, length, x1, y1);
  return std::hypot(x1 - x0, y1 - y0);
}

// An image XObject's decoder as the renderer's image cache keeps it.
class TCachedImageDecoder : public TPDFCachedImage {
 public:
  std::size_t MemorySize() const override { return Decoder.DataSize(); }
  TPDFImageDecoder Decoder;
  std::size_t Charged = 0;  // of the cache's bound, as last counted
};

// A tiling pattern fill runs at most this many cells.
constexpr double kMaxPatternCells = 10'000;

// The cache drops every decoder before it would grow past this many bytes of pictures.
constexpr std::uint64_t kMaxImageCacheBytes = 100'000'000;

// A fill colour (red in the low byte) as the text collector writes it: "#RRGGBB".
std::string ColourText(std::uint32_t colour) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text = "#000000";
  for (int i = 0; i < 3; ++i) {
    const std::uint32_t c = colour >> (8 * i) & 0xFF;
    text[1 + 2 * static_cast<std::size_t>(i)] = kHex[c >> 4];
    text[2 + 2 * static_cast<std::size_t>(i)] = kHex[c & 15];
  }
  return text;
}

// A number of a PDF object, or nullptr.
TPDFNumeric* AsNumber(TPDFObject* object) { return PDFCast<TPDFNumeric>(object); }

// The blend mode of a name; Normal for names not known (Compatible among them).
TPDFPintoro::TBlendMode BlendModeNamed(const std::string& name) {
  static const char* const names[] = {"Normal",     "Multiply",   "Screen",    "Overlay",   "Darken",     "Lighten",
                                      "ColorDodge", "ColorBurn",  "HardLight", "SoftLight", "Difference", "Exclusion",
                                      "Hue",        "Saturation", "Color",     "Luminosity"};
  for (std::size_t i = 0; i < std::size(names); ++i)
    if (name == names[i]) return static_cast<TPDFPintoro::TBlendMode>(i);
  return TPDFPintoro::kNormal;
}

}  // namespace

// One interpretation: its own operand stack, save stack, marked-content list and flags.
class TPDFContentRun {
 public:
  TPDFContentRun(TPDFRenderer& renderer, TPDFPintoro& canvas)
      : r_(renderer),
        canvas_(canvas),
        glyphFont_(renderer.glyphFont_),
        glyphName_(renderer.glyphName_),
        glyphRecord_(renderer.glyphRecord_) {
    renderer.glyphFont_ = nullptr;
    renderer.glyphName_ = nullptr;
    renderer.glyphRecord_ = nullptr;
    reader_.KeepValid(&operands_);
  }

  void Run(TPDFObject* pageOrForm, std::string_view content, TPDFIndRef* reference);
  // Draws the appearances of page's annotations that are shown.
  void DrawAnnotations(TPDFDictionary* page);
  // The tokenizer position in the whole content, counted from 1.
  std::size_t Position() const { return reader_.Offset() + reader_.Position() + 1; }

 private:
  // Content text and resources.
  // A stream's whole text, empty when it decodes to more than maxOutput bytes.
  std::string StreamText(TPDFStream* stream, TPDFIndRef* reference, std::size_t maxOutput);
  // A reader of the page's /Contents streams, decrypted through the renderer's events.
  TContentReader PageContent(TPDFDictionary* page);
  TContentReader StreamContent(std::vector<std::pair<TPDFStream*, TPDFIndRef*>> streams);
  TPDFObject* Resolve(TPDFObject* object) { return r_.Resolve(object); }
  TPDFDictionary* ResourceDictionary(std::string_view kind);
  TPDFObject* Resource(std::string_view kind, std::string_view name);

  // Operands.
  void Push(std::string_view token);
  double PopNumber();
  std::string_view PopString();

  void Execute(std::string_view op);
  void Save();
  void Restore(bool selectFont);
  void SelectFont();
  void Pen();
  void Brush(int rule);
  template <typename Paint>
  void PaintWith(Paint paint);
  void DevicePoint(double x, double y, double& dx, double& dy) const { TransformPoint(r_.CTM, x, y, dx, dy); }
  void OpenPath();
  void SetColor(bool fill);
  // The position of a space of family ("Separation3") in a list of count; -1 when it is not.
  static long SpaceIndex(std::string_view space, std::string_view family, std::size_t count);
  // Colour components of space: 0 for a space without a conversion (Pattern, unknown).
  int ComponentCount(std::string_view space) const;
  // The colour of ComponentCount(space) components; postScript gets the PostScript text of
  // Separation and DeviceN colours and is cleared for others.
  TPDFColorValue ConvertColor(std::string_view space, const std::vector<double>& components, std::string& postScript);
  std::string ColorSpaceOf(std::string_view name);
  // The space string of a colour-space object; resourceName tells spaces kept by the renderer
  // apart (one Separation per name).
  std::string SpaceOfObject(TPDFObject* space, const std::string& resourceName);
  void SetGraphicsState(std::string_view name);
  // Readies the canvas to paint in the state's blend mode and through its soft mask, drawing
  // the mask first when the canvas does not hold it over area (the device box the painting
  // stays in; nullptr: all the clip lets through). Called before every painting.
  void Effects(const double* area = nullptr);
  // Draws the state's soft mask over area into the canvas's held mask; a mask that cannot be
  // drawn (no group, an unknown kind, reached again while it is drawn) leaves the held mask as
  // it was.
  void DrawSoftMask(const TPDFPintoro::TSoftMaskKey& key, const double* area);
  // Runs draw, whose paintings overlap one another (a shading on its background, a pattern's
  // cells), as one group laid onto the page in the state's blend mode and through its mask.
  template <typename Draw>
  void Grouped(Draw draw);
  void DrawXObject(std::string_view name);
  void SkipInlineImage();
  // Reads the inline image after BI and draws it; damaged ones are stepped over.
  void DrawInlineImage();
  // The decoded image of an image XObject: from the renderer's cache, else loaded (and cached
  // when reached through a reference; owned tells the caller to free one that is not).
  TCachedImageDecoder* ImageDecoder(TPDFStream* stream, TPDFIndRef* reference, std::unique_ptr<TCachedImageDecoder>& owned);
  // Counts what a cached image (or one about to join the cache) holds now against the cache's
  // bound; when the bound would be passed, every other image leaves the cache.
  void ChargeImageCache(TCachedImageDecoder& image);
  void BeginMarkedContent(bool withProperties);
  void SetTextPosition(double tx, double ty);
  void ShowText();
  // Runs the procedure of a Type 3 glyph at (x, y) glyph units of matrix (glyph space).
  void DrawType3Glyph(TPDFType3Rasterizer& font, const TPDFMatrix& matrix, const std::string& glyph, double x,
                      double y);
  // Draws a glyph kept as one stencil at (x, y) glyph units of matrix, as its procedure would.
  void DrawStencilGlyph(const TPDFType3Rasterizer::TStencilGlyph& kept, const TPDFMatrix& matrix, double x,
                        double y);
  // Intersects the clip with the rectangle of the space matrix maps onto the device.
  void ClipToRectangle(double x0, double y0, double x1, double y1, int rule, const TPDFMatrix& matrix);
  // count finite numbers from the array object resolves to; false when it holds other things.
  bool Numbers(TPDFObject* object, int count, double* out);
  // Interprets a form or appearance stream with the current resources as its fallback.
  // content, when given, is the stream's data already decoded.
  void RenderNested(TPDFStream* stream, TPDFIndRef* reference, std::string_view content = {});

  // Patterns and shadings.
  // Paints the open path's fill with the fill pattern, when the fill space is a Pattern space,
  // and answers true; the path is used up. False (nothing done) for other spaces.
  bool PatternFill(int rule);
  // Paints the fill pattern inside the current clip.
  void PaintPattern();
  // Paints shading through matrix inside the clip and the shading's box; a pattern's
  // background first, when withBackground.
  void PaintShading(TPDFObject* shading, const TPDFMatrix& matrix, bool withBackground);
  // Repeats the cell of a tiling pattern, matrix mapping pattern space onto the device.
  void PaintTiling(TPDFStream* pattern, TPDFIndRef* reference, const TPDFMatrix& matrix);
  // Adds a path operation to the copy kept of a path filled with a pattern.
  template <typename Add>
  void RecordPath(Add add) {
    if (recordPath_) add(patternPath_);
  }

  TPDFRenderer& r_;
  TPDFPintoro& canvas_;
  TContentReader reader_;  // keeps operands_ valid
  TPDFDictionary* resources_ = nullptr;
  TPDFGraphicsState state_;
  std::vector<TPDFGraphicsState> saved_;
  std::vector<std::string_view> operands_;
  std::size_t arrayCount_ = 0;
  std::vector<bool> markedContent_;  // the visibility each open marked-content sequence restores
  bool pathOpen_ = false;
  // The path being built, in device pixels, while the fill space is a Pattern space: a
  // pattern fill uses the canvas's path up as its clip, and B strokes it afterwards.
  TPDFGenericShape patternPath_;
  bool recordPath_ = false;
  int pendingClipRule_ = 0;  // the rule of a W or W* that waits for the path's painting
  bool visible_ = true;
  bool glyphWithoutColor_ = false;
  // The letter-spaced run (a heading set wide) the last string shown belonged to.
  TLetterSpacedRun letterSpacedRun_;
  // The Type 3 glyph whose procedure this run is, when it is one.
  TPDFType3Rasterizer* glyphFont_ = nullptr;
  const std::string* glyphName_ = nullptr;
  TStencilGlyphRecord* glyphRecord_ = nullptr;
};

std::string TPDFContentRun::StreamText(TPDFStream* stream, TPDFIndRef* reference, std::size_t maxOutput) {
  if (reference && r_.OnDecryptStream) r_.OnDecryptStream(stream, reference);
  std::string data;
  try {
    data = stream->Decode(maxOutput);
  } catch (...) {
    if (reference && r_.OnRestoreStream) r_.OnRestoreStream(stream, reference);
    throw;
  }
  if (reference && r_.OnRestoreStream) r_.OnRestoreStream(stream, reference);
  return data;
}

TContentReader TPDFContentRun::StreamContent(std::vector<std::pair<TPDFStream*, TPDFIndRef*>> streams) {
  TContentReader reader(std::move(streams), r_.OnDecryptStream, r_.OnRestoreStream);
  reader.KeepValid(&operands_);
  return reader;
}

TContentReader TPDFContentRun::PageContent(TPDFDictionary* page) {
  TPDFObject* contents = page->GetValue("Contents", false);
  std::vector<std::pair<TPDFStream*, TPDFIndRef*>> streams;
  auto add = [&](TPDFObject* object) {
    auto* ref = PDFCast<TPDFIndRef>(object);
    if (auto* stream = PDFCast<TPDFStream>(Resolve(object))) streams.emplace_back(stream, ref);
  };
  if (auto* array = PDFCast<TPDFArray>(Resolve(contents))) {
    for (int i = 0; i < array->GetCount(); ++i) add(array->GetItem(i));
  } else {
    add(contents);
  }
  return StreamContent(std::move(streams));
}

TPDFDictionary* TPDFContentRun::ResourceDictionary(std::string_view kind) {
  return resources_ ? PDFCast<TPDFDictionary>(Resolve(resources_->GetValue(kind, false))) : nullptr;
}

TPDFObject* TPDFContentRun::Resource(std::string_view kind, std::string_view name) {
  auto* dictionary = ResourceDictionary(kind);
  if (!dictionary) return nullptr;
  if (!name.empty() && name[0] == '/') name.remove_prefix(1);
  // Operand names are raw tokens, while the parser decoded the keys' "#xx" escapes.
  if (name.find('#') != std::string_view::npos) return dictionary->GetValue(DecodeNameText(name), false);
  return dictionary->GetValue(name, false);
}

void TPDFContentRun::Push(std::string_view token) {
  if (operands_.size() >= kMaxOperands) {
    operands_.erase(operands_.begin(), operands_.begin() + kMaxOperands / 2);
    arrayCount_ = std::min(arrayCount_, operands_.size());
  }
  operands_.push_back(token);
}

double TPDFContentRun::PopNumber() {
  if (operands_.empty()) return 0;
  const double value = PDFStrToFloat(operands_.back());
  operands_.pop_back();
  return std::isfinite(value) ? value : 0;
}

std::string_view TPDFContentRun::PopString() {
  if (operands_.empty()) return {};
  const std::string_view value = operands_.back();
  operands_.pop_back();
  return value;
}

void TPDFContentRun::Save() {
  if (saved_.size() >= kMaxSaveDepth) throw std::runtime_error("Too many nested saves");
  state_.ClipState = canvas_.SaveClip();
  state_.Matrix = r_.CTM;
  saved_.push_back(state_);
}

void TPDFContentRun::Restore(bool selectFont) {
  if (!saved_.empty()) {
    state_ = std::move(saved_.back());
    saved_.pop_back();
  }
  canvas_.RestoreClip(state_.ClipState);
  r_.CTM = state_.Matrix;
  if (selectFont) SelectFont();
}

void TPDFContentRun::SelectFont() {
  if (!r_.FontCollection || state_.Font.empty()) return;
  const std::string& font = state_.Font;
  if (font.size() > 2 && font.compare(font.size() - 2, 2, " R") == 0) {
    TPDFStructure* pool = resources_ ? resources_->OwnerPool : nullptr;
    if (pool) {
      if (auto* ref = PDFCast<TPDFIndRef>(pool->StrToObject(font))) r_.FontCollection->SelectFont(ref);
    }
  }
  if (!resources_ || font[0] != '/') return;
  TPDFObject* entry = Resource("Font", font);
  if (auto* ref = PDFCast<TPDFIndRef>(entry)) {
    r_.FontCollection->SelectFont(ref);
  } else if (auto* dictionary = PDFCast<TPDFDictionary>(entry)) {
    r_.FontCollection->SelectFontDictionary(dictionary);
  }
}

void TPDFContentRun::Pen() {
  canvas_.StrokeOpacity = state_.StrokeAlpha;
  canvas_.StrokeColor = state_.StrokeColor;
  canvas_.PenWidth = Distance(r_.CTM, state_.LineWidth);
  std::vector<float> dashes;
  const double unit = state_.LineWidth > 0 ? state_.LineWidth : 1.0;
  for (double d : state_.DashArray) dashes.push_back(static_cast<float>(d / unit));
  canvas_.SetDash(dashes, state_.DashPhase / unit);
  canvas_.LineJoin = state_.LineJoin;
  canvas_.LineCap = state_.LineCap;
  canvas_.MiterLimit = state_.MiterLimit;
}

void TPDFContentRun::Brush(int rule) {
  canvas_.FillOpacity = state_.FillAlpha;
  if (rule != 0) canvas_.SetFillMode(rule);
  canvas_.FillColor = state_.FillColor;
}

template <typename Paint>
void TPDFContentRun::PaintWith(Paint paint) {
  if (visible_) {
    // The path's box, wide enough for its stroke's joins and caps, bounds what needs the mask.
    const double pen = std::isfinite(canvas_.PenWidth) ? std::fabs(canvas_.PenWidth) : 0;
    const double miter = std::isfinite(canvas_.MiterLimit) ? std::clamp(canvas_.MiterLimit, 1.5, 1e4) : 10;
    double box[4];
    Effects(canvas_.PathExtents(pen * miter / 2 + 2, box) ? box : nullptr);
    paint();
  } else {
    canvas_.EndPathNoPaint();
  }
  pathOpen_ = false;
  pendingClipRule_ = 0;
}

void TPDFContentRun::OpenPath() {
  if (pathOpen_) return;
  canvas_.NewPath();
  pathOpen_ = true;
  recordPath_ = state_.FillColorSpace.compare(0, 7, "Pattern") == 0;
  patternPath_.Commands.clear();
}

long TPDFContentRun::SpaceIndex(std::string_view space, std::string_view family, std::size_t count) {
  if (space.size() <= family.size() || space.substr(0, family.size()) != family) return -1;
  long index = -1;
  const std::string_view digits = space.substr(family.size());
  if (std::from_chars(digits.data(), digits.data() + digits.size(), index).ec != std::errc()) return -1;
  return index >= 0 && index < static_cast<long>(count) ? index : -1;
}

int TPDFContentRun::ComponentCount(std::string_view space) const {
  if (space == "DeviceGray") return 1;
  if (space == "DeviceRGB") return 3;
  if (space == "DeviceCMYK") return 4;
  if (SpaceIndex(space, "Separation", r_.SeparationSpaces.size()) >= 0) return 1;
  if (long n = SpaceIndex(space, "DeviceN", r_.DeviceNSpaces.size()); n >= 0)
    return std::clamp(r_.DeviceNSpaces[n]->ColorantCount, 0, 32);
  if (SpaceIndex(space, "Lab", r_.LabSpaces.size()) >= 0) return 3;
  return 0;
}

TPDFColorValue TPDFContentRun::ConvertColor(std::string_view space, const std::vector<double>& c,
                                            std::string& postScript) {
  auto& manager = r_.ColorManager;
  postScript.clear();
  if (space == "DeviceRGB") return manager.RGBToColor(c[0], c[1], c[2]);
  if (space == "DeviceCMYK") {
    double red, g, b;
    manager.CMYKToRGB(c[0], c[1], c[2], c[3], red, g, b);
    return manager.RGBToColor(red, g, b);
  }
  if (space == "DeviceGray") return static_cast<std::uint32_t>(std::lround(255 * std::clamp(c[0], 0.0, 1.0))) * 65793u;
  if (long i = SpaceIndex(space, "Separation", r_.SeparationSpaces.size()); i >= 0) {
    auto& separation = *r_.SeparationSpaces[i];
    separation.ConvertTint(c[0]);
    postScript = separation.PostScriptColor;
    return separation.Color;
  }
  if (long n = SpaceIndex(space, "DeviceN", r_.DeviceNSpaces.size()); n >= 0) {
    auto& deviceN = *r_.DeviceNSpaces[n];
    deviceN.ConvertTints(c);
    postScript = deviceN.PostScriptColor;
    return deviceN.Color;
  }
  const long l = SpaceIndex(space, "Lab", r_.LabSpaces.size());
  return LabToColor(*r_.LabSpaces[l], c[0], c[1], c[2], manager);
}

void TPDFContentRun::SetColor(bool fill) {
  if (glyphWithoutColor_) return;
  std::string_view space = fill ? state_.FillColorSpace : state_.StrokeColorSpace;
  if (space.substr(0, 7) == "Pattern") {
    // The pattern's name comes last; an uncoloured pattern's colour comes before it.
    std::string& pattern = fill ? state_.FillPattern : state_.StrokePattern;
    if (!operands_.empty() && !operands_.back().empty() && operands_.back()[0] == '/') pattern = PopString();
    if (space.size() <= 8) return;
    space.remove_prefix(8);
  }
  const int count = ComponentCount(space);
  if (count == 0) return;  // an unknown space leaves its operands
  std::vector<double> components(static_cast<std::size_t>(count));
  for (auto it = components.rbegin(); it != components.rend(); ++it) *it = PopNumber();
  std::string& postScript = fill ? state_.FillPostScriptColor : state_.StrokePostScriptColor;
  (fill ? state_.FillColor : state_.StrokeColor) = ConvertColor(space, components, postScript);
}

std::string TPDFContentRun::ColorSpaceOf(std::string_view name) {
  if (name == "/DeviceRGB" || name == "/DeviceGray" || name == "/DeviceCMYK" || name == "/Pattern")
    return std::string(name.substr(1));
  const std::string resourceName(!name.empty() && name[0] == '/' ? name.substr(1) : name);
  return SpaceOfObject(Resolve(Resource("ColorSpace", name)), resourceName);
}

std::string TPDFContentRun::SpaceOfObject(TPDFObject* space, const std::string& resourceName) {
  if (auto* spaceName = PDFCast<TPDFName>(space)) {
    const std::string& n = spaceName->NameValue;
    if (n == "DeviceRGB" || n == "DeviceGray" || n == "DeviceCMYK" || n == "Pattern") return n;
    return "DeviceRGB";
  }
  auto* array = PDFCast<TPDFArray>(space);
  auto* family = array && array->GetCount() > 0 ? PDFCast<TPDFName>(Resolve(array->GetItem(0))) : nullptr;
  if (!family) return "DeviceRGB";
  const std::string& kind = family->NameValue;
  if (kind == "Pattern") {
    // [/Pattern base]: uncoloured patterns take their colour in the base space.
    if (array->GetCount() < 2) return "Pattern";
    const std::string base = SpaceOfObject(Resolve(array->GetItem(1)), resourceName + " base");
    return base.substr(0, 7) == "Pattern" ? "Pattern" : "Pattern:" + base;
  }
  if (kind == "ICCBased") {
    auto* profile = array->GetCount() > 1 ? PDFCast<TPDFStream>(Resolve(array->GetItem(1))) : nullptr;
    if (!profile) return "DeviceRGB";
    if (auto* alternate = PDFCast<TPDFName>(Resolve(profile->GetDictionary()->GetValue("Alternate", false))))
      return alternate->NameValue;
    auto* n = AsNumber(Resolve(profile->GetDictionary()->GetValue("N", false)));
    const long components = n ? std::lround(n->Number) : 0;
    if (components == 1) return "DeviceGray";
    if (components == 4) return "DeviceCMYK";
    return "DeviceRGB";
  }
  if (kind == "Separation") {
    for (std::size_t i = 0; i < r_.SeparationSpaces.size(); ++i)
      if (r_.SeparationSpaces[i]->ResourceName == resourceName) return "Separation" + std::to_string(i);
    auto separation = std::make_unique<TPDFSeparationColorSpace>(&r_.ColorManager);
    separation->OnResolveObject = r_.OnResolveObject;
    separation->LoadFromArray(array, resourceName);
    r_.SeparationSpaces.push_back(std::move(separation));
    return "Separation" + std::to_string(r_.SeparationSpaces.size() - 1);
  }
  if (kind == "DeviceN") {
    auto deviceN = std::make_unique<TPDFDeviceNColorSpace>(&r_.ColorManager);
    deviceN->OnResolveObject = r_.OnResolveObject;
    deviceN->LoadFromArray(array, resourceName);
    r_.DeviceNSpaces.push_back(std::move(deviceN));
    return "DeviceN" + std::to_string(r_.DeviceNSpaces.size() - 1);
  }
  if (kind == "Lab") {
    auto lab = std::make_unique<TPDFLabColorSpace>();
    lab->OnResolveObject = r_.OnResolveObject;
    lab->LoadFromArray(array);
    r_.LabSpaces.push_back(std::move(lab));
    return "Lab" + std::to_string(r_.LabSpaces.size() - 1);
  }
  return "DeviceRGB";
}

void TPDFContentRun::SetGraphicsState(std::string_view name) {
  auto* parameters = PDFCast<TPDFDictionary>(Resolve(Resource("ExtGState", name)));
  if (!parameters) return;
  if (auto* type = PDFCast<TPDFName>(Resolve(parameters->GetValue("Type", false))); type && type->NameValue != "ExtGState")
    return;
  auto number = [&](std::string_view key) { return AsNumber(Resolve(parameters->GetValue(key, false))); };
  if (auto* n = number("LW")) state_.LineWidth = n->Number;
  if (auto* n = number("LC")) state_.LineCap = n->GetIntValue();
  if (auto* n = number("LJ")) state_.LineJoin = n->GetIntValue();
  if (auto* n = number("ML")) state_.MiterLimit = n->Number;
  if (auto* n = number("CA")) state_.StrokeAlpha = n->Number;
  if (auto* n = number("ca")) state_.FillAlpha = n->Number;
  if (TPDFObject* mask = Resolve(parameters->GetValue("SMask", false))) {
    // /None, or anything that is no mask, ends the mask.
    state_.SoftMask = PDFCast<TPDFDictionary>(mask);
    state_.SoftMaskMatrix = r_.CTM;
  }
  if (TPDFObject* blend = Resolve(parameters->GetValue("BM", false))) {
    // An array names modes in order of preference; the first one known counts.
    state_.BlendMode = TPDFPintoro::kNormal;
    if (auto* name = PDFCast<TPDFName>(blend)) state_.BlendMode = BlendModeNamed(name->NameValue);
    if (auto* names = PDFCast<TPDFArray>(blend)) {
      for (int i = 0; i < names->GetCount(); ++i) {
        auto* n = PDFCast<TPDFName>(Resolve(names->GetItem(i)));
        if (n && (BlendModeNamed(n->NameValue) != TPDFPintoro::kNormal || n->NameValue == "Normal")) {
          state_.BlendMode = BlendModeNamed(n->NameValue);
          break;
        }
      }
    }
  }
  auto* font = PDFCast<TPDFArray>(Resolve(parameters->GetValue("Font", false)));
  if (font && font->GetCount() == 2) {
    auto* ref = PDFCast<TPDFIndRef>(font->GetItem(0));
    auto* size = AsNumber(Resolve(font->GetItem(1)));
    if (ref && size) {
      state_.Font = std::to_string(ref->RefObjNumber) + " " + std::to_string(ref->RefGenNumber) + " R";
      state_.FontSize = size->Number;
    }
  }
}

void TPDFContentRun::Effects(const double* area) {
  if (canvas_.Mode() != 2) return;
  canvas_.SetBlendMode(static_cast<TPDFPintoro::TBlendMode>(state_.BlendMode));
  bool masked = false;
  if (state_.SoftMask) {
    TPDFPintoro::TSoftMaskKey key;
    key.Source = state_.SoftMask;
    std::copy(state_.SoftMaskMatrix.begin(), state_.SoftMaskMatrix.end(), key.Matrix);
    if (!canvas_.HoldsSoftMask(key, area)) DrawSoftMask(key, area);
    masked = canvas_.HoldsSoftMask(key, area);
  }
  canvas_.UseSoftMask(masked);
}

void TPDFContentRun::DrawSoftMask(const TPDFPintoro::TSoftMaskKey& key, const double* area) {
  const TPDFDictionary* mask = state_.SoftMask;
  auto* kind = PDFCast<TPDFName>(Resolve(mask->GetValue("S", false)));
  const bool luminosity = kind && kind->NameValue == "Luminosity";
  if (!luminosity && !(kind && kind->NameValue == "Alpha")) return;
  TPDFObject* entry = mask->GetValue("G", false);
  auto* reference = PDFCast<TPDFIndRef>(entry);
  auto* group = PDFCast<TPDFStream>(Resolve(entry));
  if (!reference || !group) return;
  if (std::find(r_.masksDrawn_.begin(), r_.masksDrawn_.end(), mask) != r_.masksDrawn_.end()) return;
  TPDFDictionary* dictionary = group->GetDictionary();
  TPDFMatrix matrix = state_.SoftMaskMatrix;
  double m[6];
  if (Numbers(dictionary->GetValue("Matrix", false), 6, m))
    MultiplyMatrix(matrix, TPDFMatrix{m[0], m[1], m[2], m[3], m[4], m[5]}, matrix);
  double box[4], corners[8];
  const bool boxed = Numbers(dictionary->GetValue("BBox", false), 4, box);
  if (boxed) {
    const double points[4][2] = {{box[0], box[1]}, {box[2], box[1]}, {box[2], box[3]}, {box[0], box[3]}};
    for (int i = 0; i < 4; ++i) TransformPoint(matrix, points[i][0], points[i][1], corners[2 * i], corners[2 * i + 1]);
  }
  // The backdrop is given in the group's colour space; its component count tells which.
  std::uint32_t backdrop = 0;
  if (auto* colour = PDFCast<TPDFArray>(Resolve(mask->GetValue("BC", false)))) {
    const int count = colour->GetCount();
    std::vector<double> c(static_cast<std::size_t>(std::max(count, 0)));
    if ((count == 1 || count == 3 || count == 4) && Numbers(colour, count, c.data())) {
      std::string postScript;
      backdrop = ConvertColor(count == 1 ? "DeviceGray" : count == 3 ? "DeviceRGB" : "DeviceCMYK", c, postScript);
    }
  }
  std::uint8_t transfer[256];
  for (int i = 0; i < 256; ++i) transfer[i] = static_cast<std::uint8_t>(i);
  TPDFObject* transferEntry = Resolve(mask->GetValue("TR", false));
  if (transferEntry && !PDFCast<TPDFName>(transferEntry)) {
    try {
      if (std::unique_ptr<TPDFFunction> function = CreatePDFFunction(transferEntry)) {
        TPDFDoubleArray in(1), out;
        for (int i = 0; i < 256; ++i) {
          in.assign(1, i / 255.0);
          function->Evaluate(in, out);
          const double v = out.empty() || !std::isfinite(out[0]) ? 0 : std::clamp(out[0], 0.0, 1.0);
          transfer[i] = static_cast<std::uint8_t>(std::lround(v * 255));
        }
      }
    } catch (const std::exception&) {
      for (int i = 0; i < 256; ++i) transfer[i] = static_cast<std::uint8_t>(i);
    }
  }
  if (!canvas_.BeginSoftMask(boxed ? corners : nullptr, luminosity, backdrop, area)) return;
  r_.masksDrawn_.push_back(mask);
  const TPDFMatrix ctm = r_.CTM;
  // The group is drawn from a fresh state placed where the mask was set.
  TPDFGraphicsState start;
  start.Matrix = r_.CTM = matrix;
  r_.InheritedState = start;
  r_.HasInheritedState = true;
  auto finish = [&] {
    r_.masksDrawn_.pop_back();
    r_.CTM = ctm;
  };
  try {
    RenderNested(group, reference);
  } catch (...) {
    finish();
    canvas_.AbandonSoftMask();
    throw;
  }
  finish();
  // A mask cut short by a call-off is never held.
  if (TWorkCancellation::CalledOff()) {
    canvas_.AbandonSoftMask();
    TWorkCancellation::Check();
  }
  canvas_.EndSoftMask(key, transfer);
}

template <typename Draw>
void TPDFContentRun::Grouped(Draw draw) {
  if (canvas_.Mode() != 2 || (!state_.SoftMask && state_.BlendMode == 0)) {
    draw();
    return;
  }
  const TPDFDictionary* mask = state_.SoftMask;
  const std::uint8_t blend = state_.BlendMode;
  canvas_.BeginGroup();
  state_.SoftMask = nullptr;
  state_.BlendMode = 0;
  try {
    draw();
  } catch (...) {
    // The page is given up: the group is closed without drawing a mask for it.
    state_.SoftMask = mask;
    state_.BlendMode = blend;
    canvas_.UseSoftMask(false);
    canvas_.EndGroup(1);
    throw;
  }
  state_.SoftMask = mask;
  state_.BlendMode = blend;
  Effects();
  canvas_.EndGroup(1);
}

void TPDFContentRun::DrawXObject(std::string_view name) {
  if (!visible_) return;
  TPDFObject* entry = Resource("XObject", name);
  auto* reference = PDFCast<TPDFIndRef>(entry);
  auto* stream = PDFCast<TPDFStream>(Resolve(entry));
  if (!stream) return;
  TPDFDictionary* dictionary = stream->GetDictionary();
  auto* subtype = PDFCast<TPDFName>(Resolve(dictionary->GetValue("Subtype", false)));
  if (!subtype) return;
  if (subtype->NameValue == "Image") {
    if (r_.OutputKind != TPDFRenderer::kText) {
      std::unique_ptr<TCachedImageDecoder> owned;
      if (TCachedImageDecoder* image = ImageDecoder(stream, reference, owned)) {
        Effects();
        image->Decoder.DrawToCanvas(canvas_, r_.CTM.data(), state_.FillColor);
        // Drawing may keep the picture in another form (fax rows decoded on the first draw).
        if (!owned) ChargeImageCache(*image);
      }
      return;
    }
    TPDFTextFunnelImage image;
    image.Name = std::string(name);
    if (reference)
      image.Identifier = std::to_string(reference->RefObjNumber) + "." + std::to_string(reference->RefGenNumber) + ".R";
    DevicePoint(0, 1, image.X1, image.Y1);
    DevicePoint(1, 1, image.X2, image.Y2);
    DevicePoint(1, 0, image.X3, image.Y3);
    DevicePoint(0, 0, image.X4, image.Y4);
    r_.TextFunnel().AddImage(image);
    return;
  }
  if (subtype->NameValue != "Form" || !reference) return;
  Save();
  double m[6];
  if (Numbers(dictionary->GetValue("Matrix", false), 6, m)) MultiplyMatrix(r_.CTM, TPDFMatrix{m[0], m[1], m[2], m[3], m[4], m[5]}, r_.CTM);
  state_.Matrix = r_.CTM;
  // The form draws only inside its bounding box.
  double box[4];
  if (Numbers(dictionary->GetValue("BBox", false), 4, box)) ClipToRectangle(box[0], box[1], box[2], box[3], 1, r_.CTM);
  // A transparency group is painted whole and then composited at the fill alpha of the
  // moment; its content starts opaque.
  auto* group = PDFCast<TPDFDictionary>(Resolve(dictionary->GetValue("Group", false)));
  auto* groupKind = group ? PDFCast<TPDFName>(Resolve(group->GetValue("S", false))) : nullptr;
  const bool isGroup = groupKind && groupKind->NameValue == "Transparency";
  // An isolated group's blend modes mix its content with itself alone, never with the page.
  auto* isolatedFlag = isGroup ? PDFCast<TPDFBoolean>(Resolve(group->GetValue("I", false))) : nullptr;
  const bool isolated = isolatedFlag && isolatedFlag->BoolValue;
  // So is a group drawn through a soft mask or in a blend mode other than Normal: its content
  // paints normally, unmasked, and the whole is laid on the page through the mask.
  const double groupAlpha = state_.FillAlpha;
  const TPDFDictionary* mask = state_.SoftMask;
  const std::uint8_t blend = state_.BlendMode;
  const bool composite = isGroup && (groupAlpha < 1 || mask || blend != 0 || isolated);
  if (isGroup) state_.FillAlpha = state_.StrokeAlpha = 1;
  if (composite) {
    canvas_.BeginGroup();
    state_.SoftMask = nullptr;
    state_.BlendMode = 0;
  }
  r_.InheritedState = state_;
  r_.HasInheritedState = true;
  try {
    RenderNested(stream, reference);
  } catch (...) {
    if (composite) {
      canvas_.UseSoftMask(false);
      canvas_.EndGroup(groupAlpha);
    }
    throw;
  }
  if (composite) {
    state_.SoftMask = mask;
    state_.BlendMode = blend;
    Effects();
    canvas_.EndGroup(groupAlpha);
  }
  Restore(true);
}

bool TPDFContentRun::Numbers(TPDFObject* object, int count, double* out) {
  auto* array = PDFCast<TPDFArray>(Resolve(object));
  if (!array || array->GetCount() != count) return false;
  for (int i = 0; i < count; ++i) {
    auto* n = AsNumber(Resolve(array->GetItem(i)));
    if (!n || !std::isfinite(n->Number)) return false;
    out[i] = n->Number;
  }
  return true;
}

void TPDFContentRun::RenderNested(TPDFStream* stream, TPDFIndRef* reference, std::string_view content) {
  TPDFDictionary* previousFallback = r_.FallbackResources;
  r_.FallbackResources = resources_;
  try {
    r_.RenderContentStream(canvas_, stream, content, reference);
  } catch (...) {
    r_.FallbackResources = previousFallback;
    r_.HasInheritedState = false;
    r_.InheritedColorFixed = false;
    throw;
  }
  r_.FallbackResources = previousFallback;
  r_.HasInheritedState = false;
  r_.InheritedColorFixed = false;
}

bool TPDFContentRun::PatternFill(int rule) {
  if (state_.FillColorSpace.compare(0, 7, "Pattern") != 0) return false;
  const int pendingClip = pendingClipRule_;
  pathOpen_ = false;
  pendingClipRule_ = 0;
  // Outside full quality there is no clip to paint a pattern into: the path is left unfilled.
  if (!visible_ || canvas_.Mode() != 2) {
    canvas_.EndPathNoPaint();
    return true;
  }
  const std::uint32_t clip = canvas_.SaveClip();
  canvas_.SetPendingClip(rule);
  canvas_.EndPathNoPaint();
  Grouped([&] { PaintPattern(); });
  canvas_.RestoreClip(clip);
  if (pendingClip != 0) {
    // A W before the fill still clips what follows.
    canvas_.NewPath();
    ReplayShape(canvas_, patternPath_, kIdentityMatrix);
    canvas_.SetPendingClip(pendingClip);
    canvas_.EndPathNoPaint();
  }
  return true;
}

void TPDFContentRun::PaintPattern() {
  if (state_.FillPattern.empty()) return;
  TPDFObject* entry = Resource("Pattern", state_.FillPattern);
  TPDFObject* pattern = Resolve(entry);
  auto* stream = PDFCast<TPDFStream>(pattern);
  auto* dictionary = stream ? stream->GetDictionary() : PDFCast<TPDFDictionary>(pattern);
  if (!dictionary) return;
  // Pattern space is the page's default space, moved by the pattern's own matrix.
  TPDFMatrix matrix = r_.BaseMatrix;
  double m[6];
  if (Numbers(dictionary->GetValue("Matrix", false), 6, m))
    MultiplyMatrix(matrix, TPDFMatrix{m[0], m[1], m[2], m[3], m[4], m[5]}, r_.BaseMatrix);
  auto* type = AsNumber(Resolve(dictionary->GetValue("PatternType", false)));
  if (!type) return;
  if (type->Number == 2) {
    PaintShading(Resolve(dictionary->GetValue("Shading", false)), matrix, true);
  } else if (type->Number == 1 && stream) {
    PaintTiling(stream, PDFCast<TPDFIndRef>(entry), matrix);
  }
}

void TPDFContentRun::PaintShading(TPDFObject* shading, const TPDFMatrix& matrix, bool withBackground) {
  auto* stream = PDFCast<TPDFStream>(shading);
  auto* dictionary = stream ? stream->GetDictionary() : PDFCast<TPDFDictionary>(shading);
  if (!dictionary) return;
  // Spaces kept by the renderer are told apart by a key no resource name can be.
  TPDFObject* spaceEntry = dictionary->GetValue("ColorSpace", false);
  const auto* spaceRef = PDFCast<TPDFIndRef>(spaceEntry);
  const std::string key = spaceRef ? " " + std::to_string(spaceRef->RefObjNumber) + " " + std::to_string(spaceRef->RefGenNumber)
                                   : " " + std::to_string(reinterpret_cast<std::uintptr_t>(spaceEntry));
  TPDFObject* spaceObject = Resolve(spaceEntry);
  std::string space;
  if (auto* name = PDFCast<TPDFName>(spaceObject); name && name->NameValue != "Pattern") {
    space = ColorSpaceOf("/" + name->NameValue);
  } else if (PDFCast<TPDFArray>(spaceObject)) {
    space = SpaceOfObject(spaceObject, key);
  }
  const int components = ComponentCount(space);
  TPDFShading painter;
  if (components == 0 || !painter.Load(shading, components, r_.OnResolveObject)) return;

  Effects();
  const std::uint32_t clip = canvas_.SaveClip();
  if (painter.HasBBox) ClipToRectangle(painter.BBox[0], painter.BBox[1], painter.BBox[2], painter.BBox[3], 1, matrix);
  double area[4];
  if (canvas_.PaintableArea(area)) {
    canvas_.FillOpacity = state_.FillAlpha;
    std::string postScript;
    double background[32];
    if (withBackground && Numbers(dictionary->GetValue("Background", false), components, background)) {
      canvas_.SetFillMode(1);
      canvas_.FillColor = ConvertColor(space, std::vector<double>(background, background + components), postScript);
      canvas_.NewPath();
      canvas_.MoveTo(area[0], area[1]);
      canvas_.LineTo(area[2], area[1]);
      canvas_.LineTo(area[2], area[3]);
      canvas_.LineTo(area[0], area[3]);
      canvas_.ClosePath();
      canvas_.Fill();
    }
    painter.Paint(canvas_, matrix, area,
                  [&](const std::vector<double>& c) { return ConvertColor(space, c, postScript); });
  }
  canvas_.RestoreClip(clip);
}

void TPDFContentRun::PaintTiling(TPDFStream* pattern, TPDFIndRef* reference, const TPDFMatrix& matrix) {
  TPDFDictionary* dictionary = pattern->GetDictionary();
  auto* paintType = AsNumber(Resolve(dictionary->GetValue("PaintType", false)));
  auto* xStep = AsNumber(Resolve(dictionary->GetValue("XStep", false)));
  auto* yStep = AsNumber(Resolve(dictionary->GetValue("YStep", false)));
  double box[4];
  if (!paintType || (paintType->Number != 1 && paintType->Number != 2) || !xStep || !yStep ||
      !Numbers(dictionary->GetValue("BBox", false), 4, box))
    return;
  const double xs = std::fabs(xStep->Number), ys = std::fabs(yStep->Number);
  if (!(xs > 0) || !(ys > 0) || !std::isfinite(xs) || !std::isfinite(ys)) return;
  const bool uncoloured = paintType->Number == 2;
  if (uncoloured && state_.FillColorSpace.size() <= 8) return;  // no colour to paint the cell in
  const double bx0 = std::min(box[0], box[2]), bx1 = std::max(box[0], box[2]);
  const double by0 = std::min(box[1], box[3]), by1 = std::max(box[1], box[3]);
  if (!(bx0 < bx1 && by0 < by1)) return;

  // The cells whose box meets the reachable area, found in pattern space.
  double area[4];
  if (!canvas_.PaintableArea(area)) return;
  const double det = matrix[0] * matrix[3] - matrix[1] * matrix[2];
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return;
  const TPDFMatrix inverse{matrix[3] / det, -matrix[1] / det, -matrix[2] / det, matrix[0] / det,
                           (matrix[2] * matrix[5] - matrix[3] * matrix[4]) / det,
                           (matrix[1] * matrix[4] - matrix[0] * matrix[5]) / det};
  double u0 = INFINITY, u1 = -INFINITY, v0 = INFINITY, v1 = -INFINITY;
  for (const double x : {area[0], area[2]}) {
    for (const double y : {area[1], area[3]}) {
      double u, v;
      TransformPoint(inverse, x, y, u, v);
      u0 = std::min(u0, u), u1 = std::max(u1, u), v0 = std::min(v0, v), v1 = std::max(v1, v);
    }
  }
  const double i0 = std::ceil((u0 - bx1) / xs), i1 = std::floor((u1 - bx0) / xs);
  const double j0 = std::ceil((v0 - by1) / ys), j1 = std::floor((v1 - by0) / ys);
  if (!(i0 <= i1 && j0 <= j1)) return;
  // Cells this small on the device are too many to run one by one: the fill is left
  // unpainted rather than flooded with a guessed colour.
  if ((i1 - i0 + 1) * (j1 - j0 + 1) > kMaxPatternCells) return;

  // Each cell runs the whole cell content: all of them together run at most what one page may.
  const auto cells = static_cast<std::size_t>((i1 - i0 + 1) * (j1 - j0 + 1));
  const std::string content = StreamText(pattern, reference, kMaxContentBytes / cells);
  if (content.empty()) return;
  TPDFGraphicsState cellState = state_;
  if (uncoloured) {
    // The cell is painted in the colour scn gave, whatever colours it sets itself.
    cellState.FillColorSpace = cellState.StrokeColorSpace = state_.FillColorSpace.substr(8);
    cellState.StrokeColor = state_.FillColor;
    cellState.StrokePostScriptColor = state_.FillPostScriptColor;
  } else {
    cellState.FillColorSpace = cellState.StrokeColorSpace = "DeviceGray";
    cellState.FillColor = cellState.StrokeColor = 0;
    cellState.FillPostScriptColor.clear();
    cellState.StrokePostScriptColor.clear();
  }
  cellState.FillPattern.clear();
  cellState.StrokePattern.clear();
  for (double j = j0; j <= j1; ++j) {
    for (double i = i0; i <= i1; ++i) {
      Save();
      MultiplyMatrix(r_.CTM, TPDFMatrix{1, 0, 0, 1, i * xs, j * ys}, matrix);
      state_.Matrix = r_.CTM;
      ClipToRectangle(bx0, by0, bx1, by1, 1, r_.CTM);
      r_.InheritedState = cellState;
      r_.InheritedState.Matrix = r_.CTM;
      r_.HasInheritedState = true;
      r_.InheritedColorFixed = uncoloured;
      try {
        RenderNested(pattern, nullptr, content);
      } catch (...) {
        Restore(false);
        throw;
      }
      Restore(true);
    }
  }
}

void TPDFContentRun::ClipToRectangle(double x0, double y0, double x1, double y1, int rule, const TPDFMatrix& matrix) {
  const double corners[4][2] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
  canvas_.NewPath();
  for (int i = 0; i < 4; ++i) {
    double px, py;
    TransformPoint(matrix, corners[i][0], corners[i][1], px, py);
    if (i == 0) {
      canvas_.MoveTo(px, py);
    } else {
      canvas_.LineTo(px, py);
    }
  }
  canvas_.ClosePath();
  canvas_.SetPendingClip(rule);
  canvas_.EndPathNoPaint();
  pathOpen_ = false;
}

void TPDFContentRun::DrawAnnotations(TPDFDictionary* page) {
  auto* annotations = PDFCast<TPDFArray>(Resolve(page->GetValue("Annots", false)));
  if (!annotations) return;
  const bool printer = r_.OutputKind == TPDFRenderer::kPrinter;
  for (int i = 0; i < annotations->GetCount(); ++i) {
    auto* annotation = PDFCast<TPDFIndRef>(annotations->GetItem(i)) ? PDFCast<TPDFDictionary>(Resolve(annotations->GetItem(i))) : nullptr;
    if (!annotation) continue;
    auto* flagNumber = AsNumber(Resolve(annotation->GetValue("F", false)));
    const std::int64_t flags = flagNumber ? flagNumber->GetIntValue() : 0;
    r_.CTM = r_.BaseMatrix;
    const bool shown = printer ? (flags & 2) == 0 && (flags & 4) != 0 : (flags & (2 | 32)) == 0;
    double rect[4];
    if (!shown || !Numbers(annotation->GetValue("Rect", false), 4, rect)) continue;
    const double x0 = std::min(rect[0], rect[2]), x1 = std::max(rect[0], rect[2]);
    const double y0 = std::min(rect[1], rect[3]), y1 = std::max(rect[1], rect[3]);

    TPDFIndRef* reference = nullptr;
    auto* appearances = PDFCast<TPDFDictionary>(Resolve(annotation->GetValue("AP", false)));
    TPDFObject* normal = appearances ? appearances->GetValue("N", false) : nullptr;
    if (auto* states = PDFCast<TPDFDictionary>(Resolve(normal))) {
      TPDFObject* state = annotation->GetValue("AS", false);
      if (auto* stateRef = PDFCast<TPDFIndRef>(state)) {
        reference = stateRef;
      } else if (auto* stateName = PDFCast<TPDFName>(Resolve(state))) {
        reference = PDFCast<TPDFIndRef>(states->GetValue(stateName->NameValue, false));
      }
    } else {
      reference = PDFCast<TPDFIndRef>(normal);
    }
    auto* stream = reference ? PDFCast<TPDFStream>(Resolve(reference)) : nullptr;
    double box[4];
    if (!stream || !Numbers(stream->GetDictionary()->GetValue("BBox", false), 4, box)) continue;
    // The appearance's box is fitted onto the rectangle and clipped to it. q and Q pair up
    // only around an appearance that is drawn, so the page's own saved state stays.
    Save();
    ClipToRectangle(x0, y0, x1, y1, 2, r_.CTM);
    const double sx = box[2] != box[0] ? (x1 - x0) / (box[2] - box[0]) : 1;
    const double sy = box[3] != box[1] ? (y1 - y0) / (box[3] - box[1]) : 1;
    MultiplyMatrix(r_.CTM, TPDFMatrix{sx, 0, 0, sy, x0 - box[0] * sx, y0 - box[1] * sy}, r_.CTM);
    RenderNested(stream, reference);
    Restore(true);
  }
}

void TPDFContentRun::SkipInlineImage() {
  // The image data runs to the first "EI" with white space before it and white space or the
  // end of the content after it.
  if (reader_.FindInlineImageEnd()) reader_.SetPosition(reader_.Position() + 2);
}

TCachedImageDecoder* TPDFContentRun::ImageDecoder(TPDFStream* stream, TPDFIndRef* reference,
                                                 std::unique_ptr<TCachedImageDecoder>& owned) {
  if (reference) {
    for (const TPDFImageCacheEntry& entry : r_.ImageCache)
      if (entry.ObjNumber == reference->RefObjNumber && entry.GenNumber == reference->RefGenNumber)
        return static_cast<TCachedImageDecoder*>(entry.Decoder.get());
  }
  auto cached = std::make_unique<TCachedImageDecoder>();
  TPDFImageDecoder& decoder = cached->Decoder;
  decoder.SetColorManager(&r_.ColorManager);
  decoder.OnResolveObject = r_.OnResolveObject;
  decoder.OnDecryptStream = r_.OnDecryptStream;
  decoder.OnRestoreStream = r_.OnRestoreStream;
  decoder.GDIPlusSettings = r_.GDIPlusSettings;
  if (reference && r_.OnDecryptStream) r_.OnDecryptStream(stream, reference);
  decoder.LoadImageStream(stream);
  if (reference && r_.OnRestoreStream) r_.OnRestoreStream(stream, reference);
  if (!reference) {
    owned = std::move(cached);
    return owned.get();
  }
  TCachedImageDecoder& image = *cached;
  TPDFImageCacheEntry entry;
  entry.ObjNumber = reference->RefObjNumber;
  entry.GenNumber = reference->RefGenNumber;
  entry.Reference = reference;
  entry.Decoder = std::move(cached);
  ChargeImageCache(image);
  r_.ImageCache.push_back(std::move(entry));
  return &image;
}

void TPDFContentRun::ChargeImageCache(TCachedImageDecoder& image) {
  const std::size_t size = image.MemorySize();
  if (size <= image.Charged) return;
  const std::uint64_t grown = std::uint64_t{r_.ImageCacheSize} + (size - image.Charged);
  image.Charged = size;
  if (grown <= kMaxImageCacheBytes) {
    r_.ImageCacheSize = static_cast<std::uint32_t>(grown);
    return;
  }
  // Every other cached picture goes; one larger than the bound alone goes with the next.
  std::erase_if(r_.ImageCache, [&](const TPDFImageCacheEntry& entry) { return entry.Decoder.get() != &image; });
  r_.ImageCacheSize = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, kMaxImageCacheBytes));
}

void TPDFContentRun::DrawInlineImage() {
  // BI takes no operands; what is left on the stack would only hold content in memory.
  operands_.clear();
  arrayCount_ = 0;
  TPDFInlineImage image;
  std::size_t end = reader_.Position();
  // The image must lie in what is read: read ahead until it is found or the content ends.
  bool found = false;
  for (std::size_t ahead = kInlineLookahead; !found; ahead *= 2) {
    reader_.ReadAhead(ahead);
    end = reader_.Position();
    found = ParseInlineImage(reader_.Text(), end, image, r_.OnResolveObject, resources_);
    if (reader_.Whole() || ahead >= kMaxInlineImageBytes) break;
  }
  if (!found) {
    if (glyphRecord_) glyphRecord_->Broken();
    SkipInlineImage();
    return;
  }
  reader_.SetPosition(end);
  if (r_.OutputKind == TPDFRenderer::kText) return;
  // A glyph's stencil is the same every time the glyph is drawn: its font keeps it. Images of
  // other kinds are drawn through this renderer's colours and are decoded at each use.
  const bool inGlyph = glyphFont_ && glyphName_ && reader_.Offset() == 0;
  TPDFImageDecoder* kept = inGlyph ? glyphFont_->KeptStencil(*glyphName_, image.DataStart) : nullptr;
  std::unique_ptr<TPDFImageDecoder> loaded;
  if (!kept) {
    loaded = std::make_unique<TPDFImageDecoder>();
    loaded->SetColorManager(&r_.ColorManager);
    loaded->OnResolveObject = r_.OnResolveObject;
    loaded->GDIPlusSettings = r_.GDIPlusSettings;
    loaded->LoadInlineImage(image, resources_ ? resources_->OwnerPool : nullptr);
    if (inGlyph && loaded->MaskKind == TPDFImageDecoder::kStencil) {
      // Kept beyond this renderer, it holds nothing of it: a stencil's drawing needs neither.
      loaded->OnResolveObject = nullptr;
      kept = &glyphFont_->KeepStencil(*glyphName_, image.DataStart, std::move(loaded));
    }
  }
  if (glyphRecord_) glyphRecord_->Glyph.Stencil = kept;
  Effects();
  (kept ? *kept : *loaded).DrawToCanvas(canvas_, r_.CTM.data(), state_.FillColor);
}

void TPDFContentRun::BeginMarkedContent(bool withProperties) {
  std::string_view properties = withProperties ? PopString() : std::string_view{};
  const std::string_view tag = PopString();
  if (markedContent_.size() < kMaxMarkedContent) markedContent_.push_back(visible_);
  if (!withProperties || tag != "/OC") return;
  auto* group = PDFCast<TPDFDictionary>(Resolve(Resource("Properties", properties)));
  auto* usage = group ? PDFCast<TPDFDictionary>(Resolve(group->GetValue("Usage", false))) : nullptr;
  const bool printer = r_.OutputKind == TPDFRenderer::kPrinter;
  auto* view = usage ? PDFCast<TPDFDictionary>(Resolve(usage->GetValue(printer ? "Print" : "View", false))) : nullptr;
  if (!view) return;
  auto* stateName = PDFCast<TPDFName>(Resolve(view->GetValue(printer ? "PrintState" : "ViewState", false)));
  if (stateName) visible_ = stateName->NameValue != "OFF";
}

void TPDFContentRun::SetTextPosition(double tx, double ty) {
  MultiplyMatrix(state_.TextLineMatrix, TPDFMatrix{1, 0, 0, 1, tx, ty}, state_.TextLineMatrix);
  state_.TextMatrix = state_.TextLineMatrix;
}

void TPDFContentRun::DrawType3Glyph(TPDFType3Rasterizer& font, const TPDFMatrix& matrix,
                                    const std::string& glyph, double x, double y) {
  if (const TPDFType3Rasterizer::TStencilGlyph* kept = font.KeptStencilGlyph(glyph)) {
    DrawStencilGlyph(*kept, matrix, x, y);
    return;
  }
  const std::string_view procedure = font.GetCharProc(glyph);
  if (procedure.empty()) return;
  TPDFFontCollectionData* current = r_.FontCollection->CurrentFont;
  Save();
  const TPDFMatrix textCTM = r_.CTM;
  MultiplyMatrix(r_.CTM, TPDFMatrix{1, 0, 0, 1, x, y}, matrix);
  // The glyph starts from the text's state, so that a glyph that sets no colour of its own
  // (d1) is painted in the text's colours.
  r_.InheritedState = state_;
  r_.InheritedState.Matrix = r_.CTM;
  r_.HasInheritedState = true;
  TPDFDictionary* previousFallback = r_.FallbackResources;
  r_.FallbackResources = resources_;
  TStencilGlyphRecord record;
  auto restore = [&] {
    r_.glyphFont_ = nullptr;  // when no run took it
    r_.glyphName_ = nullptr;
    r_.glyphRecord_ = nullptr;
    r_.FallbackResources = previousFallback;
    r_.HasInheritedState = false;
    r_.CTM = textCTM;
    Restore(false);
    // The record itself, not its object number: a font given as a direct dictionary has none.
    r_.FontCollection->CurrentFont = current;
  };
  try {
    r_.glyphFont_ = &font;
    r_.glyphName_ = &glyph;
    r_.glyphRecord_ = &record;
    r_.RenderContentStream(canvas_, font.FontDictionary, procedure, nullptr);
  } catch (...) {
    restore();
    throw;
  }
  restore();
  ++font.ProceduresRun;
  // A glyph that only drew its stencil draws it alike at every later use: a bitmap font's
  // page shows each of its few glyphs hundreds of times.
  if (record.Complete() && r_.ErrorText.empty()) font.KeepStencilGlyph(glyph, record.Glyph);
  // The procedure painted itself; the text's own path stays empty.
  canvas_.NewPath();
}

void TPDFContentRun::DrawStencilGlyph(const TPDFType3Rasterizer::TStencilGlyph& kept, const TPDFMatrix& matrix,
                                      double x, double y) {
  // Counted and bounded as the procedure's own interpretation would be.
  r_.ErrorText.clear();
  if (r_.nesting_ >= TPDFRenderer::kMaxNesting) throw ENestingTooDeep();
  if (++r_.interpretations_ > TPDFRenderer::kMaxInterpretations)
    throw ENestingTooDeep("Too many nested interpretations");
  TWorkCancellation::Check();
  Save();
  const TPDFMatrix textCTM = r_.CTM;
  MultiplyMatrix(r_.CTM, TPDFMatrix{1, 0, 0, 1, x, y}, matrix);
  MultiplyMatrix(r_.CTM, kept.Matrix, r_.CTM);
  try {
    Effects();
    kept.Stencil->DrawToCanvas(canvas_, r_.CTM.data(), state_.FillColor);
  } catch (const std::exception& e) {
    // As the procedure's run: the glyph is left out, the page goes on.
    r_.ErrorText = std::string("Rendering exception: ") + e.what();
  }
  r_.CTM = textCTM;
  Restore(false);
  canvas_.NewPath();
}

void TPDFContentRun::ShowText() {
  TPDFFontCollectionData* font = r_.FontCollection ? r_.FontCollection->CurrentFont : nullptr;
  const double size = state_.FontSize;
  if (!font || size == 0 || !std::isfinite(size)) return;
  const std::size_t count = std::min(arrayCount_, operands_.size());
  const std::size_t first = operands_.size() - count;
  // Before the glyphs are queued: drawing a mask would put them aside.
  if (visible_ && r_.OutputKind != TPDFRenderer::kText) Effects();
  canvas_.NewPath();
  pathOpen_ = true;
  // Glyph units are thousandths of the em times s. Widths, spacing and rise are in
  // thousandths of the text size, so they are divided by s; the advance is multiplied by it.
  double s = font->Rasterizer ? font->Rasterizer->GlyphScale() : 1.0;
  if (!(s > 0) || !std::isfinite(s)) s = 1.0;
  Brush(0);
  Pen();

  // Glyph space: units glyph units to the em horizontally, verticalUnits vertically. Other
  // fonts count in thousandths of the text size; a Type 3 font's widths and procedures are in
  // its own glyph space, which FontMatrix maps onto the em, so spacing, rise and adjustments
  // are converted through that matrix.
  auto* type3 = dynamic_cast<TPDFType3Rasterizer*>(font->Rasterizer.get());
  double units = 1000, verticalUnits = 1000;
  const double scaling = state_.HorizontalScaling / 100;
  TPDFMatrix matrix;
  MultiplyMatrix(matrix, state_.TextMatrix, r_.CTM);
  MultiplyMatrix(matrix, TPDFMatrix{size * scaling, 0, 0, size, 0, 0}, matrix);
  if (type3) {
    const TPDFMatrix& m = type3->FontMatrix;
    const double across = std::hypot(m[0], m[1]), up = std::hypot(m[2], m[3]);
    units = across > 0 && std::isfinite(1 / across) ? 1 / across : 1;
    verticalUnits = up > 0 && std::isfinite(1 / up) ? 1 / up : units;
    MultiplyMatrix(matrix, m, matrix);
    type3->FillColor = state_.FillColor;
  } else {
    MultiplyMatrix(matrix, TPDFMatrix{1 / units, 0, 0, 1 / units, 0, 0}, matrix);
  }
  const double perUnit = units / std::fabs(size);  // glyph units per text space unit
  const double deviceSize = Distance(matrix, verticalUnits);
  const double rise = state_.Rise * verticalUnits / std::fabs(size);
  const bool textMode = r_.OutputKind == TPDFRenderer::kText;
  const bool draw = !textMode && visible_ && font->Rasterizer;
  // Plainly filled text goes through the canvas's glyph masks.
  const bool masks = draw && !type3 && state_.RenderMode == 0 &&
                     state_.FillColorSpace.compare(0, 7, "Pattern") != 0 && canvas_.GlyphMasksUsable();
  const double linear[4] = {matrix[0], matrix[1], matrix[2], matrix[3]};
  TPDFTextFunnel& funnel = r_.TextFunnel();
  // inkEnd: where the last glyph's own advance ended, before the spacing after it; a run's
  // box ends there.
  double x = 0, wordStart = 0, inkEnd = 0;
  bool spacedFromLast = false;  // the last glyph of this string was set a word apart from the next
  WideString word;
  std::vector<double> offsets;
  // Character spacing that sets glyphs a word apart parts every glyph of a string from the
  // next, unless the string belongs to a letter-spaced run; word mode only, each string
  // judged as the page text judges it.
  std::optional<TFontBlank> fontBlank;  // looked up once, when first wanted
  const auto blankOf = [&]() -> const TFontBlank& {
    if (!fontBlank) fontBlank = FontBlank(*font);
    return *fontBlank;
  };
  const bool wide = textMode && funnel.WordMode && state_.CharSpacing > 0 &&
                    SpacingSetsWordsApart(state_.CharSpacing * 1000 / std::fabs(size), blankOf().width);
  bool spacedOut = false;
  if (!wide) letterSpacedRun_.Shown(state_.CharSpacing, false);

  // The fill colour as the collector writes it, made once for the string's words.
  std::string colour;
  auto handOver = [&] {
    if (word.empty()) return;
    if (colour.empty()) colour = ColourText(state_.FillColor);
    for (double& o : offsets) o *= s;
    funnel.AddText(matrix, word, offsets, font->Ascent - font->Descent,
                   (std::max(inkEnd, wordStart) - wordStart) * s, font->Descent + rise, wordStart * s, deviceSize,
                   font->FontName, colour);
    word.clear();
    offsets.clear();
  };
  // w: the glyph's advance with the spacing after it, spacing that spacing alone; kern: the
  // glyph is a blank that its spacing narrows to a kern, no word break and no text.
  auto glyph = [&](std::uint32_t code, const std::string& key, double w, double spacing, bool droppedWhenTextless,
                   bool kern = false) {
    if (draw && type3) {
      DrawType3Glyph(*type3, matrix, key, x, rise);
    } else if (draw) {
      TPDFFontRasterizer& rasterizer = *font->Rasterizer;
      bool masked = false;
      if (masks) {
        double originX, originY;
        TransformPoint(matrix, x * s, rise, originX, originY);
        masked = canvas_.AddGlyphMask(&rasterizer, key, linear, originX, originY,
                                      [&](TPDFGenericCanvas& outline, double dx, double dy) {
                                        TPDFMatrix moved = matrix;
                                        moved[4] += dx;
                                        moved[5] += dy;
                                        rasterizer.DrawGlyph(outline, moved, key, x, rise / s);
                                      });
      }
      if (!masked) rasterizer.DrawGlyph(canvas_, matrix, key, x, rise / s);
    }
    if (textMode && kern) {
      if (!offsets.empty()) offsets.back() += w;
    } else if (textMode) {
      const WideString t = r_.FontCollection->CodeToUnicode(code);
      if (funnel.WordMode && t == u" ") {
        handOver();
        funnel.SetJoinNext(false);
        wordStart = x + w;
      } else if (!(droppedWhenTextless && (t.empty() || t[0] < u' ')) && !t.empty()) {
        if (spacedFromLast) {
          handOver();
          funnel.SetJoinNext(false);
          wordStart = x;
        }
        word += t;
        offsets.resize(word.size());
        offsets.back() = w;
        spacedFromLast = spacedOut;
      }
    }
    x += w;
    if (!kern) inkEnd = x - spacing;  // a kern has no ink of its own
  };

  for (std::size_t i = first; i < first + count; ++i) {
    const std::string_view operand = operands_[i];
    if (operand.empty()) continue;  // " with nothing on the stack pushes the empty string back
    spacedFromLast = false;  // the gap after a string's last glyph is the next position's to judge
    if (operand[0] == '(' || operand[0] == '<') {
      const std::string bytes =
          operand[0] == '(' ? TPDFStructure::DecodeLiteralString(operand) : TPDFStructure::DecodeHexString(operand);
      if (wide) {
        const bool letterSpaced = letterSpacedRun_.Continues(
            state_.CharSpacing, true, CountShownGlyphs(r_.FontCollection, font->IsCIDFont, bytes, blankOf().code));
        letterSpacedRun_.Shown(state_.CharSpacing, letterSpaced);
        spacedOut = !letterSpaced;
      }
      const double spacing = state_.CharSpacing * perUnit;
      if (font->IsCIDFont) {
        TOndaraCodeList codes;
        r_.FontCollection->StringToCodes(bytes, codes);
        std::string key;
        for (const std::uint16_t code : codes) {
          const std::size_t at = 2 * static_cast<std::size_t>(code);
          if (font->CIDToGIDMap.empty()) {
            key = "GID:" + std::to_string(code);
          } else if (at + 1 < font->CIDToGIDMap.size()) {
            const auto high = static_cast<unsigned char>(font->CIDToGIDMap[at]);
            const auto low = static_cast<unsigned char>(font->CIDToGIDMap[at + 1]);
            key = "GID:" + std::to_string(high << 8 | low);
          }
          double w = units, after = 0;
          std::int32_t width;
          if (font->CIDWidths && font->CIDWidthIndex.Find(code, width)) {
            w = spacing + width;
            after = spacing;
          }
          glyph(code, key, w / s, after / s, true);
        }
      } else {
        for (const char c : bytes) {
          const auto v = static_cast<unsigned char>(c);
          double w = font->Widths[v] + spacing;
          double after = spacing;
          if (v == 32) {
            w += state_.WordSpacing * perUnit;
            after += state_.WordSpacing * perUnit;
          }
          const bool kern = textMode && v == blankOf().code && !BlankPartsWords(spacing + w, after, blankOf().width);
          glyph(v, font->GlyphNames[v], w / s, after / s, false, kern);
        }
      }
    } else {
      const double adjustment = PDFStrToFloat(operand);
      if (textMode) {
        const bool afterGlyphs = !word.empty();
        handOver();
        // A move along the line parts two words where the page text parts them: the blank
        // space it leaves after the last glyph (the spacing set after it, beyond a
        // letter-spaced run's own) against the font's blank.
        bool parts = false;
        if (funnel.WordMode && afterGlyphs) {
          const double spacingAfter =
              letterSpacedRun_.Open(state_.CharSpacing) ? 0 : state_.CharSpacing * 1000 / std::fabs(size);
          parts = SpacingSetsWordsApart(spacingAfter - adjustment, blankOf().width);
        }
        funnel.SetJoinNext(!parts);
      }
      x -= adjustment * units / 1000 / s;
      wordStart = inkEnd = x;
    }
  }
  if (textMode && !(funnel.WordMode && word == u" ")) handOver();
  MultiplyMatrix(state_.TextMatrix, TPDFMatrix{1, 0, 0, 1, std::fabs(size) * x * s * scaling / units, 0}, state_.TextMatrix);
  arrayCount_ = 0;

  const int mode = state_.RenderMode;
  if ((mode == 0 || mode == 4) && state_.FillColorSpace.compare(0, 7, "Pattern") == 0) {
    // Glyphs filled with a pattern: the glyphs clip the pattern (and keep clipping in mode 4).
    if (draw && canvas_.Mode() == 2) {
      const std::uint32_t clip = canvas_.SaveClip();
      canvas_.SetPendingClip(1);
      canvas_.EndPathNoPaint();
      Grouped([&] { PaintPattern(); });
      if (mode == 0) canvas_.RestoreClip(clip);
    } else {
      if (mode == 4) canvas_.SetPendingClip(1);
      canvas_.EndPathNoPaint();
    }
    pathOpen_ = false;
    return;
  }
  if (mode == 1 || mode == 2 || mode == 5 || mode == 6) Pen();
  if (mode == 0 || mode == 2 || mode == 4 || mode == 6) Brush(1);
  if (mode >= 4 && mode <= 7) canvas_.SetPendingClip(1);
  if (mode == 0 || mode == 4) canvas_.Fill();
  if (mode == 1 || mode == 5) canvas_.Stroke();
  if (mode == 2 || mode == 6) canvas_.FillAndStroke();
  if (mode == 7) canvas_.EndPathNoPaint();
  pathOpen_ = mode == 3;
}

void TPDFContentRun::Execute(std::string_view op) {
  double p[6];
  auto pop = [&](int n) {
    for (int i = n - 1; i >= 0; --i) p[i] = PopNumber();
  };
  auto point = [&](int i, double& x, double& y) { DevicePoint(p[i], p[i + 1], x, y); };
  auto fill = [&] { canvas_.Fill(); };
  auto stroke = [&] { canvas_.Stroke(); };
  auto both = [&] { canvas_.FillAndStroke(); };

  if (IsOperator(op, "q")) {
    Save();
  } else if (IsOperator(op, "Q")) {
    Restore(true);
  } else if (IsOperator(op, "cm")) {
    pop(6);
    MultiplyMatrix(r_.CTM, TPDFMatrix{p[0], p[1], p[2], p[3], p[4], p[5]}, r_.CTM);
    state_.Matrix = r_.CTM;
    if (glyphRecord_) glyphRecord_->Glyph.Matrix = {p[0], p[1], p[2], p[3], p[4], p[5]};
  } else if (IsOperator(op, "w")) {
    state_.LineWidth = PopNumber();
    if (state_.LineWidth == 0) state_.LineWidth = 72 / r_.Resolution;
  } else if (IsOperator(op, "J")) {
    state_.LineCap = static_cast<std::int32_t>(std::clamp(std::nearbyint(PopNumber()), -1e9, 1e9));
  } else if (IsOperator(op, "j")) {
    state_.LineJoin = static_cast<std::int32_t>(std::clamp(std::nearbyint(PopNumber()), -1e9, 1e9));
  } else if (IsOperator(op, "M")) {
    state_.MiterLimit = PopNumber();
  } else if (IsOperator(op, "d")) {
    state_.DashPhase = PopNumber();
    const std::size_t count = std::min(arrayCount_, operands_.size());
    state_.DashArray.clear();
    for (std::size_t i = operands_.size() - count; i < operands_.size(); ++i)
      state_.DashArray.push_back(PDFStrToFloat(operands_[i]));
    operands_.resize(operands_.size() - count);
    if (state_.DashArray.size() % 2 == 1) {
      const std::size_t n = state_.DashArray.size();
      for (std::size_t i = 0; i < n; ++i) state_.DashArray.push_back(state_.DashArray[i]);
    }
    arrayCount_ = 0;
  } else if (IsOperator(op, "d1")) {
    glyphWithoutColor_ = true;
  } else if (IsOperator(op, "gs")) {
    SetGraphicsState(PopString());
  } else if (IsOperator(op, "m")) {
    pop(2);
    OpenPath();
    point(0, state_.CurrentX, state_.CurrentY);
    canvas_.MoveTo(state_.CurrentX, state_.CurrentY);
    RecordPath([&](TPDFGenericShape& path) { path.MoveTo(state_.CurrentX, state_.CurrentY); });
  } else if (IsOperator(op, "l")) {
    pop(2);
    point(0, state_.CurrentX, state_.CurrentY);
    canvas_.LineTo(state_.CurrentX, state_.CurrentY);
    RecordPath([&](TPDFGenericShape& path) { path.LineTo(state_.CurrentX, state_.CurrentY); });
  } else if (IsOperator(op, "c") || IsOperator(op, "v") || IsOperator(op, "y")) {
    const bool full = IsOperator(op, "c");
    pop(full ? 6 : 4);
    double x1, y1, x2, y2, x3, y3;
    if (full) {
      point(0, x1, y1);
      point(2, x2, y2);
      point(4, x3, y3);
    } else {
      point(0, x2, y2);
      point(2, x3, y3);
      if (IsOperator(op, "v")) {
        x1 = state_.CurrentX, y1 = state_.CurrentY;
      } else {
        x1 = x2, y1 = y2, x2 = x3, y2 = y3;
      }
    }
    canvas_.CurveTo(x1, y1, x2, y2, x3, y3);
    RecordPath([&](TPDFGenericShape& path) { path.CurveTo(x1, y1, x2, y2, x3, y3); });
    state_.CurrentX = x3, state_.CurrentY = y3;
  } else if (IsOperator(op, "re")) {
    pop(4);
    OpenPath();
    const double corners[4][2] = {{p[0], p[1]}, {p[0] + p[2], p[1]}, {p[0] + p[2], p[1] + p[3]}, {p[0], p[1] + p[3]}};
    for (int i = 0; i < 4; ++i) {
      double x, y;
      DevicePoint(corners[i][0], corners[i][1], x, y);
      if (i == 0) {
        canvas_.MoveTo(x, y);
        RecordPath([&](TPDFGenericShape& path) { path.MoveTo(x, y); });
        state_.CurrentX = x, state_.CurrentY = y;
      } else {
        canvas_.LineTo(x, y);
        RecordPath([&](TPDFGenericShape& path) { path.LineTo(x, y); });
      }
    }
    canvas_.ClosePath();
    RecordPath([](TPDFGenericShape& path) { path.ClosePath(); });
  } else if (IsOperator(op, "h")) {
    canvas_.ClosePath();
    RecordPath([](TPDFGenericShape& path) { path.ClosePath(); });
  } else if (IsOperator(op, "S") || IsOperator(op, "s")) {
    Pen();
    if (IsOperator(op, "s")) canvas_.ClosePath();
    PaintWith(stroke);
  } else if (IsOperator(op, "f") || IsOperator(op, "F") || IsOperator(op, "f*")) {
    Brush(IsOperator(op, "f*") ? 2 : 1);
    if (!PatternFill(IsOperator(op, "f*") ? 2 : 1)) PaintWith(fill);
  } else if (IsOperator(op, "B") || IsOperator(op, "B*") || IsOperator(op, "b") || IsOperator(op, "b*")) {
    Pen();
    Brush(op.size() == 2 ? 2 : 1);
    if (op[0] == 'b') {
      canvas_.ClosePath();
      RecordPath([](TPDFGenericShape& path) { path.ClosePath(); });
    }
    if (PatternFill(op.size() == 2 ? 2 : 1)) {
      // The outline goes over the pattern.
      if (visible_) {
        canvas_.NewPath();
        ReplayShape(canvas_, patternPath_, kIdentityMatrix);
        Pen();
        Effects();
        canvas_.Stroke();
      }
    } else {
      PaintWith(both);
    }
  } else if (IsOperator(op, "n")) {
    canvas_.EndPathNoPaint();
    pathOpen_ = false;
    pendingClipRule_ = 0;
  } else if (IsOperator(op, "W") || IsOperator(op, "W*")) {
    canvas_.SetPendingClip(IsOperator(op, "W") ? 1 : 2);
    pendingClipRule_ = IsOperator(op, "W") ? 1 : 2;
  } else if (IsOperator(op, "g") || IsOperator(op, "rg") || IsOperator(op, "k") || IsOperator(op, "G") || IsOperator(op, "RG") || IsOperator(op, "K")) {
    const bool isFill = op[0] >= 'a';
    if (!glyphWithoutColor_) {
      (isFill ? state_.FillColorSpace : state_.StrokeColorSpace) =
          op.size() == 2 ? "DeviceRGB" : (op[0] | 0x20) == 'g' ? "DeviceGray" : "DeviceCMYK";
    }
    SetColor(isFill);
  } else if (IsOperator(op, "cs") || IsOperator(op, "CS")) {
    (IsOperator(op, "cs") ? state_.FillColorSpace : state_.StrokeColorSpace) = ColorSpaceOf(PopString());
  } else if (IsOperator(op, "sc") || IsOperator(op, "scn") || IsOperator(op, "SC") || IsOperator(op, "SCN")) {
    SetColor(op[0] == 's');
  } else if (IsOperator(op, "sh")) {
    const std::string_view name = PopString();
    // The shading fills the clip, in the space of the current matrix; /Background is left out.
    if (visible_ && canvas_.Mode() == 2)
      Grouped([&] { PaintShading(Resolve(Resource("Shading", name)), r_.CTM, false); });
  } else if (IsOperator(op, "BT")) {
    state_.TextMatrix = state_.TextLineMatrix = kIdentityMatrix;
  } else if (IsOperator(op, "Tc")) {
    state_.CharSpacing = PopNumber();
  } else if (IsOperator(op, "Tw")) {
    state_.WordSpacing = PopNumber();
  } else if (IsOperator(op, "Tz")) {
    state_.HorizontalScaling = PopNumber();
  } else if (IsOperator(op, "TL")) {
    state_.Leading = PopNumber();
  } else if (IsOperator(op, "Ts")) {
    state_.Rise = PopNumber();
  } else if (IsOperator(op, "Tr")) {
    state_.RenderMode = static_cast<std::int32_t>(std::clamp(std::nearbyint(PopNumber()), -1e9, 1e9));
  } else if (IsOperator(op, "Tf")) {
    state_.FontSize = PopNumber();
    state_.Font = std::string(PopString());
    SelectFont();
  } else if (IsOperator(op, "Td") || IsOperator(op, "TD")) {
    pop(2);
    if (IsOperator(op, "TD")) state_.Leading = -p[1];
    SetTextPosition(p[0], p[1]);
  } else if (IsOperator(op, "T*")) {
    SetTextPosition(0, -state_.Leading);
  } else if (IsOperator(op, "Tm")) {
    pop(6);
    state_.TextMatrix = state_.TextLineMatrix = TPDFMatrix{p[0], p[1], p[2], p[3], p[4], p[5]};
  } else if (IsOperator(op, "Tj")) {
    arrayCount_ = 1;
    ShowText();
  } else if (IsOperator(op, "TJ")) {
    if (arrayCount_ > 0) ShowText();
  } else if (IsOperator(op, "'")) {
    SetTextPosition(0, -state_.Leading);
    arrayCount_ = 1;
    ShowText();
  } else if (IsOperator(op, "\"")) {
    const std::string_view shown = PopString();
    state_.CharSpacing = PopNumber();
    state_.WordSpacing = PopNumber();
    SetTextPosition(0, -state_.Leading);
    Push(shown);
    arrayCount_ = 1;
    ShowText();
  } else if (IsOperator(op, "Do")) {
    const std::string_view name = PopString();
    if (!visible_) return;
    Save();
    try {
      DrawXObject(name);
    } catch (...) {
      Restore(false);
      throw;
    }
    Restore(true);
  } else if (IsOperator(op, "BI")) {
    DrawInlineImage();
  } else if (IsOperator(op, "BMC")) {
    BeginMarkedContent(false);
  } else if (IsOperator(op, "BDC")) {
    BeginMarkedContent(true);
  } else if (IsOperator(op, "EMC")) {
    if (markedContent_.empty()) {
      visible_ = true;
    } else {
      visible_ = markedContent_.back();
      markedContent_.pop_back();
    }
  } else {
    Push(op);
  }
}

void TPDFContentRun::Run(TPDFObject* pageOrForm, std::string_view content, TPDFIndRef* reference) {
  auto* page = PDFCast<TPDFDictionary>(pageOrForm);
  auto* stream = PDFCast<TPDFStream>(pageOrForm);
  if (page) {
    if (!content.empty()) {
      reader_ = TContentReader(std::string(content));
      resources_ = PDFCast<TPDFDictionary>(Resolve(page->GetValue("Resources", false)));
      if (!resources_) resources_ = r_.FallbackResources;
    } else {
      reader_ = PageContent(page);
      resources_ = PDFCast<TPDFDictionary>(r_.InheritedAttribute(page, "Resources"));
    }
  } else if (stream) {
    if (!content.empty()) {
      reader_ = TContentReader(std::string(content));
    } else if (reference) {
      reader_ = StreamContent({{stream, reference}});
    }
    TPDFDictionary* dictionary = stream->GetDictionary();
    resources_ = PDFCast<TPDFDictionary>(Resolve(dictionary->GetValue("Resources", false)));
    if (!resources_) {
      auto* type = PDFCast<TPDFName>(Resolve(dictionary->GetValue("Type", false)));
      if (!type || type->NameValue == "XObject") resources_ = r_.FallbackResources;
    }
  }

  if (r_.HasInheritedState) {
    state_ = r_.InheritedState;
    glyphWithoutColor_ = r_.InheritedColorFixed;
    r_.HasInheritedState = false;
    r_.InheritedColorFixed = false;
  } else {
    state_.Matrix = r_.CTM;
  }
  state_.TextMatrix = state_.TextLineMatrix = kIdentityMatrix;
  Save();

  for (;;) {
    const std::string_view token = reader_.Next();
    if (token.empty()) break;
    if (token == "[" || !MayBeOperator(token)) {
      if (token == "[") {
        std::size_t count = 0;
        for (;;) {
          const std::string_view item = reader_.Next();
          if (item.empty() || item == "]") break;
          Push(item);
          ++count;
        }
        arrayCount_ = std::min(count, operands_.size());
      } else {
        Push(token);
      }
      continue;
    }
    // Between two operators, so that a page slow to draw is called off at once.
    TWorkCancellation::Check();
    if (glyphRecord_) glyphRecord_->Saw(token);
    Execute(token);
  }
}

namespace {

// Whether the graphics states of resources, or of the forms and patterns they hold (to a depth
// of eight), name a blend mode other than Normal.
bool NamesBlendModes(TPDFRenderer& r, TPDFDictionary* resources, std::vector<const TPDFObject*>& visited, int depth) {
  if (!resources || depth > 8 || std::find(visited.begin(), visited.end(), resources) != visited.end()) return false;
  visited.push_back(resources);
  auto entries = [&](std::string_view kind) { return PDFCast<TPDFDictionary>(r.Resolve(resources->GetValue(kind, false))); };
  if (TPDFDictionary* states = entries("ExtGState")) {
    for (int i = 0; i < states->GetCount(); ++i) {
      auto* state = PDFCast<TPDFDictionary>(r.Resolve(states->GetPair(i).second));
      TPDFObject* blend = state ? r.Resolve(state->GetValue("BM", false)) : nullptr;
      auto* name = PDFCast<TPDFName>(blend);
      if (PDFCast<TPDFArray>(blend) || (name && BlendModeNamed(name->NameValue) != TPDFPintoro::kNormal)) return true;
    }
  }
  for (const std::string_view kind : {"XObject", "Pattern"}) {
    TPDFDictionary* objects = entries(kind);
    if (!objects) continue;
    for (int i = 0; i < objects->GetCount(); ++i) {
      auto* stream = PDFCast<TPDFStream>(r.Resolve(objects->GetPair(i).second));
      if (!stream || std::find(visited.begin(), visited.end(), stream) != visited.end()) continue;
      visited.push_back(stream);
      auto* inner = PDFCast<TPDFDictionary>(r.Resolve(stream->GetDictionary()->GetValue("Resources", false)));
      if (NamesBlendModes(r, inner, visited, depth + 1)) return true;
    }
  }
  return false;
}

}  // namespace

void TPDFRenderer::RenderContentStream(TPDFPintoro& canvas, TPDFObject* pageOrForm, std::string_view content,
                                       TPDFIndRef* reference) {
  // Blend modes mix with what the page's own content painted, never with the paper: a page
  // that uses them is drawn apart and laid on the paper at its end.
  auto* page = PDFCast<TPDFDictionary>(pageOrForm);
  std::vector<const TPDFObject*> visited;
  if (nesting_ == 0 && page && content.empty() && canvas.Mode() == 2 &&
      NamesBlendModes(*this, PDFCast<TPDFDictionary>(InheritedAttribute(page, "Resources")), visited, 0)) {
    canvas.BeginGroup();
    struct PageGroup {
      TPDFPintoro& canvas;
      ~PageGroup() {
        canvas.SetBlendMode(TPDFPintoro::kNormal);
        canvas.UseSoftMask(false);
        canvas.EndGroup(1);
      }
    } group{canvas};
    Interpreted(canvas, pageOrForm, content, reference);
    return;
  }
  Interpreted(canvas, pageOrForm, content, reference);
}

void TPDFRenderer::Interpreted(TPDFPintoro& canvas, TPDFObject* pageOrForm, std::string_view content,
                               TPDFIndRef* reference) {
  ErrorText.clear();
  const bool outermost = nesting_ == 0;
  if (nesting_ >= kMaxNesting) throw ENestingTooDeep();
  if (outermost) interpretations_ = 0;
  if (++interpretations_ > kMaxInterpretations) throw ENestingTooDeep("Too many nested interpretations");
  ++nesting_;
  TPDFContentRun run(*this, canvas);
  try {
    run.Run(pageOrForm, content, reference);
    auto* page = PDFCast<TPDFDictionary>(pageOrForm);
    if (page && content.empty() && ErrorText.empty()) run.DrawAnnotations(page);
  } catch (const ENestingTooDeep& e) {
    --nesting_;
    if (!outermost) throw;
    ErrorText = std::string("Rendering exception: ") + e.what() + "\r\n" + "Token position " + std::to_string(run.Position());
    return;
  } catch (const std::exception& e) {
    ErrorText = std::string("Rendering exception: ") + e.what() + "\r\n" + "Token position " + std::to_string(run.Position());
  }
  --nesting_;
}

}  // namespace orvane::pdf
