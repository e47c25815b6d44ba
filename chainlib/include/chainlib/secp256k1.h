#pragma once
// secp256k1 keys and signatures over libsecp256k1. Safe to use from any thread.

#include <chainlib/bytes.h>
#include <chainlib/hash.h>

#include <array>
#include <cstdint>

namespace chainlib::secp256k1 {

bool isValidPrivateKey(ByteView key32) noexcept;
// 33-byte compressed or 65-byte uncompressed public key; throws ChainError on an invalid key.
Bytes publicKey(ByteView privateKey32, bool compressed = true);
// Parses a compressed or uncompressed key and re-serialises it.
Bytes normalizePublicKey(ByteView publicKey, bool compressed = true);
bool isValidPublicKey(ByteView publicKey) noexcept;

// Deterministic (RFC 6979) low-S ECDSA over a 32-byte digest.
Bytes signDer(ByteView privateKey32, ByteView digest32);
std::array<std::uint8_t, 64> signCompact(ByteView privateKey32, ByteView digest32);  // r || s

struct RecoverableSignature {
    std::array<std::uint8_t, 32> r;
    std::array<std::uint8_t, 32> s;
    int recoveryId;  // 0 or 1 (2, 3 are practically impossible)
};
RecoverableSignature signRecoverable(ByteView privateKey32, ByteView digest32);
Bytes recoverPublicKey(const RecoverableSignature& sig, ByteView digest32, bool compressed = true);

bool verifyDer(ByteView publicKey, ByteView digest32, ByteView der) noexcept;
bool verifyCompact(ByteView publicKey, ByteView digest32, ByteView rs64) noexcept;

// (key + tweak) mod n; throws when the result is invalid (BIP-32's "skip this index" case).
SecretBytes privateKeyTweakAdd(ByteView privateKey32, ByteView tweak32);
Bytes publicKeyTweakAdd(ByteView publicKey, ByteView tweak32, bool compressed = true);

}  // namespace chainlib::secp256k1
