#pragma once
// Hashes, MACs, key derivation and the AES-CTR cipher used by the chains and the keystores.

#include <chainlib/bytes.h>

#include <array>
#include <cstdint>
#include <string_view>

namespace chainlib {

using Hash256 = std::array<std::uint8_t, 32>;

Hash256 sha256(ByteView data);
Hash256 doubleSha256(ByteView data);
std::array<std::uint8_t, 64> sha512(ByteView data);
std::array<std::uint8_t, 20> ripemd160(ByteView data);
std::array<std::uint8_t, 20> hash160(ByteView data);  // RIPEMD-160 of SHA-256
Hash256 keccak256(ByteView data);  // original Keccak padding (Ethereum), not SHA3-256
Hash256 sha3_256(ByteView data);
// BLAKE2b with the given digest length (16 to 64 bytes), optionally keyed (up to 64 bytes).
Bytes blake2b(ByteView data, std::size_t digestLength, ByteView key = {});
inline Bytes blake2b256(ByteView data) { return blake2b(data, 32); }

Hash256 hmacSha256(ByteView key, ByteView data);
std::array<std::uint8_t, 64> hmacSha512(ByteView key, ByteView data);

SecretBytes pbkdf2HmacSha256(ByteView password, ByteView salt, std::uint32_t iterations,
                             std::size_t keyLength);
SecretBytes pbkdf2HmacSha512(ByteView password, ByteView salt, std::uint32_t iterations,
                             std::size_t keyLength);
// scrypt; throws ChainError when the parameters are invalid or need more than `maxMemoryBytes`.
SecretBytes scrypt(ByteView password, ByteView salt, std::uint64_t n, std::uint32_t r,
                   std::uint32_t p, std::size_t keyLength,
                   std::uint64_t maxMemoryBytes = 1ull << 30);

// AES in counter mode with a 128-bit big-endian counter; key of 16, 24 or 32 bytes; the output
// is exactly as long as the input (encryption and decryption are the same operation).
Bytes aesCtr(ByteView key, ByteView iv16, ByteView data);

// Cryptographically secure random bytes.
Bytes randomBytes(std::size_t count);

}  // namespace chainlib
