/*
 * Checks the MD5 routines against the published test vectors, then checks the raw-byte and hex
 * forms of a digest. It also checks that the stream digest and the incremental digest both match
 * the one-shot digest at sizes around the block and padding boundaries.
 */
#include <gtest/gtest.h>

#include <string>

#include "pdflib/base/ByteStream.h"
#include "pdflib/base/Md5.h"

using namespace orvane::pdf;

TEST(Md5, Rfc1321TestSuite) {
  const struct {
    const char* input;
    const char* hex;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) EXPECT_EQ(MD5ToHex(MD5Digest(c.input)), c.hex) << '"' << c.input << '"';
}

TEST(Md5, EmptyInputGivesTheKnownConstant) {
  const unsigned char expected[16] = {0xD4, 0x1D, 0x8C, 0xD9, 0x8F, 0x00, 0xB2, 0x04,
                                      0xE9, 0x80, 0x09, 0x98, 0xEC, 0xF8, 0x42, 0x7E};
  EXPECT_EQ(MD5DigestBytes(MD5Digest("")), std::string(reinterpret_cast<const char*>(expected), 16));
}

TEST(Md5, HexIsLowerCaseAndTwoDigitsPerByte) {
  TMD5Digest digest{};
  // Byte i is i * 17 + 0xA0 wrapped to a byte, giving a0 and b1 first and 06 at i = 6, so a
  // missing leading zero would change the length.
  for (std::size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<std::uint8_t>(i * 17 + 0xA0);
  const std::string hex = MD5ToHex(digest);
  ASSERT_EQ(hex.size(), 32u);
  EXPECT_EQ(hex.substr(0, 4), "a0b1");
  EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST(Md5, StreamOfBlockBoundarySizesMatchesTheOneShotDigest) {
  // 8000 is the stream's block size; 55, 56 and 64 are the padding boundaries.
  for (std::size_t size : {55u, 56u, 63u, 64u, 65u, 7999u, 8000u, 8001u, 16001u}) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 31 + 7);
    MemoryStream stream(data);
    stream.Seek(5, SeekOrigin::Beginning);  // the digest always starts from the beginning
    // MD5DigestOfStream gives raw bytes, so it is compared with MD5DigestBytes of the one-shot
    // digest.
    EXPECT_EQ(MD5DigestOfStream(stream), MD5DigestBytes(MD5Digest(data))) << size;

    MD5Context pieces;
    // Thirteen-byte pieces never line up with 64-byte blocks, so Update must carry partial blocks
    // between calls. The last substr may be shorter than 13.
    for (std::size_t i = 0; i < size; i += 13) pieces.Update(std::string_view(data).substr(i, 13));
    EXPECT_EQ(pieces.Finish(), MD5Digest(data)) << size;
  }
}
