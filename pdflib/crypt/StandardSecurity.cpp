/*
 * Reads a Standard /Encrypt dictionary into a TSmartPDFEncryption record, then checks passwords
 * and derives keys from it. A user check hashes the padded password with /O, /P and the first
 * document ID into a file key, rebuilds /U from that key with RC4 and compares the result. An
 * owner check first recovers the user password from /O with a key taken from the owner password.
 * SetPassword keeps the file key of the check that passed, MakeObjectKey extends it for each
 * object, and Walk applies RC4 or AES with such a key to the strings and streams of an object.
 */
#include "pdflib/crypt/StandardSecurity.h"

#include <algorithm>

#include "pdflib/base/NumberText.h"
#include "pdflib/crypt/AES128.h"
#include "pdflib/base/Md5.h"
#include "pdflib/objects/PDFStructure.h"
#include "pdflib/crypt/RC4.h"

namespace orvane::pdf {
namespace {

// The bytes every password is filled up with to 32.
constexpr char kPasswordPad[33] =
    "\x28\xBF\x4E\x5E\x4E\x75\x8A\x41\x64\x00\x4E\x56\xFF\xFA\x01\x08"
    "\x2E\x2E\x00\xB6\xD0\x68\x3E\x80\x2F\x0C\xA9\xFE\x64\x53\x69\x7A";
// The explicit length of 32 keeps the zero bytes inside the pad, which a terminated string would
// stop at.
const std::string_view kPad(kPasswordPad, 32);

// Objects nest no deeper than the parser allows; the bound also stops cycles made by hand.
constexpr int kMaxWalkDepth = 512;

// Keeps at most 32 password bytes and fills the rest from the start of the pad. A 5-byte password
// takes 27 pad bytes, and an empty one becomes the pad itself.
std::string FillPassword(std::string_view password) {
  std::string filled(password.substr(0, 32));
  filled.append(kPad.substr(0, 32 - filled.size()));
  return filled;
}

// The raw 16-byte MD5 digest as a string.
std::string Digest(std::string_view bytes) { return MD5DigestBytes(MD5Digest(bytes)); }

// Gives the RC4 keys of the revision 3 passes, where each byte of the file key is xored with the
// pass number.
std::string XorKey(std::string_view key, std::uint8_t value) {
  std::string out(key);
  for (char& c : out) c = static_cast<char>(static_cast<std::uint8_t>(c) ^ value);
  return out;
}

// A missing entry, or one of another type, answers an empty string.
std::string NameOf(const TPDFDictionary* dict, std::string_view key) {
  const auto* name = PDFCast<TPDFName>(dict->GetValue(key, true));
  return name ? name->NameValue : std::string();
}

std::string StringOf(const TPDFDictionary* dict, std::string_view key) {
  const auto* string = PDFCast<TPDFString>(dict->GetValue(key, true));
  return string ? string->Bytes : std::string();
}

// The crypt filter's /Length is written in bits by some producers and in bytes by others:
// values of 40 and up are bits, smaller positive values bytes.
std::int32_t CryptFilterKeyBits(const TPDFDictionary* filter, std::int32_t absent) {
  const auto* length = PDFCast<TPDFNumeric>(filter->GetValue("Length", true));
  if (!length) return absent;
  const std::int64_t value = length->GetIntValue();
  // For example, 128 stays 128 bits, 16 becomes 128, 5 becomes 40, and 0 or a negative value falls
  // back to absent.
  if (value >= 40) return ClampToInt32(value);
  if (value > 0) return static_cast<std::int32_t>(value * 8);
  return absent;
}

}  // namespace

TSmartPDFEncryption ReadStandardEncryption(const TPDFDictionary* encrypt) {
  TSmartPDFEncryption record;
  if (!encrypt || NameOf(encrypt, "Filter") != "Standard") return record;
  const std::int32_t v = ClampToInt32(encrypt->GetInteger("V", 0));
  const std::int32_t r = ClampToInt32(encrypt->GetInteger("R", 0));
  const std::int32_t length = ClampToInt32(encrypt->GetInteger("Length", 0));

  std::int32_t keyBits = 0;
  bool aes = false;
  bool encryptMetadata = true;
  // /V 1 always gives 40 bits, whatever /Length says; /V 2 with /Length 128 gives 128.
  if ((v == 1 || v == 2) && (r == 2 || r == 3)) {
    // /Length defaults to 40 bits when absent. A negative one is damage and, like one above
    // 128 bits, stands for the longest key, the one such files are opened with elsewhere.
    keyBits = v == 2 && length < 0 ? 128 : (v == 2 && length > 0) ? length : 40;
  } else if (v == 4 && r == 4 && NameOf(encrypt, "StrF") == "StdCF" && NameOf(encrypt, "StmF") == "StdCF") {
    const auto* filters = PDFCast<TPDFDictionary>(encrypt->GetValue("CF", true));
    const auto* standard = filters ? PDFCast<TPDFDictionary>(filters->GetValue("StdCF", true)) : nullptr;
    if (standard) {
      const std::string method = NameOf(standard, "CFM");
      // Any other /CFM, or a missing /StdCF, leaves keyBits at 0, and the record is then answered
      // empty.
      if (method == "AESV2") {
        aes = true;
        keyBits = CryptFilterKeyBits(standard, 128);
      } else if (method == "V2") {
        keyBits = CryptFilterKeyBits(standard, 40);
      }
    }
    // /EncryptMetadata is read only in the V 4 branch; the RC4 revisions keep the default of true.
    if (const auto* flag = PDFCast<TPDFBoolean>(encrypt->GetValue("EncryptMetadata", true)))
      encryptMetadata = flag->BoolValue;
  }
  // An unsupported combination answers the default record: key length 0 and no /O or /U.
  if (keyBits == 0) return record;

  record.KeyLength = keyBits;
  record.Revision = r;
  record.Version = v;
  record.Owner = StringOf(encrypt, "O");
  record.User = StringOf(encrypt, "U");
  // Some producers write /P unsigned (4294967292 for -4): only the low 32 bits count.
  const std::int64_t p = encrypt->GetInteger("P", 0);
  // Converting through uint64 and then uint32 keeps the low 32 bits of both signed and unsigned
  // writings, so -4 also stays -4.
  record.Permissions = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(p)));
  record.AES = aes;
  record.EncryptMetadata = encryptMetadata;
  return record;
}

