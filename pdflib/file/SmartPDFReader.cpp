/*
 * Opens a PDF file by reading its header and its cross-reference sections, newest first, into a
 * shared table of entries, trailer texts and sorted known offsets. A table built earlier for a
 * file of the same size can be taken instead. Objects are fetched by number. ReadObjectText cuts
 * an object's text from its offset up to the next known offset, or out of a decoded object stream.
 * LoadObject parses that text into a pool and turns a dictionary followed by stream data into a
 * stream. GetObject hands out shared handles that each carry their own pool, while ReadObject
 * keeps objects in the reader's pool for the reader's lifetime; both go through a small cache of
 * recently loaded objects.
 */
#include "pdflib/file/SmartPDFReader.h"

#include <algorithm>
#include <limits>
#include <set>

#include "pdflib/base/ByteStream.h"
#include "pdflib/base/NumberText.h"
#include "pdflib/base/TextRoutines.h"
#include "pdflib/base/WorkCancellation.h"

namespace orvane::pdf {
namespace {

// Nested fetches (a /Length held in another object, an object stream) go no deeper.
constexpr std::size_t kMaxLoadDepth = 8;

}  // namespace

TSmartPDFReader::TSmartPDFReader(ByteStream& stream, std::shared_ptr<const TSmartPDFXRefTable> known)
    : xref_(stream) {
  // The reader's own pool resolves references through the reader from the start, before any object
  // is read into it.
  ResolveThroughReader(*pool_);
  cacheNumbers_.reserve(kObjectCacheCapacity);
  cacheObjects_.reserve(kObjectCacheCapacity);
  fileSize_ = xref_.GetSize();
  // Example: for a 5 000-byte file, StoreEntry accepts object numbers 1 to 4 999; the int32 bound
  // matches the width of the ObjNumber field of an entry.
  objectLimit_ = std::min<std::int64_t>(fileSize_, std::numeric_limits<std::int32_t>::max());
  // A known table is reused only when its recorded file size matches this stream; otherwise the
  // file is read again.
  if (known && known->FileSize == fileSize_)
    TakeTable(std::move(known));
  else
    Open();
}

void TSmartPDFReader::Open() {
  // reading_ is the only writable view of the table, and it exists only while Open runs.
  // StoreEntry, AddKnownOffset and the section readers write through it, and the reset at the end
  // leaves table_ as the only holder.
  reading_ = std::make_shared<TSmartPDFXRefTable>();
  table_ = reading_;
  reading_->FileSize = fileSize_;
  // Entry 0 is a placeholder. GetEntry never answers it, and GetObjectCount leaves it out of the
  // count.
  reading_->Entries.assign(1, TSmartPDFXRefEntry{});
  if (!ReadHeader()) {
    status_ = kStatusNoHeader;
  } else if (ReadCrossReferences() && !trailers_.empty() && trailers_.front()) {
    mainTrailer_ = trailers_.front();
    status_ = kStatusOpened;
  } else {
    status_ = kStatusNoXRef;
  }
  // The file counts as encrypted when the main trailer has an /Encrypt key, whatever its value.
  encrypted_ = mainTrailer_ && mainTrailer_->IndexOfKey("Encrypt") >= 0;
  reading_->Status = status_;
  reading_->Version = version_;
  reading_->StartXRef = startXRef_;
  // Sorted for the binary search in ObjectEnd; duplicates may remain and do no harm there.
  std::sort(reading_->KnownOffsets.begin(), reading_->KnownOffsets.end());
  reading_.reset();
}

void TSmartPDFReader::TakeTable(std::shared_ptr<const TSmartPDFXRefTable> table) {
  table_ = std::move(table);
  status_ = table_->Status;
  version_ = table_->Version;
  startXRef_ = table_->StartXRef;
  for (const std::string& text : table_->TrailerTexts) {
    std::size_t used = 0;
    // An empty text stands for a table section whose trailer could not be read, and becomes
    // nullptr as it was in Open.
    trailers_.push_back(text.empty() ? nullptr : PDFCast<TPDFDictionary>(pool_->ParseObject(text, used)));
  }
  // Unlike Open, a main trailer is chosen here only for a table whose status says opened.
  if (status_ == kStatusOpened && !trailers_.empty()) mainTrailer_ = trailers_.front();
  encrypted_ = mainTrailer_ && mainTrailer_->IndexOfKey("Encrypt") >= 0;
}

std::int32_t TSmartPDFReader::GetObjectCount() const {
  return static_cast<std::int32_t>(table_->Entries.size()) - 1;
}

std::int64_t TSmartPDFReader::ObjectEnd(std::int64_t offset) const {
  const std::vector<std::int64_t>& offsets = table_->KnownOffsets;
  // With no known offsets the answer is 0, which ReadObjectText takes as no end and reads to the
  // end of the file.
  if (offsets.empty()) return 0;
  const auto above = std::upper_bound(offsets.begin(), offsets.end(), offset);
  // Example: with offsets {100, 400, 900}, offset 100 gives 400, and offset 900 or 950 gives 900,
  // which is not above the offset, so the object runs to the end of the file.
  return above == offsets.end() ? offsets.back() : *above;
}

bool TSmartPDFReader::ReadHeader() {
  // The header is searched for only in the first 1 024 bytes.
  std::string version = ParsePDFHeader(xref_.ReadBlock(0, 1024));
  if (version.empty()) return false;
  version_ = std::move(version);
  return true;
}

bool TSmartPDFReader::ReadCrossReferences() {
  try {
    startXRef_ = xref_.FindStartXRef();
  } catch (...) {
    startXRef_ = 0;
  }
  if (startXRef_ < 1) return false;

  // Sections still to read, the next on top. A section reached through a hybrid file's
  // /XRefStm is optional: its failure does not fail the chain. Every offset is read once, so
  // /Prev and /XRefStm chains that loop end there.
  struct Pending {
    std::int64_t offset;
    bool required;
  };
  // A stack: /Prev is pushed before /XRefStm, so a hybrid file's stream section is read before the
  // older /Prev section. Because StoreEntry keeps the first report of each object, the newer
  // section wins.
  std::vector<Pending> pending{{startXRef_, true}};
  std::set<std::int64_t> read;
  bool ok = true;
  while (ok && !pending.empty()) {
    const Pending next = pending.back();
    pending.pop_back();
    if (!read.insert(next.offset).second) continue;
    const SectionResult section = ReadXRefSection(next.offset);
    if (!section.ok) {
      // Entries stored before a required section fails stay in the table, but the method returns
      // false and Open sets the status to no cross-reference data.
      if (next.required) ok = false;
      continue;
    }
    // The /Prev chain of an optional section stays optional.
    if (section.prev > 0) pending.push_back({section.prev, next.required});
    if (section.xrefStream > 0) pending.push_back({section.xrefStream, false});
  }
  if (ok) RepairTableNumberedFromOne();
  return ok;
}

void TSmartPDFReader::RepairTableNumberedFromOne() {
  // A first subsection numbered from 1 instead of 0: object 1 is the free head of the list and
  // object 2 points at "1 0 obj". Every entry moves down one place.
  std::vector<TSmartPDFXRefEntry>& entries = reading_->Entries;
  // Each condition below must hold; any difference leaves the table as it is.
  if (entries.size() < 3) return;
  const TSmartPDFXRefEntry& zero = entries[0];
  const TSmartPDFXRefEntry& one = entries[1];
  const TSmartPDFXRefEntry& two = entries[2];
  // Example: entry 0 is empty, entry 1 is a free entry with generation 65535, and entry 2 is in
  // use at an offset whose bytes read "1 0 obj". The table is then numbered one place too high.
  if (zero.Field2 != 0 || zero.Field3 != 0 || one.Type != 'f' || one.Field2 != 0 || one.Field3 != 65535 ||
      two.Type != 'n' || xref_.ReadBlock(two.Field2, 7) != "1 0 obj")
    return;
  for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
    entries[i] = entries[i + 1];
    // Entries never filled keep ObjNumber 0 and stay empty; filled ones take their new number, so
    // the old entry 2 becomes object 1.
    if (entries[i].ObjNumber != 0) entries[i].ObjNumber = static_cast<std::int32_t>(i);
  }
  entries.pop_back();
  // After the shift, entry 0 holds the old free head, and it is reset to the placeholder.
  entries[0] = TSmartPDFXRefEntry{};
}

