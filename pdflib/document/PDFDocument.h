#pragma once
// A PDF document held in memory: one object pool, the trailer, the indirect objects (each
// parsed from the file's text on first use), the page tree, the fonts added to it and the
// file's standard security handler. Made empty, then made new or loaded whole from a file.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdflib/base/IntegerLists.h"
#include "pdflib/crypt/StandardSecurity.h"
#include "pdflib/document/PDFPageTree.h"
#include "pdflib/fonts/StandardFonts.h"
#include "pdflib/objects/PDFStructure.h"

namespace orvane::pdf {

class ByteStream;
class TPDFDocument;

// One indirect object of a document: where its text lies, and its value once parsed.
class TPDFIndObj {
 public:
  TPDFIndObj(TPDFDocument* document, std::int32_t objNumber, std::int32_t genNumber)
      : Document(document), ObjNumber(objNumber), GenNumber(genNumber) {}

  // The value, parsed on first use (an object of the document's pool); a missing or damaged
  // object reads as a null object.
  TPDFObject* GetObject();
  // Parses the object's text into its value.
  void Load();
  // The object's text: its slice of the file, its text inside its object stream, or the text
  // it was made from.
  std::string GetText() const;
  // Decrypts the value's strings and streams with the object's own key, once.
  void Decrypt();

  TPDFDocument* Document;  // not owned
  std::int32_t ObjNumber;
  std::int32_t GenNumber;
  bool Loaded = false;
  TPDFObject* Value = nullptr;
  std::int64_t Offset = 0;  // of its text in the file text
  std::int64_t Length = 0;
  bool InObjectStream = false;
  std::int32_t StreamNumber = 0;
  std::int32_t StreamIndex = 0;
  bool Decrypted = false;
  std::string OwnText;  // for an object made from text
};

// A decoded object stream: its text, the (object number, offset) pairs of its header, /First
// and /N.
struct TPDFObjectStream {
  std::string Text;
  std::vector<std::pair<std::int32_t, std::int64_t>> Pairs;
  std::int64_t First = 0;
  std::int64_t N = 0;
};

class TPDFDocument {
 public:
  // The load password that means none was supplied.
  static constexpr std::string_view kNoPassword = "%%DCWOZWOHIIQCMLBGNVSHIGFLS%%";

  // One cross-reference entry kept by the loader.
  struct CollectedEntry {
    std::int32_t ObjNumber = 0;
    std::int32_t Generation = 0;
    std::int64_t Offset = 0;
    bool Valid = false;
    std::int32_t StreamNumber = 0;
    std::int32_t StreamIndex = 0;
    bool Compressed = false;
  };

  TPDFDocument();
  ~TPDFDocument();
  TPDFDocument(const TPDFDocument&) = delete;
  TPDFDocument& operator=(const TPDFDocument&) = delete;

  // Empties the pool, the trailer, the objects, fonts, file text, page tree and encryption.
  void Clear();
  // A complete empty document of one 612 x 792 page: /Pages, the page, the catalog and the
  // information dictionary are objects 1 to 4; page 1 is current. Always true.
  bool NewDocument();

  // The indirect object of that number, or nullptr.
  TPDFIndObj* FindIndObj(std::int32_t objNumber) const;
  // Its value (parsed on first use), or nullptr when there is no such object. The pool's
  // references resolve through this.
  TPDFObject* LookupIndObj(std::int32_t objNumber);
  // Registers object (of the pool) as a new indirect object numbered one above the highest
  // number, generation 0, and raises /Size.
  TPDFIndObj* AddIndirectObject(TPDFObject* object);
  // A new reference to object, registering it first when it is not indirect yet.
  TPDFIndRef* RegisterObjectRef(TPDFObject* object);
  // Rebuilds the index from object numbers to list positions.
  void IndexObjects();
  // Removes the first object with these numbers.
  void DeleteIndObj(std::int32_t objNumber, std::int32_t generation);

  // The catalog and the information dictionary; made, registered and stored in the trailer
  // when missing.
  TPDFDictionary* GetCatalog();
  TPDFDictionary* GetInfoDict();
  // The catalog's /Pages dictionary, or nullptr.
  TPDFDictionary* GetPagesDict();
  // The trailer's /ID array. A document without one gets one (a digest of the current time),
  // except an encrypted one, whose keys were computed without an ID: nullptr then.
  TPDFArray* GetDocumentID();
  // Sets a text of the information dictionary; nothing for an encrypted document.
  void SetInfoText(std::string_view key, std::u16string_view text);

  // Adds standard font index (0 Courier .. 13 ZapfDingbats) under a new unique resource name;
  // nullptr outside 0..13. The document owns the font.
  TPDFFont* AddStandardFont(int index);
  TPDFFont* GetFont(int index) const;
  int GetFontCount() const { return static_cast<int>(fonts_.size()); }
  bool HasFont(const TPDFFont* font) const;

