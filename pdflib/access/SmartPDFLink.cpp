/*
 * Opens a file stream, or takes a caller's stream, and builds the reader over it. It then checks
 * the encryption and password through the info and, only when that passes, creates the document.
 * With a cache, the reader starts from the kept table and the document from the kept fonts. Close
 * hands the fonts back and frees the document, the info and the reader, each of which uses the
 * ones freed after it.
 */
#include "pdflib/access/SmartPDFLink.h"

#include "pdflib/access/SmartPDFDocument.h"
#include "pdflib/access/SmartPDFFileCache.h"
#include "pdflib/access/SmartPDFInfo.h"
#include "pdflib/base/FileRoutines.h"
#include "pdflib/base/OndaraWideFileStream.h"
#include "pdflib/file/SmartPDFReader.h"

namespace orvane::pdf {

namespace {

// File modes: read access, or read and write access, others allowed to read only.
constexpr int kModeRead = 32;
constexpr int kModeReadWrite = 34;

// A refused open and a throwing open both give nullptr, so the constructor can then try the
// read-only mode.
std::unique_ptr<TOndaraWideFileStream> OpenFileStream(const std::string& name, int mode) {
  if (!ODRCanOpenFile(name, mode)) return nullptr;
  try {
    return ODRCreateFileStream(name, mode);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

TSmartPDFLink::TSmartPDFLink(const std::string& fileName, bool readOnly, std::string_view password,
                             TSmartPDFFileCache* cache)
    : cache_(cache) {
  try {
    if (!ODRFileExists(fileName)) {
      openProblem_ = kFileNotFound;
      return;
    }
    std::unique_ptr<TOndaraWideFileStream> file;
    if (readOnly) {
      file = OpenFileStream(fileName, kModeRead);
    } else {
      file = OpenFileStream(fileName, kModeReadWrite);
      if (!file) {
        file = OpenFileStream(fileName, kModeRead);
        readOnly_ = file != nullptr;
      }
    }
    if (!file) {
      openProblem_ = kCouldNotOpen;
      return;
    }
    // file_ and password_ are set only when there is a cache, so Caching stays false without one.
    if (cache_) {
      file_ = file->Identity();
      password_ = password;
    }
    ownedStream_ = std::move(file);
    OpenOver(*ownedStream_, password);
  } catch (...) {
    // Any exception leaves the link not okay, and openProblem_ keeps whatever was set before.
    Close();
  }
}

void TSmartPDFLink::Close() {
  // The fonts are taken before document_ is freed, since they live in its collection.
  if (document_ && Caching()) cache_->KeepFonts(*file_, password_, document_->Fonts());
  document_.reset();
  info_.reset();
  reader_.reset();
  okay_ = false;
}

std::unique_ptr<TSmartPDFLink> TSmartPDFLink::CreateFromStream(ByteStream& stream, std::string_view password) {
  std::unique_ptr<TSmartPDFLink> link(new TSmartPDFLink());
  try {
    link->OpenOver(stream, password);
  } catch (...) {
    link->Close();
  }
  return link;
}

TSmartPDFLink::~TSmartPDFLink() {
  Close();
  // The stream is freed after the reader, which reads from it.
  ownedStream_.reset();
}

void TSmartPDFLink::OpenOver(ByteStream& stream, std::string_view password) {
  reader_ = std::make_unique<TSmartPDFReader>(stream, Caching() ? cache_->Table(*file_, password_) : nullptr);
  if (reader_->GetStatus() != TSmartPDFReader::kStatusOpened) {
    openProblem_ = kBadStructure;
    reader_.reset();
    return;
  }
  info_ = std::make_unique<TSmartPDFInfo>(*reader_, password);
  switch (info_->EncryptionStatus()) {
    case 0:
      okay_ = true;
      break;
    case 1:
      okay_ = info_->CheckPassword(password);
      // A damaged /Encrypt dictionary is reported as a structure problem, not as a wrong password.
      if (!okay_) openProblem_ = info_->Crypt().DictionaryDamaged() ? kBadStructure : kBadPassword;
      break;
    default:
      break;
  }
  if (!okay_) {
    info_.reset();
    reader_.reset();
    return;
  }
  info_->SetPassword(password);
  if (Caching()) cache_->KeepTable(*file_, password_, reader_->Table());
  document_ = std::make_unique<TSmartPDFDocument>(*reader_, info_.get());
  if (Caching()) cache_->LendFonts(*file_, password_, document_->Fonts());
}

}  // namespace orvane::pdf