void TSmartPDFReader::AddKnownOffset(std::int64_t offset) {
  // Offsets outside the file are dropped; known offsets only serve to end objects in ObjectEnd.
  if (offset >= 0 && offset < fileSize_) reading_->KnownOffsets.push_back(offset);
}

void TSmartPDFReader::StoreEntry(std::int64_t objNumber, char type, std::int64_t field2, std::int64_t field3) {
  // Object 0 and numbers at or beyond objectLimit_ are never stored.
  if (objNumber <= 0 || objNumber >= objectLimit_) return;
  const auto index = static_cast<std::size_t>(objNumber);
  std::vector<TSmartPDFXRefEntry>& entries = reading_->Entries;
  // The table grows to the highest number seen; the gaps are empty entries with ObjNumber 0.
  if (index >= entries.size()) entries.resize(index + 1);
  TSmartPDFXRefEntry& entry = entries[index];
  if (entry.ObjNumber != 0) return;  // the newest section was read first and wins
  entry.ObjNumber = static_cast<std::int32_t>(objNumber);
  entry.Field2 = field2;
  entry.Field3 = ClampToInt32(field3);
  entry.Type = type;
  // Only in-use objects add offsets, so free and compressed entries never cut another object's
  // text.
  if (type == 'n') AddKnownOffset(field2);
}

