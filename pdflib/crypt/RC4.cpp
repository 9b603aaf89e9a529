/*
 * Runs RC4 over a copy of data. The key schedule permutes a 256-byte state with the key repeated
 * cyclically, then each byte is xored with the next keystream byte, so the same call encrypts and
 * decrypts.
 */
#include "pdflib/crypt/RC4.h"

#include <array>
#include <cstdint>
#include <utility>

namespace orvane::pdf {

std::string RC4Crypt(std::string_view key, std::string_view data) {
  std::string out(data);
  if (key.empty()) return out;
  std::array<std::uint8_t, 256> state;
  for (int i = 0; i < 256; ++i) state[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  std::uint8_t j = 0;
  for (std::size_t i = 0; i < 256; ++i) {
    // uint8_t arithmetic wraps modulo 256, as every index of the cipher requires.
    j = static_cast<std::uint8_t>(j + state[i] + static_cast<std::uint8_t>(key[i % key.size()]));
    std::swap(state[i], state[j]);
  }
  std::uint8_t x = 0;
  std::uint8_t y = 0;
  for (char& c : out) {
    x = static_cast<std::uint8_t>(x + 1);
    y = static_cast<std::uint8_t>(y + state[x]);
    std::swap(state[x], state[y]);
    c = static_cast<char>(static_cast<std::uint8_t>(c) ^ state[static_cast<std::uint8_t>(state[x] + state[y])]);
  }
  return out;
}

}  // namespace orvane::pdf