std::uint8_t DirectAccessEncryptionStatus(bool trailerHasEncrypt, const TPDFDictionary* encrypt) {
  if (!trailerHasEncrypt) return 0;
  if (!encrypt) return 2;
  // Only /V is consulted: a dictionary with /V 3, for example, still counts as 1.
  return encrypt->GetInteger("V", 0) != 0 ? 1 : 2;
}

std::uint8_t DocumentEncryptionStatus(bool trailerHasEncrypt, const TPDFDictionary* encrypt) {
  if (!trailerHasEncrypt) return 0;
  return ReadStandardEncryption(encrypt).KeyLength != 0 ? 1 : 2;
}

std::string FirstDocumentID(const TPDFDictionary* trailer) {
  if (!trailer) return std::string();
  const auto* ids = PDFCast<TPDFArray>(trailer->GetValue("ID", true));
  if (!ids || ids->GetCount() == 0) return std::string();
  TPDFObject* first = ids->GetItem(0);
  // One reference is followed for the first element only; any other non-string answers empty.
  if (auto* ref = PDFCast<TPDFIndRef>(first)) first = ref->Resolve();
  const auto* id = PDFCast<TPDFString>(first);
  return id ? id->Bytes : std::string();
}

TSmartPDFCrypt::TSmartPDFCrypt(const TSmartPDFEncryption& record, std::string documentId,
                               std::uint8_t encryptionStatus)
    : record_(record), status_(encryptionStatus), documentId_(std::move(documentId)) {
  // Without AES, revision 2 selects the 40-bit-only mode; revisions 3 and 4 with RC4 share
  // kModeRevision3.
  if (record_.AES)
    mode_ = kModeAES;
  else
    mode_ = record_.Revision == 2 ? kModeRevision2 : kModeRevision3;
}

bool TSmartPDFCrypt::DictionaryDamaged() const {
  // An unsupported record (key length 0) never counts as damaged.
  return record_.KeyLength > 0 && (record_.Owner.size() < 32 || record_.User.size() < 32 || documentId_.empty());
}

