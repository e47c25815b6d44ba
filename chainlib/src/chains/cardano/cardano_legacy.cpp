#include "cardano_legacy.h"

#include "cbor.h"

#include <chainlib/encoding.h>
#include <chainlib/errors.h>
#include <chainlib/hash.h>

#include <sodium.h>

#include <array>
#include <string>

namespace chainlib::cardano {
namespace {


std::array<std::uint8_t, 32> addModL(const std::uint8_t* a, const std::uint8_t* b) {
    std::array<std::uint8_t, 64> wa{}, wb{};
    std::copy(a, a + 32, wa.begin());
    std::copy(b, b + 32, wb.begin());
    std::array<std::uint8_t, 32> ra{}, rb{}, out{};
    crypto_core_ed25519_scalar_reduce(ra.data(), wa.data());
    crypto_core_ed25519_scalar_reduce(rb.data(), wb.data());
    crypto_core_ed25519_scalar_add(out.data(), ra.data(), rb.data());
    sodium_memzero(wa.data(), 64);
    sodium_memzero(wb.data(), 64);
    sodium_memzero(ra.data(), 32);
    sodium_memzero(rb.data(), 32);
    return out;
}


std::uint32_t crc32(ByteView data) {
    std::uint32_t c = 0xffffffffu;
    for (std::uint8_t b : data) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

}  // namespace

ExtendedPrivateKey legacyRootKey(ByteView seed32) {
    cbor::Writer w;
    w.bytes(seed32);
    SecretBytes hmacKey(w.take());
    for (int i = 1; i <= 1000; ++i) {
        const std::string label = "Root Seed Chain " + std::to_string(i);
        auto I = hmacSha512(hmacKey.view(), asBytes(label));
        auto k = sha512(ByteView(I.data(), 32));
        k[0] &= 0xf8;
        k[31] &= 0x7f;
        k[31] |= 0x40;
        const bool usable = (k[31] & 0x20) == 0;
        ExtendedPrivateKey root;
        if (usable) {
            root.key = SecretBytes(ByteView(k.data(), 64));
            root.chainCode.assign(I.begin() + 32, I.end());
        }
        sodium_memzero(I.data(), I.size());
        sodium_memzero(k.data(), k.size());
        if (usable) return root;
    }
    throw ChainError("No usable legacy root key");
}

ExtendedPrivateKey deriveLegacy(const ExtendedPrivateKey& parent, std::uint32_t index) {
    if (parent.key.size() != 64 || parent.chainCode.size() != 32) throw ChainError("Invalid private key");
    const std::uint8_t idx[4] = {static_cast<std::uint8_t>(index >> 24), static_cast<std::uint8_t>(index >> 16),
                                 static_cast<std::uint8_t>(index >> 8), static_cast<std::uint8_t>(index)};
    SecretBytes zData;
    if (index >= 0x80000000u) {
        zData.raw().push_back(0x00);
        zData.raw().insert(zData.raw().end(), parent.key.raw().begin(), parent.key.raw().end());
    } else {
        zData.raw().push_back(0x02);
        const Bytes pub = parent.publicKey();
        zData.raw().insert(zData.raw().end(), pub.begin(), pub.end());
    }
    zData.raw().insert(zData.raw().end(), idx, idx + 4);
    SecretBytes cData = zData;
    cData.raw()[0] = index >= 0x80000000u ? 0x01 : 0x03;
    auto z = hmacSha512(parent.chainCode, zData.view());
    auto c = hmacSha512(parent.chainCode, cData.view());

    std::array<std::uint8_t, 32> zl8{};
    for (int i = 0; i < 32; ++i) zl8[i] = static_cast<std::uint8_t>(z[i] << 3);  // carries are lost in V1
    ExtendedPrivateKey child;
    child.key.raw().resize(64);
    auto left = addModL(zl8.data(), parent.key.data());
    std::array<std::uint8_t, 32> right{};
    for (int i = 0; i < 32; ++i) right[i] = static_cast<std::uint8_t>(z[32 + i] + parent.key.data()[32 + i]);  // V1: bytewise, no carry
    std::copy(left.begin(), left.end(), child.key.data());
    std::copy(right.begin(), right.end(), child.key.data() + 32);
    child.chainCode.assign(c.begin() + 32, c.end());
    sodium_memzero(left.data(), 32);
    sodium_memzero(right.data(), 32);
    sodium_memzero(zl8.data(), 32);
    sodium_memzero(z.data(), z.size());
    sodium_memzero(c.data(), c.size());
    return child;
}

Bytes byronAddressRoot(ByteView publicKey, ByteView chainCode, ByteView attributes) {
    Bytes xpub(publicKey.begin(), publicKey.end());
    xpub.insert(xpub.end(), chainCode.begin(), chainCode.end());
    cbor::Writer w;
    w.array(3).uint(0).array(2).uint(0).bytes(xpub).raw(attributes);
    const auto digest = sha3_256(w.data());
    return blake2b(digest, 28);
}

LegacyAddress legacyAddress(const ExtendedPrivateKey& root, const ExtendedPrivateKey& key,
                            const std::vector<std::uint32_t>& path) {
    // The path is stored encrypted under a key only the root's public key gives.
    Bytes rootXpub = root.publicKey();
    rootXpub.insert(rootXpub.end(), root.chainCode.begin(), root.chainCode.end());
    const SecretBytes passphrase = pbkdf2HmacSha512(rootXpub, asBytes("address-hashing"), 500, 32);

    Bytes plain{0x9f};  // the path is an indefinite-length array in the original encoding
    for (std::uint32_t i : path) {
        cbor::Writer w;
        w.uint(i);
        plain.insert(plain.end(), w.data().begin(), w.data().end());
    }
    plain.push_back(0xff);
    Bytes sealed(plain.size() + crypto_aead_chacha20poly1305_ietf_ABYTES);
    unsigned long long sealedLength = 0;
    const char* nonce = "serokellfore";
    crypto_aead_chacha20poly1305_ietf_encrypt(sealed.data(), &sealedLength, plain.data(), plain.size(), nullptr, 0,
                                              nullptr, reinterpret_cast<const unsigned char*>(nonce),
                                              passphrase.data());
    sealed.resize(sealedLength);

    cbor::Writer inner;
    inner.bytes(sealed);
    cbor::Writer attrs;
    attrs.map(1).uint(1).bytes(inner.data());
    const Bytes attributes = attrs.take();

    const Bytes pub = key.publicKey();
    const Bytes addrRoot = byronAddressRoot(pub, key.chainCode, attributes);
    cbor::Writer payload;
    payload.array(3).bytes(addrRoot).raw(attributes).uint(0);
    cbor::Writer outer;
    outer.array(2).tag(24).bytes(payload.data()).uint(crc32(payload.data()));
    return LegacyAddress{base58Encode(outer.data()), attributes};
}

}  // namespace chainlib::cardano
