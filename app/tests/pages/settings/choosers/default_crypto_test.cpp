// The default input and output asset chooser as page and dialog: two independent settings, the
// regular-expression search, a default no longer offered, no wallet, and the page without isInput.

#include "choosers_fixture.h"

#include "pages/settings/choosers/default_crypto_models.h"

using namespace choosers_test;

namespace {

class DefaultCryptoTest : public ChoosersFixture
{
protected:
    QStringList ticked()
    {
        QStringList out;
        for (const auto &c : coins)
            if (UiHarness::findIn(ui().find(QStringLiteral("defaultRow") + enumName(*c->id())), QStringLiteral("coinCheck")))
                out << enumName(*c->id());
        return out;
    }
    QStringList shown()
    {
        QStringList out;
        for (const auto &c : coins)
            if (ui().find(QStringLiteral("defaultRow") + enumName(*c->id())))
                out << enumName(*c->id());
        return out;
    }
    void search(const QString &query)
    {
        ASSERT_TRUE(ui().type(QStringLiteral("searchField"), query));
        ui().advance(150);
        settle();
    }
    bool tapRow(Chains chain)
    {
        return clickInList(QStringLiteral("defaultCryptoList"), ui().find(QStringLiteral("defaultRow") + enumName(chain)));
    }
};

} // namespace

TEST_F(DefaultCryptoTest, InputAndOutputAreTwoSettingsSavedByTheRule)
{
    auto wallet = addWallet(false, std::nullopt, true); // stored at once, no dialog
    ASSERT_TRUE(mount(QStringLiteral("HomeDesktop"), true));
    openDialog(QStringLiteral("DefaultCryptoDialogWidget.qml"), {{QStringLiteral("isInput"), true}});
    ASSERT_TRUE(ui().waitFor(QStringLiteral("defaultCryptoDialog")));
    settle();
    EXPECT_EQ(text(QStringLiteral("topBarTitle")), "Set default input crypto currency");
    EXPECT_EQ(ticked(), QStringList{"Bitcoin"}) << "unset reads as Bitcoin";
    EXPECT_EQ(shown().size(), coins.size()) << "every offered asset";
    ASSERT_TRUE(tapRow(Chains::Solana));
    settle();
    EXPECT_EQ(ticked(), QStringList{"Solana"});
    EXPECT_EQ(defaultCryptoAbbreviation(state, true), "SOL");
    EXPECT_EQ(defaultCryptoAbbreviation(state, false), "BTC");
    CVRouter::instance()->pop();
    ASSERT_TRUE(ui().settleGone(QStringLiteral("defaultCryptoDialog")));

    // The phone page for the output: its own setting, Bitcoin ticked still.
    harness.reset();
    ASSERT_TRUE(mount(QStringLiteral("/defaultCryptoPage?isInput=false"), false));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("defaultCryptoPage")));
    settle();
    EXPECT_EQ(text(QStringLiteral("topBarTitle")), "Set default output crypto currency");
    EXPECT_FALSE(ui().find(QStringLiteral("topBarTitle"))->property("truncated").toBool()) << "the title fits at 390 wide";
    EXPECT_EQ(ticked(), QStringList{"Bitcoin"});
    ASSERT_TRUE(tapRow(Chains::USDT));
    settle();
    EXPECT_EQ(ticked(), QStringList{"USDT"});

    const auto stored = storedWallets();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first()->settings()->defaultInputCrypto(), Chains::Solana);
    EXPECT_EQ(stored.first()->settings()->defaultOutputCrypto(), Chains::USDT);
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_EQ(wallet, state->currentWallet());
}

TEST_F(DefaultCryptoTest, SearchIsACaseInsensitivePatternOverAbbreviationAndName)
{
    addWallet(false, std::nullopt, true);
    ASSERT_TRUE(mount(QStringLiteral("/defaultCryptoPage?isInput=true"), false));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("defaultCryptoPage")));
    settle();
    struct Case
    {
        QString query;
        QStringList rows;
    };
    const Case cases[] = {
        {QStringLiteral("btc"), {"Bitcoin"}},
        {QStringLiteral("COIN"), {"Bitcoin", "Litecoin", "USDC"}},
        {QStringLiteral("("), {}},
        {QStringLiteral("^dash#"), {"Dash"}},
    };
    for (const Case &c : cases) {
        search(c.query);
        EXPECT_EQ(shown(), c.rows) << c.query.toStdString();
    }
    search(QStringLiteral("."));
    EXPECT_EQ(shown().size(), coins.size());
}

TEST_F(DefaultCryptoTest, ADefaultNoLongerOfferedTicksNothingAndShowsNoAbbreviation)
{
    auto wallet = addWallet(false, std::nullopt, true);
    wallet->updateSettings([](ConfigDataStruct &s) { s.setDefaultInputCrypto(Chains::Cardano); });
    QList<ChainDataStructPtr> offered;
    for (const auto &c : coins)
        if (c->id() != Chains::Cardano)
            offered << c;
    state->setSupportedChains(offered);
    coins = offered;
    EXPECT_EQ(defaultCryptoAbbreviation(state, true), QString());
    ASSERT_TRUE(mount(QStringLiteral("/defaultCryptoPage?isInput=true"), false));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("defaultCryptoPage")));
    settle();
    EXPECT_TRUE(ticked().isEmpty());
}

TEST_F(DefaultCryptoTest, WithoutAWalletAChoiceStaysInMemoryAndThePageWithoutIsInputGoesBack)
{
    ASSERT_TRUE(mount(QStringLiteral("/defaultCryptoPage?isInput=true"), false));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("defaultCryptoPage")));
    settle();
    store.journal.clear();
    ASSERT_TRUE(tapRow(Chains::Ethereum));
    settle();
    EXPECT_EQ(ticked(), QStringList{"Ethereum"});
    EXPECT_EQ(state->currentWallet()->settings()->defaultInputCrypto(), Chains::Ethereum);
    QCoro::waitFor(state->flushWrites());
    EXPECT_EQ(walletWrites(), 0);
    EXPECT_TRUE(prompts.isEmpty());

    harness.reset();
    ASSERT_TRUE(mount(QStringLiteral("Home"), false));
    CVRouter::instance()->pushNamed(QStringLiteral("defaultCryptoPage"));
    EXPECT_TRUE(ui().settleUntil([] { return CVRouter::instance()->topRouteName() == QLatin1String("Home"); }));
}
