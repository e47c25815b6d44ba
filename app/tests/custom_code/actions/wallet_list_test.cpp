// The stored wallet list and addWallet's all-or-nothing rule.

#include "../../test_support.h"
#include "failing_store.h"

#include "app_state.h"
#include "custom_code/actions/password_records.h"
#include "custom_code/actions/wallet_keystore.h"
#include "custom_code/actions/wallet_list.h"
#include "managers/app_helpers.h"
#include "platform/fakes/memory_file_saver.h"

#include <QJsonArray>
#include <QTimeZone>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace pelko::services;
using pelko::test::await;

namespace {

// Twelve words that addWallet accepts; the refusal test below makes them invalid by appending a
// thirteenth.
const QString kPhrase = QStringLiteral("legal winner thank year wave sausage worth useful legal winner thank yellow");

// The creation time is fixed, so the same alias gives the same data on each call. The alias also
// goes into the address, "bc1qa" for "a", which keeps the test wallets distinct.
WalletStructPtr wallet(const QString &alias)
{
    auto w = std::make_shared<WalletStruct>();
    w->setAlias(alias).setCreatedAt(QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC));
    auto account = std::make_shared<AccountStruct>();
    account->setChain(Chains::Bitcoin).setAddress(QStringLiteral("bc1q") + alias).setBalance(0.5);
    w->setAccounts(QList<AccountStructPtr>{account});
    return w;
}

class WalletListTest : public ::testing::Test
{
protected:
    void SetUp() override { await(state.initializePersistedState(&store)); }
    // Reads the raw entry without going through getWallets, so the stored format is checked
    // independently of the code that reads it. A missing entry gives an empty array.
    QJsonArray stored() { return QJsonDocument::fromJson(store.entries.value(QStringLiteral("wallet")).toUtf8()).array(); }

    // Declared before the state, which is handed its address in SetUp: members are destroyed in
    // reverse order, so the store outlives the state.
    pelko::test::FailingStore store;
    CVAppState state;
};

TEST_F(WalletListTest, StoredAsAnArrayOfTextsAndReadBack)
{
    // With nothing stored yet, both calls report an empty list instead of failing.
    EXPECT_EQ(await(getNextWalletIndex(&state)), 0);
    EXPECT_TRUE(await(pelko::getWallets(&state)).isEmpty());

    const QList<WalletStructPtr> three{wallet(QStringLiteral("a")), wallet(QStringLiteral("b")), wallet(QStringLiteral("c"))};
    EXPECT_TRUE(await(setWallets(&state, three)));
    const QJsonArray items = stored();
    ASSERT_EQ(items.size(), 3);
    // Each element has to be a JSON string holding one wallet's serialized text, not a nested
    // object.
    for (const auto &item : items)
        EXPECT_TRUE(item.isString());
    EXPECT_EQ(items[1].toString(), three[1]->serialize());
    const auto back = await(pelko::getWallets(&state));
    ASSERT_EQ(back.size(), 3);
    // Dereferenced to compare the wallets' contents, not the pointers.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(*back[i], *three[i]);
    // The next index is the length of the list: wallets at 0, 1 and 2 give 3.
    EXPECT_EQ(await(getNextWalletIndex(&state)), 3);

    // Never deleted before it is rewritten: one write, no removal.
    EXPECT_EQ(store.count(pelko::platform::MemorySecureStore::Operation::Remove), 0);

    // An empty list is written as "[]"; the entry itself stays.
    EXPECT_TRUE(await(setWallets(&state, {})));
    EXPECT_EQ(store.entries.value(QStringLiteral("wallet")), QStringLiteral("[]"));
    EXPECT_EQ(await(getNextWalletIndex(&state)), 0);
}

TEST_F(WalletListTest, AFailedWriteKeepsTheOldListReadable)
{
    await(setWallets(&state, {wallet(QStringLiteral("a")), wallet(QStringLiteral("b"))}));
    store.failWrites[QStringLiteral("wallet")] = 1;
    EXPECT_THROW(await(setWallets(&state, {wallet(QStringLiteral("c"))})), pelko::platform::SecureStoreError);
    const auto back = await(pelko::getWallets(&state));
    // Two wallets, with "b" still second, show that the one-element list replaced nothing.
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[1]->alias(), QStringLiteral("b"));
}

