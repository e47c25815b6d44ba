#pragma once
// Ed25519 keys and signatures over libsodium.

#include <chainlib/bytes.h>

#include <array>
#include <cstdint>

namespace chainlib::ed25519 {

// The 32-byte public key of a 32-byte private key (seed).
std::array<std::uint8_t, 32> publicKey(ByteView privateKey32);
std::array<std::uint8_t, 64> sign(ByteView privateKey32, ByteView message);
bool verify(ByteView publicKey32, ByteView message, ByteView signature64) noexcept;

}  // namespace chainlib::ed25519
