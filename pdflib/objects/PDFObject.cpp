/*
 * Writes each kind of PDF object as PDF text and keeps arrays, dictionaries and streams consistent
 * as they are edited. Every Write appends to one shared output string and passes a depth down
 * through WriteChild, which writes null past kMaxDepth, so a hand-built cycle still ends. Shift
 * walks the same children through ShiftChild, which stops at that depth. Dictionaries of
 * kIndexFrom pairs or more find keys through a hash index that removals drop and a renamed key
 * rebuilds. Streams keep /Length equal to RawData's size, and references resolve only through the
 * pool's OnResolveRef handler.
 */
#include "pdflib/objects/PDFObject.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "pdflib/filters/Flate.h"
#include "pdflib/base/NumberText.h"
#include "pdflib/objects/PDFStructure.h"
#include "pdflib/encoding/PDFTextString.h"

namespace orvane::pdf {

// ---- base ----

std::string TPDFObject::SaveToString() const {
  std::string out;
  Write(out, 0);
  return out;
}

// DeleteObject may free this object, so nothing may touch it after this call.
void TPDFObject::Release() { OwnerPool->DeleteObject(this); }

bool TPDFObject::Contains(const TPDFObject*) const { return false; }

void TPDFObject::SetIndirect(std::int32_t objNumber, std::int32_t genNumber) {
  ObjNumber = objNumber;
  GenNumber = genNumber;
  Indirect = true;
}

// A null child appends nothing, not "null": an array holding only nullptr writes "[  ]".
void TPDFObject::WriteChild(const TPDFObject* child, std::string& out, int depth) {
  if (!child) return;
  if (depth > kMaxDepth)
    out += "null";
  else
    child->Write(out, depth);
}

// Children deeper than the cap are left unshifted, so references nested that deep keep their old
// numbers.
void TPDFObject::ShiftChild(TPDFObject* child, std::int32_t delta, int depth) {
  if (child && depth <= kMaxDepth) child->Shift(delta, depth);
}

// ---- scalars ----

void TPDFNull::Write(std::string& out, int) const { out += "null"; }

void TPDFBoolean::Write(std::string& out, int) const { out += BoolValue ? "true" : "false"; }

std::int64_t TPDFNumeric::GetIntValue() const {
  // Converting a double outside the 64-bit range is undefined; saturate instead.
  if (std::isnan(Number)) return 0;
  // nearbyint rounds in the current floating-point mode; under the default mode ties go to even,
  // so 2.5 gives 2 and 3.5 gives 4.
  double rounded = std::nearbyint(Number);
  // 9223372036854775808.0 is 2^63, the first double above the int64 maximum. The maximum itself
  // has no exact double, so the test is >=. -2^63 is exact and equal to the minimum, so only
  // values below it saturate.
  if (rounded >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  if (rounded < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(rounded);
}

// The text depends on the pool's NumberDecimals, so the same value may write differently in two
// pools.
void TPDFNumeric::Write(std::string& out, int) const { out += PDFFloatToStr(OwnerPool->NumberDecimals, Number); }

WideString TPDFString::GetText() const { return DecodePDFTextString(Bytes); }

void TPDFString::Write(std::string& out, int) const {
  static const char kHexDigits[] = "0123456789ABCDEF";
  if (WriteMode == kLiteral) {
    // A first pass counts the bytes that need a backslash so the output grows only once: a(b has
    // one, giving the 6 bytes (a\(b).
    std::size_t extra = 0;
    for (char c : Bytes) {
      switch (c) {
        // These cases must match the escape switch below; a mismatch would only misjudge the
        // reservation, never the text.
        case 8: case 9: case 10: case 12: case 13: case '(': case ')': case '\\':
          ++extra;
          break;
        default:
          break;
      }
    }
    out.reserve(out.size() + Bytes.size() + extra + 2);
    out += '(';
    for (char c : Bytes) {
      char escaped = 0;
      switch (c) {
        case 8: escaped = 'b'; break;
        case 9: escaped = 't'; break;
        case 10: escaped = 'n'; break;
        case 12: escaped = 'f'; break;
        case 13: escaped = 'r'; break;
        // Parentheses are escaped even when balanced, so the count never depends on nesting; bytes
        // 0 and 128..255 pass through unchanged.
        case '(': case ')': case '\\': escaped = c; break;
        default: break;
      }
      if (escaped) {
        out += '\\';
        out += escaped;
      } else {
        out += c;
      }
    }
    out += ')';
  } else if (WriteMode == kHex) {
    out.reserve(out.size() + Bytes.size() * 2 + 2);
    out += '<';
    for (char c : Bytes) {
      auto b = static_cast<unsigned char>(c);
      // High nibble first, uppercase: byte 0xA5 writes A5.
      out += kHexDigits[b >> 4];
      out += kHexDigits[b & 15];
    }
    out += '>';
  }
}

void TPDFName::Write(std::string& out, int) const {
  static const char kHexDigits[] = "0123456789ABCDEF";
  out += '/';
  for (char c : NameValue) {
    auto b = static_cast<unsigned char>(c);
    // Bytes outside 33..126, '#' and the delimiters become #xx: "A/B" writes /A#2FB and a space
    // writes #20. An empty name writes a lone "/".
    bool escape = b <= 32 || b >= 127;
    switch (b) {
      case '#': case '%': case '(': case ')': case '/': case '<': case '>': case '[': case ']': case '{': case '}':
        escape = true;
        break;
      default:
        break;
    }
    if (escape) {
      out += '#';
      out += kHexDigits[b >> 4];
      out += kHexDigits[b & 15];
    } else {
      out += c;
    }
  }
}

// ---- array ----

bool TPDFArray::Accepts(const TPDFObject* object) const {
  // nullptr is accepted and writes nothing. Refusing the array itself stops only direct
  // self-nesting; deeper cycles end at the depth cap.
  return !object || (object != this && object->OwnerPool == OwnerPool);
}

TPDFObject* TPDFArray::GetItem(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return elements_[static_cast<std::size_t>(index)];
}

void TPDFArray::Add(TPDFObject* object) {
  if (!Accepts(object)) return;
  // spareSlots_ only tracks what Reserve promised; Add uses one and Delete gives one back. It is
  // separate from the vector's capacity.
  if (spareSlots_ > 0) --spareSlots_;
  elements_.push_back(object);
}

void TPDFArray::Reserve(std::int32_t n) {
  // Reserve is not additive: with 5 spare, Reserve(3) does nothing and Reserve(8) sets 8, not 13.
  if (n <= spareSlots_) return;
  spareSlots_ = n;
  // The count may come from outside data: reserve storage only up to a modest size; the
  // vector's own geometric growth takes over beyond it.
  constexpr std::size_t kMaxStorageHint = 4096;
  // Reserve(100000) on an empty array reserves 4096 slots, yet GetSpareSlots answers 100000.
  elements_.reserve(elements_.size() + std::min<std::size_t>(static_cast<std::size_t>(n), kMaxStorageHint));
}

void TPDFArray::Delete(int index) {
  if (index < 0 || index >= GetCount()) return;
  // Later elements move down one, so their indices change.
  elements_.erase(elements_.begin() + index);
  ++spareSlots_;
}

void TPDFArray::SetItem(int index, TPDFObject* object) {
  if (index < 0 || index >= GetCount() || !Accepts(object)) return;
  elements_[static_cast<std::size_t>(index)] = object;
}

int TPDFArray::IndexOfEqual(const TPDFObject* object) const {
  if (!object) return -1;
  // Elements match by written text, not identity. Every element is written again on each call.
  const std::string wanted = object->SaveToString();
  for (int i = 0; i < GetCount(); ++i) {
    const TPDFObject* e = elements_[static_cast<std::size_t>(i)];
    // A nullptr element writes no text, so it matches only an object whose text is empty.
    if (e ? e->SaveToString() == wanted : wanted.empty()) return i;
  }
  return -1;
}

bool TPDFArray::AllNumeric() const {
  for (const TPDFObject* e : elements_)
    if (!e || e->KindChar != kNumeric) return false;
  return true;
}

bool TPDFArray::Contains(const TPDFObject* object) const {
  for (const TPDFObject* e : elements_)
    if (e == object) return true;
  return false;
}

void TPDFArray::Write(std::string& out, int depth) const {
  const std::size_t start = out.size();
  std::size_t lastBreak = start;
  out += "[ ";
  for (const TPDFObject* e : elements_) {
    WriteChild(e, out, depth + 1);
    if (out.back() != '\n') out += ' ';
    if (out.size() - lastBreak > 80) {
      out += '\n';
      lastBreak = out.size();
    }
  }
  out += ']';
}

void TPDFArray::Shift(std::int32_t delta, int depth) {
  for (TPDFObject* e : elements_) ShiftChild(e, delta, depth + 1);
}

// ---- dictionary ----

void TPDFDictionary::RebuildIndex() const {
  index_.clear();
  // emplace keeps the first position for repeated key text, the same pair the linear scan finds.
  for (std::size_t i = 0; i < pairs_.size(); ++i) index_.emplace(pairs_[i].first->NameValue, static_cast<int>(i));
  indexValid_ = true;
}

std::pair<TPDFName*, TPDFObject*> TPDFDictionary::GetPair(int index) const {
  if (index < 0 || index >= GetCount()) return {nullptr, nullptr};
  return pairs_[static_cast<std::size_t>(index)];
}

int TPDFDictionary::IndexOfKey(std::string_view text) const {
  // Below kIndexFrom pairs a linear scan is used. The index is built on the first look-up that
  // needs it.
  if (pairs_.size() < kIndexFrom) {
    for (std::size_t i = 0; i < pairs_.size(); ++i)
      if (pairs_[i].first->NameValue == text) return static_cast<int>(i);
    return -1;
  }
  if (!indexValid_) RebuildIndex();
  auto it = index_.find(std::string(text));
  if (it == index_.end()) return -1;
  // Index entries hold the text a key had when it was indexed; checking the pair catches a later
  // SetValue on the key name.
  if (pairs_[static_cast<std::size_t>(it->second)].first->NameValue != text) {
    // A key was renamed behind the dictionary's back; look again the slow way.
    RebuildIndex();
    it = index_.find(std::string(text));
    return it == index_.end() ? -1 : it->second;
  }
  return it->second;
}

TPDFObject* TPDFDictionary::GetValue(std::string_view text, bool resolve) const {
  int i = IndexOfKey(text);
  if (i < 0) return nullptr;
  TPDFObject* value = pairs_[static_cast<std::size_t>(i)].second;
  // Only one level is resolved: a reference that resolves to another reference is returned as it
  // is, and Resolve may give nullptr.
  if (resolve)
    if (auto* ref = PDFCast<TPDFIndRef>(value)) return ref->Resolve();
  return value;
}

std::int64_t TPDFDictionary::GetInteger(std::string_view text, std::int64_t def) const {
  auto* number = PDFCast<TPDFNumeric>(GetValue(text, true));
  return number ? number->GetIntValue() : def;
}

std::string TPDFDictionary::GetTypeName() const {
  // A /Type given as a reference is not followed, so it yields the empty string.
  auto* name = PDFCast<TPDFName>(GetValue("Type", false));
  return name ? name->NameValue : std::string();
}

void TPDFDictionary::SetValue(std::string_view text, TPDFObject* object) {
  if (object == this) return;
  // The key comes from SharedName, so equal key texts can share one name object across
  // dictionaries.
  PutPair(OwnerPool->SharedName(text), object);
}

void TPDFDictionary::PutPair(TPDFName* key, TPDFObject* value) {
  if (!key || value == this || key->OwnerPool != OwnerPool || (value && value->OwnerPool != OwnerPool)) return;
  int i = IndexOfKey(key->NameValue);
  if (i >= 0) {
    // The key object is replaced too, but its position and text stay the same, so any index entry
    // stays valid.
    pairs_[static_cast<std::size_t>(i)] = {key, value};
    return;
  }
  pairs_.emplace_back(key, value);
  // The index is extended only when already built; otherwise the next look-up of a large
  // dictionary builds it from scratch.
  if (indexValid_) index_.emplace(key->NameValue, static_cast<int>(pairs_.size() - 1));
}

void TPDFDictionary::RemoveKey(std::string_view text) {
  int i = IndexOfKey(text);
  if (i < 0) return;
  // Erasing moves every later pair, so the index is dropped rather than renumbered.
  pairs_.erase(pairs_.begin() + i);
  indexValid_ = false;
  index_.clear();
}

void TPDFDictionary::CopyFrom(const TPDFDictionary* source) {
  if (!source || source == this) return;
  if (source->OwnerPool != OwnerPool) {
    // A source of another pool is copied through its text into this pool; when that gives no
    // dictionary, this one is left unchanged.
    auto* copy = PDFCast<TPDFDictionary>(OwnerPool->StrToObject(source->SaveToString()));
    if (!copy) return;
    source = copy;
  }
  pairs_.clear();
  index_.clear();
  indexValid_ = false;
  for (const auto& pair : source->pairs_)
    if (pair.second != this) pairs_.push_back(pair);
}

bool TPDFDictionary::Contains(const TPDFObject* object) const {
  for (const auto& pair : pairs_)
    if (pair.first == object || pair.second == object) return true;
  return false;
}

void TPDFDictionary::Write(std::string& out, int depth) const {
  // One pair writes on one line, << /K v >>; an empty dictionary writes << >> unless
  // OneEntryPerLine is set.
  const bool manyLines = pairs_.size() > 1 || OwnerPool->OneEntryPerLine;
  out += "<<";
  out += manyLines ? '\n' : ' ';
  for (const auto& pair : pairs_) {
    WriteChild(pair.first, out, depth + 1);
    out += ' ';
    WriteChild(pair.second, out, depth + 1);
    if (manyLines && out.back() != '\n') out += '\n';
  }
  if (pairs_.size() == 1 && !OwnerPool->OneEntryPerLine) out += ' ';
  // The trailing newline lets an array skip its separator and puts "stream" on a line of its own.
  out += ">>\n";
}

void TPDFDictionary::Shift(std::int32_t delta, int depth) {
  // Only values are shifted, since keys are names and hold no object numbers.
  for (const auto& pair : pairs_) ShiftChild(pair.second, delta, depth + 1);
}

// ---- stream ----

void TPDFStream::SetDictionary(TPDFDictionary* dictionary) {
  // Refusing nullptr keeps GetDictionary from ever answering nullptr.
  if (!dictionary || dictionary == dict_ || dictionary->OwnerPool != OwnerPool) return;
  TPDFDictionary* old = dict_;
  dict_ = dictionary;
  OwnerPool->DeleteObject(old);
}

void TPDFStream::SetRawData(std::string data) {
  RawData = std::move(data);
  const auto length = static_cast<double>(RawData.size());
  // An existing numeric /Length is changed in place, so every holder of that number object sees
  // the new value. A /Length of any other kind, such as a reference, is replaced by a new number.
  if (auto* number = PDFCast<TPDFNumeric>(dict_->GetValue("Length", false)))
    number->SetValue(length);
  else
    dict_->SetValue("Length", OwnerPool->NewNumeric(length));
}

void TPDFStream::SetData(std::string_view data, bool compress) {
  // The filter keys are cleared after the new data is stored, then /FlateDecode is set back only
  // for compressed data.
  SetRawData(compress ? DeflateString(data) : std::string(data));
  dict_->RemoveKey("Filter");
  dict_->RemoveKey("DecodeParms");
  dict_->RemoveKey("DP");
  if (compress) dict_->SetValue("Filter", OwnerPool->NewName("FlateDecode"));
}

void TPDFStream::Release() {
  // The pool may free this object: keep what is needed afterwards in locals.
  TPDFStructure* pool = OwnerPool;
  TPDFDictionary* dictionary = dict_;
  // The dictionary is offered for deletion only when the pool's call for the stream answered true.
  if (pool->DeleteObject(this)) pool->DeleteObject(dictionary);
}

bool TPDFStream::Contains(const TPDFObject* object) const { return dict_->Contains(object); }

void TPDFStream::Write(std::string& out, int depth) const {
  WriteChild(dict_, out, depth + 1);
  // 20 spare bytes cover "stream\n" (7) and "\nendstream" (10). /Length counts RawData alone.
  out.reserve(out.size() + RawData.size() + 20);
  out += "stream\n";
  out += RawData;
  out += "\nendstream";
}

void TPDFStream::Shift(std::int32_t delta, int depth) { ShiftChild(dict_, delta, depth + 1); }

// ---- reference ----

TPDFObject* TPDFIndRef::Resolve() {
  TPDFObject* result = nullptr;
  // result starts as nullptr, so a handler that leaves it untouched, or no handler, gives nullptr.
  if (OwnerPool->OnResolveRef) OwnerPool->OnResolveRef(this, RefObjNumber, RefGenNumber, result);
  return result;
}

void TPDFIndRef::Write(std::string& out, int) const {
  // 16 bytes hold any int32; the longest, -2147483648, needs 11.
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, RefObjNumber);
  out.append(buf, r.ptr);
  out += ' ';
  r = std::to_chars(buf, buf + sizeof buf, RefGenNumber);
  out.append(buf, r.ptr);
  out += " R";
}

void TPDFIndRef::Shift(std::int32_t delta, int) {
  // Object numbers wrap like the 32-bit field they are.
  RefObjNumber = static_cast<std::int32_t>(static_cast<std::uint32_t>(RefObjNumber) + static_cast<std::uint32_t>(delta));
}

std::int64_t IntegerOr(const TPDFObject* object, std::int64_t def) {
  // Unlike GetInteger, nothing is resolved: a reference gives def.
  const auto* number = PDFCast<TPDFNumeric>(object);
  return number ? number->GetIntValue() : def;
}

}  // namespace orvane::pdf
