#pragma once
// A PDF page's text as the reader needs it: paragraphs to speak, and for every word its
// place in a paragraph and its rectangle on the page picture. Qt-free: these steps read
// text taken from PDF files and are fuzzed on their own.
//
// Texts are code page 1252; positions in paragraphs are 1-based.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// One word box of a page. Written to the text cache byte for byte, so its layout is fixed
// (104 bytes, little-endian).
struct PosizioneParolaPDF {
  std::int32_t Start = 0;      // first character in its paragraph; 0 when not placed
  std::int32_t End = 0;        // last character
  std::int32_t ParaIndex = 0;  // 0-based paragraph index
  std::int32_t WordOffset = 0; // 0-based position in the page's word string
  std::int32_t WordLength = 0;
  std::int32_t Reserved = 0;   // always 0
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0, X3 = 0, Y3 = 0, X4 = 0, Y4 = 0;  // corners in points, top-left origin
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;  // rectangle in picture pixels
};
static_assert(sizeof(PosizioneParolaPDF) == 104);
static_assert(offsetof(PosizioneParolaPDF, X1) == 24);
static_assert(offsetof(PosizioneParolaPDF, Left) == 88);
static_assert(offsetof(PosizioneParolaPDF, Bottom) == 100);
static_assert(std::endian::native == std::endian::little, "the text cache stores records as they lie in memory");

using PosizioniParoleInPaginaPDF = std::vector<PosizioneParolaPDF>;

// The text part of a page slot.
struct PaginaPDFText {
  std::vector<std::string> Paragraphs;  // trimmed
  std::string WordString;               // every word, one after the other
  PosizioniParoleInPaginaPDF Words;
  std::uint8_t EndsInSentence = 0;      // the last paragraph stops inside a sentence
  std::uint8_t StartsInSentence = 0;    // the first paragraph begins inside a sentence
};

// The crop box a page's word boxes are mapped through, and the page's rotation.
struct PageBoxGeometry {
  double Left = 0, Top = 0, Width = 0, Height = 0;  // points
  int Rotation = 0;                                  // degrees
};

struct WordRectangle {
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// Text cut into lines at CR LF only (a last line without one is kept); a lone CR or LF
// stays inside its line.
std::vector<std::string> SplitAtCrLf(std::string_view text);

// Reads word-box lines (font, colour, size, four corners, word; CR LF after each) into one
// zeroed record per line with its corners, and the words into wordList at the same index.
// Answers the number of lines.
std::size_t ExtractPageWords(std::string_view wordBoxText, PaginaPDFText& slot, std::vector<std::string>& wordList);

// The pixel rectangle of one word box on a picture of width × height pixels. A crop box
// without width or height gives no rectangle (all zero).
WordRectangle WordBoxToPixels(const PosizioneParolaPDF& word, const PageBoxGeometry& box, int width, int height);

// WordBoxToPixels for every record of the slot.
void MapWordBoxes(PaginaPDFText& slot, const PageBoxGeometry& box, int width, int height);

// True when the record has a rectangle on the picture (see WordBoxToPixels).
bool HasRectangle(const PosizioneParolaPDF& word);

// Finds each word in the paragraphs, then (cleanText) drops words off the picture, the page
// number (a number alone on its line) and empty paragraphs, and (sortParagraphs 1) orders
// paragraphs top to bottom within each column, columns in the page text's order; sets the
// sentence flags. wordList holds the records' words and shrinks with them.
void MatchWordsToParagraphs(PaginaPDFText& slot, int width, int height, std::vector<std::string>& wordList,
                            bool cleanText, std::uint8_t sortParagraphs);

// Writes the words into the slot's word string and each record's offset and length in it.
void BuildWordString(PaginaPDFText& slot, const std::vector<std::string>& wordList);

// The rectangle covering the words of paragraph (0-based) between startPos and endPos that
// lie on the span's topmost line; else the word holding startPos. Left is -1000 and the
// answer false when none is found.
bool FindWordBox(const PaginaPDFText& slot, int paragraph, int startPos, int endPos, WordRectangle& rectangle);

}  // namespace orvane
