#pragma once
// Direct access to a PDF file's objects: the header, every cross-reference section reachable
// from the last "startxref" (classic tables, cross-reference streams and hybrid files, along
// /Prev and /XRefStm), the trailers, and single objects fetched on demand by number, also from
// object streams. Nothing is written to the file.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdflib/objects/PDFStructure.h"
#include "pdflib/file/PDFXRefReader.h"

namespace orvane::pdf {

class ByteStream;

struct TSmartPDFXRefEntry {
  std::int32_t ObjNumber = 0;  // equals the entry's index once filled; 0 while never filled
  // Byte offset for 'n', object-stream number for 'c', next free object for 'f'.
  std::int64_t Field2 = 0;
  // Generation for 'n' and 'f', index inside the object stream for 'c'.
  std::int32_t Field3 = 0;
  char Type = 0;  // 'n' in use, 'f' free, 'c' stored in an object stream
};

struct TSmartPDFXRefTable;

class TSmartPDFReader {
 public:
  static constexpr std::uint8_t kStatusOpened = 0;
  static constexpr std::uint8_t kStatusNoHeader = 1;
  static constexpr std::uint8_t kStatusNoXRef = 2;
  static constexpr int kObjectCacheCapacity = 100;

  // Called with (object number, stream) when an object stream of an encrypted file is first
  // read, before its data is decoded; the handler decrypts the stream's data in place.
  using DecryptObjectStreamHandler = std::function<void(std::int32_t objNumber, TPDFStream* stream)>;

  // Reads the header and every cross-reference section at once; see GetStatus. stream is not
  // owned and must outlive the reader. Never throws for damaged file content. With known, the
  // table an earlier reader of the same unchanged file made (see Table), nothing is read
  // again; a table of another size than the stream's is not used.
  explicit TSmartPDFReader(ByteStream& stream, std::shared_ptr<const TSmartPDFXRefTable> known = nullptr);
  TSmartPDFReader(const TSmartPDFReader&) = delete;
  TSmartPDFReader& operator=(const TSmartPDFReader&) = delete;

  // kStatusOpened, kStatusNoHeader or kStatusNoXRef.
  std::uint8_t GetStatus() const { return status_; }
  // The digits of the header's version ("1.4").
  const std::string& GetVersion() const { return version_; }
  bool IsEncrypted() const { return encrypted_; }
  std::int64_t GetStartXRef() const { return startXRef_; }
  // The trailer dictionary of the newest section, or nullptr.
  TPDFDictionary* GetMainTrailer() const { return mainTrailer_; }
  // Trailer dictionaries in reading order (newest first); nullptr for a section whose
  // trailer could not be read.
  const std::vector<TPDFDictionary*>& GetTrailers() const { return trailers_; }

  // What the reader found in the cross-reference sections; shared, never changed.
  const std::shared_ptr<const TSmartPDFXRefTable>& Table() const { return table_; }

  // The highest object number the cross-reference data covers.
  std::int32_t GetObjectCount() const;
  // The entry of objNumber, or nullptr outside 1..GetObjectCount() and for unfilled slots.
  const TSmartPDFXRefEntry* GetEntry(std::int32_t objNumber) const;
  // The object's text after "obj" (for an object in an object stream, its text there); empty
  // when the object is missing.
  std::string ReadObjectText(std::int32_t objNumber);
  // The object parsed into pool (the reader's own when nullptr), not cached; a stream's data
  // stays encoded (and encrypted). nullptr when the object is missing.
  TPDFObject* LoadObject(std::int32_t objNumber, TPDFStructure* pool = nullptr);
  // The object through the cache of the last 100 objects fetched; empty when it is missing.
  // An object fetched here lives in a pool of its own that its handles share: it stays valid
  // while the cache or any handle holds it, and is freed with its pool once neither does, so
  // that objects fetched once and let go do not pile up. A number fetched again after that is
  // loaded anew. A handle may outlive the reader; its references then resolve to nullptr.
  std::shared_ptr<TPDFObject> GetObject(std::int32_t objNumber);
  // LoadObject into pool when one is given. Otherwise the object as GetObject answers it,
  // kept until the reader is freed: a plain pointer says nothing about how long it is used.
  // References in the reader's objects resolve through this.
  TPDFObject* ReadObject(std::int32_t objNumber, TPDFStructure* pool = nullptr);
  bool IsCompressed(std::int32_t objNumber) const;
  // The dictionary stored under key in the newest trailer that has key, references
  // resolved; nullptr when it is no dictionary.
  TPDFDictionary* GetTrailerDict(std::string_view key);
  // The reference stored under key, unresolved; nullptr when the value is no reference.
  TPDFIndRef* GetTrailerRef(std::string_view key);

