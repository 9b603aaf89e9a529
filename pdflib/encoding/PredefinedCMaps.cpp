/*
 * Loads compact binary CMaps from embedded resources and uses them to split CID-font strings into
 * codes and to turn codes into Unicode. A map is a list of sections; each section holds codes of
 * one byte length, stored as running deltas, with fixed-width big-endian values. Three maps are
 * shared by all callers, each loaded on its first request under a common lock and kept afterwards.
 * Identity CMaps need no map: two bytes make one code.
 */
#include "pdflib/encoding/PredefinedCMaps.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "pdflib/base/ByteStream.h"
#include "pdflib/data/EmbeddedResources.h"
#include "pdflib/base/FirstUseLock.h"

namespace orvane::pdf {
namespace {

bool ReadExact(ByteStream& stream, void* buffer, std::size_t count) {
  return stream.Read(buffer, count) == count;
}

bool ReadUInt32(ByteStream& stream, std::uint32_t& value) {
  std::uint8_t b[4];
  if (!ReadExact(stream, b, 4)) return false;
  // Header numbers are little-endian, unlike the big-endian values inside sections; the top byte
  // is cast first so shifting it by 24 stays unsigned.
  value = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
  return true;
}

std::int64_t Remaining(ByteStream& stream) {
  return stream.GetSize() - stream.GetPosition();
}

// The three maps shared by every document, made on first use under the one lock.
enum SharedMap { kJapan1Unicode, k90mspRKSJ, k90msRKSJ };

const TOndaraCMap& SharedCMap(SharedMap which) {
  static std::array<std::unique_ptr<TOndaraCMap>, 3> maps;
  static constexpr int kNumbers[3] = {kResourceJapan1Unicode, kResource90mspRKSJ, kResource90msRKSJ};
  // The lock is taken on every call, not only the first, so no caller sees a map another thread is
  // still loading.
  std::lock_guard<std::mutex> guard(FirstUseLock());
  auto& map = maps[which];
  // An empty resource still gives a map, one with no sections, so later lookups simply find
  // nothing.
  if (!map) map = LoadResourceCMap(kNumbers[which]);
  return *map;
}

bool IsIdentity(std::string_view name) { return name == "Identity-H" || name == "Identity-V"; }

// The code-to-CID map of an RKSJ CMap name; nullptr for other names.
const TOndaraCMap* RKSJMap(std::string_view name) {
  if (name == "90msp-RKSJ-H") return &SharedCMap(k90mspRKSJ);
  if (name == "90ms-RKSJ-H") return &SharedCMap(k90msRKSJ);
  return nullptr;
}

}  // namespace

void TOndaraCMapSection::Clear() {
  Codes.clear();
  Values.clear();
  CodeLength = ValueWidth = 0;
  ascending_ = true;
}

bool TOndaraCMapSection::LoadFromStream(ByteStream& stream) {
  Clear();
  std::uint32_t codeLength = 0, valueWidth = 0, count = 0;
  if (!ReadUInt32(stream, codeLength) || !ReadUInt32(stream, valueWidth) || !ReadUInt32(stream, count)) return false;
  // Limits are checked before anything is allocated, and the size check below keeps a damaged
  // count from allocating more than the stream holds.
  if (codeLength > kMaxCodeLength || valueWidth > kMaxValueWidth || count > kMaxEntryCount) return false;
  // Deltas are one byte for one-byte codes, two for two-byte codes and four for any other length.
  const std::uint32_t deltaSize = codeLength == 1 ? 1 : codeLength == 2 ? 2 : 4;
  const std::int64_t needed = std::int64_t{count} * (deltaSize + valueWidth);
  if (needed > Remaining(stream)) return false;

  std::vector<std::uint8_t> deltas(std::size_t{count} * deltaSize);
  std::vector<std::uint8_t> values(std::size_t{count} * valueWidth);
  if (!ReadExact(stream, deltas.data(), deltas.size()) || !ReadExact(stream, values.data(), values.size()))
    return false;
  Codes.resize(count);
  std::uint32_t code = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* d = &deltas[i * deltaSize];
    std::uint32_t delta = d[0];
    if (deltaSize >= 2) delta |= d[1] << 8;
    if (deltaSize == 4) delta |= (d[2] << 16) | (static_cast<std::uint32_t>(d[3]) << 24);
    // Codes are running sums of the deltas: deltas 0x20, 1, 1 give codes 0x20, 0x21, 0x22.
    std::uint32_t next = code + delta;
    if (next < code) ascending_ = false;  // wrapped: only a damaged map does this
    code = next;
    Codes[i] = code;
  }
  Values = std::move(values);
  CodeLength = codeLength;
  ValueWidth = valueWidth;
  return true;
}

std::ptrdiff_t TOndaraCMapSection::IndexOf(std::uint32_t code) const {
  // Binary search needs ascending codes; a map whose sums wrapped falls back to a linear scan.
  // With repeated codes, both ways return the first.
  if (ascending_) {
    auto it = std::lower_bound(Codes.begin(), Codes.end(), code);
    return it != Codes.end() && *it == code ? it - Codes.begin() : -1;
  }
  auto it = std::find(Codes.begin(), Codes.end(), code);
  return it != Codes.end() ? it - Codes.begin() : -1;
}

