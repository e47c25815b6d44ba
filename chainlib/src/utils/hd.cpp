/*
 * Derives trees of keys from a seed, under two schemes that share the path parser and the
 * big-endian helpers. Each step runs HMAC-SHA512 over a 37-byte block keyed with the chain code,
 * then splits the 64 bytes into key material and the next chain code. The bip32 side adds that
 * material to a secp256k1 key, can continue from a public key alone, and converts keys to and from
 * Base58Check text. The slip10 side takes the material directly as the Ed25519 key and accepts
 * hardened steps only.
 */
#include <chainlib/ed25519.h>
#include <chainlib/encoding.h>
#include <chainlib/errors.h>
#include <chainlib/hash.h>
#include <chainlib/hd.h>
#include <chainlib/secp256k1.h>

#include <cstring>

namespace chainlib {

// Turns "m/44'/0" into {44 | kHardened, 0}. A bare "m" gives an empty list, which makes derivePath
// return the starting key. Every slash must be followed by a digit, so "m/" and "m//0" throw.
std::vector<std::uint32_t> parseDerivationPath(std::string_view path) {
    if (path.empty() || (path[0] != 'm' && path[0] != 'M')) throw ChainError("Invalid derivation path");
    std::vector<std::uint32_t> out;
    std::size_t pos = 1;
    if (pos == path.size()) return out;
    while (pos < path.size()) {
        if (path[pos] != '/') throw ChainError("Invalid derivation path");
        ++pos;
        std::uint64_t value = 0;
        std::size_t digits = 0;
        while (pos < path.size() && path[pos] >= '0' && path[pos] <= '9') {
            value = value * 10 + static_cast<std::uint64_t>(path[pos] - '0');
            // Checking after each digit keeps value small, so even a very long number is refused
            // before 64 bits could overflow. It also leaves the hardened bit free for the marker
            // added below.
            if (value >= kHardened) throw ChainError("Invalid derivation path");
            ++pos;
            ++digits;
        }
        if (!digits) throw ChainError("Invalid derivation path");
        bool hardened = false;
        if (pos < path.size() && (path[pos] == '\'' || path[pos] == 'h' || path[pos] == 'H')) {
            hardened = true;
            ++pos;
        }
        out.push_back(static_cast<std::uint32_t>(value) | (hardened ? kHardened : 0));
    }
    return out;
}

namespace {
// Writes the most significant byte first whatever the host's byte order, as both derivation and
// the serialized form need: 0x0488ADE4 becomes 04 88 AD E4.
void putBe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}
std::uint32_t getBe32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
}  // namespace

