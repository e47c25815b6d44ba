// The desktop swap page and its model over a real application state: fixture coins and a wallet,
// recording fakes for the quotes, the swap, balances, the password, the unlock, the wallets dialog
// and the details dialog. Time runs on the manual clock.

#include "../swap_fakes.h"

#include "amount_field_rule.h"
#include "exact_shares.h"

#include "corvane/custom_functions/lookups.h"
#include "corvane/nav/router.h"
#include "pages/swap/desktop/swap_desktop_model.h"
#include "pages/swap/desktop/swap_desktop_services.h"
#include "pages/wallets/entry/wallet_entry.h"
#include "pages/wallets/entry/wallet_entry_models.h"

namespace {

using namespace swaptest;

const QString kOwnRune = QStringLiteral("thor1ownrune");
const QString kMemo = QStringLiteral("=:THOR.RUNE:thor1ownrune:0/1/0:pk:30");

SwapQuoteStructPtr quote(SwapProviders provider, std::optional<double> out, bool withAsset = true)
{
    SwapFeesStruct fees;
    fees.setSlippageBps(QStringLiteral("150"));
    return swapQuote(provider, out, kMemo, fees, withAsset);
}

// The asset swaps through Maya and THORChain.
void swapsThroughPools(Chains id, const QList<ChainDataStructPtr> &offered)
{
    QList<SwapProviderDataStructPtr> entries;
    for (SwapProviders p : {SwapProviders::Maya, SwapProviders::Thor}) {
        auto entry = std::make_shared<SwapProviderDataStruct>();
        entry->setSwapProvider(p).setIsAvailable(true);
        entries << entry;
    }
    getSupportedChainfromId(id, offered)->setSwapProviders(entries);
}

class SwapDesktopTest : public SwapFakesTest
{
protected:
    void SetUp() override
    {
        harness = std::make_unique<UiHarness>();
        // CACAO, RUNE and BTC swap through Maya and THORChain.
        initState([](QList<ChainDataStructPtr> &offered) {
            for (Chains id : {Chains::Cacao, Chains::Rune, Chains::Bitcoin})
                swapsThroughPools(id, offered);
        });
        ToastOverlayModel::instance()->clear();
        installFakes(Prompts::Fake);
        SwapServices::current().validateAddress = [](QString address, ChainDataStructPtr chain) -> QCoro::Task<bool> {
            co_return address.startsWith(chain->id() == Chains::Rune ? QStringLiteral("thor1") : QStringLiteral("bc1"));
        };

        auto &d = SwapDesktopServices::current();
        d = SwapDesktopServices{};
        d.updateAllBalances = [this]() -> QCoro::Task<> {
            ++allBalanceRefreshes;
            co_return;
        };
        d.openWalletsDialog = [this]() -> QCoro::Task<> {
            ++walletDialogs;
            co_return;
        };
        d.showDetails = [this](QString memo, double amount, SwapProviders provider) -> QCoro::Task<> {
            details << QStringLiteral("%1 %2 %3").arg(memo).arg(amount).arg(enumName(provider));
            co_return;
        };

        answers = {quote(SwapProviders::Maya, 10.2), quote(SwapProviders::Thor, 10.0),
                   failedQuote(SwapProviders::Uniswap, QStringLiteral("Connection error"))};
    }

    void TearDown() override
    {
        if (model) {
            model->disposeModel();
            delete model.data();
        }
        SwapDesktopServices::current() = SwapDesktopServices{};
        WalletEntryServices::current() = WalletEntryServices{};
        removeFakes();
        harness.reset();
        QCoro::waitFor(state->flushWrites());
    }

    // One wallet holding every fixture coin: 2 CACAO and 0.5 BTC, the rest at 0.
    WalletStructPtr addWallet(bool unlocked)
    {
        return addFundedWallet(unlocked, [](const WalletStructPtr &wallet) {
            getAccountFromCurrentWallet(Chains::Cacao, wallet)->setBalance(2);
            getAccountFromCurrentWallet(Chains::Bitcoin, wallet)->setAddress(QStringLiteral("bc1ownbtc")).setBalance(0.5);
            getAccountFromCurrentWallet(Chains::Rune, wallet)->setAddress(kOwnRune);
        });
    }

    // The page's model on its own, started with the route's parameters.
    void openModel(SwapDesktopRouteParams params = {})
    {
        model = new SwapDesktopModel;
        model->init(nullptr);
        // A given amount is quoted at once; the count-down starts 500 ms after.
        auto started = model->start(params);
        harness->advance(SwapModel::kRestartPauseMs);
        QCoro::waitFor(std::move(started));
    }

    // The page over BTC with 0.25 typed and quoted.
    void mountQuoted()
    {
        ASSERT_TRUE(harness->mountRoute(QStringLiteral("/swapDesktop?initialAsset=Bitcoin"), 1280, 800));
        ASSERT_TRUE(harness->settleFor(QStringLiteral("swapAmountField")));
        ASSERT_TRUE(harness->type(QStringLiteral("swapAmountField"), QStringLiteral("0.25")));
        harness->advance(SwapDesktopModel::kTypingDebounceMs);
        ASSERT_TRUE(harness->settleUntil([&] { return harness->text(QStringLiteral("swapAmountOut")) == QStringLiteral("10.2"); }));
    }

    // Types an amount and lets the 1500 ms pass.
    void typeAndWait(const QString &amount)
    {
        model->amountTyped(amount);
        harness->advance(SwapDesktopModel::kTypingDebounceMs);
        ASSERT_TRUE(harness->waitUntil([&] { return !model->loadingQuote(); }));
    }

