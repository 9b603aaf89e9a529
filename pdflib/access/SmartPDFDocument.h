#pragma once
// The document side of the direct-access reader: finds pages in the page tree, gathers a
// page's content, and gives one page as text (through the text extractor, or the renderer's
// text collector for word boxes) or as a picture (through the renderer and the page writers).
// Everything is read from the file on demand through the reader; nothing is written to it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "pdflib/base/TextRoutines.h"
#include "pdflib/canvas/GdiPlusBinding.h"
#include "pdflib/fonts/FontCollection.h"
#include "pdflib/forms/Form.h"
#include "pdflib/objects/PDFStructure.h"

namespace orvane::pdf {

class ByteStream;
class TPDFRenderer;
class TSmartPDFInfo;
class TSmartPDFReader;

class TSmartPDFDocument {
 public:
  // Reads the catalog, /Info, /Pages and /AcroForm through reader (not owned; it must outlive
  // the document). info (not owned, may be nullptr for a file without encryption) decrypts
  // the strings of every object the document fetches, once per object, and the stream data
  // handed to the renderer and the font collection; it is taken here rather than set later so
  // that the catalog and the form are read decrypted too.
  explicit TSmartPDFDocument(TSmartPDFReader& reader, TSmartPDFInfo* info = nullptr);
  ~TSmartPDFDocument();
  TSmartPDFDocument(const TSmartPDFDocument&) = delete;
  TSmartPDFDocument& operator=(const TSmartPDFDocument&) = delete;

  // The page-th page (1-based) as a reference of the document's own pool, valid while the
  // document lives; nullptr when the tree has no such page. The walk follows /Count down the
  // tree, visits every node once and is bounded in depth, so cycles end without a page.
  TPDFIndRef* FindPage(std::int32_t pageNumber);
  // True when object is a reference this document handed out and it names a /Type /Page.
  bool IsPageRef(TPDFObject* object);
  // The page dictionary pageRef names (kept by the reader), or nullptr.
  TPDFDictionary* GetPageDict(TPDFIndRef* pageRef);
  // The page's /Contents streams read into pool, decrypted and decoded, joined by a space so
  // that an operator at the end of one stream never runs into the first of the next.
  std::string GetPageContent(TPDFIndRef* pageRef, TPDFStructure& pool);
  // The page's /Contents streams read into pool, with the references they were reached
  // through, in order; not decrypted.
  std::vector<std::pair<TPDFStream*, TPDFIndRef*>> PageStreams(TPDFIndRef* pageRef, TPDFStructure& pool);
  // The value of key in page or in the nearest /Parent node that has it, resolved; nullptr
  // when none has it. Cycles in /Parent end the search.
  TPDFObject* FindInheritedKey(TPDFDictionary* page, std::string_view key);

  // The text of a page into text:
  //   0  plain text (the text extractor);
  //   1, 2  one line per shown string with position, colour, size and font (1 counts as 2);
  //   3  text runs with their boxes, 4  words with their boxes (the renderer's text collector,
  //      wordGapFactor, originCorner and unitsFactor as it takes them);
  //   any other value runs the extractor's operators and gives no text.
  // A page without dictionary or content gives an empty text.
  void GetPageText(TPDFIndRef* pageRef, std::int32_t option, double wordGapFactor, std::int32_t originCorner,
                   double unitsFactor, WideString& text);

  // Renders a page at resolution (dots per inch) and writes it into stream by option:
  //   0  BMP file of the 24-bit picture;
  //   1  JPEG file with jpegQuality;
  //   4  EPS file holding the picture at the page's size, written only when the page's content
  //      was interpreted to its end without an error (a page that stops part-way is not
  //      passed on as a finished drawing); otherwise nothing;
  //   5  PNG file with the resolution as its DPI;
  //   2, 3, 7, 8  (WMF, EMF, TIFF, GDI+ metafile: no counterpart here) nothing;
  //   6  (GIF) and any other value render the picture and write nothing.
  // errorText receives the renderer's error text; a page too large to draw, or one whose
  // content cannot be read at all, leaves its reason there and writes nothing. Exceptions of
  // the writers reach the caller.
  void RenderPage(TPDFIndRef* pageRef, std::int32_t option, double resolution, std::int32_t jpegQuality,
                  const TGDIPlusSettings& settings, ByteStream& stream, std::string& errorText);

