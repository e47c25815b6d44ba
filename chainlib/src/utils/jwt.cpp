/*
 * Signs, splits and verifies JSON Web Tokens that use RSA with SHA-256. The signature covers the
 * two encoded parts and the dot between them, not the raw JSON: signRs256 builds that text and
 * verifyRs256 takes it unchanged from the token. decodePart checks no signature, so its result
 * proves nothing until verifyRs256 has accepted the token. Signing and decoding throw on bad
 * input, while verification answers false.
 */
#include <chainlib/encoding.h>
#include <chainlib/errors.h>
#include <chainlib/json.h>
#include <chainlib/jwt.h>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/err.h>

#include <memory>
#include <vector>

namespace chainlib::jwt {

namespace {

using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// The BIO reads pem in place without copying it. Giving PEM_read_bio_PrivateKey a password
// argument keeps OpenSSL from prompting on the terminal when the key is encrypted.
PKey readPrivateKey(std::string_view pem) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                  BIO_free);
    // PEM_read_bio_PrivateKey reads both "BEGIN RSA PRIVATE KEY" (PKCS#1) and PKCS#8.
    PKey key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, const_cast<char*>("")) : nullptr,
             EVP_PKEY_free);
    // OpenSSL's error queue belongs to the thread, and entries left there could be mistaken for
    // the failure of a later, unrelated call.
    ERR_clear_error();
    // Keys of other types, such as EC, also parse but cannot make an RS256 signature.
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA)
        throw ChainError("Invalid RSA private key");
    return key;
}

// Unlike readPrivateKey this returns a null key on failure, which the caller must test.
PKey readPublicKey(std::string_view pem) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                  BIO_free);
    EVP_PKEY* raw = bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr;
    ERR_clear_error();
    return PKey(raw, EVP_PKEY_free);
}

}  // namespace

// The header is signed as given, so it must itself name RS256 as "alg" or verifyRs256 will refuse
// the token.
std::string signRs256(std::string_view privateKeyPem, std::string_view headerJson,
                      std::string_view claimsJson) {
    PKey key = readPrivateKey(privateKeyPem);
    std::string input = base64UrlEncode(asBytes(headerJson)) + "." + base64UrlEncode(asBytes(claimsJson));
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::size_t len = 0;
    // With a null buffer EVP_DigestSign only reports the largest signature size, 256 bytes for a
    // 2048-bit key; the second call signs and sets the real length.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(input.data()),
                       input.size()) != 1) {
        ERR_clear_error();
        throw ChainError("Token signing failed");
    }
    Bytes sig(len);
    if (EVP_DigestSign(ctx.get(), sig.data(), &len, reinterpret_cast<const unsigned char*>(input.data()),
                       input.size()) != 1) {
        ERR_clear_error();
        throw ChainError("Token signing failed");
    }
    sig.resize(len);
    return input + "." + base64UrlEncode(sig);
}

// Part 0 is the header, 1 the claims and any other number the signature. Exactly two dots are
// required. In "aa.bb.cc" they are at 2 and 5, so part 1 is substr(3, 2), "bb".
std::string decodePart(std::string_view token, int part) {
    std::size_t first = token.find('.');
    // Passes npos on when there is no first dot, since npos + 1 would wrap to 0 and restart the
    // search.
    std::size_t second = first == std::string_view::npos ? first : token.find('.', first + 1);
    if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos)
        throw ChainError("Invalid token");
    std::string_view seg = part == 0 ? token.substr(0, first)
                         : part == 1 ? token.substr(first + 1, second - first - 1)
                                     : token.substr(second + 1);
    return toString(base64UrlDecode(seg));
}

// Malformed Base64 or JSON throws inside and comes out as false. Only the signature is checked, so
// expiry and other claims are left to the caller.
bool verifyRs256(std::string_view token, std::string_view publicKeyPem) noexcept {
    try {
        // The last dot starts the signature; decodePart below rejects tokens with more than two
        // dots, so both agree on the split.
        std::size_t second = token.rfind('.');
        if (second == std::string_view::npos) return false;
        auto header = parseJsonExact(decodePart(token, 0));
        // The algorithm is fixed here, so a token cannot pick another one, such as "none". An
        // "alg" that is not a string makes value throw, which also ends as false.
        if (!header.is_object() || header.value("alg", "") != "RS256") return false;
        Bytes sig = base64UrlDecode(token.substr(second + 1));
        PKey key = readPublicKey(publicKeyPem);
        if (!key) return false;
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        std::string_view input = token.substr(0, second);
        // EVP_DigestVerify gives 1 for a match, 0 for a mismatch and can be negative on errors, so
        // a plain truth test would accept some failures.
        bool ok = ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
                  EVP_DigestVerify(ctx.get(), sig.data(), sig.size(),
                                   reinterpret_cast<const unsigned char*>(input.data()), input.size()) == 1;
        ERR_clear_error();
        return ok;
    } catch (...) {
        return false;
    }
}

}  // namespace chainlib::jwt
