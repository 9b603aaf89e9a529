/*
 * Finds page dictionaries by number and makes one page current, so that drawing, resources,
 * annotations and box sizes refer to it. FindPageDict tries a flat /Kids first, then walks the
 * tree by /Count, and caches each answer per page number; the cache is cleared whenever the page
 * count changes. SetCurrentPage fills the annotation list, turns /Contents into an array of
 * streams that ends in a stream of our own, and points the painter at that last stream. Every
 * later change from the painter is written back into that stream through PainterChanged.
 * FindPageDict also sets lastReference_, which PageRefOfNumber reads and then restores.
 */
#include "pdflib/document/PDFPageTree.h"

#include <algorithm>
#include <cmath>

#include "pdflib/document/PDFRectangle.h"
#include "pdflib/file/PageTree.h"
#include "pdflib/fonts/StandardFonts.h"

namespace orvane::pdf {
namespace {

// Page trees nest no deeper than this; deeper nodes are passed over.
constexpr int kMaxDepth = 256;

// False for null, for a non-name, and for a name with any other value.
bool IsName(const TPDFObject* object, std::string_view text) {
  const auto* name = PDFCast<TPDFName>(object);
  return name && name->NameValue == text;
}

}  // namespace

// A negative objectLimit becomes 0, so that GetPageCount's clamp always has a valid range. The
// annotation list resolves its references through this tree.
TPDFPageTree::TPDFPageTree(TPDFDictionary* pages, TPDFStructure* pool, std::int64_t objectLimit)
    : pool_(pool), pages_(pages), objectLimit_(std::max<std::int64_t>(objectLimit, 0)), painter_(this) {
  painter_.OnChange = [this] { PainterChanged(); };
  if (pool_) painter_.Decimals = pool_->NumberDecimals;
  annots_.PageTree = this;
  annots_.Lookup = [this](TPDFObject* reference) { return Resolve(reference); };
}

TPDFObject* TPDFPageTree::Resolve(TPDFObject* value) {
  if (auto* ref = PDFCast<TPDFIndRef>(value)) return ref->Resolve();
  return value;
}

int TPDFPageTree::GetPageCount() {
  if (!pages_) return 0;
  // The cap stops a damaged /Count from sizing a huge cache. For example, /Count 5000 with
  // objectLimit 40 gives 40 pages.
  const std::int64_t count = std::clamp<std::int64_t>(pages_->GetInteger("Count", 0), 0, objectLimit_);
  // Changing the count drops every cached answer, not only the entries that were added or removed.
  if (cache_.size() != static_cast<std::size_t>(count)) cache_.assign(static_cast<std::size_t>(count), CachedPage{});
  return static_cast<int>(count);
}

TPDFDictionary* TPDFPageTree::FindPageDict(int n) {
  const int count = GetPageCount();
  if (n < 1 || n > count) return nullptr;
  CachedPage& cached = cache_[static_cast<std::size_t>(n - 1)];
  if (cached.known) {
    lastReference_ = cached.reference;
    return cached.page;
  }
  lastReference_ = nullptr;
  TPDFDictionary* found = nullptr;
  // The cached entry replays lastReference_ as well, so PageRefOfNumber gets the same answer from
  // the cache as from a search.
  if (auto* kids = PDFCast<TPDFArray>(pages_->GetValue("Kids", true))) {
    // A flat tree holds page n at element n - 1.
    if (kids->GetCount() == count) {
      TPDFObject* element = kids->GetItem(n - 1);
      auto* candidate = PDFCast<TPDFDictionary>(Resolve(element));
      if (candidate && candidate->GetTypeName() == "Page") {
        // This stays nullptr when the element is a direct dictionary rather than a reference.
        lastReference_ = PDFCast<TPDFIndRef>(element);
        found = candidate;
      }
    }
    if (!found) {
      std::int64_t counter = 0;
      // The root is seeded into visited, so a kid that points back to the root is skipped.
      std::unordered_set<const TPDFObject*> visited{pages_};
      found = WalkKids(kids, counter, n, 0, visited);
    }
  }
  if (!found) lastReference_ = nullptr;
  // Misses are cached too, so a missing page is not searched for again until the count changes.
  cached = {found, lastReference_, true};
  return found;
}

// counter holds the number of pages that lie before the kid being looked at. Only kids given as
// references are followed, and a node deeper than kMaxDepth ends its branch.
TPDFDictionary* TPDFPageTree::WalkKids(TPDFArray* kids, std::int64_t& counter, int n, int depth,
                                       std::unordered_set<const TPDFObject*>& visited) {
  if (depth > kMaxDepth) return nullptr;
  for (int i = 0; i < kids->GetCount(); ++i) {
    auto* ref = PDFCast<TPDFIndRef>(kids->GetItem(i));
    if (!ref) continue;
    auto* node = PDFCast<TPDFDictionary>(ref->Resolve());
    // A node met before is a cycle (or a page listed twice): it counts once.
    if (!node || !visited.insert(node).second) continue;
    const std::string type = node->GetTypeName();
    if (type == "Pages") {
      const std::int64_t below = std::max<std::int64_t>(node->GetInteger("Count", 0), 0);
      // A whole subtree that ends before page n is skipped without opening it. For example, with n
      // 5, counter 2 and a node of /Count 2: 2 + 2 < 5, so counter becomes 4.
      if (counter + below < n) {
        counter += below;
        continue;
      }
      auto* inner = PDFCast<TPDFArray>(node->GetValue("Kids", true));
      if (!inner) continue;
      TPDFDictionary* found = WalkKids(inner, counter, n, depth + 1, visited);
      if (found) return found;
      // A node whose /Count promised more than its kids hold: the walk goes on after it.
    } else if (type == "Page") {
      if (counter + 1 == n) {
        lastReference_ = ref;
        return node;
      }
      ++counter;
    }
  }
  return nullptr;
}

TPDFStream* TPDFPageTree::NewContentStream(bool ours, TPDFIndRef*& reference) {
  TPDFDictionary* dict = pool_->NewDictionary();
  if (ours) dict->SetValue("LC", pool_->NewName(std::string(kOwnStreamMark)));
  TPDFStream* stream = pool_->NewStreamFromDict(std::string(), dict);
  stream->SetRawData(std::string());
  std::int32_t objNumber = 0;
  std::int32_t generation = 0;
  // The numbers stay 0 0 unless the pool's OnAddIndirect assigns new ones.
  if (pool_->OnAddIndirect) pool_->OnAddIndirect(stream, objNumber, generation);
  reference = pool_->NewIndRef(objNumber, generation);
  return stream;
}

void TPDFPageTree::SetCurrentPage(int n) {
  // pageReady_ stays true until the new page's streams are in place, and it is set again
  // afterwards.
  if (n < 1 || n > GetPageCount()) return;
  TPDFDictionary* page = FindPageDict(n);
  if (!page) return;
  currentNumber_ = n;
  currentPage_ = page;
  // This forces the media box to be read again for the new page.
  mediaKnown_ = false;
  pageReady_ = false;
  FillAnnots(page);
  PrepareContents();
  // The painter continues the drawing already in our stream; taking it is no change of its own.
  auto onChange = std::move(painter_.OnChange);
  painter_.OnChange = nullptr;
  painter_.Reset();
  painter_.Decimals = pool_->NumberDecimals;
  // The stream pointer is captured rather than the data, so the text is decoded only when the
  // painter asks for it.
  painter_.SetContentSource([stream = contents_.back()] { return stream->Decode(); });
  painter_.OnChange = std::move(onChange);
  pageReady_ = true;
  if (OnPageChanged) OnPageChanged(page);
}

void TPDFPageTree::FillAnnots(TPDFDictionary* page) {
  annots_.Clear();
  annots_.SetPage(page);
  auto* list = PDFCast<TPDFArray>(page->GetValue("Annots", true));
  if (!list) return;
  for (int i = 0; i < list->GetCount(); ++i) {
    // Elements that do not resolve to a dictionary are skipped. EntryData keeps each entry's
    // original index in /Annots, which may therefore have gaps.
    if (auto* annotation = PDFCast<TPDFDictionary>(annots_.Lookup(list->GetItem(i)))) {
      annots_.Entries.push_back(annotation);
      annots_.EntryData.push_back(i);
    }
  }
}

void TPDFPageTree::PrepareContents() {
  contents_.clear();
  // The check runs before /Contents is rewritten, because the streams added below would otherwise
  // make the page look readable.
  if (!PageContentReadable(currentPage_, [this](TPDFObject* object) { return Resolve(object); }))
    unreadablePages_.insert(currentPage_);
  TPDFObject* value = currentPage_->GetValue("Contents", false);
  TPDFArray* array = PDFCast<TPDFArray>(Resolve(value));
  if (!array) {
    TPDFArray* made = pool_->NewArray();
    // A single referenced stream is wrapped in a new array with a fresh reference of the same
    // numbers. A direct stream goes into the array as it is. A missing or unusable value gets an
    // empty stream of our own.
    if (PDFCast<TPDFIndRef>(value) && PDFCast<TPDFStream>(Resolve(value))) {
      made->Add(pool_->NewIndRef(PDFCast<TPDFIndRef>(value)->RefObjNumber, PDFCast<TPDFIndRef>(value)->RefGenNumber));
    } else if (auto* direct = PDFCast<TPDFStream>(value)) {
      made->Add(direct);
    } else {
      TPDFIndRef* reference = nullptr;
      NewContentStream(true, reference);
      made->Add(reference);
    }
    currentPage_->SetValue("Contents", made);
    array = made;
  }
  // Our own stream, when it is last and still small, takes the drawing again; otherwise one
  // is appended, so that selecting a page twice adds one stream only.
  const auto* last = PDFCast<TPDFStream>(Resolve(array->GetItem(array->GetCount() - 1)));
  const bool lastIsOurs = last && IsName(last->GetDictionary()->GetValue("LC", true), kOwnStreamMark) &&
                          last->RawData.size() <= kOwnStreamLimit;
  if (!lastIsOurs) {
    TPDFIndRef* reference = nullptr;
    NewContentStream(true, reference);
    array->Add(reference);
  }
  // Each element that is not a stream is replaced by a new empty stream, which is not marked as
  // ours. This keeps contents_ one to one with the array, with our drawing stream last.
  for (int i = 0; i < array->GetCount(); ++i) {
    auto* stream = PDFCast<TPDFStream>(Resolve(array->GetItem(i)));
    if (!stream) {
      TPDFIndRef* reference = nullptr;
      stream = NewContentStream(false, reference);
      array->SetItem(i, reference);
    }
    contents_.push_back(stream);
  }
}

TPDFDictionary* TPDFPageTree::GetPageResources() {
  if (!currentPage_) return nullptr;
  // Resources are inherited from the nearest node up the /Parent chain that has them.
  TPDFObject* value = InheritedPageValue(currentPage_, "Resources");
  if (auto* resources = PDFCast<TPDFDictionary>(value)) return resources;
  // The new dictionary goes onto the page itself, not onto the ancestor.
  TPDFDictionary* made = pool_->NewDictionary();
  currentPage_->SetValue("Resources", made);
  return made;
}

void TPDFPageTree::PainterChanged() {
  // Dropping the collection makes DocumentFonts load the fonts again after drawing.
  documentFonts_.reset();
  if (!contents_.empty()) contents_.back()->SetData(painter_.Text(), false);
}

void TPDFPageTree::AddFontResource(const TPDFFont& font) {
  if (!font.Reference) return;
  TPDFDictionary* resources = GetPageResources();
  if (!resources) return;
  auto* fonts = PDFCast<TPDFDictionary>(resources->GetValue("Font", true));
  if (!fonts) {
    fonts = pool_->NewDictionary();
    resources->SetValue("Font", fonts);
  }
  // An entry with the same numbers is left alone so that no new reference object is made. A
  // different object under the same name is replaced.
  const auto* present = PDFCast<TPDFIndRef>(fonts->GetValue(font.ResourceName, false));
  if (present && present->RefObjNumber == font.Reference->RefObjNumber &&
      present->RefGenNumber == font.Reference->RefGenNumber)
    return;
  fonts->SetValue(font.ResourceName, pool_->NewIndRef(font.Reference->RefObjNumber, font.Reference->RefGenNumber));
}

void TPDFPageTree::LoadPageObjects() {
  if (!currentPage_ || !OnLoadObjects) return;
  // Only a page dictionary that is an indirect object has numbers to start from.
  if (currentPage_->Indirect) OnLoadObjects(currentPage_->ObjNumber, currentPage_->GenNumber);
}

int TPDFPageTree::PageNumberOfRef(std::int32_t objNumber, std::int32_t generation) {
  const int count = GetPageCount();
  if (pages_) {
    // The flat-tree match only works when /Kids lists every page. Otherwise the answer is left to
    // OnFindPageNumber, or 0 without a handler.
    if (auto* kids = PDFCast<TPDFArray>(pages_->GetValue("Kids", true)); kids && kids->GetCount() == count) {
      for (int i = 0; i < count; ++i) {
        const auto* ref = PDFCast<TPDFIndRef>(kids->GetItem(i));
        if (ref && ref->RefObjNumber == objNumber && ref->RefGenNumber == generation) return i + 1;
      }
    }
  }
  return OnFindPageNumber ? OnFindPageNumber(objNumber, generation) : 0;
}

TPDFIndRef* TPDFPageTree::PageRefOfNumber(int n) {
  TPDFIndRef* found = FindPageDict(n) ? lastReference_ : nullptr;
  // FindPageDict overwrote lastReference_, so this search sets it back to the current page's
  // reference. With no current page (number 0), lastReference_ becomes nullptr.
  FindPageDict(currentNumber_);
  return found;
}

TPDFObject* TPDFPageTree::FindInheritedKey(TPDFDictionary* dict, std::string_view key) {
  return InheritedPageValue(dict, key);
}

void TPDFPageTree::ReadDefaultPageSize(double& width, double& height) {
  width = kDefaultPageWidth;
  height = kDefaultPageHeight;
  auto* box = pages_ ? PDFCast<TPDFArray>(pages_->GetValue("MediaBox", true)) : nullptr;
  if (!box) return;
  auto at = [box](int i) {
    const auto* number = PDFCast<TPDFNumeric>(box->GetItem(i));
    return number ? number->GetValue() : 0.0;
  };
  // For example, [0 0 595 842] gives 595 x 842, and a reversed [100 100 0 0] gives 100 x 100.
  width = std::abs(at(2) - at(0));
  height = std::abs(at(3) - at(1));
}

void TPDFPageTree::ReadMediaBox() {
  if (mediaKnown_ || !currentPage_) return;
  auto* box = PDFCast<TPDFArray>(
      InheritedPageValue(currentPage_, "MediaBox", [](TPDFObject* value) { return PDFCast<TPDFArray>(value) != nullptr; }));
  if (box) {
    auto at = [box](int i) {
      const auto* number = PDFCast<TPDFNumeric>(box->GetItem(i));
      return number ? number->GetValue() : 0.0;
    };
    mediaWidth_ = std::abs(at(2) - at(0));
    mediaHeight_ = std::abs(at(3) - at(1));
  } else {
    ReadDefaultPageSize(mediaWidth_, mediaHeight_);
    // Writing the default box into the page means later readers of this page find it directly.
    currentPage_->SetValue("MediaBox", pool_->NewArrayOf({pool_->NewNumeric(0), pool_->NewNumeric(0),
                                                          pool_->NewNumeric(mediaWidth_),
                                                          pool_->NewNumeric(mediaHeight_)}));
  }
  mediaKnown_ = true;
}

double TPDFPageTree::MediaBoxWidth() {
  ReadMediaBox();
  return currentPage_ ? mediaWidth_ : 0;
}

double TPDFPageTree::MediaBoxHeight() {
  ReadMediaBox();
  return currentPage_ ? mediaHeight_ : 0;
}

double TPDFPageTree::BoxDimension(std::string_view boxName, int dimension, double unitsFactor, int originCorner) {
  if (!currentPage_ || dimension < TPDFRectangle::kLeft || dimension > TPDFRectangle::kBottom) return 0;
  auto arrayOf = [this](std::string_view name) { return PDFCast<TPDFArray>(FindInheritedKey(currentPage_, name)); };
  TPDFArray* box = arrayOf(boxName);
  // The fallbacks run TrimBox, BleedBox or ArtBox to CropBox to MediaBox, and CropBox to MediaBox.
  // A missing MediaBox has no fallback.
  if (!box && boxName != "MediaBox" && boxName != "CropBox") box = arrayOf("CropBox");
  if (!box && boxName != "MediaBox") box = arrayOf("MediaBox");
  const TPDFRectangle rectangle(box);
  if (!rectangle.IsValid()) return 0;
  const double value = rectangle.Value(dimension) * unitsFactor;
  const bool horizontal = dimension == TPDFRectangle::kLeft || dimension == TPDFRectangle::kRight;
  const bool vertical = dimension == TPDFRectangle::kTop || dimension == TPDFRectangle::kBottom;
  // Mirroring always measures against the media box, even for other boxes. For example, with width
  // 612, unitsFactor 1, left 100 and corner 2, the result is 512. This call may also write a
  // default media box into the page.
  if (horizontal && (originCorner == 2 || originCorner == 3)) return MediaBoxWidth() * unitsFactor - value;
  if (vertical && (originCorner == 1 || originCorner == 2)) return MediaBoxHeight() * unitsFactor - value;
  return value;
}

std::string TPDFPageTree::ContentStreamText() const {
  std::string text;
  for (const TPDFStream* stream : contents_) {
    // The leading space keeps the last operator of one stream apart from the first operator of the
    // next.
    text += ' ';
    text += stream->Decode();
  }
  return text;
}

}  // namespace orvane::pdf
