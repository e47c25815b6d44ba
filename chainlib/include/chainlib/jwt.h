#pragma once
// RS256 JSON Web Tokens (RFC 7519 compact form) over OpenSSL.

#include <chainlib/bytes.h>

#include <string>
#include <string_view>

namespace chainlib::jwt {

// Signs base64url(headerJson) "." base64url(claimsJson) with RSASSA-PKCS1-v1_5 / SHA-256. The
// JSON texts are used exactly as given, so their member order is the caller's. The key is an
// RSA private key in PEM form, PKCS#1 or PKCS#8; throws ChainError when it cannot be used.
std::string signRs256(std::string_view privateKeyPem, std::string_view headerJson,
                      std::string_view claimsJson);

// True when the token's signature verifies with the RSA public key (PEM SubjectPublicKeyInfo,
// "BEGIN PUBLIC KEY") and its header says RS256.
bool verifyRs256(std::string_view token, std::string_view publicKeyPem) noexcept;

// The decoded JSON text of the token's header (part 0) or claims (part 1).
std::string decodePart(std::string_view token, int part);

}  // namespace chainlib::jwt
