#pragma once
// The annotation list a page tree keeps for its current page. Rendering does not use it: the
// renderer draws annotation appearances from the page's /Annots itself.
#include <cstdint>
#include <vector>

#include "pdflib/base/TextRoutines.h"
#include "pdflib/fonts/FontRasterizer.h"

namespace orvane::pdf {

class TPDFObject;
class TPDFPageTree;

// A number with a text, as the list's third array holds them.
struct TTagString {
  std::int32_t Tag = 0;
  WideString Text;
};

class TPDFAnnots {
 public:
  // No page, no current entry, empty arrays. The page tree then sets PageTree and Lookup.
  TPDFAnnots() = default;

  void SetPage(TPDFObject* page) { Page = page; }
  // No page, no current entry, arrays emptied.
  void Reset();
  // Arrays emptied; page and current entry kept.
  void Clear();

  TPDFObject* Page = nullptr;  // not owned
  std::vector<TPDFObject*> Entries;  // objects of the page's pool, not owned
  std::vector<std::int32_t> EntryData;
  std::vector<TTagString> Tags;
  std::int32_t Current = -1;
  TPDFObjectResolver Lookup;
  TPDFPageTree* PageTree = nullptr;  // the owner
};

}  // namespace orvane::pdf
