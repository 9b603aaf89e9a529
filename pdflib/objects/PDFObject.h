#pragma once
// The PDF object model: null, boolean, number, string, name, array, dictionary, stream and
// indirect reference. Every object belongs to exactly one pool (TPDFStructure), which creates,
// registers and frees it; users never delete an object. Containers hold plain pointers to
// objects of their own pool and own none of them.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pdflib/filters/FilterLimits.h"
#include "pdflib/base/TextRoutines.h"

namespace orvane::pdf {

class TPDFStructure;
class TPDFName;
class TPDFDictionary;

class TPDFObject {
 public:
  // Kind letters.
  static constexpr char kNull = '0';
  static constexpr char kBoolean = 'B';
  static constexpr char kNumeric = 'n';
  static constexpr char kString = 's';
  static constexpr char kName = 'N';
  static constexpr char kArray = 'A';
  static constexpr char kDictionary = 'D';
  static constexpr char kStream = 'S';
  static constexpr char kIndRef = 'I';

  virtual ~TPDFObject() = default;
  TPDFObject(const TPDFObject&) = delete;
  TPDFObject& operator=(const TPDFObject&) = delete;

  // The object as PDF text. Returns a new string; never throws for damaged structures
  // (nesting beyond a fixed depth, such as a cycle built by hand, is written as null).
  std::string SaveToString() const;
  // Appends the object's PDF text to out (the same text as SaveToString).
  void AppendTo(std::string& out) const { Write(out, 0); }

  // Removes the object from its pool when nothing in the pool holds it (see
  // TPDFStructure::DeleteObject); the object may be freed by this call.
  virtual void Release();
  // Adds delta to every object number this object refers to (references, and the children of
  // containers); the object's own ObjNumber is unchanged.
  void ShiftObjNumbers(std::int32_t delta) { Shift(delta, 0); }
  // True when object is a direct child (a key or value, an element, or for a stream a key or
  // value of its dictionary).
  virtual bool Contains(const TPDFObject* object) const;

  // Marks the object as indirect object (objNumber, genNumber) of a file.
  void SetIndirect(std::int32_t objNumber, std::int32_t genNumber);

  TPDFStructure* const OwnerPool;  // the pool that owns this object
  bool Indirect = false;
  std::int32_t ObjNumber = 0;
  std::int32_t GenNumber = 0;
  const char KindChar;

 protected:
  TPDFObject(TPDFStructure* owner, char kind) : OwnerPool(owner), KindChar(kind) {}

  // Deepest nesting written or shifted; deeper children count as null.
  static constexpr int kMaxDepth = 1024;
  virtual void Write(std::string& out, int depth) const = 0;
  virtual void Shift(std::int32_t, int) {}
  static void WriteChild(const TPDFObject* child, std::string& out, int depth);
  static void ShiftChild(TPDFObject* child, std::int32_t delta, int depth);

 private:
  friend class TPDFStructure;
  std::uint32_t arenaSize_ = 0;  // bytes taken from the pool's arena; 0 for objects made by new
};

// Casts object to kind T when its kind letter matches; nullptr otherwise (or for nullptr).
template <class T>
T* PDFCast(TPDFObject* object) {
  return object && object->KindChar == T::kKind ? static_cast<T*>(object) : nullptr;
}
template <class T>
const T* PDFCast(const TPDFObject* object) {
  return object && object->KindChar == T::kKind ? static_cast<const T*>(object) : nullptr;
}
// The same cast for a shared handle: the result shares the handle's ownership.
template <class T>
std::shared_ptr<T> PDFCast(const std::shared_ptr<TPDFObject>& object) {
  if (!object || object->KindChar != T::kKind) return nullptr;
  return std::shared_ptr<T>(object, static_cast<T*>(object.get()));
}

// The integer value of object when it is a number (see TPDFNumeric::GetIntValue), else def.
std::int64_t IntegerOr(const TPDFObject* object, std::int64_t def);

class TPDFNull : public TPDFObject {
 public:
  static constexpr char kKind = kNull;
  explicit TPDFNull(TPDFStructure* owner) : TPDFObject(owner, kKind) {}

