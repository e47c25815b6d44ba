#pragma once
// Test-only RSA keys, made once per process with OpenSSL.

#include <string>

namespace chainlib::test {

struct RsaTestKey {
    std::string privatePkcs8Pem;  // "-----BEGIN PRIVATE KEY-----"
    std::string privatePkcs1Pem;  // "-----BEGIN RSA PRIVATE KEY-----"
    std::string publicPem;        // "-----BEGIN PUBLIC KEY-----"
};

const RsaTestKey& rsaTestKey();

}  // namespace chainlib::test