TSmartPDFReader::SectionResult TSmartPDFReader::ReadXRefSection(std::int64_t offset) {
  // The section's own offset also ends whichever object lies before it.
  AddKnownOffset(offset);
  // Example: for offset 500, the window covers bytes 490 to 519, so a section offset that is a few
  // bytes off still finds its keyword.
  const std::int64_t windowStart = std::max<std::int64_t>(offset - 10, 0);
  const std::string window = xref_.ReadBlock(windowStart, 30);
  std::size_t xref = window.find("xref");
  const std::size_t txref = window.find("txref");
  const std::size_t dict = window.find("<<");
  // "startxref" contains "txref" just before its "xref". With no "<<" in the window, the search
  // moves on to the next "xref".
  if (txref != std::string::npos && txref < xref && dict == std::string::npos)
    xref = window.find("xref", txref + 5);  // the end of a "startxref" is no table
  // A "<<" after the "xref" sends the section to the stream reader, unless the window holds an
  // empty table "xref\n0 0".
  const bool classic = xref != std::string::npos &&
                       (dict == std::string::npos || dict < xref || window.find("xref\n0 0") != std::string::npos);
  // +4 skips the "xref" keyword itself.
  if (classic) return ReadXRefTable(windowStart + static_cast<std::int64_t>(xref) + 4);
  if (dict != std::string::npos) return ReadXRefStream(windowStart + static_cast<std::int64_t>(dict));
  // With neither keyword the section fails.
  return {};
}