  // 0 not encrypted, 1 encrypted with a supported standard handler, 2 encrypted otherwise.
  std::uint8_t GetEncryptionStatus() const;
  bool CheckUserPassword(std::string_view password);
  bool CheckOwnerPassword(std::string_view password);
  // User check, then owner check; the password that passes is accepted for decryption.
  void SetPassword(std::string_view password);
  bool PasswordAccepted() const { return crypt_ && crypt_->PasswordAccepted(); }
  std::string MakeObjectKey(std::int32_t objNumber, std::int32_t generation) const;
  // Decrypts the strings and streams of object with the key of those numbers.
  void DecryptObject(TPDFObject* object, std::int32_t objNumber, std::int32_t generation) const;

  // /Rotate of the current page or its nearest node that has it, as an integer; 0 when it is
  // no number.
  int GetPageRotation();

  // Loads (and so decrypts) every object reached from objNumber, without climbing /Parent.
  void LoadObjectTree(std::int32_t objNumber);
  // The page number of the page with those numbers, or 0.
  int PageNumberOfRef(std::int32_t objNumber, std::int32_t generation);
  // The text of an object stored in an object stream ("n g obj" and its text there); a
  // missing object gives "n g obj", CR, "null", CR, "endobj".
  std::string GetObjectText(const TPDFIndObj& object);

  // Loads the whole file from stream. False when it has no header, no readable
  // cross-reference data or no /Pages, or is encrypted and no password passes (then
  // IsPasswordNeeded), or uses an unsupported security handler (IsEncryptionUnsupported); the
  // document is then empty.
  bool LoadFromFileStream(ByteStream& stream);
  bool LoadWholeFile();
  bool ReadFileHeader();
  bool ReadCrossReferences();
  void BuildIndirectObjects();
  // Decrypts every object not in an object stream with the accepted password and drops
  // /Encrypt: the document is no longer encrypted.
  void DecryptWholeDocument();
  void DecryptAllObjects();

  TPDFStructure& GetPool() { return *pool_; }
  TPDFDictionary* GetTrailer() const { return trailer_; }
  TPDFPageTree& GetPageTree() { return *pageTree_; }
  const std::string& GetVersion() const { return version_; }
  int GetObjectCount() const { return static_cast<int>(objects_.size()); }
  TPDFIndObj* GetIndObj(int index) const { return objects_[static_cast<std::size_t>(index)].get(); }
  const std::vector<CollectedEntry>& GetCollectedEntries() const { return entries_; }
  const std::vector<std::int64_t>& GetSectionOffsets() const { return sectionOffsets_; }
  bool IsLinearized() const { return linearized_; }
  bool IsPasswordNeeded() const { return passwordNeeded_; }
  // The last load failed because the file is encrypted in a way this library cannot read
  // (a handler other than the standard one, or AES-256 of PDF 2.0).
  bool IsEncryptionUnsupported() const { return encryptionUnsupported_; }
  const std::string& GetFileText() const { return fileText_; }

  std::string LoadPassword{kNoPassword};
  std::u16string FileName;
  double UnitsFactor = 1.0;
  std::int32_t OriginCorner = 0;
  std::string LineBreak = "\r\n";

 private:
  friend class TPDFIndObj;
  void ResetLoadState();
  void MakePageTree();
  void MakeCrypt();
  bool ShouldDecrypt(const TPDFIndObj& object, const TPDFObject* value) const;
  void OnXRefEntry(std::int64_t objNumber, std::int64_t field2, char type, std::int64_t field3);
  void OnXRefTrailer(std::string_view text);
  void OnXRefSection(std::int64_t offset);
  void ReadLinearization();
  const TPDFObjectStream* LoadObjectStream(std::int32_t streamNumber);

  std::unique_ptr<TPDFStructure> pool_;
  TPDFDictionary* trailer_ = nullptr;
  std::string fileText_;
  std::vector<std::unique_ptr<TPDFIndObj>> objects_;
  std::vector<std::int32_t> indexNumbers_;    // ascending object numbers
  std::vector<std::int32_t> indexPositions_;  // their positions in objects_
  std::int32_t highestNumber_ = 0;
  std::unique_ptr<TPDFPageTree> pageTree_;
  std::vector<std::unique_ptr<TPDFFont>> fonts_;
  int fontCounter_ = 0;
  std::unordered_map<std::int32_t, std::unique_ptr<TPDFObjectStream>> objectStreams_;
  std::string version_;
  std::unique_ptr<TSmartPDFCrypt> crypt_;
  std::int32_t encryptObjNumber_ = 0;
  // Objects being parsed: a /Length or object stream that leads back to one reads as missing.
  std::vector<std::int32_t> loading_;
  // Objects whose references LoadObjectTree has followed.
  TODRSortedUniqueIntegerList treeLoaded_;

  std::vector<CollectedEntry> entries_;
  std::vector<std::int64_t> sectionOffsets_;
  TODRSortedUniqueIntegerList seenNumbers_;
  bool linearized_ = false;
  bool passwordNeeded_ = false;
  bool encryptionUnsupported_ = false;
  std::int64_t fileSize_ = 0;
};

}  // namespace orvane::pdf
