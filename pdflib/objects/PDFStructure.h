#pragma once
// The object pool: creates, registers, hands out and frees PDF objects, parses PDF object text
// into them, and carries the settings of the writer.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdflib/objects/PDFObject.h"

namespace orvane::pdf {

class TPDFStructure {
 public:
  // Called by TPDFIndRef::Resolve; the handler stores the named object, or nullptr, in result.
  using ResolveRefHandler =
      std::function<void(TPDFIndRef* ref, std::int32_t objNumber, std::int32_t genNumber, TPDFObject*& result)>;
  // Registers object as a new indirect object of the document and answers its numbers.
  using AddIndirectHandler = std::function<void(TPDFObject* object, std::int32_t& objNumber, std::int32_t& genNumber)>;

  // Deepest nesting of arrays and dictionaries the parser reads; a deeper container reads as
  // no object, like other damaged input.
  static constexpr int kMaxNesting = 256;

  TPDFStructure();
  // Frees every object of the pool.
  ~TPDFStructure();
  TPDFStructure(const TPDFStructure&) = delete;
  TPDFStructure& operator=(const TPDFStructure&) = delete;

  // Frees every object and resets the writer settings (4 decimals, one entry per line).
  // Every pointer to an object of this pool is invalid afterwards.
  void Clear();
  // Takes ownership of object, made by a kind's constructor for this pool, and answers it;
  // an object made for another pool is destroyed and nullptr answered.
  TPDFObject* RegisterObject(std::unique_ptr<TPDFObject> object);
  // Makes at least n spare slots available for registration.
  void ReserveSlots(std::int32_t n);
  std::int32_t GetSpareSlots() const { return spareSlots_; }
  // Objects of the pool in creation order; GetObject answers nullptr outside 0..count-1.
  int GetObjectCount() const { return static_cast<int>(objects_.size()); }
  TPDFObject* GetObject(int index) const;

  // Factories: each makes an object of this pool and answers it; the pool owns it.
  TPDFNull* NewNull();
  TPDFBoolean* NewBoolean(bool value);
  TPDFNumeric* NewNumeric(double value);
  TPDFString* NewString(std::string bytes, std::uint8_t writeMode);
  TPDFName* NewName(std::string text);
  // A name marked shared. Names of the library's common list ("Type", "Length", ...) are made
  // once per pool and the same object answered every time; other texts give new objects.
  TPDFName* SharedName(std::string_view text);
  TPDFArray* NewArray();
  TPDFArray* NewArrayOf(std::initializer_list<TPDFObject*> objects);
  TPDFArray* NewIntegerArray(const std::vector<std::int32_t>& values);
  TPDFDictionary* NewDictionary();
  TPDFIndRef* NewIndRef(std::int32_t objNumber, std::int32_t genNumber);
  // A stream with a new dictionary, filled by TPDFStream::SetData(data, compress).
  TPDFStream* NewStream(std::string_view data, bool compress);
  // A stream holding dictionary (a new empty one when it is nullptr or of another pool) and
  // rawData unchanged; /Length is not touched.
  TPDFStream* NewStreamFromDict(std::string rawData, TPDFDictionary* dictionary);

  // The first name of the pool whose text equals text (exact), or nullptr.
  TPDFName* FindName(std::string_view text) const;
  // Frees object and removes it from the pool, unless it is a shared name or another object
  // of the pool still holds it (as key, value, element, stream dictionary or linked object).
  // Answers true when the object was freed. Unknown objects are ignored.
  bool DeleteObject(TPDFObject* object);

  // Parses the first object of text into new objects of this pool and answers it; used
  // receives the characters consumed (leading white space and comments included). Answers a
  // new null object when nothing could be read. Never throws.
  TPDFObject* ParseObject(std::string_view text, std::size_t& used);
  // ParseObject without the count.
  TPDFObject* StrToObject(std::string_view text);
  // The bytes of a literal string token of a content stream, parentheses included.
  static std::string DecodeLiteralString(std::string_view token);
  // The bytes of a hexadecimal string token, angle brackets included (see HexStringToBytes).
  static std::string DecodeHexString(std::string_view token);

  ResolveRefHandler OnResolveRef;
  AddIndirectHandler OnAddIndirect;
  bool OneEntryPerLine = true;          // dictionaries written one entry per line
  std::string NumberMask = "0.0000";    // the mask that goes with NumberDecimals
  std::int32_t NumberDecimals = 4;      // decimals of written numbers

 private:
  friend class TPDFObject;
  template <class T, class... Args>
  T* Make(Args&&... args);
  void Register(TPDFObject* object);
  bool IsHeld(const TPDFObject* object) const;
  void Free(TPDFObject* object);
  void FreeAll();

  // Objects made by the factories live in this arena: most pools are filled by the parser and
  // freed all at once, which the arena does without a call per object.
  std::pmr::unsynchronized_pool_resource arena_;
  std::vector<TPDFObject*> objects_;  // owned
  std::int32_t spareSlots_ = 0;
  // Names of the common list already handed out, by text.
  std::unordered_map<std::string, TPDFName*> sharedNames_;
};

// The bytes of a hexadecimal string token of a content stream: empty unless the token starts
// with '<' and ends with '>'; of the characters between only letters and digits count, '0' is
// appended to an odd count, and a pair that is no hexadecimal number gives the byte 0.
std::string HexStringToBytes(std::string_view token);

// The text of a name written raw (without its '/'): each "#" and two hexadecimal digits become
// the byte they give, as the parser reads dictionary keys.
std::string DecodeNameText(std::string_view raw);

}  // namespace orvane::pdf
