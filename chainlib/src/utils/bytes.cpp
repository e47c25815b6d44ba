/*
 * Wipes secrets through OPENSSL_cleanse, which the compiler does not optimise away, and compares
 * bytes in a time that does not depend on their content.
 */
#include <chainlib/bytes.h>

#include <openssl/crypto.h>

namespace chainlib {

void secureWipe(void* data, std::size_t size) noexcept {
    if (data && size) OPENSSL_cleanse(data, size);
}

void secureWipe(std::string& s) noexcept {
    // The capacity may hold an older, longer secret beyond size().
    if (s.capacity()) OPENSSL_cleanse(s.data(), s.capacity());
    s.clear();
}

void secureWipe(Bytes& b) noexcept {
    if (b.capacity()) OPENSSL_cleanse(b.data(), b.capacity());
    b.clear();
}

// A length mismatch returns at once, so only the content is compared in constant time.
bool constantTimeEqual(ByteView a, ByteView b) noexcept {
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace chainlib
