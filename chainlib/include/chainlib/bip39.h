#pragma once
// BIP-39 recovery phrases with the English word list.

#include <chainlib/bytes.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace chainlib::bip39 {

const std::array<const char*, 2048>& englishWords();
int wordIndex(std::string_view word) noexcept;  // -1 when not in the list

// Phrase words must be separated by single blanks; nothing is trimmed.
std::vector<std::string> splitWords(std::string_view phrase);

// Throws ChainError("Invalid mnemonic") / ("Invalid mnemonic checksum") on a bad phrase.
SecretBytes mnemonicToEntropy(const std::vector<std::string>& words);
// The entropy of a phrase given as word positions (0 to 2047) in any BIP-39 word list; the same
// count and checksum checks and errors as mnemonicToEntropy.
SecretBytes indicesToEntropy(const std::vector<int>& indices);
bool validateMnemonic(const std::vector<std::string>& words) noexcept;
bool validateMnemonic(std::string_view phrase) noexcept;

// Entropy of 16, 20, 24, 28 or 32 bytes.
std::string entropyToMnemonic(ByteView entropy);
// A new phrase from the secure random source; strength in bits (128 to 256, multiple of 32).
std::string generateMnemonic(int strengthBits = 128);

// The 64-byte seed (PBKDF2-HMAC-SHA512, 2048 rounds, salt "mnemonic" + passphrase). The phrase is
// validated first. Words and passphrase are used as given (the English list is ASCII).
SecretBytes mnemonicToSeed(const std::vector<std::string>& words, std::string_view passphrase = "");
SecretBytes mnemonicToSeed(std::string_view phrase, std::string_view passphrase = "");
// The seed of a phrase already validated and NFKD-normalised by the caller (any word list); the
// passphrase must be NFKD too. No validation here.
SecretBytes normalizedPhraseToSeed(std::string_view phrase, std::string_view passphrase = "");

}  // namespace chainlib::bip39
