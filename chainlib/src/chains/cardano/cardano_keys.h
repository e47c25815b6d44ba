#pragma once
// Cardano extended Ed25519 keys (BIP32-Ed25519, derivation scheme V2) and the Icarus master key.

#include <chainlib/bytes.h>

#include <cstdint>
#include <string_view>

namespace chainlib::cardano {

struct ExtendedPrivateKey {
    SecretBytes key;  // 64 bytes: the scalar kL (little-endian), then the extension kR
    Bytes chainCode;  // 32 bytes

    Bytes publicKey() const;  // 32 bytes: kL * B
    // Hardened when index >= 2^31; the child's scalar is 8 * ZL + kL (no reduction), as V2 says.
    ExtendedPrivateKey derive(std::uint32_t index) const;
    ExtendedPrivateKey derivePath(std::string_view path) const;
};

// The Icarus master key: PBKDF2-HMAC-SHA512(passphrase, entropy, 4096) to 96 bytes, clamped.
ExtendedPrivateKey icarusMasterKey(ByteView entropy, std::string_view passphrase = "");

// The public key of a 64-byte extended private key.
Bytes publicKeyOf(ByteView extendedKey64);
// Ed25519 signature with an extended key: the nonce comes from kR, the scalar is kL as is.
Bytes signExtended(ByteView extendedKey64, ByteView message);

}  // namespace chainlib::cardano
