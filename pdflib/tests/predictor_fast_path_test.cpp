// The PNG predictor undoing (vector paths for some pixel sizes, rows split between zlib chunks)
// against a plain byte-by-byte reference on random rows of every filter type.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "pdflib/filters/Flate.h"
#include "pdflib/filters/Predictor.h"

using namespace orvane::pdf;

namespace {

int ReferencePaeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Undoes each row by its type byte, straight from the PNG definitions.
std::string ReferenceUndo(const std::string& filtered, std::size_t rowLength, std::size_t bpp) {
  std::string out;
  std::vector<int> up(rowLength, 0);
  for (std::size_t start = 0; start + rowLength + 1 <= filtered.size(); start += rowLength + 1) {
    const int type = static_cast<unsigned char>(filtered[start]);
    std::vector<int> row(rowLength);
    for (std::size_t k = 0; k < rowLength; ++k) {
      const int x = static_cast<unsigned char>(filtered[start + 1 + k]);
      const int a = k >= bpp ? row[k - bpp] : 0, b = up[k], c = k >= bpp ? up[k - bpp] : 0;
      int predicted = 0;
      if (type == 1) predicted = a;
      if (type == 2) predicted = b;
      if (type == 3) predicted = (a + b) / 2;
      if (type == 4) predicted = ReferencePaeth(a, b, c);
      row[k] = (x + predicted) & 0xFF;
    }
    for (int v : row) out += static_cast<char>(v);
    up = row;
  }
  return out;
}

// Random rows with random type bytes (0 to 4, sometimes an unknown one that leaves the bytes);
// Paeth rows come in runs often, since pairs of them are undone together.
std::string RandomFilteredRows(std::size_t rowLength, std::size_t rows, std::mt19937& rng) {
  std::string s;
  for (std::size_t r = 0; r < rows; ++r) {
    const unsigned pick = rng() % 16;
    s += static_cast<char>(pick < 10 ? pick % 5 : pick < 15 ? 4 : 7);
    // Mostly small values, as real filtered data, but every byte value shows up.
    for (std::size_t k = 0; k < rowLength; ++k) s += static_cast<char>(rng() % 4 == 0 ? rng() : rng() % 5);
  }
  return s;
}

TEST(PredictorFastPath, EveryPngPredictorMatchesTheReference) {
  struct Case {
    int colors, bits;
  };
  // 1 to 8 bytes per pixel with 8-bit components, and 2, 4, 6, 8 with 16-bit ones.
  const std::vector<Case> cases = {{1, 8}, {2, 8}, {3, 8}, {4, 8}, {5, 8}, {6, 8}, {7, 8}, {8, 8},
                                   {1, 16}, {2, 16}, {3, 16}, {4, 16}};
  const int widths[] = {1, 2, 5, 15, 16, 17, 33, 250};
  std::mt19937 rng(2024);
  for (int predictor = 10; predictor <= 15; ++predictor) {
    for (const Case& c : cases) {
      for (int width : widths) {
        TPDFFlateParms parms;
        parms.Predictor = predictor;
        parms.Colors = c.colors;
        parms.BitsPerComponent = c.bits;
        parms.Columns = width;
        const std::size_t bpp = static_cast<std::size_t>(c.colors * c.bits / 8);
        const std::size_t rowLength = bpp * static_cast<std::size_t>(width);
        const std::string filtered = RandomFilteredRows(rowLength, 9, rng);
        const std::string expected = ReferenceUndo(filtered, rowLength, bpp);
        SCOPED_TRACE(testing::Message() << "predictor " << predictor << " colors " << c.colors << " bits " << c.bits
                                        << " width " << width);
        EXPECT_EQ(UndoPredictor(filtered, parms), expected);
        EXPECT_EQ(InflateWithPredictor(DeflateString(filtered), parms), expected);
      }
    }
  }
}

// Rows longer than zlib's output pieces, so that rows are split between them.
TEST(PredictorFastPath, RowsSplitBetweenInflatePiecesMatchTheReference) {
  std::mt19937 rng(99);
  for (int colors : {3, 4}) {
    TPDFFlateParms parms;
    parms.Predictor = 15;
    parms.Colors = colors;
    parms.Columns = 7001;
    const std::size_t rowLength = static_cast<std::size_t>(colors) * 7001;
    const std::string filtered = RandomFilteredRows(rowLength, 40, rng);
    EXPECT_EQ(InflateWithPredictor(DeflateString(filtered), parms), ReferenceUndo(filtered, rowLength, colors));
  }
}

// Data that stops inside a row (a cut or short stream, or parameters that do not fit the image)
// keeps every byte it has: what comes out is the start of what the whole data gives.
TEST(PredictorFastPath, DataEndingInsideARowKeepsEveryByte) {
  std::mt19937 rng(77);
  for (int colors : {1, 2, 3, 4, 6}) {
    TPDFFlateParms parms;
    parms.Predictor = 15;
    parms.Colors = colors;
    parms.Columns = 2500;  // rows longer than zlib's output pieces
    const std::size_t rowLength = static_cast<std::size_t>(colors) * 2500;
    const std::string filtered = RandomFilteredRows(rowLength, 5, rng);
    const std::string whole = ReferenceUndo(filtered, rowLength, static_cast<std::size_t>(colors));
    // Cut after a type byte alone, one byte into a row, mid-row, one byte short of a row.
    for (std::size_t cut : {rowLength + 2, rowLength + 3, 2 * (rowLength + 1) + rowLength / 2 + 1,
                            5 * (rowLength + 1) - 1, std::size_t{1}, std::size_t{2}}) {
      const std::size_t rows = cut / (rowLength + 1), tail = cut % (rowLength + 1);
      const std::string expected = whole.substr(0, rows * rowLength + (tail > 0 ? tail - 1 : 0));
      const std::string data = filtered.substr(0, cut);
      SCOPED_TRACE(testing::Message() << "colors " << colors << " cut " << cut);
      // Rows longer than the whole data are taken for parameters that do not belong to it.
      if (cut > rowLength) EXPECT_EQ(UndoPredictor(data, parms), expected);
      EXPECT_EQ(InflateWithPredictor(DeflateString(data), parms), expected);
    }
  }
}

// A row whose length is not a whole number of pixels: the bytes after the last whole pixel
// still follow the definitions.
TEST(PredictorFastPath, PartialLastPixelOfARowMatchesTheReference) {
  std::mt19937 rng(5);
  for (std::size_t bpp = 1; bpp <= 8; ++bpp) {
    for (std::size_t length : {1u, 2u, 7u, 22u, 23u}) {
      for (int type = 0; type <= 4; ++type) {
        std::string filtered(1, static_cast<char>(type));
        std::string up(length, '\0');
        for (std::size_t k = 0; k < length; ++k) {
          filtered += static_cast<char>(rng());
          up[k] = static_cast<char>(rng());
        }
        // The reference sees the row above as an unfiltered first row.
        std::string twoRows = std::string(1, '\0') + up + filtered;
        const std::string expected = ReferenceUndo(twoRows, length, bpp).substr(length);
        std::string row = filtered.substr(1);
        UndoPngRow(static_cast<std::uint8_t>(type), reinterpret_cast<std::uint8_t*>(row.data()),
                   reinterpret_cast<const std::uint8_t*>(up.data()), length, bpp);
        EXPECT_EQ(row, expected) << "bpp " << bpp << " length " << length << " type " << type;
      }
    }
  }
}

}  // namespace
