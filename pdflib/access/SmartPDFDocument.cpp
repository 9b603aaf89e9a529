#include "pdflib/access/SmartPDFDocument.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "pdflib/access/SmartPDFInfo.h"
#include "pdflib/base/ByteStream.h"
#include "pdflib/codecs/dct/PDFJPEGImage.h"
#include "pdflib/content/ContentReader.h"
#include "pdflib/content/PagePicture.h"
#include "pdflib/content/Renderer.h"
#include "pdflib/file/PageTree.h"
#include "pdflib/file/SmartPDFReader.h"
#include "pdflib/image/PNGWriter.h"
#include "pdflib/objects/PDFObject.h"
#include "pdflib/text/Extractor.h"

namespace orvane::pdf {

namespace {

// Page trees nest far less deeply than this; the bound ends a damaged tree's walk.
constexpr int kMaxPageTreeDepth = 256;

}  // namespace

// The pool of one text or render call: objects read for it are freed when it ends, and
// references inside them resolve into it.
class TSmartPDFDocument::CallPool {
 public:
  explicit CallPool(TSmartPDFDocument& document) : document_(document) {
    pool.OnResolveRef = [this](TPDFIndRef*, std::int32_t objNumber, std::int32_t, TPDFObject*& result) {
      result = document_.GetObject(objNumber, &pool);
    };
    document_.callPool_ = &pool;
  }
  ~CallPool() {
    document_.callPool_ = nullptr;
    // Fonts loaded for this call let go of its objects (a Type 3 font takes them up again in
    // the call that selects it next); the next call also starts with no font selected, as a
    // call of a link of its own does.
    document_.fonts_.LetGoOfDocumentObjects();
    // Streams of this pool that are still decrypted must not be restored after it is gone.
    std::erase_if(document_.decryptedStreams_, [this](const auto& entry) { return entry.first->OwnerPool == &pool; });
  }
  CallPool(const CallPool&) = delete;
  CallPool& operator=(const CallPool&) = delete;

  TPDFStructure pool;

