// The shown-assets chooser as page and dialog: a switch hides an asset on the home and after a
// restart, a switch the device cannot store turns back, rows found by chain id after a reload,
// search, and no wallet.

#include "choosers_fixture.h"

#include "pages/load/state_load_services.h"

using namespace choosers_test;

namespace {

// Flips the asset switches and follows each change through the offered list in memory, the
// wallet's stored settings and the rows of the home. The helpers address an asset by its chain id
// and look up the row and the record anew on each call, so they stay right after the list is
// replaced or the screen is mounted again. The wallet's flags decide whether a flip is only stored
// or also asks for the password. Where writes are counted or the store is read back directly,
// queued writes have to be flushed first.
class ManageCryptoTest : public ChoosersFixture
{
protected:
    QQuickItem *row(Chains chain) { return ui().find(QStringLiteral("manageRow") + enumName(chain)); }
    // A missing row gives false just like a switch that is off. A check for off therefore needs
    // something beside it that shows the row exists, such as a flip that succeeds.
    bool switchOn(Chains chain)
    {
        QQuickItem *s = UiHarness::findIn(row(chain), QStringLiteral("manageSwitch"));
        return s && s->property("checked").toBool();
    }
    bool flip(Chains chain)
    {
        return clickInList(QStringLiteral("manageList"), UiHarness::findIn(row(chain), QStringLiteral("manageSwitch")));
    }
    // Returns the record now in the state, or nullptr when the asset is not offered. A pointer
    // kept from before a reload may belong to the old list.
    ChainDataStructPtr offered(Chains chain)
    {
        for (const auto &c : state->supportedChains())
            if (c->id() == chain)
                return c;
        return nullptr;
    }
};

} // namespace

TEST_F(ManageCryptoTest, SolanaSwitchedOffLeavesTheHomeAndStaysHiddenAfterARestart)
{
    // With the cloud copy off and the question already asked, a flip is stored at once, with no
    // prompt or notice in the way.
    addWallet(false, std::nullopt, true);
    ASSERT_TRUE(mount(QStringLiteral("ManageCrypto"), false));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("manageCryptoPage")));
    settle();
    EXPECT_EQ(text(QStringLiteral("topBarTitle")), "Manage crypto");
    EXPECT_TRUE(switchOn(Chains::Solana)) << "unset shows on";
    EXPECT_EQ(text(QStringLiteral("manageAbbreviation"), row(Chains::Solana)), "SOL");
    EXPECT_EQ(text(QStringLiteral("manageName"), row(Chains::Solana)), "Solana");
    ASSERT_TRUE(flip(Chains::Solana));
    settle();
    EXPECT_FALSE(switchOn(Chains::Solana));
    EXPECT_EQ(offered(Chains::Solana)->isSelected(), false);
    EXPECT_TRUE(dialogs.isEmpty());

    // The home leaves it out.
    harness.reset();
    ASSERT_TRUE(mount(QStringLiteral("Home"), false));
    // Waiting for Bitcoin's row first shows that the list is filled, so the missing Solana row
    // means hidden and not still loading.
    ASSERT_TRUE(ui().waitFor(QStringLiteral("homeRow_Bitcoin")));
    EXPECT_EQ(ui().find(QStringLiteral("homeRow_Solana")), nullptr);
    harness.reset();

    // A restart: the backend's list again, replaced by the wallet's stored one.
    state->setSupportedChains(offeredCoins());
    // Emptied so that the wallet, and with it the hidden asset, can come only from the store.
    state->setWallets({});
    StateLoadServices load(state);
    // The load reads the store, so the flip has to be written before it starts.
    QCoro::waitFor(state->flushWrites());
    QCoro::waitFor(load.loadWallets());
    ASSERT_NE(offered(Chains::Solana), nullptr);
    EXPECT_EQ(offered(Chains::Solana)->isSelected(), false);
    EXPECT_EQ(offered(Chains::Bitcoin)->isSelected(), true);
    ASSERT_TRUE(mount(QStringLiteral("Home"), false));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("homeRow_Bitcoin")));
    EXPECT_EQ(ui().find(QStringLiteral("homeRow_Solana")), nullptr);
    harness.reset();

    // Switched on again: stored as true, not unset, and marked for the next synchronisation as
    // that one asset's change (the offered list now shares its records with the stored one).
    state->currentWallet()->setUnsyncedSettingsFields(std::nullopt).setUnsyncedSettings(std::nullopt);
    ASSERT_TRUE(mount(QStringLiteral("ManageCrypto"), false));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("manageCryptoPage")));
    settle();
    EXPECT_FALSE(switchOn(Chains::Solana));
    ASSERT_TRUE(flip(Chains::Solana));
    settle();
    // The mark names the single chain, not the whole supportedChains field. The marks were cleared
    // before the flip, so this one comes from it alone.
    EXPECT_EQ(state->currentWallet()->unsyncedSettingsFields(), QStringList{QStringLiteral("supportedChains/Solana")});
    const auto stored = storedWallets();
    ASSERT_EQ(stored.size(), 1);
    // Tells three cases apart: no value when the flag was never set, false, and true. A plain bool
    // would read an unset flag as one of the other two.
    std::optional<bool> solana;
    for (const auto &c : stored.first()->settings()->supportedChains())
        if (c->id() == Chains::Solana)
            solana = c->hasIsSelected() ? std::optional<bool>(c->isSelected()) : std::nullopt;
    EXPECT_EQ(solana, true);
}

