/*
 * Makes and checks compact tokens of three base64url parts joined by dots: header, claims and an
 * HMAC-SHA256 over the first two. Signing serialises the claims, encodes them and signs the
 * encoded text. Verifying goes the other way in a fixed order: shape, decoding, nesting depth,
 * algorithm, signature, and only then the claims and their times, so no claim is parsed before the
 * signature has matched. The functions keep no state, and the caller passes in the current time.
 */
#include "jwt.h"

#include "input_limits.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cstring>

namespace pelko::gateway {

namespace {
const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string hmacSha256(const std::string& key, const std::string& data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(data.data()), data.size(), out, &len);
    return std::string(reinterpret_cast<char*>(out), len);
}
}  // namespace

std::string base64UrlEncode(const std::string& bytes) {
    std::string out;
    unsigned int acc = 0;
    int bits = 0;
    for (unsigned char c : bytes) {
        // Old bits drift up and out of acc, which is harmless because it is unsigned and only the
        // low bits not yet written are read.
        acc = (acc << 8) | c;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += kAlphabet[(acc >> bits) & 0x3f];
        }
    }
    // Leftover bits are padded with zeros on the right and no '=' is added: the byte 0x4D gives
    // 010011 and then 01 padded to 010000, so "TQ".
    if (bits > 0) out += kAlphabet[(acc << (6 - bits)) & 0x3f];
    return out;
}

std::optional<std::string> base64UrlDecode(const std::string& text) {
    std::string out;
    unsigned int acc = 0;
    int bits = 0;
    for (char c : text) {
        // strchr also matches the terminating zero, so a zero byte must be kept from it or it
        // would count as index 64. Padding '=' is not in the alphabet and is refused.
        const char* p = c ? std::strchr(kAlphabet, c) : nullptr;
        if (!p) return std::nullopt;
        acc = (acc << 6) | static_cast<unsigned int>(p - kAlphabet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xff);
        }
    }
    // Six bits left over mean a lone last character, too few for a byte: 5 characters carry 30
    // bits, which is 3 bytes and 6 bits.
    if (bits >= 6) return std::nullopt;
    return out;
}

std::string signJwt(const nlohmann::json& claims, const std::string& secret) {
    const std::string head = base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})");
    const std::string body = base64UrlEncode(claims.dump());
    const std::string input = head + "." + body;
    return input + "." + base64UrlEncode(hmacSha256(secret, input));
}

JwtCheck verifyJwt(const std::string& token, const std::string& secret, long long nowSeconds) {
    const auto d1 = token.find('.');
    // A missing first dot carries npos over into d2, so one test covers both missing dots.
    const auto d2 = d1 == std::string::npos ? d1 : token.find('.', d1 + 1);
    if (d2 == std::string::npos || token.find('.', d2 + 1) != std::string::npos)
        return {std::nullopt, "Expected 3 parts in JWT; got " + std::to_string(std::count(token.begin(), token.end(), '.') + 1)};
    if (secret.empty()) return {std::nullopt, "JWT secret is not configured"};
    auto header = base64UrlDecode(token.substr(0, d1));
    auto body = base64UrlDecode(token.substr(d1 + 1, d2 - d1 - 1));
    auto sig = base64UrlDecode(token.substr(d2 + 1));
    if (!header || !body || !sig) return {std::nullopt, "JWSError JWSInvalidSignature"};
    // The header is read before the signature is checked: no key is needed to send a deep one.
    if (!jsonDepthWithin(*header, kMaxJsonDepth) || !jsonDepthWithin(*body, kMaxJsonDepth))
        return {std::nullopt, "JWSError JWSInvalidSignature"};
    // With exceptions off, malformed JSON gives a discarded value, which is_object() then turns
    // down.
    nlohmann::json h = nlohmann::json::parse(*header, nullptr, false);
    // Only HS256: "none" or another algorithm would let a caller choose how it is checked.
    if (!h.is_object() || h.value("alg", "") != "HS256") return {std::nullopt, "JWSError JWSInvalidSignature"};
    // The HMAC covers the encoded text exactly as received, up to the second dot; serialising the
    // JSON again could change its bytes.
    const std::string expected = hmacSha256(secret, token.substr(0, d2));
    // CRYPTO_memcmp takes the same time wherever the bytes differ, but needs equal lengths, hence
    // the size test first.
    if (sig->size() != expected.size() || CRYPTO_memcmp(sig->data(), expected.data(), expected.size()) != 0)
        return {std::nullopt, "JWSError JWSInvalidSignature"};
    nlohmann::json claims = nlohmann::json::parse(*body, nullptr, false);
    if (!claims.is_object()) return {std::nullopt, "JWSError JWSInvalidSignature"};
    const auto now = static_cast<double>(nowSeconds);
    // A token without exp passes here. With now at 1000, an exp of 1000 has already expired, while
    // an nbf or iat of 1000 is accepted.
    if (claims.contains("exp")) {
        if (!claims["exp"].is_number() || claims["exp"].get<double>() <= now) return {std::nullopt, "JWT expired"};
    }
    // A token dated ahead was made with a wrong clock or to outlive a key change: not valid yet.
    if (claims.contains("nbf") && (!claims["nbf"].is_number() || claims["nbf"].get<double>() > now))
        return {std::nullopt, "JWT not yet valid"};
    if (claims.contains("iat") && (!claims["iat"].is_number() || claims["iat"].get<double>() > now))
        return {std::nullopt, "JWT issued at future"};
    return {claims, ""};
}

}  // namespace pelko::gateway
