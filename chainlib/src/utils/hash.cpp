/*
 * Wraps OpenSSL and libsodium primitives: digests, HMAC, password-based key derivation, AES-CTR
 * and random bytes. OpenSSL failures are turned into ChainError instead of being returned as
 * codes. The fixed-size digests share one template, both PBKDF2 entry points share one
 * range-checked helper, and derived keys leave as SecretBytes. Nothing is kept between calls
 * except the result of the one-time libsodium start-up.
 */
#include <chainlib/errors.h>
#include <chainlib/hash.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sodium.h>

#include <memory>

namespace chainlib {

namespace {

// N has to be the output size of md, because EVP_Digest writes the whole digest before len can be
// compared with N. A null md throws like a failed digest.
template <std::size_t N>
std::array<std::uint8_t, N> digest(const EVP_MD* md, ByteView data) {
    std::array<std::uint8_t, N> out{};
    unsigned int len = 0;
    if (!md || !EVP_Digest(data.data(), data.size(), out.data(), &len, md, nullptr) || len != N)
        throw ChainError("Digest failed");
    return out;
}

void ensureSodium() {
    // The local static runs sodium_init once, even when several threads arrive first together. It
    // returns 0 on success and 1 if already initialised, so only a negative result is a failure,
    // and that failure is remembered for later calls.
    static const int ready = sodium_init();
    if (ready < 0) throw ChainError("libsodium failed to initialise");
}

}  // namespace

Hash256 sha256(ByteView data) { return digest<32>(EVP_sha256(), data); }
Hash256 doubleSha256(ByteView data) {
    auto first = sha256(data);
    // The second pass hashes the 32 raw bytes of the first digest, not a hex text of them.
    return sha256(first);
}
std::array<std::uint8_t, 64> sha512(ByteView data) { return digest<64>(EVP_sha512(), data); }
// Depends on OpenSSL offering RIPEMD-160; where its loaded providers do not, this throws and
// hash160 fails with it.
std::array<std::uint8_t, 20> ripemd160(ByteView data) { return digest<20>(EVP_ripemd160(), data); }
std::array<std::uint8_t, 20> hash160(ByteView data) {
    auto s = sha256(data);
    return ripemd160(s);
}
// This is the standardised SHA-3, whose padding differs from the Keccak-256 used by Ethereum, so
// the two give different digests for the same input.
Hash256 sha3_256(ByteView data) { return digest<32>(EVP_sha3_256(), data); }

// The digest length is itself an input to BLAKE2b, so a 32-byte result is not the first half of
// the 64-byte one. libsodium accepts 16 to 64 bytes of digest and at most 64 bytes of key.
Bytes blake2b(ByteView data, std::size_t digestLength, ByteView key) {
    ensureSodium();
    if (digestLength < crypto_generichash_BYTES_MIN || digestLength > crypto_generichash_BYTES_MAX)
        throw ChainError("Invalid BLAKE2b digest length");
    if (key.size() > crypto_generichash_KEYBYTES_MAX) throw ChainError("Invalid BLAKE2b key length");
    Bytes out(digestLength);
    // An empty key selects the unkeyed hash, passed as a null pointer with length zero.
    crypto_generichash(out.data(), out.size(), data.data(), data.size(),
                       key.empty() ? nullptr : key.data(), key.size());
    return out;
}

Hash256 hmacSha256(ByteView key, ByteView data) {
    Hash256 out{};
    unsigned int len = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), data.data(), data.size(),
              out.data(), &len))
        throw ChainError("HMAC-SHA256 failed");
    return out;
}

// Key derivation in hd.cpp relies on the full 64 bytes: it uses the first 32 as key material and
// the last 32 as chain code.
std::array<std::uint8_t, 64> hmacSha512(ByteView key, ByteView data) {
    std::array<std::uint8_t, 64> out{};
    unsigned int len = 0;
    if (!HMAC(EVP_sha512(), key.data(), static_cast<int>(key.size()), data.data(), data.size(),
              out.data(), &len))
        throw ChainError("HMAC-SHA512 failed");
    return out;
}

