#pragma once
// The library's own keystore format: a recovery phrase encrypted under a password
// (PBKDF2-HMAC-SHA256, a BLAKE2b-256 check value, AES-128-CTR). Read and decrypted only.

#include <chainlib/bytes.h>
#include <chainlib/json.h>

#include <cstdint>
#include <string>

namespace chainlib {

using OrderedJson = nlohmann::ordered_json;

struct Cipherparams {
    std::string iv;
    static Cipherparams fromJson(const Json& json);
    OrderedJson toJson() const;
};

struct Kdfparams {
    std::string prf;
    std::int64_t dklen = 0;
    std::string salt;
    std::int64_t c = 0;
    static Kdfparams fromJson(const Json& json);
    OrderedJson toJson() const;
};

struct Crypto {
    std::string cipher;
    std::string ciphertext;
    Cipherparams cipherparams;
    std::string kdf;
    Kdfparams kdfparams;
    std::string mac;
    static Crypto fromJson(const Json& json);
    OrderedJson toJson() const;
};

struct Keystore {
    Crypto crypto;
    std::string id;
    std::int64_t version = 0;
    std::string meta;
    // Every key is required with its JSON type; throws ChainError naming the key otherwise.
    static Keystore fromJson(const Json& json);
    OrderedJson toJson() const;  // same keys, same order
};

// Limits on what a file may ask for, checked before any key derivation, so a hostile file
// cannot stall the device or exhaust its memory. PBKDF2 runs its iterations once per 32-byte
// block of the derived key, so the work is bounded as iterations times blocks, not per parameter.
struct KeystoreLimits {
    std::int64_t maxIterationBlocks = 10'000'000;  // c * ceil(dklen / 32)
    std::int64_t maxKeyLength = 1024;
    std::size_t maxSaltBytes = 1024;
    std::size_t maxCiphertextBytes = 64 * 1024;
};

// The decrypted text (normally the recovery phrase). Throws ChainException "Invalid password"
// when the check value does not match (compared in constant time), "Invalid cipher" for any
// cipher but "aes-128-ctr" (only after the password check), "Invalid keystore parameters" for
// parameters beyond the limits; hex and UTF-8 defects throw ChainError.
std::string decryptFromKeystore(const Keystore& keystore, const std::string& password,
                                const KeystoreLimits& limits = {});

// PBKDF2 with HMAC-SHA-256 over the password's UTF-8 bytes.
SecretBytes pbkdf2(const std::string& password, ByteView salt, std::uint32_t iterations,
                   std::size_t keyLength);
// "AES/CTR" for "aes-128-ctr"; anything else throws ChainException("Invalid cipher").
std::string getCipherValue(const std::string& cipher);

}  // namespace chainlib
