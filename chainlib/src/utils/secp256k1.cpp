#include <chainlib/errors.h>
#include <chainlib/secp256k1.h>

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <secp256k1.h>
#include <secp256k1_recovery.h>

#include <cstring>

namespace chainlib::secp256k1 {

namespace {

// Created once, then only read: libsecp256k1 contexts are safe for concurrent const use.
const secp256k1_context* ctx() {
    static const secp256k1_context* context = [] {
        secp256k1_context* c = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
        // Blinding against side channels; a failed random read leaves the context unblinded.
        std::uint8_t seed[32];
        if (RAND_bytes(seed, sizeof seed) == 1) {
            [[maybe_unused]] int blinded = secp256k1_context_randomize(c, seed);
        }
        OPENSSL_cleanse(seed, sizeof seed);
        return c;
    }();
    return context;
}

void need32(ByteView b, const char* what) {
    if (b.size() != 32) throw ChainError(std::string("Invalid ") + what + " length");
}

secp256k1_pubkey parsePublic(ByteView publicKey) {
    secp256k1_pubkey pk;
    if (!secp256k1_ec_pubkey_parse(ctx(), &pk, publicKey.data(), publicKey.size()))
        throw ChainError("Invalid public key");
    return pk;
}

Bytes serialize(const secp256k1_pubkey& pk, bool compressed) {
    Bytes out(compressed ? 33 : 65);
    std::size_t len = out.size();
    secp256k1_ec_pubkey_serialize(ctx(), out.data(), &len, &pk,
                                  compressed ? SECP256K1_EC_COMPRESSED : SECP256K1_EC_UNCOMPRESSED);
    return out;
}

}  // namespace

bool isValidPrivateKey(ByteView key) noexcept {
    return key.size() == 32 && secp256k1_ec_seckey_verify(ctx(), key.data()) == 1;
}

Bytes publicKey(ByteView privateKey, bool compressed) {
    if (!isValidPrivateKey(privateKey)) throw ChainError("Invalid private key");
    secp256k1_pubkey pk;
    if (!secp256k1_ec_pubkey_create(ctx(), &pk, privateKey.data())) throw ChainError("Invalid private key");
    return serialize(pk, compressed);
}

Bytes normalizePublicKey(ByteView publicKey, bool compressed) {
    return serialize(parsePublic(publicKey), compressed);
}

bool isValidPublicKey(ByteView publicKey) noexcept {
    secp256k1_pubkey pk;
    return !publicKey.empty() &&
           secp256k1_ec_pubkey_parse(ctx(), &pk, publicKey.data(), publicKey.size()) == 1;
}

std::array<std::uint8_t, 64> signCompact(ByteView privateKey, ByteView digest) {
    if (!isValidPrivateKey(privateKey)) throw ChainError("Invalid private key");
    need32(digest, "digest");
    secp256k1_ecdsa_signature sig;
    if (!secp256k1_ecdsa_sign(ctx(), &sig, digest.data(), privateKey.data(), nullptr, nullptr))
        throw ChainError("Signing failed");
    std::array<std::uint8_t, 64> out{};
    secp256k1_ecdsa_signature_serialize_compact(ctx(), out.data(), &sig);
    return out;
}

Bytes signDer(ByteView privateKey, ByteView digest) {
    if (!isValidPrivateKey(privateKey)) throw ChainError("Invalid private key");
    need32(digest, "digest");
    secp256k1_ecdsa_signature sig;
    if (!secp256k1_ecdsa_sign(ctx(), &sig, digest.data(), privateKey.data(), nullptr, nullptr))
        throw ChainError("Signing failed");
    Bytes out(72);
    std::size_t len = out.size();
    secp256k1_ecdsa_signature_serialize_der(ctx(), out.data(), &len, &sig);
    out.resize(len);
    return out;
}

RecoverableSignature signRecoverable(ByteView privateKey, ByteView digest) {
    if (!isValidPrivateKey(privateKey)) throw ChainError("Invalid private key");
    need32(digest, "digest");
    secp256k1_ecdsa_recoverable_signature sig;
    if (!secp256k1_ecdsa_sign_recoverable(ctx(), &sig, digest.data(), privateKey.data(), nullptr, nullptr))
        throw ChainError("Signing failed");
    std::uint8_t rs[64];
    int recid = 0;
    secp256k1_ecdsa_recoverable_signature_serialize_compact(ctx(), rs, &recid, &sig);
    RecoverableSignature out{};
    std::memcpy(out.r.data(), rs, 32);
    std::memcpy(out.s.data(), rs + 32, 32);
    out.recoveryId = recid;
    return out;
}

Bytes recoverPublicKey(const RecoverableSignature& signature, ByteView digest, bool compressed) {
    need32(digest, "digest");
    std::uint8_t rs[64];
    std::memcpy(rs, signature.r.data(), 32);
    std::memcpy(rs + 32, signature.s.data(), 32);
    secp256k1_ecdsa_recoverable_signature sig;
    if (signature.recoveryId < 0 || signature.recoveryId > 3 ||
        !secp256k1_ecdsa_recoverable_signature_parse_compact(ctx(), &sig, rs, signature.recoveryId))
        throw ChainError("Invalid signature");
    secp256k1_pubkey pk;
    if (!secp256k1_ecdsa_recover(ctx(), &pk, &sig, digest.data())) throw ChainError("Invalid signature");
    return serialize(pk, compressed);
}

bool verifyDer(ByteView publicKey, ByteView digest, ByteView der) noexcept {
    if (digest.size() != 32) return false;
    secp256k1_pubkey pk;
    secp256k1_ecdsa_signature sig;
    if (!secp256k1_ec_pubkey_parse(ctx(), &pk, publicKey.data(), publicKey.size())) return false;
    if (!secp256k1_ecdsa_signature_parse_der(ctx(), &sig, der.data(), der.size())) return false;
    return secp256k1_ecdsa_verify(ctx(), &sig, digest.data(), &pk) == 1;
}

bool verifyCompact(ByteView publicKey, ByteView digest, ByteView rs) noexcept {
    if (digest.size() != 32 || rs.size() != 64) return false;
    secp256k1_pubkey pk;
    secp256k1_ecdsa_signature sig;
    if (!secp256k1_ec_pubkey_parse(ctx(), &pk, publicKey.data(), publicKey.size())) return false;
    if (!secp256k1_ecdsa_signature_parse_compact(ctx(), &sig, rs.data())) return false;
    return secp256k1_ecdsa_verify(ctx(), &sig, digest.data(), &pk) == 1;
}

SecretBytes privateKeyTweakAdd(ByteView privateKey, ByteView tweak) {
    if (!isValidPrivateKey(privateKey)) throw ChainError("Invalid private key");
    need32(tweak, "tweak");
    SecretBytes out(privateKey);
    if (!secp256k1_ec_seckey_tweak_add(ctx(), out.data(), tweak.data()))
        throw ChainError("Invalid derived key");
    return out;
}

Bytes publicKeyTweakAdd(ByteView publicKey, ByteView tweak, bool compressed) {
    need32(tweak, "tweak");
    secp256k1_pubkey pk = parsePublic(publicKey);
    if (!secp256k1_ec_pubkey_tweak_add(ctx(), &pk, tweak.data())) throw ChainError("Invalid derived key");
    return serialize(pk, compressed);
}

}  // namespace chainlib::secp256k1
