#pragma once
// Word-readable documents to text through the office layer (LibreOffice). DocumentToText
// itself is declared in Converters.h.
#include <stdexcept>
#include <string>

namespace orvane {

// Raised by TWordObject when LibreOffice is missing, refuses the document, cannot save
// it or runs past its time-out.
class EOfficeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// Raised instead when the conversion failed for want of room on the disk.
class EOfficeDiskFull : public EOfficeError {
 public:
  using EOfficeError::EOfficeError;
};
// Raised instead when the conversion failed because a temporary folder cannot be written.
class EOfficeNotWritable : public EOfficeError {
 public:
  using EOfficeError::EOfficeError;
};

// The holder of one conversion: the document it was asked to open and the office
// program that converts it. LibreOffice opens, saves and quits in one run, always
// invisibly, so the document is read when SaveAs runs; nothing outlives the object.
class TWordObject {
 public:
  // Raises EOfficeError when LibreOffice is not installed.
  TWordObject();
  // Names the document to convert; raises EOfficeError when the file does not exist.
  void Open(const std::string& fileName);
  // Saves the opened document as plain text (code page 1252, CR LF) to fileName, which
  // is written only when the whole conversion succeeds. Raises EOfficeError on failure
  // (also when nothing was opened), EOfficeDiskFull when the disk was full,
  // EOfficeNotWritable when a temporary folder could not be written. The wait on
  // LibreOffice is bounded by the office layer's time-out and ends, with nothing written
  // and no error, once ConversionCancelled is set.
  void SaveAsText(const std::string& fileName);

 private:
  std::string document_;
};

}  // namespace orvane
