/*
 * Reads the file's version and /Encrypt entry through the reader and builds the crypt object from
 * them and the first document ID. For as long as the info lives, it decrypts object streams
 * whenever the reader asks.
 */
#include "pdflib/access/SmartPDFInfo.h"

#include "pdflib/file/SmartPDFReader.h"
#include "pdflib/objects/PDFObject.h"

namespace orvane::pdf {

TSmartPDFInfo::TSmartPDFInfo(TSmartPDFReader& reader, std::string_view password) : reader_(reader) {
  // The hook is set before the trailer is read. Until status_ is 1 the hook does nothing, so it
  // never reaches crypt_ before crypt_ exists.
  reader_.OnDecryptObjectStream = [this](std::int32_t objNumber, TPDFStream* stream) {
    DecryptObjectStream(objNumber, stream);
  };
  version_ = reader_.GetVersion();
  const TPDFDictionary* trailer = reader_.GetMainTrailer();
  const bool hasEncrypt = trailer && trailer->IndexOfKey("Encrypt") >= 0;
  const TPDFDictionary* encrypt = nullptr;
  if (hasEncrypt) {
    if (const TPDFIndRef* ref = reader_.GetTrailerRef("Encrypt")) encryptObject_ = ref->RefObjNumber;
    encrypt = reader_.GetTrailerDict("Encrypt");
  }
  status_ = DirectAccessEncryptionStatus(hasEncrypt, encrypt);
  encryption_ = ReadStandardEncryption(encrypt);
  crypt_ = std::make_unique<TSmartPDFCrypt>(encryption_, FirstDocumentID(trailer), status_);
  SetPassword(password);
}

// The hook captures this, and unhooking it stops the reader from calling into a freed info.
TSmartPDFInfo::~TSmartPDFInfo() { reader_.OnDecryptObjectStream = nullptr; }

bool TSmartPDFInfo::CheckPassword(std::string_view password) {
  return crypt_->CheckUserPassword(password) || crypt_->CheckOwnerPassword(password);
}

void TSmartPDFInfo::SetPassword(std::string_view password) {
  password_ = password;
  crypt_->SetPassword(password);
}

void TSmartPDFInfo::DecryptObjectStream(std::int32_t objNumber, TPDFStream* stream) {
  if (status_ != 1 || !stream) return;
  crypt_->DecryptObject(crypt_->MakeObjectKey(objNumber, 0), stream);
}

}  // namespace orvane::pdf