std::uint16_t TOndaraCMapSection::CodeValue(std::uint32_t code) const {
  std::ptrdiff_t i = IndexOf(code);
  if (i < 0) return 0;
  const std::uint8_t* v = &Values[static_cast<std::size_t>(i) * ValueWidth];
  if (ValueWidth == 1) return v[0];
  // Two-byte values are big-endian: bytes 30 42 give 0x3042. Any other width, including 0, yields
  // 0.
  if (ValueWidth == 2) return static_cast<std::uint16_t>((v[0] << 8) | v[1]);
  return 0;
}

WideString TOndaraCMapSection::CodeText(std::uint32_t code) const {
  std::ptrdiff_t i = IndexOf(code);
  if (i < 0) return {};
  const std::uint8_t* v = &Values[static_cast<std::size_t>(i) * ValueWidth];
  if (ValueWidth == 1) return WideString(1, static_cast<char16_t>(v[0]));
  WideString text;
  // Each byte pair forms one big-endian UTF-16 unit; an odd trailing byte is dropped, so width 3
  // gives one unit.
  for (std::uint32_t k = 0; k + 1 < ValueWidth; k += 2) text += static_cast<char16_t>((v[k] << 8) | v[k + 1]);
  return text;
}

void TOndaraCMap::LoadFromStream(ByteStream& stream) {
  Clear();
  std::uint32_t count = 0;
  if (!ReadUInt32(stream, count)) return;
  // Each section takes at least its 12-byte header, which bounds the count by the data.
  for (std::uint32_t i = 0; i < count && Remaining(stream) >= 12; ++i) {
    auto section = std::make_unique<TOndaraCMapSection>();
    // A bad section ends the load but keeps the sections read before it.
    if (!section->LoadFromStream(stream)) break;
    Sections.push_back(std::move(section));
  }
}

bool TOndaraCMap::HasCode(std::uint32_t codeLength, std::uint32_t code) const {
  for (const auto& s : Sections)
    if (s->CodeLength == codeLength && s->HasCode(code)) return true;
  return false;
}

std::uint16_t TOndaraCMap::LookupValue(std::uint32_t codeLength, std::uint32_t code) const {
  for (const auto& s : Sections)
    if ((codeLength == 0 || s->CodeLength == codeLength) && s->HasCode(code)) return s->CodeValue(code);
  return 0;
}

WideString TOndaraCMap::LookupText(std::uint32_t codeLength, std::uint32_t code) const {
  for (const auto& s : Sections)
    if (s->CodeLength == codeLength && s->HasCode(code)) return s->CodeText(code);
  return {};
}

std::unique_ptr<TOndaraCMap> LoadResourceCMap(int resourceNumber) {
  auto map = std::make_unique<TOndaraCMap>();
  std::string data = InflateResource(resourceNumber);
  if (!data.empty()) {
    MemoryStream stream(std::move(data));
    map->LoadFromStream(stream);
  }
  return map;
}

bool SplitCharCodes(std::string_view cmapName, std::string_view /*registryOrdering*/, std::string_view bytes,
                    TOndaraCodeList& codes) {
  codes.clear();
  auto byteAt = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  if (IsIdentity(cmapName)) {
    // Big-endian pairs: bytes 00 41 give code 0x41; an odd trailing byte is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
      codes.push_back(static_cast<std::uint16_t>((byteAt(i) << 8) | byteAt(i + 1)));
    return true;
  }
  const TOndaraCMap* map = RKSJMap(cmapName);
  // Only the two RKSJ names are known; any other CMap returns false with codes empty.
  if (!map) return false;
  // Every code is first tried as one byte, also after a two-byte code the map does not hold:
  // otherwise one unknown pair would put every later single-byte character out of step.
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::uint32_t first = byteAt(i);
    if (map->HasCode(1, first)) {
      codes.push_back(static_cast<std::uint16_t>(first));
      i += 1;
      continue;
    }
    // A last lone byte is tried as a two-byte code by itself. Example: for bytes 82 A0 41, where
    // 0x41 is a one-byte code and 0x82A0 a two-byte one, the result is 0x82A0 then 0x41.
    const std::uint32_t code = i + 1 < bytes.size() ? (first << 8) | byteAt(i + 1) : first;
    if (map->HasCode(2, code)) codes.push_back(static_cast<std::uint16_t>(code));
    // The pair is skipped even when the map lacks it, so those two bytes produce no code.
    i += 2;
  }
  return true;
}

WideString CIDCodeToUnicode(std::string_view cmapName, std::string_view registryOrdering, std::uint32_t code) {
  std::uint32_t cid = 0;
  if (IsIdentity(cmapName)) {
    cid = code;
  } else if (const TOndaraCMap* map = RKSJMap(cmapName)) {
    // Any code length matches, so one-byte and two-byte RKSJ codes are both looked up; an absent
    // code gives CID 0.
    cid = map->LookupValue(0, code);
  } else {
    return {};
  }
  // Japan1 CIDs go through the shared map's two-byte sections; the Identity ordering returns the
  // original code, not the CID, as one UTF-16 unit.
  if (registryOrdering.starts_with("Adobe-Japan1-")) return SharedCMap(kJapan1Unicode).LookupText(2, cid);
  if (registryOrdering.starts_with("Adobe-Identity-")) return WideString(1, static_cast<char16_t>(code));
  return {};
}

}  // namespace orvane::pdf
