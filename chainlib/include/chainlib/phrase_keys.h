#pragma once
// The secrets of one recovery phrase, computed once and shared by every chain derived from it in
// one operation: the BIP-39 entropy and seed, and each derivation path's key at most once. All of
// it is wiped when the object goes; nothing outlives the operation that made it.

#include <chainlib/bytes.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace chainlib {

class PhraseKeys {
public:
    // From an English phrase; validates it (ChainError "Invalid mnemonic" / "... checksum").
    static PhraseKeys fromWords(const std::vector<std::string>& words);
    // From the entropy and the 64-byte seed the caller computed (another word list).
    PhraseKeys(SecretBytes entropy, SecretBytes seed);
    PhraseKeys(PhraseKeys&&) = default;
    PhraseKeys& operator=(PhraseKeys&&) = default;
    PhraseKeys(const PhraseKeys&) = delete;
    PhraseKeys& operator=(const PhraseKeys&) = delete;

    const SecretBytes& entropy() const { return entropy_; }
    const SecretBytes& seed() const { return seed_; }
    std::size_t wordCount() const { return entropy_.size() * 3 / 4; }

    // The BIP-32 (secp256k1) or SLIP-10 (Ed25519) private key at `path`, derived on first use.
    const SecretBytes& bip32Key(std::string_view path);
    const SecretBytes& slip10Key(std::string_view path);

private:
    SecretBytes entropy_;
    SecretBytes seed_;
    std::map<std::string, SecretBytes, std::less<>> bip32_;
    std::map<std::string, SecretBytes, std::less<>> slip10_;
};

}  // namespace chainlib
