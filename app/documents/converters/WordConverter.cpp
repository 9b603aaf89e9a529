#include "app/documents/converters/WordConverter.h"

#include <memory>

#include "app/documents/converters/Converters.h"
#include "common/MessageTable.h"
#include "platform/files/Files.h"
#include "platform/office/Office.h"
#include "platform/pump/Pump.h"

namespace orvane {
namespace {

// At most one conversion holder at a time, as the converter's steps expect.
std::unique_ptr<TWordObject> WordObject;

// Pump, let the other side settle for ms milliseconds, pump.
void PumpAround(int ms) {
  platform::Pump();
  platform::PumpFor(ms);
  platform::Pump();
}

}  // namespace

TWordObject::TWordObject() {
  if (!platform::OfficeInstalled()) throw EOfficeError("LibreOffice is not installed");
}

void TWordObject::Open(const std::string& fileName) {
  if (!platform::FileExists(fileName)) throw EOfficeError("no such document: " + fileName);
  document_ = fileName;
}

void TWordObject::SaveAsText(const std::string& fileName) {
  if (document_.empty()) throw EOfficeError("no document is open");
  switch (platform::SaveDocumentAsText(document_, fileName, platform::kOfficeTimeoutMs,
                                       [] { return ConversionCancelled; })) {
    case platform::OfficeResult::Done:
    case platform::OfficeResult::Cancelled:  // LibreOffice is gone and nothing was written
      return;
    case platform::OfficeResult::Missing:
      throw EOfficeError("LibreOffice could not be started");
    case platform::OfficeResult::Refused:
      throw EOfficeError("LibreOffice could not convert " + document_);
    case platform::OfficeResult::TimedOut:
      throw EOfficeError("LibreOffice took too long to convert " + document_);
    case platform::OfficeResult::DiskFull:
      throw EOfficeDiskFull("no room left on the disk to convert " + document_);
    case platform::OfficeResult::NotWritable:
      throw EOfficeNotWritable("a temporary folder cannot be written to convert " + document_);
  }
  throw EOfficeError("unknown answer of the office layer");
}

void DocumentToText(const std::string& source, const std::string& destination, std::string& error) {
  if (platform::FileExists(destination)) platform::DeleteFile(destination);
  error.clear();
  try {
    WordObject.reset();
    WordObject = std::make_unique<TWordObject>();
    PumpAround(50);
    WordObject->Open(source);
    PumpAround(150);
    WordObject->SaveAsText(destination);
    PumpAround(50);
    WordObject.reset();
  } catch (const EOfficeDiskFull&) {
    // Not Word's fault: the user can mend it by freeing room.
    error = kDiskFullText;
    WordObject.reset();
  } catch (const EOfficeNotWritable&) {
    // Nor this: the user can mend it by giving the rights back.
    error = NotWritableText();
    WordObject.reset();
  } catch (...) {
    error = GetMessageText(8) + " " + GetMessageText(4);
    WordObject.reset();
  }
}

}  // namespace orvane