TEST_F(WalletListTest, AddWalletStoresRecordKeystoreAndListThenMakesItCurrent)
{
    const auto a = wallet(QStringLiteral("a")), b = wallet(QStringLiteral("b"));
    await(setWallets(&state, {a, b}));
    state.setWallets({a, b});
    state.setCurrentWallet(a);
    // Password records go by list position, so "pa" at 0 belongs to a and "pb" at 1 to b. The
    // wallet added below takes position 2.
    await(setPassword(&state, QStringLiteral("pa"), 0), 20000);
    await(setPassword(&state, QStringLiteral("pb"), 1), 20000);

    const auto c = wallet(QStringLiteral("c"));
    await(addWallet(&state, c, QStringLiteral("pc"), kPhrase), 30000);
    EXPECT_EQ(state.wallets().size(), 3);
    EXPECT_EQ(state.currentWalletIndex(), 2);
    // Compares pointers: the current wallet is the very object passed in, which is why
    // c->keystore() can be read from it further down.
    EXPECT_EQ(state.currentWallet(), c);
    EXPECT_EQ(state.wallets()[2], c);
    EXPECT_EQ(stored().size(), 3);
    EXPECT_TRUE(await(verifyPassword(&state, QStringLiteral("pc"), 2), 20000));
    EXPECT_EQ(await(getMnemonicFromKeystore(&state, QStringLiteral("pc")), 20000), kPhrase);
    // "pb" is a valid password, but for wallet 1. The phrase is looked up in the current wallet,
    // now c, so the result is empty.
    EXPECT_EQ(await(getMnemonicFromKeystore(&state, QStringLiteral("pb")), 20000), std::nullopt);
    // Pending state writes have to finish before the raw index entry is read.
    await(state.flushWrites());
    EXPECT_EQ(store.entries.value(QStringLiteral("cv_currentWalletIndex")), QStringLiteral("2"));

    // Export: nothing saved for a wrong password or a dismissed dialog; the stored text unchanged
    // for the right one.
    pelko::platform::MemoryFileSaver saver;
    using Outcome = KeystoreExport::Outcome;
    EXPECT_EQ(await(downloadKeystore(&state, &saver, QStringLiteral("pb")), 20000).outcome, Outcome::WrongPassword);
    EXPECT_TRUE(saver.saved.isEmpty());
    saver.cancel = true;
    EXPECT_EQ(await(downloadKeystore(&state, &saver, QStringLiteral("pc")), 20000).outcome, Outcome::Cancelled);
    EXPECT_TRUE(saver.saved.isEmpty());
    saver.cancel = false;
    const KeystoreExport saved = await(downloadKeystore(&state, &saver, QStringLiteral("pc")), 20000);
    EXPECT_EQ(saved.outcome, Outcome::Saved);
    EXPECT_EQ(saved.path, saver.folder + QStringLiteral("/keystore.json"));
    ASSERT_EQ(saver.saved.size(), 1);
    EXPECT_EQ(saver.saved[0].name, QStringLiteral("keystore"));
    EXPECT_EQ(saver.saved[0].extension, QStringLiteral("json"));
    EXPECT_EQ(saver.saved[0].mimeType, QStringLiteral("application/json"));
    EXPECT_EQ(QString::fromLatin1(saver.saved[0].bytes), c->keystore());
    saver.fail = true;
    const KeystoreExport failed = await(downloadKeystore(&state, &saver, QStringLiteral("pc")), 20000);
    EXPECT_EQ(failed.outcome, Outcome::NotSaved);
    EXPECT_EQ(failed.path, saver.folder) << "the folder it could not be written to";
}

