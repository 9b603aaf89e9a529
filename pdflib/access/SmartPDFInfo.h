#pragma once
// The encryption side of one opened file of the direct-access reader: the version, the
// Standard security handler's record and keys, the password check, and the decryption of
// object streams as the reader first reads them.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "pdflib/crypt/StandardSecurity.h"

namespace orvane::pdf {

class TSmartPDFReader;
class TPDFStream;

class TSmartPDFInfo {
 public:
  // Links itself to reader (not owned; it must outlive the info), which from now on calls
  // DecryptObjectStream for every object stream of an encrypted file. Reads the /Encrypt
  // dictionary and the document ID and sets password once, before any object stream is read.
  TSmartPDFInfo(TSmartPDFReader& reader, std::string_view password);
  ~TSmartPDFInfo();
  TSmartPDFInfo(const TSmartPDFInfo&) = delete;
  TSmartPDFInfo& operator=(const TSmartPDFInfo&) = delete;

  // True when password (bytes) is the user or the owner password.
  bool CheckPassword(std::string_view password);
  // Makes password the accepted one when it passes; no password is accepted otherwise.
  void SetPassword(std::string_view password);
  // Decrypts an object stream's data and dictionary in place with the key of (objNumber, 0).
  void DecryptObjectStream(std::int32_t objNumber, TPDFStream* stream);

  // 0 not encrypted, 1 encrypted (a password must pass), 2 an /Encrypt entry this reader
  // cannot use.
  std::uint8_t EncryptionStatus() const { return status_; }
  const std::string& Version() const { return version_; }
  TSmartPDFCrypt& Crypt() { return *crypt_; }
  // The object number of the /Encrypt dictionary, whose strings are never decrypted; 0 when
  // it is direct or missing.
  std::int32_t EncryptObjectNumber() const { return encryptObject_; }

 private:
  TSmartPDFReader& reader_;
  std::string version_;
  TSmartPDFEncryption encryption_;
  std::uint8_t status_ = 0;
  std::unique_ptr<TSmartPDFCrypt> crypt_;
  std::string password_;
  std::int32_t encryptObject_ = 0;
};

}  // namespace orvane::pdf