 private:
  TSmartPDFDocument& document_;
};

TSmartPDFDocument::TSmartPDFDocument(TSmartPDFReader& reader, TSmartPDFInfo* info) : reader_(reader), info_(info) {
  // Whatever the reader's own objects refer to is fetched the way the document fetches, so that
  // it is decrypted too and the form the document made indirect is found.
  readerResolver_ = reader_.GetPool().OnResolveRef;
  reader_.GetPool().OnResolveRef = [this](TPDFIndRef*, std::int32_t objNumber, std::int32_t, TPDFObject*& result) {
    result = GetObject(objNumber, nullptr);
  };
  fonts_.OnResolveObject = [this](TPDFObject* reference) { return LookupTempObject(reference); };
  fonts_.OnDecryptStream = [this](TPDFStream* stream, TPDFIndRef* reference) { DecryptStreamData(stream, reference); };
  fonts_.OnRestoreStream = [this](TPDFStream* stream, TPDFIndRef* reference) { EncryptStreamData(stream, reference); };
  fonts_.CreateRasterizers = true;
  ReadCatalog();
  ReadAcroForm();
}

TSmartPDFDocument::~TSmartPDFDocument() { reader_.GetPool().OnResolveRef = std::move(readerResolver_); }

bool TSmartPDFDocument::Encrypted() const { return info_ && info_->EncryptionStatus() == 1; }

void TSmartPDFDocument::DecryptStrings(TPDFObject* object, std::int32_t objNumber) {
  if (objNumber == info_->EncryptObjectNumber() || reader_.IsCompressed(objNumber)) return;
  TSmartPDFCrypt& crypt = info_->Crypt();
  crypt.DecryptStrings(crypt.MakeObjectKey(objNumber, object->GenNumber), object);
}

TPDFObject* TSmartPDFDocument::GetObject(std::int32_t objNumber, TPDFStructure* pool) {
  for (const auto& [number, dict] : newObjects_)
    if (number == objNumber) return dict;
  TPDFObject* object = reader_.ReadObject(objNumber, pool);
  if (!object || !Encrypted()) return object;
  // An object read into a pool is new every time; one the reader keeps is decrypted only once.
  if (pool || decryptedKept_.insert(objNumber).second) DecryptStrings(object, objNumber);
  return object;
}

TPDFObject* TSmartPDFDocument::Resolve(TPDFObject* object, TPDFStructure* pool) {
  auto* ref = PDFCast<TPDFIndRef>(object);
  return ref ? GetObject(ref->RefObjNumber, pool) : object;
}

void TSmartPDFDocument::ReadCatalog() {
  if (!reader_.GetMainTrailer()) return;
  catalogRef_ = reader_.GetTrailerRef("Root");
  catalog_ = PDFCast<TPDFDictionary>(catalogRef_ ? GetObject(catalogRef_->RefObjNumber, nullptr)
                                                 : reader_.GetTrailerDict("Root"));
  infoRef_ = reader_.GetTrailerRef("Info");
  infoDict_ = PDFCast<TPDFDictionary>(infoRef_ ? GetObject(infoRef_->RefObjNumber, nullptr)
                                               : reader_.GetTrailerDict("Info"));
  if (!catalog_) return;
  pagesRef_ = PDFCast<TPDFIndRef>(catalog_->GetValue("Pages", false));
  if (pagesRef_) pagesDict_ = PDFCast<TPDFDictionary>(GetObject(pagesRef_->RefObjNumber, nullptr));
}

void TSmartPDFDocument::ReadAcroForm() {
  if (!catalog_) return;
  TPDFObject* value = catalog_->GetValue("AcroForm", false);
  if (auto* direct = PDFCast<TPDFDictionary>(value)) {
    // A direct form becomes an object of the document's own, so that the form can be handed
    // about by reference like every other; the catalog now refers to it.
    std::int32_t number = reader_.GetObjectCount();
    for (const auto& entry : newObjects_) number = std::max(number, entry.first);
    ++number;
    newObjects_.emplace_back(number, direct);
    if (catalogRef_) newObjects_.emplace_back(catalogRef_->RefObjNumber, catalog_);
    catalog_->SetValue("AcroForm", catalog_->OwnerPool->NewIndRef(number, 0));
    acroFormRef_ = localPool_.NewIndRef(number, 0);
    acroFormDict_ = direct;
  } else if (auto* ref = PDFCast<TPDFIndRef>(value)) {
    acroFormRef_ = localPool_.NewIndRef(ref->RefObjNumber, ref->RefGenNumber);
    acroFormDict_ = PDFCast<TPDFDictionary>(GetObject(ref->RefObjNumber, nullptr));
  }
  if (!acroFormDict_) return;
  acroForm_ = std::make_unique<TPDFForm>();
  acroForm_->OnLookup = [this](TPDFObject* reference) { return LookupObject(reference); };
  acroForm_->LoadFromDictionary(acroFormDict_);
}

TPDFIndRef* TSmartPDFDocument::FindPage(std::int32_t pageNumber) {
  lastPageNumber_ = pageNumber;
  lastPageRef_ = nullptr;
  if (pageNumber < 1 || !pagesDict_) return nullptr;
  TPDFStructure walk;
  walk.OnResolveRef = [this, &walk](TPDFIndRef*, std::int32_t objNumber, std::int32_t, TPDFObject*& result) {
    result = GetObject(objNumber, &walk);
  };
  std::unordered_set<std::int32_t> visited;
  if (pagesRef_) visited.insert(pagesRef_->RefObjNumber);
  TPDFDictionary* node = pagesDict_;
  std::int64_t wanted = pageNumber;
  for (int depth = 0; depth < kMaxPageTreeDepth; ++depth) {
    auto* kids = PDFCast<TPDFArray>(Resolve(node->GetValue("Kids", false), &walk));
    if (!kids) return nullptr;
    // A node that counts as many pages as it has kids normally holds pages only: its page
    // is then the kid at that place, which saves reading every kid before it (the engine opens
    // the file anew for every page, so a long flat tree would otherwise be read once per page).
    // Anything else there falls back to counting.
    if (const auto* count = PDFCast<TPDFNumeric>(Resolve(node->GetValue("Count", false), &walk));
        count && count->GetIntValue() == kids->GetCount() && wanted <= kids->GetCount()) {
      auto* kid = PDFCast<TPDFIndRef>(kids->GetItem(static_cast<int>(wanted - 1)));
      auto* dict = kid ? PDFCast<TPDFDictionary>(GetObject(kid->RefObjNumber, &walk)) : nullptr;
      if (dict && dict->GetTypeName() == "Page") {
        lastPageRef_ = localPool_.NewIndRef(kid->RefObjNumber, kid->RefGenNumber);
        return lastPageRef_;
      }
    }
    // Add up the kids' pages until the wanted page lies within the last kid counted.
    std::int64_t sum = 0;
    std::int64_t lastCount = 0;
    TPDFIndRef* lastKid = nullptr;
    TPDFDictionary* lastNode = nullptr;
    bool lastIsPage = false;
    bool counted = false;
    for (int i = 0; i < kids->GetCount() && sum < wanted; ++i) {
      auto* kid = PDFCast<TPDFIndRef>(kids->GetItem(i));
      auto* dict = kid ? PDFCast<TPDFDictionary>(GetObject(kid->RefObjNumber, &walk)) : nullptr;
      std::int64_t count = 0;
      bool isPage = false;
      if (dict) {
        const std::string type = dict->GetTypeName();
        if (type == "Pages") {
          const auto* n = PDFCast<TPDFNumeric>(Resolve(dict->GetValue("Count", false), &walk));
          count = n ? std::clamp<std::int64_t>(n->GetIntValue(), 0, INT32_MAX) : 0;
        } else if (type == "Page") {
          count = 1;
          isPage = true;
        }
      }
      sum += count;
      counted = true;
      lastCount = count;
      lastKid = kid;
      lastNode = dict;
      lastIsPage = isPage;
    }
    if (!counted || sum < wanted) return nullptr;
    if (lastIsPage) {
      lastPageRef_ = localPool_.NewIndRef(lastKid->RefObjNumber, lastKid->RefGenNumber);
      return lastPageRef_;
    }
    // The page lies inside the last kid, a node seen for the first time or never.
    if (!lastNode || !visited.insert(lastKid->RefObjNumber).second) return nullptr;
    wanted -= sum - lastCount;
    node = lastNode;
  }
  return nullptr;
}

bool TSmartPDFDocument::IsPageRef(TPDFObject* object) {
  auto* ref = PDFCast<TPDFIndRef>(object);
  if (!ref || ref->OwnerPool != &localPool_) return false;
  const TPDFDictionary* page = GetPageDict(ref);
  return page && page->GetTypeName() == "Page";
}

TPDFDictionary* TSmartPDFDocument::GetPageDict(TPDFIndRef* pageRef) {
  return pageRef ? PDFCast<TPDFDictionary>(GetObject(pageRef->RefObjNumber, nullptr)) : nullptr;
}

TPDFObject* TSmartPDFDocument::FindInheritedKey(TPDFDictionary* page, std::string_view key) {
  return InheritedPageValue(page, key);
}

std::vector<std::pair<TPDFStream*, TPDFIndRef*>> TSmartPDFDocument::PageStreams(TPDFIndRef* pageRef,
                                                                                 TPDFStructure& pool) {
  std::vector<std::pair<TPDFStream*, TPDFIndRef*>> streams;
  TPDFDictionary* page = GetPageDict(pageRef);
  if (!page) return streams;
  auto append = [&](TPDFIndRef* ref, TPDFObject* object) {
    if (auto* stream = PDFCast<TPDFStream>(object)) streams.emplace_back(stream, ref);
  };
  auto appendArray = [&](TPDFArray* array) {
    for (int i = 0; i < array->GetCount(); ++i)
      if (auto* ref = PDFCast<TPDFIndRef>(array->GetItem(i))) append(ref, GetObject(ref->RefObjNumber, &pool));
  };
  TPDFObject* contents = page->GetValue("Contents", false);
  if (auto* ref = PDFCast<TPDFIndRef>(contents)) {
    TPDFObject* target = GetObject(ref->RefObjNumber, &pool);
    if (auto* array = PDFCast<TPDFArray>(target))
      appendArray(array);
    else
      append(ref, target);
  } else if (auto* array = PDFCast<TPDFArray>(contents)) {
    appendArray(array);
  }
  return streams;
}

std::string TSmartPDFDocument::GetPageContent(TPDFIndRef* pageRef, TPDFStructure& pool) {
  std::string content;
  bool first = true;
  for (auto [stream, ref] : PageStreams(pageRef, pool)) {
    DecryptStreamData(stream, ref);
    const std::string decoded = stream->Decode();
    EncryptStreamData(stream, ref);
    if (!first) content += ' ';
    content += decoded;
    first = false;
  }
  return content;
}

TPDFObject* TSmartPDFDocument::LookupObject(TPDFObject* reference) {
  auto* ref = PDFCast<TPDFIndRef>(reference);
  return ref ? GetObject(ref->RefObjNumber, nullptr) : nullptr;
}

TPDFObject* TSmartPDFDocument::LookupTempObject(TPDFObject* reference) {
  auto* ref = PDFCast<TPDFIndRef>(reference);
  return ref && callPool_ ? GetObject(ref->RefObjNumber, callPool_) : nullptr;
}

void TSmartPDFDocument::DecryptStreamData(TPDFStream* stream, TPDFIndRef* reference) {
  if (!stream || !reference || !Encrypted() || reader_.IsCompressed(reference->RefObjNumber)) return;
  // A stream decrypted already (a nested use before its restore) is left as it is.
  auto [entry, added] = decryptedStreams_.try_emplace(stream, stream->RawData);
  if (!added) return;
  TSmartPDFCrypt& crypt = info_->Crypt();
  stream->RawData = crypt.DecryptBytes(crypt.MakeObjectKey(reference->RefObjNumber, reference->RefGenNumber), entry->second);
}

void TSmartPDFDocument::EncryptStreamData(TPDFStream* stream, TPDFIndRef* reference) {
  if (!stream || !reference) return;
  // The stored bytes are put back as they were read, which is exact for AES too.
  auto entry = decryptedStreams_.find(stream);
  if (entry == decryptedStreams_.end()) return;
  stream->RawData = std::move(entry->second);
  decryptedStreams_.erase(entry);
}

}  // namespace orvane::pdf

