// Page text and word-box lines, as a PDF file may make them, through paragraph joining,
// word-box parsing, matching, cleaning and the word-box search. Input: four bytes of
// settings (rotation, picture width, picture height, switches), then the plain text, a
// zero byte and the word-box text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/pdf/ParagraphJoining.h"
#include "app/pdf/WordPositions.h"

using namespace orvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const int rotation = (data[0] % 4) * 90;
  const int width = 1 + data[1] * 8;
  const int height = 1 + data[2] * 8;
  const bool cleanText = data[3] & 1;
  const std::uint8_t sortParagraphs = (data[3] & 2) ? 1 : 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 4), size - 4);
  const std::size_t zero = rest.find('\0');
  const std::string_view plain = rest.substr(0, zero);
  const std::string_view boxes = zero == std::string_view::npos ? std::string_view() : rest.substr(zero + 1);

  PaginaPDFText page;
  std::vector<std::string> words;
  ExtractPageWords(boxes, page, words);
  if (words.size() != page.Words.size()) __builtin_trap();
  const std::string joined = JoinLinesIntoParagraphs(plain, page.Words, words);
  for (std::size_t at = 0; at < joined.size();) {
    const std::size_t end = joined.find("\r\n", at);
    if (end == std::string::npos) __builtin_trap();  // every paragraph ends with CR LF
    const std::string para = joined.substr(at, end - at);
    if (para.find_first_of("\r\n") != std::string::npos) __builtin_trap();
    page.Paragraphs.push_back(para);
    at = end + 2;
  }
  MapWordBoxes(page, {data[0] * 0.5, data[1] * 0.25, 612, 792, rotation}, width, height);
  MatchWordsToParagraphs(page, width, height, words, cleanText, sortParagraphs);
  if (words.size() != page.Words.size()) __builtin_trap();
  // A placed word's characters are the word, wherever cleaning and sorting moved it.
  for (std::size_t i = 0; i < page.Words.size(); ++i) {
    const auto& w = page.Words[i];
    if (w.Start <= 0) continue;
    if (w.ParaIndex < 0 || static_cast<std::size_t>(w.ParaIndex) >= page.Paragraphs.size()) __builtin_trap();
    const std::string& para = page.Paragraphs[static_cast<std::size_t>(w.ParaIndex)];
    if (w.End < w.Start || static_cast<std::size_t>(w.End) > para.size()) __builtin_trap();
    if (para.compare(static_cast<std::size_t>(w.Start - 1), static_cast<std::size_t>(w.End - w.Start + 1), words[i]) != 0)
      __builtin_trap();
  }
  BuildWordString(page, words);
  WordRectangle r;
  for (int p = 0; p < static_cast<int>(page.Paragraphs.size()) && p < 4; ++p) {
    FindWordBox(page, p, 1, static_cast<int>(page.Paragraphs[static_cast<std::size_t>(p)].size()), r);
    FindWordBox(page, p, 3, 3, r);
  }
  return 0;
}
