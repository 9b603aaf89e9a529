/*
 * Implements the AES-128 cipher on a 16-byte column-major state. SetKey expands a key into the 11
 * round keys held in roundKeys_, and EncryptBlock and DecryptBlock run the ten rounds forwards or
 * backwards over them. EncryptCBC and DecryptCBC set the key at their start and then chain whole
 * blocks, so a TOndaraAES128 carries nothing from one CBC call to the next. The free functions add
 * or strip the PKCS#5 padding and keep the IV in front of the ciphertext.
 */
#include "pdflib/crypt/AES128.h"

#include <cstring>
#include <random>

namespace orvane::pdf {
namespace {

// Byte substitution table, indexed by a state or key byte; EncryptBlock and the key expansion both
// read it.
constexpr std::uint8_t kSBox[256] = {
    0x63, 0x7c, 0x77, 0x7b, 0xf2, 0x6b, 0x6f, 0xc5, 0x30, 0x01, 0x67, 0x2b, 0xfe, 0xd7, 0xab, 0x76, 0xca, 0x82, 0xc9,
    0x7d, 0xfa, 0x59, 0x47, 0xf0, 0xad, 0xd4, 0xa2, 0xaf, 0x9c, 0xa4, 0x72, 0xc0, 0xb7, 0xfd, 0x93, 0x26, 0x36, 0x3f,
    0xf7, 0xcc, 0x34, 0xa5, 0xe5, 0xf1, 0x71, 0xd8, 0x31, 0x15, 0x04, 0xc7, 0x23, 0xc3, 0x18, 0x96, 0x05, 0x9a, 0x07,
    0x12, 0x80, 0xe2, 0xeb, 0x27, 0xb2, 0x75, 0x09, 0x83, 0x2c, 0x1a, 0x1b, 0x6e, 0x5a, 0xa0, 0x52, 0x3b, 0xd6, 0xb3,
    0x29, 0xe3, 0x2f, 0x84, 0x53, 0xd1, 0x00, 0xed, 0x20, 0xfc, 0xb1, 0x5b, 0x6a, 0xcb, 0xbe, 0x39, 0x4a, 0x4c, 0x58,
    0xcf, 0xd0, 0xef, 0xaa, 0xfb, 0x43, 0x4d, 0x33, 0x85, 0x45, 0xf9, 0x02, 0x7f, 0x50, 0x3c, 0x9f, 0xa8, 0x51, 0xa3,
    0x40, 0x8f, 0x92, 0x9d, 0x38, 0xf5, 0xbc, 0xb6, 0xda, 0x21, 0x10, 0xff, 0xf3, 0xd2, 0xcd, 0x0c, 0x13, 0xec, 0x5f,
    0x97, 0x44, 0x17, 0xc4, 0xa7, 0x7e, 0x3d, 0x64, 0x5d, 0x19, 0x73, 0x60, 0x81, 0x4f, 0xdc, 0x22, 0x2a, 0x90, 0x88,
    0x46, 0xee, 0xb8, 0x14, 0xde, 0x5e, 0x0b, 0xdb, 0xe0, 0x32, 0x3a, 0x0a, 0x49, 0x06, 0x24, 0x5c, 0xc2, 0xd3, 0xac,
    0x62, 0x91, 0x95, 0xe4, 0x79, 0xe7, 0xc8, 0x37, 0x6d, 0x8d, 0xd5, 0x4e, 0xa9, 0x6c, 0x56, 0xf4, 0xea, 0x65, 0x7a,
    0xae, 0x08, 0xba, 0x78, 0x25, 0x2e, 0x1c, 0xa6, 0xb4, 0xc6, 0xe8, 0xdd, 0x74, 0x1f, 0x4b, 0xbd, 0x8b, 0x8a, 0x70,
    0x3e, 0xb5, 0x66, 0x48, 0x03, 0xf6, 0x0e, 0x61, 0x35, 0x57, 0xb9, 0x86, 0xc1, 0x1d, 0x9e, 0xe1, 0xf8, 0x98, 0x11,
    0x69, 0xd9, 0x8e, 0x94, 0x9b, 0x1e, 0x87, 0xe9, 0xce, 0x55, 0x28, 0xdf, 0x8c, 0xa1, 0x89, 0x0d, 0xbf, 0xe6, 0x42,
    0x68, 0x41, 0x99, 0x2d, 0x0f, 0xb0, 0x54, 0xbb, 0x16};

// Built at compile time by writing i at position kSBox[i], so it undoes kSBox only because kSBox
// holds each byte value exactly once.
struct InverseSBox {
  std::uint8_t table[256];
  constexpr InverseSBox() : table{} {
    for (int i = 0; i < 256; ++i) table[kSBox[i]] = static_cast<std::uint8_t>(i);
  }
};
constexpr InverseSBox kInverse;

// Multiplies by x in GF(2^8): shift left and, when the top bit was set, reduce with 0x1b. For
// example, 0x80 becomes 0x00 ^ 0x1b = 0x1b.
constexpr std::uint8_t XTime(std::uint8_t x) {
  return static_cast<std::uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1b : 0));
}

