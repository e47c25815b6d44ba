/*
 * Checks the texts of a coin row, from the plain formatting functions up to CoinItemModel, which
 * receives chain and account as QVariant handles and picks the currency symbol itself. The
 * formatting tests are tables of input and expected text. The last test changes the
 * application-wide wallets and currency and restores them at its own end, as it has no fixture to
 * do so.
 */
#include "coin_fixtures.h"
#include "corvane/components/coin_rows.h"
#include "corvane/components/record_handles.h"
#include "app_state.h"

#include <gtest/gtest.h>

TEST(CoinRowTexts, BalanceToFiveDecimals)
{
    // Rounding is at the fifth decimal: 0.000004 becomes 0 and 0.000006 becomes 0.00001. Whole
    // numbers keep one decimal, a negative amount that rounds to zero loses its sign, and very
    // large amounts switch to exponent form.
    const struct { double balance; const char *text; } cases[] = {
        {0.000004, "0.0"}, {0.000006, "0.00001"}, {12.3, "12.3"}, {2, "2.0"}, {0, "0.0"},
        {0.123456, "0.12346"}, {1234567.891, "1234567.891"}, {-0.000001, "0.0"}, {1e21, "1e+21"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(coinrows::balanceText(c.balance), QString::fromLatin1(c.text)) << c.balance;
}

TEST(CoinRowTexts, ValueIsRateTimesBalanceWithTheCurrencySymbol)
{
    // At most three decimals, with thousands grouped and trailing zeros dropped: 2 × 617.2839 =
    // 1234.5678 gives 1,234.568, and 0.0004 rounds to a bare 0 without decimals, unlike a balance.
    const struct { double rate; double balance; const char *symbol; const char *text; } cases[] = {
        {1, 1234567.891, "$", "$1,234,567.891"}, {1, 0.0004, "$", "$0"}, {0, 5, "$", "$0"},
        {2, 617.2839, "$", "$1,234.568"}, {3000, 0.5, "€", "€1,500"},
    };
    // The euro sign is not in Latin-1, so these strings are read as UTF-8.
    for (const auto &c : cases)
        EXPECT_EQ(coinrows::valueText(c.rate, c.balance, QString::fromUtf8(c.symbol)), QString::fromUtf8(c.text))
            << c.rate << " " << c.balance;
}

TEST(CoinRowTexts, EmptyAbbreviationAndNameShowPlaceholders)
{
    ChainDataStruct empty;
    EXPECT_EQ(coinrows::abbreviationText(empty), QStringLiteral("BNB"));
    EXPECT_EQ(coinrows::nameText(empty), QStringLiteral("Binance"));
    const auto eth = offeredCoins().first();
    EXPECT_EQ(coinrows::abbreviationText(*eth), QStringLiteral("ETH"));
    EXPECT_EQ(coinrows::nameText(*eth), QStringLiteral("Ethereum"));
}

// The loop walks the enumerators by number, so it covers a currency only if its value lies from
// EUR to ZAR.
TEST(CoinRowTexts, FiatSymbolFollowsTheCurrency)
{
    EXPECT_EQ(fiatCurrencySymbol(Fiats::USD), QStringLiteral("$"));
    EXPECT_EQ(fiatCurrencySymbol(std::nullopt), QStringLiteral("$"));
    EXPECT_EQ(fiatCurrencySymbol(Fiats::EUR), QStringLiteral("€"));
    EXPECT_EQ(fiatCurrencySymbol(Fiats::GBP), QStringLiteral("£"));
    // Every currency has its own symbol text; none falls back to the dollar by accident.
    for (int i = int(Fiats::EUR); i <= int(Fiats::ZAR); ++i)
        EXPECT_NE(fiatCurrencySymbol(Fiats(i)), QStringLiteral("$")) << i;
}

TEST(CoinItemModel, WithoutAccountNoBalanceOrValue)
{
    CoinItemModel model;
    const auto coin = offeredCoins().first();
    const QVariant chain = cvhandle::wrap(coin);
    // An invalid QVariant stands for a missing account. The texts are then empty and not "0.0",
    // which keeps a missing account apart from an empty one.
    EXPECT_FALSE(model.hasAccount(QVariant()));
    EXPECT_EQ(model.balanceText(QVariant()), QString());
    EXPECT_EQ(model.valueText(chain, QVariant()), QString());
}

TEST(CoinItemModel, ValueCarriesTheWalletsCurrencySymbol)
{
    CoinItemModel model;
    const QVariant chain = cvhandle::wrap(offeredCoins().first());
    const QVariant account = cvhandle::wrap(accountFixture(Chains::Ethereum, 2));
    auto *state = CVAppState::instance();
    // Put back on the last lines. The checks in between are EXPECT, which carry on after a
    // failure; an ASSERT would leave the body and skip the restore.
    const auto savedFiat = state->defaultCurrencyFiat();
    const auto savedWallets = state->wallets();
    const auto savedCurrent = state->currentWallet();
    EXPECT_TRUE(model.hasAccount(account));
    EXPECT_EQ(model.balanceText(account), QStringLiteral("2.0"));

    // A EUR wallet while the application's own currency is USD: the wallet's symbol.
    auto wallet = std::make_shared<WalletStruct>();
    auto settings = std::make_shared<ConfigDataStruct>();
    settings->setDefaultFiat(Fiats::EUR);
    wallet->setSettings(settings);
    state->setDefaultCurrencyFiat(Fiats::USD);
    state->setWallets({wallet});
    state->setCurrentWallet(wallet);
    // With a balance of 2 the amount implies a rate of 3,120.55. It stays 6,241.1 in all three
    // checks: the currency changes the symbol and converts nothing.
    EXPECT_EQ(model.valueText(chain, account), QStringLiteral("€6,241.1"));
    // The wallet shares this settings object, so the next call must see the new currency without
    // the wallet being set again.
    settings->setDefaultFiat(Fiats::GBP);
    EXPECT_EQ(model.valueText(chain, account), QStringLiteral("£6,241.1"));

    // No wallet: the application's currency.
    state->setWallets({});
    state->setCurrentWallet(nullptr);
    state->setDefaultCurrencyFiat(Fiats::EUR);
    EXPECT_EQ(model.valueText(chain, account), QStringLiteral("€6,241.1"));

    state->setDefaultCurrencyFiat(savedFiat);
    state->setWallets(savedWallets);
    state->setCurrentWallet(savedCurrent);
}