  // Events handed to the renderer, the font collection and the extractor.
  // The object reference names, kept by the reader until it is freed; nullptr when missing.
  TPDFObject* LookupObject(TPDFObject* reference);
  // The object reference names, read into the pool of the render or text call in progress;
  // nullptr outside such a call or when missing.
  TPDFObject* LookupTempObject(TPDFObject* reference);
  // Decrypts stream's data in place with the key of reference, unless the file is not
  // encrypted or the object lies in an object stream (decrypted with it already).
  void DecryptStreamData(TPDFStream* stream, TPDFIndRef* reference);
  // Gives a stream DecryptStreamData decrypted its stored bytes back; others are left alone.
  void EncryptStreamData(TPDFStream* stream, TPDFIndRef* reference);

  TPDFDictionary* Catalog() const { return catalog_; }
  TPDFDictionary* InfoDict() const { return infoDict_; }
  TPDFDictionary* PagesDict() const { return pagesDict_; }
  TPDFDictionary* AcroFormDict() const { return acroFormDict_; }
  // The interactive form read from /AcroForm when it is a dictionary, else nullptr.
  TPDFForm* AcroForm() const { return acroForm_.get(); }
  TPDFFontCollection& Fonts() { return fonts_; }

 private:
  // The object objNumber: a dictionary the document made indirect, else read into pool (the
  // reader's own, kept, when nullptr), its strings decrypted once.
  TPDFObject* GetObject(std::int32_t objNumber, TPDFStructure* pool);
  TPDFObject* Resolve(TPDFObject* object, TPDFStructure* pool);
  void DecryptStrings(TPDFObject* object, std::int32_t objNumber);
  bool Encrypted() const;
  void ReadCatalog();
  void ReadAcroForm();
  // The resolve event (the call's pool or the reader's) and, for encrypted files, the
  // decrypt and restore events.
  void SetRendererEvents(TPDFRenderer& renderer, bool callPool);
  // Per-call pool set up and cleared around one text or render call.
  class CallPool;

  TPDFStructure localPool_;
  TPDFDictionary* catalog_ = nullptr;
  TPDFIndRef* catalogRef_ = nullptr;
  TPDFDictionary* infoDict_ = nullptr;
  TPDFIndRef* infoRef_ = nullptr;
  TPDFIndRef* pagesRef_ = nullptr;
  TPDFDictionary* pagesDict_ = nullptr;
  TPDFIndRef* acroFormRef_ = nullptr;
  TPDFDictionary* acroFormDict_ = nullptr;
  TSmartPDFReader& reader_;
  // Dictionaries the document made indirect, by object number.
  std::vector<std::pair<std::int32_t, TPDFDictionary*>> newObjects_;
  TSmartPDFInfo* info_;
  TPDFStructure* callPool_ = nullptr;
  TPDFFontCollection fonts_;
  std::unique_ptr<TPDFForm> acroForm_;
  std::int32_t lastPageNumber_ = 0;
  TPDFIndRef* lastPageRef_ = nullptr;
  // Objects kept by the reader whose strings are decrypted already, by number.
  std::unordered_set<std::int32_t> decryptedKept_;
  // Streams decrypted in place, with the bytes they held before.
  std::unordered_map<TPDFStream*, std::string> decryptedStreams_;
  // The reader pool's resolver before the document put its own in place; given back at the end.
  TPDFStructure::ResolveRefHandler readerResolver_;
};

}  // namespace orvane::pdf