namespace bip32 {

namespace {
// Version words that serialize writes first and fromBase58 uses to choose between the private and
// public layouts.
constexpr std::uint32_t kXprv = 0x0488ADE4;
constexpr std::uint32_t kXpub = 0x0488B21E;
}  // namespace

// The first four bytes of the public key's hash160. At 32 bits it is only a hint for finding a
// parent, since different keys can share it.
std::uint32_t ExtendedKey::fingerprint() const {
    auto h = hash160(publicKey);
    return getBe32(h.data());
}

// The fixed text is the HMAC key and the seed is the message. A left half that is not a valid
// secp256k1 private key is refused, not adjusted.
ExtendedKey fromSeed(ByteView seed) {
    if (seed.size() < 16 || seed.size() > 64) throw ChainError("Invalid seed length");
    auto i = hmacSha512(asBytes("Bitcoin seed"), seed);
    ExtendedKey key;
    key.privateKey = SecretBytes(ByteView(i.data(), 32));
    key.chainCode.assign(i.begin() + 32, i.end());
    // Both secrets have been copied out by now, and wiping before the validity check means the
    // throw below leaves none in this buffer.
    secureWipe(i.data(), i.size());
    if (!secp256k1::isValidPrivateKey(key.privateKey)) throw ChainError("Invalid master key");
    key.publicKey = secp256k1::publicKey(key.privateKey);
    return key;
}

ExtendedKey ExtendedKey::derive(std::uint32_t index) const {
    if (chainCode.size() != 32) throw ChainError("Invalid extended key");
    // The depth is stored in one byte, so a child of depth 255 would wrap round to 0 and look like
    // a master key.
    if (depth == 255) throw ChainError("Derivation too deep");
    // 33 bytes of key followed by 4 bytes of index.
    std::uint8_t data[37];
    if (index & kHardened) {
        if (!isPrivate()) throw ChainError("Hardened derivation needs a private key");
        // The zero byte pads the private key to the 33 bytes of a compressed public key.
        // Compressed keys start with 2 or 3, so hardened and normal blocks can never be equal.
        data[0] = 0;
        std::memcpy(data + 1, privateKey.data(), 32);
    } else {
        std::memcpy(data, publicKey.data(), 33);
    }
    putBe32(data + 33, index);
    auto i = hmacSha512(chainCode, ByteView(data, sizeof data));
    secureWipe(data, sizeof data);
    ByteView il(i.data(), 32);
    ExtendedKey child;
    child.depth = static_cast<std::uint8_t>(depth + 1);
    // This is the fingerprint of the current key, which is the child's parent.
    child.parentFingerprint = fingerprint();
    child.childIndex = index;
    child.chainCode.assign(i.begin() + 32, i.end());
    // An IL of n or more, or a zero key, is invalid (probability below 2^-127).
    if (isPrivate()) {
        // Adds IL to the private key modulo the curve order. The public branch adds IL times the
        // generator to the public point, so both routes reach the same child public key for a
        // normal index.
        child.privateKey = secp256k1::privateKeyTweakAdd(privateKey, il);
        child.publicKey = secp256k1::publicKey(child.privateKey);
    } else {
        child.publicKey = secp256k1::publicKeyTweakAdd(publicKey, il);
    }
    secureWipe(i.data(), i.size());
    return child;
}

// The path is applied relative to this key, even though it begins with "m"; this key itself is not
// changed.
ExtendedKey ExtendedKey::derivePath(std::string_view path) const {
    ExtendedKey key = *this;
    for (auto index : parseDerivationPath(path)) key = key.derive(index);
    return key;
}

// The chain code and public key stay, so the copy can still derive normal children, but hardened
// ones throw.
ExtendedKey ExtendedKey::neutered() const {
    ExtendedKey key = *this;
    key.privateKey = SecretBytes();
    return key;
}

namespace {
// The layout is version 4, depth 1, parent fingerprint 4, child index 4, chain code 32 and key 33
// bytes, 78 in all. The chain code must hold 32 bytes, as exactly that many are copied.
std::string serialize(const ExtendedKey& key, bool priv) {
    Bytes data(78);
    putBe32(data.data(), priv ? kXprv : kXpub);
    data[4] = key.depth;
    putBe32(data.data() + 5, key.parentFingerprint);
    putBe32(data.data() + 9, key.childIndex);
    std::memcpy(data.data() + 13, key.chainCode.data(), 32);
    if (priv) {
        data[45] = 0;
        std::memcpy(data.data() + 46, key.privateKey.data(), 32);
    } else {
        std::memcpy(data.data() + 45, key.publicKey.data(), 33);
    }
    std::string out = base58CheckEncode(data);
    secureWipe(data);
    return out;
}
}  // namespace

std::string ExtendedKey::toXprv() const {
    if (!isPrivate()) throw ChainError("Not a private key");
    return serialize(*this, true);
}
std::string ExtendedKey::toXpub() const { return serialize(*this, false); }

ExtendedKey fromBase58(std::string_view text) {
    Bytes data = base58CheckDecode(text);
    // Set up straight after decoding so that it also covers the throws below; the data may hold a
    // private key.
    ScopedWipe wipe(data);
    if (data.size() != 78) throw ChainError("Invalid extended key length");
    std::uint32_t version = getBe32(data.data());
    ExtendedKey key;
    key.depth = data[4];
    key.parentFingerprint = getBe32(data.data() + 5);
    key.childIndex = getBe32(data.data() + 9);
    key.chainCode.assign(data.begin() + 13, data.begin() + 45);
    if (key.depth == 0 && (key.parentFingerprint != 0 || key.childIndex != 0))
        throw ChainError("Invalid extended key: zero depth with parent data");
    if (version == kXprv) {
        if (data[45] != 0) throw ChainError("Invalid extended private key prefix");
        key.privateKey = SecretBytes(ByteView(data.data() + 46, 32));
        if (!secp256k1::isValidPrivateKey(key.privateKey)) throw ChainError("Invalid extended private key");
        // The private form carries no public key, so it is computed again here.
        key.publicKey = secp256k1::publicKey(key.privateKey);
    } else if (version == kXpub) {
        ByteView pub(data.data() + 45, 33);
        // Only compressed points are accepted, whose first byte is 2 or 3.
        if (pub[0] != 2 && pub[0] != 3) throw ChainError("Invalid extended public key");
        key.publicKey = secp256k1::normalizePublicKey(pub);
    } else {
        throw ChainError("Unknown extended key version");
    }
    return key;
}

SecretBytes derivePrivateKey(ByteView seed, std::string_view path) {
    ExtendedKey key = fromSeed(seed).derivePath(path);
    return key.privateKey;
}

}  // namespace bip32

namespace slip10 {

// Puts a zero byte before the 32-byte key, giving the same 33-byte length as a compressed
// secp256k1 key.
Bytes Ed25519Key::publicKey() const {
    auto pk = ed25519::publicKey(privateKey);
    Bytes out(33, 0);
    std::memcpy(out.data() + 1, pk.data(), pk.size());
    return out;
}

// No validity check follows as in bip32, because any 32 bytes can serve as an Ed25519 private key.
Ed25519Key fromSeed(ByteView seed) {
    if (seed.size() < 16 || seed.size() > 64) throw ChainError("Invalid seed length");
    auto i = hmacSha512(asBytes("ed25519 seed"), seed);
    Ed25519Key key;
    key.privateKey = SecretBytes(ByteView(i.data(), 32));
    key.chainCode.assign(i.begin() + 32, i.end());
    secureWipe(i.data(), i.size());
    return key;
}

// The left half of the HMAC result replaces the parent key instead of being added to it, so a
// child can be computed only from the private key.
Ed25519Key Ed25519Key::derive(std::uint32_t index) const {
    if (!(index & kHardened)) throw ChainError("Ed25519 derivation supports hardened indexes only");
    std::uint8_t data[37];
    data[0] = 0;
    std::memcpy(data + 1, privateKey.data(), 32);
    putBe32(data + 33, index);
    auto i = hmacSha512(chainCode, ByteView(data, sizeof data));
    secureWipe(data, sizeof data);
    Ed25519Key child;
    child.privateKey = SecretBytes(ByteView(i.data(), 32));
    child.chainCode.assign(i.begin() + 32, i.end());
    secureWipe(i.data(), i.size());
    return child;
}

// Every component needs the hardened mark: "m/44'/0'" works, while "m/44'/0" throws at its last
// step.
Ed25519Key Ed25519Key::derivePath(std::string_view path) const {
    Ed25519Key key = *this;
    for (auto index : parseDerivationPath(path)) key = key.derive(index);
    return key;
}

SecretBytes derivePrivateKey(ByteView seed, std::string_view path) {
    return fromSeed(seed).derivePath(path).privateKey;
}

}  // namespace slip10

}  // namespace chainlib
