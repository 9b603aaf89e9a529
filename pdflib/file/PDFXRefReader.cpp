#include "pdflib/file/PDFXRefReader.h"

#include <algorithm>
#include <string_view>

#include "pdflib/base/ByteStream.h"
#include "pdflib/base/NumberText.h"
#include "pdflib/base/TextRoutines.h"

namespace orvane::pdf {
namespace {

constexpr std::int64_t kBlock = 1024;

}  // namespace

TPDFXRefReader::TPDFXRefReader(ByteStream& stream)
    : stream_(stream), size_(std::max<std::int64_t>(stream.GetSize(), 0)) {}

std::string TPDFXRefReader::ReadBlock(std::int64_t offset, std::int64_t count) {
  if (offset < 0) offset = 0;
  if (count <= 0 || offset >= size_) return std::string();
  count = std::min(count, size_ - offset);
  std::string block(static_cast<std::size_t>(count), '\0');
  block.resize(stream_.ReadAt(offset, block.data(), block.size()));
  return block;
}

std::int64_t TPDFXRefReader::FindStartXRef() {
  const std::int64_t size = size_;
  if (size <= 0) return 0;

  // The end E of the text to read: just before the final end-of-file marker.
  std::int64_t end = -1;
  const std::int64_t tailStart = std::max<std::int64_t>(size - 10, 0);
  const std::string tail = ReadBlock(tailStart, 10);
  const std::size_t cut = tail.rfind("%%E");
  if (cut != std::string::npos && tail.compare(cut, 5, "%%EOF") != 0) {
    end = tailStart + static_cast<std::int64_t>(cut);
  } else {
    for (std::int64_t start = std::max<std::int64_t>(size - kBlock, 0);; start = std::max<std::int64_t>(start - kBlock + 4, 0)) {
      const std::string block = ReadBlock(start, kBlock);
      const std::size_t at = block.rfind("%%EOF");
      if (at != std::string::npos) {
        end = start + static_cast<std::int64_t>(at);
        break;
      }
      if (start == 0) break;
    }
  }
  if (end < 0) return 0;

  // The last "startxref" before E.
  std::int64_t keyword = -1;
  for (std::int64_t start = std::max<std::int64_t>(end - kBlock, 0);; start = std::max<std::int64_t>(start - kBlock + 8, 0)) {
    const std::string block = ReadBlock(start, std::min(kBlock, end - start));
    const std::size_t at = block.rfind("startxref");
    if (at != std::string::npos) {
      keyword = start + static_cast<std::int64_t>(at);
      break;
    }
    if (start == 0) break;
  }
  if (keyword < 0) return 0;

  const std::int64_t from = keyword + 9;
  const std::string text = ReadBlock(from, end - from);
  std::int64_t result = 0;
  std::size_t lineStart = 0;
  while (lineStart <= text.size()) {
    std::size_t lineEnd = text.find_first_of("\r\n", lineStart);
    if (lineEnd == std::string::npos) lineEnd = text.size();
    std::string line = ODRTrim(std::string_view(text).substr(lineStart, lineEnd - lineStart));
    if (const std::size_t comment = line.find('%'); comment != std::string::npos) line = ODRTrim(line.substr(0, comment));
    const std::int64_t value = ODRStrToInt64Def(line, 0);
    if (value > 0) result = value;
    lineStart = lineEnd + 1;
  }
  return result;
}

}  // namespace orvane::pdf
