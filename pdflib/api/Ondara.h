#pragma once
// The PDF library's entry object: owns the documents loaded into memory, knows the selected
// document and page, carries the settings rendering and text output take, and offers the
// direct-access calls that open a file for one request only. One thread at a time.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdflib/access/SmartPDFFileCache.h"
#include "pdflib/base/TextRoutines.h"
#include "pdflib/canvas/GdiPlusBinding.h"

namespace orvane::pdf {

class ByteStream;
class TPDFDocument;
class TPDFFont;
class TPDFIndRef;
class TPDFObject;
class TSmartPDFLink;

class TOndara {
 public:
  // Error codes of a failed direct-access open.
  static constexpr std::int32_t kCouldNotOpen = 401;
  static constexpr std::int32_t kBadPassword = 404;
  static constexpr std::int32_t kBadStructure = 409;
  static constexpr std::int32_t kFileNotFound = 411;
  // Of a failed whole-file load: the file is encrypted in a way the library cannot read.
  static constexpr std::int32_t kUnsupportedEncryption = 415;

  // Makes one default document (one 612 x 792 page, /Producer, /Creator and dates set),
  // selects it and its page 1.
  TOndara();
  // Frees the documents and every direct-access link still open.
  virtual ~TOndara();
  TOndara(const TOndara&) = delete;
  TOndara& operator=(const TOndara&) = delete;

  // ---- selection ----
  // 1, or 0 when document is not one of ours. The selected font becomes the document's first
  // font, or none when it has none.
  int SetCurrentDocument(TPDFDocument* document);
  TPDFDocument* CurrentDocument() const { return current_; }
  int DocumentCount() const { return static_cast<int>(documents_.size()); }
  // 1 when page n (1-based) of the selected document is current afterwards. An encrypted
  // document first loads and decrypts the objects of that page. The selected font and its size
  // follow onto the page: the font is put into its /Font resources and handed to its painter.
  int SetCurrentPage(int n);

  // ---- fonts of the selected document ----
  // The selected font (owned by its document), or nullptr.
  TPDFFont* GetCurrentFont() const { return currentFont_; }
  // Selects font, one of the selected document's: it is put into the current page's /Font
  // resources under its resource name and handed to the painter at size 12. 0 (nothing
  // changes) for a font the document does not hold.
  int SetCurrentFont(TPDFFont* font);
  // Adds standard font index (0 Courier .. 4 Helvetica .. 13 ZapfDingbats) to the selected
  // document and selects it; nullptr (nothing changes) for an index outside 0..13.
  TPDFFont* SelectStandardFont(int index);
  // Adds and selects Helvetica when no font is selected or the document has none.
  void EnsureFont();
  // The current page's painter takes the selected font (made sure of first) at size; 0 or less
  // counts as 1. 0 when there is no font to take.
  int SetFontSize(double size);
  // The painter's text size: 0 before a font was handed to it on this page.
  double GetFontSize() const;

  // ---- settings (each answers 1; values out of range are clamped or replaced) ----
  // 0 points, 1 millimetres, 2 inches; anything else counts as points. Stored in the
  // selected document.
  int SetUnitSystem(std::int32_t units);
  // 0 to 3; anything else counts as 0. Stored in the selected document.
  int SetOriginCorner(std::int32_t corner);
  // 1 to 100.
  int SetJpegQualityLevel(std::int32_t quality);
  std::int32_t JpegQuality() const { return jpegQuality_; }

  // ---- whole documents ----
  // The password (bytes) the next load uses; answers 1.
  int SetLoadPassword(std::string_view password);
  // Loads fileName (the system's bytes, or UTF-16 big-endian after FE FF) whole into memory, as
  // LoadDocumentStream; a loaded document keeps the name as wide text. 0 also when the file is
  // missing or cannot be read.
  int LoadDocumentFile(std::string_view fileName);
  // Loads a document from stream with the load password: 1 loaded (it becomes the selected
  // document, page 1 current), 2 a password is needed (an encrypted file whose password
  // passed no check), 0 failed (ErrorCode kUnsupportedEncryption when the file's encryption
  // is one the library cannot read, else 0).
  int LoadDocumentStream(ByteStream& stream);

