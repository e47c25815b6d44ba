/*
 * Converts addresses between bytes and text and derives them from public keys. parseAddress
 * verifies mixed case by rebuilding the text with checksumAddress, and requireAddress turns its
 * empty result into a ChainError.
 */
#include "chains/evm/utils/evm_address.h"

#include <chainlib/encoding.h>
#include <chainlib/errors.h>
#include <chainlib/hash.h>

#include <cctype>

namespace chainlib::evm {

std::string checksumAddress(const Address& a) {
  std::string lower = toHex(a);
  auto h = keccak256(asBytes(lower));
  std::string out = "0x";
  for (std::size_t i = 0; i < lower.size(); ++i) {
    char c = lower[i];
    // Digit i of the address pairs with hex digit i of the hash of the lowercase text without
    // "0x": the high half of byte i / 2 for even i, the low half for odd.
    std::uint8_t nibble = (i % 2 == 0) ? (h[i / 2] >> 4) : (h[i / 2] & 0x0f);
    out += (c >= 'a' && c <= 'f' && nibble >= 8) ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out;
}

std::optional<Address> parseAddress(std::string_view text) {
  if (text.size() != 42 || text[0] != '0' || text[1] != 'x') return std::nullopt;
  std::string_view digits = text.substr(2);
  bool hasLower = false, hasUpper = false;
  for (char c : digits) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    hasLower |= (c >= 'a' && c <= 'f');
    hasUpper |= (c >= 'A' && c <= 'F');
  }
  Address a{};
  Bytes raw = fromHex(digits);
  std::copy(raw.begin(), raw.end(), a.begin());
  if (hasLower && hasUpper && checksumAddress(a) != text) return std::nullopt;
  return a;
}

Address requireAddress(std::string_view text) {
  auto a = parseAddress(text);
  if (!a) throw ChainError("invalid ethereum address");
  return *a;
}

Address addressFromPublicKey(ByteView uncompressed) {
  if (uncompressed.size() == 65) uncompressed = uncompressed.subspan(1);
  if (uncompressed.size() != 64) throw ChainError("Invalid public key");
  // The address is the last 20 bytes of the 32-byte hash, so the first 12 are skipped.
  auto h = keccak256(uncompressed);
  Address a{};
  std::copy(h.begin() + 12, h.end(), a.begin());
  return a;
}

}  // namespace chainlib::evm