    // The connect element's button: its unlock sheet unlocks the wallet, or is closed without it.
    // True when the count-down stood still while the sheet was open.
    bool pressConnectElement(bool unlocks)
    {
        bool stoppedWhileOpen = false;
        auto &entry = WalletEntryServices::current();
        entry.updateAllBalances = [](CVAppState *) -> QCoro::Task<> { co_return; };
        entry.openScreen = [&](const QString &, const QVariantMap &, bool) -> CVPending * {
            stoppedWhileOpen = !model->timerController()->running();
            if (unlocks)
                state->setIsUnlocked(true);
            auto *done = new CVPending(CVRouter::instance());
            done->finish(std::nullopt);
            done->deleteLater();
            return done;
        };
        QQuickItem element;
        element.setProperty("isSwapPage", true);
        QCoro::waitFor(model->connectOrWalletInfoModel()->pill(&element));
        return stoppedWhileOpen;
    }

    std::unique_ptr<UiHarness> harness;
    QPointer<SwapDesktopModel> model;
    int allBalanceRefreshes = 0;
    int walletDialogs = 0;
    QStringList details;
};

TEST_F(SwapDesktopTest, DefaultAssetsAndRouteParameters)
{
    struct Case
    {
        std::optional<Chains> routeFrom, routeTo;
        Chains from, to;
    };
    const QList<Case> cases{
        {std::nullopt, std::nullopt, Chains::Cacao, Chains::Rune},
        // With RUNE as input the output is the first other offered chain, not CACAO.
        {Chains::Rune, std::nullopt, Chains::Rune, Chains::Ethereum},
        {Chains::Bitcoin, Chains::Ethereum, Chains::Bitcoin, Chains::Ethereum},
    };
    for (const auto &c : cases) {
        const auto from = SwapModel::defaultInput(*state, c.routeFrom);
        const auto to = SwapDesktopModel::defaultOutput(*state, from, c.routeTo);
        ASSERT_TRUE(from && to);
        EXPECT_EQ(from->id(), c.from);
        EXPECT_EQ(to->id(), c.to);
    }
    // Without THORChain offered, the first chain other than the input: the page once opened
    // with no output, and so without its panels.
    QList<ChainDataStructPtr> withoutRune = coins;
    withoutRune.removeIf([](const ChainDataStructPtr &c) { return c->id() == Chains::Rune; });
    state->setSupportedChains(withoutRune);
    EXPECT_EQ(SwapDesktopModel::defaultOutput(*state, withoutRune.value(0), std::nullopt), withoutRune.value(1));
    EXPECT_EQ(SwapDesktopModel::defaultOutput(*state, withoutRune.value(1), std::nullopt), withoutRune.value(0));
    state->setSupportedChains(coins);

    // The router hands enum values over by name; an unknown name is no asset.
    const auto p = SwapDesktopRouteParams::fromMap({{QStringLiteral("initialAsset"), QStringLiteral("Rune")},
                                                    {QStringLiteral("initialToAsset"), QStringLiteral("Nope")},
                                                    {QStringLiteral("initialTokenAmount"), 2.0},
                                                    {QStringLiteral("initialOtherAddress"), QStringLiteral("bc1x")}});
    EXPECT_EQ(p.asset, Chains::Rune);
    EXPECT_EQ(p.toAsset, std::nullopt);
    EXPECT_EQ(p.tokenAmount, QStringLiteral("2.0"));
    EXPECT_EQ(p.otherAddress, QStringLiteral("bc1x"));

    // A given amount is put into the field in its standard form and quoted at once.
    openModel(p);
    EXPECT_EQ(model->toChain()->id(), Chains::Ethereum);
    EXPECT_EQ(model->amountText(), QStringLiteral("2.0"));
    ASSERT_EQ(quoteCalls.size(), 1);
    EXPECT_EQ(quoteCalls[0].amount, QStringLiteral("2.0"));
}

TEST_F(SwapDesktopTest, TypingFetchesAfterOneAndAHalfSecondsAndANonNumberClearsTheQuote)
{
    addWallet(true);
    openModel();
    model->amountTyped(QStringLiteral("1"));
    harness->advance(1000);
    model->amountTyped(QStringLiteral("1.5"));
    harness->advance(1000);
    EXPECT_TRUE(quoteCalls.isEmpty()) << "no fetch one second after the last change";
    harness->advance(500);
    ASSERT_TRUE(harness->waitUntil([&] { return quoteCalls.size() == 1 && model->selectedQuote(); }));
    EXPECT_EQ(quoteCalls[0].amount, QStringLiteral("1.5"));
    // No phrase goes with a quote outside the swap, and the own address is named.
    EXPECT_EQ(quoteCalls[0].phrase, std::nullopt);
    EXPECT_EQ(quoteCalls[0].destination, kOwnRune);
    EXPECT_EQ(model->amountOutText(), QStringLiteral("10.2"));

    // A text that is no number fetches nothing and leaves no quote shown.
    typeAndWait(QStringLiteral("1.2.3"));
    EXPECT_EQ(quoteCalls.size(), 1);
    EXPECT_FALSE(model->selectedQuote());
    EXPECT_EQ(model->amountOutText(), QStringLiteral("0"));
    EXPECT_EQ(model->inputFiatText(), QStringLiteral("$0"));
    EXPECT_FALSE(model->swapEnabled());
    EXPECT_FALSE(model->warningVisible());
}

TEST_F(SwapDesktopTest, ExchangeCarriesTheOutputAndFetchesAfterTwoHundredMs)
{
    addWallet(true);
    openModel();
    answers = {quote(SwapProviders::Maya, 12.3456789)};
    typeAndWait(QStringLiteral("1"));
    ASSERT_EQ(quoteCalls.size(), 1);

    auto exchanged = model->exchangeTask();
    EXPECT_EQ(model->fromChain()->id(), Chains::Rune);
    EXPECT_EQ(model->toChain()->id(), Chains::Cacao);
    EXPECT_EQ(model->fromAccount()->address(), kOwnRune);
    EXPECT_EQ(model->amountText(), QStringLiteral("12.345679"));
    harness->advance(199);
    EXPECT_EQ(quoteCalls.size(), 1);
    harness->advance(1);
    QCoro::waitFor(std::move(exchanged));
    ASSERT_EQ(quoteCalls.size(), 2);
    EXPECT_EQ(quoteCalls[1].from, Chains::Rune);
    EXPECT_EQ(quoteCalls[1].amount, QStringLiteral("12.345679"));
    EXPECT_TRUE(model->timerController()->running());

    // Without a quote the field is emptied and nothing is fetched.
    typeAndWait(QStringLiteral("."));
    QCoro::waitFor(model->exchangeTask());
    harness->advance(500);
    EXPECT_EQ(model->amountText(), QString());
    EXPECT_EQ(quoteCalls.size(), 2);
}

TEST_F(SwapDesktopTest, SharesWriteExactValuesCutTowardZeroAndAZeroBalanceWritesZero)
{
    auto wallet = addWallet(true);
    openModel();
    struct Case
    {
        double factor, balance;
        QString units;
        double share;
        QString text;
    };
    const QList<Case> cases{
        {1e6, 1.234567, QStringLiteral("1234567"), 1, QStringLiteral("1.234567")},
        // 20 % and 50 % show 5 decimals, cut: 0.6172835 and 0.2469134.
        {1e6, 1.234567, QStringLiteral("1234567"), 0.5, QStringLiteral("0.61728")},
        {1e6, 1.234567, QStringLiteral("1234567"), 0.2, QStringLiteral("0.24691")},
        {1e8, 0.99999999, QStringLiteral("99999999"), 0.5, QStringLiteral("0.49999")},
        {1e8, 0.99999999, QStringLiteral("99999999"), 1, QStringLiteral("0.99999999")},
        {1e9, 1.000000001, QStringLiteral("1000000001"), 1, QStringLiteral("1.000000001")},
        {1e18, 0.0000001, QStringLiteral("100000000000"), 1, QStringLiteral("0.0000001")},
        {1e18, 0.000000000000000123, QStringLiteral("123"), 1, QStringLiteral("0.000000000000000123")},
        // No balance test on the desktop: 0 is written and asked for.
        {1e18, 0, QStringLiteral("0"), 0.5, QStringLiteral("0.0")},
    };
    for (const auto &c : cases) {
        model->fromChain()->setConversion(c.factor);
        getAccountFromCurrentWallet(Chains::Cacao, wallet)->setExactBalance(c.units, c.balance);
        auto shared = model->shareTask(c.share);
        harness->advance(500);
        QCoro::waitFor(std::move(shared));
        EXPECT_EQ(model->amountText(), c.text);
        EXPECT_EQ(quoteCalls.last().amount, c.text);
    }
    EXPECT_FALSE(toasts().contains(QStringLiteral("No balance: Not enought balance to swap")));
}

TEST_F(SwapDesktopTest, SharesOfABalanceNoDoubleHoldsAreCutFromItsBaseUnits)
{
    auto wallet = addWallet(true);
    openModel();
    const auto held = getAccountFromCurrentWallet(Chains::Cacao, wallet);
    for (const ExactShareRow &row : kExactShareRows) {
        SCOPED_TRACE(traceOf(row).toStdString());
        holdExactly(*model->fromChain(), *held, row);
        // 100 % to the base unit; 50 % and 20 % at 5 decimals, cut.
        for (const auto &[share, written] : {std::pair{1.0, row.all}, std::pair{0.5, row.half5}, std::pair{0.2, row.fifth5}}) {
            auto shared = model->shareTask(share);
            harness->advance(500);
            QCoro::waitFor(std::move(shared));
            EXPECT_EQ(model->amountText(), QString::fromLatin1(written)) << share;
            EXPECT_EQ(quoteCalls.last().amount, QString::fromLatin1(written));
        }
    }
}

// The balance is weighed to the base unit: its figure (a double) reads one unit above or below it.
TEST_F(SwapDesktopTest, AnAmountIsWeighedAgainstTheBalanceToTheBaseUnit)
{
    auto wallet = addWallet(true);
    openModel();
    // 0.099999999999999999, whose figure reads 0.1.
    holdExactly(*model->fromChain(), *getAccountFromCurrentWallet(Chains::Cacao, wallet), kExactShareRows[0]);
    // The balance whole leaves nothing for the network fee, which CACAO pays itself: said as such.
    for (const auto &[typed, warning] :
         {std::pair{"0.099999999999999998", ""}, std::pair{"0.099999999999999999", "Not enough CACAO to pay the network fee"},
          std::pair{"0.1", "Amount is greater than balance"}}) {
        SCOPED_TRACE(typed);
        model->amountTyped(QString::fromLatin1(typed));
        harness->advance(1500);
        ASSERT_TRUE(harness->waitUntil([&] { return !model->loadingQuote(); }));
        const bool warned = *warning != '\0';
        EXPECT_EQ(model->warningVisible(), warned);
        if (warned)
            EXPECT_EQ(model->warningText(), QString::fromLatin1(warning));
        EXPECT_EQ(model->swapEnabled(), !warned);
    }
}

// As on the phone: a sale of an asset that pays its own network fee is offered only with the fee
// the quote priced beside the amount (100 % of the balance never), and a token's only while the
// asset that pays its fee holds that fee.
TEST_F(SwapDesktopTest, TheNetworkFeeMustFitBesideTheAmount)
{
    for (Chains id : {Chains::Ethereum, Chains::USDT})
        swapsThroughPools(id, coins);
    getSupportedChainfromId(Chains::Ethereum, coins)->setConversion(1e18);
    getSupportedChainfromId(Chains::USDT, coins)->setConversion(1e6).setFeeToken(Chains::Ethereum);
    auto wallet = addWallet(true);
    const auto eth = getAccountFromCurrentWallet(Chains::Ethereum, wallet);
    eth->setExactBalance(QStringLiteral("1500000000000000000"), 1.5);
    getAccountFromCurrentWallet(Chains::USDT, wallet)->setExactBalance(QStringLiteral("250000000"), 250);
    auto priced = quote(SwapProviders::Maya, 10.2);
    priced->setExactNetworkFee(QStringLiteral("420000000000000")); // 0.00042 ETH
    answers = {priced};
    SwapDesktopRouteParams params;
    params.asset = Chains::Ethereum;
    openModel(params);

    auto shared = model->shareTask(1.0);
    harness->advance(500);
    QCoro::waitFor(std::move(shared));
    ASSERT_EQ(model->amountText(), QStringLiteral("1.5"));
    const QString shortOfEth = QStringLiteral("Not enough ETH to pay the network fee");
    EXPECT_TRUE(model->warningVisible());
    EXPECT_EQ(model->warningText(), shortOfEth);
    EXPECT_FALSE(model->swapEnabled());
    typeAndWait(QStringLiteral("1.49958"));
    EXPECT_FALSE(model->warningVisible());
    EXPECT_TRUE(model->swapEnabled());

    QCoro::waitFor(model->chooseInputAsset(getSupportedChainfromId(Chains::USDT, coins)));
    typeAndWait(QStringLiteral("250"));
    EXPECT_FALSE(model->warningVisible()) << "the whole token balance, its fee paid in ETH";
    EXPECT_TRUE(model->swapEnabled());
    eth->setExactBalance(QStringLiteral("419999999999999"), 0.000419999999999999);
    state->update();
    EXPECT_EQ(model->warningText(), shortOfEth);
    EXPECT_FALSE(model->swapEnabled());
}

TEST_F(SwapDesktopTest, ASlowOldQuoteArrivingAfterANewOneIsDropped)
{
    addWallet(true);
    openModel();
    corvane::async::AsyncResult<QList<SwapQuoteStructPtr>> slow, fast;
    pending = {slow, fast};
    model->amountTyped(QStringLiteral("1"));
    harness->advance(1500);
    ASSERT_TRUE(harness->waitUntil([&] { return quoteCalls.size() == 1; }));
    model->amountTyped(QStringLiteral("2"));
    harness->advance(1500);
    ASSERT_TRUE(harness->waitUntil([&] { return quoteCalls.size() == 2; }));
    fast.setValue({quote(SwapProviders::Thor, 20.0)});
    ASSERT_TRUE(harness->waitUntil([&] { return model->selectedQuote() != nullptr; }));
    slow.setValue({quote(SwapProviders::Maya, 10.0)});
    harness->processEvents(50);
    ASSERT_TRUE(model->selectedQuote());
    EXPECT_EQ(model->amountOutText(), QStringLiteral("20.0"));
    EXPECT_EQ(model->raisedTab(), 2);
    EXPECT_FALSE(model->loadingQuote());
}

TEST_F(SwapDesktopTest, WithoutAWalletTheButtonReadsConnectWalletAndOpensTheWalletsDialog)
{
    openModel();
    typeAndWait(QStringLiteral("1"));
    EXPECT_EQ(model->swapCaption(), QStringLiteral("Connect wallet"));
    EXPECT_TRUE(model->swapEnabled());
    EXPECT_TRUE(model->warningVisible());
    EXPECT_EQ(model->warningText(), QStringLiteral("No wallet connected"));
    EXPECT_FALSE(model->showAddressRow());
    QCoro::waitFor(model->runSwap());
    EXPECT_EQ(walletDialogs, 1);
    EXPECT_EQ(unlockSheets, 0);
    EXPECT_TRUE(swapCalls.isEmpty());
}

TEST_F(SwapDesktopTest, LockedRoadRefreshesAllBalancesChecksTheBalanceAndQuotesWithThePhrase)
{
    addWallet(false);
    openModel();
    typeAndWait(QStringLiteral("5")); // 2 CACAO held
    EXPECT_EQ(model->swapCaption(), QStringLiteral("Unlock and swap"));
    EXPECT_TRUE(model->swapEnabled());
    EXPECT_EQ(quoteCalls[0].destination, std::nullopt) << "locked: the service's default destination";
    QCoro::waitFor(model->runSwap());
    EXPECT_EQ(allBalanceRefreshes, 1);
    EXPECT_EQ(infos, QStringList{QStringLiteral("Balance: Not enough balance for this swap.")});
    EXPECT_TRUE(swapCalls.isEmpty());

    // Unlocked now with the phrase held; a smaller amount is quoted for the own address and shown,
    // then the next press swaps it.
    typeAndWait(QStringLiteral("1.5"));
    state->setIsUnlocked(false);
    const int before = quoteCalls.size();
    QCoro::waitFor(model->runSwap());
    EXPECT_EQ(unlockSheets, 2) << "a held phrase never replaces the unlock while locked";
    ASSERT_EQ(quoteCalls.size(), before + 1);
    EXPECT_EQ(quoteCalls.last().destination, kOwnRune);
    EXPECT_EQ(quoteCalls.last().phrase, kPhrase) << "the fetch inside the confirmed swap carries the phrase";
    EXPECT_TRUE(swapCalls.isEmpty());
    QCoro::waitFor(model->runSwap());
    ASSERT_EQ(swapCalls.size(), 1);
    EXPECT_EQ(swapCalls[0].amount, QStringLiteral("1.5"));
    EXPECT_EQ(swapCalls[0].destination, kOwnRune);
    EXPECT_EQ(homes, QList<bool>{true});
    EXPECT_EQ(passwordDialogs, 0);

    // Locked again with that phrase still held: a sheet closed without unlocking swaps nothing.
    state->setIsUnlocked(false);
    unlockSucceeds = false;
    typeAndWait(QStringLiteral("1"));
    QCoro::waitFor(model->runSwap());
    EXPECT_EQ(unlockSheets, 3);
    EXPECT_EQ(swapCalls.size(), 1);
    EXPECT_TRUE(model->mnemonic().isEmpty());
}

TEST_F(SwapDesktopTest, AnUnlockFromTheConnectElementAsksAgainForTheOwnAddress)
{
    addWallet(false);
    openModel();
    typeAndWait(QStringLiteral("1"));
    model->timerController()->attachView(SwapModel::kCountdownMs);
    harness->advance(500);
    ASSERT_TRUE(harness->waitUntil([&] { return model->timerController()->running(); }));
    ASSERT_EQ(quoteCalls.size(), 1);
    EXPECT_EQ(quoteCalls[0].destination, std::nullopt);
    EXPECT_FALSE(model->fromAccount());

    // The connect element's unlock sheet: unlocks while the count-down stands still.
    EXPECT_TRUE(pressConnectElement(true)) << "the count-down stands still while the sheet is open";
    EXPECT_TRUE(model->timerController()->running());
    // The quote held was asked while locked, for the default address: it is asked again at once.
    ASSERT_EQ(quoteCalls.size(), 2);
    EXPECT_EQ(quoteCalls[1].destination, kOwnRune);
    EXPECT_EQ(model->quotedDestination(), kOwnRune);
    ASSERT_TRUE(model->fromAccount() && model->toAccount());
    EXPECT_EQ(model->fromBalanceText(), QStringLiteral("Balance: 2.0 CACAO"));

    // That quote is the one swapped, after the password.
    typedPasswords = {kPassword};
    QCoro::waitFor(model->runSwap());
    EXPECT_EQ(quoteCalls.size(), 2);
    ASSERT_EQ(swapCalls.size(), 1);
    EXPECT_EQ(swapCalls[0].phrase, kPhrase);
    EXPECT_EQ(swapCalls[0].destination, kOwnRune);
    EXPECT_EQ(homes, QList<bool>{true});
    EXPECT_EQ(passwordDialogs, 1);
}

// A quote refused while locked (an asset whose default destination a pool cannot pay) leaves its
// reason under the output; the unlock from the connect element asks again, for the own address,
// and the reason goes. A sheet closed without unlocking asks nothing.
TEST_F(SwapDesktopTest, AnUnlockFromTheConnectElementReplacesAReasonGivenWhileLocked)
{
    addWallet(false);
    openModel();
    answers = {failedQuote(SwapProviders::Maya, QStringLiteral("The quote does not pay the address shown"))};
    typeAndWait(QStringLiteral("1"));
    EXPECT_EQ(model->quoteProblem(), QStringLiteral("The quote does not pay the address shown"));
    EXPECT_FALSE(model->swapEnabled());

    answers = {quote(SwapProviders::Maya, 10.2)};
    pressConnectElement(false);
    EXPECT_EQ(quoteCalls.size(), 1) << "still locked: nothing new to ask";
    pressConnectElement(true);
    ASSERT_EQ(quoteCalls.size(), 2);
    EXPECT_EQ(quoteCalls[1].destination, kOwnRune);
    EXPECT_EQ(quoteCalls[1].amount, QStringLiteral("1"));
    EXPECT_TRUE(model->quoteProblem().isEmpty());
    EXPECT_EQ(model->amountOutText(), QStringLiteral("10.2"));
    EXPECT_TRUE(model->swapEnabled());
    pressConnectElement(false);
    EXPECT_EQ(quoteCalls.size(), 2) << "asked unlocked already";
}

TEST_F(SwapDesktopTest, AssetsWithoutASharedProviderSaySo)
{
    addWallet(true);
    getSupportedChainfromId(Chains::Rune, coins)->setSwapProviders({});
    answers.clear();
    openModel();
    typeAndWait(QStringLiteral("1"));
    EXPECT_TRUE(model->warningVisible());
    EXPECT_EQ(model->warningText(), QStringLiteral("No provider can swap CACAO to RUNE right now"));
    EXPECT_FALSE(model->swapEnabled());
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(SwapDesktopTest, AFailedQuoteKeepsItsReasonAndASwapInFlightHoldsTheButton)
{
    addWallet(true);
    openModel();
    answers = {failedQuote(SwapProviders::Maya, QStringLiteral("Trading is halted")),
               failedQuote(SwapProviders::Thor, QStringLiteral("Connection error"))};
    typeAndWait(QStringLiteral("1"));
    harness->advance(5000);
    EXPECT_EQ(model->quoteProblem(), QStringLiteral("Trading is halted"));
    EXPECT_FALSE(model->swapEnabled());

    answers = {quote(SwapProviders::Maya, 10.2)};
    typeAndWait(QStringLiteral("1.5"));
    EXPECT_TRUE(model->quoteProblem().isEmpty());
    ASSERT_TRUE(model->swapEnabled());
    typedPasswords = {kPassword};
    swapGate = std::make_shared<corvane::async::AsyncResult<bool>>();
    auto pressed = model->runSwap();
    ASSERT_TRUE(harness->waitUntil([&] { return swapCalls.size() == 1; }));
    EXPECT_EQ(model->warningText(), QStringLiteral("A swap from this account is still running"));
    EXPECT_TRUE(model->warningVisible());

    // A second desktop page on the same funds, opened while the swap runs, does not offer them.
    QPointer<SwapDesktopModel> first = model;
    model = new SwapDesktopModel;
    model->init(nullptr);
    QCoro::waitFor(model->start({}));
    typeAndWait(QStringLiteral("1.5"));
    EXPECT_EQ(model->warningText(), QStringLiteral("A swap from this account is still running"));
    EXPECT_FALSE(model->swapEnabled());

    balanceGate = std::make_shared<corvane::async::AsyncResult<bool>>();
    swapGate->setValue(true);
    QCoro::waitFor(std::move(pressed));
    EXPECT_EQ(homes, QList<bool>{true});
    first->disposeModel();
    delete first.data();
    EXPECT_EQ(model->warningText(), QStringLiteral("Waiting for the balances after the last swap"));
    EXPECT_FALSE(model->swapEnabled());
    balanceGate->setValue(true);
    ASSERT_TRUE(harness->waitUntil([&] { return model->swapEnabled(); }));
    EXPECT_FALSE(model->warningVisible());
}

TEST_F(SwapDesktopTest, SelectorsExchangeOnTheOutputAssetAndAlwaysEndWithoutAnAmount)
{
    addWallet(true);
    openModel();
    typeAndWait(QStringLiteral("1"));
    QCoro::waitFor(model->receivingAddressChosen(QStringLiteral("thor1friend")));
    EXPECT_EQ(quoteCalls.last().destination, QStringLiteral("thor1friend"));
    // The address dialog closed without a new address quotes again for the one set.
    const int before = quoteCalls.size();
    QCoro::waitFor(model->receivingAddressChosen(std::nullopt));
    ASSERT_EQ(quoteCalls.size(), before + 1);
    EXPECT_EQ(quoteCalls.last().destination, QStringLiteral("thor1friend"));
    const int asked = quoteCalls.size();

    // Choosing the output asset as input exchanges the two; the RUNE address cannot take CACAO.
    QCoro::waitFor(model->chooseInputAsset(getSupportedChainfromId(Chains::Rune, coins)));
    EXPECT_EQ(model->fromChain()->id(), Chains::Rune);
    EXPECT_EQ(model->toChain()->id(), Chains::Cacao);
    EXPECT_EQ(model->otherAddress(), std::nullopt);
    EXPECT_EQ(model->amountText(), QString());
    EXPECT_FALSE(model->selectedQuote());
    EXPECT_EQ(quoteCalls.size(), asked);
    EXPECT_EQ(balanceRefreshes.last(), Chains::Rune);

    // Closed without a choice: still no amount, the balance read again.
    typeAndWait(QStringLiteral("1"));
    QCoro::waitFor(model->chooseInputAsset(nullptr));
    EXPECT_EQ(model->amountText(), QString());
    EXPECT_FALSE(model->selectedQuote());

    // A new output drops the receiving address and fetches with the amount kept.
    typeAndWait(QStringLiteral("1"));
    QCoro::waitFor(model->receivingAddressChosen(QStringLiteral("bc1friend")));
    QCoro::waitFor(model->chooseOutputAsset(getSupportedChainfromId(Chains::Bitcoin, coins)));
    EXPECT_EQ(model->otherAddress(), std::nullopt);
    EXPECT_EQ(model->amountText(), QStringLiteral("1"));
    EXPECT_EQ(quoteCalls.last().to, Chains::Bitcoin);
    EXPECT_EQ(quoteCalls.last().destination, QStringLiteral("bc1ownbtc"));
    EXPECT_EQ(balanceRefreshes.last(), Chains::Bitcoin);
    // The same output again only reads its balance.
    const int now = quoteCalls.size();
    QCoro::waitFor(model->chooseOutputAsset(getSupportedChainfromId(Chains::Bitcoin, coins)));
    EXPECT_EQ(quoteCalls.size(), now);
}

// The page as a user meets it: Bitcoin to RUNE, the best quote with its badge, the THOR tab, the
// details, the password and the result.
TEST_F(SwapDesktopTest, TheAmountFieldReadsACommaAsThePointAndRefusesAPasteWhole)
{
    addWallet(true);
    ASSERT_TRUE(harness->mountRoute(QStringLiteral("/swapDesktop?initialAsset=Bitcoin"), 1280, 800));
    ASSERT_TRUE(harness->settleFor(QStringLiteral("swapAmountField")));
    expectAmountFieldRule(*harness, QStringLiteral("swapAmountField"));
}

// A toast stands clear of the page's title and of its cards' titles.
TEST_F(SwapDesktopTest, ToastsLeaveTheTitlesInSight)
{
    addWallet(true);
    ASSERT_TRUE(harness->mountRoute(QStringLiteral("/swapDesktop?initialAsset=Bitcoin"), 1280, 800));
    ASSERT_TRUE(harness->settleFor(QStringLiteral("swapAmountField")));
    expectToastsClearOf(*harness, {QStringLiteral("swapTitle"), QStringLiteral("swapFromLabel"), QStringLiteral("swapToLabel")});
    harness->shots("PELKO_SWAP_SHOTS", QStringLiteral("swap-desktop-toasts"));
}

// With an amount typed and quoted, the held payments' toasts leave the output and the swap button
// in sight: they stood over the output panel.
TEST_F(SwapDesktopTest, ToastsLeaveTheOutputAndTheSwapButtonInSight)
{
    addWallet(true);
    ASSERT_NO_FATAL_FAILURE(mountQuoted());
    expectHeldPaymentToastsClearOf(*harness, {QStringLiteral("swapToPanel"), QStringLiteral("swapButton")});
    harness->shots("PELKO_SWAP_SHOTS", QStringLiteral("swap-desktop-held-toasts"));
}

// A refusal that says "Try another amount" keeps off the amount, its fiat line and the shares.
TEST_F(SwapDesktopTest, ANoticeToTryAnotherAmountKeepsOffTheAmountItsFiatLineAndTheShares)
{
    addWallet(true);
    ASSERT_NO_FATAL_FAILURE(mountQuoted());
    expectNoticeClearOfAmountControls(*harness);
    harness->shots("PELKO_SWAP_SHOTS", QStringLiteral("swap-desktop-refusal-toast"));
}

TEST_F(SwapDesktopTest, ALongAmountShowsItsBeginning)
{
    addWallet(true);
    ASSERT_TRUE(harness->mountRoute(QStringLiteral("/swapDesktop?initialAsset=Bitcoin"), 1280, 800));
    ASSERT_TRUE(harness->settleFor(QStringLiteral("swapAmountField")));
    // The field spans its panel: an amount of more digits.
    expectLongAmountShowsItsBeginning(*harness, QStringLiteral("swapAmountField"), QStringLiteral("123456789012.123456789012345678"));
}

// The output's balance beside the amount never reads above what is held: cut toward zero, as
// the input's.
TEST_F(SwapDesktopTest, TheOutputsBalanceIsCutTowardZero)
{
    getSupportedChainfromId(Chains::Rune, coins)->setConversion(1e8);
    auto wallet = addWallet(true);
    getAccountFromCurrentWallet(Chains::Rune, wallet)->setExactBalance(QStringLiteral("12345678901"), 123.45678901);
    ASSERT_TRUE(harness->mountRoute(QStringLiteral("/swapDesktop?initialAsset=Bitcoin"), 1280, 800));
    ASSERT_TRUE(harness->settleFor(QStringLiteral("swapAmountField")));
    EXPECT_EQ(harness->text(QStringLiteral("swapToLabel")), QStringLiteral("To RUNE"));
    EXPECT_EQ(harness->text(QStringLiteral("swapToBalance")), QStringLiteral("Balance: 123.45678 RUNE"));
}

TEST_F(SwapDesktopTest, DesktopJourneyFromQuoteToSwap)
{
    addWallet(true);
    ASSERT_TRUE(harness->mountRoute(QStringLiteral("/swapDesktop?initialAsset=Bitcoin"), 1280, 800));
    ASSERT_TRUE(harness->settleFor(QStringLiteral("swapAmountField")));
    EXPECT_EQ(harness->text(QStringLiteral("swapFromLabel")), QStringLiteral("From BTC"));
    EXPECT_EQ(harness->text(QStringLiteral("swapToLabel")), QStringLiteral("To RUNE"));
    EXPECT_EQ(harness->text(QStringLiteral("swapFromBalance")), QStringLiteral("Balance: 0.5 BTC"));
    EXPECT_EQ(harness->text(QStringLiteral("swapButton")), QStringLiteral("Swap"));
    EXPECT_EQ(harness->text(QStringLiteral("swapRate")), QString()) << "no quote, no figure";
    // The field being typed in keeps its place when the first quote brings the provider tabs.
    EXPECT_FALSE(harness->find(QStringLiteral("swapTabs")));
    const auto fieldTop = [&] { return harness->find(QStringLiteral("swapAmountField"))->mapToScene({0, 0}); };
    const QPointF typedAt = fieldTop();

    ASSERT_TRUE(harness->type(QStringLiteral("swapAmountField"), QStringLiteral("0.25")));
    harness->advance(1000);
    EXPECT_TRUE(quoteCalls.isEmpty());
    harness->advance(500);
    ASSERT_TRUE(harness->settleUntil([&] { return harness->text(QStringLiteral("swapAmountOut")) == QStringLiteral("10.2"); }));
    ASSERT_EQ(quoteCalls.size(), 1);
    EXPECT_EQ(quoteCalls[0].from, Chains::Bitcoin);
    EXPECT_EQ(quoteCalls[0].amount, QStringLiteral("0.25"));
    EXPECT_EQ(harness->text(QStringLiteral("swapBadgeText")), QStringLiteral("+ 2 %"));
    EXPECT_TRUE(harness->find(QStringLiteral("swapTabMaya")));
    EXPECT_TRUE(harness->find(QStringLiteral("swapTabThor")));
    EXPECT_EQ(fieldTop().y(), typedAt.y()) << "the tabs' room was kept: nothing moves down";
    EXPECT_EQ(harness->text(QStringLiteral("swapRate")), QStringLiteral("BTC~40.8 RUNE")) << "the quote's: 10.2 RUNE for 0.25 BTC";
    EXPECT_EQ(harness->text(QStringLiteral("swapInputFiat")), QStringLiteral("$16,062.5"));
    EXPECT_TRUE(harness->find(QStringLiteral("swapFees")));
    EXPECT_TRUE(harness->find(QStringLiteral("swapAddressRow")));
    // A quote that priced the sale's network fee shows it among the fees, rounded up.
    getSupportedChainfromId(Chains::Bitcoin, state->supportedChains())->setConversion(1e8);
    auto *page = harness->find(QStringLiteral("swapDesktopPage"));
    ASSERT_TRUE(page);
    auto *shown = qobject_cast<SwapDesktopModel *>(page->property("swap").value<QObject *>());
    ASSERT_TRUE(shown && shown->selectedQuote());
    shown->selectedQuote()->setExactNetworkFee(QStringLiteral("15021"));
    shown->refresh();
    EXPECT_EQ(shown->networkFeeText(), QStringLiteral("0.000151 BTC"));
    harness->shots("PELKO_SWAP_SHOTS", QStringLiteral("swap-desktop-quoted"));

    ASSERT_TRUE(harness->click(QStringLiteral("swapTabThor")));
    ASSERT_TRUE(harness->settleUntil([&] { return harness->text(QStringLiteral("swapAmountOut")) == QStringLiteral("10.0"); }));
    EXPECT_EQ(harness->text(QStringLiteral("swapRate")), QStringLiteral("BTC~40.0 RUNE"));

    ASSERT_TRUE(harness->press(QStringLiteral("swapViewDetails")));
    ASSERT_TRUE(harness->settleUntil([&] { return !details.isEmpty(); }));
    EXPECT_EQ(details, QStringList{kMemo + QStringLiteral(" 10 Thor")});

    typedPasswords = {kPassword};
    ASSERT_TRUE(harness->press(QStringLiteral("swapButton")));
    ASSERT_TRUE(harness->settleUntil([&] { return !homes.isEmpty(); }));
    ASSERT_EQ(swapCalls.size(), 1);
    EXPECT_EQ(swapCalls[0].account, QStringLiteral("bc1ownbtc"));
    EXPECT_EQ(swapCalls[0].provider, SwapProviders::Thor);
    EXPECT_EQ(swapCalls[0].amountOut, 10.0);
    EXPECT_EQ(swapCalls[0].amount, QStringLiteral("0.25"));
    EXPECT_EQ(passwordDialogs, 1);
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("Swap successful!: Swapped BTC to RUNE")});
    EXPECT_EQ(homes, QList<bool>{true});
}

