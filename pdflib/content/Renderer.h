#pragma once
// The page renderer: sets up one page's output (box, rotation, surface, base matrix, canvas)
// and runs the content interpreter on it. Output kind 0 draws into Bitmap; kind 5 hands text
// runs and images to the text collector. Kinds 1, 2, 3 and 7 (metafiles, PostScript, recorded
// streams) have no Linux counterpart and give an empty result; kinds 4, 6 and 8 are refused.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "pdflib/canvas/GdiPlusBinding.h"
#include "pdflib/canvas/Matrix.h"
#include "pdflib/canvas/PageSurface.h"
#include "pdflib/color/ColorManager.h"
#include "pdflib/color/ColorSpaces.h"
#include "pdflib/content/GraphicsState.h"
#include "pdflib/text/TextFunnel.h"

namespace orvane::pdf {

class TPDFDictionary;
class TPDFIndRef;
class TPDFObject;
class TPDFPintoro;
class TPDFStream;
class TPDFFontCollection;

// Raised by RenderPage for requests it cannot serve: a page whose picture would be too large,
// an output kind that is refused, a picture that cannot be made.
class EPDFRenderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the image cache holds per image XObject; the image decoder implements it.
class TPDFCachedImage {
 public:
  virtual ~TPDFCachedImage() = default;
  virtual std::size_t MemorySize() const = 0;
};

struct TPDFImageCacheEntry {
  std::int32_t ObjNumber = 0;
  std::int32_t GenNumber = 0;
  TPDFObject* Reference = nullptr;
  std::unique_ptr<TPDFCachedImage> Decoder;
};

class TPDFRenderer {
 public:
  static constexpr std::uint8_t kBitmap = 0;
  static constexpr std::uint8_t kMetafile = 1;
  static constexpr std::uint8_t kEnhancedMetafile = 2;
  static constexpr std::uint8_t kPostScript = 3;
  static constexpr std::uint8_t kPrinter = 4;
  static constexpr std::uint8_t kText = 5;
  static constexpr std::uint8_t kImageList = 6;
  static constexpr std::uint8_t kRecordedStream = 7;
  static constexpr std::uint8_t kDeviceContext = 8;
  // The largest picture side and area RenderPage makes.
  static constexpr std::int64_t kMaxSide = 32767;
  static constexpr std::int64_t kMaxArea = std::int64_t{1} << 28;

  // fonts is the document's font collection (not owned; may be nullptr until fonts exist).
  explicit TPDFRenderer(TPDFFontCollection* fonts);
  ~TPDFRenderer();
  TPDFRenderer(const TPDFRenderer&) = delete;
  TPDFRenderer& operator=(const TPDFRenderer&) = delete;

  // The stream kind 7 records into (not owned).
  void SetOutputStream(std::string* stream) { outputStream_ = stream; }
  // Replaces the text collector with one the caller owns and frees.
  void SetTextFunnel(TPDFTextFunnel* funnel);
  TPDFTextFunnel& TextFunnel() { return *textFunnel_; }

  // Draws PageDictionary into the output of OutputKind. Throws EPDFRenderError for a picture
  // beyond kMaxSide or kMaxArea ("Page too large"), for refused kinds and when the picture
  // cannot be made; damaged content is reported in ErrorText instead.
  void RenderPage();
  // Interprets content (the page's own streams when empty, a stream's data when pageOrForm is
  // a stream reached through reference) onto canvas. Damaged content stops with ErrorText set
  // ("Rendering exception: ..." and the token position); what was drawn stays.
  void RenderContentStream(TPDFPintoro& canvas, TPDFObject* pageOrForm, std::string_view content,
                           TPDFIndRef* reference);

  // PageContentReadable (file/PageTree.h) of PageDictionary, references resolved as the
  // renderer resolves them.
  bool PageContentReadable();
  // The inherited page attribute key of page: its own value, else (when missing or an empty
  // array) its /Parent's, up the tree; references resolved. nullptr when none.
  TPDFObject* InheritedAttribute(TPDFDictionary* page, std::string_view key);
  // object, or the object it refers to.
  TPDFObject* Resolve(TPDFObject* object);

  TPDFPageSurface Bitmap;  // output kind 0: RGB24 picture, blue-green-red rows for the writers
  double Resolution = 0;   // dots per inch; 0 (also negative or non-finite) renders at 1
  TPDFDictionary* PageDictionary = nullptr;  // not owned
  std::uint8_t OutputKind = kBitmap;
  TPDFResolveEvent OnResolveObject;
  std::function<void(TPDFStream*, TPDFIndRef*)> OnDecryptStream;
  std::function<void(TPDFStream*, TPDFIndRef*)> OnRestoreStream;
  TGDIPlusSettings GDIPlusSettings;
  TPDFSimpleColorManager ColorManager;
  std::vector<std::unique_ptr<TPDFSeparationColorSpace>> SeparationSpaces;
  std::vector<std::unique_ptr<TPDFLabColorSpace>> LabSpaces;
  std::vector<std::unique_ptr<TPDFDeviceNColorSpace>> DeviceNSpaces;
  std::vector<TPDFImageCacheEntry> ImageCache;
  std::uint32_t ImageCacheSize = 0;
  std::int32_t OutputWidth = 0, OutputHeight = 0;
  TPDFMatrix CTM = kIdentityMatrix;
  TPDFMatrix BaseMatrix = kIdentityMatrix;
  TPDFPintoro* Canvas = nullptr;  // the canvas of the render in progress
  TPDFDictionary* FallbackResources = nullptr;
  std::string ErrorText;
  bool HasInheritedState = false;
  TPDFGraphicsState InheritedState;  // the state a starting form takes when HasInheritedState
  // With HasInheritedState: the run keeps InheritedState's colours and ignores colour
  // operators (an uncoloured tiling pattern's cell is painted in the colour scn gave).
  bool InheritedColorFixed = false;
  // Interpretations (page, forms, glyph procedures, appearances) nest at most this deep.
  static constexpr int kMaxNesting = 20;
  // A page runs at most this many interpretations in all, so that forms or glyphs that each
  // draw several others cannot multiply into billions within the nesting bound.
  static constexpr int kMaxInterpretations = 200'000;
  TPDFFontCollection* FontCollection;

 private:
  // The pixel count of a side of length points at resolution, with the one-pixel growth.
  static std::int64_t PixelSide(double length, double resolution, bool grow);
  // RenderContentStream's interpretation itself.
  void Interpreted(TPDFPintoro& canvas, TPDFObject* pageOrForm, std::string_view content, TPDFIndRef* reference);
  // Runs the page's interpretation on canvas, which is Canvas meanwhile.
  void Interpret(TPDFPintoro& canvas);
  friend class TPDFContentRun;
  int nesting_ = 0;  // interpretations in progress
  // Soft masks whose drawing is in progress: a mask that is reached again while it is drawn
  // is left out.
  std::vector<const TPDFDictionary*> masksDrawn_;
  int interpretations_ = 0;  // interpretations started since the outermost one began
  // The Type 3 glyph whose procedure the next interpretation runs, taken by that run alone: its
  // inline images are kept by the font, once for every use of the glyph.
  class TPDFType3Rasterizer* glyphFont_ = nullptr;
  const std::string* glyphName_ = nullptr;
  // What that run does, noted to tell whether the glyph only draws one stencil.
  struct TStencilGlyphRecord* glyphRecord_ = nullptr;
  std::unique_ptr<TPDFTextFunnel> ownedFunnel_;
  TPDFTextFunnel* textFunnel_;
  std::string* outputStream_ = nullptr;
};

}  // namespace orvane::pdf
