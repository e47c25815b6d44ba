/*
 * Resolves recovery phrases against word lists built into the program. Text passes through
 * normalizedWords and match, which finds the list and the word indices; indicesToEntropy then
 * tests the checksum, so a match alone does not make a phrase valid. The validation calls and
 * phraseKeys share this path, and phraseKeys goes on to the seed.
 */
#include "recovery_phrase.h"

#include "custom_code/actions/secret_text.h"

#include <chainlib/bip39.h>
#include <chainlib/errors.h>

#include <QFile>
#include <QHash>

#include <array>
#include <mutex>

namespace pelko::services {

namespace {

struct List
{
    QStringList words;
    QHash<QString, int> index;
};

// Indexed by the WordList value, so the order must stay that of the enum.
const std::array<const char *, 10> kFiles = {"simplified-chinese", "traditional-chinese", "czech", "english", "french",
                                             "italian", "korean", "portuguese", "japanese", "spanish"};

const List &load(WordList which)
{
    static std::array<List, 10> lists;
    static std::once_flag once;
    // The first call reads all ten lists while concurrent callers wait; nothing changes them
    // later, so returned references stay valid.
    std::call_once(once, [] {
        for (size_t i = 0; i < kFiles.size(); ++i) {
            QFile file(QStringLiteral(":/pelko/wordlists/%1.txt").arg(QLatin1String(kFiles[i])));
            if (!file.open(QIODevice::ReadOnly))
                qFatal("BIP-39 word list missing from the build");
            const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
            for (const auto &line : lines) {
                const QString word = line.normalized(QString::NormalizationForm_KD);
                // The size before the append is the word's zero-based position: 0 for the first,
                // 2047 for the last.
                lists[i].index.insert(word, int(lists[i].words.size()));
                lists[i].words << word;
            }
            if (lists[i].words.size() != 2048)
                qFatal("BIP-39 word list of the wrong length");
        }
    });
    return lists[size_t(which)];
}

QStringList normalizedWords(const QString &text)
{
    // NFKD also turns the ideographic space of Japanese phrases into a plain blank, so they split
    // here too. Two blanks in a row give an empty word, which no list holds.
    return text.trimmed().normalized(QString::NormalizationForm_KD).split(u' ');
}

struct Match
{
    WordList list;
    std::vector<int> indices;
};

std::optional<Match> match(const QStringList &words)
{
    const int n = int(words.size());
    if (n < 12 || n > 24 || n % 3)
        return std::nullopt;
    for (size_t l = 0; l < kFiles.size(); ++l) {
        const List &list = load(WordList(l));
        std::vector<int> indices;
        indices.reserve(size_t(n));
        for (const auto &word : words) {
            const auto it = list.index.constFind(word);
            if (it == list.index.constEnd())
                break;
            indices.push_back(it.value());
        }
        // An unknown word ends the loop early and leaves fewer than n indices.
        if (indices.size() == size_t(n))
            return Match{WordList(l), std::move(indices)};
    }
    return std::nullopt;
}

} // namespace

const QStringList &wordList(WordList list)
{
    return load(list).words;
}

QCoro::Task<QStringList> createMnemonic()
{
    // 256 bits plus 8 checksum bits are 264; at 11 bits a word, 24 words.
    std::string phrase = chainlib::bip39::generateMnemonic(256);
    QString text = QString::fromStdString(phrase);
    chainlib::secureWipe(phrase);
    QStringList words = text.split(u' ');
    wipeText(text);
    co_return words;
}

std::optional<WordList> phraseWordList(const QString &text)
{
    const auto m = match(normalizedWords(text));
    if (!m)
        return std::nullopt;
    try {
        chainlib::bip39::indicesToEntropy(m->indices);
    } catch (const std::exception &) {
        return std::nullopt;
    }
    return m->list;
}

bool isValidMnemonic(const QString &text)
{
    return phraseWordList(text).has_value();
}

QCoro::Task<bool> validateMnemonic(QString text)
{
    const bool valid = isValidMnemonic(text);
    wipeText(text);
    co_return valid;
}

chainlib::PhraseKeys phraseKeys(const std::string &phrase)
{
    QString text = QString::fromStdString(phrase);
    QStringList words = normalizedWords(text);
    wipeText(text);
    const auto m = match(words);
    if (!m)
        throw chainlib::ChainError("Invalid mnemonic");
    chainlib::SecretBytes entropy = chainlib::bip39::indicesToEntropy(m->indices);
    // The seed is derived from the phrase's text, not its entropy, so the words are joined before
    // they are wiped.
    SecretUtf8 normalized(words.join(u' '));
    for (auto &w : words)
        wipeText(w);
    return chainlib::PhraseKeys(std::move(entropy), chainlib::bip39::normalizedPhraseToSeed(normalized.str()));
}

} // namespace pelko::services