TEST_F(SwapDesktopTest, ALeftPageStopsItsCountdownAndAsksNothingMore)
{
    addWallet(true);
    mountQuoted();
    auto *page = harness->find(QStringLiteral("swapDesktopPage"));
    ASSERT_TRUE(page);
    QPointer<SwapDesktopModel> shown = qobject_cast<SwapDesktopModel *>(page->property("swap").value<QObject *>());
    ASSERT_TRUE(shown);
    ASSERT_TRUE(harness->settleUntil([&] { return shown->timerController()->running(); }));
    const qsizetype asked = quoteCalls.size();

    // The side menu opens another page over it; the amount typed last is still waiting.
    shown->amountTyped(QStringLiteral("0.3"));
    CVRouter::instance()->pushNamed(QStringLiteral("Network"));
    ASSERT_TRUE(harness->settleUntil([&] { return !shown->pageVisible(); }));
    EXPECT_FALSE(shown->timerController()->running());
    for (int second = 0; second < 60; ++second)
        harness->advance(1000);
    EXPECT_EQ(quoteCalls.size(), asked) << "a page out of sight asks for nothing";

    CVRouter::instance()->pop();
    ASSERT_TRUE(harness->settleUntil([&] { return quoteCalls.size() == asked + 1 && !shown->loadingQuote(); }));
    EXPECT_EQ(quoteCalls.last().amount, QStringLiteral("0.3"));
    EXPECT_TRUE(shown->timerController()->running());

    // Another swap page over it goes home: the page beneath leaves with it and asks nothing on the way.
    CVRouter::instance()->pushNamed(QStringLiteral("SwapDesktop"));
    ASSERT_TRUE(harness->settleUntil([&] { return !shown->pageVisible(); }));
    const qsizetype before = quoteCalls.size();
    CVRouter::instance()->goNamed(QStringLiteral("Network"));
    harness->advance(CVRouter::kLeaveMs + 100);
    EXPECT_EQ(quoteCalls.size(), before) << "a page left in the stack asked for a quote";
}

