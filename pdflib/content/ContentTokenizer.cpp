/*
 * Splits content text into tokens from a caller-held position, which each call moves past the
 * returned token, so a caller can resume scanning where the last token ended.
 */
#include "pdflib/content/ContentTokenizer.h"

namespace orvane::pdf {

namespace {

bool IsSpace(char c) { return c == '\0' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

bool EndsToken(char c) { return IsSpace(c) || c == '(' || c == '/' || c == '<' || c == '[' || c == ']'; }

}  // namespace

std::string_view NextContentToken(std::string_view text, std::size_t& position) {
  const std::size_t size = text.size();
  while (position < size && IsSpace(text[position])) ++position;
  if (position >= size) return {};
  const std::size_t start = position;
  if (start + 1 == size) {
    position = size;
    return text.substr(start, 1);
  }
  std::size_t end = start + 1;
  const char first = text[start];
  if (first == '(') {
    int depth = 1;
    while (end < size && depth > 0) {
      const char c = text[end++];
      if (c == '\\') {
        // The escaped byte is skipped before the depth test, so "\)" leaves depth unchanged, and a
        // backslash that is the last byte ends the scan.
        if (end < size) ++end;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')') {
        --depth;
      }
    }
  } else if (first == '<') {
    const std::size_t close = text.find('>', end);
    // With no ">" after the "<", the token takes the rest of the text.
    end = close == std::string_view::npos ? size : close + 1;
  } else if (first != '\'' && first != '[' && first != ']') {
    while (end < size && !EndsToken(text[end])) ++end;
  }
  position = end;
  return text.substr(start, end - start);
}

}  // namespace orvane::pdf
