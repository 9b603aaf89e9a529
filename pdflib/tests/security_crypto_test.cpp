#include <gtest/gtest.h>

#include <set>
#include <string>

#include "pdflib/crypt/AES128.h"
#include "pdflib/crypt/RC4.h"

using namespace orvane::pdf;

namespace {

std::string Hex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return out;
}

std::string ToHex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

TOndaraAES128::Block BlockOf(std::string_view hex) {
  const std::string bytes = Hex(hex);
  TOndaraAES128::Block block{};
  std::copy(bytes.begin(), bytes.end(), block.begin());
  return block;
}

std::string HexOf(const TOndaraAES128::Block& block) {
  return ToHex(std::string_view(reinterpret_cast<const char*>(block.data()), block.size()));
}

TEST(AES128, Fips197Vectors) {
  const struct {
    const char* key;
    const char* plain;
    const char* cipher;
  } cases[] = {
      // Appendix B (the cipher example) and Appendix C.1 (AES-128).
      {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32"},
      {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
  };
  for (const auto& c : cases) {
    TOndaraAES128 aes;
    aes.SetKey(Hex(c.key));
    EXPECT_EQ(HexOf(aes.EncryptBlock(BlockOf(c.plain))), c.cipher);
    EXPECT_EQ(HexOf(aes.DecryptBlock(BlockOf(c.cipher))), c.plain);
  }
}

TEST(AES128, CbcVectorsOfSp800_38A) {
  const std::string key = Hex("2b7e151628aed2a6abf7158809cf4f3c");
  const std::string iv = Hex("000102030405060708090a0b0c0d0e0f");
  const std::string plain = Hex(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
  const std::string cipher =
      "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
      "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7";
  TOndaraAES128 aes;
  EXPECT_EQ(ToHex(aes.EncryptCBC(key, iv, plain)), cipher);
  EXPECT_EQ(aes.DecryptCBC(key, iv, Hex(cipher)), plain);
  // A trailing partial block is left out.
  EXPECT_EQ(ToHex(aes.EncryptCBC(key, iv, plain.substr(0, 20))), cipher.substr(0, 32));
}

TEST(AES128, PaddingAndIV) {
  const std::string key = Hex("000102030405060708090a0b0c0d0e0f");
  std::set<std::string> ivs;
  for (std::size_t length = 0; length <= 40; ++length) {
    const std::string plain(length, static_cast<char>('a' + length % 26));
    const std::string text = AESEncryptCBC(key, plain);
    // IV plus the data padded to the next whole block (a full block of padding at 16).
    EXPECT_EQ(text.size(), 16 + (length / 16 + 1) * 16) << length;
    // Four integers below 16777215, low byte first: every fourth byte is 0.
    for (int i = 3; i < 16; i += 4) EXPECT_EQ(text[static_cast<std::size_t>(i)], '\0') << length;
    ivs.insert(text.substr(0, 16));
    EXPECT_EQ(AESDecryptCBC(key, text), plain) << length;
  }
  EXPECT_GT(ivs.size(), 30u);  // a fresh IV for each encryption
  // With a given IV the result is fixed: the SP 800-38A first block, then a block of padding.
  const std::string iv = Hex("000102030405060708090a0b0c0d0e0f");
  const std::string known = AESEncryptCBCWithIV(Hex("2b7e151628aed2a6abf7158809cf4f3c"), iv,
                                                Hex("6bc1bee22e409f96e93d7e117393172a"));
  EXPECT_EQ(ToHex(known.substr(0, 32)), "000102030405060708090a0b0c0d0e0f7649abac8119b246cee98e9b12e9197d");
}

TEST(AES128, DecryptEdgeCases) {
  const std::string key = Hex("000102030405060708090a0b0c0d0e0f");
  const std::string iv(16, '\x07');
  // IV and one block whose last decrypted byte is 16: the whole block is padding.
  EXPECT_EQ(AESEncryptCBCWithIV(key, iv, "").size(), 32u);
  EXPECT_EQ(AESDecryptCBC(key, AESEncryptCBCWithIV(key, iv, "")), "");
  // Sixteen bytes or less: nothing to decrypt.
  EXPECT_EQ(AESDecryptCBC(key, iv), "");
  EXPECT_EQ(AESDecryptCBC(key, "short"), "");
  // A last byte larger than the text drops the whole text, and no more.
  TOndaraAES128 aes;
  const std::string block = std::string(15, 'x') + '\xFF';
  EXPECT_EQ(AESDecryptCBC(key, iv + aes.EncryptCBC(key, iv, block)), "");
  // A last byte of 0 drops nothing.
  const std::string zero = std::string(15, 'y') + '\0';
  EXPECT_EQ(AESDecryptCBC(key, iv + aes.EncryptCBC(key, iv, zero)), zero);
  // Ciphertext that is no whole number of blocks: the partial block is ignored.
  const std::string text = AESEncryptCBCWithIV(key, iv, "hello");
  EXPECT_EQ(AESDecryptCBC(key, text + "abc"), "hello");
  try {
    AESDecryptCBC("", text);
    FAIL() << "an empty key must throw";
  } catch (const EAESEmptyKey& e) {
    EXPECT_STREQ(e.what(), "AES Decryption with empty key");
  }
}

TEST(RC4, Rfc6229KeyStreams) {
  // Encrypting zeros yields the key stream.
  const std::string zeros(4112, '\0');
  const struct {
    const char* key;
    std::size_t offset;
    const char* stream;
  } cases[] = {
      {"0102030405", 0, "b2396305f03dc027ccc3524a0a1118a8"},
      {"0102030405", 16, "6982944f18fc82d589c403a47a0d0919"},
      {"0102030405", 240, "28cb1132c96ce286421dcaadb8b69eae"},
      {"0102030405", 256, "1cfcf62b03eddb641d77dfcf7f8d8c93"},
      {"0102030405", 496, "42b7d0cdd918a8a33dd51781c81f4041"},
      {"0102030405", 4080, "068326a2118416d21f9d04b2cd1ca050"},
      {"0102030405", 4096, "ff25b58995996707e51fbdf08b34d875"},
      {"0102030405060708090a0b0c0d0e0f10", 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
      {"0102030405060708090a0b0c0d0e0f10", 16, "5248c4959014126a6e8a84f11d1a9e1c"},
      {"0102030405060708090a0b0c0d0e0f10", 240, "065902e4b620f6cc36c8589f66432f2b"},
      {"0102030405060708090a0b0c0d0e0f10", 256, "d39d566bc6bce3010768151549f3873f"},
      {"0102030405060708090a0b0c0d0e0f10", 4080, "ff38265c1642c1abe8d3c2fe5e572bf8"},
      {"0102030405060708090a0b0c0d0e0f10", 4096, "a36a4c301ae8ac13610ccbc12256cacc"},
  };
  for (const auto& c : cases) {
    const std::string stream = RC4Crypt(Hex(c.key), zeros);
    ASSERT_EQ(stream.size(), zeros.size());
    EXPECT_EQ(ToHex(stream.substr(c.offset, 16)), c.stream) << c.key << " @" << c.offset;
  }
}

TEST(RC4, IsItsOwnInverseAndLeavesDataAloneWithoutKey) {
  const std::string data("Some text with \0 bytes", 22);
  const std::string key = "Key";
  EXPECT_NE(RC4Crypt(key, data), data);
  EXPECT_EQ(RC4Crypt(key, RC4Crypt(key, data)), data);
  EXPECT_EQ(RC4Crypt("", data), data);
  EXPECT_EQ(RC4Crypt(key, ""), "");
}

}  // namespace