// Product in GF(2^8) with the AES polynomial.
constexpr std::uint8_t Multiply(std::uint8_t a, std::uint8_t b) {
  // Shift-and-add: for each set bit of b, the current multiple of a is xored in, and a is doubled.
  // For example, 0x57 times 3 is 0x57 ^ XTime(0x57) = 0x57 ^ 0xae = 0xf9.
  std::uint8_t result = 0;
  while (b) {
    if (b & 1) result ^= a;
    a = XTime(a);
    b >>= 1;
  }
  return result;
}

using State = TOndaraAES128::Block;  // column-major: byte r + 4c is row r of column c

void AddRoundKey(State& s, const std::uint8_t* key) {
  for (int i = 0; i < 16; ++i) s[static_cast<std::size_t>(i)] ^= key[i];
}

// Row r is rotated left by r places: column c takes column (c + r) mod 4 of the copy, so row 1 at
// column 3 takes column 0. Row 0 is left as it is.
void ShiftRows(State& s) {
  State t = s;
  for (int r = 1; r < 4; ++r)
    for (int c = 0; c < 4; ++c) s[static_cast<std::size_t>(r + 4 * c)] = t[static_cast<std::size_t>(r + 4 * ((c + r) % 4))];
}

// Writes to the position ShiftRows read from, which turns each rotation back to the right.
void InverseShiftRows(State& s) {
  State t = s;
  for (int r = 1; r < 4; ++r)
    for (int c = 0; c < 4; ++c) s[static_cast<std::size_t>(r + 4 * ((c + r) % 4))] = t[static_cast<std::size_t>(r + 4 * c)];
}

void MixColumns(State& s) {
  for (int c = 0; c < 4; ++c) {
    std::uint8_t* col = &s[static_cast<std::size_t>(4 * c)];
    // All four bytes are read first because every output byte depends on all four inputs. A
    // coefficient of 3 is computed as XTime(a) ^ a.
    const std::uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
    col[0] = static_cast<std::uint8_t>(XTime(a0) ^ (XTime(a1) ^ a1) ^ a2 ^ a3);
    col[1] = static_cast<std::uint8_t>(a0 ^ XTime(a1) ^ (XTime(a2) ^ a2) ^ a3);
    col[2] = static_cast<std::uint8_t>(a0 ^ a1 ^ XTime(a2) ^ (XTime(a3) ^ a3));
    col[3] = static_cast<std::uint8_t>((XTime(a0) ^ a0) ^ a1 ^ a2 ^ XTime(a3));
  }
}

void InverseMixColumns(State& s) {
  for (int c = 0; c < 4; ++c) {
    std::uint8_t* col = &s[static_cast<std::size_t>(4 * c)];
    const std::uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
    // The inverse coefficients 14, 11, 13 and 9 have several bits set, so they go through the
    // general Multiply.
    col[0] = Multiply(a0, 14) ^ Multiply(a1, 11) ^ Multiply(a2, 13) ^ Multiply(a3, 9);
    col[1] = Multiply(a0, 9) ^ Multiply(a1, 14) ^ Multiply(a2, 11) ^ Multiply(a3, 13);
    col[2] = Multiply(a0, 13) ^ Multiply(a1, 9) ^ Multiply(a2, 14) ^ Multiply(a3, 11);
    col[3] = Multiply(a0, 11) ^ Multiply(a1, 13) ^ Multiply(a2, 9) ^ Multiply(a3, 14);
  }
}

// Copies at most 16 bytes and leaves the rest zero: a short key or IV is padded with zeros and a
// longer one is cut.
TOndaraAES128::Block ToBlock(std::string_view bytes) {
  TOndaraAES128::Block block{};
  std::memcpy(block.data(), bytes.data(), bytes.size() < 16 ? bytes.size() : 16);
  return block;
}

// Bytes of one IV: four pseudo-random integers below 16777215, low byte first. The IV only
// needs to differ between encryptions, not to be unpredictable.
std::string NewIV() {
  // Seeded once per thread, so threads never share generator state.
  thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<std::uint32_t> below(0, 16777214);
  std::string iv;
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t v = below(generator);
    // Each value is written low byte first. Because each value is below 2^24, the fourth byte of
    // every group is always 0.
    for (int k = 0; k < 4; ++k) iv += static_cast<char>((v >> (8 * k)) & 0xFF);
  }
  return iv;
}

}  // namespace