std::size_t TSmartPDFCrypt::KeySize() const {
  if (mode_ == kModeAES) return 16;
  if (mode_ == kModeRevision2) return 5;
  // For example, 40 bits give 5 bytes and 44 bits give 5 as well. A length outside 40 to 128 uses
  // 16.
  if (record_.KeyLength >= 40 && record_.KeyLength <= 128) return static_cast<std::size_t>(record_.KeyLength / 8);
  return 16;
}

std::string TSmartPDFCrypt::ComputeFileKey(std::string_view paddedUserPassword) const {
  const std::size_t n = KeySize();
  MD5Context md5;
  md5.Update(paddedUserPassword);
  md5.Update(record_.Owner);
  // /P enters the hash as four bytes, low byte first: -4 becomes FC FF FF FF.
  const auto p = static_cast<std::uint32_t>(record_.Permissions);
  const char pBytes[4] = {static_cast<char>(p & 0xFF), static_cast<char>((p >> 8) & 0xFF),
                          static_cast<char>((p >> 16) & 0xFF), static_cast<char>((p >> 24) & 0xFF)};
  md5.Update(std::string_view(pBytes, 4));
  md5.Update(documentId_);
  if (record_.Revision >= 4 && !record_.EncryptMetadata) md5.Update("\xFF\xFF\xFF\xFF");
  std::string digest = MD5DigestBytes(md5.Finish());
  // Outside revision 2, the first n bytes are hashed again 50 times; revision 2 just takes the
  // first 5 bytes.
  if (mode_ != kModeRevision2)
    for (int i = 0; i < 50; ++i) digest = Digest(std::string_view(digest).substr(0, n));
  return digest.substr(0, n);
}

std::string TSmartPDFCrypt::ComputeUserValue(std::string_view fileKey) const {
  // Revision 2 stores the pad encrypted with the file key, and the check compares all of it with
  // /U.
  if (mode_ == kModeRevision2) return RC4Crypt(fileKey, kPad);
  // The MD5 of pad and document ID is encrypted, then encrypted 19 more times with the key xored
  // with 1 to 19. Only its first 16 bytes are compared, so the 16 zero bytes appended after it
  // just bring it to /U's usual 32.
  std::string value = RC4Crypt(fileKey, Digest(std::string(kPad) + documentId_));
  for (int i = 1; i <= 19; ++i) value = RC4Crypt(XorKey(fileKey, static_cast<std::uint8_t>(i)), value);
  value.append(16, '\0');
  return value;
}

bool TSmartPDFCrypt::CheckPaddedUserPassword(const std::string& padded) {
  workingKey_ = ComputeFileKey(padded);
  const std::string computed = ComputeUserValue(workingKey_);
  if (mode_ == kModeRevision2) return computed == record_.User;
  return record_.User.size() >= 16 && computed.compare(0, 16, record_.User, 0, 16) == 0;
}

bool TSmartPDFCrypt::CheckUserPassword(std::string_view password) {
  // An unencrypted file accepts only the empty password and computes no key.
  if (status_ == 0) return password.empty();
  if (record_.KeyLength == 0) return false;
  return CheckPaddedUserPassword(FillPassword(password));
}

bool TSmartPDFCrypt::CheckOwnerPassword(std::string_view password) {
  if (status_ == 0) return password.empty();
  if (record_.KeyLength == 0) return false;
  const std::size_t n = KeySize();
  // The owner key is the MD5 of the padded owner password, cut to n bytes after the same 50 passes
  // as the file key.
  std::string digest = Digest(FillPassword(password));
  // Each of the 50 passes hashes the first n bytes, as for the file key: producers write /O
  // that way, and for keys shorter than 128 bits hashing all 16 bytes gives another key.
  if (mode_ != kModeRevision2)
    for (int i = 0; i < 50; ++i) digest = Digest(std::string_view(digest).substr(0, n));
  const std::string ownerKey = digest.substr(0, n);
  std::string userPassword;
  if (mode_ == kModeRevision2) {
    userPassword = RC4Crypt(ownerKey, record_.Owner);
  } else {
    userPassword = record_.Owner;
    // The passes run from 19 down to 0, undoing in reverse order the 20 encryptions that wrote /O.
    // The result is padded like a typed password and checked as one.
    for (int i = 19; i >= 0; --i) userPassword = RC4Crypt(XorKey(ownerKey, static_cast<std::uint8_t>(i)), userPassword);
  }
  return CheckPaddedUserPassword(FillPassword(userPassword));
}