namespace orvane::pdf {

void TSmartPDFDocument::GetPageText(TPDFIndRef* pageRef, std::int32_t option, double wordGapFactor,
                                    std::int32_t originCorner, double unitsFactor, WideString& text) {
  text.clear();
  CallPool call(*this);
  TPDFDictionary* page = GetPageDict(pageRef);
  if (!page) return;
  // The content is read a piece at a time: only whether it is empty is known before it is read.
  TContentReader content(
      PageStreams(pageRef, call.pool), [this](TPDFStream* stream, TPDFIndRef* ref) { DecryptStreamData(stream, ref); },
      [this](TPDFStream* stream, TPDFIndRef* ref) { EncryptStreamData(stream, ref); });
  try {
    if (content.Empty()) return;
  } catch (const std::exception&) {
    return;
  }
  if (option == 1) option = 2;

  if (option == 3 || option == 4) {
    TPDFRenderer renderer(&fonts_);
    SetRendererEvents(renderer, true);
    renderer.OutputKind = TPDFRenderer::kText;
    renderer.PageDictionary = page;
    TPDFTextFunnel& funnel = renderer.TextFunnel();
    funnel.WordMode = option == 4;
    funnel.WordGapFactor = wordGapFactor;
    funnel.OriginCorner = originCorner;
    funnel.UnitsFactor = unitsFactor;
    double width = 612, height = 792;
    if (auto* box = PDFCast<TPDFArray>(FindInheritedKey(page, "MediaBox")); box && box->GetCount() >= 4) {
      double v[4];
      bool numbers = true;
      for (int i = 0; i < 4 && numbers; ++i) {
        const auto* n = PDFCast<TPDFNumeric>(Resolve(box->GetItem(i), &call.pool));
        numbers = n && std::isfinite(n->Number);
        if (numbers) v[i] = n->Number;
      }
      if (numbers) {
        width = std::abs(v[2] - v[0]);
        height = std::abs(v[3] - v[1]);
      }
    }
    funnel.PageWidth = width * unitsFactor;
    funnel.PageHeight = height * unitsFactor;
    try {
      renderer.RenderPage();
    } catch (const EPDFRenderError&) {
      return;
    }
    text = funnel.GetText();
    return;
  }
  TPDFExtractor extractor(PDFCast<TPDFDictionary>(FindInheritedKey(page, "Resources")), &fonts_);
  extractor.OnResolveObject = [this](TPDFObject* reference) { return LookupTempObject(reference); };
  extractor.OnDecryptStream = [this](TPDFStream* stream, TPDFIndRef* ref) { DecryptStreamData(stream, ref); };
  extractor.OnRestoreStream = [this](TPDFStream* stream, TPDFIndRef* ref) { EncryptStreamData(stream, ref); };
  extractor.ExtractText(content, option, text);
}

void TSmartPDFDocument::SetRendererEvents(TPDFRenderer& renderer, bool callPool) {
  if (callPool)
    renderer.OnResolveObject = [this](TPDFObject* reference) { return LookupTempObject(reference); };
  else
    renderer.OnResolveObject = [this](TPDFObject* reference) { return LookupObject(reference); };
  if (!Encrypted()) return;
  renderer.OnDecryptStream = [this](TPDFStream* stream, TPDFIndRef* reference) { DecryptStreamData(stream, reference); };
  renderer.OnRestoreStream = [this](TPDFStream* stream, TPDFIndRef* reference) { EncryptStreamData(stream, reference); };
}

void TSmartPDFDocument::RenderPage(TPDFIndRef* pageRef, std::int32_t option, double resolution,
                                   std::int32_t jpegQuality, const TGDIPlusSettings& settings, ByteStream& stream,
                                   std::string& errorText) {
  errorText.clear();
  CallPool call(*this);
  fonts_.CreateRasterizers = true;
  TPDFRenderer renderer(&fonts_);
  renderer.GDIPlusSettings = settings;
  renderer.Resolution = resolution;
  renderer.PageDictionary = GetPageDict(pageRef);
  SetRendererEvents(renderer, false);
  RenderPagePicture(renderer, option, jpegQuality, stream, errorText);
}

}  // namespace orvane::pdf
