#pragma once
// The pages of an in-memory document: the page count, the page dictionary of a page number,
// and the current page with its content streams, resources and annotations. Selecting a page
// changes the in-memory document (an empty content stream of our own may be added for drawing
// into); nothing is written to the file.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "pdflib/base/TextRoutines.h"
#include "pdflib/canvas/GdiPlusBinding.h"
#include "pdflib/fonts/FontCollection.h"
#include "pdflib/forms/Annots.h"
#include "pdflib/forms/Painter.h"
#include "pdflib/objects/PDFStructure.h"

namespace orvane::pdf {

class ByteStream;
class TPDFFont;
class TPDFTextFunnel;

class TPDFPageTree {
 public:
  // Called with the page dictionary each time a page becomes current.
  using PageChangedHandler = std::function<void(TPDFDictionary* page)>;
  // Asked to load (and decrypt) the objects a page reaches, from its own object number.
  using LoadObjectsHandler = std::function<void(std::int32_t objNumber, std::int32_t generation)>;
  // Asked for the page number of a reference when the tree cannot tell it from a flat /Kids.
  using FindPageNumberHandler = std::function<int(std::int32_t objNumber, std::int32_t generation)>;

  // The dictionary of /LC in content streams made here, which marks them as ours.
  static constexpr std::string_view kOwnStreamMark = "xOND";
  // Our last content stream is reused for drawing while its data stays below this size.
  static constexpr std::size_t kOwnStreamLimit = 500000;

  // pages is the root /Pages dictionary (nullptr for a tree without pages) of pool, which
  // owns both and outlives the tree; new objects are registered through the pool's
  // OnAddIndirect. objectLimit caps the page count: a document cannot have more pages than it
  // has objects. No page is current until SetCurrentPage, so that the owner sets the events
  // first. The painter writes into the current page's last content stream.
  TPDFPageTree(TPDFDictionary* pages, TPDFStructure* pool, std::int64_t objectLimit);
  // The painter and the annotation list refer back to the tree, so it stays where it is made.
  TPDFPageTree(const TPDFPageTree&) = delete;
  TPDFPageTree& operator=(const TPDFPageTree&) = delete;

  // /Count of the root (0 when absent, no number or negative), capped by the object limit.
  int GetPageCount();
  // The page dictionary of page n (1-based), or nullptr. Noted with its reference.
  TPDFDictionary* FindPageDict(int n);
  // Makes page n current; a number outside 1..count, or a page that cannot be found, keeps
  // the current page.
  void SetCurrentPage(int n);
  int GetCurrentPageNumber() const { return currentNumber_; }
  TPDFDictionary* GetCurrentPage() const { return currentPage_; }
  // The current page's content streams in order (our own drawing stream last); objects of the
  // pool.
  const std::vector<TPDFStream*>& GetContentStreams() const { return contents_; }
  // The current page's annotations: each /Annots element that resolves to a dictionary, with
  // its place in the array as its data; empty when the page has no /Annots array.
  TPDFAnnots& GetAnnots() { return annots_; }
  // The writer of the current page's drawing; its text is that of the page's last content
  // stream while a page is current.
  TPDFPainter& GetPainter() { return painter_; }
  // True once the current page's content streams are in place.
  bool IsPageReady() const { return pageReady_; }
  // False when the current page's own /Contents could not be read when it was first selected:
  // the streams it has since are stand-ins, and its text or picture would be no page's.
  bool CurrentPageReadable() const { return !currentPage_ || !unreadablePages_.count(currentPage_); }
  // The resources of the current page: its own /Resources, else the nearest ancestor's, else
  // a new empty dictionary stored in the page.
  TPDFDictionary* GetPageResources();
  // The painter's text replaces the data of the current page's last content stream.
  void PainterChanged();
  // Stores the font's reference in the current page's /Font resources under its resource name.
  void AddFontResource(const TPDFFont& font);
  // Asks OnLoadObjects to load every object the current page reaches.
  void LoadPageObjects();
  // The page number (1-based) of the page with these numbers, or 0.
  int PageNumberOfRef(std::int32_t objNumber, std::int32_t generation);
  // The reference of page n (the pool's object) or nullptr when it has none; the current page
  // stays current.
  TPDFIndRef* PageRefOfNumber(int n);

  // The default page size in points, for pages without a /MediaBox anywhere.
  static constexpr double kDefaultPageWidth = 612;
  static constexpr double kDefaultPageHeight = 792;