void TOndaraAES128::SetKey(std::string_view key) {
  const Block k = ToBlock(key);
  std::memcpy(roundKeys_.data(), k.data(), 16);
  // 176 bytes make 11 round keys. Each new 4-byte word is the word 16 bytes back, xored with the
  // previous word. At the start of each round key, that previous word is first rotated left,
  // substituted, and xored with rcon in its first byte. rcon runs 1, 2, 4 and onward through
  // XTime.
  std::uint8_t rcon = 1;
  for (std::size_t i = 16; i < roundKeys_.size(); i += 4) {
    std::uint8_t t[4] = {roundKeys_[i - 4], roundKeys_[i - 3], roundKeys_[i - 2], roundKeys_[i - 1]};
    if (i % 16 == 0) {
      const std::uint8_t first = t[0];
      t[0] = static_cast<std::uint8_t>(kSBox[t[1]] ^ rcon);
      t[1] = kSBox[t[2]];
      t[2] = kSBox[t[3]];
      t[3] = kSBox[first];
      rcon = XTime(rcon);
    }
    for (std::size_t k2 = 0; k2 < 4; ++k2) roundKeys_[i + k2] = roundKeys_[i + k2 - 16] ^ t[k2];
  }
}

TOndaraAES128::Block TOndaraAES128::EncryptBlock(const Block& in) const {
  State s = in;
  // Round key 0 is added before the first round. The last round leaves out MixColumns, which
  // DecryptBlock mirrors.
  AddRoundKey(s, roundKeys_.data());
  for (int round = 1; round <= 10; ++round) {
    for (auto& b : s) b = kSBox[b];
    ShiftRows(s);
    if (round < 10) MixColumns(s);
    AddRoundKey(s, roundKeys_.data() + 16 * round);
  }
  return s;
}

TOndaraAES128::Block TOndaraAES128::DecryptBlock(const Block& in) const {
  State s = in;
  // Starts from the last round key at offset 160 and works back to key 0. InverseMixColumns is
  // skipped after key 0, matching encryption's first step.
  AddRoundKey(s, roundKeys_.data() + 160);
  for (int round = 9; round >= 0; --round) {
    InverseShiftRows(s);
    for (auto& b : s) b = kInverse.table[b];
    AddRoundKey(s, roundKeys_.data() + 16 * round);
    if (round > 0) InverseMixColumns(s);
  }
  return s;
}

std::string TOndaraAES128::EncryptCBC(std::string_view key, std::string_view iv, std::string_view data) {
  SetKey(key);
  Block chain = ToBlock(iv);
  std::string out;
  out.reserve(data.size());
  // Only whole blocks are processed: 20 bytes give one block, and empty data gives an empty
  // result.
  for (std::size_t at = 0; at + 16 <= data.size(); at += 16) {
    Block block = ToBlock(data.substr(at, 16));
    for (std::size_t i = 0; i < 16; ++i) block[i] ^= chain[i];
    // Each ciphertext block becomes the value xored into the next plaintext block, and the IV
    // serves as the first such value.
    chain = EncryptBlock(block);
    out.append(reinterpret_cast<const char*>(chain.data()), 16);
  }
  return out;
}

std::string TOndaraAES128::DecryptCBC(std::string_view key, std::string_view iv, std::string_view data) {
  SetKey(key);
  Block chain = ToBlock(iv);
  std::string out;
  out.reserve(data.size());
  for (std::size_t at = 0; at + 16 <= data.size(); at += 16) {
    // The ciphertext is kept before decrypting because it is the chain value for the next block.
    const Block cipher = ToBlock(data.substr(at, 16));
    Block plain = DecryptBlock(cipher);
    for (std::size_t i = 0; i < 16; ++i) plain[i] ^= chain[i];
    chain = cipher;
    out.append(reinterpret_cast<const char*>(plain.data()), 16);
  }
  return out;
}

std::string AESEncryptCBCWithIV(std::string_view key, std::string_view iv, std::string_view data) {
  // pad is 1 to 16, so a length that is already a multiple of 16 gains a whole block of 16s. For
  // example, 20 bytes take 12 bytes of value 12 and become 32.
  const std::size_t pad = 16 - data.size() % 16;
  std::string padded(data);
  padded.append(pad, static_cast<char>(pad));
  // The IV is normalised to 16 bytes so that the prefix written is exactly the IV used.
  const TOndaraAES128::Block ivBlock = ToBlock(iv);
  const std::string_view ivBytes(reinterpret_cast<const char*>(ivBlock.data()), 16);
  TOndaraAES128 aes;
  return std::string(ivBytes) + aes.EncryptCBC(key, ivBytes, padded);
}

std::string AESEncryptCBC(std::string_view key, std::string_view data) {
  return AESEncryptCBCWithIV(key, NewIV(), data);
}

std::string AESDecryptCBC(std::string_view key, std::string_view text) {
  if (key.empty()) throw EAESEmptyKey();
  // 16 bytes or fewer hold at most the IV and no ciphertext.
  if (text.size() <= 16) return std::string();
  TOndaraAES128 aes;
  std::string plain = aes.DecryptCBC(key, text.substr(0, 16), text.substr(16));
  if (!plain.empty()) {
    // Only the last byte is read as the pad count. For example, 32 plain bytes ending in 0x10 keep
    // 16. A count as large as the text empties it.
    const std::size_t pad = static_cast<std::uint8_t>(plain.back());
    plain.resize(pad >= plain.size() ? 0 : plain.size() - pad);
  }
  return plain;
}

}  // namespace orvane::pdf
