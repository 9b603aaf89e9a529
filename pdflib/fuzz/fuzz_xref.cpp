// libFuzzer target: a whole file through the cross-reference reader. Opens the input, checks
// the passwords of the standard security handler when it is encrypted, and fetches, decrypts
// and decodes every object it lists.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "pdflib/base/ByteStream.h"
#include "pdflib/file/PDFXRefReader.h"
#include "pdflib/file/SmartPDFReader.h"
#include "pdflib/crypt/StandardSecurity.h"

using namespace orvane::pdf;

namespace {

// Each stream's Decode is capped at this many bytes, 4 << 20 = 4,194,304, so a stream that expands
// hugely stops early.
constexpr std::size_t kMaxDecoded = std::size_t{4} << 20;
// The object loop stops here even when the cross-reference lists more objects.
constexpr std::int32_t kMaxObjects = 20000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
  // Only the start-xref search runs here, on its own reader over the same stream, before the full
  // reader opens the file.
  TPDFXRefReader(stream).FindStartXRef();
  TSmartPDFReader reader(stream);
  if (reader.GetStatus() != TSmartPDFReader::kStatusOpened) return 0;

  TPDFDictionary* encrypt = reader.GetTrailerDict("Encrypt");
  const TSmartPDFEncryption record = ReadStandardEncryption(encrypt);
  const std::uint8_t status = DirectAccessEncryptionStatus(reader.IsEncrypted(), encrypt);
  DocumentEncryptionStatus(reader.IsEncrypted(), encrypt);
  TSmartPDFCrypt crypt(record, FirstDocumentID(reader.GetMainTrailer()), status);
  // Each password is tried as user and as owner password before SetPassword, and the loop stops at
  // the first one accepted.
  for (const char* password : {"", "user", "owner"}) {
    crypt.CheckUserPassword(password);
    crypt.CheckOwnerPassword(password);
    crypt.SetPassword(password);
    if (crypt.PasswordAccepted()) break;
  }
  // Objects are decrypted only when the status is 1 and a password was accepted; otherwise they
  // are decoded as stored.
  const bool decrypt = status == 1 && crypt.PasswordAccepted();
  // Object streams are decrypted through this callback with the key for generation 0 as the reader
  // opens them.
  if (decrypt)
    reader.OnDecryptObjectStream = [&crypt](std::int32_t number, TPDFStream* objectStream) {
      crypt.DecryptObject(crypt.MakeObjectKey(number, 0), objectStream);
    };

  reader.GetTrailerDict("Root");
  reader.GetTrailerDict("Info");
  reader.GetTrailerRef("Root");
  const std::int32_t count = std::min(reader.GetObjectCount(), kMaxObjects);
  for (std::int32_t n = 1; n <= count; ++n) {
    reader.IsCompressed(n);
    const std::shared_ptr<TPDFObject> object = reader.GetObject(n);
    if (!object) continue;
    // Objects held in an object stream are skipped here, since their stream went through
    // OnDecryptObjectStream.
    if (decrypt && !reader.IsCompressed(n)) {
      const std::string key = crypt.MakeObjectKey(n, object->GenNumber);
      crypt.DecryptObject(key, object.get());
      // Every seventh object (7, 14, 21, ...) also goes through encryption and decryption again.
      if (n % 7 == 0) {
        // Encrypting again and back must leave a readable object.
        crypt.EncryptObject(key, object.get());
        crypt.DecryptObject(key, object.get());
      }
    }
    if (auto* s = PDFCast<TPDFStream>(object.get())) s->Decode(kMaxDecoded);
    object->SaveToString();
  }
  return 0;
}