 protected:
  void Write(std::string& out, int depth) const override;
};

class TPDFBoolean : public TPDFObject {
 public:
  static constexpr char kKind = kBoolean;
  TPDFBoolean(TPDFStructure* owner, bool value) : TPDFObject(owner, kKind), BoolValue(value) {}
  bool GetValue() const { return BoolValue; }
  void SetValue(bool value) { BoolValue = value; }
  bool BoolValue;

 protected:
  void Write(std::string& out, int depth) const override;
};

class TPDFNumeric : public TPDFObject {
 public:
  static constexpr char kKind = kNumeric;
  TPDFNumeric(TPDFStructure* owner, double value) : TPDFObject(owner, kKind), Number(value) {}
  double GetValue() const { return Number; }
  // The value rounded to the nearest integer, ties to even; values beyond the 64-bit range
  // answer its nearest end, NaN answers 0.
  std::int64_t GetIntValue() const;
  void SetValue(double value) { Number = value; }
  double Number;

 protected:
  void Write(std::string& out, int depth) const override;
};

class TPDFString : public TPDFObject {
 public:
  static constexpr char kKind = kString;
  static constexpr std::uint8_t kLiteral = 0;  // written in parentheses
  static constexpr std::uint8_t kHex = 1;      // written in angle brackets
  TPDFString(TPDFStructure* owner, std::string bytes, std::uint8_t writeMode)
      : TPDFObject(owner, kKind), Bytes(std::move(bytes)), WriteMode(writeMode) {}
  const std::string& GetValue() const { return Bytes; }
  void SetValue(std::string bytes) { Bytes = std::move(bytes); }
  // The bytes read as a PDF text string (UTF-16BE after FE FF, else PDFDocEncoding).
  WideString GetText() const;
  std::string Bytes;  // the decoded bytes
  std::uint8_t WriteMode;

 protected:
  void Write(std::string& out, int depth) const override;
};

class TPDFName : public TPDFObject {
 public:
  static constexpr char kKind = kName;
  TPDFName(TPDFStructure* owner, std::string text) : TPDFObject(owner, kKind), NameValue(std::move(text)) {}
  // Changes the text. A name that is a key of a dictionary must not be renamed this way (the
  // dictionary's look-up would miss it); use PutPair with a new key instead.
  void SetValue(std::string text) { NameValue = std::move(text); }
  std::string NameValue;  // without '/', escapes decoded
  bool IsShared = false;  // handed out by TPDFStructure::SharedName; never deleted

 protected:
  void Write(std::string& out, int depth) const override;
};

class TPDFArray : public TPDFObject {
 public:
  static constexpr char kKind = kArray;
  explicit TPDFArray(TPDFStructure* owner) : TPDFObject(owner, kKind) {}

  // Number of elements in use.
  int GetCount() const { return static_cast<int>(elements_.size()); }
  // The element at index; nullptr outside 0..count-1.
  TPDFObject* GetItem(int index) const;
  // Appends object (nullptr allowed). Objects of another pool and the array itself are refused.
  void Add(TPDFObject* object);
  // Makes at least n spare slots available for Add.
  void Reserve(std::int32_t n);
  std::int32_t GetSpareSlots() const { return spareSlots_; }
  // Takes the element at index out (it stays in the pool); ignored outside 0..count-1.
  void Delete(int index);
  // Puts object in place of the element at index (the old one stays in the pool); ignored
  // outside 0..count-1 and for objects Add refuses.
  void SetItem(int index, TPDFObject* object);
  // Index of the first element whose text equals object's text; -1 when none.
  int IndexOfEqual(const TPDFObject* object) const;
  // True when every element is a number (true for an empty array).
  bool AllNumeric() const;
  bool Contains(const TPDFObject* object) const override;

 protected:
  void Write(std::string& out, int depth) const override;
  void Shift(std::int32_t delta, int depth) override;

 private:
  bool Accepts(const TPDFObject* object) const;
  std::vector<TPDFObject*> elements_;
  std::int32_t spareSlots_ = 0;
};

class TPDFDictionary : public TPDFObject {
 public:
  static constexpr char kKind = kDictionary;
  explicit TPDFDictionary(TPDFStructure* owner) : TPDFObject(owner, kKind) {}

