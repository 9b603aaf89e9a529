#pragma once
// Walking a document's page tree: the pages under the catalog's /Pages in page order, and the
// attributes a page inherits from the nodes above it.
#include <functional>
#include <string>
#include <string_view>

#include "pdflib/file/SmartPDFReader.h"
#include "pdflib/objects/PDFObject.h"

namespace orvane::pdf {

// The root of the page tree (the catalog's /Pages value, unresolved) of a file reader opened;
// nullptr with the reason in error when the file is damaged or encrypted (not read here).
TPDFObject* PageTreeRoot(TSmartPDFReader& reader, std::string& error);

// Calls visit with each page dictionary under root (the catalog's /Pages value) in page order
// until visit answers false. Every node is visited once and the walk is bounded in depth, so
// damaged trees with cycles end. A node without /Kids, or typed /Page, counts as a page.
void ForEachPage(TPDFObject* root, const std::function<bool(TPDFDictionary* page)>& visit);

// The number-th page (1-based) under root, or nullptr.
TPDFDictionary* FindPage(TPDFObject* root, int number);

// The value of an inheritable page attribute (/Resources, /MediaBox, ...), resolved: the page's
// own, else that of the nearest node up the /Parent chain; nullptr when none has it. With
// accept, a value that accept refuses counts as absent and the walk goes on up.
TPDFObject* InheritedPageValue(TPDFDictionary* page, std::string_view key,
                               const std::function<bool(TPDFObject*)>& accept = nullptr);

// False when page cannot be read at all: no page, or a /Contents whose streams are all
// missing or damaged (an object without stream data, one the parser refused). A page without
// /Contents, or with an empty array of them, is an empty page and readable. resolve gives the
// object a value or reference stands for.
bool PageContentReadable(TPDFDictionary* page, const std::function<TPDFObject*(TPDFObject*)>& resolve);

}  // namespace orvane::pdf