TSmartPDFReader::SectionResult TSmartPDFReader::ReadXRefTable(std::int64_t position) {
  SectionResult result;
  std::int64_t first = 0;
  std::int64_t count = 0;
  std::size_t used = 0;
  while (ParseSubsectionHeader(xref_.ReadBlock(position, 20), true, first, count, used)) {
    position += static_cast<std::int64_t>(used);
    // An entry takes at least 19 bytes: no more entries than the rest of the file can hold.
    count = std::min(count, (fileSize_ - position) / 19 + 1);
    const std::int64_t end = std::min(first + count, objectLimit_);
    if (end > 0 && static_cast<std::size_t>(end) > reading_->Entries.size())
      reading_->Entries.reserve(static_cast<std::size_t>(end));
    // 20 bytes is the longest form of an entry.
    const std::string block = xref_.ReadBlock(position, count * 20);
    used = 0;
    // An entry needs 18 characters to hold its type, so a short tail of the block ends the loop.
    for (std::int64_t i = 0; i < count && used + 18 <= block.size(); ++i) {
      const std::string_view entry = std::string_view(block).substr(used, 20);
      const TXRefTableEntry fields = ParseTableEntry(entry);
      // Entries of other types are not stored, but they still use up their bytes.
      if (fields.Type == 'n' || fields.Type == 'f') StoreEntry(first + i, fields.Type, fields.Offset, fields.Generation);
      // Entries written with one-byte line ends are 19 bytes long.
      const bool twenty = entry.size() >= 20 && (entry[19] == '\n' || entry[19] == '\r' || entry[19] == ' ');
      used += twenty ? 20 : 19;
    }
    position += static_cast<std::int64_t>(std::min(used, block.size()));
  }
  // The trailer is searched for after the last subsection that was read.
  const std::int64_t keyword = xref_.FindKeywordForward(position, "trailer");
  std::string text;
  TPDFDictionary* trailer = keyword < 0 ? nullptr : xref_.ReadDictionaryAt(keyword, *pool_, &text);
  trailers_.push_back(trailer);
  // A section without a trailer still pushes an empty text, so TakeTable rebuilds the same
  // trailers_ list.
  reading_->TrailerTexts.push_back(trailer ? std::move(text) : std::string());
  if (!trailer) return result;
  result.ok = true;
  // A missing or non-integer /Prev gives 0, which ends the chain.
  result.prev = IntegerOr(trailer->GetValue("Prev", false), 0);
  result.xrefStream = IntegerOr(trailer->GetValue("XRefStm", false), 0);
  return result;
}

TSmartPDFReader::SectionResult TSmartPDFReader::ReadXRefStream(std::int64_t position) {
  SectionResult result;
  const TPDFXRefReader::XRefStreamObject stream = xref_.ReadXRefStreamObject(position, *pool_, objectLimit_);
  TPDFDictionary* dict = stream.Dictionary;
  // A dictionary not typed /XRef fails the section without being recorded as a trailer.
  if (!dict || dict->GetTypeName() != "XRef") return result;
  trailers_.push_back(dict);
  reading_->TrailerTexts.push_back(stream.DictionaryText);
  // Without a numeric /Size, the dictionary stays a trailer, but the section fails and none of its
  // rows are stored.
  if (!PDFCast<TPDFNumeric>(dict->GetValue("Size", false))) return result;
  result.ok = true;
  result.prev = IntegerOr(dict->GetValue("Prev", false), 0);
  ForEachXRefStreamRow(*dict, stream.Data, objectLimit_,
                       [this](std::int64_t objNumber, std::int64_t type, std::int64_t second, std::int64_t third) {
                         // Rows of other types name no object.
                         if (type == 0) StoreEntry(objNumber, 'f', second, third);
                         else if (type == 1) StoreEntry(objNumber, 'n', second, third);
                         else if (type == 2) StoreEntry(objNumber, 'c', second, third);
                       });
  return result;
}

const TSmartPDFXRefEntry* TSmartPDFReader::GetEntry(std::int32_t objNumber) const {
  if (objNumber < 1 || objNumber > GetObjectCount()) return nullptr;
  const TSmartPDFXRefEntry& entry = table_->Entries[static_cast<std::size_t>(objNumber)];
  // A number inside the table that no section filled answers nullptr.
  return entry.ObjNumber == 0 ? nullptr : &entry;
}

bool TSmartPDFReader::IsCompressed(std::int32_t objNumber) const {
  const TSmartPDFXRefEntry* entry = GetEntry(objNumber);
  return entry && entry->Type == 'c';
}

