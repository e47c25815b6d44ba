#include <chainlib/encoding.h>
#include <chainlib/errors.h>
#include <chainlib/hash.h>
#include <chainlib/keystore.h>

#include <cstring>

namespace chainlib {

namespace {

const Json& member(const Json& json, const char* key) {
    if (!json.is_object()) throw ChainError("Invalid keystore: expected an object");
    auto it = json.find(key);
    if (it == json.end()) throw ChainError(std::string("Invalid keystore: missing \"") + key + "\"");
    return *it;
}

std::string text(const Json& json, const char* key) {
    const Json& v = member(json, key);
    if (!v.is_string()) throw ChainError(std::string("Invalid keystore: \"") + key + "\" is not a text");
    return v.get<std::string>();
}

std::int64_t integer(const Json& json, const char* key) {
    const Json& v = member(json, key);
    if (!v.is_number_integer()) throw ChainError(std::string("Invalid keystore: \"") + key + "\" is not an integer");
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
        return INT64_MAX;
    return v.get<std::int64_t>();
}

const Json& object(const Json& json, const char* key) {
    const Json& v = member(json, key);
    if (!v.is_object()) throw ChainError(std::string("Invalid keystore: \"") + key + "\" is not an object");
    return v;
}

bool validUtf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n;
        std::uint32_t cp;
        if (c < 0x80) { ++i; continue; }
        if ((c & 0xe0) == 0xc0) { n = 1; cp = c & 0x1f; }
        else if ((c & 0xf0) == 0xe0) { n = 2; cp = c & 0x0f; }
        else if ((c & 0xf8) == 0xf0) { n = 3; cp = c & 0x07; }
        else return false;
        if (i + n >= s.size()) return false;
        for (std::size_t k = 1; k <= n; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xc0) != 0x80) return false;
            cp = cp << 6 | (d & 0x3f);
        }
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10ffff ||
            (cp >= 0xd800 && cp <= 0xdfff))
            return false;
        i += n + 1;
    }
    return true;
}

}  // namespace

Cipherparams Cipherparams::fromJson(const Json& json) { return {text(json, "iv")}; }
OrderedJson Cipherparams::toJson() const {
    OrderedJson j;
    j["iv"] = iv;
    return j;
}

Kdfparams Kdfparams::fromJson(const Json& json) {
    Kdfparams k;
    k.prf = text(json, "prf");
    k.dklen = integer(json, "dklen");
    k.salt = text(json, "salt");
    k.c = integer(json, "c");
    return k;
}

OrderedJson Kdfparams::toJson() const {
    OrderedJson j;
    j["prf"] = prf;
    j["dklen"] = dklen;
    j["salt"] = salt;
    j["c"] = c;
    return j;
}

Crypto Crypto::fromJson(const Json& json) {
    Crypto c;
    c.cipher = text(json, "cipher");
    c.ciphertext = text(json, "ciphertext");
    c.cipherparams = Cipherparams::fromJson(object(json, "cipherparams"));
    c.kdf = text(json, "kdf");
    c.kdfparams = Kdfparams::fromJson(object(json, "kdfparams"));
    c.mac = text(json, "mac");
    return c;
}

OrderedJson Crypto::toJson() const {
    OrderedJson j;
    j["cipher"] = cipher;
    j["ciphertext"] = ciphertext;
    j["cipherparams"] = cipherparams.toJson();
    j["kdf"] = kdf;
    j["kdfparams"] = kdfparams.toJson();
    j["mac"] = mac;
    return j;
}

Keystore Keystore::fromJson(const Json& json) {
    Keystore k;
    k.crypto = Crypto::fromJson(object(json, "crypto"));
    k.id = text(json, "id");
    k.version = integer(json, "version");
    k.meta = text(json, "meta");
    return k;
}

OrderedJson Keystore::toJson() const {
    OrderedJson j;
    j["crypto"] = crypto.toJson();
    j["id"] = id;
    j["version"] = version;
    j["meta"] = meta;
    return j;
}

SecretBytes pbkdf2(const std::string& password, ByteView salt, std::uint32_t iterations, std::size_t keyLength) {
    return pbkdf2HmacSha256(asBytes(password), salt, iterations, keyLength);
}

std::string getCipherValue(const std::string& cipher) {
    if (cipher == "aes-128-ctr") return "AES/CTR";
    throw ChainException("Invalid cipher");
}

std::string decryptFromKeystore(const Keystore& keystore, const std::string& password,
                                const KeystoreLimits& limits) {
    const auto& kdf = keystore.crypto.kdfparams;
    if (kdf.c < 1 || kdf.dklen < 32 || kdf.dklen > limits.maxKeyLength ||
        kdf.c > limits.maxIterationBlocks / ((kdf.dklen + 31) / 32) ||
        keystore.crypto.ciphertext.size() / 2 > limits.maxCiphertextBytes || kdf.salt.size() / 2 > limits.maxSaltBytes)
        throw ChainException("Invalid keystore parameters");

    Bytes salt = fromHex(kdf.salt);
    SecretBytes dk = pbkdf2(password, salt, static_cast<std::uint32_t>(kdf.c), static_cast<std::size_t>(kdf.dklen));
    Bytes ciphertext = fromHex(keystore.crypto.ciphertext);

    Bytes macInput(16 + ciphertext.size());
    std::memcpy(macInput.data(), dk.data() + 16, 16);
    if (!ciphertext.empty()) std::memcpy(macInput.data() + 16, ciphertext.data(), ciphertext.size());
    std::string mac = toHex(blake2b256(macInput));
    secureWipe(macInput);
    // Compared as text, as stored; an upper-case check value therefore never matches.
    if (!constantTimeEqual(asBytes(mac), asBytes(keystore.crypto.mac))) throw ChainException("Invalid password");

    getCipherValue(keystore.crypto.cipher);
    Bytes iv = fromHex(keystore.crypto.cipherparams.iv);
    if (iv.size() != 16) throw ChainError("Invalid keystore: iv must be 16 bytes");
    Bytes plain = aesCtr(ByteView(dk.data(), 16), iv, ciphertext);
    std::string out(plain.begin(), plain.end());
    secureWipe(plain);
    if (!validUtf8(out)) {
        secureWipe(out);
        throw ChainError("Invalid keystore: the decrypted text is not UTF-8");
    }
    return out;
}

}  // namespace chainlib
