#include "loaded_state.h"
#include "test_support.h"

#include "app_state.h"
#include "app_state_store.h"
#include "platform/fakes/memory_secure_store.h"

#include <QMetaProperty>
#include <QSignalSpy>

using namespace pelko::platform;
using namespace std::chrono_literals;
using pelko::test::await;
using pelko::test::decodeLines;
using pelko::test::Loaded;

namespace {

FiatCurrencyStructPtr currency(const QString &code, const QString &name, Fiats fiat)
{
    auto c = std::make_shared<FiatCurrencyStruct>();
    c->setCurrencyAbbreviature(code).setCurrencyName(name).setFlagCode("https://flags.example/w80/x.png").setFiatAbbreviatureEnum(fiat);
    return c;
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