std::string TSmartPDFReader::ReadObjectText(std::int32_t objNumber) {
  const TSmartPDFXRefEntry* entry = GetEntry(objNumber);
  if (!entry) return std::string();
  if (entry->Type == 'c')
    return ReadFromObjectStream(ClampToInt32(entry->Field2), objNumber, entry->Field3);
  if (entry->Type != 'n') return std::string();
  const std::int64_t offset = entry->Field2;
  if (offset < 0 || offset >= fileSize_) return std::string();
  const std::int64_t next = ObjectEnd(offset);
  // Example: with known offsets {100, 400}, the object at 100 is read as 300 bytes; the last
  // object runs to the end of the file.
  const std::int64_t end = next > offset ? next : fileSize_;
  std::string text = xref_.ReadBlock(offset, end - offset);
  const std::size_t obj = text.find("obj");
  if (obj == std::string::npos) return std::string();
  // Everything up to and including the first "obj" is dropped, so the text begins at the object's
  // value.
  text.erase(0, obj + 3);
  return text;
}

TPDFObject* TSmartPDFReader::LoadObject(std::int32_t objNumber, TPDFStructure* pool) {
  // An object already being loaded answers nullptr, as does the ninth level of nesting; this
  // stops, for example, a /Length that refers back to the stream's own object.
  if (loading_.size() >= kMaxLoadDepth || std::find(loading_.begin(), loading_.end(), objNumber) != loading_.end())
    return nullptr;
  const TSmartPDFXRefEntry* entry = GetEntry(objNumber);
  if (!entry) return nullptr;
  const bool compressed = entry->Type == 'c';
  // Objects inside object streams take generation 0 whatever the entry holds.
  const std::int32_t generation = compressed ? 0 : entry->Field3;
  TPDFStructure& target = pool ? *pool : *pool_;

  loading_.push_back(objNumber);
  // Removes objNumber from loading_ on every way out of this method.
  struct Pop {
    std::vector<std::int32_t>& list;
    ~Pop() { list.pop_back(); }
  } pop{loading_};

  // A large stream's object is read, parsed and copied in steps of their own: a page called
  // off stops between them. Nothing of the object is kept until it is whole.
  std::string text = ReadObjectText(objNumber);
  if (text.empty()) return nullptr;
  TWorkCancellation::Check();
  std::size_t used = 0;
  TPDFObject* object = target.ParseObject(text, used);
  TWorkCancellation::Check();
  auto* dict = PDFCast<TPDFDictionary>(object);
  // Objects inside object streams are never streams themselves.
  if (dict && !compressed && text.size() - used > 12) {
    // Holds the fetched /Length object, and with it its pool, while lengthOf reads its value.
    std::shared_ptr<TPDFObject> lengthObject;
    auto lengthOf = [&]() -> std::int64_t {
      TPDFObject* lengthValue = dict->GetValue("Length", false);
      if (auto* ref = PDFCast<TPDFIndRef>(lengthValue)) {
        // GetObject gives the /Length object its own pool and does not place it in kept_.
        lengthObject = GetObject(ref->RefObjNumber);
        lengthValue = lengthObject.get();
      }
      return IntegerOr(lengthValue, -1);
    };
    std::string_view data;
    // When no data is found, the object stays a plain dictionary.
    if (FindStreamData(text, used, lengthOf, data)) {
      // The stream's bytes are cut out of the object's text, which is not needed any more,
      // rather than copied: a picture's megabytes are not written into fresh memory again.
      const std::size_t start = static_cast<std::size_t>(data.data() - text.data());
      const std::size_t size = data.size();
      std::string bytes = std::move(text);
      bytes.resize(start + size);
      // Example: for a 10 000-byte text whose data starts at 50 and runs 9 000 bytes, the resize
      // leaves 9 050 bytes and the erase leaves exactly the 9 000 data bytes.
      bytes.erase(0, start);
      object = target.NewStreamFromDict(std::move(bytes), dict);
    }
  }
  object->SetIndirect(objNumber, generation);
  return object;
}

void TSmartPDFReader::ResolveThroughReader(TPDFStructure& pool) {
  // The weak handle lets a pool outlive the reader; once self_ is gone, a reference resolves to
  // nullptr.
  pool.OnResolveRef = [reader = std::weak_ptr<TSmartPDFReader*>(self_)](TPDFIndRef*, std::int32_t objNumber,
                                                                        std::int32_t, TPDFObject*& result) {
    const std::shared_ptr<TSmartPDFReader*> alive = reader.lock();
    // Objects reached through a reference go to ReadObject, so they stay for the reader's
    // lifetime.
    result = alive ? (*alive)->ReadObject(objNumber, nullptr) : nullptr;
  };
}