void TSmartPDFCrypt::SetPassword(std::string_view password) {
  // Because of short-circuiting, the owner check runs only when the user check fails. workingKey_
  // therefore holds the key of whichever check passed.
  if (CheckUserPassword(password) || CheckOwnerPassword(password)) {
    // The "!" makes the mark non-empty even for an accepted empty password, which PasswordAccepted
    // relies on.
    acceptedMark_ = "!" + std::string(password);
    // An unencrypted file keeps an empty accepted key.
    acceptedKey_ = status_ == 0 ? std::string() : workingKey_;
  } else {
    acceptedMark_.clear();
  }
}

std::string TSmartPDFCrypt::MakeObjectKey(std::int32_t objNumber, std::int32_t generation) const {
  std::string material = acceptedKey_;
  const auto obj = static_cast<std::uint32_t>(objNumber);
  const auto gen = static_cast<std::uint32_t>(generation);
  material += static_cast<char>(obj & 0xFF);
  material += static_cast<char>((obj >> 8) & 0xFF);
  material += static_cast<char>((obj >> 16) & 0xFF);
  material += static_cast<char>(gen & 0xFF);
  material += static_cast<char>((gen >> 8) & 0xFF);
  if (mode_ == kModeAES) material += "sAlT";
  // Only the low three bytes of objNumber and two of generation enter. A 5-byte file key gives a
  // 10-byte object key, while a 16-byte key gives 16.
  return Digest(material).substr(0, std::min<std::size_t>(acceptedKey_.size() + 5, 16));
}

std::string TSmartPDFCrypt::DecryptBytes(std::string_view key, std::string_view data) const {
  return mode_ == kModeAES ? AESDecryptCBC(key, data) : RC4Crypt(key, data);
}

std::string TSmartPDFCrypt::EncryptBytes(std::string_view key, std::string_view data) const {
  return mode_ == kModeAES ? AESEncryptCBC(key, data) : RC4Crypt(key, data);
}

void TSmartPDFCrypt::Walk(std::string_view key, TPDFObject* object, bool decrypt, bool streamData, int depth) const {
  // The depth bound ends the walk both on very deep nesting and on containers that hold
  // themselves.
  if (!object || depth > kMaxWalkDepth) return;
  // Numbers, names, references and other kinds are left as they are, so referenced objects need a
  // walk of their own.
  switch (object->KindChar) {
    case TPDFObject::kString: {
      auto* string = static_cast<TPDFString*>(object);
      string->Bytes = decrypt ? DecryptBytes(key, string->Bytes) : EncryptBytes(key, string->Bytes);
      break;
    }
    case TPDFObject::kArray: {
      auto* array = static_cast<TPDFArray*>(object);
      for (int i = 0; i < array->GetCount(); ++i) Walk(key, array->GetItem(i), decrypt, streamData, depth + 1);
      break;
    }
    case TPDFObject::kDictionary: {
      auto* dict = static_cast<TPDFDictionary*>(object);
      for (int i = 0; i < dict->GetCount(); ++i) Walk(key, dict->GetPair(i).second, decrypt, streamData, depth + 1);
      break;
    }
    case TPDFObject::kStream: {
      auto* stream = static_cast<TPDFStream*>(object);
      // Stream data is handled before its dictionary; DecryptStrings passes false here and leaves
      // RawData as read.
      if (streamData)
        stream->RawData = decrypt ? DecryptBytes(key, stream->RawData) : EncryptBytes(key, stream->RawData);
      Walk(key, stream->GetDictionary(), decrypt, streamData, depth + 1);
      break;
    }
    default:
      break;
  }
}

// The three entry points differ only in direction and in whether stream data is touched, and each
// starts at depth 0.
void TSmartPDFCrypt::DecryptObject(std::string_view key, TPDFObject* object) const { Walk(key, object, true, true, 0); }

void TSmartPDFCrypt::DecryptStrings(std::string_view key, TPDFObject* object) const { Walk(key, object, true, false, 0); }

void TSmartPDFCrypt::EncryptObject(std::string_view key, TPDFObject* object) const { Walk(key, object, false, true, 0); }

}  // namespace orvane::pdf
