#include "pdflib/content/Renderer.h"

#include <cmath>
#include <unordered_set>

#include "pdflib/canvas/Pintoro.h"
#include "pdflib/file/PageTree.h"
#include "pdflib/objects/PDFObject.h"

namespace orvane::pdf {

namespace {

// Page trees deeper than this are damaged; the walk up /Parent stops there.
constexpr int kMaxTreeDepth = 256;

// Points short of the page's edge at which a clip or a picture still counts as reaching it: a
// twentieth of a point, more than the hundredth of a millimetre by which Impress stops a
// slide's clip short of the page's right and bottom edges.
constexpr double kEdgeHair = 0.05;

}  // namespace

TPDFRenderer::TPDFRenderer(TPDFFontCollection* fonts)
    : FontCollection(fonts), ownedFunnel_(std::make_unique<TPDFTextFunnel>()), textFunnel_(ownedFunnel_.get()) {
  GDIPlusSettings.LibraryPath = u"gdiplus.dll";
  GDIPlusSettings.HighQuality = 1;
  GDIPlusSettings.Enabled = 0;
  GDIPlusSettings.Reserved = 0;
  GDIPlusSettings.KeepQualityForImages = 0;
}

TPDFRenderer::~TPDFRenderer() = default;

void TPDFRenderer::SetTextFunnel(TPDFTextFunnel* funnel) {
  textFunnel_ = funnel ? funnel : ownedFunnel_.get();
}

TPDFObject* TPDFRenderer::Resolve(TPDFObject* object) {
  auto* ref = PDFCast<TPDFIndRef>(object);
  if (!ref) return object;
  return OnResolveObject ? OnResolveObject(ref) : ref->Resolve();
}

bool TPDFRenderer::PageContentReadable() {
  return orvane::pdf::PageContentReadable(PageDictionary, [this](TPDFObject* object) { return Resolve(object); });
}

TPDFObject* TPDFRenderer::InheritedAttribute(TPDFDictionary* page, std::string_view key) {
  std::unordered_set<const TPDFDictionary*> visited;
  for (int depth = 0; page && depth < kMaxTreeDepth && visited.insert(page).second; ++depth) {
    TPDFObject* value = Resolve(page->GetValue(key, false));
    auto* array = PDFCast<TPDFArray>(value);
    if (value && !PDFCast<TPDFNull>(value) && !(array && array->GetCount() == 0)) return value;
    page = PDFCast<TPDFDictionary>(Resolve(page->GetValue("Parent", false)));
  }
  return nullptr;
}

std::int64_t TPDFRenderer::PixelSide(double length, double resolution, bool grow) {
  const double exact = length * resolution / 72;
  if (!(exact <= static_cast<double>(kMaxSide))) throw EPDFRenderError("Page too large");
  auto pixels = static_cast<std::int64_t>(std::nearbyint(exact));
  if (grow && static_cast<double>(pixels) * 72 < length * resolution) ++pixels;
  if (pixels > kMaxSide) throw EPDFRenderError("Page too large");
  return pixels;
}

void TPDFRenderer::Interpret(TPDFPintoro& canvas) {
  Canvas = &canvas;
  try {
    RenderContentStream(canvas, PageDictionary, {}, nullptr);
  } catch (...) {
    Canvas = nullptr;
    throw;
  }
  Canvas = nullptr;
}

void TPDFRenderer::RenderPage() {
  HasInheritedState = false;
  if (!std::isfinite(Resolution) || Resolution <= 0) Resolution = 1.0;
  if (OutputKind == kPrinter || OutputKind == kImageList || OutputKind == kDeviceContext || OutputKind > kDeviceContext)
    throw EPDFRenderError("Output kind " + std::to_string(OutputKind) + " is not supported");

  // Page box: the crop box when it is usable, else the media box, else US Letter.
  double box[4] = {0, 0, 612, 792};
  for (const char* key : {"CropBox", "MediaBox"}) {
    auto* array = PDFCast<TPDFArray>(PageDictionary ? InheritedAttribute(PageDictionary, key) : nullptr);
    if (!array || array->GetCount() < 4) continue;
    double v[4];
    bool usable = true;
    for (int i = 0; i < 4 && usable; ++i) {
      auto* n = PDFCast<TPDFNumeric>(Resolve(array->GetItem(i)));
      usable = n && std::isfinite(n->Number);
      if (usable) v[i] = n->Number;
    }
    if (!usable) continue;
    std::copy(v, v + 4, box);
    break;
  }
  double x0 = std::min(box[0], box[2]), x1 = std::max(box[0], box[2]);
  double y0 = std::min(box[1], box[3]), y1 = std::max(box[1], box[3]);
  double width = x1 - x0, height = y1 - y0;
  if (width == 0) width = 1.0;
  if (height == 0) height = 1.0;
  if (!std::isfinite(width) || !std::isfinite(height)) throw EPDFRenderError("Page too large");

  std::int64_t rotation = 0;
  if (auto* rotate = PDFCast<TPDFNumeric>(PageDictionary ? InheritedAttribute(PageDictionary, "Rotate") : nullptr))
    rotation = ((rotate->GetIntValue() / 90) % 4) * 90;
  if (rotation < 0) rotation += 360;
  if (rotation == 90 || rotation == 270) std::swap(width, height);

  CTM = kIdentityMatrix;
  const double r = Resolution;
  switch (OutputKind) {
    case kBitmap:
    case kRecordedStream:
    case kMetafile:
    case kEnhancedMetafile: {
      // Metafiles take the nearest size; pictures grow by a pixel where that falls short.
      const bool grow = OutputKind == kBitmap || OutputKind == kRecordedStream;
      const std::int64_t w = PixelSide(width, r, grow), h = PixelSide(height, r, grow);
      if (w * h > kMaxArea) throw EPDFRenderError("Page too large");
      OutputWidth = static_cast<std::int32_t>(w);
      OutputHeight = static_cast<std::int32_t>(h);
      break;
    }
    case kText:
      textFunnel_->Clear();
      Resolution = 72;
      OutputWidth = OutputHeight = 10;
      break;
    default:  // PostScript
      OutputWidth = OutputHeight = 10;
      break;
  }

  if (OutputKind == kBitmap) {
    if (!Bitmap.SetSize(OutputWidth, OutputHeight)) throw EPDFRenderError("The page picture could not be made");
    Bitmap.FillWhite();
    const double w = width, h = height;
    const TPDFMatrix t{1, 0, 0, 1, -x0, -y0};
    TPDFMatrix rot = kIdentityMatrix;
    if (rotation == 90) rot = {0, -1, 1, 0, 0, h};
    if (rotation == 180) rot = {-1, 0, 0, -1, w, h};
    if (rotation == 270) rot = {0, 1, -1, 0, w, 0};
    // The page's top edge is the picture's: a page whose height is not a whole number of
    // pixels leaves its spare part of a pixel at the bottom, not its top.
    const TPDFMatrix flip{r / 72, 0, 0, -r / 72, 0, h * r / 72};
    MultiplyMatrix(CTM, t, rot);
    MultiplyMatrix(CTM, CTM, flip);
    auto canvas = std::make_unique<TPDFPintoro>();
    if (GDIPlusSettings.Enabled) {
      canvas->AttachCanvasGDIPlus(Bitmap, GDIPlusSettings);
    } else {
      canvas->AttachCanvas(Bitmap);
    }
    // A page whose size is not a whole number of pixels ends inside its last column and row;
    // what is drawn to its edges is often written a hair short of them.
    canvas->SetPageEdges(w * r / 72, h * r / 72, kEdgeHair * r / 72);
    BaseMatrix = CTM;
    Interpret(*canvas);
  } else if (OutputKind == kText) {
    CTM = BaseMatrix = kIdentityMatrix;
    OutputWidth = static_cast<std::int32_t>(std::clamp(std::nearbyint(x1), -1e9, 1e9)) + 1;
    OutputHeight = static_cast<std::int32_t>(std::clamp(std::nearbyint(y1), -1e9, 1e9)) + 1;
    TPDFPintoro canvas;  // attached to nothing: draws nothing
    Interpret(canvas);
  }
  // Kinds 1, 2, 3 and 7 end here with their sizes set and nothing drawn.
}

}  // namespace orvane::pdf