TEST_F(ManageCryptoTest, ASwitchTheDeviceCannotStoreTurnsBack)
{
    // The cloud flags are unset, so a flip would normally ask for the password. That gives the
    // empty prompt list below its meaning: the failed write stopped the flow before that step.
    addWallet(std::nullopt, std::nullopt, true);
    ASSERT_TRUE(mount(QStringLiteral("ManageCrypto"), false));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("manageCryptoPage")));
    settle();
    // Fails one write of this key. The second flip further down therefore succeeds without the
    // entry being reset.
    store.failWrites[QStringLiteral("wallet")] = 1;
    ASSERT_TRUE(flip(Chains::Solana));
    ASSERT_TRUE(ui().settleUntil([&] { return !toasts().isEmpty(); }));
    settle();
    // Told, taken back on screen and in memory, and no synchronisation tried.
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("Error / write of \"wallet\" failed")});
    EXPECT_TRUE(switchOn(Chains::Solana));
    EXPECT_TRUE(offered(Chains::Solana)->isSelected());
    for (const auto &c : state->currentWallet()->settings()->supportedChains())
        EXPECT_TRUE(c->isSelected()) << enumName(*c->id()).toStdString();
    EXPECT_FALSE(state->currentWallet()->unsyncedSettings());
    EXPECT_TRUE(prompts.isEmpty());

    // Switched again, it is stored and synchronised.
    ASSERT_TRUE(flip(Chains::Solana));
    settle();
    EXPECT_FALSE(switchOn(Chains::Solana));
    EXPECT_FALSE(offered(Chains::Solana)->isSelected());
    EXPECT_EQ(prompts.size(), 1);
    std::optional<bool> solana;
    for (const auto &c : storedWallets().first()->settings()->supportedChains())
        if (c->id() == Chains::Solana)
            solana = c->isSelected();
    EXPECT_EQ(solana, false);
}

TEST_F(ManageCryptoTest, ARowFollowsItsAssetWhenTheListIsReloadedUnderTheDialog)
{
    addWallet(false, std::nullopt, true);
    ASSERT_TRUE(mount(QStringLiteral("HomeDesktop"), true));
    CVRouter::instance()->showDialog(cvQmlUrl(QStringLiteral("pages/settings/choosers/ManageCryptoComponentWidget.qml")));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("manageCryptoPanel")));
    settle();
    // The item is fetched before the reload and clicked after it, so the click comes from a row
    // built for the old list.
    QQuickItem *bitcoinSwitch = UiHarness::findIn(row(Chains::Bitcoin), QStringLiteral("manageSwitch"));
    ASSERT_NE(bitcoinSwitch, nullptr);

    // The offered list reloaded in another order, without Ethereum, with no notification.
    QList<ChainDataStructPtr> reloaded;
    for (const auto &c : offeredCoins())
        if (c->id() != Chains::Ethereum)
            reloaded.prepend(c);
    state->setSupportedChains(reloaded);
    ASSERT_TRUE(ui().clickItem(bitcoinSwitch));
    settle();
    EXPECT_EQ(offered(Chains::Bitcoin)->isSelected(), false) << "found by its id, not its old position";
    for (const auto &c : state->supportedChains())
        if (c->id() != Chains::Bitcoin) {
            EXPECT_TRUE(c->isSelected()) << enumName(*c->id()).toStdString();
        }

    // A row whose asset left the list changes nothing.
    QQuickItem *ethereumSwitch = UiHarness::findIn(row(Chains::Ethereum), QStringLiteral("manageSwitch"));
    ASSERT_NE(ethereumSwitch, nullptr);
    ASSERT_TRUE(ui().clickItem(ethereumSwitch));
    settle();
    EXPECT_EQ(offered(Chains::Ethereum), nullptr);
    EXPECT_EQ(state->supportedChains().size(), reloaded.size());
}

TEST_F(ManageCryptoTest, WithoutAWalletOnlyTheListInMemoryChangesAndSearchFindsNameOrAbbreviation)
{
    ASSERT_TRUE(mount(QStringLiteral("ManageCrypto"), false));
    ASSERT_TRUE(ui().waitFor(QStringLiteral("manageCryptoPage")));
    settle();
    store.journal.clear();
    ASSERT_TRUE(flip(Chains::Litecoin));
    settle();
    EXPECT_EQ(offered(Chains::Litecoin)->isSelected(), false);
    // The flip must not create settings on the empty current wallet, where they could pass for a
    // choice that was saved.
    EXPECT_FALSE(state->currentWallet()->hasSettings());
    QCoro::waitFor(state->flushWrites());
    EXPECT_EQ(walletWrites(), 0);
    EXPECT_TRUE(prompts.isEmpty());

    // "btc" can match only through the abbreviation, and "kuj" is just the beginning of a word.
    // Ethereum has to be missing each time, which shows that the list was really filtered and not
    // merely that the wanted row was there all along.
    for (const auto &[query, chain] : {std::pair{QStringLiteral("bitcoin"), Chains::Bitcoin}, std::pair{QStringLiteral("btc"), Chains::Bitcoin},
                                       std::pair{QStringLiteral("kuj"), Chains::Kuji}}) {
        ASSERT_TRUE(ui().type(QStringLiteral("searchField"), query));
        ui().advance(150);
        settle();
        EXPECT_NE(row(chain), nullptr) << query.toStdString();
        EXPECT_EQ(row(Chains::Ethereum), nullptr) << query.toStdString();
    }
}
