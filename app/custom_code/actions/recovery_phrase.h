#pragma once
// Recovery phrases: new 24-word phrases, validation over the ten BIP-39 word lists, and the
// secrets of a phrase for key derivation. Phrases are NFKD-normalised before anything else, as
// BIP-39 says, so an accented phrase derives what other wallets derive.

#include <chainlib/phrase_keys.h>

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

namespace pelko::services {

// In the order validation tries them.
enum class WordList { ChineseSimplified, ChineseTraditional, Czech, English, French, Italian, Korean, Portuguese, Japanese, Spanish };

// The 2048 words of a list, NFKD.
const QStringList &wordList(WordList list);

// 24 English words from 256 bits of secure randomness.
QCoro::Task<QStringList> createMnemonic();

// Trims surrounding white space and splits the rest at every single blank; true when every word is
// in one list (the first that holds them all), the count is 12 to 24 in steps of 3 and the
// checksum matches.
QCoro::Task<bool> validateMnemonic(QString text);
bool isValidMnemonic(const QString &text);

// The word list a phrase belongs to; none when it is not a valid phrase.
std::optional<WordList> phraseWordList(const QString &text);

// Entropy and seed of a valid phrase in any list (NFKD phrase, empty passphrase). Blocking (PBKDF2):
// call on a worker. Throws ChainError("Invalid mnemonic") for a phrase that is not valid.
chainlib::PhraseKeys phraseKeys(const std::string &phrase);

} // namespace pelko::services