std::shared_ptr<TPDFObject> TSmartPDFReader::FindCached(std::int32_t objNumber) const {
  for (std::size_t i = 0; i < cacheNumbers_.size(); ++i)
    if (cacheNumbers_[i] == objNumber) return cacheObjects_[i];
  return nullptr;
}

void TSmartPDFReader::AddToCache(std::int32_t objNumber, std::shared_ptr<TPDFObject> object) {
  if (cacheNumbers_.size() >= static_cast<std::size_t>(kObjectCacheCapacity)) {
    // The oldest leaves the cache, and is freed unless a handle still holds it.
    cacheNumbers_.erase(cacheNumbers_.begin());
    cacheObjects_.erase(cacheObjects_.begin());
  }
  cacheNumbers_.push_back(objNumber);
  cacheObjects_.push_back(std::move(object));
}

std::shared_ptr<TPDFObject> TSmartPDFReader::GetObject(std::int32_t objNumber) {
  // The search order is the cache, then kept objects, then a fresh load.
  if (std::shared_ptr<TPDFObject> cached = FindCached(objNumber)) return cached;
  if (auto found = kept_.find(objNumber); found != kept_.end()) return found->second;
  auto pool = std::make_shared<TPDFStructure>();
  ResolveThroughReader(*pool);
  TPDFObject* object = LoadObject(objNumber, pool.get());
  if (!object) return nullptr;
  // The handle owns the pool but points at the object, so the pool and everything parsed into it
  // live as long as any handle does.
  std::shared_ptr<TPDFObject> handle(std::move(pool), object);
  AddToCache(objNumber, handle);
  return handle;
}

TPDFObject* TSmartPDFReader::ReadObject(std::int32_t objNumber, TPDFStructure* pool) {
  // With a caller's pool, every call loads afresh and neither the cache nor kept_ is touched.
  if (pool) return LoadObject(objNumber, pool);
  if (auto found = kept_.find(objNumber); found != kept_.end()) return found->second.get();
  // Kept objects go into the reader's own pool, which costs less than a pool each.
  std::shared_ptr<TPDFObject> object = FindCached(objNumber);
  if (!object) {
    TPDFObject* loaded = LoadObject(objNumber, pool_.get());
    if (!loaded) return nullptr;
    // The handle shares ownership of the reader's pool, so a cached object keeps that pool alive.
    object = std::shared_ptr<TPDFObject>(pool_, loaded);
    AddToCache(objNumber, object);
  }
  // kept_ holds the object until the reader goes, so the raw pointer returned stays valid that
  // long.
  return kept_.emplace(objNumber, std::move(object)).first->second.get();
}