namespace {
SecretBytes pbkdf2(const EVP_MD* md, ByteView password, ByteView salt, std::uint32_t iterations,
                   std::size_t keyLength) {
    // The upper bounds keep the casts to int below from turning negative: 0x7fffffff is the
    // largest 32-bit int, and the output is capped at 1 MiB.
    if (iterations == 0 || iterations > 0x7fffffffu) throw ChainError("Invalid PBKDF2 iteration count");
    if (keyLength == 0 || keyLength > (1u << 20)) throw ChainError("Invalid PBKDF2 key length");
    Bytes out(keyLength);
    // OpenSSL wants a non-null pointer even for an empty password.
    static const char empty = 0;
    const char* pw = password.empty() ? &empty : reinterpret_cast<const char*>(password.data());
    if (!PKCS5_PBKDF2_HMAC(pw, static_cast<int>(password.size()), salt.data(),
                           static_cast<int>(salt.size()), static_cast<int>(iterations), md,
                           static_cast<int>(keyLength), out.data()))
        throw ChainError("PBKDF2 failed");
    return SecretBytes(std::move(out));
}
}  // namespace

SecretBytes pbkdf2HmacSha256(ByteView password, ByteView salt, std::uint32_t iterations,
                             std::size_t keyLength) {
    return pbkdf2(EVP_sha256(), password, salt, iterations, keyLength);
}

SecretBytes pbkdf2HmacSha512(ByteView password, ByteView salt, std::uint32_t iterations,
                             std::size_t keyLength) {
    return pbkdf2(EVP_sha512(), password, salt, iterations, keyLength);
}

SecretBytes scrypt(ByteView password, ByteView salt, std::uint64_t n, std::uint32_t r,
                   std::uint32_t p, std::size_t keyLength, std::uint64_t maxMemoryBytes) {
    // n & (n - 1) clears the lowest set bit, so only powers of two give zero: 16384 & 16383 is 0
    // and passes, 12 & 11 is 8 and is refused. The memory test that follows divides instead of
    // multiplying so that it cannot overflow. With n = 16384, r = 8, p = 1 the estimate is 128 * 8
    // * 16385 = 16778240 bytes.
    if (n < 2 || (n & (n - 1)) || r == 0 || p == 0 || keyLength == 0 || keyLength > (1u << 20))
        throw ChainError("Invalid scrypt parameters");
    // Memory is about 128 * r * (n + p) bytes; refuse before OpenSSL tries to allocate it.
    if (r > maxMemoryBytes / 128 || n + p < n || (n + p) > maxMemoryBytes / (128ull * r))
        throw ChainError("scrypt parameters exceed the memory limit");
    Bytes out(keyLength);
    static const char empty = 0;
    const char* pw = password.empty() ? &empty : reinterpret_cast<const char*>(password.data());
    // OpenSSL counts some working space beyond the estimate above, so its own limit is set 1 MiB
    // higher than the caller's.
    if (!EVP_PBE_scrypt(pw, password.size(), salt.data(), salt.size(), n, r, p,
                        maxMemoryBytes + (1u << 20), out.data(), keyLength))
        throw ChainError("scrypt failed");
    return SecretBytes(std::move(out));
}

// CTR mode XORs the data with a key stream, so the same call encrypts and decrypts. A key and
// counter pair must not serve two different messages, because both would get the same key stream.
Bytes aesCtr(ByteView key, ByteView iv16, ByteView data) {
    const EVP_CIPHER* cipher = nullptr;
    switch (key.size()) {
        case 16: cipher = EVP_aes_128_ctr(); break;
        case 24: cipher = EVP_aes_192_ctr(); break;
        case 32: cipher = EVP_aes_256_ctr(); break;
        default: throw ChainError("Invalid AES key length");
    }
    if (iv16.size() != 16) throw ChainError("Invalid AES-CTR counter length");
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    Bytes out(data.size() + 16);
    int len = 0, total = 0;
    if (!ctx || !EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, key.data(), iv16.data()) ||
        !EVP_EncryptUpdate(ctx.get(), out.data(), &len, data.data(), static_cast<int>(data.size())))
        throw ChainError("AES-CTR failed");
    total = len;
    if (!EVP_EncryptFinal_ex(ctx.get(), out.data() + total, &len)) throw ChainError("AES-CTR failed");
    total += len;
    // CTR adds no padding, so this trims the 16 spare bytes and the result is as long as the
    // input.
    out.resize(static_cast<std::size_t>(total));
    return out;
}

Bytes randomBytes(std::size_t count) {
    Bytes out(count);
    // A count of zero returns an empty buffer without asking the random source.
    if (count && RAND_bytes(out.data(), static_cast<int>(count)) != 1)
        throw ChainError("Secure random source failed");
    return out;
}

}  // namespace chainlib