  // ---- the selected page of the selected document ----
  int CountPages();
  int SelectedPageNumber();
  // The page's /MediaBox width and height in the document's units.
  double PageWidthInUnits();
  double PageHeightInUnits();
  // /Rotate of the page, inherited; 0 when it is no number.
  int PageRotationValue();
  // box 1 MediaBox, 2 CropBox, 3 BleedBox, 4 TrimBox, 5 ArtBox; dimension 0 left, 1 top,
  // 2 width, 3 height, 4 right, 5 bottom; in the document's units from its origin corner.
  // 0 for values out of range or a box that is not four numbers.
  double PageBoxValue(int box, int dimension);
  // The page's text as UTF-8: 0 plain (1 the same), 2 one line per shown string, 3 text runs
  // with corner coordinates, 4 words with corner coordinates, 5 and 6 those with glyph offsets.
  // Any other option gives an empty text. Exceptions of the renderer reach the caller.
  void ExtractPageText(int option, std::string& text);
  // Draws page pageNumber (clamped to 1..count) into stream by the picture options at dpi
  // times the resolution factor; the selected page stays selected, also when drawing throws.
  // Answers 1.
  int RenderPageTo(std::int32_t dpi, int pageNumber, std::int32_t option, ByteStream& stream);

  // ---- direct access ----
  // Opens fileName (the system's bytes, or UTF-16 big-endian after FE FF) for reading with password
  // (bytes). The link belongs to this object until CloseDirectFile; nullptr on failure, with
  // ErrorCode set from the link's reason (a failure without a reason leaves it as it was).
  TSmartPDFLink* OpenDirectFile(std::string_view fileName, std::string_view password);
  // The link when handle is one this object opened and has not closed, else nullptr. Nothing
  // is read through handle before it passed this check.
  TSmartPDFLink* CheckDirectHandle(const void* handle) const;
  // page as a page reference of link's document, else nullptr.
  TPDFIndRef* CheckDirectPage(TSmartPDFLink* link, TPDFObject* page) const;
  // Page pageNumber (1-based) of the file behind handle, or nullptr.
  TPDFIndRef* FindDirectPage(const void* handle, std::int32_t pageNumber);
  // Renders page into stream by the direct reader's picture options at dpi times the
  // resolution factor. 1 done (the stream may still be empty for an option that writes
  // nothing, a page too large to draw or one whose content cannot be read), 0 for a bad
  // handle or page.
  int RenderDirectPage(const void* handle, TPDFObject* page, std::int32_t option, std::int32_t dpi,
                       ByteStream& stream);
  // The page's text by the direct reader's text options, as UTF-8, word boxes in the
  // selected document's units and from its origin corner. Empty for a bad handle or page.
  void GetDirectPageText(const void* handle, TPDFObject* page, std::int32_t option, std::string& text);
  // 1 when handle was open (it is freed), else 0.
  int CloseDirectFile(const void* handle);

  std::int32_t ErrorCode = 0;
  // The system's temporary folder, always ending in "/".
  std::string TempFolder;
  // What the renderer reported about the last page drawn.
  std::string LastRenderError;
  TGDIPlusSettings GDIPlusSettings;
  double WordGapFactor = 0.7;
  double ResolutionFactor = 1.0;

 private:
  // Loads, and so decrypts, every object page n of an encrypted selected document reaches.
  void LoadPageObjectTree(int n);

  std::vector<std::unique_ptr<TPDFDocument>> documents_;
  TPDFDocument* current_ = nullptr;
  TPDFFont* currentFont_ = nullptr;
  // What the direct links keep of the last file they read, for the next link of that file;
  // declared before the links, which leave their fonts there when they are freed.
  TSmartPDFFileCache directFiles_;
  std::vector<std::unique_ptr<TSmartPDFLink>> links_;
  std::int32_t jpegQuality_ = 75;
  std::string loadPassword_;
};

// The object the engine library and each PDF document window make.
class TOndara0726 : public TOndara {};

}  // namespace orvane::pdf