const TSmartPDFReader::ObjectStream& TSmartPDFReader::LoadObjectStream(std::int32_t streamNumber) {
  // Each object stream is loaded once; an invalid one is remembered too and is not read again.
  if (auto found = objectStreams_.find(streamNumber); found != objectStreams_.end()) return found->second;
  ObjectStream record;
  // The scratch pool and the stream object end with this call; only the decoded data and the pairs
  // are kept.
  TPDFStructure scratch;
  // Loaded apart from the object cache, so that decrypting and decoding it here never changes
  // an object a caller holds.
  if (auto* stream = PDFCast<TPDFStream>(LoadObject(streamNumber, &scratch))) {
    if (encrypted_ && OnDecryptObjectStream) OnDecryptObjectStream(streamNumber, stream);
    const TPDFDictionary* dict = stream->GetDictionary();
    const auto* n = PDFCast<TPDFNumeric>(dict->GetValue("N", false));
    const auto* first = PDFCast<TPDFNumeric>(dict->GetValue("First", false));
    // Data is kept only for a stream typed /ObjStm with /N above 0 and /First of 0 or more.
    if (dict->GetTypeName() == "ObjStm" && n && first && n->GetIntValue() > 0 && first->GetIntValue() >= 0) {
      record.data = stream->Decode();
      record.first = std::min<std::int64_t>(first->GetIntValue(), static_cast<std::int64_t>(record.data.size()));
      const std::int64_t count = n->GetIntValue();
      // Example: for /N 2, /First 10 and data starting "5 0 6 14  ", the header "[ 5 0 6 14 ]"
      // gives the pairs (5, 0) and (6, 14).
      const std::string header =
          "[ " + record.data.substr(0, static_cast<std::size_t>(std::min<std::int64_t>(record.first, record.data.size()))) +
          " ]";
      TPDFStructure numbers;
      const auto* array = PDFCast<TPDFArray>(numbers.StrToObject(header));
      // Fewer than 2 × N numbers make the stream invalid.
      if (array && count <= array->GetCount() / 2) {
        record.pairs.reserve(static_cast<std::size_t>(count));
        for (std::int64_t i = 0; i < count; ++i)
          record.pairs.emplace_back(ClampToInt32(IntegerOr(array->GetItem(static_cast<int>(2 * i)), 0)),
                                    IntegerOr(array->GetItem(static_cast<int>(2 * i + 1)), 0));
        record.valid = true;
      }
    }
  }
  // An invalid stream is stored empty, so its decoded data is not kept.
  if (!record.valid) record = ObjectStream{};
  return objectStreams_.emplace(streamNumber, std::move(record)).first->second;
}

std::string TSmartPDFReader::ReadFromObjectStream(std::int32_t streamNumber, std::int32_t objNumber,
                                                  std::int32_t index) {
  const ObjectStream& stream = LoadObjectStream(streamNumber);
  if (!stream.valid || index < 0 || static_cast<std::size_t>(index) >= stream.pairs.size()) return std::string();
  // The object number at the index must match the one asked for, otherwise nothing is read.
  if (stream.pairs[static_cast<std::size_t>(index)].first != objNumber) return std::string();
  // Offsets are checked before they are added: they come from the file.
  const auto size = static_cast<std::int64_t>(stream.data.size());
  const std::int64_t offset = stream.pairs[static_cast<std::size_t>(index)].second;
  // Example: with /First 10 and 100 bytes of data, offset 14 starts at 24; a next offset of 40
  // ends the text at 50, so 26 bytes are returned.
  if (offset < 0 || offset >= size - stream.first) return std::string();
  const std::int64_t start = stream.first + offset;
  std::int64_t end = size;
  if (static_cast<std::size_t>(index) + 1 < stream.pairs.size()) {
    const std::int64_t next = stream.pairs[static_cast<std::size_t>(index) + 1].second;
    // The next object's offset ends this one only when it lies after this offset and within the
    // data; otherwise the text runs to the end of the data.
    if (next > offset && next <= size - stream.first) end = stream.first + next;
  }
  return stream.data.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

TPDFDictionary* TSmartPDFReader::GetTrailerDict(std::string_view key) {
  if (!mainTrailer_) return nullptr;
  // Trailers are searched newest first, and the first one with the key answers, even when its
  // value is no dictionary.
  for (TPDFDictionary* trailer : trailers_) {
    if (!trailer || trailer->IndexOfKey(key) < 0) continue;
    TPDFObject* value = trailer->GetValue(key, false);
    // The resolved object is kept for the reader's lifetime through ReadObject.
    if (auto* ref = PDFCast<TPDFIndRef>(value)) value = ReadObject(ref->RefObjNumber, nullptr);
    return PDFCast<TPDFDictionary>(value);
  }
  return nullptr;
}

TPDFIndRef* TSmartPDFReader::GetTrailerRef(std::string_view key) {
  if (!mainTrailer_) return nullptr;
  for (TPDFDictionary* trailer : trailers_) {
    if (!trailer || trailer->IndexOfKey(key) < 0) continue;
    // The value is not resolved: a direct value answers nullptr, and older trailers are not
    // searched.
    return PDFCast<TPDFIndRef>(trailer->GetValue(key, false));
  }
  return nullptr;
}

}  // namespace orvane::pdf
