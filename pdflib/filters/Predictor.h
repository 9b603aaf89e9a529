#pragma once
// Predictor parameters of the Flate and LZW filters and the undoing of the PNG and TIFF
// predictors.
#include <cstddef>
#include <cstdint>
#include <string>

namespace orvane::pdf {

struct TPDFFlateParms {
  std::int32_t Predictor = 1;         // 1 none, 2 TIFF predictor 2, 10 to 15 PNG; others act as none
  std::int32_t Colors = 1;            // components per sample
  std::int32_t BitsPerComponent = 8;
  std::int32_t Columns = 1;           // samples per row
  // Filled by the image decoder for its own use; the filters neither read nor set them.
  std::uint8_t DecoderFlag = 0;
  std::string DecoderText;
};
using TPDFLZWParms = TPDFFlateParms;

// Undoes the predictor of parms on decoded data and answers the rows joined without their
// type bytes. PNG predictors (10 to 15) undo each row by its own type byte; TIFF predictor 2
// undoes each component from the one Colors places to its left (1, 2, 4, 8 and 16 bits per
// component); predictors 3 to 9 and any other value leave data unchanged. A last row the data
// cuts short keeps the bytes it has, undone as the start of a whole row would be. Parameters
// that give an empty row, or one longer than the data, give the empty result.
std::string UndoPredictor(std::string data, const TPDFFlateParms& parms);

// Row geometry of the parameters: bytes per row without the PNG type byte, and bytes per pixel
// as the PNG predictors count them. rowLength is 0 when the parameters are impossible or
// describe rows longer than maxBytes.
struct TPredictorShape {
  std::size_t rowLength = 0;
  std::size_t pngBytesPerPixel = 1;
};
TPredictorShape PredictorShapeOf(const TPDFFlateParms& parms, std::size_t maxBytes);

// Undoes one PNG-filtered row in place: row holds the rowLength filtered bytes (without the type
// byte), up the previous undone row (rowLength zeros for the first row).
void UndoPngRow(std::uint8_t type, std::uint8_t* row, const std::uint8_t* up, std::size_t rowLength,
                std::size_t bytesPerPixel);

// Undoes the last, cut-short PNG row of data in place: data starts with rows undone rows of
// rowLength bytes, and the cut row's tail bytes, its type byte first, start where they came in
// the filtered data (after rows × (rowLength + 1) bytes). Afterwards data ends after that row's
// own bytes, undone as the start of a whole row would be.
void UndoCutPngRow(std::string& data, std::size_t rows, std::size_t tail, std::size_t rowLength,
                   std::size_t bytesPerPixel);

// Undoes two consecutive PNG-filtered rows in place when that is faster than one after the
// other: second directly follows first, whose row above is up. Answers false and touches nothing
// when there is no faster way for these types and bytes per pixel.
bool UndoPngRowPair(std::uint8_t firstType, std::uint8_t* first, std::uint8_t secondType, std::uint8_t* second,
                    const std::uint8_t* up, std::size_t rowLength, std::size_t bytesPerPixel);

// Undoes TIFF predictor 2 on one row of rowLength bytes in place (the rowLength of
// PredictorShapeOf, for parameters it accepts).
void UndoTiffRow(std::uint8_t* row, std::size_t rowLength, const TPDFFlateParms& parms);

// Undoes TIFF predictor 2 alone (see UndoPredictor); the LZW filter applies no other.
std::string UndoTiffPredictor(std::string data, const TPDFFlateParms& parms);

}  // namespace orvane::pdf
