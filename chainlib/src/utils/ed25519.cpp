/*
 * Ed25519 keys, signatures and checks on top of libsodium. Private keys are 32-byte seeds,
 * expanded for each call and wiped after use.
 */
#include <chainlib/ed25519.h>
#include <chainlib/errors.h>

#include <sodium.h>

namespace chainlib::ed25519 {

namespace {
void ready() {
    // The static runs sodium_init once, even with several threads. It returns 1 when already
    // initialised, so only a negative value is a failure.
    static const int ok = sodium_init();
    if (ok < 0) throw ChainError("libsodium failed to initialise");
}
}  // namespace

std::array<std::uint8_t, 32> publicKey(ByteView privateKey) {
    ready();
    if (privateKey.size() != 32) throw ChainError("Invalid Ed25519 private key length");
    std::array<std::uint8_t, 32> pk{};
    std::uint8_t sk[64];
    crypto_sign_seed_keypair(pk.data(), sk, privateKey.data());
    // libsodium's 64-byte secret key contains the seed itself, so the copy on the stack must go.
    sodium_memzero(sk, sizeof sk);
    return pk;
}

std::array<std::uint8_t, 64> sign(ByteView privateKey, ByteView message) {
    ready();
    if (privateKey.size() != 32) throw ChainError("Invalid Ed25519 private key length");
    std::uint8_t pk[32], sk[64];
    crypto_sign_seed_keypair(pk, sk, privateKey.data());
    std::array<std::uint8_t, 64> sig{};
    crypto_sign_detached(sig.data(), nullptr, message.data(), message.size(), sk);
    sodium_memzero(sk, sizeof sk);
    return sig;
}

bool verify(ByteView publicKey, ByteView message, ByteView signature) noexcept {
    // Calls sodium_init directly because ready() can throw; repeated calls are harmless.
    if (sodium_init() < 0 || publicKey.size() != 32 || signature.size() != 64) return false;
    return crypto_sign_verify_detached(signature.data(), message.data(), message.size(),
                                       publicKey.data()) == 0;
}

}  // namespace chainlib::ed25519