  // Number of pairs.
  int GetCount() const { return static_cast<int>(pairs_.size()); }
  // The pair at index; {nullptr, nullptr} outside 0..count-1.
  std::pair<TPDFName*, TPDFObject*> GetPair(int index) const;
  // Index of the pair whose key text equals text (exact); -1 when none.
  int IndexOfKey(std::string_view text) const;
  // The value of key text, nullptr when absent; with resolve, a reference is resolved through
  // the pool's OnResolveRef (the result may belong to the resolver's pool).
  TPDFObject* GetValue(std::string_view text, bool resolve) const;
  // The value (resolved through one reference) as an integer when it is a number, else def.
  std::int64_t GetInteger(std::string_view text, std::int64_t def) const;
  // The text of the /Type value when it is a name (not resolved); empty otherwise.
  std::string GetTypeName() const;
  // Stores object under the shared name text. Ignored for the dictionary itself.
  void SetValue(std::string_view text, TPDFObject* object);
  // Replaces key and value of the pair with the same key text in its place, else appends.
  // Replaced objects stay in the pool. Ignored for a null key, for the dictionary itself as
  // value and for objects of another pool.
  void PutPair(TPDFName* key, TPDFObject* value);
  // Removes the pair, keeping the order of the others; its objects stay in the pool.
  void RemoveKey(std::string_view text);
  void DeleteKey(std::string_view text) { RemoveKey(text); }
  // This dictionary's pairs become those of source: the same objects when source is of this
  // pool (a pair whose value is this dictionary is left out), else copies made through text.
  void CopyFrom(const TPDFDictionary* source);
  bool Contains(const TPDFObject* object) const override;

 protected:
  void Write(std::string& out, int depth) const override;
  void Shift(std::int32_t delta, int depth) override;

 private:
  // Large dictionaries keep an index from key text to pair, rebuilt after removals.
  static constexpr std::size_t kIndexFrom = 16;
  void RebuildIndex() const;
  std::vector<std::pair<TPDFName*, TPDFObject*>> pairs_;
  mutable std::unordered_map<std::string, int> index_;
  mutable bool indexValid_ = false;
};

class TPDFStream : public TPDFObject {
 public:
  static constexpr char kKind = kStream;
  // dictionary must belong to owner.
  TPDFStream(TPDFStructure* owner, TPDFDictionary* dictionary, std::string rawData)
      : TPDFObject(owner, kKind), RawData(std::move(rawData)), dict_(dictionary) {}

  // The stream's dictionary, an object of the same pool (never nullptr).
  TPDFDictionary* GetDictionary() const { return dict_; }
  // Stores dictionary (of this pool; others and nullptr are refused) and deletes the old one
  // unless another pooled object holds it.
  void SetDictionary(TPDFDictionary* dictionary);
  // RawData decoded through the /Filter chain. No step may produce more than maxOutput bytes;
  // a step that would, and any damaged data, give the empty result. Returns a new string.
  std::string Decode(std::size_t maxOutput = kDefaultMaxDecodedSize) const;
  // Stores data as RawData and sets /Length to its length.
  void SetRawData(std::string data);
  // Stores data, Flate-compressed with /Filter /FlateDecode when compress is set, else with no
  // /Filter. Old /DecodeParms and /DP are removed, as they belonged to the old encoding.
  void SetData(std::string_view data, bool compress);
  void Release() override;
  bool Contains(const TPDFObject* object) const override;

  std::string RawData;                  // as stored in the file (decrypted when encrypted)
  TPDFObject* LinkedObject = nullptr;   // attached by the document layer; not owned

 protected:
  void Write(std::string& out, int depth) const override;
  void Shift(std::int32_t delta, int depth) override;

 private:
  TPDFDictionary* dict_;
};

class TPDFIndRef : public TPDFObject {
 public:
  static constexpr char kKind = kIndRef;
  TPDFIndRef(TPDFStructure* owner, std::int32_t objNumber, std::int32_t genNumber)
      : TPDFObject(owner, kKind), RefGenNumber(genNumber), RefObjNumber(objNumber) {}
  // The object the reference names, through the pool's OnResolveRef; nullptr without a
  // handler. Whatever the handler throws passes to the caller.
  TPDFObject* Resolve();
  std::int32_t RefGenNumber;
  std::int32_t RefObjNumber;

 protected:
  void Write(std::string& out, int depth) const override;
  void Shift(std::int32_t delta, int depth) override;
};

}  // namespace orvane::pdf
