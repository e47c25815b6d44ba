#pragma once
// Hierarchical deterministic keys: BIP-32 over secp256k1 and SLIP-10 over Ed25519.

#include <chainlib/bytes.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace chainlib {

constexpr std::uint32_t kHardened = 0x80000000u;

// "m/44'/60'/0'/0/0" (also "h" or "H" for hardened) -> indexes; throws ChainError on bad text.
std::vector<std::uint32_t> parseDerivationPath(std::string_view path);

namespace bip32 {

struct ExtendedKey {
    SecretBytes privateKey;  // 32 bytes; empty for a public-only key
    Bytes publicKey;         // 33 bytes, compressed
    Bytes chainCode;         // 32 bytes
    std::uint8_t depth = 0;
    std::uint32_t parentFingerprint = 0;
    std::uint32_t childIndex = 0;

    bool isPrivate() const { return !privateKey.empty(); }
    std::uint32_t fingerprint() const;  // first 4 bytes of HASH160(publicKey), big-endian
    ExtendedKey derive(std::uint32_t index) const;
    ExtendedKey derivePath(std::string_view path) const;  // "m/..." relative to this key
    ExtendedKey neutered() const;
    std::string toXprv() const;  // mainnet version bytes
    std::string toXpub() const;
};

ExtendedKey fromSeed(ByteView seed);  // 16 to 64 bytes
// Parses an xprv/xpub text (mainnet versions) and checks it fully; throws ChainError.
ExtendedKey fromBase58(std::string_view text);

// Private key (32 bytes) at `path` for a BIP-39 seed.
SecretBytes derivePrivateKey(ByteView seed, std::string_view path);

}  // namespace bip32

namespace slip10 {

struct Ed25519Key {
    SecretBytes privateKey;  // 32 bytes
    Bytes chainCode;         // 32 bytes
    Bytes publicKey() const;  // 33 bytes: 0x00 followed by the Ed25519 public key
    Ed25519Key derive(std::uint32_t index) const;  // hardened only; throws otherwise
    Ed25519Key derivePath(std::string_view path) const;
};

Ed25519Key fromSeed(ByteView seed);
SecretBytes derivePrivateKey(ByteView seed, std::string_view path);

}  // namespace slip10

}  // namespace chainlib
