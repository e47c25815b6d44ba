#include "test_support.h"

#include "app_state.h"
#include "app_state_payments.h"
#include "app_state_store.h"
#include "platform/fakes/memory_secure_store.h"

#include <QMetaProperty>
#include <QSignalSpy>

using namespace pelko::platform;
using namespace std::chrono_literals;
using pelko::test::await;

namespace {

void settle(CVAppState &state)
{
    try {
        await(state.flushWrites());
    } catch (...) {
        ADD_FAILURE() << "queued writes did not settle";
    }
}

struct Loaded
{
    MemorySecureStore store;
    CVAppState state;

    explicit Loaded(QMap<QString, QString> entries = {})
    {
        store.entries = std::move(entries);
        await(state.initializePersistedState(&store));
    }
    // Queued writes must land before the store they point at goes away.
    ~Loaded() { settle(state); }
};

FiatCurrencyStructPtr currency(const QString &code, const QString &name, Fiats fiat)
{
    auto c = std::make_shared<FiatCurrencyStruct>();
    c->setCurrencyAbbreviature(code).setCurrencyName(name).setFlagCode("https://flags.example/w80/x.png").setFiatAbbreviatureEnum(fiat);
    return c;
}

int decodeLines()
{
    int n = 0;
    for (const auto &line : pelko::test::logLines())
        n += line == CVAppState::decodeFailureLine;
    return n;
}

} // namespace

TEST(AppState, UpdateNotifiesOnceAndSettersNever)
{
    Loaded s;
    QSignalSpy spy(&s.state, &CVAppState::changed);
    s.state.setHideBalance(true);
    s.state.setIsUnlocked(true);
    s.state.setIdleSeconds(120);
    s.state.addToFavoriteTokens(Chains::Bitcoin);
    EXPECT_EQ(spy.count(), 0);

    s.state.update();
    EXPECT_EQ(spy.count(), 1);

    bool ranBeforeNotify = false;
    QObject::connect(&s.state, &CVAppState::changed, [&] { EXPECT_FALSE(s.state.isUnlocked()); ranBeforeNotify = true; });
    s.state.update([&] { s.state.setIsUnlocked(false); });
    EXPECT_EQ(spy.count(), 2);
    EXPECT_TRUE(ranBeforeNotify);
}

TEST(AppState, DefaultsMatchAFreshInstall)
{
    CVAppState state;
    EXPECT_EQ(state.idleSeconds(), 60);
    EXPECT_EQ(state.pageTopMargin(), 4);
    EXPECT_EQ(state.defaultOutputCrypto(), std::optional<Chains>(Chains::Bitcoin));
    EXPECT_EQ(state.defaultInputCrypto(), std::optional<Chains>(Chains::Bitcoin));
    EXPECT_EQ(state.defaultCurrencyFiat(), std::optional<Fiats>(Fiats::USD));
    ASSERT_EQ(state.allCurrencies().size(), 20);
    EXPECT_EQ(state.allCurrencies().first()->currencyAbbreviature(), "USD");
    EXPECT_EQ(state.allCurrencies().last()->currencyAbbreviature(), "ZAR");
    ASSERT_TRUE(state.transactionsFilter());
    EXPECT_TRUE(state.transactionsFilter()->tokens().isEmpty());
    EXPECT_TRUE(state.transactionsFilter()->categories().isEmpty());
    ASSERT_TRUE(state.currentWallet());
    EXPECT_TRUE(state.wallets().isEmpty());
}

TEST(AppState, PersistedWritesLandInIssueOrderAndTheLastWins)
{
    Loaded s;
    s.store.delay = [](const QString &key, const QString &value) {
        return key == "cv_hideBalance" && value == "true" ? 60ms : 0ms;
    };
    s.state.setHideBalance(true);
    s.state.setHideBalance(false);
    s.state.setIdleSeconds(300);
    s.state.setCurrentWalletIndex(2);
    EXPECT_FALSE(s.state.hideBalance()); // the field changes at once
    EXPECT_FALSE(s.store.entries.contains("cv_idleSeconds")); // the store follows later
    await(s.state.flushWrites());
    EXPECT_EQ(s.store.entries.value("cv_hideBalance"), "false");
    QStringList order;
    for (const auto &op : s.store.journal)
        if (op.kind == MemorySecureStore::Operation::Write)
            order.append(op.key + "=" + op.value);
    EXPECT_EQ(order, (QStringList{"cv_hideBalance=true", "cv_hideBalance=false", "cv_idleSeconds=300", "cv_currentWalletIndex=2"}));
}

