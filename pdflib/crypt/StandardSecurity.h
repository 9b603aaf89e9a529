#pragma once
// The PDF Standard security handler, revisions 2 to 4: the encryption dictionary, user and
// owner password checks, the file key, object keys, and RC4 or AES-128 over the strings and
// streams of an object. One core serves both holders of a file's encryption: the direct-access
// reader of the engine library and the in-memory document.
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane::pdf {

class TPDFDictionary;
class TPDFObject;

struct TSmartPDFEncryption {
  std::int32_t KeyLength = 0;  // bits; 0 when no supported combination was found
  std::int32_t Revision = 0;   // /R
  std::int32_t Version = 0;    // /V
  std::string Owner;           // /O
  std::string User;            // /U
  std::int32_t Permissions = 0;  // /P as a signed 32-bit value; enters the file key
  bool AES = false;
  // False when /EncryptMetadata is false: the file key then takes four 0xFF bytes more.
  bool EncryptMetadata = true;
};

// Fills a record from an /Encrypt dictionary (references inside it are resolved through its
// pool). Only /Filter /Standard with V 1 or 2 and R 2 or 3 (RC4), or V 4 and R 4 with both
// /StrF and /StmF naming the crypt filter /StdCF of method V2 (RC4) or AESV2 (AES), fills the
// key length; any other dictionary answers a record with key length 0 and no strings.
// nullptr answers the empty record.
TSmartPDFEncryption ReadStandardEncryption(const TPDFDictionary* encrypt);

// Encryption status as the direct-access reader counts it: 0 when the trailer has no /Encrypt
// entry; 1 when the dictionary's /V is not 0 (also for unsupported combinations, whose
// passwords never pass); 2 when /V is 0 or absent, or the entry is no dictionary.
std::uint8_t DirectAccessEncryptionStatus(bool trailerHasEncrypt, const TPDFDictionary* encrypt);
// Encryption status as the in-memory document counts it: 0 without an /Encrypt entry, 1 when
// ReadStandardEncryption finds a supported combination, 2 otherwise.
std::uint8_t DocumentEncryptionStatus(bool trailerHasEncrypt, const TPDFDictionary* encrypt);

// The first string of a trailer's /ID array (resolved through the trailer's pool), or empty.
std::string FirstDocumentID(const TPDFDictionary* trailer);

class TSmartPDFCrypt {
 public:
  // Algorithm modes.
  static constexpr std::uint8_t kModeRevision2 = 0;
  static constexpr std::uint8_t kModeRevision3 = 1;
  static constexpr std::uint8_t kModeAES = 2;

  // encryptionStatus: 1 when the file is encrypted; while it is 0 exactly the empty password
  // passes every check.
  TSmartPDFCrypt(const TSmartPDFEncryption& record, std::string documentId, std::uint8_t encryptionStatus);

  // True when password (bytes, no character conversion) is the user password; the file key it
  // gives is kept as LastFileKey.
  bool CheckUserPassword(std::string_view password);
  // True when password is the owner password: the user password is recovered from /O and
  // checked as above.
  bool CheckOwnerPassword(std::string_view password);
  // User check, then owner check; when one passes, the password is accepted and its file key
  // kept for MakeObjectKey, otherwise no password is accepted.
  void SetPassword(std::string_view password);

  // The key of one object: MD5 over the accepted file key, three bytes of objNumber and two
  // of generation (low bytes first) and, for AES, "sAlT"; its first min(n + 5, 16) bytes.
  std::string MakeObjectKey(std::int32_t objNumber, std::int32_t generation) const;
  // Decrypts, in place, every string and stream data inside object (dictionary values, array
  // elements, a stream's data and then its dictionary). References are not followed.
  // AES with an empty key throws EAESEmptyKey.
  void DecryptObject(std::string_view key, TPDFObject* object) const;
  // DecryptObject without stream data: the strings of object, a stream's dictionary included,
  // for a holder that decrypts stream data separately each time it is read.
  void DecryptStrings(std::string_view key, TPDFObject* object) const;
  // The reverse walk: RC4, or AES with a fresh IV for each string and stream.
  void EncryptObject(std::string_view key, TPDFObject* object) const;
  // One string or stream text decrypted or encrypted with key by the file's method.
  std::string DecryptBytes(std::string_view key, std::string_view data) const;
  std::string EncryptBytes(std::string_view key, std::string_view data) const;

  // True for a supported dictionary that lacks what every password check needs: an /O or /U
  // string shorter than 32 bytes, or no document ID. When no password passes on such a
  // dictionary, the file is damaged rather than locked: no password could open it.
  bool DictionaryDamaged() const;

  // "!" followed by the accepted password; empty when none passed.
  const std::string& AcceptedPasswordMark() const { return acceptedMark_; }
  bool PasswordAccepted() const { return !acceptedMark_.empty(); }
  const std::string& AcceptedFileKey() const { return acceptedKey_; }
  const std::string& LastFileKey() const { return workingKey_; }
  std::uint8_t Mode() const { return mode_; }
  // File key length n in bytes for the record's mode and key length.
  std::size_t KeySize() const;
  std::uint8_t EncryptionStatus() const { return status_; }
  const TSmartPDFEncryption& Encryption() const { return record_; }

 private:
  std::string ComputeFileKey(std::string_view paddedUserPassword) const;
  std::string ComputeUserValue(std::string_view fileKey) const;
  bool CheckPaddedUserPassword(const std::string& padded);
  void Walk(std::string_view key, TPDFObject* object, bool decrypt, bool streamData, int depth) const;

  std::string acceptedKey_;
  std::string workingKey_;
  std::string acceptedMark_;
  TSmartPDFEncryption record_;
  std::uint8_t status_;
  std::uint8_t mode_;
  std::string documentId_;
};

}  // namespace orvane::pdf
