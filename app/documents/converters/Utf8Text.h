#pragma once
// UTF-8 text files in a program whose text is code page 1252. A text file counts as UTF-8
// when it starts with the UTF-8 byte-order mark, or when it is valid UTF-8 and holds at
// least one multi-byte sequence; such a file is converted while it is read. Any other file
// (code page 1252, plain ASCII, damaged UTF-8) is taken byte for byte, because a code page
// 1252 text with accents is almost never valid UTF-8.
#include <QString>
#include <QStringDecoder>
#include <string>
#include <string_view>

namespace orvane {

// Decides, block by block, whether a file is UTF-8 text.
class Utf8Detector {
 public:
  void Add(std::string_view block);
  // The answer once every block has been added; call it once, at the end.
  bool IsUtf8Text();

 private:
  void Decode(QByteArrayView bytes);

  QStringDecoder decoder_{QStringConverter::Utf8};
  std::string head_;  // the file's first bytes, up to the byte-order mark's length
  bool multiByte_ = false;
};

// Whether bytes, a whole file, are UTF-8 text.
bool IsUtf8Text(std::string_view bytes);

// Converts UTF-8, block by block, to code page 1252: the byte-order mark is dropped,
// accents written as combining marks are joined to their letter first, a character the
// code page lacks becomes its best fit (Cp1252BestFit.h: "-" for the minus sign, the letter
// without its accent), else its decomposition ("fi" for the ligature), or "?" when it has
// none, as does each ill-formed sequence. Line ends and
// everything else in the code page are kept as they are.
class Utf8ToCp1252Converter {
 public:
  std::string Add(std::string_view block);
  // What is still held back: the last letter, which a next block's marks could change,
  // and a sequence cut off by the end of the file ("?").
  std::string Finish();

 private:
  QStringDecoder decoder_{QStringConverter::Utf8};
  QString pending_;
};

// All of utf8 through one converter.
std::string Utf8TextToCp1252(std::string_view utf8);

// The program's text of a whole text file: converted when it is UTF-8 text, else the
// bytes themselves.
std::string TextFileToCp1252(std::string bytes);

}  // namespace orvane
