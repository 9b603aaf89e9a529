#pragma once
// CCITT fax decoding (Group 3 one- and two-dimensional, Group 4; ITU-T T.4 and T.6) into a
// 1-bit picture: rows of (width + 7) / 8 bytes, top row first, most significant bit leftmost,
// 1 for black. The caller's buffer starts white (0); the decoder only sets black runs.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

namespace orvane::pdf {

using TCCITTByteArray = std::vector<std::uint8_t>;
using TCCITTIntegerArray = std::vector<std::int32_t>;

// Damaged data or a wrong parameter; the message is one of the decoder's fixed texts.
class ECCITTError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

enum class TCCITTMode { Group31D, Group32D, Group4 };

class TODRCCITTDecoder {
 public:
  // bitOrder 1: most significant bit first; 2: least significant bit first. byteAlign: each
  // coded row starts on a byte boundary. fillBits: end-of-line codes are padded to end on a
  // byte boundary (Group 3 two-dimensional).
  TODRCCITTDecoder(int width, bool fillBits, bool byteAlign, int bitOrder, int height);

  // Each decoder grows output to height rows when it is shorter and decodes data into it.
  // A size outside the image-size limit decodes nothing.
  // Group 3 one-dimensional: damaged data ends decoding; the rows done so far stay.
  void DecodeG31D(TCCITTByteArray& output, const TCCITTByteArray& data);
  // Group 3 two-dimensional: damaged data throws ECCITTError; the rows done so far stay.
  void DecodeG32D(TCCITTByteArray& output, const TCCITTByteArray& data);
  // Group 4: damaged data leaves the whole output white.
  void DecodeG4(TCCITTByteArray& output, const TCCITTByteArray& data);
  // The same decoding row by row, for callers that do not keep the whole picture: rowDone gets
  // every row of the picture in turn, top first, in a buffer that is reused for the next row;
  // the rows after the data's end, or after damage that ends Group 3 one-dimensional decoding,
  // come white. Group 3 two-dimensional damage throws ECCITTError. Answers false when Group 4
  // damage voided the picture (it is all white, whatever rows were handed before) and for a
  // size outside the image-size limit, which hands no rows.
  bool DecodeRows(TCCITTMode mode, const TCCITTByteArray& data, const std::function<void(const std::uint8_t*)>& rowDone);

 private:
  enum class TwoDMode { Group3, Group4 };

  // Decodes into the rows rowAt gives (white when given), calling rowDone, when set, after each.
  bool Run(TCCITTMode mode, const TCCITTByteArray& data, const std::function<std::uint8_t*(int)>& rowAt,
           const std::function<void(int)>& rowDone);
  bool DecodeIntoBuffer(TCCITTMode mode, TCCITTByteArray& output, const TCCITTByteArray& data);
  bool Prepare(const TCCITTByteArray& data);
  bool AtEnd() const { return BitPosition >= BitCount; }
  bool OnlyZerosLeft() const;
  std::uint32_t PeekBits(int n) const;
  std::uint32_t ReadBits(int n);
  void AlignToByte();
  int DecodeRun(bool black);
  void DecodeRow(std::uint8_t* row);
  void Decode2DRow(std::uint8_t* row, TwoDMode mode);
  int DecodeUncompressed(std::uint8_t* row, int position, int& color);
  bool ReadEOL(bool firstRow);
  void SkipEOL1D();
  void StartCodingRow() { ChangingCount = 0; }
  void AddChange(int position);
  void FinishRow();
  void FillBlack(std::uint8_t* row, int from, int to) const;

  bool ByteAlign;
  bool FillBits;
  int BitOrder;
  int Width;
  int Height;
  std::size_t RowBytes = 0;
  std::uint64_t BitPosition = 0;
  std::uint64_t BitCount = 0;
  // Changing elements (colour change positions, strictly increasing, even indexes turning
  // black) of the previous row, followed by sentinels at the width, and of the row being
  // decoded. Both hold width + 4 entries: a row has at most width + 1 changes.
  TCCITTIntegerArray ReferenceRow;
  TCCITTIntegerArray CodingRow;
  std::size_t ReferenceCount = 0;
  std::size_t ChangingCount = 0;
  std::size_t CurrentChanging = 0;
  TCCITTByteArray CompressedData;
};

}  // namespace orvane::pdf
