// libFuzzer target: ToUnicode map programs and /W width arrays. The input is split at the first
// "\n%%\n": the part before it is read as a ToUnicode program (its map applied to the 256
// one-byte texts and looked up for some codes), the part after it as the text of a /W array
// whose widths are read and indexed.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pdflib/fonts/CIDWidths.h"
#include "pdflib/fonts/ToUnicodeMap.h"
#include "pdflib/objects/PDFObject.h"
#include "pdflib/objects/PDFStructure.h"

using namespace orvane::pdf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find("\n%%\n");
  const std::string_view program = input.substr(0, split);
  const std::string_view widths = split == std::string_view::npos ? std::string_view() : input.substr(split + 4);

  bool oneByte = false;
  const TPDFCMap map = ParseToUnicode(program, oneByte);
  for (const TPDFCMapEntry& e : map)
    if (e.FirstCode > 0xFFFF || e.LastCode > 0xFFFF) __builtin_trap();  // codes are 16-bit
  TPDFCharsetDisplay display;
  TPDFCharsetWide wide;
  ApplyToUnicodeTexts(map, display);
  ApplyToUnicodeWide(map, wide);
  WideString text;
  for (std::uint32_t code : {0u, 0x41u, 0xFFu, 0x100u, 0xFFFFu}) ToUnicodeText(map, code, text);

  TPDFStructure pool;
  auto* array = PDFCast<TPDFArray>(pool.StrToObject(widths));
  TPDFObject* resolved = pool.StrToObject("[1 2 3]");
  const auto list = ReadCIDWidths(array, 1000, [&](TPDFObject*) { return resolved; });
  if (list->GetCount() > 65537) __builtin_trap();  // each CID at most once, and "Default"
  TPDFCIDWidthIndex index;
  index.Build(*list);
  std::int32_t width;
  for (std::uint32_t cid : {0u, 1u, 100u, 0xFFFFu}) index.Find(cid, width);
  return 0;
}