TEST(AppState, ADeletionQueuedAfterAWriteStaysDeleted)
{
    Loaded s;
    s.store.delay = [](const QString &, const QString &value) { return value.isEmpty() ? 0ms : 50ms; };
    s.state.setFavoriteTokens({Chains::Bitcoin, Chains::Solana});
    s.state.deleteFavoriteTokens();
    s.state.setWalletsBiometricStatus({true});
    s.state.deleteWalletsBiometricStatus();
    await(s.state.flushWrites());
    EXPECT_FALSE(s.store.entries.contains("cv_favoriteTokens"));
    EXPECT_FALSE(s.store.entries.contains("cv_walletsBiometricStatus"));
    EXPECT_EQ(s.state.favoriteTokens(), (QList<Chains>{Chains::Bitcoin, Chains::Solana})); // memory keeps it
}

TEST(AppState, LoaderTable)
{
    const QString usd = currency("USD", "United States Dollar", Fiats::USD)->serialize();
    const QString eur = currency("EUR", "Euro, \"the\" currency", Fiats::EUR)->serialize();
    const QString currencies = csvEncodeRow({usd, "{not json", eur});

    struct Case
    {
        const char *name;
        QMap<QString, QString> entries;
        std::function<void(const CVAppState &)> check;
        int decodeLines = 0;
    };
    const QList<Case> cases = {
        {"idle not a number", {{"cv_idleSeconds", "abc"}}, [](auto &s) { EXPECT_EQ(s.idleSeconds(), 60); }},
        {"idle with a blank", {{"cv_idleSeconds", " 30"}}, [](auto &s) { EXPECT_EQ(s.idleSeconds(), 60); }},
        {"idle zero", {{"cv_idleSeconds", "0"}}, [](auto &s) { EXPECT_EQ(s.idleSeconds(), 0); }},
        {"index", {{"cv_currentWalletIndex", "3"}}, [](auto &s) { EXPECT_EQ(s.currentWalletIndex(), 3); }},
        {"flag True", {{"cv_hasSetupWallet", "True"}}, [](auto &s) { EXPECT_FALSE(s.hasSetupWallet()); }},
        {"flag true", {{"cv_hasSetupWallet", "true"}, {"cv_hideBalance", "true"}},
         [](auto &s) { EXPECT_TRUE(s.hasSetupWallet()); EXPECT_TRUE(s.hideBalance()); }},
        {"favourites in order", {{"cv_favoriteTokens", "Bitcoin,Solana"}},
         [](auto &s) { EXPECT_EQ(s.favoriteTokens(), (QList<Chains>{Chains::Bitcoin, Chains::Solana})); }},
        {"unknown favourite drops the list", {{"cv_favoriteTokens", "Bitcoin,Dogecoin,Solana"}},
         [](auto &s) { EXPECT_TRUE(s.favoriteTokens().isEmpty()); }},
        {"empty favourites", {{"cv_favoriteTokens", ""}}, [](auto &s) { EXPECT_TRUE(s.favoriteTokens().isEmpty()); }},
        {"biometric flags", {{"cv_walletsBiometricStatus", "true,false,TRUE"}},
         [](auto &s) { EXPECT_EQ(s.walletsBiometricStatus(), (QList<bool>{true, false, false})); }},
        {"currencies with a bad item", {{"cv_allCurrencies", currencies}},
         [](auto &s) {
             ASSERT_EQ(s.allCurrencies().size(), 2);
             EXPECT_EQ(s.allCurrencies()[0]->currencyAbbreviature(), "USD");
             EXPECT_EQ(s.allCurrencies()[1]->currencyName(), "Euro, \"the\" currency");
             EXPECT_EQ(s.allCurrencies()[1]->fiatAbbreviatureEnum(), std::optional<Fiats>(Fiats::EUR));
         },
         1},
        {"filter not JSON", {{"cv_transactionsFilter", "tokens=Bitcoin"}},
         [](auto &s) { EXPECT_TRUE(s.transactionsFilter()->tokens().isEmpty()); },
         1},
        {"filter", {{"cv_transactionsFilter", R"({"tokens":"[\"Solana\"]","categories":"[\"sent\"]"})"}},
         [](auto &s) {
             EXPECT_EQ(s.transactionsFilter()->tokens(), QList<Chains>{Chains::Solana});
             EXPECT_EQ(s.transactionsFilter()->categories(), QList<TransactionCategories>{TransactionCategories::sent});
         }},
        {"enums", {{"cv_defaultOutputCrypto", "Solana"}, {"cv_defaultInputCrypto", "Nope"}, {"cv_defaultCurrencyFiat", "EUR"}},
         [](auto &s) {
             EXPECT_EQ(s.defaultOutputCrypto(), std::optional<Chains>(Chains::Solana));
             EXPECT_EQ(s.defaultInputCrypto(), std::nullopt);
             EXPECT_EQ(s.defaultCurrencyFiat(), std::optional<Fiats>(Fiats::EUR));
         }},
        {"texts", {{"cv_pelkoApiToken", "JWT stored-token"}, {"cv_quickNodePrivate", "stored-pem"}},
         [](auto &s) { EXPECT_EQ(s.pelkoApiToken(), "JWT stored-token"); EXPECT_EQ(s.quickNodePrivate(), "stored-pem"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        pelko::test::logLines().clear();
        Loaded s(c.entries);
        c.check(s.state);
        EXPECT_EQ(decodeLines(), c.decodeLines);
        EXPECT_EQ(s.store.changes(), 0); // loading never writes
    }
}

TEST(AppState, PersistedFieldsSurviveARestart)
{
    MemorySecureStore store;
    {
        CVAppState state;
        await(state.initializePersistedState(&store));
        state.setHasSetupWallet(true);
        state.setCurrentWalletIndex(1);
        state.setFavoriteTokens({Chains::USDC, Chains::Cardano});
        state.setIsBiometricEnabled(true);
        state.setWalletsBiometricStatus({false, true});
        state.setHasAcceptedPrivacyPolicy(true);
        state.setIdleSeconds(0);
        auto filter = std::make_shared<TransactionsFilterStruct>();
        filter->setTokens(QList<Chains>{Chains::Rune}).setDefaultTokens(true);
        state.setTransactionsFilter(filter);
        state.setHideBalance(true);
        await(state.flushWrites());
    }
    CVAppState again;
    await(again.initializePersistedState(&store));
    EXPECT_TRUE(again.hasSetupWallet());
    EXPECT_EQ(again.currentWalletIndex(), 1);
    EXPECT_EQ(again.favoriteTokens(), (QList<Chains>{Chains::USDC, Chains::Cardano}));
    EXPECT_TRUE(again.isBiometricEnabled());
    EXPECT_EQ(again.walletsBiometricStatus(), (QList<bool>{false, true}));
    EXPECT_TRUE(again.hasAcceptedPrivacyPolicy());
    EXPECT_EQ(again.idleSeconds(), 0);
    EXPECT_EQ(again.transactionsFilter()->tokens(), QList<Chains>{Chains::Rune});
    EXPECT_TRUE(again.transactionsFilter()->defaultTokens());
    EXPECT_TRUE(again.hideBalance());
}

TEST(AppState, UnavailableStoreIsAnErrorAndNotAnEmptyStore)
{
    MemorySecureStore store;
    store.available = false;
    CVAppState state;
    state.setIdleSeconds(45); // no store yet: kept in memory only
    EXPECT_THROW(await(state.initializePersistedState(&store)), SecureStoreError);
    EXPECT_EQ(state.idleSeconds(), 45);
    EXPECT_EQ(store.changes(), 0);
}

TEST(AppState, CurrentWalletStaysTheEntryOfTheList)
{
    CVAppState state;
    auto a = std::make_shared<WalletStruct>();
    a->setAlias(QString("a"));
    auto b = std::make_shared<WalletStruct>();
    b->setAlias(QString("b"));
    state.setWallets({a, b});
    state.setCurrentWallet(state.wallets()[1]);

    state.updateCurrentWalletStruct([](WalletStruct &w) { w.setAlias(QString("renamed")); });
    EXPECT_EQ(state.wallets()[1]->alias(), "renamed");

    state.updateWalletsAtIndex(1, [](WalletStructPtr old) {
        auto copy = std::make_shared<WalletStruct>(*old);
        copy->setAlias(QString("replaced"));
        return copy;
    });
    EXPECT_EQ(state.currentWallet().get(), state.wallets()[1].get());
    EXPECT_EQ(state.currentWallet()->alias(), "replaced");

    state.updateWalletsAtIndex(0, [](WalletStructPtr old) { return old; });
    state.updateWalletsAtIndex(7, [](WalletStructPtr old) { return old; }); // out of range: nothing
    state.removeAtIndexFromWallets(0);
    EXPECT_EQ(state.wallets().size(), 1);
}

TEST(AppState, FavouritesAddAgainAndRemoveTheFirst)
{
    Loaded s;
    s.state.addToFavoriteTokens(Chains::Bitcoin);
    s.state.addToFavoriteTokens(Chains::Solana);
    s.state.addToFavoriteTokens(Chains::Bitcoin);
    s.state.removeFromFavoriteTokens(Chains::Bitcoin);
    s.state.removeFromFavoriteTokens(Chains::Dash);
    EXPECT_EQ(s.state.favoriteTokens(), (QList<Chains>{Chains::Solana, Chains::Bitcoin}));
    await(s.state.flushWrites());
    EXPECT_EQ(s.store.entries.value("cv_favoriteTokens"), "Solana,Bitcoin");
    s.state.setFavoriteTokens({});
    await(s.state.flushWrites());
    EXPECT_EQ(s.store.entries.value("cv_favoriteTokens"), "");
}

TEST(AppState, SecretsAreNeitherPropertiesNorLogged)
{
    const QStringList hidden = {"tempPassword", "tempMnemonic", "priceApiKey", "pelkoApiToken",
                                "quickNodePrivate", "cardanoProjectId", "secureStorage"};
    const QMetaObject *meta = &CVAppState::staticMetaObject;
    for (const auto &name : hidden) {
        EXPECT_EQ(meta->indexOfProperty(name.toUtf8()), -1) << name.toStdString();
        EXPECT_EQ(meta->indexOfMethod(name.toUtf8() + "()"), -1) << name.toStdString();
    }

    const QString token = "JWT eyJsecret.token.value";
    const QString pem = "-----BEGIN PRIVATE KEY-----MIIsecret";
    pelko::test::watchSecret(token);
    pelko::test::watchSecret(pem);
    pelko::test::watchSecret("correct horse battery staple");
    MemorySecureStore store;
    store.entries = {{"cv_pelkoApiToken", token}, {"cv_quickNodePrivate", pem}, {"cv_transactionsFilter", token}};
    CVAppState state;
    await(state.initializePersistedState(&store));
    state.setTempPassword("correct horse battery staple");
    state.setTempMnemonic("correct horse battery staple");
    store.available = false;
    state.setHideBalance(true); // a failing write logs its key only
    await(state.flushWrites());
    state.clearTempPassword();
    state.clearTempMnemonic();
    EXPECT_TRUE(state.tempPassword().isEmpty());
    EXPECT_TRUE(state.tempMnemonic().isEmpty());
    EXPECT_EQ(decodeLines(), 1);
}

namespace {

// Each family's hash of a signed payment, as the families write them.
const QString kBtcHash = QString(60, QLatin1Char('a')) + QStringLiteral("aa11");
const QString kEvmHash = QStringLiteral("0x") + QString(60, QLatin1Char('b')) + QStringLiteral("bb22");
const QString kCosmosHash = QString(60, QLatin1Char('C')) + QStringLiteral("CC33");
const QString kSolanaHash = QStringLiteral("2omt37n9Gg1v7dhZnbaxMFyvvYramkgJDwMUWPMb2XsmdppJJqWT5bjH11EeD8kLpTytD1SEpbwY785acJKBQFAZ");

PendingPayment pendingPayment(Chains chain, Chains network, const QString &address, const QString &hash)
{
    PendingPayment p;
    p.chain = chain;
    p.network = network;
    p.address = address;
    p.hash = hash;
    return p;
}

// A store whose writes fail while `failing` is set.
class BrokenWrites : public MemorySecureStore
{
public:
    bool failing = false;
    QCoro::Task<> write(QString key, QString value) override
    {
        if (failing)
            throw SecureStoreError(QStringLiteral("Secure store write of \"%1\" failed").arg(key));
        co_await MemorySecureStore::write(key, value);
    }
};

} // namespace

// What a pending payment spends outlives the process: each family's own part (outputs, nonce,
// sequence, blockhash) and its signed bytes come back as kept, and a settled one stays forgotten.
TEST(AppState, PendingPaymentsSurviveARestartWithWhatTheySpend)
{
    MemorySecureStore store;
    auto btc = pendingPayment(Chains::Bitcoin, Chains::Bitcoin, QStringLiteral("bc1qsender"), kBtcHash);
    btc.outputs = {{QStringLiteral("f00d"), 0}, {QStringLiteral("beef"), 4294967295u}};
    auto eth = pendingPayment(Chains::USDC, Chains::ArbitrumEth, QStringLiteral("0xAbC0000000000000000000000000000000000001"),
                              kEvmHash);
    eth.nonce = QStringLiteral("41");
    auto rune = pendingPayment(Chains::Rune, Chains::Rune, QStringLiteral("thor1sender"), kCosmosHash);
    rune.sequence = QStringLiteral("7");
    auto sol = pendingPayment(Chains::Solana, Chains::Solana, QStringLiteral("So1sender"), kSolanaHash);
    sol.blockhash = QStringLiteral("EkSnNWid2cvwEVnVx9aBqawnmiCNiDgp3gUdkDPTKN1N");
    sol.signedBytes = QStringLiteral("01a0ff");
    eth.signedBytes = QStringLiteral("02f8") + QString(2000, QLatin1Char('e'));
    // What the user was shown of it, and when it was handed over; rune's entry has none, as one
    // stored by an earlier version.
    btc.amount = QStringLiteral("0.00012345");
    btc.recipient = QStringLiteral("bc1qrecipient");
    btc.since = 1750000000000;
    eth.amount = QStringLiteral("1234.123456789012345678");
    eth.recipient = QStringLiteral("0xFeed000000000000000000000000000000000002");
    {
        CVAppState state;
        await(state.initializePersistedState(&store));
        for (const auto &p : {btc, eth, rune, sol})
            PendingPayments::of(state).remember(p);
        // Kept again under its hash: replaced, not doubled.
        PendingPayments::of(state).remember(btc);
        await(state.flushWrites());
    }
    {
        CVAppState again;
        await(again.initializePersistedState(&store));
        EXPECT_EQ(PendingPayments::of(again).list(), (QList<PendingPayment>{btc, eth, rune, sol}));
        // One EVM account whatever the case of its hex; the network is part of the account.
        PendingPayments::of(again).forget(Chains::ArbitrumEth, QStringLiteral("0xabc0000000000000000000000000000000000001"),
                             {kEvmHash});
        PendingPayments::of(again).forget(Chains::Ethereum, QStringLiteral("bc1qsender"), {kBtcHash});
        await(again.flushWrites());
    }
    CVAppState third;
    await(third.initializePersistedState(&store));
    EXPECT_EQ(PendingPayments::of(third).list(), (QList<PendingPayment>{btc, rune, sol}));
    EXPECT_TRUE(CVAppState::knownSecureStoreKeys().contains(PendingPayments::storeKey));
}

TEST(AppState, AFailedWriteOfAPendingPaymentIsLoggedAndItIsStillHeld)
{
    BrokenWrites store;
    CVAppState state;
    await(state.initializePersistedState(&store));
    store.failing = true;
    const auto p = pendingPayment(Chains::Ethereum, Chains::Ethereum, QStringLiteral("0x01"), kEvmHash);
    PendingPayments::of(state).remember(p);
    await(state.flushWrites());
    EXPECT_EQ(PendingPayments::of(state).list(), QList<PendingPayment>{p});
    EXPECT_FALSE(pelko::test::logLines().filter(QStringLiteral("Could not save pendingPayments")).isEmpty())
        << pelko::test::logLines().join('\n').toStdString();
    // The next change that lands stores everything held.
    store.failing = false;
    PendingPayments::of(state).remember(pendingPayment(Chains::Solana, Chains::Solana, QStringLiteral("So1"), kSolanaHash));
    await(state.flushWrites());
    CVAppState again;
    await(again.initializePersistedState(&store));
    EXPECT_EQ(PendingPayments::of(again).list().size(), 2);
}

// What of the held payments does not read is kept and reported, never left out: an entry that does
// not decode stays as it was stored (holding its account), one with a field that does not read is
// held without that field; a list that does not read is kept whole.
TEST(AppState, DamagedPendingPaymentEntriesAreKeptAndReported)
{
    const QString good = QStringLiteral(R"({"chain":"Bitcoin","network":"Bitcoin","address":"bc1q","hash":"$btc",)"
                                        R"("outputs":[{"txid":"cd","index":1}]})");
    const struct
    {
        const char *name;
        QString stored;
        int held;       // payments held
        int unreadable; // entries kept as stored
        bool listKept = false;
    } cases[] = {
        {"whole list", QStringLiteral("[") + good + QStringLiteral("]"), 1, 0},
        {"unknown chain", QStringLiteral(R"([{"chain":"Doge","network":"Doge","address":"D1","hash":"ab"},)") + good + "]", 1, 1},
        {"no hash", QStringLiteral(R"([{"chain":"Bitcoin","network":"Bitcoin","address":"bc1q"}])"), 0, 1},
        {"negative index", QStringLiteral(R"([{"chain":"Bitcoin","network":"Bitcoin","address":"a","hash":"$btc",)"
                                          R"("outputs":[{"txid":"cd","index":-1}]}])"), 0, 1},
        {"nonce not a number", QStringLiteral(R"([{"chain":"Ethereum","network":"Ethereum","address":"a","hash":"$evm",)"
                                              R"("nonce":"1e3"}])"), 0, 1},
        {"height not a number", QStringLiteral(R"([{"chain":"Ethereum","network":"Ethereum","address":"a","hash":"$evm",)"
                                               R"("signedAtHeight":"18446744073709551616"}])"), 0, 1},
        // Still held, only never posted again.
        {"signed bytes not lowercase hex",
         QStringLiteral(R"([{"chain":"Bitcoin","network":"Bitcoin","address":"a","hash":"$btc","signedBytes":"0A1"}])"), 1, 0},
        {"signed bytes of no text",
         QStringLiteral(R"([{"chain":"Bitcoin","network":"Bitcoin","address":"a","hash":"$btc","signedBytes":12}])"), 1, 0},
        {"blockhash not Base58", QStringLiteral(R"([{"chain":"Solana","network":"Solana","address":"a","hash":"$sol",)"
                                                R"("blockhash":"0OIl"}])"), 0, 1},
        // Still held, named by its hash alone.
        {"amount not a decimal", QStringLiteral(R"([{"chain":"Bitcoin","network":"Bitcoin","address":"a","hash":"$btc",)"
                                                R"("amount":"1e3","recipient":"bc1q"}])"), 1, 0},
        {"recipient of no text", QStringLiteral(R"([{"chain":"Bitcoin","network":"Bitcoin","address":"a","hash":"$btc",)"
                                                R"("amount":"1","recipient":7}])"), 1, 0},
        {"time out of range", QStringLiteral(R"([{"chain":"Bitcoin","network":"Bitcoin","address":"a","hash":"$btc",)"
                                             R"("since":-5}])"), 1, 0},
        {"no list", QStringLiteral(R"({"chain":"Bitcoin"})"), 0, 0, true},
        {"too deep", QString(5000, QLatin1Char('[')), 0, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        pelko::test::logLines().clear();
        // Each entry names its hash in its family's form.
        const QString stored = QString(c.stored)
                                   .replace(QStringLiteral("$btc"), kBtcHash)
                                   .replace(QStringLiteral("$evm"), kEvmHash)
                                   .replace(QStringLiteral("$sol"), kSolanaHash);
        Loaded s({{PendingPayments::storeKey, stored}});
        const auto &payments = PendingPayments::of(s.state);
        EXPECT_EQ(payments.list().size(), c.held);
        EXPECT_EQ(payments.unreadable().size(), c.unreadable);
        EXPECT_EQ(payments.listUnreadable(), c.listKept);
        for (const auto &p : payments.list()) {
            EXPECT_TRUE(p.signedBytes.isEmpty());
            EXPECT_TRUE(p.amount.isEmpty() || p.recipient.isEmpty());
            EXPECT_FALSE(p.since);
        }
        EXPECT_EQ(decodeLines(), QString::fromLatin1(c.name) == "whole list" ? 0 : 1);
    }
}

// 63 bytes of 0x5a in Base58.
const QString kShortSignature =
    QStringLiteral("Qjo12Y595mAKGZkgLAWJjN49xhgpkRmEMUJ7CryeWCW9Ltx8DMGRc4EbSRqkz37kqFhbtknGmcvGSAeXCdHrg1");

// A stored hash not of its family's form names no payment any node could show: its entry is
// unreadable (kept as stored, holding its account), never a payment looked up for good. Each
// family's own form reads.
TEST(AppState, AStoredHashNotOfItsFamilysFormIsAnUnreadableEntry)
{
    const struct
    {
        Chains chain, network;
        QString hash;
        bool reads;
    } rows[] = {
        {Chains::Bitcoin, Chains::Bitcoin, kBtcHash, true},
        {Chains::Litecoin, Chains::Litecoin, kBtcHash.toUpper(), true},
        {Chains::Bitcoin, Chains::Bitcoin, QStringLiteral("b"), false},
        {Chains::Dash, Chains::Dash, kBtcHash.left(63), false},
        {Chains::Bitcoin, Chains::Bitcoin, QStringLiteral("0x") + kBtcHash, false},
        {Chains::Cardano, Chains::Cardano, kBtcHash, true},
        {Chains::Cardano, Chains::Cardano, kBtcHash + QStringLiteral("00"), false},
        {Chains::USDT, Chains::Ethereum, kEvmHash, true},
        {Chains::Binance, Chains::Binance, kEvmHash.toUpper(), true},
        {Chains::USDT, Chains::Ethereum, QStringLiteral("0x1234"), false},
        {Chains::Arbitrum, Chains::ArbitrumEth, kEvmHash.mid(2), false},
        {Chains::Rune, Chains::Rune, kCosmosHash, true},
        {Chains::Kuji, Chains::Kuji, kCosmosHash.toLower(), false},
        {Chains::Cacao, Chains::Cacao, kEvmHash, false},
        {Chains::Solana, Chains::Solana, kSolanaHash, true},
        // 64 bytes, the first 0; the 63 after it alone.
        {Chains::Solana, Chains::Solana, QStringLiteral("1") + kShortSignature, true},
        {Chains::Solana, Chains::Solana, kShortSignature, false},
        {Chains::Solana, Chains::Solana, kSolanaHash + QStringLiteral("2"), false},
        {Chains::Solana, Chains::Solana, kBtcHash, false},
        {Chains::Solana, Chains::Solana, kSolanaHash.left(87) + QStringLiteral("0"), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.hash.toStdString());
        const QString entry = QStringLiteral(R"({"chain":"%1","network":"%2","address":"sender","hash":"%3"})")
                                  .arg(enumName(row.chain), enumName(row.network), row.hash);
        Loaded s({{PendingPayments::storeKey, QLatin1Char('[') + entry + QLatin1Char(']')}});
        const auto &payments = PendingPayments::of(s.state);
        EXPECT_EQ(payments.list().size(), row.reads ? 1 : 0);
        ASSERT_EQ(payments.unreadable().size(), row.reads ? 0 : 1);
        if (row.reads)
            continue;
        EXPECT_EQ(payments.unreadable()[0].storedText, entry);
        EXPECT_TRUE(payments.unreadableHolds(row.network, QStringLiteral("sender")));
        EXPECT_FALSE(payments.unreadableHolds(row.network, QStringLiteral("another")));
    }
}