  // The reader's long-lived pool: trailers and the objects ReadObject keeps.
  TPDFStructure& GetPool() { return *pool_; }

  DecryptObjectStreamHandler OnDecryptObjectStream;

 private:
  struct SectionResult {
    bool ok = false;
    std::int64_t prev = 0;
    std::int64_t xrefStream = 0;  // /XRefStm of a hybrid file's table
  };
  struct ObjectStream {
    bool valid = false;
    std::string data;  // decoded
    std::int64_t first = 0;
    std::vector<std::pair<std::int32_t, std::int64_t>> pairs;  // (object number, offset)
  };

  void Open();
  // Sets status, encryption and trailers from the table; the trailers are parsed anew.
  void TakeTable(std::shared_ptr<const TSmartPDFXRefTable> table);
  bool ReadHeader();
  bool ReadCrossReferences();
  SectionResult ReadXRefSection(std::int64_t offset);
  SectionResult ReadXRefTable(std::int64_t position);
  SectionResult ReadXRefStream(std::int64_t position);
  void StoreEntry(std::int64_t objNumber, char type, std::int64_t field2, std::int64_t field3);
  void AddKnownOffset(std::int64_t offset);
  void RepairTableNumberedFromOne();
  // The end of the text of an object that starts at offset: the next known offset above it.
  std::int64_t ObjectEnd(std::int64_t offset) const;
  std::string ReadFromObjectStream(std::int32_t streamNumber, std::int32_t objNumber, std::int32_t index);
  const ObjectStream& LoadObjectStream(std::int32_t streamNumber);
  // The cached object, or an empty handle.
  std::shared_ptr<TPDFObject> FindCached(std::int32_t objNumber) const;
  void AddToCache(std::int32_t objNumber, std::shared_ptr<TPDFObject> object);
  // Resolves references of pool's objects through ReadObject while the reader lives.
  void ResolveThroughReader(TPDFStructure& pool);

  TPDFXRefReader xref_;
  std::int64_t fileSize_ = 0;
  // Object numbers at or above this are ignored: a file cannot list more objects than it
  // has bytes, and the entry table is sized by the numbers it holds.
  std::int64_t objectLimit_ = 0;
  // Filled while the sections are read, shared and unchanged afterwards.
  std::shared_ptr<TSmartPDFXRefTable> reading_;
  std::shared_ptr<const TSmartPDFXRefTable> table_;
  std::string version_;
  // Shared with the handles of the objects kept in it, which may outlive the reader.
  std::shared_ptr<TPDFStructure> pool_ = std::make_shared<TPDFStructure>();
  TPDFDictionary* mainTrailer_ = nullptr;
  std::uint8_t status_ = kStatusNoXRef;
  std::unordered_map<std::int32_t, ObjectStream> objectStreams_;
  std::int64_t startXRef_ = 0;
  bool encrypted_ = false;
  std::vector<TPDFDictionary*> trailers_;
  // The object cache: oldest first.
  std::vector<std::int32_t> cacheNumbers_;
  std::vector<std::shared_ptr<TPDFObject>> cacheObjects_;
  // Objects handed out by ReadObject as plain pointers, by number: never freed before the reader.
  std::unordered_map<std::int32_t, std::shared_ptr<TPDFObject>> kept_;
  // Points at the reader while it lives; the resolvers of the pools hold it weakly.
  std::shared_ptr<TSmartPDFReader*> self_ = std::make_shared<TSmartPDFReader*>(this);
  // Objects being loaded right now: a /Length or object stream that leads back to one of
  // them, or a chain deeper than a few steps, reads as missing instead of recursing.
  std::vector<std::int32_t> loading_;
};

// What reading a file's cross-reference sections found. It depends on the file's bytes alone,
// so a reader of the same unchanged file can start from it instead of reading them again.
struct TSmartPDFXRefTable {
  std::uint8_t Status = TSmartPDFReader::kStatusNoXRef;
  std::string Version;
  std::int64_t FileSize = 0;
  std::int64_t StartXRef = 0;
  std::vector<TSmartPDFXRefEntry> Entries;
  // Offsets of objects and sections, ascending: where an object's text can end at the latest.
  std::vector<std::int64_t> KnownOffsets;
  // The trailer dictionaries' texts in reading order (newest first); empty for a section whose
  // trailer could not be read.
  std::vector<std::string> TrailerTexts;
};

}  // namespace orvane::pdf