TEST_F(SwapDesktopTest, ASwapRefusedAfterThePasswordKeepsItsReasonAndSwapDisabledUntilTheNextQuote)
{
    addWallet(true);
    mountQuoted();
    typedPasswords = {kPassword};
    swapErrors = {QStringLiteral("The network fee is now above the one shown with the quote")};
    ASSERT_TRUE(harness->press(QStringLiteral("swapButton")));
    ASSERT_TRUE(harness->settleUntil([&] { return swapCalls.size() == 1; }));
    for (int second = 0; second < 40; ++second)
        harness->advance(1000);
    ASSERT_TRUE(harness->settleUntil([&] { return toasts().isEmpty(); }));
    EXPECT_EQ(harness->text(QStringLiteral("swapQuoteProblem")),
              QStringLiteral("The network fee is now above the one shown with the quote"));
    EXPECT_EQ(harness->text(QStringLiteral("swapAmountOut")), QStringLiteral("0"));
    EXPECT_FALSE(harness->actionEnabled(QStringLiteral("swapButton")));
    EXPECT_EQ(quoteCalls.size(), 1);
    harness->shots("PELKO_SWAP_SHOTS", QStringLiteral("swap-desktop-refused"));

    ASSERT_TRUE(harness->type(QStringLiteral("swapAmountField"), QStringLiteral("0.2")));
    harness->advance(1500);
    ASSERT_TRUE(harness->settleUntil([&] { return harness->text(QStringLiteral("swapAmountOut")) == QStringLiteral("10.2"); }));
    EXPECT_FALSE(harness->find(QStringLiteral("swapQuoteProblem")) && harness->find(QStringLiteral("swapQuoteProblem"))->isVisible());
    EXPECT_TRUE(harness->actionEnabled(QStringLiteral("swapButton")));
}

