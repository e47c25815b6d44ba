/*
 * Converts between BIP-39 words, entropy and seeds with the English list. Words become list
 * indices, and the indices become entropy once the checksum bits agree; the way back appends the
 * checksum and cuts the bits into words. Validation runs the same decoding and keeps only whether
 * it threw. Seeds made from words pass that decoding first, while normalizedPhraseToSeed stretches
 * whatever text it is given.
 */
#include <chainlib/bip39.h>
#include <chainlib/errors.h>
#include <chainlib/hash.h>

#include <algorithm>
#include <cstring>

namespace chainlib::bip39 {

namespace {
const std::array<const char*, 2048> kEnglish = {
#include "bip39_english.inc"
};
}  // namespace

const std::array<const char*, 2048>& englishWords() { return kEnglish; }

// Binary search, so kEnglish must stay in byte order. The match is exact: capitals, prefixes and
// the empty word give -1.
int wordIndex(std::string_view word) noexcept {
    auto it = std::lower_bound(kEnglish.begin(), kEnglish.end(), word,
                               [](const char* a, std::string_view b) { return std::string_view(a) < b; });
    // lower_bound stops at the first entry not below the word, so "aband" lands on "abandon" and
    // must still be compared.
    if (it == kEnglish.end() || std::string_view(*it) != word) return -1;
    return static_cast<int>(it - kEnglish.begin());
}

// Cuts at every single space: doubled, leading or trailing spaces give empty words, which
// wordIndex later refuses.
std::vector<std::string> splitWords(std::string_view phrase) {
    std::vector<std::string> words;
    // Reserved up front: growing would leave copies of the words behind, unwiped.
    words.reserve(static_cast<std::size_t>(std::count(phrase.begin(), phrase.end(), ' ')) + 1);
    std::size_t start = 0;
    while (true) {
        std::size_t pos = phrase.find(' ', start);
        words.emplace_back(phrase.substr(start, pos == std::string_view::npos ? pos : pos - start));
        if (pos == std::string_view::npos) break;
        start = pos + 1;
    }
    return words;
}

SecretBytes mnemonicToEntropy(const std::vector<std::string>& words) {
    std::vector<int> indices;
    indices.reserve(words.size());
    for (const auto& word : words) {
        int index = wordIndex(word);
        if (index < 0) throw ChainError("Invalid mnemonic");
        indices.push_back(index);
    }
    return indicesToEntropy(indices);
}

SecretBytes indicesToEntropy(const std::vector<int>& indices) {
    const std::size_t n = indices.size();
    if (n < 12 || n > 24 || n % 3) throw ChainError("Invalid mnemonic");
    const std::size_t totalBits = n * 11;
    // One bit in 33 is checksum: 12 words hold 132 bits, 4 of them checksum, leaving 16 bytes; 24
    // words hold 264, 8 of them checksum, leaving 32.
    const std::size_t checksumBits = totalBits / 33;
    const std::size_t entropyBytes = (totalBits - checksumBits) / 8;
    Bytes bits((totalBits + 7) / 8, 0);
    ScopedWipe wipeBits(bits);
    for (std::size_t i = 0; i < n; ++i) {
        const int index = indices[i];
        if (index < 0 || index > 2047) throw ChainError("Invalid mnemonic");
        for (int b = 0; b < 11; ++b) {
            if (index >> (10 - b) & 1) {
                std::size_t pos = i * 11 + static_cast<std::size_t>(b);
                // Bits are packed from the top of each byte: the first bit of the second word has
                // pos 11, so it sets 0x10 in byte 1.
                bits[pos / 8] |= static_cast<std::uint8_t>(0x80 >> (pos % 8));
            }
        }
    }
    SecretBytes entropy(ByteView(bits.data(), entropyBytes));
    auto hash = sha256(entropy);
    // The checksum is the top bits of the hash's first byte: a shift of 4 for 12 words, none for
    // 24.
    std::uint8_t expected = hash[0] >> (8 - checksumBits);
    std::uint8_t actual = 0;
    for (std::size_t b = 0; b < checksumBits; ++b) {
        std::size_t pos = entropyBytes * 8 + b;
        actual = static_cast<std::uint8_t>(actual << 1 | (bits[pos / 8] >> (7 - pos % 8) & 1));
    }
    if (expected != actual) throw ChainError("Invalid mnemonic checksum");
    return entropy;
}

// Any exception counts as invalid, even a failed allocation, since nothing may leave a noexcept
// function.
bool validateMnemonic(const std::vector<std::string>& words) noexcept {
    try {
        mnemonicToEntropy(words);
        return true;
    } catch (...) {
        return false;
    }
}

bool validateMnemonic(std::string_view phrase) noexcept {
    try {
        return validateMnemonic(splitWords(phrase));
    } catch (...) {
        return false;
    }
}

std::string entropyToMnemonic(ByteView entropy) {
    const std::size_t len = entropy.size();
    if (len < 16 || len > 32 || len % 4) throw ChainError("Invalid entropy length");
    const std::size_t checksumBits = len * 8 / 32;
    Bytes bits(entropy.begin(), entropy.end());
    ScopedWipe wipeBits(bits);
    // The checksum is at most 8 bits, so one hash byte is enough; the loop below reads just the
    // top bits it needs.
    bits.push_back(sha256(entropy)[0]);
    // 16 bytes give (128 + 4) / 11 = 12 words, 32 bytes give 24, with no bits left over.
    const std::size_t words = (len * 8 + checksumBits) / 11;
    std::string out;
    for (std::size_t i = 0; i < words; ++i) {
        int index = 0;
        for (int b = 0; b < 11; ++b) {
            std::size_t pos = i * 11 + static_cast<std::size_t>(b);
            index = index << 1 | (bits[pos / 8] >> (7 - pos % 8) & 1);
        }
        if (i) out += ' ';
        out += kEnglish[static_cast<std::size_t>(index)];
    }
    return out;
}

std::string generateMnemonic(int strengthBits) {
    if (strengthBits < 128 || strengthBits > 256 || strengthBits % 32)
        throw ChainError("Invalid mnemonic strength");
    Bytes entropy = randomBytes(static_cast<std::size_t>(strengthBits / 8));
    ScopedWipe wipe(entropy);
    return entropyToMnemonic(entropy);
}

SecretBytes mnemonicToSeed(const std::vector<std::string>& words, std::string_view passphrase) {
    mnemonicToEntropy(words);  // validates
    std::string phrase;
    ScopedWipe wipePhrase(phrase);
    std::size_t length = words.size();
    for (const auto& w : words) length += w.size();
    phrase.reserve(length);  // one buffer: growing would leave parts of the phrase behind
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i) phrase += ' ';
        phrase += words[i];
    }
    return normalizedPhraseToSeed(phrase, passphrase);
}

SecretBytes mnemonicToSeed(std::string_view phrase, std::string_view passphrase) {
    return mnemonicToSeed(splitWords(phrase), passphrase);
}

// Checks neither words nor checksum and does not normalise: both arguments must already be in the
// NFKD form BIP-39 asks for, or the seed differs. An empty passphrase leaves the salt as
// "mnemonic".
SecretBytes normalizedPhraseToSeed(std::string_view phrase, std::string_view passphrase) {
    std::string salt = "mnemonic";
    salt += passphrase;
    ScopedWipe wipeSalt(salt);
    return pbkdf2HmacSha512(asBytes(phrase), asBytes(salt), 2048, 64);
}

}  // namespace chainlib::bip39
