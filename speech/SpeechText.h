#pragma once
// The paragraph text as the synthesiser gets it, and the way its word reports are mapped
// back onto the caller's code page 1252 text.
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane::speech {

// One wide character per byte of the code page 1252 text, so that a character position in
// the wide text is the byte offset in the caller's text. Bytes that would upset the
// synthesiser (control characters, the five bytes the code page leaves undefined) become
// blanks; nothing is dropped, so positions never shift.
std::wstring Cp1252ToSpeechText(std::string_view text);

// True for bytes that belong to a word: letters and digits of code page 1252.
bool IsWordByte(unsigned char byte);

// Turns the synthesiser's word reports into 0-based offsets of the first character of each
// word. The synthesiser counts characters from 1, reports some words at a character in
// their middle (one report per digit of a number, "www"), at the punctuation in front of
// them, or again out of order; the mapper moves each report to the start of its word and
// drops reports that do not move forward, so offsets rise strictly.
class WordOffsetMapper {
 public:
  explicit WordOffsetMapper(std::string_view text) : text_(text) {}

  // The offset to report for the synthesiser's 1-based character position, or -1 when the
  // report adds no new word.
  std::int32_t Map(int text_position);

 private:
  std::string_view text_;
  std::int64_t last_ = -1;
};

}  // namespace orvane::speech
