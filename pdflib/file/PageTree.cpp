/*
 * Walks a page tree depth first and hands each leaf dictionary to a callback. A leaf is a
 * dictionary without a /Kids array, or one typed /Page. The walk follows indirect references and
 * keeps the object numbers it has already followed, so a cycle through references stops. FindPage
 * counts leaves down to the one it wants. InheritedPageValue climbs /Parent links and keeps its
 * own visited set. PageContentReadable checks /Contents through a resolver that the caller
 * supplies.
 */
#include "pdflib/file/PageTree.h"

#include <cstdint>
#include <unordered_set>

namespace orvane::pdf {
namespace {

// Limits how deep the walk may nest, and also how many nodes InheritedPageValue climbs.
constexpr int kMaxDepth = 256;

class PageTreeWalk {
 public:
  explicit PageTreeWalk(const std::function<bool(TPDFDictionary*)>& visit) : visit_(visit) {}

  // False once visit asked to stop.
  bool Walk(TPDFObject* node, int depth) {
    if (auto* ref = PDFCast<TPDFIndRef>(node)) {
      // Keyed by object number alone, so a second reference to the same number anywhere in the
      // tree is skipped, and the walk still goes on with its siblings.
      if (!visited_.insert(ref->RefObjNumber).second) return true;
      node = ref->Resolve();
    }
    auto* dict = PDFCast<TPDFDictionary>(node);
    // A node that is not a dictionary, or that lies below the depth limit, is skipped with true,
    // so the rest of the tree is still walked.
    if (!dict || depth > kMaxDepth) return true;
    auto* kids = PDFCast<TPDFArray>(dict->GetValue("Kids", true));
    // A node typed /Page is a leaf even when it has /Kids, and those kids are never walked.
    if (!kids || dict->GetTypeName() == "Page") return visit_(dict);
    for (int i = 0; i < kids->GetCount(); ++i)
      if (!Walk(kids->GetItem(i), depth + 1)) return false;
    return true;
  }

 private:
  // Held by reference, so the walk must not outlive the function it was built with; ForEachPage
  // uses the walk only as a temporary.
  const std::function<bool(TPDFDictionary*)>& visit_;
  std::unordered_set<std::int32_t> visited_;
};

}  // namespace

TPDFObject* PageTreeRoot(TSmartPDFReader& reader, std::string& error) {
  if (reader.GetStatus() != TSmartPDFReader::kStatusOpened) {
    error = "damaged file: no cross-reference data";
    return nullptr;
  }
  TPDFDictionary* catalog = reader.GetTrailerDict("Root");
  if (!catalog) {
    error = "damaged file: no document catalog";
    return nullptr;
  }
  if (reader.IsEncrypted()) {
    error = "encrypted files are not supported";
    return nullptr;
  }
  TPDFObject* root = catalog->GetValue("Pages", false);
  if (!root) error = "damaged file: no page tree";
  return root;
}

void ForEachPage(TPDFObject* root, const std::function<bool(TPDFDictionary* page)>& visit) {
  PageTreeWalk(visit).Walk(root, 0);
}

TPDFDictionary* FindPage(TPDFObject* root, int number) {
  TPDFDictionary* found = nullptr;
  int remaining = number;
  // Page numbers are 1-based, so 0 or a negative number finds nothing without walking.
  if (remaining < 1) return nullptr;
  ForEachPage(root, [&](TPDFDictionary* page) {
    // Example: for number 3, the first two leaves bring remaining to 2 and then 1; the third
    // brings it to 0, is taken, and false stops the walk.
    if (--remaining > 0) return true;
    found = page;
    return false;
  });
  return found;
}

TPDFObject* InheritedPageValue(TPDFDictionary* page, std::string_view key,
                               const std::function<bool(TPDFObject*)>& accept) {
  std::unordered_set<const TPDFDictionary*> visited;
  // A set bounded to 257 nodes also bounds a /Parent chain that never repeats.
  for (TPDFDictionary* node = page; node && visited.size() <= kMaxDepth; ) {
    if (!visited.insert(node).second) return nullptr;
    // The first value that accept takes wins; a refused value sends the search to the parent.
    if (TPDFObject* value = node->GetValue(key, true); value && (!accept || accept(value))) return value;
    node = PDFCast<TPDFDictionary>(node->GetValue("Parent", true));
  }
  return nullptr;
}

bool PageContentReadable(TPDFDictionary* page, const std::function<TPDFObject*(TPDFObject*)>& resolve) {
  if (!page) return false;
  TPDFObject* contents = page->GetValue("Contents", false);
  // An explicit null /Contents counts as absent, which makes an empty, readable page.
  if (!contents || PDFCast<TPDFNull>(contents)) return true;
  TPDFObject* value = resolve(contents);
  const auto* array = PDFCast<TPDFArray>(value);
  if (!array) return PDFCast<TPDFStream>(value) != nullptr;
  if (array->GetCount() == 0) return true;
  for (int i = 0; i < array->GetCount(); ++i)
    if (PDFCast<TPDFStream>(resolve(array->GetItem(i)))) return true;
  return false;
}

}  // namespace orvane::pdf
