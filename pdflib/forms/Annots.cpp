/*
 * Reset drops the page and current entry, then calls Clear to empty the arrays.
 */
#include "pdflib/forms/Annots.h"

namespace orvane::pdf {

void TPDFAnnots::Reset() {
  Page = nullptr;
  Current = -1;
  Clear();
}

void TPDFAnnots::Clear() {
  Entries.clear();
  EntryData.clear();
  Tags.clear();
}

}  // namespace orvane::pdf
