#pragma once
// The calls a PDF document makes on its own in-process PDF library object: loading the
// file, the page count and page boxes, page texts and the picture made without the engine.
// One object per document, used under the document's DocumentLock only.
//
// Page texts and pictures may raise on damaged files; the document catches and falls back.
#include <string>

namespace orvane {

struct PageBoxGeometry;

class InProcessPdfLibrary {
 public:
  virtual ~InProcessPdfLibrary() = default;

  // The password the next LoadDocumentFile tries.
  virtual void SetLoadPassword(const std::string& password) = 0;
  // 1 loaded, 2 a password is needed, 3 the file is encrypted in a way the library cannot
  // read, 0 failed otherwise. file is UTF-8.
  virtual int LoadDocumentFile(const std::string& file) = 0;
  virtual void SetOriginCorner(int corner) = 0;
  virtual void SetUnitSystem(int units) = 0;
  virtual void SetJpegQualityLevel(int quality) = 0;
  virtual int CountPages() = 0;
  // Selects page (1-based) for the page calls below; false when there is no such page.
  virtual bool SetCurrentPage(int page) = 0;
  // The selected page's crop box in points (left, top, width, height) and its rotation.
  virtual PageBoxGeometry PageBoxValue() = 0;
  // The selected page's media box width and height in points.
  virtual double PageWidthInUnits() = 0;
  virtual double PageHeightInUnits() = 0;
  // The selected page's text as UTF-8: option 0 plain, 4 word-box lines.
  virtual std::string ExtractPageText(int option) = 0;
  // Page at resolution as a JPEG file's bytes (option 1); empty when nothing was drawn.
  virtual std::string RenderPageTo(int resolution, int page, int option) = 0;
};

}  // namespace orvane