TEST_F(SwapDesktopTest, TheReasonOfAFailedQuoteStandsUnderTheOutputInsideItsPanel)
{
    addWallet(true);
    answers = {failedQuote(SwapProviders::Maya, QStringLiteral("Swap amount is below the minimum the pool accepts for "
                                                               "this asset; try a larger amount")),
               failedQuote(SwapProviders::Thor, QStringLiteral("Connection error"))};
    for (const QSize size : {QSize(1280, 800), QSize(700, 800)}) {
        if (size.width() != 1280)
            harness = std::make_unique<UiHarness>();
        ASSERT_TRUE(harness->mountRoute(QStringLiteral("/swapDesktop?initialAsset=Bitcoin"), size.width(), size.height()));
        ASSERT_TRUE(harness->settleFor(QStringLiteral("swapAmountField")));
        ASSERT_TRUE(harness->type(QStringLiteral("swapAmountField"), QStringLiteral("0.0001")));
        harness->advance(1500);
        ASSERT_TRUE(harness->settleFor(QStringLiteral("swapQuoteProblem")));
        harness->advance(5000); // the toast goes, the reason stays
        auto *reason = harness->find(QStringLiteral("swapQuoteProblem"));
        auto *fiat = harness->find(QStringLiteral("swapOutputFiat"));
        auto *to = harness->find(QStringLiteral("swapToPanel"));
        auto *from = harness->find(QStringLiteral("swapFromPanel"));
        ASSERT_TRUE(reason && fiat && to && from);
        EXPECT_TRUE(harness->text(QStringLiteral("swapQuoteProblem")).startsWith(QStringLiteral("Swap amount is below")));
        EXPECT_EQ(harness->text(QStringLiteral("swapRate")), QString()) << "a refusal names no rate";
        EXPECT_GE(reason->mapToScene({0, 0}).y(), fiat->mapToScene({0, fiat->height()}).y());
        EXPECT_LE(reason->mapToScene({0, reason->height()}).y(), to->mapToScene({0, to->height()}).y());
        EXPECT_LE(reason->mapToScene({reason->width(), 0}).x(), to->mapToScene({to->width(), 0}).x());
        if (size.width() == 1280)
            EXPECT_EQ(from->height(), to->height()) << "side by side the panels stand equally tall";
        harness->shots("PELKO_SWAP_SHOTS", QStringLiteral("swap-desktop-problem"));
    }
}

} // namespace
