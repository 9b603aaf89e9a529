/*
 * Manages the objects of a pool. Make builds each factory object in arena_, records its size and
 * appends it to objects_, while RegisterObject adopts heap objects, whose size stays 0. Free and
 * FreeAll use that size to choose between an arena destructor call and delete, and FreeAll then
 * releases the arena at once. spareSlots_ is a count that Register, ReserveSlots and DeleteObject
 * keep beside objects_. sharedNames_ points into the pool, so Clear must empty it along with the
 * objects.
 */
#include "pdflib/objects/PDFStructure.h"

#include <algorithm>

namespace orvane::pdf {
namespace {

// Names the library itself puts into dictionaries again and again; one object per pool each.
constexpr std::string_view kSharedNameList =
    "[MediaBox][Length][CropBox][Type][Subtype][Name][Pages][Page][Parent][Font][Contents][BaseFont][PDF]"
    "[Text][ImageB][ImageC][ImageI][Resources][ProcSet][ExtGState][Type1][TrueType][WinAnsiEncoding][Filter]"
    "[FlateDecode][Annot][URI][Goto][XYZ][xOND][Ondara]";

// With brackets refused and the text wrapped in them, only a whole entry matches: Page finds
// [Page] and not the start of [Pages].
bool InSharedList(std::string_view text) {
  if (text.find_first_of("[]") != std::string_view::npos) return false;
  std::string bracketed;
  bracketed.reserve(text.size() + 2);
  bracketed += '[';
  bracketed += text;
  bracketed += ']';
  return kSharedNameList.find(bracketed) != std::string_view::npos;
}

}  // namespace

TPDFStructure::TPDFStructure() { Clear(); }

TPDFStructure::~TPDFStructure() { FreeAll(); }

void TPDFStructure::Free(TPDFObject* object) {
  // A nonzero size marks an object made by Make; it goes back to the arena with the same size and
  // alignment it was taken with.
  if (const std::uint32_t size = object->arenaSize_) {
    object->~TPDFObject();
    arena_.deallocate(object, size, alignof(std::max_align_t));
  } else {
    delete object;
  }
}

void TPDFStructure::FreeAll() {
  for (TPDFObject* object : objects_) {
    if (object->arenaSize_)
      object->~TPDFObject();  // the arena's memory goes back in one piece below
    else
      delete object;
  }
  std::vector<TPDFObject*>().swap(objects_);
  arena_.release();
}

void TPDFStructure::Clear() {
  NumberMask = "0.0000";
  NumberDecimals = 4;
  OneEntryPerLine = true;
  FreeAll();
  spareSlots_ = 0;
  sharedNames_.clear();
}

void TPDFStructure::Register(TPDFObject* object) {
  // Keep at least 100 spare slots, topping up to 1000. The slots are a count: the storage
  // itself grows geometrically with use, so that the many small pools of single fetched
  // objects stay small and a very large pool is never copied once per thousand objects.
  if (spareSlots_ < 100) spareSlots_ = 1000;
  objects_.push_back(object);
  // Example: from 0 the first call tops up to 1000 and leaves 999; 900 calls in all leave 100, the
  // next leaves 99, and the one after tops up again.
  --spareSlots_;
}

template <class T, class... Args>
T* TPDFStructure::Make(Args&&... args) {
  static_assert(alignof(T) <= alignof(std::max_align_t));
  void* memory = arena_.allocate(sizeof(T), alignof(std::max_align_t));
  T* object;
  try {
    // If the constructor throws, the raw memory goes back to the arena, since no destructor may
    // run on it.
    object = new (memory) T(this, std::forward<Args>(args)...);
  } catch (...) {
    arena_.deallocate(memory, sizeof(T), alignof(std::max_align_t));
    throw;
  }
  // Set only after construction, for Free to choose arena or delete.
  object->arenaSize_ = sizeof(T);
  try {
    Register(object);
  } catch (...) {
    // If objects_ cannot grow, the object is destroyed instead of staying unregistered.
    Free(object);
    throw;
  }
  return object;
}

TPDFObject* TPDFStructure::RegisterObject(std::unique_ptr<TPDFObject> object) {
  // Refused objects are destroyed by the unique_ptr on return; a duplicate is refused so that no
  // object is freed twice.
  if (!object || object->OwnerPool != this) return nullptr;
  if (auto* stream = PDFCast<TPDFStream>(object.get()))
    if (!stream->GetDictionary() || stream->GetDictionary()->OwnerPool != this) return nullptr;
  if (std::find(objects_.begin(), objects_.end(), object.get()) != objects_.end()) return nullptr;
  TPDFObject* raw = object.get();
  Register(raw);
  // Released only after Register succeeded, so a throwing push_back still leaves the object to the
  // unique_ptr.
  object.release();
  return raw;
}

void TPDFStructure::ReserveSlots(std::int32_t n) {
  if (n > spareSlots_) spareSlots_ = n;
}

TPDFObject* TPDFStructure::GetObject(int index) const {
  if (index < 0 || index >= GetObjectCount()) return nullptr;
  return objects_[static_cast<std::size_t>(index)];
}

TPDFNull* TPDFStructure::NewNull() { return Make<TPDFNull>(); }
TPDFBoolean* TPDFStructure::NewBoolean(bool value) { return Make<TPDFBoolean>(value); }
TPDFNumeric* TPDFStructure::NewNumeric(double value) { return Make<TPDFNumeric>(value); }
TPDFString* TPDFStructure::NewString(std::string bytes, std::uint8_t writeMode) {
  return Make<TPDFString>(std::move(bytes), writeMode);
}
TPDFName* TPDFStructure::NewName(std::string text) { return Make<TPDFName>(std::move(text)); }

TPDFName* TPDFStructure::SharedName(std::string_view text) {
  TPDFName* name = nullptr;
  const bool listed = InSharedList(text);
  if (listed) {
    auto it = sharedNames_.find(std::string(text));
    // The stored name must still carry this text before it is reused. Otherwise the pool is
    // searched, which can turn an existing unshared name into the shared one.
    if (it != sharedNames_.end() && it->second->NameValue == text)
      name = it->second;
    else
      name = FindName(text);
  }
  // Unlisted texts get a new object, still marked shared so that DeleteObject keeps it.
  if (!name) name = NewName(std::string(text));
  name->IsShared = true;
  if (listed) sharedNames_[std::string(text)] = name;
  return name;
}

TPDFArray* TPDFStructure::NewArray() { return Make<TPDFArray>(); }

TPDFArray* TPDFStructure::NewArrayOf(std::initializer_list<TPDFObject*> objects) {
  TPDFArray* array = NewArray();
  for (TPDFObject* object : objects) array->Add(object);
  return array;
}

TPDFArray* TPDFStructure::NewIntegerArray(const std::vector<std::int32_t>& values) {
  TPDFArray* array = NewArray();
  for (std::int32_t value : values) array->Add(NewNumeric(value));
  return array;
}

TPDFDictionary* TPDFStructure::NewDictionary() { return Make<TPDFDictionary>(); }

TPDFIndRef* TPDFStructure::NewIndRef(std::int32_t objNumber, std::int32_t genNumber) {
  return Make<TPDFIndRef>(objNumber, genNumber);
}

TPDFStream* TPDFStructure::NewStream(std::string_view data, bool compress) {
  TPDFStream* stream = Make<TPDFStream>(NewDictionary(), std::string());
  stream->SetData(data, compress);
  return stream;
}

TPDFStream* TPDFStructure::NewStreamFromDict(std::string rawData, TPDFDictionary* dictionary) {
  if (!dictionary || dictionary->OwnerPool != this) dictionary = NewDictionary();
  return Make<TPDFStream>(dictionary, std::move(rawData));
}

TPDFName* TPDFStructure::FindName(std::string_view text) const {
  for (TPDFObject* object : objects_)
    if (auto* name = PDFCast<TPDFName>(object); name && name->NameValue == text) return name;
  return nullptr;
}

bool TPDFStructure::IsHeld(const TPDFObject* object) const {
  for (const TPDFObject* other : objects_) {
    if (other == object) continue;
    if (other->Contains(object)) return true;
    // A stream does not count its dictionary or linked object as contained, but it keeps
    // pointers to them all the same.
    if (auto* stream = PDFCast<TPDFStream>(other))
      if (stream->GetDictionary() == object || stream->LinkedObject == object) return true;
  }
  return false;
}

bool TPDFStructure::DeleteObject(TPDFObject* object) {
  if (!object) return false;
  // Searched from the end, where recent objects lie; std::next(it).base() gives erase the matching
  // forward iterator.
  auto it = std::find(objects_.rbegin(), objects_.rend(), object);
  if (it == objects_.rend()) return false;
  if (auto* name = PDFCast<TPDFName>(object); name && name->IsShared) return false;
  if (IsHeld(object)) return false;
  objects_.erase(std::next(it).base());
  ++spareSlots_;
  Free(object);
  return true;
}

}  // namespace orvane::pdf
