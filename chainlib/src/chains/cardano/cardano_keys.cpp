#include "cardano_keys.h"

#include <chainlib/errors.h>
#include <chainlib/hash.h>
#include <chainlib/hd.h>

#include <sodium.h>

#include <array>

namespace chainlib::cardano {
namespace {

// kL mod L, for libsodium's scalar operations.
std::array<std::uint8_t, 32> reducedScalar(ByteView kL) {
    std::array<std::uint8_t, 64> wide{};
    std::copy(kL.begin(), kL.begin() + 32, wide.begin());
    std::array<std::uint8_t, 32> out{};
    crypto_core_ed25519_scalar_reduce(out.data(), wide.data());
    sodium_memzero(wide.data(), wide.size());
    return out;
}

void ensureSodium() {
    if (sodium_init() < 0) throw ChainError("Crypto library unavailable");
}

}  // namespace

Bytes publicKeyOf(ByteView extendedKey64) {
    if (extendedKey64.size() != 64) throw ChainError("Invalid private key");
    ensureSodium();
    auto s = reducedScalar(extendedKey64.first(32));
    Bytes pub(32);
    const int rc = crypto_scalarmult_ed25519_base_noclamp(pub.data(), s.data());
    sodium_memzero(s.data(), s.size());
    if (rc != 0) throw ChainError("Invalid private key");
    return pub;
}

Bytes ExtendedPrivateKey::publicKey() const { return publicKeyOf(key.view()); }

ExtendedPrivateKey ExtendedPrivateKey::derive(std::uint32_t index) const {
    if (key.size() != 64 || chainCode.size() != 32) throw ChainError("Invalid private key");
    const bool hardened = index >= kHardened;
    const std::uint8_t idx[4] = {static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8),
                                 static_cast<std::uint8_t>(index >> 16), static_cast<std::uint8_t>(index >> 24)};
    SecretBytes zData, cData;
    if (hardened) {
        zData.raw().push_back(0x00);
        zData.raw().insert(zData.raw().end(), key.raw().begin(), key.raw().end());
    } else {
        zData.raw().push_back(0x02);
        Bytes pub = publicKey();
        zData.raw().insert(zData.raw().end(), pub.begin(), pub.end());
    }
    zData.raw().insert(zData.raw().end(), idx, idx + 4);
    cData = zData;
    cData.raw()[0] = hardened ? 0x01 : 0x03;

    auto z = hmacSha512(chainCode, zData.view());
    auto c = hmacSha512(chainCode, cData.view());

    ExtendedPrivateKey child;
    child.key.raw().resize(64);
    // kL' = 8 * ZL[0..28] + kL, kR' = ZR + kR mod 2^256; both little-endian.
    unsigned carry = 0;
    for (int i = 0; i < 32; ++i) {
        unsigned zl8 = i < 28 ? (static_cast<unsigned>(z[i]) << 3) : 0;
        if (i > 0 && i <= 28) zl8 |= z[i - 1] >> 5;
        unsigned sum = key.data()[i] + (zl8 & 0xff) + carry;
        child.key.data()[i] = static_cast<std::uint8_t>(sum);
        carry = sum >> 8;
    }
    carry = 0;
    for (int i = 0; i < 32; ++i) {
        unsigned sum = key.data()[32 + i] + static_cast<unsigned>(z[32 + i]) + carry;
        child.key.data()[32 + i] = static_cast<std::uint8_t>(sum);
        carry = sum >> 8;
    }
    child.chainCode.assign(c.begin() + 32, c.end());
    sodium_memzero(z.data(), z.size());
    sodium_memzero(c.data(), c.size());
    return child;
}

ExtendedPrivateKey ExtendedPrivateKey::derivePath(std::string_view path) const {
    ExtendedPrivateKey k = *this;
    for (std::uint32_t index : parseDerivationPath(path)) k = k.derive(index);
    return k;
}

ExtendedPrivateKey icarusMasterKey(ByteView entropy, std::string_view passphrase) {
    SecretBytes xprv = pbkdf2HmacSha512(asBytes(passphrase), entropy, 4096, 96);
    xprv.data()[0] &= 0xf8;
    xprv.data()[31] &= 0x1f;
    xprv.data()[31] |= 0x40;
    ExtendedPrivateKey master;
    master.key = SecretBytes(ByteView(xprv.data(), 64));
    master.chainCode.assign(xprv.data() + 64, xprv.data() + 96);
    return master;
}

Bytes signExtended(ByteView extendedKey64, ByteView message) {
    if (extendedKey64.size() != 64) throw ChainError("Invalid private key");
    ensureSodium();
    const Bytes pub = publicKeyOf(extendedKey64);
    std::array<std::uint8_t, 64> h{};
    std::array<std::uint8_t, 32> r{}, hram{};
    crypto_hash_sha512_state st;

    crypto_hash_sha512_init(&st);
    crypto_hash_sha512_update(&st, extendedKey64.data() + 32, 32);
    crypto_hash_sha512_update(&st, message.data(), message.size());
    crypto_hash_sha512_final(&st, h.data());
    crypto_core_ed25519_scalar_reduce(r.data(), h.data());

    Bytes sig(64);
    if (crypto_scalarmult_ed25519_base_noclamp(sig.data(), r.data()) != 0) throw ChainError("Signing failed");

    crypto_hash_sha512_init(&st);
    crypto_hash_sha512_update(&st, sig.data(), 32);
    crypto_hash_sha512_update(&st, pub.data(), 32);
    crypto_hash_sha512_update(&st, message.data(), message.size());
    crypto_hash_sha512_final(&st, h.data());
    crypto_core_ed25519_scalar_reduce(hram.data(), h.data());

    auto a = reducedScalar(extendedKey64.first(32));
    std::array<std::uint8_t, 32> s{};
    crypto_core_ed25519_scalar_mul(s.data(), hram.data(), a.data());
    crypto_core_ed25519_scalar_add(s.data(), s.data(), r.data());
    std::copy(s.begin(), s.end(), sig.begin() + 32);

    sodium_memzero(a.data(), a.size());
    sodium_memzero(r.data(), r.size());
    sodium_memzero(h.data(), h.size());
    return sig;
}

}  // namespace chainlib::cardano
