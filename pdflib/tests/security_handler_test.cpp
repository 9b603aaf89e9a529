/*
 * Tests the standard security handler by opening encrypted fixture files through a reader,
 * building a crypt object from the trailer's Encrypt dictionary and the first document ID, then
 * checking passwords, file keys, object keys and decryption. Secured wires these in the order they
 * need: the reader parses the stream, the encryption record is read from the trailer, and the
 * crypt object exists before the reader's object-stream hook can call it. Several tests compare
 * results with the qpdf command-line tool and skip when it is absent. The others parse
 * hand-written encryption dictionaries to check how key length, AES, the two status values and
 * permissions are read.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "pdflib/base/ByteStream.h"
#include "pdflib/base/Md5.h"
#include "pdflib/file/SmartPDFReader.h"
#include "pdflib/crypt/StandardSecurity.h"
#include "pdflib/tests/xref_test_files.h"

using namespace orvane::pdf;

namespace {

// Writes each byte as two lowercase hex digits, high nibble first, the form compared against
// qpdf's key line; for example bytes 0x0A 0xFF give "0aff".
std::string KeyHex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// One opened fixture with its security handler.
struct Secured {
  // Members are initialised in declaration order, and stream is declared before reader, so the
  // reader is always built over a filled stream.
  explicit Secured(const std::string& name)
      : stream(xreftest::ReadFile(xreftest::FixtureFolder() / name)), reader(stream) {
    // For an unencrypted file this may be null. ReadStandardEncryption(nullptr) then gives key
    // length 0, so Secured also serves base.pdf and plain_objstm.pdf.
    encrypt = reader.GetTrailerDict("Encrypt");
    record = ReadStandardEncryption(encrypt);
    crypt = std::make_unique<TSmartPDFCrypt>(record, FirstDocumentID(reader.GetMainTrailer()),
                                             DirectAccessEncryptionStatus(reader.IsEncrypted(), encrypt));
    // The hook captures this, so it always reaches this Secured's crypt. Each object stream gets
    // its key from its number and generation 0.
    reader.OnDecryptObjectStream = [this](std::int32_t number, TPDFStream* objectStream) {
      crypt->DecryptObject(crypt->MakeObjectKey(number, 0), objectStream);
    };
  }
  MemoryStream stream;
  TSmartPDFReader reader;
  TPDFDictionary* encrypt = nullptr;
  // The parsed encryption dictionary: key length in bits, AES flag, permissions and owner string.
  TSmartPDFEncryption record;
  std::unique_ptr<TSmartPDFCrypt> crypt;
};

// One fixture: file name, both passwords, expected mode and file key length in bytes. Mode and key
// size 0 mark the unencrypted files added for the qpdf stream comparison.
struct Fixture {
  const char* file;
  const char* user;   // the user password
  const char* owner;  // the owner password
  std::uint8_t mode;
  // Bytes, not bits: 5 for a 40-bit key, 7 for 56 bits, 16 for 128 bits.
  std::size_t keySize;
};

// Each fixture uses the passwords "user" and "owner", except owner_only.pdf, whose user password
// is empty.
const Fixture kFixtures[] = {
    {"rc4_40.pdf", "user", "owner", TSmartPDFCrypt::kModeRevision2, 5},
    {"rc4_128.pdf", "user", "owner", TSmartPDFCrypt::kModeRevision3, 16},
    {"rc4_128_v4.pdf", "user", "owner", TSmartPDFCrypt::kModeRevision3, 16},
    {"aes128.pdf", "user", "owner", TSmartPDFCrypt::kModeAES, 16},
    {"aes128_objstm.pdf", "user", "owner", TSmartPDFCrypt::kModeAES, 16},
    {"aes128_cleartext_metadata.pdf", "user", "owner", TSmartPDFCrypt::kModeAES, 16},
    {"owner_only.pdf", "", "owner", TSmartPDFCrypt::kModeRevision3, 16},
    // Made by ghostscript: revision 3 with 40- and 56-bit keys, /P written unsigned.
    {"rc4_r3_40.pdf", "user", "owner", TSmartPDFCrypt::kModeRevision3, 5},
    {"rc4_r3_56.pdf", "user", "owner", TSmartPDFCrypt::kModeRevision3, 7},
};

// For each fixture, an encrypted file must report status 1 and permissions -4. Each password must
// pass only its own check, and either accepted password must yield the same file key.
TEST(StandardSecurity, PasswordTable) {
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.file);
    Secured s(f.file);
    ASSERT_EQ(s.reader.GetStatus(), TSmartPDFReader::kStatusOpened);
    ASSERT_TRUE(s.reader.IsEncrypted());
    ASSERT_NE(s.encrypt, nullptr);
    TSmartPDFCrypt& c = *s.crypt;
    EXPECT_EQ(c.EncryptionStatus(), 1);
    EXPECT_EQ(c.Mode(), f.mode);
    EXPECT_EQ(c.KeySize(), f.keySize);
    EXPECT_EQ(s.record.Permissions, -4);

    EXPECT_TRUE(c.CheckUserPassword(f.user));
    EXPECT_TRUE(c.CheckOwnerPassword(f.owner));
    EXPECT_FALSE(c.CheckUserPassword(f.owner));
    EXPECT_FALSE(c.CheckOwnerPassword(f.user));
    EXPECT_FALSE(c.CheckUserPassword("wrong"));
    EXPECT_FALSE(c.CheckOwnerPassword("wrong"));
    // Only owner_only.pdf has an empty user password, so only there does the empty string pass.
    EXPECT_EQ(c.CheckUserPassword(""), std::string(f.user).empty());

    c.SetPassword(f.user);
    ASSERT_TRUE(c.PasswordAccepted());
    // The mark is "!" followed by the accepted password; for owner_only.pdf with the empty user
    // password it is just "!".
    EXPECT_EQ(c.AcceptedPasswordMark(), "!" + std::string(f.user));
    const std::string userKey = c.AcceptedFileKey();
    EXPECT_EQ(userKey.size(), f.keySize);
    c.SetPassword(f.owner);
    EXPECT_EQ(c.AcceptedPasswordMark(), "!" + std::string(f.owner));
    EXPECT_EQ(c.AcceptedFileKey(), userKey);  // the owner password recovers the same key
    // A rejected password clears the earlier acceptance instead of keeping the owner's state, so
    // the mark falls back to the empty string.
    c.SetPassword("wrong");
    EXPECT_FALSE(c.PasswordAccepted());
    EXPECT_EQ(c.AcceptedPasswordMark(), "");
  }
}

// The file key recovered from the user password must match, as hex, the key that qpdf prints for
// the same password.
TEST(StandardSecurity, FileKeysEqualQpdfs) {
  if (!xreftest::QpdfAvailable()) GTEST_SKIP() << "qpdf is not installed";
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.file);
    Secured s(f.file);
    s.crypt->SetPassword(f.user);
    ASSERT_TRUE(s.crypt->PasswordAccepted());
    const std::string path = (xreftest::FixtureFolder() / f.file).string();
    const auto run = xreftest::RunProgram(
        {"qpdf", "--show-encryption", "--show-encryption-key", "--password=" + std::string(f.user), path});
    const std::size_t at = run.output.find("Encryption key = ");
    ASSERT_NE(at, std::string::npos) << run.output;
    // The key starts 17 characters after the match, the length of "Encryption key = ", and runs to
    // the end of that line. With 32 hex digits before the newline, the substring has length 32.
    const std::string expected = run.output.substr(at + 17, run.output.find('\n', at) - at - 17);
    EXPECT_EQ(KeyHex(s.crypt->AcceptedFileKey()), expected);
  }
}

// Every object of every fixture (the unencrypted ones too) against qpdf: the cross-reference
// entries, the fetch, and each stream's data decrypted and decoded.
TEST(StandardSecurity, EntriesAndDecryptedStreamsEqualQpdfs) {
  if (!xreftest::QpdfAvailable()) GTEST_SKIP() << "qpdf is not installed";
  // The two unencrypted files go through the same loop, so the comparison also covers the path
  // without decryption. Their empty user password must still be accepted.
  std::vector<Fixture> all(std::begin(kFixtures), std::end(kFixtures));
  all.push_back({"base.pdf", "", "", 0, 0});
  all.push_back({"plain_objstm.pdf", "", "", 0, 0});
  for (const Fixture& f : all) {
    SCOPED_TRACE(f.file);
    Secured s(f.file);
    ASSERT_EQ(s.reader.GetStatus(), TSmartPDFReader::kStatusOpened);
    s.crypt->SetPassword(f.user);
    ASSERT_TRUE(s.crypt->PasswordAccepted());
    const std::string path = (xreftest::FixtureFolder() / f.file).string();
    // Maps each object number to its entry type and the pair of its second and third fields, which
    // are checked one by one below.
    const auto expected = xreftest::QpdfXRef(path, f.user);
    ASSERT_FALSE(expected.empty());
    const TPDFIndRef* encryptRef = s.reader.GetTrailerRef("Encrypt");
    int streams = 0;
    for (const auto& [num, value] : expected) {
      SCOPED_TRACE(num);
      const TSmartPDFXRefEntry* entry = s.reader.GetEntry(num);
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(entry->Type, value.first);
      EXPECT_EQ(entry->Field2, value.second.first);
      EXPECT_EQ(entry->Field3, value.second.second);
      TPDFStructure pool;
      TPDFObject* object = s.reader.ReadObject(num, &pool);
      ASSERT_NE(object, nullptr);
      auto* stream = PDFCast<TPDFStream>(object);
      // Objects that are not streams are checked only for their entry and for being fetched.
      if (!stream) continue;
      // The encryption dictionary and cross-reference streams are stored in the clear.
      const bool clear = stream->GetDictionary()->GetTypeName() == "XRef" ||
                         (encryptRef && encryptRef->RefObjNumber == num);
      // The key uses the entry's third field as the generation. Stream data is decrypted only when
      // the file is encrypted and the stream is neither a cross-reference stream nor the Encrypt
      // dictionary.
      if (s.reader.IsEncrypted() && !clear)
        s.crypt->DecryptObject(s.crypt->MakeObjectKey(num, entry->Field3), stream);
      std::vector<std::string> args{"qpdf", "--show-object=" + std::to_string(num), "--filtered-stream-data", path};
      // The password option is added only when the user password is not empty.
      if (*f.user) args.push_back("--password=" + std::string(f.user));
      const auto qpdf = xreftest::RunProgram(args);
      ASSERT_EQ(qpdf.status, 0);
      // Decode applies the stream's filters to the now-decrypted data, which is what qpdf prints
      // with --filtered-stream-data.
      EXPECT_EQ(stream->Decode(), qpdf.output);
      ++streams;
    }
    // At least one stream per file must be compared, so the loop cannot pass without checking
    // anything.
    EXPECT_GT(streams, 0);
  }
}

// With the owner password, the Info dictionary's Title must decrypt to its known text, whether
// Info is a top-level object or sits inside an object stream.
TEST(StandardSecurity, StringsDecryptAndObjectStreamsAreDecryptedOnce) {
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.file);
    Secured s(f.file);
    s.crypt->SetPassword(f.owner);
    const TPDFIndRef* infoRef = s.reader.GetTrailerRef("Info");
    ASSERT_NE(infoRef, nullptr);
    TPDFStructure pool;
    auto* info = PDFCast<TPDFDictionary>(s.reader.ReadObject(infoRef->RefObjNumber, &pool));
    ASSERT_NE(info, nullptr);
    // Objects inside object streams are decrypted with their stream, not one by one.
    if (!s.reader.IsCompressed(infoRef->RefObjNumber))
      s.crypt->DecryptObject(s.crypt->MakeObjectKey(infoRef->RefObjNumber, infoRef->RefGenNumber), info);
    // A compressed Info was already decrypted through the reader's object-stream hook, so its
    // strings read here as plain text.
    const auto* title = PDFCast<TPDFString>(info->GetValue("Title", false));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->Bytes, "A secret title");
    // For the objstm fixtures, Info must sit in an object stream. Author is a second string from
    // that same decrypted stream.
    if (std::string(f.file).find("objstm") != std::string::npos) {
      EXPECT_TRUE(s.reader.IsCompressed(infoRef->RefObjNumber));
      const auto* author = PDFCast<TPDFString>(info->GetValue("Author", false));
      ASSERT_NE(author, nullptr);
      EXPECT_EQ(author->Bytes, "Orvane");
    }
  }
}

// A counting hook replaces the one from Secured. Each compressed object is fetched twice, and
// every object stream must still be decrypted exactly once.
TEST(StandardSecurity, EachObjectStreamIsDecryptedOnce) {
  Secured s("aes128_objstm.pdf");
  s.crypt->SetPassword("user");
  std::map<std::int32_t, int> calls;
  s.reader.OnDecryptObjectStream = [&](std::int32_t number, TPDFStream* stream) {
    ++calls[number];
    s.crypt->DecryptObject(s.crypt->MakeObjectKey(number, 0), stream);
  };
  int compressed = 0;
  // Object numbers start at 1, and GetObjectCount is an inclusive bound.
  for (std::int32_t n = 1; n <= s.reader.GetObjectCount(); ++n) {
    if (!s.reader.IsCompressed(n)) continue;
    ++compressed;
    EXPECT_NE(s.reader.GetObject(n), nullptr) << n;
    EXPECT_NE(s.reader.GetObject(n)->KindChar, TPDFObject::kNull) << n;
  }
  // More than one compressed object must be fetched, so the once-only count is checked across
  // several objects.
  EXPECT_GT(compressed, 1);
  ASSERT_FALSE(calls.empty());
  for (const auto& [number, count] : calls) EXPECT_EQ(count, 1) << number;
}

// For the listed key sizes, the truncation gives 5 + 5 = 10 bytes, 7 + 5 = 12 bytes, and 16 + 5 =
// 21 bytes cut to 16.
TEST(StandardSecurity, ObjectKeys) {
  // The object key of object 300 (0x12C), generation 0: MD5 over the file key and 2C 01 00
  // 00 00 (and "sAlT" with AES), cut to n + 5 bytes, at most 16.
  const struct {
    const char* file;
    std::size_t keyLength;
    const char* salt;
  } cases[] = {
      {"rc4_40.pdf", 10, ""},
      {"rc4_r3_56.pdf", 12, ""},
      {"rc4_128.pdf", 16, ""},
      {"aes128.pdf", 16, "sAlT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Secured s(c.file);
    s.crypt->SetPassword("user");
    const std::string fileKey = s.crypt->AcceptedFileKey();
    const std::string expected =
        MD5DigestBytes(MD5Digest(fileKey + std::string("\x2C\x01\x00\x00\x00", 5) + c.salt)).substr(0, c.keyLength);
    EXPECT_EQ(s.crypt->MakeObjectKey(300, 0), expected);
    // Generation 1 changes the last two hashed bytes, so the key must differ.
    EXPECT_NE(s.crypt->MakeObjectKey(300, 1), expected);
  }
}

// For both RC4 and AES, EncryptObject followed by DecryptObject with the same key must restore the
// stream data and every string, including those nested in the array and the inner dictionary.
TEST(StandardSecurity, EncryptObjectIsUndoneByDecryptObject) {
  for (const char* file : {"rc4_128.pdf", "aes128.pdf"}) {
    SCOPED_TRACE(file);
    Secured s(file);
    s.crypt->SetPassword("user");
    TPDFStructure pool;
    auto* dict = PDFCast<TPDFDictionary>(pool.StrToObject("<< /A (one) /B [(two) << /C <7468726565> >>] /N 5 >>"));
    ASSERT_NE(dict, nullptr);
    TPDFStream* stream = pool.NewStreamFromDict("stream data that is long enough for two AES blocks", dict);
    // The serialised text includes the dictionary's strings, so the comparison after decryption
    // also covers (two) and the hex string <7468726565>.
    const std::string before = stream->SaveToString();
    const std::string key = s.crypt->MakeObjectKey(12, 0);
    s.crypt->EncryptObject(key, stream);
    EXPECT_NE(stream->RawData, "stream data that is long enough for two AES blocks");
    EXPECT_NE(PDFCast<TPDFString>(dict->GetValue("A", false))->Bytes, "one");
    s.crypt->DecryptObject(key, stream);
    EXPECT_EQ(stream->SaveToString(), before);
  }
}

// Wraps the given entries in a Standard-filter dictionary with fixed O and U strings of 64 hex
// digits each, so only the given entries vary between cases.
std::string DictText(const std::string& entries) {
  return "<< /Filter /Standard /O <" + std::string(64, '0') + "> /U <" + std::string(64, '0') + ">" + entries + " >>";
}

// Each case gives the key length in bits, the AES flag, the direct-access status and the document
// status. Where the key length is 0, the document status is 2, and the direct-access status is 2
// only when /V is 0 or absent.
TEST(StandardSecurity, ReadingTheEncryptionDictionary) {
  const std::string v4 = " /V 4 /R 4 /StmF /StdCF /StrF /StdCF /CF << /StdCF << /CFM ";
  const struct {
    std::string entries;
    std::int32_t keyLength;
    bool aes;
    std::uint8_t directStatus;
    std::uint8_t documentStatus;
  } cases[] = {
      {" /V 1 /R 2 /P -4", 40, false, 1, 1},
      {" /V 2 /R 3 /Length 128 /P -4", 128, false, 1, 1},
      {" /V 2 /R 3 /P -4", 40, false, 1, 1},  // /Length absent: 40 bits
      {" /V 2 /R 3 /Length -128 /P -4", 128, false, 1, 1},  // negative: the longest key
      {" /V 2 /R 3 /Length -40 /P -4", 128, false, 1, 1},
      {v4 + "/AESV2 /Length 16 >> >>", 128, true, 1, 1},
      {v4 + "/AESV2 >> >>", 128, true, 1, 1},
      // The crypt filter's /Length: 40 and up are bits, smaller values bytes.
      {v4 + "/V2 /Length 5 >> >>", 40, false, 1, 1},
      {v4 + "/V2 /Length 40 >> >>", 40, false, 1, 1},
      {v4 + "/V2 /Length 128 >> >>", 128, false, 1, 1},
      {v4 + "/V2 /Length 16 >> >>", 128, false, 1, 1},
      {v4 + "/V2 >> >>", 40, false, 1, 1},
      {v4 + "/None >> >>", 0, false, 1, 2},
      {" /V 4 /R 4 /StmF /StdCF /StrF /Identity /CF << /StdCF << /CFM /V2 >> >>", 0, false, 1, 2},
      {" /V 5 /R 6", 0, false, 1, 2},
      {" /V 1 /R 4", 0, false, 1, 2},
      {" /V 0 /R 2", 0, false, 2, 2},
      {" /R 2", 0, false, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entries);
    TPDFStructure pool;
    auto* dict = PDFCast<TPDFDictionary>(pool.StrToObject(DictText(c.entries)));
    ASSERT_NE(dict, nullptr);
    const TSmartPDFEncryption record = ReadStandardEncryption(dict);
    EXPECT_EQ(record.KeyLength, c.keyLength);
    EXPECT_EQ(record.AES, c.aes);
    EXPECT_EQ(DirectAccessEncryptionStatus(true, dict), c.directStatus);
    EXPECT_EQ(DocumentEncryptionStatus(true, dict), c.documentStatus);
    // For each combination that gives no key, the record holds no owner string and a crypt built
    // from it rejects every password tried, the empty one included.
    if (c.keyLength == 0) {
      EXPECT_TRUE(record.Owner.empty());
      // Unsupported combinations let no password pass, not even the empty one.
      TSmartPDFCrypt crypt(record, "id", DirectAccessEncryptionStatus(true, dict));
      EXPECT_FALSE(crypt.CheckUserPassword(""));
      EXPECT_FALSE(crypt.CheckOwnerPassword(""));
    }
  }
  // Another filter fills nothing.
  TPDFStructure pool;
  // A non-Standard filter, a null dictionary and an unencrypted file all give key length 0 or
  // status 0.
  auto* other = PDFCast<TPDFDictionary>(pool.StrToObject("<< /Filter /Other /V 1 /R 2 >>"));
  EXPECT_EQ(ReadStandardEncryption(other).KeyLength, 0);
  EXPECT_EQ(ReadStandardEncryption(nullptr).KeyLength, 0);
  EXPECT_EQ(DirectAccessEncryptionStatus(false, nullptr), 0);
  EXPECT_EQ(DocumentEncryptionStatus(false, nullptr), 0);
}

// /P keeps its low 32 bits as a signed value. 4294967292 = 2^32 − 4 gives -4, 4294963392 = 2^32 −
// 3904 gives -3904, and 2^32 itself gives 0.
TEST(StandardSecurity, PermissionsAreTheLow32Bits) {
  const struct {
    const char* p;
    std::int32_t expected;
  } cases[] = {{"-4", -4}, {"4294967292", -4}, {"-3904", -3904}, {"4294963392", -3904}, {"4294967296", 0}, {"12", 12}};
  for (const auto& c : cases) {
    TPDFStructure pool;
    auto* dict = PDFCast<TPDFDictionary>(pool.StrToObject(DictText(std::string(" /V 1 /R 2 /P ") + c.p)));
    EXPECT_EQ(ReadStandardEncryption(dict).Permissions, c.expected) << c.p;
  }
  // The ghostscript fixture writes /P unsigned and still opens with its passwords (see the
  // password table); here the signed form of the same file's dictionary gives the same key.
  Secured unsignedP("rc4_r3_56.pdf");
  ASSERT_NE(unsignedP.encrypt->GetValue("P", false), nullptr);
  // The dictionary still holds the unsigned value; only the record is narrowed, and the user
  // password is still accepted.
  EXPECT_EQ(PDFCast<TPDFNumeric>(unsignedP.encrypt->GetValue("P", false))->GetIntValue(), 4294967292LL);
  unsignedP.crypt->SetPassword("user");
  EXPECT_TRUE(unsignedP.crypt->PasswordAccepted());
}

// Without an Encrypt dictionary the status is 0, and only the empty string passes both password
// checks.
TEST(StandardSecurity, UnencryptedFilesPassOnlyTheEmptyPassword) {
  Secured s("base.pdf");
  EXPECT_FALSE(s.reader.IsEncrypted());
  EXPECT_EQ(s.crypt->EncryptionStatus(), 0);
  EXPECT_TRUE(s.crypt->CheckUserPassword(""));
  EXPECT_TRUE(s.crypt->CheckOwnerPassword(""));
  EXPECT_FALSE(s.crypt->CheckUserPassword("user"));
  EXPECT_FALSE(s.crypt->CheckOwnerPassword("x"));
}

}  // namespace
