/*
 * Holds a PDF document as indirect objects in an object pool, either built fresh by NewDocument or
 * read from a file whose whole text stays in memory. LoadFromFileStream reads the bytes;
 * ReadCrossReferences collects entries through reader callbacks, and BuildIndirectObjects turns
 * them into TPDFIndObj records indexed by sorted object number. Objects are parsed lazily on the
 * first GetObject, either from their slice of the file text or from a decoded object stream.
 * crypt_ decides whether each object is decrypted as it loads or all at once by
 * DecryptWholeDocument. Clear reconnects the pool's reference and add-indirect callbacks to this
 * document, so every reset goes through it.
 */
#include "pdflib/document/PDFDocument.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "pdflib/base/NumberText.h"
#include "pdflib/base/ByteStream.h"
#include "pdflib/base/DateTimeRoutines.h"
#include "pdflib/base/Md5.h"
#include "pdflib/base/UniqueId.h"
#include "pdflib/encoding/PDFTextString.h"
#include "pdflib/file/PDFXRefReader.h"

namespace orvane::pdf {
namespace {

// Nested loads (a /Length held in another object, an object stream) go no deeper.
constexpr std::size_t kMaxLoadDepth = 8;
// Keys the trailer of a loaded document does not keep from its cross-reference section.
constexpr std::string_view kSectionKeys[] = {"Prev", "Type", "W", "Index", "Length", "Filter"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// The PDF white-space set, with NUL included.
bool IsWhite(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == '\0'; }

// The file text seen as a read-only stream, without a copy.
class TextStream : public ByteStream {
 public:
  explicit TextStream(std::string_view text) : text_(text) {}
  // Reads at the current position through ReadAt and advances only by the bytes actually copied,
  // so a read past the end returns 0 and leaves the position unchanged.
  std::size_t Read(void* buffer, std::size_t count) override {
    const std::size_t n = ReadAt(position_, buffer, count);
    position_ += static_cast<std::int64_t>(n);
    return n;
  }
  // Writes are refused by reporting zero bytes written.
  std::size_t Write(const void*, std::size_t) override { return 0; }
  // Example: Seek(-10, End) on a 100-byte text gives 90. A target below zero returns -1 and keeps
  // the old position. A target past the end is accepted, and later reads there return 0.
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override {
    const std::int64_t base = origin == SeekOrigin::Beginning ? 0
                              : origin == SeekOrigin::Current ? position_
                                                              : static_cast<std::int64_t>(text_.size());
    if (base + offset < 0) return -1;
    position_ = base + offset;
    return position_;
  }
  void SetSize(std::int64_t) override {}
  std::int64_t GetSize() override { return static_cast<std::int64_t>(text_.size()); }
  // Offsets outside [0, size) read nothing; otherwise at most size minus offset bytes are copied.
  // For example, offset 95 with count 10 on 100 bytes copies 5.
  std::size_t ReadAt(std::int64_t offset, void* buffer, std::size_t count) override {
    if (offset < 0 || static_cast<std::uint64_t>(offset) >= text_.size()) return 0;
    const std::size_t n = std::min(count, text_.size() - static_cast<std::size_t>(offset));
    text_.copy(static_cast<char*>(buffer), n, static_cast<std::size_t>(offset));
    return n;
  }

 private:
  // A borrowed view: the viewed string must outlive the stream, as fileText_ does in
  // ReadCrossReferences.
  std::string_view text_;
  std::int64_t position_ = 0;
};

// A new identifier: the digest of the current date and time.
std::string NewDocumentIdBytes() {
  // The digest input is the date text followed by the system clock's tick count. The raw digest
  // bytes are returned, not hex text.
  const auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
  return MD5DigestBytes(MD5Digest(PDFDateNow() + std::to_string(ticks)));
}

}  // namespace

// ---- indirect objects ----

TPDFObject* TPDFIndObj::GetObject() {
  // If Load returns early because this object is already loading or the depth limit is reached,
  // Loaded stays false and Value is returned as it was, so a later call tries again.
  if (!Loaded) Load();
  return Value;
}

// Three sources in order: text rebuilt from an object stream, text set on the object itself, then
// the file slice at Offset. A bad offset or a non-positive length gives an empty string, which
// Load turns into a null object.
std::string TPDFIndObj::GetText() const {
  if (InObjectStream) return Document->GetObjectText(*this);
  if (!OwnText.empty()) return OwnText;
  const std::string& file = Document->fileText_;
  if (Offset < 0 || static_cast<std::uint64_t>(Offset) >= file.size() || Length <= 0) return std::string();
  return file.substr(static_cast<std::size_t>(Offset), static_cast<std::size_t>(Length));
}

void TPDFIndObj::Load() {
  std::vector<std::int32_t>& loading = Document->loading_;
  // An object met again while it loads (through its own /Length or object stream) reads as
  // missing for that look-up, and is loaded properly once the outer load ends.
  if (loading.size() >= kMaxLoadDepth || std::find(loading.begin(), loading.end(), ObjNumber) != loading.end())
    return;
  // The Pop guard removes this number on every exit, exceptions included, so loading_ always lists
  // exactly the loads in progress.
  loading.push_back(ObjNumber);
  struct Pop {
    std::vector<std::int32_t>& list;
    ~Pop() { list.pop_back(); }
  } pop{loading};

  TPDFStructure& pool = *Document->pool_;
  const std::string text = GetText();
  std::size_t p = 0;
  // Reads a run of digits at p. No digits, or more than 10, gives -1, which keeps std::stoll from
  // overflowing. For "12 0 obj" it returns 12, then 0 after the white space is skipped.
  auto number = [&]() {
    const std::size_t start = p;
    while (p < text.size() && IsDigit(text[p])) ++p;
    return start == p || p - start > 10 ? std::int64_t{-1} : std::stoll(text.substr(start, p - start));
  };
  while (p < text.size() && !IsDigit(text[p])) ++p;
  // Leading non-digit bytes are skipped, so the slice may begin with white space or stray bytes.
  const std::int64_t objNumber = number();
  while (p < text.size() && IsWhite(text[p])) ++p;
  const std::int64_t generation = number();
  while (p < text.size() && IsWhite(text[p])) ++p;
  // "obj" may be followed directly by the value ("obj<<", "obj[", "obj/Name").
  const bool keyword = text.compare(p, 3, "obj") == 0 &&
                       (p + 3 >= text.size() || IsWhite(text[p + 3]) || text[p + 3] == '<' || text[p + 3] == '[' ||
                        text[p + 3] == '/');
  TPDFObject* value = nullptr;
  // The object number tells a wrong offset; a generation other than the table's is the table's
  // damage, and the object's own is the one its references and its encryption use.
  if (keyword && objNumber == ObjNumber) {
    // Example: the table says 0 but the file says "7 2 obj"; GenNumber becomes 2, and SetIndirect
    // and decryption below use 2.
    if (generation >= 0 && generation != GenNumber && !InObjectStream) GenNumber = ClampToInt32(generation);
    // rest starts just after "obj", so used is counted from there, and FindStreamData looks for
    // stream data after the parsed dictionary.
    const std::string_view rest = std::string_view(text).substr(p + 3);
    std::size_t used = 0;
    value = pool.ParseObject(rest, used);
    auto* dict = PDFCast<TPDFDictionary>(value);
    // Objects inside object streams are never streams themselves.
    if (dict && !InObjectStream) {
      // Resolves /Length only when asked, following a reference through LookupIndObj, which may
      // start a nested Load of another object. It falls back to -1 when no integer is found.
      auto lengthOf = [&]() -> std::int64_t {
        TPDFObject* length = dict->GetValue("Length", false);
        if (const auto* ref = PDFCast<TPDFIndRef>(length)) length = Document->LookupIndObj(ref->RefObjNumber);
        return IntegerOr(length, -1);
      };
      std::string_view data;
      // After the stream data is found, /Length is rewritten to the number of bytes actually
      // taken, so the dictionary agrees with the stored data.
      if (FindStreamData(rest, used, lengthOf, data)) {
        TPDFStream* stream = pool.NewStreamFromDict(std::string(data), dict);
        dict->SetValue("Length", pool.NewNumeric(static_cast<double>(data.size())));
        value = stream;
      }
    }
  } else {
    // A wrong object number or a missing obj keyword gives null, so a bad offset never yields
    // another object's value.
    value = pool.NewNull();
  }
  value->SetIndirect(ObjNumber, GenNumber);
  Value = value;
  Loaded = true;
  if (Document->ShouldDecrypt(*this, value)) Decrypt();
}

void TPDFIndObj::Decrypt() {
  if (Decrypted) return;
  // The flag is set before the work, so a failed decryption is never retried and repeated calls do
  // nothing.
  Decrypted = true;
  if (!Value) return;
  try {
    Document->DecryptObject(Value, ObjNumber, GenNumber);
  } catch (...) {
    // AES with an empty key: the object stays as it is.
  }
}

// ---- the document ----

TPDFDocument::TPDFDocument() : pool_(std::make_unique<TPDFStructure>()) { Clear(); }

TPDFDocument::~TPDFDocument() {
  // The page tree and the fonts point into the pool.
  pageTree_.reset();
  fonts_.clear();
}

// Resets all document state and reinstalls the pool callbacks. Resolving a reference goes to
// LookupIndObj; making an object indirect goes to AddIndirectObject, which reports 0 0 for an
// object from another pool.
void TPDFDocument::Clear() {
  pageTree_.reset();
  fonts_.clear();
  fontCounter_ = 0;
  objectStreams_.clear();
  objects_.clear();
  indexNumbers_.clear();
  indexPositions_.clear();
  highestNumber_ = 0;
  // pageTree_ and fonts_ were dropped above because they point into the pool cleared here.
  pool_->Clear();
  pool_->OnResolveRef = [this](TPDFIndRef*, std::int32_t objNumber, std::int32_t, TPDFObject*& result) {
    result = LookupIndObj(objNumber);
  };
  pool_->OnAddIndirect = [this](TPDFObject* object, std::int32_t& objNumber, std::int32_t& generation) {
    const TPDFIndObj* added = AddIndirectObject(object);
    objNumber = added ? added->ObjNumber : 0;
    generation = added ? added->GenNumber : 0;
  };
  trailer_ = pool_->NewDictionary();
  fileText_.clear();
  crypt_.reset();
  encryptObjNumber_ = 0;
  loading_.clear();
  treeLoaded_.Clear();
  // An empty tree with no Pages dictionary keeps pageTree_ non-null until MakePageTree runs.
  pageTree_ = std::make_unique<TPDFPageTree>(nullptr, pool_.get(), 0);
}

void TPDFDocument::MakePageTree() {
  // The tree is built over the catalog's Pages dictionary together with the current object count.
  // Its callbacks load whole object trees and map a page reference back to its page number.
  pageTree_ = std::make_unique<TPDFPageTree>(GetPagesDict(), pool_.get(), static_cast<std::int64_t>(objects_.size()));
  pageTree_->OnLoadObjects = [this](std::int32_t objNumber, std::int32_t) { LoadObjectTree(objNumber); };
  pageTree_->OnFindPageNumber = [this](std::int32_t objNumber, std::int32_t generation) {
    return PageNumberOfRef(objNumber, generation);
  };
  pageTree_->SetCurrentPage(1);
}

// Builds a one-page document at version 1.4. Pages, page, catalog and info become indirect objects
// 1 to 4 in that order, leaving /Size at 5, and the page box is 612 by 792.
bool TPDFDocument::NewDocument() {
  Clear();
  version_ = "1.4";
  TPDFStructure& pool = *pool_;
  TPDFDictionary* pages = pool.NewDictionary();
  TPDFIndRef* pagesRef = RegisterObjectRef(pages);
  TPDFDictionary* page = pool.NewDictionary();
  TPDFIndRef* pageRef = RegisterObjectRef(page);
  pages->SetValue("Type", pool.NewName("Pages"));
  pages->SetValue("Count", pool.NewNumeric(1));
  pages->SetValue("Kids", pool.NewArrayOf({pageRef}));
  page->SetValue("Type", pool.NewName("Page"));
  page->SetValue("Parent", pagesRef);
  page->SetValue("MediaBox", pool.NewIntegerArray({0, 0, 612, 792}));
  page->SetValue("CropBox", pool.NewIntegerArray({0, 0, 612, 792}));
  TPDFDictionary* resources = pool.NewDictionary();
  resources->SetValue("ProcSet", pool.NewArrayOf({pool.NewName("PDF"), pool.NewName("Text"), pool.NewName("ImageB"),
                                                  pool.NewName("ImageC"), pool.NewName("ImageI")}));
  page->SetValue("Resources", resources);
  TPDFDictionary* catalog = pool.NewDictionary();
  catalog->SetValue("Type", pool.NewName("Catalog"));
  // The catalog gets its own reference object, separate from pagesRef, which is already the page's
  // /Parent value.
  catalog->SetValue("Pages", pool.NewIndRef(pagesRef->RefObjNumber, pagesRef->RefGenNumber));
  trailer_->SetValue("Root", RegisterObjectRef(catalog));
  trailer_->SetValue("Info", RegisterObjectRef(pool.NewDictionary()));
  // ID holds a single hex string; GetDocumentID makes the same shape when a loaded file has none.
  trailer_->SetValue("ID", pool.NewArrayOf({pool.NewString(NewDocumentIdBytes(), TPDFString::kHex)}));
  MakePageTree();
  return true;
}

TPDFIndObj* TPDFDocument::FindIndObj(std::int32_t objNumber) const {
  // Binary search over indexNumbers_, which IndexObjects keeps sorted; indexPositions_ at the same
  // place gives the slot in objects_. With duplicate numbers, lower_bound picks the first, which
  // is the earliest in objects_ because the sort is stable.
  const auto at = std::lower_bound(indexNumbers_.begin(), indexNumbers_.end(), objNumber);
  if (at == indexNumbers_.end() || *at != objNumber) return nullptr;
  return objects_[static_cast<std::size_t>(indexPositions_[static_cast<std::size_t>(at - indexNumbers_.begin())])].get();
}

TPDFObject* TPDFDocument::LookupIndObj(std::int32_t objNumber) {
  TPDFIndObj* object = FindIndObj(objNumber);
  // Unknown numbers give nullptr; known ones are parsed on demand.
  return object ? object->GetObject() : nullptr;
}

TPDFIndObj* TPDFDocument::AddIndirectObject(TPDFObject* object) {
  // Objects from another pool are refused. The new number is one above the highest seen, always
  // with generation 0, and /Size is kept one above it: after adding object 7, Size is 8.
  if (!object || object->OwnerPool != pool_.get()) return nullptr;
  // Makes sure /Size is numeric before the cast and write below.
  if (!PDFCast<TPDFNumeric>(trailer_->GetValue("Size", false))) trailer_->SetValue("Size", pool_->NewNumeric(0));
  const std::int32_t objNumber = highestNumber_ + 1;
  auto added = std::make_unique<TPDFIndObj>(this, objNumber, 0);
  added->Loaded = true;
  added->Value = object;
  object->SetIndirect(objNumber, 0);
  highestNumber_ = objNumber;
  // The new number is the highest, so the index stays sorted by appending.
  indexNumbers_.push_back(objNumber);
  indexPositions_.push_back(static_cast<std::int32_t>(objects_.size()));
  objects_.push_back(std::move(added));
  PDFCast<TPDFNumeric>(trailer_->GetValue("Size", false))->SetValue(objNumber + 1);
  return objects_.back().get();
}

TPDFIndRef* TPDFDocument::RegisterObjectRef(TPDFObject* object) {
  if (!object) return nullptr;
  // An object that is already indirect keeps its numbers; otherwise it is added first. Each call
  // returns a new reference object.
  if (!object->Indirect && !AddIndirectObject(object)) return nullptr;
  return pool_->NewIndRef(object->ObjNumber, object->GenNumber);
}

// Rebuilds the sorted index from objects_ and raises highestNumber_ to the largest number present.
// It never lowers it, so deleted numbers are not handed out again.
void TPDFDocument::IndexObjects() {
  std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
  pairs.reserve(objects_.size());
  for (std::size_t i = 0; i < objects_.size(); ++i)
    pairs.emplace_back(objects_[i]->ObjNumber, static_cast<std::int32_t>(i));
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  indexNumbers_.clear();
  indexPositions_.clear();
  for (const auto& [number, position] : pairs) {
    indexNumbers_.push_back(number);
    indexPositions_.push_back(position);
    highestNumber_ = std::max(highestNumber_, number);
  }
}

void TPDFDocument::DeleteIndObj(std::int32_t objNumber, std::int32_t generation) {
  // Matches number and generation both and removes only the first match. The index is rebuilt
  // afterwards because every later slot in objects_ has shifted.
  const auto at = std::find_if(objects_.begin(), objects_.end(), [&](const auto& object) {
    return object->ObjNumber == objNumber && object->GenNumber == generation;
  });
  if (at == objects_.end()) return;
  objects_.erase(at);
  IndexObjects();
}

TPDFDictionary* TPDFDocument::GetCatalog() {
  // When /Root gives no dictionary, a new empty catalog is made indirect and stored as /Root; the
  // info getter below works the same way.
  if (auto* catalog = PDFCast<TPDFDictionary>(trailer_->GetValue("Root", true))) return catalog;
  TPDFDictionary* catalog = pool_->NewDictionary();
  trailer_->SetValue("Root", RegisterObjectRef(catalog));
  return catalog;
}

TPDFDictionary* TPDFDocument::GetInfoDict() {
  if (auto* info = PDFCast<TPDFDictionary>(trailer_->GetValue("Info", true))) return info;
  TPDFDictionary* info = pool_->NewDictionary();
  trailer_->SetValue("Info", RegisterObjectRef(info));
  return info;
}

// Gives null when the catalog has no usable /Pages, which LoadWholeFile treats as a failed load.
// Calling it may create a catalog.
TPDFDictionary* TPDFDocument::GetPagesDict() { return PDFCast<TPDFDictionary>(GetCatalog()->GetValue("Pages", true)); }

TPDFArray* TPDFDocument::GetDocumentID() {
  if (auto* id = PDFCast<TPDFArray>(trailer_->GetValue("ID", true))) return id;
  // An encrypted file's keys were computed with an empty ID; a made-up one would not match.
  if (trailer_->IndexOfKey("Encrypt") >= 0 || GetEncryptionStatus() != 0) return nullptr;
  TPDFArray* id = pool_->NewArrayOf({pool_->NewString(NewDocumentIdBytes(), TPDFString::kHex)});
  trailer_->SetValue("ID", id);
  return id;
}

void TPDFDocument::SetInfoText(std::string_view key, std::u16string_view text) {
  // Does nothing on encrypted documents. An existing string value is overwritten in place so it
  // keeps its object; any other value is replaced by a new literal string.
  if (GetEncryptionStatus() != 0) return;
  TPDFDictionary* info = GetInfoDict();
  std::string bytes = EncodePDFTextString(text, false);
  if (auto* existing = PDFCast<TPDFString>(info->GetValue(key, false))) {
    existing->SetValue(std::move(bytes));
    return;
  }
  info->SetValue(key, pool_->NewString(std::move(bytes), TPDFString::kLiteral));
}

TPDFFont* TPDFDocument::AddStandardFont(int index) {
  if (index < 0 || index >= kStandardFontCount) return nullptr;
  ++fontCounter_;
  // Each font gets a resource name with a fresh unique hex suffix. The number stored with the
  // standard font is index + 1, so index 0 becomes 1.
  auto font = std::make_unique<TPDFFont>(pool_.get(), "OndaraF" + NewUniqueHexId());
  font->SetStandardFont(StandardFontNames[index], index + 1);
  fonts_.push_back(std::move(font));
  return fonts_.back().get();
}

TPDFFont* TPDFDocument::GetFont(int index) const {
  return index >= 0 && index < GetFontCount() ? fonts_[static_cast<std::size_t>(index)].get() : nullptr;
}

bool TPDFDocument::HasFont(const TPDFFont* font) const {
  return std::any_of(fonts_.begin(), fonts_.end(), [&](const auto& f) { return f.get() == font; });
}

// ---- encryption ----

std::uint8_t TPDFDocument::GetEncryptionStatus() const { return crypt_ ? crypt_->EncryptionStatus() : 0; }

bool TPDFDocument::CheckUserPassword(std::string_view password) {
  // Without encryption, only the empty password matches.
  return crypt_ ? crypt_->CheckUserPassword(password) : password.empty();
}

bool TPDFDocument::CheckOwnerPassword(std::string_view password) {
  return crypt_ ? crypt_->CheckOwnerPassword(password) : password.empty();
}

void TPDFDocument::SetPassword(std::string_view password) {
  if (crypt_) crypt_->SetPassword(password);
}

std::string TPDFDocument::MakeObjectKey(std::int32_t objNumber, std::int32_t generation) const {
  return crypt_ ? crypt_->MakeObjectKey(objNumber, generation) : std::string();
}

void TPDFDocument::DecryptObject(TPDFObject* object, std::int32_t objNumber, std::int32_t generation) const {
  if (crypt_ && object) crypt_->DecryptObject(crypt_->MakeObjectKey(objNumber, generation), object);
}

void TPDFDocument::MakeCrypt() {
  const bool hasEncrypt = trailer_->IndexOfKey("Encrypt") >= 0;
  if (!hasEncrypt) {
    crypt_.reset();
    return;
  }
  TPDFObject* value = trailer_->GetValue("Encrypt", false);
  // The Encrypt object's number is remembered only when it is a reference, so ShouldDecrypt can
  // skip that object. The crypt object is built from the resolved dictionary and the first ID
  // string.
  if (const auto* ref = PDFCast<TPDFIndRef>(value)) encryptObjNumber_ = ref->RefObjNumber;
  const auto* encrypt = PDFCast<TPDFDictionary>(trailer_->GetValue("Encrypt", true));
  crypt_ = std::make_unique<TSmartPDFCrypt>(ReadStandardEncryption(encrypt), FirstDocumentID(trailer_),
                                            DocumentEncryptionStatus(true, encrypt));
}

bool TPDFDocument::ShouldDecrypt(const TPDFIndObj& object, const TPDFObject* value) const {
  // Only status 1 with an accepted password leads to decryption.
  if (!crypt_ || crypt_->EncryptionStatus() != 1 || !crypt_->PasswordAccepted()) return false;
  // Objects in object streams were decrypted with their stream; the encryption dictionary and
  // cross-reference streams are never encrypted.
  if (object.InObjectStream || object.ObjNumber == encryptObjNumber_) return false;
  const auto* stream = PDFCast<TPDFStream>(value);
  return !(stream && stream->GetDictionary()->GetTypeName() == "XRef");
}

// Calling GetObject loads each object, which may already decrypt it inside Load; the Decrypted
// flag then keeps Decrypt from running a second time.
void TPDFDocument::DecryptAllObjects() {
  for (const auto& object : objects_) {
    if (object->InObjectStream || object->Decrypted) continue;
    try {
      TPDFObject* value = object->GetObject();
      if (ShouldDecrypt(*object, value)) object->Decrypt();
    } catch (...) {
      // One damaged object does not stop the others.
    }
  }
}

void TPDFDocument::DecryptWholeDocument() {
  // After every object is decrypted, the Encrypt entry, its dictionary in the pool and its
  // indirect record are removed and crypt_ is dropped, so the status then reads 0.
  if (GetEncryptionStatus() != 1 || !PasswordAccepted()) return;
  DecryptAllObjects();
  // The raw value is read before RemoveKey so the reference numbers are still at hand afterwards.
  TPDFObject* value = trailer_->GetValue("Encrypt", false);
  trailer_->RemoveKey("Encrypt");
  if (const auto* ref = PDFCast<TPDFIndRef>(value)) {
    const std::int32_t objNumber = ref->RefObjNumber;
    const std::int32_t generation = ref->RefGenNumber;
    if (TPDFIndObj* object = FindIndObj(objNumber); object && object->Value) pool_->DeleteObject(object->Value);
    DeleteIndObj(objNumber, generation);
  }
  crypt_.reset();
  encryptObjNumber_ = 0;
}

// ---- object streams and object trees ----

const TPDFObjectStream* TPDFDocument::LoadObjectStream(std::int32_t streamNumber) {
  // Results are cached by stream number, failures included as null, so a bad stream is examined
  // only once.
  if (auto found = objectStreams_.find(streamNumber); found != objectStreams_.end()) return found->second.get();
  const TPDFIndObj* holder = FindIndObj(streamNumber);
  // An object stream stored in an object stream, or one that leads back to an object being
  // loaded, holds nothing.
  if (!holder || holder->InObjectStream ||
      std::find(loading_.begin(), loading_.end(), streamNumber) != loading_.end())
    return nullptr;
  // This look-up loads the stream object itself, which pushes its number onto loading_ while it
  // parses.
  const auto* stream = PDFCast<TPDFStream>(LookupIndObj(streamNumber));
  std::unique_ptr<TPDFObjectStream> record;
  if (stream && stream->GetDictionary()->GetTypeName() == "ObjStm") {
    record = std::make_unique<TPDFObjectStream>();
    const TPDFDictionary* dict = stream->GetDictionary();
    record->Text = stream->Decode();
    const auto size = static_cast<std::int64_t>(record->Text.size());
    // First is clamped into the decoded text and N to zero or more: First 40 on 30 decoded bytes
    // becomes 30.
    record->First = std::clamp<std::int64_t>(dict->GetInteger("First", 0), 0, size);
    record->N = std::max<std::int64_t>(dict->GetInteger("N", 0), 0);
    // The header of number and offset pairs is parsed in a throwaway pool, so those integers never
    // enter the document's pool.
    TPDFStructure scratch;
    const auto* pairs = PDFCast<TPDFArray>(
        scratch.StrToObject("[ " + record->Text.substr(0, static_cast<std::size_t>(record->First)) + " ]"));
    // Pairs is filled only when the header holds at least N pairs. N 3 needs 6 numbers, and 7 is
    // enough because 7 / 2 is 3; otherwise the record has no pairs and every object in it reads as
    // null.
    if (pairs && record->N <= pairs->GetCount() / 2) {
      for (std::int64_t i = 0; i < record->N; ++i)
        record->Pairs.emplace_back(ClampToInt32(IntegerOr(pairs->GetItem(static_cast<int>(2 * i)), -1)),
                                   IntegerOr(pairs->GetItem(static_cast<int>(2 * i + 1)), -1));
    }
  }
  const TPDFObjectStream* result = record.get();
  objectStreams_[streamNumber] = std::move(record);
  return result;
}

std::string TPDFDocument::GetObjectText(const TPDFIndObj& object) {
  // Rebuilds "num gen obj" text so Load can parse an object from a stream exactly as it parses one
  // from the file; any mismatch gives the text of a null object.
  const std::string head = std::to_string(object.ObjNumber) + " " + std::to_string(object.GenNumber) + " obj\r";
  const std::string missing = head + "null\rendobj";
  const TPDFObjectStream* stream = LoadObjectStream(object.StreamNumber);
  if (!stream || object.StreamIndex < 0 || object.StreamIndex >= static_cast<std::int64_t>(stream->Pairs.size()))
    return missing;
  const auto index = static_cast<std::size_t>(object.StreamIndex);
  // The pair at StreamIndex must name this object, or the cross-reference entry is not trusted.
  if (stream->Pairs[index].first != object.ObjNumber) return missing;
  // Offsets come from the file: they are clamped to the decoded text.
  const auto size = static_cast<std::int64_t>(stream->Text.size());
  const std::int64_t offset = stream->Pairs[index].second;
  if (offset < 0 || offset > size - stream->First) return missing;
  const std::int64_t start = stream->First + offset;
  // The object ends where the next pair's offset begins, if that offset is not earlier and lies
  // inside the text; otherwise it runs to the end. With First 20 and offsets 0 and 15, the first
  // object spans bytes 20 to 35.
  std::int64_t end = size;
  if (index + 1 < stream->Pairs.size()) {
    const std::int64_t next = stream->Pairs[index + 1].second;
    if (next >= offset && next <= size - stream->First) end = stream->First + next;
  }
  return head + stream->Text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

void TPDFDocument::LoadObjectTree(std::int32_t objNumber) {
  // A loop over the objects still to load, each walked once: reference cycles and deep trees
  // cost no stack. /Parent is not climbed: from a page it would reach every page.
  std::vector<std::int32_t> pending{objNumber};
  std::vector<TPDFObject*> values;
  while (!pending.empty()) {
    const std::int32_t next = pending.back();
    pending.pop_back();
    // treeLoaded_ persists until Clear, so an object already walked from an earlier call is
    // skipped.
    if (!treeLoaded_.Add(next)) continue;
    if (TPDFObject* value = LookupIndObj(next)) values.push_back(value);
    while (!values.empty()) {
      TPDFObject* value = values.back();
      values.pop_back();
      if (const auto* ref = PDFCast<TPDFIndRef>(value)) {
        pending.push_back(ref->RefObjNumber);
      } else if (const auto* array = PDFCast<TPDFArray>(value)) {
        for (int i = 0; i < array->GetCount(); ++i) values.push_back(array->GetItem(i));
      } else if (const auto* dict = PDFCast<TPDFDictionary>(value)) {
        for (int i = 0; i < dict->GetCount(); ++i) {
          const auto [key, item] = dict->GetPair(i);
          if (key && key->NameValue != "Parent") values.push_back(item);
        }
      } else if (const auto* stream = PDFCast<TPDFStream>(value)) {
        // Only the stream's dictionary is walked; references inside its data are not followed.
        values.push_back(stream->GetDictionary());
      }
    }
  }
}

int TPDFDocument::GetPageRotation() {
  // Reads /Rotate of the current page, inherited from ancestors when the page has none; a missing
  // page or value gives 0.
  TPDFDictionary* page = pageTree_->FindPageDict(pageTree_->GetCurrentPageNumber());
  const auto* rotate = PDFCast<TPDFNumeric>(page ? pageTree_->FindInheritedKey(page, "Rotate") : nullptr);
  return rotate ? ClampToInt32(rotate->GetIntValue()) : 0;
}

int TPDFDocument::PageNumberOfRef(std::int32_t objNumber, std::int32_t generation) {
  // A linear scan over all pages comparing both number and generation; 0 means no page has that
  // reference.
  const int count = pageTree_->GetPageCount();
  for (int n = 1; n <= count; ++n) {
    const TPDFIndRef* ref = pageTree_->PageRefOfNumber(n);
    if (ref && ref->RefObjNumber == objNumber && ref->RefGenNumber == generation) return n;
  }
  return 0;
}

// ---- loading a whole file ----

void TPDFDocument::ResetLoadState() {
  Clear();
  entries_.clear();
  entries_.reserve(1000);
  sectionOffsets_.clear();
  seenNumbers_.Clear();
  linearized_ = false;
  passwordNeeded_ = false;
  encryptionUnsupported_ = false;
  version_.clear();
}

bool TPDFDocument::LoadFromFileStream(ByteStream& stream) {
  std::string text;
  try {
    const std::int64_t size = std::max<std::int64_t>(stream.GetSize(), 0);
    text.resize(static_cast<std::size_t>(size));
    // The string is shrunk to what ReadAt actually delivered, so a short read leaves no trailing
    // zero bytes.
    text.resize(stream.ReadAt(0, text.data(), text.size()));
    ResetLoadState();
    fileText_ = std::move(text);
    fileSize_ = static_cast<std::int64_t>(fileText_.size());
    if (LoadWholeFile()) return true;
    // Junk before the header: the offsets count from "%PDF-". A file that asked for a password,
    // or whose encryption is not supported, was read well enough already.
    const std::size_t header = fileText_.find("%PDF-", 1);
    // The search starts at offset 1 because a header at offset 0 was already used by the first
    // attempt.
    if (!passwordNeeded_ && !encryptionUnsupported_ && header != std::string::npos) {
      std::string rest = fileText_.substr(header);
      ResetLoadState();
      fileText_ = std::move(rest);
      fileSize_ = static_cast<std::int64_t>(fileText_.size());
      if (LoadWholeFile()) return true;
    }
  } catch (...) {
    passwordNeeded_ = false;
    encryptionUnsupported_ = false;
  }
  // The reasons for failure survive the reset so callers can tell why loading failed. The catch
  // above clears them first, so after an exception they read false.
  const bool needed = passwordNeeded_, unsupported = encryptionUnsupported_;
  ResetLoadState();
  passwordNeeded_ = needed;
  encryptionUnsupported_ = unsupported;
  return false;
}

bool TPDFDocument::ReadFileHeader() {
  // Only the first 1024 bytes are searched for the header; an empty version means a failed load.
  version_ = ParsePDFHeader(std::string_view(fileText_).substr(0, 1024));
  return !version_.empty();
}

bool TPDFDocument::LoadWholeFile() {
  // The steps run in order: the cross-reference data supplies the trailer that MakeCrypt reads,
  // the password is set before any object is decrypted, and the page tree is built last.
  if (!ReadFileHeader() || !ReadCrossReferences()) return false;
  MakeCrypt();
  const std::uint8_t status = GetEncryptionStatus();
  // An unsupported security handler cannot be opened with any password.
  if (status == 2) {
    encryptionUnsupported_ = true;
    return false;
  }
  if (status == 1) {
    // LoadPassword equal to kNoPassword means none was supplied, and the empty password is tried
    // instead.
    const bool given = LoadPassword != kNoPassword;
    SetPassword(given ? std::string_view(LoadPassword) : std::string_view());
    if (!PasswordAccepted()) {
      // A damaged dictionary fails every password: asking for one would never end.
      passwordNeeded_ = !crypt_->DictionaryDamaged();
      return false;
    }
    // With the empty password objects are decrypted as they are read.
    if (given) DecryptWholeDocument();
  }
  // Reached with no encryption or with an accepted password.
  passwordNeeded_ = false;
  if (!GetPagesDict()) return false;
  MakePageTree();
  ReadLinearization();
  return true;
}

bool TPDFDocument::ReadCrossReferences() {
  // The reader starts at startxref and reports entries, trailers and section offsets through the
  // callbacks below. trailer_ is nulled first so OnXRefTrailer keeps the first trailer reported.
  TextStream stream(fileText_);
  TPDFXRefReader reader(stream);
  reader.OnEntry = [this](std::int64_t objNumber, std::int64_t field2, char type, std::int64_t field3) {
    OnXRefEntry(objNumber, field2, type, field3);
  };
  reader.OnTrailer = [this](std::string_view text) { OnXRefTrailer(text); };
  reader.OnSection = [this](std::int64_t offset) { OnXRefSection(offset); };
  bool trailerRead = false;
  trailer_ = nullptr;
  const bool ok = reader.ReadSectionAt(reader.FindStartXRef());
  // Success needs both a section read and a trailer that parsed as a dictionary. An empty default
  // trailer lets the rest proceed either way.
  trailerRead = trailer_ != nullptr;
  if (!trailer_) trailer_ = pool_->NewDictionary();
  entries_.shrink_to_fit();
  // A table numbered from 1 instead of 0: object 1 is found where entry 2 points.
  if (!entries_.empty() && entries_.front().ObjNumber == 2 && !entries_.front().Compressed &&
      trailer_->GetInteger("Size", -1) == static_cast<std::int64_t>(entries_.size()) + 1 &&
      fileText_.compare(static_cast<std::size_t>(std::min<std::int64_t>(entries_.front().Offset, fileSize_)), 7,
                        "1 0 obj") == 0) {
    // Example: entries 2, 3 and 4 with Size 4 and "1 0 obj" at entry 2's offset become 1, 2 and 3.
    for (CollectedEntry& entry : entries_) --entry.ObjNumber;
  }
  BuildIndirectObjects();
  return ok && trailerRead;
}

// Free entries only raise highestNumber_. In-use ('n') entries carry an offset and a generation;
// compressed ('c') entries carry the object stream number and the index within it. An 'n' entry is
// valid only when its offset lies inside the file.
void TPDFDocument::OnXRefEntry(std::int64_t objNumber, std::int64_t field2, char type, std::int64_t field3) {
  // The reader reports only numbers below the file's size.
  const std::int32_t number = ClampToInt32(objNumber);
  highestNumber_ = std::max(highestNumber_, number);
  if (type != 'n' && type != 'c') return;
  // The newest definition of an object is reported first and wins.
  if (!seenNumbers_.Add(number)) return;
  CollectedEntry entry;
  entry.ObjNumber = number;
  if (type == 'n') {
    entry.Offset = field2;
    entry.Generation = ClampToInt32(field3);
    entry.Valid = field2 >= 0 && field2 < fileSize_;
  } else {
    entry.Compressed = true;
    entry.StreamNumber = ClampToInt32(field2);
    entry.StreamIndex = ClampToInt32(field3);
    entry.Valid = field2 > 0 && field2 < fileSize_;
  }
  entries_.push_back(entry);
}

void TPDFDocument::OnXRefTrailer(std::string_view text) {
  // Only the first trailer that parses as a dictionary is kept; those reported after it are
  // ignored.
  if (trailer_) return;
  auto* dict = PDFCast<TPDFDictionary>(pool_->StrToObject(text));
  if (!dict) return;
  for (std::string_view key : kSectionKeys) dict->RemoveKey(key);
  trailer_ = dict;
}

void TPDFDocument::OnXRefSection(std::int64_t offset) {
  // A positive offset records a section start. A negative one zeroes a recorded offset equal to
  // its absolute value, so OnXRefSection(-500) clears an earlier 500, and BuildIndirectObjects
  // skips zeros.
  if (offset > 0) {
    sectionOffsets_.push_back(offset);
  } else {
    for (std::int64_t& known : sectionOffsets_)
      if (known == -offset) known = 0;
  }
}

void TPDFDocument::BuildIndirectObjects() {
  // An object's text runs up to the next known offset: another object or a section.
  std::vector<std::int64_t> keys;
  keys.reserve(sectionOffsets_.size() + entries_.size());
  for (const std::int64_t offset : sectionOffsets_)
    if (offset > 0) keys.push_back(offset);
  for (const CollectedEntry& entry : entries_)
    if (entry.Valid && !entry.Compressed) keys.push_back(entry.Offset);
  std::sort(keys.begin(), keys.end());
  objects_.clear();
  objects_.reserve(entries_.size());
  for (const CollectedEntry& entry : entries_) {
    // Skipped entries never become objects, so looking up their numbers gives nullptr.
    if (!entry.Valid || entry.Generation < 0 || entry.ObjNumber < 0) continue;
    // Compressed objects always get generation 0.
    auto object = std::make_unique<TPDFIndObj>(this, entry.ObjNumber, entry.Compressed ? 0 : entry.Generation);
    if (entry.Compressed) {
      object->InObjectStream = true;
      object->StreamNumber = entry.StreamNumber;
      object->StreamIndex = entry.StreamIndex;
    } else {
      // The text ends at the first known offset strictly after the object's own. Offsets 100 and
      // 250 plus a section at 400 give the object at 250 a length of 150; the last object runs to
      // the end of the file.
      const auto next = std::upper_bound(keys.begin(), keys.end(), entry.Offset);
      object->Offset = entry.Offset;
      object->Length = (next == keys.end() ? fileSize_ : *next) - entry.Offset;
    }
    objects_.push_back(std::move(object));
  }
  // IndexObjects also raises highestNumber_ to the largest number present.
  IndexObjects();
}

void TPDFDocument::ReadLinearization() {
  linearized_ = false;
  const std::string_view head = std::string_view(fileText_).substr(0, 1024);
  if (head.find("/Linearized") == std::string_view::npos) return;
  // Only a /Linearized mention in the first 1024 bytes counts. The first " obj" there gives the
  // object number, read backwards: in "43 0 obj" the generation digits and the space are passed
  // over, then 43 is read.
  const std::size_t obj = head.find(" obj");
  if (obj == std::string_view::npos) return;
  // The two numbers before " obj".
  std::size_t p = obj;
  while (p > 0 && IsDigit(head[p - 1])) --p;
  while (p > 0 && head[p - 1] == ' ') --p;
  const std::size_t numberEnd = p;
  while (p > 0 && IsDigit(head[p - 1])) --p;
  if (p == numberEnd) return;
  // At most 10 digits go to std::stoll, keeping the number within range.
  const std::int64_t objNumber = std::stoll(std::string(head.substr(p, std::min<std::size_t>(numberEnd - p, 10))));
  auto* dict = PDFCast<TPDFDictionary>(LookupIndObj(ClampToInt32(objNumber)));
  if (!dict || dict->IndexOfKey("Linearized") < 0) return;
  linearized_ = true;
  // The hints describe the file as written; the document in memory no longer matches them.
  while (dict->GetCount() > 0) {
    const auto [key, value] = dict->GetPair(0);
    dict->RemoveKey(key->NameValue);
    pool_->DeleteObject(value);
    pool_->DeleteObject(key);
  }
}

}  // namespace orvane::pdf