  // The current page's /MediaBox width and height (|x2 - x1|, |y2 - y1|; a non-number counts
  // as 0), inherited from the nearest node that has an array. A page without one anywhere
  // gets [0 0 w h] of the default size written into it. Cached until another page becomes
  // current; 0 without a current page.
  double MediaBoxWidth();
  double MediaBoxHeight();
  // The default page size: that of the root node's /MediaBox when it is an array, else
  // 612 x 792.
  void ReadDefaultPageSize(double& width, double& height);
  // The value of key in dict or the nearest of its /Parent nodes (references resolved), or
  // nullptr.
  TPDFObject* FindInheritedKey(TPDFDictionary* dict, std::string_view key);
  // A dimension (TPDFRectangle::kLeft .. kBottom) of a box of the current page ("MediaBox",
  // "CropBox", "BleedBox", "TrimBox", "ArtBox"; a missing crop box falls back to the media box,
  // the others to the crop box), times unitsFactor, measured from originCorner (0 bottom-left,
  // 1 top-left, 2 top-right, 3 bottom-right): left and right are mirrored for corners 2 and 3,
  // top and bottom for 1 and 2. 0 for a box that is not four numbers.
  double BoxDimension(std::string_view boxName, int dimension, double unitsFactor, int originCorner);
  // For each content stream of the current page, a space and its decoded data.
  std::string ContentStreamText() const;
  // The current page's text by option: 0 to 2 through the text extractor over the content
  // text (1 counts as 0); 3 to 6 through the renderer's text collector, funnel when given (not
  // owned; the caller set its units, corner, size and modes), else the renderer's own; any
  // other option gives an empty text. The fonts come from DocumentFonts. Exceptions of the
  // renderer reach the caller.
  void ExtractText(int option, TPDFTextFunnel* funnel, WideString& text);
  // Draws page pageNumber (the current page does not change) into stream by the picture
  // options of RenderPagePicture, at resolution with jpegQuality and settings; errorText
  // receives the renderer's reason. A page that cannot be found, or whose content cannot be read
  // at all, writes nothing. The current page is drawn with DocumentFonts, any other with a font
  // collection of its own. Answers 1.
  int RenderToStream(int pageNumber, std::int32_t option, std::string& errorText, ByteStream& stream,
                     const TGDIPlusSettings& settings, std::int32_t jpegQuality, double resolution);

  // The fonts of the document's pages, loaded once for a page's picture, its text and its word
  // boxes, which are asked for in turn, and kept for the pages after it (at most
  // TPDFFontCollection::kMaxKeptFonts of them from one call to the next, those used last); no
  // font is selected. Made anew when a page is drawn on.
  TPDFFontCollection& DocumentFonts();

  PageChangedHandler OnPageChanged;
  LoadObjectsHandler OnLoadObjects;
  FindPageNumberHandler OnFindPageNumber;

 private:
  struct CachedPage {
    TPDFDictionary* page = nullptr;
    TPDFIndRef* reference = nullptr;
    bool known = false;
  };
  TPDFDictionary* WalkKids(TPDFArray* kids, std::int64_t& counter, int n, int depth,
                           std::unordered_set<const TPDFObject*>& visited);
  TPDFObject* Resolve(TPDFObject* value);
  TPDFStream* NewContentStream(bool ours, TPDFIndRef*& reference);
  void PrepareContents();
  void FillAnnots(TPDFDictionary* page);

  TPDFStructure* pool_;
  TPDFDictionary* pages_;
  std::int64_t objectLimit_;
  int currentNumber_ = 0;
  TPDFDictionary* currentPage_ = nullptr;
  TPDFIndRef* lastReference_ = nullptr;
  std::vector<TPDFStream*> contents_;
  // Pages whose own /Contents could not be read when they were first selected, before
  // selecting gave them streams that can.
  std::unordered_set<const TPDFDictionary*> unreadablePages_;
  TPDFAnnots annots_;
  TPDFPainter painter_;
  bool pageReady_ = false;
  std::vector<CachedPage> cache_;
  std::unique_ptr<TPDFFontCollection> documentFonts_;  // DocumentFonts'
  double mediaWidth_ = 0, mediaHeight_ = 0;
  bool mediaKnown_ = false;
  void ReadMediaBox();
};

}  // namespace orvane::pdf
