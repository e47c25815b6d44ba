#include <chainlib/bip39.h>
#include <chainlib/hd.h>
#include <chainlib/phrase_keys.h>

namespace chainlib {

PhraseKeys PhraseKeys::fromWords(const std::vector<std::string>& words) {
    SecretBytes entropy = bip39::mnemonicToEntropy(words);
    std::string phrase;
    ScopedWipe wipePhrase(phrase);
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i) phrase += ' ';
        phrase += words[i];
    }
    return PhraseKeys(std::move(entropy), bip39::normalizedPhraseToSeed(phrase));
}

PhraseKeys::PhraseKeys(SecretBytes entropy, SecretBytes seed)
    : entropy_(std::move(entropy)), seed_(std::move(seed)) {}

const SecretBytes& PhraseKeys::bip32Key(std::string_view path) {
    auto it = bip32_.find(path);
    if (it == bip32_.end())
        it = bip32_.emplace(std::string(path), bip32::derivePrivateKey(seed_, path)).first;
    return it->second;
}

const SecretBytes& PhraseKeys::slip10Key(std::string_view path) {
    auto it = slip10_.find(path);
    if (it == slip10_.end())
        it = slip10_.emplace(std::string(path), slip10::derivePrivateKey(seed_, path)).first;
    return it->second;
}

}  // namespace chainlib
