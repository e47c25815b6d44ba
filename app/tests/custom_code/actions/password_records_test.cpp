// Password records: the case table, the key-form upgrade, and torn records.

#include "../../test_support.h"
#include "failing_store.h"

#include "app_startup.h"
#include "app_state.h"
#include "custom_code/actions/password_records.h"

#include <chainlib/encoding.h>
#include <chainlib/hash.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace pelko::services;
using pelko::test::await;

namespace {

// Absent text and text that is not a JSON array both give an empty list, so a size of 0 does not
// tell a missing record list from a damaged one.
QStringList list(const std::optional<QString> &text)
{
    QStringList out;
    if (text)
        for (const auto &v : QJsonDocument::fromJson(text->toUtf8()).array())
            out << v.toString();
    return out;
}

QString json(const QStringList &items)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(items)).toJson(QJsonDocument::Compact));
}

// A record in the legacy key form, written by its counter-mode rule.
std::pair<QString, QString> keyFormRecord(const QString &password, std::uint8_t keyByte)
{
    chainlib::Bytes key(32, keyByte);
    QByteArray utf8 = password.toUtf8();
    chainlib::Bytes padded(utf8.begin(), utf8.end());
    // The padding is 1 to 16 bytes, each holding the padding's length. "another" has 7 bytes and
    // gets 9 bytes of value 9; a password of exactly 16 bytes gets a whole extra block.
    const size_t pad = 16 - padded.size() % 16;
    padded.insert(padded.end(), pad, std::uint8_t(pad));
    const auto encrypted = chainlib::aesCtr(key, chainlib::Bytes(16, 0), padded);
    return {QString::fromStdString(chainlib::base64Encode(encrypted)), QString::fromStdString(chainlib::base64Encode(key))};
}

// The two lists run in parallel, with one index for a password and its salt or key. passwords()
// and salts() read the store's entries directly, so they show what was really written, while
// verify() and set() go through the service.
class PasswordRecordsTest : public ::testing::Test
{
protected:
    void SetUp() override { await(state.initializePersistedState(&store)); }
    QStringList passwords() { return list(store.entries.value(QStringLiteral("password"))); }
    QStringList salts() { return list(store.entries.value(QStringLiteral("passEnc"))); }
    bool verify(const QString &p, int i) { return await(verifyPassword(&state, p, i), 20000); }
    // On failure ASSERT_TRUE leaves only this helper; the calling test carries on.
    void set(const QString &p, int i) { ASSERT_TRUE(await(setPassword(&state, p, i), 20000)); }

    pelko::test::FailingStore store;
    CVAppState state;
};

TEST_F(PasswordRecordsTest, SetVerifyDeleteTable)
{
    set(QStringLiteral("first"), 0);
    EXPECT_EQ(passwords().size(), 1);
    EXPECT_EQ(salts().size(), 1);
    // Hash form: marked with a character base64 never holds.
    EXPECT_TRUE(passwords()[0].startsWith(u'$'));
    set(QStringLiteral("second"), 1);

    // Past the end: "Error", nothing written.
    const auto before = store.entries;
    // With two records, index 2 would append, as "third" does below, while 3 would leave a gap and
    // is refused.
    try {
        await(setPassword(&state, QStringLiteral("x"), 3));
        FAIL();
    } catch (const PasswordRecordError &e) {
        EXPECT_STREQ(e.what(), "Error");
    }
    EXPECT_EQ(store.entries, before);

    EXPECT_TRUE(verify(QStringLiteral("first"), 0));
    EXPECT_TRUE(verify(QStringLiteral("second"), 1));
    EXPECT_FALSE(verify(QStringLiteral("second"), 0));
    EXPECT_FALSE(verify(QStringLiteral("First"), 0));
    // A missing password is answered with false, like a wrong one, and not with an error.
    EXPECT_FALSE(await(verifyPassword(&state, std::nullopt, 0)));

    // Replacing keeps the length.
    set(QStringLiteral("second again"), 1);
    EXPECT_EQ(passwords().size(), 2);
    EXPECT_TRUE(verify(QStringLiteral("second again"), 1));

    // An index without a record throws, so a caller can tell it from a wrong password, which gives
    // false.
    try {
        verify(QStringLiteral("first"), 5);
        FAIL();
    } catch (const PasswordRecordError &e) {
        EXPECT_STREQ(e.what(), "No password saved for provided index");
    }

    set(QStringLiteral("third"), 2);
    EXPECT_TRUE(await(deletePassword(&state, 0)));
    // Later records move down by one: "second again" goes from 1 to 0 and "third" from 2 to 1. Any
    // index kept from before a deletion is out of date.
    EXPECT_EQ(passwords().size(), 2);
    EXPECT_TRUE(verify(QStringLiteral("second again"), 0));
    EXPECT_TRUE(verify(QStringLiteral("third"), 1));
}

TEST_F(PasswordRecordsTest, EmptyStoreFailsAndDeleteAnswersFalse)
{
    try {
        verify(QStringLiteral("x"), 0);
        FAIL();
    } catch (const PasswordRecordError &e) {
        EXPECT_STREQ(e.what(), "No saved passwords");
    }
    // Unlike verifying, deleting from an empty store does not throw.
    EXPECT_FALSE(await(deletePassword(&state, 0)));
    store.entries.insert(QStringLiteral("password"), QString());
    store.entries.insert(QStringLiteral("passEnc"), QString());
    EXPECT_THROW(verify(QStringLiteral("x"), 0), PasswordRecordError);
}