TEST_F(WalletListTest, AFailedAddWalletLeavesEverythingAsBefore)
{
    const auto a = wallet(QStringLiteral("a"));
    await(setWallets(&state, {a}));
    state.setWallets({a});
    state.setCurrentWallet(a);
    await(setPassword(&state, QStringLiteral("pa"), 0), 20000);
    // Kept as raw text, so the checks after the failure show that the old records are back or
    // untouched, not merely that "pa" would still work.
    const auto recordsBefore = std::pair{store.entries.value(QStringLiteral("password")), store.entries.value(QStringLiteral("passEnc"))};
    const auto listBefore = store.entries.value(QStringLiteral("wallet"));

    // Armed only after the setup has written its own list, and only for the list entry; the
    // password entries can still be written.
    store.failWrites[QStringLiteral("wallet")] = 1;
    const auto c = wallet(QStringLiteral("c"));
    EXPECT_THROW(await(addWallet(&state, c, QStringLiteral("pc"), kPhrase), 30000), pelko::platform::SecureStoreError);
    EXPECT_EQ(state.wallets(), QList<WalletStructPtr>{a});
    EXPECT_EQ(state.currentWallet(), a);
    EXPECT_EQ(state.currentWalletIndex(), 0);
    // c belongs to the caller, so a failed add must not leave a keystore on it.
    EXPECT_FALSE(c->hasKeystore());
    EXPECT_EQ(store.entries.value(QStringLiteral("wallet")), listBefore);
    EXPECT_EQ(store.entries.value(QStringLiteral("password")), recordsBefore.first);
    EXPECT_EQ(store.entries.value(QStringLiteral("passEnc")), recordsBefore.second);
    await(state.flushWrites());
    // Checked after the flush, since an index write still pending would otherwise be missed.
    EXPECT_FALSE(store.entries.contains(QStringLiteral("cv_currentWalletIndex")));

    // Refused before anything is written: an empty password, a phrase that is not valid.
    const auto changes = store.changes();
    EXPECT_THROW(await(addWallet(&state, c, QString(), kPhrase)), std::invalid_argument);
    EXPECT_THROW(await(addWallet(&state, c, QStringLiteral("pc"), kPhrase + QStringLiteral(" x"))), std::invalid_argument);
    EXPECT_EQ(store.changes(), changes);
}

TEST_F(WalletListTest, AfterAFailedReadNoWalletIsWrittenUntilARetryReadsTheList)
{
    const auto a = wallet(QStringLiteral("a"));
    await(setWallets(&state, {a}));
    await(setPassword(&state, QStringLiteral("pa"), 0), 20000);
    store.entries[QStringLiteral("cv_hasSetupWallet")] = QStringLiteral("true");

    // The next start: the persisted settings load, then the list cannot be read.
    CVAppState next;
    // A second state on the same store plays the restart. It loads its settings while the store
    // still works, so that only the reading of the list fails.
    await(next.initializePersistedState(&store));
    store.available = false;
    EXPECT_THROW(await(pelko::getWallets(&next)), pelko::platform::SecureStoreError);
    // The store works again from here on, so the refusals below come from the remembered failed
    // read and not from a store error.
    store.available = true;

    const auto entriesBefore = store.entries;
    const int changesBefore = store.changes();
    const auto c = wallet(QStringLiteral("c"));
    // The empty list in memory means "not known" here, not "no wallets". Adding c at position 0
    // would replace the stored list holding a, and a's password record with it.
    EXPECT_THROW(await(addWallet(&next, c, QStringLiteral("pc"), kPhrase), 30000), WalletListUnreadable);
    EXPECT_THROW(await(setWallets(&next, {c})), WalletListUnreadable);
    await(next.flushWrites());
    // The change count is compared as well as the entries, because a write that was undone
    // afterwards would leave the entries equal.
    EXPECT_EQ(store.changes(), changesBefore);
    EXPECT_EQ(store.entries, entriesBefore);
    EXPECT_TRUE(next.wallets().isEmpty());
    EXPECT_EQ(next.currentWalletIndex(), 0);
    EXPECT_NE(next.currentWallet(), c);
    EXPECT_FALSE(c->hasKeystore());

    // A retry reads the list: the wallet is added behind the stored one, whose record stays.
    const auto read = await(pelko::getWallets(&next));
    ASSERT_EQ(read.size(), 1);
    // The list just read goes into the state before the add, so that c lands behind a at index 1.
    next.setWallets(read);
    next.setCurrentWallet(read.first());
    await(addWallet(&next, c, QStringLiteral("pc"), kPhrase), 30000);
    EXPECT_EQ(next.wallets().size(), 2);
    EXPECT_EQ(next.currentWalletIndex(), 1);
    ASSERT_EQ(stored().size(), 2);
    EXPECT_EQ(stored()[0].toString(), a->serialize());
    // Both passwords are checked at their own positions: a's record at 0 survived, and c's was
    // written at 1.
    EXPECT_TRUE(await(verifyPassword(&next, QStringLiteral("pa"), 0), 20000));
    EXPECT_TRUE(await(verifyPassword(&next, QStringLiteral("pc"), 1), 20000));
    // Lets pending writes finish before the local state goes out of scope.
    await(next.flushWrites());
}

} // namespace
