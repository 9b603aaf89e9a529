#pragma once
// AES-128 block cipher (FIPS 197) and the CBC mode with PKCS#5 padding in which the PDF
// standard security handler stores AESV2-encrypted strings and streams (IV first).
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orvane::pdf {

// The one exception the PDF library raises for itself: decrypting with no key at all is a
// caller's error, not damaged file content.
class EAESEmptyKey : public std::runtime_error {
 public:
  EAESEmptyKey() : std::runtime_error("AES Decryption with empty key") {}
};

class TOndaraAES128 {
 public:
  using Block = std::array<std::uint8_t, 16>;

  // Expands the key schedule from the first 16 bytes of key; a shorter key is padded with
  // zero bytes.
  void SetKey(std::string_view key);
  // One block as FIPS 197 defines it, under the key last set.
  Block EncryptBlock(const Block& in) const;
  Block DecryptBlock(const Block& in) const;
  // CBC over whole 16-byte blocks of data (a trailing partial block is left out), with key set
  // first. No padding is added or removed. Return new strings.
  std::string EncryptCBC(std::string_view key, std::string_view iv, std::string_view data);
  std::string DecryptCBC(std::string_view key, std::string_view iv, std::string_view data);

 private:
  std::array<std::uint8_t, 176> roundKeys_{};
};

// data padded with p bytes of value p (1 to 16) and CBC-encrypted under key with a fresh
// pseudo-random IV; answers IV followed by the ciphertext.
std::string AESEncryptCBC(std::string_view key, std::string_view data);
// AESEncryptCBC with the IV given (16 bytes; shorter is padded with zeros).
std::string AESEncryptCBCWithIV(std::string_view key, std::string_view iv, std::string_view data);
// text is IV followed by ciphertext; answers the plain data with its padding removed (at most
// the whole text is dropped). A text of 16 bytes or less answers the empty string. Throws
// EAESEmptyKey for an empty key.
std::string AESDecryptCBC(std::string_view key, std::string_view text);

}  // namespace orvane::pdf