TEST_F(PasswordRecordsTest, KeyFormRecordVerifiesOnceThenIsHashForm)
{
    set(QStringLiteral("hash one"), 0);
    // The two umlauts take two bytes each, so these 25 characters are 27 bytes in UTF-8. Padded
    // with 5 bytes they fill two blocks, which tests both the encoding and a record longer than
    // one block.
    const auto [item1, key1] = keyFormRecord(QStringLiteral("längeres Passwort über 16"), 7);
    const auto [item2, key2] = keyFormRecord(QStringLiteral("another"), 9);
    // Written straight into the store, as records left by an earlier run would be. Items and keys
    // must be added in the same order, so that both end up at positions 1 and 2.
    store.entries[QStringLiteral("password")] = json(passwords() << item1 << item2);
    store.entries[QStringLiteral("passEnc")] = json(salts() << key1 << key2);

    EXPECT_FALSE(verify(QStringLiteral("längeres Passwort über 1"), 1));
    EXPECT_EQ(passwords()[1], item1); // a wrong password changes nothing
    EXPECT_TRUE(verify(QStringLiteral("längeres Passwort über 16"), 1));
    // Every reversible record is gone: both converted, no key left in the store.
    EXPECT_TRUE(passwords()[1].startsWith(u'$'));
    // Record 2 is converted although its password has not been given yet, which is possible
    // because its stored key opens it.
    EXPECT_TRUE(passwords()[2].startsWith(u'$'));
    EXPECT_FALSE(salts().contains(key1));
    // The same password again, this time checked against the new hash form.
    EXPECT_TRUE(verify(QStringLiteral("längeres Passwort über 16"), 1));
    EXPECT_TRUE(verify(QStringLiteral("another"), 2));
    EXPECT_TRUE(verify(QStringLiteral("hash one"), 0));
    EXPECT_FALSE(verify(QStringLiteral("another"), 1));
}

TEST_F(PasswordRecordsTest, StartUpConvertsKeyFormRecordsAndADamagedListDoesNotStopIt)
{
    set(QStringLiteral("hash one"), 0);
    const auto [item, key] = keyFormRecord(QStringLiteral("legacy pass"), 5);
    pelko::test::watchSecret(key);
    store.entries[QStringLiteral("password")] = json(passwords() << item);
    store.entries[QStringLiteral("passEnc")] = json(salts() << key);

    // A later start of an installed app, with the records step as the application wires it.
    auto start = [this] {
        // Each start gets its own state, so it has to read the records from the store as a
        // restarted app would.
        CVAppState next;
        pelko::platform::MemoryPreferences prefs;
        prefs.setBool(pelko::AppStartup::firstTimeKey, false);
        pelko::AppStartup::Steps steps;
        // The step refers to next, which is declared before startup and so outlives it.
        steps.upgradeStoredRecords = [&next]() -> QCoro::Task<> { co_await upgradeLegacyPasswordRecords(&next); };
        pelko::AppStartup startup(&next, &store, &prefs, steps);
        const bool ready = await(startup.run(), 30000);
        // Pending writes must reach the store before next goes out of scope, because the checks
        // below read the store.
        await(next.flushWrites());
        return ready;
    };
    ASSERT_TRUE(start());
    ASSERT_EQ(passwords().size(), 2);
    EXPECT_TRUE(passwords()[1].startsWith(u'$'));
    EXPECT_FALSE(salts().contains(key));
    EXPECT_TRUE(verify(QStringLiteral("legacy pass"), 1));
    EXPECT_FALSE(verify(QStringLiteral("legacy pas"), 1));
    EXPECT_TRUE(verify(QStringLiteral("hash one"), 0));

    // Records that cannot be decoded are left as found; the app still starts.
    store.entries[QStringLiteral("password")] = QStringLiteral("{damaged");
    const auto entriesBefore = store.entries;
    EXPECT_TRUE(start());
    // The whole store is compared, so the salts must stay untouched as well as the damaged list.
    EXPECT_EQ(store.entries, entriesBefore);
}

TEST_F(PasswordRecordsTest, TornWritesNeitherLockOutNorAdmit)
{
    set(QStringLiteral("zero"), 0);
    set(QStringLiteral("one"), 1);
    // The salts land, the verifiers do not: the old record still decides.
    store.failWrites[QStringLiteral("password")] = 1;
    EXPECT_THROW(await(setPassword(&state, QStringLiteral("one changed"), 1), 20000), std::exception);
    // The salt at this index already belongs to the new password, so this passes only if
    // verification does not depend on that entry alone.
    EXPECT_TRUE(verify(QStringLiteral("one"), 1));
    EXPECT_FALSE(verify(QStringLiteral("one changed"), 1));

    // A deletion whose second write fails leaves the salts a position off.
    store.failWrites[QStringLiteral("passEnc")] = 1;
    // setPassword throws when a write fails, but deletePassword answers false, even though the
    // password itself is already gone from its list.
    EXPECT_FALSE(await(deletePassword(&state, 0)));
    EXPECT_EQ(passwords().size(), 1);
    EXPECT_EQ(salts().size(), 2);
    EXPECT_TRUE(verify(QStringLiteral("one"), 0));
    // The salt left at position 0 is that of "zero", and it must not bring the deleted password
    // back.
    EXPECT_FALSE(verify(QStringLiteral("zero"), 0));

    // A damaged item admits nobody.
    store.entries[QStringLiteral("password")] = json({QStringLiteral("$garbage$")});
    // A record that cannot be read counts as a wrong password: the answer is false, with no
    // exception.
    EXPECT_FALSE(verify(QStringLiteral("one"), 0));
    EXPECT_FALSE(verify(QStringLiteral(""), 0));
}

} // namespace
