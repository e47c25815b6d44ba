// Recovery phrases over the ten word lists, and version-3 keystores both ways with an independent
// implementation.

#include "../../test_support.h"
#include "../../thread_cpu_time.h"
#include "services_fixtures.h"

#include "custom_code/actions/recovery_phrase.h"
#include "custom_code/actions/wallet_keystore.h"

#include <chainlib/bip39.h>
#include <chainlib/encoding.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pelko::services;
using pelko::test::await;

namespace {

QString text(const QJsonValue &v)
{
    return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
}

CVUploadedFile file(const QByteArray &bytes)
{
    return CVUploadedFile(QStringLiteral("keystore.json"), bytes);
}

TEST(RecoveryPhrase, EveryWordListValidatesAndSeedsAsThePeerDoes)
{
    const QJsonArray lists = pelko::test::servicesFixture(QStringLiteral("wordlists.json")).array();
    ASSERT_EQ(lists.size(), 10);
    for (int l = 0; l < lists.size(); ++l) {
        const auto list = lists[l].toObject();
        for (const auto &v : list.value(QStringLiteral("vectors")).toArray()) {
            const auto vector = v.toObject();
            const QString phrase = vector.value(QStringLiteral("mnemonic")).toString();
            SCOPED_TRACE(list.value(QStringLiteral("list")).toString().toStdString());
            EXPECT_TRUE(isValidMnemonic(phrase));
            const auto keys = phraseKeys(phrase.toStdString());
            EXPECT_EQ(chainlib::toHex(keys.entropy().view()), vector.value(QStringLiteral("entropy")).toString().toStdString());
            EXPECT_EQ(chainlib::toHex(keys.seed().view()), vector.value(QStringLiteral("seed")).toString().toStdString());
        }
    }
    // A Japanese phrase typed with ideographic spaces is the same phrase.
    const QString japanese = lists[8].toObject()[QStringLiteral("vectors")].toArray()[1].toObject()[QStringLiteral("mnemonic")].toString();
    EXPECT_TRUE(isValidMnemonic(QString(japanese).replace(u' ', QChar(0x3000))));
}

TEST(RecoveryPhrase, AccentedPhraseTypedComposedDerivesThePeersSeed)
{
    for (const auto &v : pelko::test::servicesFixture(QStringLiteral("accented.json")).array()) {
        const auto o = v.toObject();
        const QString typed = o.value(QStringLiteral("typed")).toString();
        ASSERT_NE(typed, typed.normalized(QString::NormalizationForm_KD)); // really composed
        const auto keys = phraseKeys(typed.toStdString());
        EXPECT_EQ(chainlib::toHex(keys.seed().view()), o.value(QStringLiteral("seed")).toString().toStdString());
    }
}

TEST(RecoveryPhrase, ValidationTable)
{
    const QString twelve = QStringLiteral("legal winner thank year wave sausage worth useful legal winner thank yellow");
    QStringList words = twelve.split(u' ');
    struct Case
    {
        QString text;
        bool valid;
    } cases[] = {
        {QStringLiteral("  ") + twelve + QStringLiteral(" \n"), true},
        {twelve, true},
        {QString(twelve).replace(QStringLiteral("thank year"), QStringLiteral("thank  year")), false}, // doubled blank
        {QString(twelve).replace(QStringLiteral("yellow"), QStringLiteral("zoo")), false},             // checksum
        {QStringLiteral(""), false},
        {QStringLiteral("abandon ").repeated(22) + QStringLiteral("art"), false},                      // 23 words
        {QString(twelve).replace(QStringLiteral("legal"), QStringLiteral("Legal")), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(await(validateMnemonic(c.text)), c.valid) << c.text.toStdString();

    const QStringList created = await(createMnemonic());
    ASSERT_EQ(created.size(), 24);
    for (const auto &w : created)
        EXPECT_GE(chainlib::bip39::wordIndex(w.toStdString()), 0);
    EXPECT_TRUE(isValidMnemonic(created.join(u' ')));
    EXPECT_EQ(phraseWordList(created.join(u' ')), WordList::English);
}

TEST(Keystore, WrittenKeystoreHasTheFixedFormAndReadsBack)
{
    const std::string phrase = "legal winner thank year wave sausage worth useful legal winner thank yellow";
    const QString written = createKeystoreText(phrase, QStringLiteral("pässwörd 1"));
    // Member order and fixed parameters.
    const QString expectedPattern = QStringLiteral(
        R"(^\{"crypto":\{"cipher":"aes-128-ctr","cipherparams":\{"iv":"[0-9a-f]{32}"\},"ciphertext":"[0-9a-f]{%1}",)"
        R"("kdf":"scrypt","kdfparams":\{"dklen":32,"n":8192,"r":8,"p":1,"salt":"[0-9a-f]{64}"\},"mac":"[0-9a-f]{64}"\},)"
        R"("id":"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}","version":3\}$)")
                                        .arg(phrase.size() * 2);
    EXPECT_TRUE(QRegularExpression(expectedPattern).match(written).hasMatch()) << written.toStdString();
    EXPECT_EQ(readKeystoreV3(written, QStringLiteral("pässwörd 1")), phrase);
    EXPECT_EQ(readKeystoreV3(written, QStringLiteral("passwörd 1")), std::nullopt);
    // Fresh salt and IV each time.
    EXPECT_NE(createKeystoreText(phrase, QStringLiteral("x")).left(60), createKeystoreText(phrase, QStringLiteral("x")).left(60));

    // The independent implementation decrypts what we wrote.
    const QString skip = pelko::test::nodeSkipReason();
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    QTemporaryDir dir;
    QFile out(dir.filePath(QStringLiteral("k.json")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(written.toUtf8());
    out.close();
    const auto answer = QJsonDocument::fromJson(pelko::test::runPeerScript({QStringLiteral("--read"), out.fileName(), QStringLiteral("pässwörd 1")}));
    EXPECT_EQ(answer.object().value(QStringLiteral("text")).toString().toStdString(), phrase);
}

TEST(Keystore, ImportsWhatThePeerWroteAndRefusesTheRest)
{
    const QJsonObject f = pelko::test::servicesFixture(QStringLiteral("keystores.json")).object();
    const QString phrase = f.value(QStringLiteral("phrase")).toString();
    const QString password = f.value(QStringLiteral("password")).toString();
    auto decode = [&](const QJsonValue &k, const QString &pw) {
        return await(decodeKeystore(pw, file(text(k).toUtf8())), 20000);
    };
    EXPECT_EQ(decode(f[QStringLiteral("scrypt")], password), phrase);
    EXPECT_EQ(decode(f[QStringLiteral("pbkdf2")], password), phrase);
    EXPECT_EQ(decode(f[QStringLiteral("capitalCrypto")], password), phrase);
    EXPECT_EQ(decode(f[QStringLiteral("scrypt")], QStringLiteral("wrong")), std::nullopt);
    EXPECT_EQ(decode(f[QStringLiteral("otherCipher")], password), std::nullopt);
    // Decrypts, but is not a recovery phrase: never taken as one.
    EXPECT_EQ(decode(f[QStringLiteral("notAPhrase")], password), std::nullopt);

    // "version" as the text "3" goes to the chain library's reader, which refuses it.
    QJsonObject textVersion = f[QStringLiteral("scrypt")].toObject();
    textVersion[QStringLiteral("version")] = QStringLiteral("3");
    EXPECT_EQ(decode(textVersion, password), std::nullopt);

    // The MAC must match exactly: upper-case hex is a mismatch.
    QJsonObject upper = f[QStringLiteral("scrypt")].toObject();
    QJsonObject crypto = upper[QStringLiteral("crypto")].toObject();
    crypto[QStringLiteral("mac")] = crypto[QStringLiteral("mac")].toString().toUpper();
    upper[QStringLiteral("crypto")] = crypto;
    EXPECT_EQ(decode(upper, password), std::nullopt);
}

// The fixture's file of that kdf with some parameters replaced is refused before any work.
void expectRefusedAtOnce(const char *kdf, const QJsonObject &replaced, const char *what)
{
    const QJsonObject base = pelko::test::servicesFixture(QStringLiteral("keystores.json")).object();
    QJsonObject k = base[QLatin1String(kdf)].toObject();
    QJsonObject crypto = k[QStringLiteral("crypto")].toObject();
    QJsonObject params = crypto[QStringLiteral("kdfparams")].toObject();
    for (auto it = replaced.begin(); it != replaced.end(); ++it)
        params[it.key()] = it.value();
    crypto[QStringLiteral("kdfparams")] = params;
    k[QStringLiteral("crypto")] = crypto;
    const long long before = pelko::test::threadCpuMs();
    EXPECT_EQ(readKeystoreV3(text(k), QStringLiteral("pässwörd 1")), std::nullopt) << what;
    EXPECT_LT(pelko::test::threadCpuMs() - before, 1000) << what;
}

TEST(Keystore, HostileKdfParametersAreRefusedBeforeAnyWork)
{
    struct Case
    {
        const char *kdf, *key;
        double value;
    } cases[] = {
        {"scrypt", "n", 1073741824.0}, {"scrypt", "n", 12345}, {"scrypt", "r", 1000000}, {"scrypt", "p", 1000000},
        {"scrypt", "dklen", 100000000}, {"scrypt", "n", -8192}, {"pbkdf2", "c", 4e9}, {"pbkdf2", "dklen", 16},
    };
    for (const auto &c : cases)
        expectRefusedAtOnce(c.kdf, {{QLatin1String(c.key), c.value}}, c.key);
}

TEST(Keystore, KeyDerivationWorkIsBoundedAsAWhole)
{
    // geth's standard parameters are the most a file may ask for, and still import (written by the
    // onboarding tests' independent generator).
    QFile standard(QStringLiteral(PELKO_KEYSTORE_FIXTURES_DIR "/standard-scrypt.json"));
    ASSERT_TRUE(standard.open(QIODevice::ReadOnly));
    EXPECT_EQ(await(decodeKeystore(QStringLiteral("Keystore#1"), file(standard.readAll())), 20000),
              QStringLiteral("legal winner thank year wave sausage worth useful legal winner thank yellow"));

    // Every parameter within its own cap, together beyond the work of the largest common files.
    expectRefusedAtOnce("scrypt", {{"n", 262144}, {"p", 4}}, "scrypt n * r * p");
    expectRefusedAtOnce("pbkdf2", {{"c", 10'000'000}, {"dklen", 64}}, "PBKDF2 iterations times key blocks");
    expectRefusedAtOnce("scrypt", {{"n", 2}, {"r", 64}, {"p", 16}, {"salt", QString(2 * (1 << 20), u'a')}},
                        "scrypt salt, hashed once per block");
}

TEST(Keystore, FileValidityTable)
{
    EXPECT_TRUE(keystoreFileLooksValid(R"({"crypto":{},"id":"x","version":3})"));
    EXPECT_FALSE(keystoreFileLooksValid(R"([{"crypto":{},"id":"x","version":3}])"));
    EXPECT_FALSE(keystoreFileLooksValid(R"({"crypto":{},"version":3})"));
    EXPECT_FALSE(keystoreFileLooksValid(QByteArray("{\"crypto\":{},\"id\":\"\xff\",\"version\":3}")));
    EXPECT_FALSE(keystoreFileLooksValid("not json"));
    EXPECT_TRUE(await(isKeystoreValid(file(R"({"crypto":1,"id":2,"version":"3"})"))));
}

TEST(Keystore, RecreatedFixturesMatchTheCommittedOnes)
{
    const QString skip = pelko::test::nodeSkipReason();
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    QTemporaryDir dir;
    pelko::test::runPeerScript({QStringLiteral("--out"), dir.path()});
    for (const auto *name : {"wordlists.json", "accented.json", "keystores.json"}) {
        QFile fresh(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(fresh.open(QIODevice::ReadOnly));
        EXPECT_EQ(QJsonDocument::fromJson(fresh.readAll()), pelko::test::servicesFixture(QLatin1String(name))) << name;
    }
}

} // namespace
