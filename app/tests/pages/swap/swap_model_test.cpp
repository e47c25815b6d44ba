// The shared swap logic over a real application state: fixture coins and a wallet, recording fakes
// for the quotes, the swap, balances, the password check, the prompts and the way home.

#include "exact_shares.h"
#include "swap_fakes.h"

#include "corvane/custom_functions/amount_text.h"
#include "corvane/custom_functions/lookups.h"
#include "custom_code/actions/chain_gateway.h"
#include "custom_code/actions/send_transaction.h"
#include "pages/send/send_results.h"
#include "pages/send/send_services.h"
#include "pages/swap/swap_model.h"
#include "payments/held_store.h"
#include "payments/held_words.h"
#include "platform/deployment.h"

#include <QScopeGuard>

namespace {

using namespace swaptest;

const QString kOwnRune = QStringLiteral("thor1ownrune");
const QString kOwnCacao = QStringLiteral("maya1owncacao");

SwapQuoteStructPtr quote(SwapProviders provider, std::optional<double> out, bool withAsset = true)
{
    return swapQuote(provider, out, QStringLiteral("=:THOR.RUNE:dest"), std::nullopt, withAsset);
}

class SwapModelTest : public SwapFakesTest
{
protected:
    void SetUp() override
    {
        harness = std::make_unique<UiHarness>();
        initState();
        installFakes(Prompts::Fake);
        SwapServices::current().validateAddress = [](QString address, ChainDataStructPtr chain) -> QCoro::Task<bool> {
            // "shared1" addresses belong to both chains.
            co_return address.startsWith(QStringLiteral("shared1"))
                || address.startsWith(chain->id() == Chains::Rune ? QStringLiteral("thor1") : QStringLiteral("maya1"));
        };

        answers = {quote(SwapProviders::Maya, 10.2), quote(SwapProviders::Thor, 10.0),
                   failedQuote(SwapProviders::Uniswap, QStringLiteral("Connection error"))};
        model = new SwapModel;
        model->init(nullptr);
    }

    void TearDown() override
    {
        if (model)
            model->disposeModel();
        delete model.data();
        removeFakes();
        harness.reset();
        QCoro::waitFor(state->flushWrites());
    }

    // One wallet holding every fixture coin: 2 CACAO, the rest at 0.
    WalletStructPtr addWallet(bool unlocked)
    {
        return addFundedWallet(unlocked, [](const WalletStructPtr &wallet) {
            getAccountFromCurrentWallet(Chains::Cacao, wallet)->setAddress(kOwnCacao).setBalance(2);
            getAccountFromCurrentWallet(Chains::Rune, wallet)->setAddress(kOwnRune);
        });
    }

    // Opens the page's model and quotes `amount`.
    void openAndQuote(const QString &amount)
    {
        QCoro::waitFor(model->start({}));
        model->setAmountText(amount);
        QCoro::waitFor(model->updateQuote());
    }

    void advance(int ms) { harness->advance(ms); }

    // The swap toast at `row`: its copy button copies the fake swap's hash, its link opens the tracker.
    void expectTheToastCopiesTheHashAndOpensItsLink(int row)
    {
        const AlertToast *t = ToastOverlayModel::instance()->alertAt(row);
        ASSERT_TRUE(t);
        QCoro::waitFor(t->copyAction());
        QCoro::waitFor(t->viewDetailsAction());
        EXPECT_EQ(clipboard.content, std::optional<QString>(QStringLiteral("0xswap")));
        EXPECT_EQ(opened, QStringList{QStringLiteral("https://track.example/0xswap")});
    }

    std::unique_ptr<UiHarness> harness;
    QPointer<SwapModel> model;
};

TEST_F(SwapModelTest, DefaultAssetsFollowRouteThenWalletSettingThenCacaoAndRune)
{
    struct Case
    {
        bool wallet;
        std::optional<Chains> setting, routeFrom, routeTo;
        Chains from, to;
    };
    const QList<Case> cases{
        {false, Chains::Rune, std::nullopt, std::nullopt, Chains::Cacao, Chains::Rune},
        {true, Chains::Rune, std::nullopt, std::nullopt, Chains::Rune, Chains::Cacao},
        {true, std::nullopt, std::nullopt, std::nullopt, Chains::Cacao, Chains::Rune},
        {true, Chains::Bitcoin, Chains::Rune, std::nullopt, Chains::Rune, Chains::Cacao},
        {false, std::nullopt, Chains::Bitcoin, Chains::Ethereum, Chains::Bitcoin, Chains::Ethereum},
    };
    for (const auto &c : cases) {
        state->setWallets({});
        state->setCurrentWallet(nullptr);
        if (c.wallet) {
            auto w = addWallet(false);
            auto settings = std::make_shared<ConfigDataStruct>();
            if (c.setting)
                settings->setDefaultOutputCrypto(*c.setting);
            w->setSettings(settings);
        }
        const auto from = SwapModel::defaultInput(*state, c.routeFrom);
        const auto to = SwapModel::defaultOutput(*state, from, c.routeTo);
        ASSERT_TRUE(from && to);
        EXPECT_EQ(from->id(), c.from);
        EXPECT_EQ(to->id(), c.to);
    }
    // An asset that is not offered stays unset.
    QList<ChainDataStructPtr> withoutBitcoin = coins;
    withoutBitcoin.removeIf([](const ChainDataStructPtr &c) { return c->id() == Chains::Bitcoin; });
    state->setSupportedChains(withoutBitcoin);
    EXPECT_EQ(SwapModel::defaultInput(*state, Chains::Bitcoin), nullptr);

    // Defaults the backend does not offer give way to the first offered chains: a deployment
    // without THORChain and Maya once opened the swap page without assets, and so blank.
    QList<ChainDataStructPtr> withoutPools = coins;
    withoutPools.removeIf([](const ChainDataStructPtr &c) { return c->id() == Chains::Rune || c->id() == Chains::Cacao; });
    state->setSupportedChains(withoutPools);
    const auto from = SwapModel::defaultInput(*state, std::nullopt);
    EXPECT_EQ(from, withoutPools.value(0));
    EXPECT_EQ(SwapModel::defaultOutput(*state, from, std::nullopt), withoutPools.value(1));
    EXPECT_EQ(SwapModel::defaultOutput(*state, withoutPools.value(1), std::nullopt), withoutPools.value(0));
}

TEST_F(SwapModelTest, BestQuoteIsTheHighestOutputAndTheLaterOfEqualOnes)
{
    const auto maya = quote(SwapProviders::Maya, 10.2);
    const auto thor = quote(SwapProviders::Thor, 10.0);
    const auto uni = quote(SwapProviders::Uniswap, std::nullopt, false);
    EXPECT_EQ(SwapModel::bestQuote({maya, thor, uni}), maya);
    const auto thorSame = quote(SwapProviders::Thor, 10.2);
    EXPECT_EQ(SwapModel::bestQuote({maya, thorSame}), thorSame);
    EXPECT_EQ(SwapModel::bestQuote({failedQuote(SwapProviders::Maya, QStringLiteral("x"))}), nullptr);

    // Maya 10.2 against THORChain 10.0: the badge stands over Maya with + 2.0 %.
    const auto badge = SwapModel::badgeFor({maya, thor});
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->provider, SwapProviders::Maya);
    EXPECT_DOUBLE_EQ(badge->percent, 2.0);
    EXPECT_FALSE(SwapModel::badgeFor({maya, thorSame}));
    EXPECT_FALSE(SwapModel::badgeFor({maya, uni}));
}

TEST_F(SwapModelTest, QuotesSelectTheBestAndOfferTheMayaAndThorTabs)
{
    addWallet(true);
    openAndQuote(QStringLiteral("1.5"));
    EXPECT_EQ(statusChecks, 1);
    ASSERT_EQ(quoteCalls.size(), 1);
    EXPECT_EQ(quoteCalls[0].from, Chains::Cacao);
    EXPECT_EQ(quoteCalls[0].to, Chains::Rune);
    EXPECT_EQ(quoteCalls[0].amount, QStringLiteral("1.5"));
    EXPECT_EQ(quoteCalls[0].destination, kOwnRune);
    EXPECT_EQ(quoteCalls[0].phrase, std::nullopt);
    EXPECT_FALSE(model->loadingQuote());
    ASSERT_EQ(model->quotes().size(), 2); // the failing Uniswap quote is left out
    ASSERT_TRUE(model->selectedQuote());
    EXPECT_EQ(model->selectedQuote()->amountOut(), 10.2);
    EXPECT_TRUE(model->hasTab(SwapProviders::Maya));
    EXPECT_TRUE(model->hasTab(SwapProviders::Thor));
    EXPECT_FALSE(model->hasTab(SwapProviders::Uniswap));
    EXPECT_EQ(model->badge()->provider, SwapProviders::Maya);

    model->selectProvider(SwapProviders::Thor);
    EXPECT_EQ(model->selectedQuote()->swapProvider(), SwapProviders::Thor);
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(SwapModelTest, FailedQuotesShowTheFirstErrorAndAnEmptyListEndsQuietly)
{
    addWallet(true);
    answers = {failedQuote(SwapProviders::Maya, QStringLiteral("Connection timeout")),
               failedQuote(SwapProviders::Thor, QStringLiteral("Connection error"))};
    openAndQuote(QStringLiteral("1"));
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("The swap has an error: Connection timeout")});
    EXPECT_TRUE(model->quotes().isEmpty());
    EXPECT_FALSE(model->selectedQuote());
    EXPECT_FALSE(model->loadingQuote());

    ToastOverlayModel::instance()->clear();
    answers = {failedQuote(SwapProviders::Maya, QString())};
    QCoro::waitFor(model->updateQuote());
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("The swap has an error: Error")});

    // A failure before any request (no account on the output chain) is caught and shown.
    ToastOverlayModel::instance()->clear();
    quoteFailure = QStringLiteral("No account for RUNE");
    pending.clear();
    QCoro::waitFor(model->updateQuote());
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("The swap has an error: No account for RUNE")});
    EXPECT_FALSE(model->loadingQuote());

    // No shared provider: loading ends, nothing selected, no message.
    ToastOverlayModel::instance()->clear();
    quoteFailure.clear();
    answers.clear();
    QCoro::waitFor(model->updateQuote());
    EXPECT_TRUE(toasts().isEmpty());
    EXPECT_FALSE(model->loadingQuote());
    EXPECT_FALSE(model->selectedQuote());
}

TEST_F(SwapModelTest, AffiliateFlagFromFiftyUsdcAndFalseWithoutAUsdcRecord)
{
    const auto cacao = *getSupportedChainfromId(Chains::Cacao, coins); // 0.61 each
    EXPECT_TRUE(SwapModel::affiliateFor(cacao, 82, coins));             // 50.02
    EXPECT_FALSE(SwapModel::affiliateFor(cacao, 81, coins));            // 49.41
    QList<ChainDataStructPtr> noUsdc = coins;
    noUsdc.removeIf([](const ChainDataStructPtr &c) { return c->id() == Chains::USDC; });
    EXPECT_FALSE(SwapModel::affiliateFor(cacao, 1e6, noUsdc));
    // A worth that is not known is not 50 USDC: no prices loaded (both 0), or one of them missing.
    auto unpriced = cacao;
    unpriced.setFiatRate(0.0);
    QList<ChainDataStructPtr> noPrices;
    for (const auto &c : coins)
        noPrices << std::make_shared<ChainDataStruct>(ChainDataStruct(*c).setFiatRate(0.0));
    EXPECT_FALSE(SwapModel::affiliateFor(unpriced, 1, noPrices));
    EXPECT_FALSE(SwapModel::affiliateFor(unpriced, 1e6, coins));
    EXPECT_FALSE(SwapModel::affiliateFor(cacao, 1e6, noPrices));

    // Without a USDC record the quote is still asked, without the affiliate fee.
    state->setSupportedChains(noUsdc);
    openAndQuote(QStringLiteral("1000"));
    ASSERT_EQ(quoteCalls.size(), 1);
    EXPECT_FALSE(quoteCalls[0].affiliate);
    EXPECT_TRUE(model->selectedQuote());
}

TEST_F(SwapModelTest, FiguresOfTheShownQuote)
{
    auto wallet = addWallet(true);
    auto settings = std::make_shared<ConfigDataStruct>();
    settings->setDefaultFiat(Fiats::EUR);
    wallet->setSettings(settings);
    auto maya = quote(SwapProviders::Maya, 10.2);
    auto fees = std::make_shared<SwapFeesStruct>();
    fees->setSlippageBps(QStringLiteral("150"));
    maya->setFees(fees);
    answers = {maya};
    openAndQuote(QStringLiteral("2"));
    const auto f = model->figures();
    EXPECT_DOUBLE_EQ(f.amountOut, 10.2);
    EXPECT_DOUBLE_EQ(f.outputFiat, 10.2 * 4.8);
    EXPECT_DOUBLE_EQ(f.inputFiat, 2 * 0.61);
    EXPECT_DOUBLE_EQ(f.rate, 5.1); // the quote's: 10.2 for 2, not the prices' 0.61 / 4.8
    EXPECT_DOUBLE_EQ(f.slippage, 0.03);
    EXPECT_EQ(f.fiatSymbol, QStringLiteral("€"));
    EXPECT_TRUE(f.showFees);
    EXPECT_TRUE(f.networkFee.isEmpty()) << "a quote that priced no network fee shows none";

    // A pool quote that priced the sale's network fee shows it, rounded up.
    getSupportedChainfromId(Chains::Cacao, state->supportedChains())->setConversion(1e10);
    auto priced = std::make_shared<SwapQuoteStruct>(*maya);
    priced->setExactNetworkFee(QStringLiteral("1234567890"));
    answers = {priced};
    QCoro::waitFor(model->updateQuote());
    const auto withFee = model->figures();
    EXPECT_EQ(withFee.networkFee, QStringLiteral("0.124 CACAO"));

    // A Uniswap quote names no asset: no fees panel.
    answers = {quote(SwapProviders::Uniswap, 10.3, false)};
    QCoro::waitFor(model->updateQuote());
    EXPECT_FALSE(model->figures().showFees);
    // Nor without a valid amount.
    model->setAmountText(QStringLiteral("."));
    EXPECT_FALSE(model->figures().showFees);
}

TEST_F(SwapModelTest, PickersOfferSharedProvidersAndANewOutputDropsTheAddress)
{
    auto provider = [](SwapProviders p, bool available) {
        auto d = std::make_shared<SwapProviderDataStruct>();
        d->setSwapProvider(p).setIsAvailable(available);
        return d;
    };
    auto chainOf = [&](Chains id) { return getSupportedChainfromId(id, coins); };
    chainOf(Chains::Cacao)->setSwapProviders(QList<SwapProviderDataStructPtr>{provider(SwapProviders::Maya, true)});
    chainOf(Chains::Rune)->setSwapProviders(
        QList<SwapProviderDataStructPtr>{provider(SwapProviders::Maya, true), provider(SwapProviders::Thor, true)});
    chainOf(Chains::Bitcoin)->setSwapProviders(QList<SwapProviderDataStructPtr>{provider(SwapProviders::Thor, true)});
    chainOf(Chains::Ethereum)->setSwapProviders(QList<SwapProviderDataStructPtr>{provider(SwapProviders::Uniswap, false)});
    addWallet(true);
    openAndQuote(QStringLiteral("1"));
    QStringList names;
    for (const auto &c : model->inputChoices())
        names << c->abbreviation();
    EXPECT_EQ(names, (QStringList{QStringLiteral("BTC"), QStringLiteral("CACAO"), QStringLiteral("RUNE")}));
    names.clear();
    for (const auto &c : model->outputChoices())
        names << c->abbreviation();
    EXPECT_EQ(names, QStringList{QStringLiteral("RUNE")});

    QCoro::waitFor(model->setOtherAddress(QStringLiteral("thor1friend")));
    balanceRefreshes.clear();
    QCoro::waitFor(model->chooseOutput(chainOf(Chains::Bitcoin)));
    EXPECT_EQ(model->toChain()->id(), Chains::Bitcoin);
    EXPECT_EQ(model->toAccount()->address(), QStringLiteral("addr-Bitcoin"));
    EXPECT_EQ(model->otherAddress(), std::nullopt);
    EXPECT_EQ(quoteCalls.last().destination, QStringLiteral("addr-Bitcoin"));
    // Closed without a choice: the balance and the quote are asked again anyway.
    const int asked = quoteCalls.size();
    QCoro::waitFor(model->chooseOutput(nullptr));
    EXPECT_EQ(balanceRefreshes, (QList<Chains>{Chains::Bitcoin, Chains::Bitcoin}));
    EXPECT_EQ(quoteCalls.size(), asked + 1);

    QCoro::waitFor(model->chooseInput(chainOf(Chains::Rune)));
    EXPECT_EQ(model->fromAccount()->address(), kOwnRune);
    EXPECT_EQ(quoteCalls.last().from, Chains::Rune);
    EXPECT_EQ(quoteCalls.last().to, Chains::Bitcoin);
}

TEST_F(SwapModelTest, InvalidAmountsAskForNothing)
{
    QCoro::waitFor(model->start({}));
    for (const QString &text : {QString(), QStringLiteral("."), QStringLiteral("1.2.3")}) {
        model->setAmountText(text);
        QCoro::waitFor(model->updateQuote());
    }
    EXPECT_TRUE(quoteCalls.isEmpty());
    model->setAmountText(QStringLiteral("5."));
    QCoro::waitFor(model->updateQuote());
    ASSERT_EQ(quoteCalls.size(), 1);
    EXPECT_EQ(quoteCalls[0].amount, QStringLiteral("5."));
}

TEST_F(SwapModelTest, ASlowOldQuoteArrivingAfterANewOneIsDropped)
{
    addWallet(true);
    QCoro::waitFor(model->start({}));
    corvane::async::AsyncResult<QList<SwapQuoteStructPtr>> slow, fast;
    pending = {slow, fast};
    model->setAmountText(QStringLiteral("1"));
    auto first = model->updateQuote();
    model->setAmountText(QStringLiteral("2"));
    auto second = model->updateQuote();
    fast.setValue({quote(SwapProviders::Thor, 20.0)});
    QCoro::waitFor(std::move(second));
    slow.setValue({quote(SwapProviders::Maya, 10.0)});
    EXPECT_FALSE(QCoro::waitFor(std::move(first)));
    ASSERT_TRUE(model->selectedQuote());
    EXPECT_EQ(model->selectedQuote()->amountOut(), 20.0);
    EXPECT_EQ(model->selectedQuote()->swapProvider(), SwapProviders::Thor);
    EXPECT_FALSE(model->loadingQuote());
}

TEST_F(SwapModelTest, TypingWaitsHalfASecondAndTheCountdownRequotesEveryThirtySeconds)
{
    addWallet(true);
    QCoro::waitFor(model->start({}));
    // The count-down's view in the fees panel, which hears its end.
    model->timerController()->attachView(SwapModel::kCountdownMs);
    model->setAmountText(QStringLiteral("1"));
    model->amountEdited();
    advance(300);
    model->amountEdited();
    advance(499);
    EXPECT_TRUE(quoteCalls.isEmpty());
    advance(1);
    ASSERT_TRUE(harness->waitUntil([&] { return quoteCalls.size() == 1 && model->selectedQuote(); }));
    // The count-down starts 500 ms after the answer.
    EXPECT_FALSE(model->timerController()->running());
    advance(500);
    ASSERT_TRUE(harness->waitUntil([&] { return model->timerController()->running(); }));
    advance(29000);
    EXPECT_EQ(quoteCalls.size(), 1);
    advance(1000);
    ASSERT_TRUE(harness->waitUntil([&] { return quoteCalls.size() == 2; }));
    EXPECT_TRUE(harness->waitUntil([&] { return model->timerController()->running(); }));
}

TEST_F(SwapModelTest, UnlockedSwapAsksThePasswordOnceAndGoesHome)
{
    addWallet(true);
    openAndQuote(QStringLiteral("1.5"));
    typedPasswords = {QStringLiteral("wrong"), kPassword};
    QCoro::waitFor(model->runSwap());
    EXPECT_EQ(passwordDialogs, 1);
    EXPECT_EQ(passwordsChecked, (QStringList{QStringLiteral("wrong"), kPassword}));
    // The wrong password is gone before its alert shows, and nothing is left afterwards.
    EXPECT_EQ(wrongPasswordAlerts, QStringList{QString()});
    EXPECT_TRUE(state->tempPassword().isEmpty());
    ASSERT_EQ(swapCalls.size(), 1);
    EXPECT_EQ(swapCalls[0].account, kOwnCacao);
    EXPECT_EQ(swapCalls[0].target, Chains::Rune);
    EXPECT_EQ(swapCalls[0].amountOut, 10.2);
    EXPECT_EQ(swapCalls[0].amount, QStringLiteral("1.5"));
    EXPECT_EQ(swapCalls[0].phrase, kPhrase);
    EXPECT_EQ(swapCalls[0].provider, SwapProviders::Maya);
    EXPECT_EQ(swapCalls[0].destination, kOwnRune);
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("Swap successful!: Swapped CACAO to RUNE")});
    EXPECT_EQ(homes, QList<bool>{false});
    EXPECT_FALSE(model->swapping());
    // Both balances are read again after the swap (the first read is the page's start).
    EXPECT_TRUE(harness->waitUntil([&] { return balanceRefreshes.size() == 3; }));
    EXPECT_EQ(balanceRefreshes, (QList<Chains>{Chains::Cacao, Chains::Cacao, Chains::Rune}));

    // The toast's copy and link reach the clipboard and the opener.
    expectTheToastCopiesTheHashAndOpensItsLink(0);
}

TEST_F(SwapModelTest, AClosedPasswordDialogEndsTheActionAndLeavesNoPassword)
{
    addWallet(true);
    openAndQuote(QStringLiteral("1"));
    typedPasswords = {QStringLiteral("wrong")};
    QCoro::waitFor(model->runSwap());
    EXPECT_TRUE(swapCalls.isEmpty());
    EXPECT_TRUE(state->tempPassword().isEmpty());
    EXPECT_EQ(model->passwordVerified(), false);
    EXPECT_TRUE(model->mnemonic().isEmpty());
    EXPECT_FALSE(model->swapping());
}

TEST_F(SwapModelTest, AFailedSwapFetchesANewQuoteBeforeTheNextAttempt)
{
    addWallet(true);
    openAndQuote(QStringLiteral("1"));
    typedPasswords = {kPassword};
    swapErrors = {QStringLiteral("Insufficient funds for gas")};
    QCoro::waitFor(model->runSwap());
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("Failure!: Insufficient funds for gas")});
    EXPECT_TRUE(homes.isEmpty());
    EXPECT_FALSE(model->timerController()->running());
    ASSERT_EQ(quoteCalls.size(), 1);
    // As a refused quote: the reason stays and the refused quote is no longer offered.
    EXPECT_EQ(model->quoteProblem(), QStringLiteral("Insufficient funds for gas"));
    EXPECT_FALSE(model->selectedQuote());

    answers = {quote(SwapProviders::Maya, 9.9)};
    QCoro::waitFor(model->runSwap());
    // The phrase is held: no second password; a new quote is fetched and shown, not yet swapped.
    EXPECT_EQ(passwordDialogs, 1);
    EXPECT_EQ(quoteCalls.size(), 2);
    EXPECT_EQ(swapCalls.size(), 1);
    ASSERT_TRUE(model->selectedQuote());
    EXPECT_EQ(model->selectedQuote()->amountOut(), 9.9);
    QCoro::waitFor(model->runSwap());
    ASSERT_EQ(swapCalls.size(), 2);
    EXPECT_EQ(swapCalls[1].amountOut, 9.9);
    EXPECT_EQ(quoteCalls.size(), 2);
    EXPECT_EQ(homes, QList<bool>{false});
}

// The swap's own answer is a hold (an earlier payment became pending meanwhile, or the sale could not
// be built to take a held payment's place): it reads as the swap's hold, never "Failure!".
TEST_F(SwapModelTest, ASwapHeldByAnEarlierPaymentReadsAsAHold)
{
    addWallet(true);
    openAndQuote(QStringLiteral("1"));
    typedPasswords = {kPassword};
    const QString words = QStringLiteral("0.25 CACAO to maya1fi...abc (0xab12\u2026cd34)");
    const QString pending = pelko::services::pendingPaymentText(QStringLiteral("0xab120000cd34"));
    swapErrors = {pending, pelko::services::cannotReplaceText({words})};
    const QStringList expected{
        QStringLiteral("Swap on hold: ") + QString(pending).replace(QStringLiteral("Send again"), QStringLiteral("Swap again")),
        QStringLiteral("Swap on hold: ") + pelko::services::cannotReplaceText({words})};
    QCoro::waitFor(model->runSwap());
    // A refused swap asks for a new quote before the next attempt.
    answers = {quote(SwapProviders::Maya, 9.9)};
    QCoro::waitFor(model->runSwap());
    QCoro::waitFor(model->runSwap());
    EXPECT_EQ(swapCalls.size(), 2);
    EXPECT_EQ(toasts().filter(QStringLiteral("Swap on hold: ")), expected);
    EXPECT_TRUE(toasts().filter(QStringLiteral("Failure!")).isEmpty()) << toasts().join(" | ").toStdString();
}

// Refused after the password by a held payment past its depth whose outcome cannot be proven: the
// swap offers the payment's way forward, in one question in the swap's words, instead of a hold that
// would wait for good.
TEST_F(SwapModelTest, ASwapHeldAfterThePasswordByAPaymentItCannotSettleOffersItsWayForward)
{
    using pelko::services::WayForward;
    addWallet(true);
    openAndQuote(QStringLiteral("1"));
    typedPasswords = {kPassword};
    PendingPayment held;
    held.chain = held.network = Chains::Cacao;
    held.address = kOwnCacao;
    held.hash = QString(60, QLatin1Char('A')) + QStringLiteral("CD34");
    auto &payments = PendingPayments::of(*state);
    payments.remember(held);
    // The swap's own check found it stuck.
    payments.setStuck(Chains::Cacao, kOwnCacao, held.hash, false);
    const auto forget = qScopeGuard([&] { PendingPayments::of(*state).forget(Chains::Cacao, kOwnCacao, {held.hash}); });
    swapErrors = {pelko::services::stuckText(held.hash)};
    auto asked = std::make_shared<QStringList>();
    SendServices::current().confirmHeld = [asked](QString title, QString text, QString confirm,
                                                  QString cancel) -> QCoro::Task<bool> {
        *asked << title + QStringLiteral(": ") + text + QStringLiteral(" [") + confirm + QStringLiteral("|") + cancel
                      + QLatin1Char(']');
        co_return false;
    };
    // Nothing held it before the password: it came to hold the account meanwhile.
    SendServices::current().pendingPaymentRefusal = [](ChainDataStruct, QString,
                                                       std::optional<pelko::services::PlannedPayment>)
        -> QCoro::Task<pelko::services::HeldPaymentsCheck> { co_return pelko::services::HeldPaymentsCheck{}; };
    const auto reset = qScopeGuard([] {
        SendServices::current().confirmHeld = nullptr;
        SendServices::current().pendingPaymentRefusal = nullptr;
    });
    QCoro::waitFor(model->runSwap());
    ASSERT_TRUE(harness->waitUntil([&] { return !asked->isEmpty(); }));
    const WayForward way{WayForward::Kind::letGo, Chains::Cacao, Chains::Cacao, kOwnCacao, held.hash,
                         QStringLiteral("a payment (") + pelko::services::shortHash(held.hash) + QLatin1Char(')')};
    EXPECT_EQ(*asked, QStringList{QStringLiteral("Swap on hold: ") + pelko::services::stuckText(held.hash)
                                  + QLatin1Char(' ') + pelko::services::wayForwardText(way)
                                  + QStringLiteral(" [Let it go|Not now]")});
    EXPECT_EQ(swapCalls.size(), 1);
    EXPECT_TRUE(toasts().filter(QStringLiteral("Swap on hold: ")).isEmpty()) << toasts().join(" | ").toStdString();
}

TEST_F(SwapModelTest, AHeldPhraseServesOnlyItsWalletWhileItStaysUnlocked)
{
    auto first = addWallet(true);
    first->setKeystore(QStringLiteral("keystore-one"));
    openAndQuote(QStringLiteral("1"));
    typedPasswords = {kPassword};
    swapErrors = {QStringLiteral("Insufficient funds for gas")};
    QCoro::waitFor(model->runSwap());
    ASSERT_EQ(model->mnemonic(), kPhrase);

    // Locked since: a sheet closed without unlocking ends the press, the held phrase unused.
    state->setIsUnlocked(false);
    unlockSucceeds = false;
    QCoro::waitFor(model->runSwap());
    EXPECT_EQ(unlockSheets, 1);
    EXPECT_EQ(swapCalls.size(), 1);
    EXPECT_TRUE(model->mnemonic().isEmpty());

    // Held again, then another wallet opened unlocked: its swap asks for its own password.
    state->setIsUnlocked(true);
    typedPasswords = {kPassword};
    swapErrors = {QStringLiteral("Insufficient funds for gas")};
    QCoro::waitFor(model->runSwap());
    ASSERT_EQ(model->mnemonic(), kPhrase);
    auto second = std::make_shared<WalletStruct>(*first);
    second->setKeystore(QStringLiteral("keystore-two"));
    state->setWallets({first, second});
    state->setCurrentWallet(second);
    const int dialogs = passwordDialogs;
    QCoro::waitFor(model->runSwap());
    EXPECT_EQ(passwordDialogs, dialogs + 1);
    EXPECT_EQ(swapCalls.size(), 1) << "the spent quote was renewed and shown, never swapped unseen";
    EXPECT_TRUE(model->mnemonic().isEmpty());

    // Closing the page wipes a phrase still held.
    typedPasswords = {kPassword};
    swapErrors = {QStringLiteral("Insufficient funds for gas")};
    QCoro::waitFor(model->runSwap());
    ASSERT_EQ(model->mnemonic(), kPhrase);
    model->disposeModel();
    EXPECT_TRUE(model->mnemonic().isEmpty());
    EXPECT_TRUE(model->keystoreMnemonic().isEmpty());
}

TEST_F(SwapModelTest, AQuoteRenewedInsideTheSwapIsShownBeforeItIsExecuted)
{
    addWallet(true);
    openAndQuote(QStringLiteral("1"));
    ASSERT_EQ(model->selectedQuote()->amountOut(), 10.2);
    // The password dialog stays open past the quote's thirty seconds.
    typedPasswords = {kPassword};
    whilePasswordOpen = [&] { advance(31000); };
    const int before = quoteCalls.size();
    answers = {quote(SwapProviders::Thor, 9.0)};
    QCoro::waitFor(model->runSwap());
    EXPECT_EQ(quoteCalls.size(), before + 1);
    EXPECT_TRUE(swapCalls.isEmpty()) << "the renewed quote was executed unseen";
    ASSERT_TRUE(model->selectedQuote());
    EXPECT_EQ(model->selectedQuote()->amountOut(), 9.0);
    EXPECT_EQ(toasts().last(), QStringLiteral("Quote renewed: A new quote was fetched. Check it and press Swap again."));
    EXPECT_TRUE(model->timerController()->running());
    EXPECT_FALSE(model->swapping());

    // The next press swaps what is shown, without asking again.
    whilePasswordOpen = nullptr;
    QCoro::waitFor(model->runSwap());
    ASSERT_EQ(swapCalls.size(), 1);
    EXPECT_EQ(swapCalls[0].amountOut, 9.0);
    EXPECT_EQ(quoteCalls.size(), before + 1);
    EXPECT_EQ(passwordDialogs, 1);
}

TEST_F(SwapModelTest, TheEditedReceivingAddressIsCarriedToTheSwap)
{
    addWallet(true);
    openAndQuote(QStringLiteral("1"));
    QCoro::waitFor(model->setOtherAddress(QStringLiteral("thor1friend")));
    ASSERT_EQ(quoteCalls.size(), 2);
    EXPECT_EQ(quoteCalls[1].destination, QStringLiteral("thor1friend"));
    EXPECT_EQ(model->quotedDestination(), QStringLiteral("thor1friend"));
    typedPasswords = {kPassword};
    QCoro::waitFor(model->runSwap());
    EXPECT_EQ(quoteCalls.size(), 2);
    ASSERT_EQ(swapCalls.size(), 1);
    EXPECT_EQ(swapCalls[0].destination, QStringLiteral("thor1friend"));
}

TEST_F(SwapModelTest, ASwapSentButNotYetConfirmedIsNoFailureAndIsNotSwappedTwice)
{
    addWallet(true);
    openAndQuote(QStringLiteral("1.5"));
    typedPasswords = {kPassword};
    swapPending = true;
    balanceGate = std::make_shared<corvane::async::AsyncResult<bool>>();
    auto first = model->runSwap();
    ASSERT_TRUE(harness->waitUntil([&] { return swapCalls.size() == 1 && balanceRefreshes.size() >= 2; }));
    // Named by its short hash, as a pending send is.
    EXPECT_EQ(toasts().last(), QStringLiteral("Swap sent: The swap of CACAO to RUNE was sent and is not confirmed yet "
                                              "(0xswap): it may still confirm. Don't swap these funds again."));
    EXPECT_TRUE(model->amountText().isEmpty());
    EXPECT_FALSE(model->selectedQuote());
    QCoro::waitFor(std::move(first));
    EXPECT_EQ(model->heldReason(), QStringLiteral("Waiting for the balances after the last swap"))
        << "held until the balances are read again";
    const int sentToast = int(toasts().size()) - 1;

    // A second press while the balances are read does nothing; retyping the amount cannot swap either.
    model->setAmountText(QStringLiteral("1.5"));
    QCoro::waitFor(model->runSwap());
    EXPECT_EQ(swapCalls.size(), 1);
    EXPECT_EQ(toasts().last(), QStringLiteral("Swap on hold: Waiting for the balances after the last swap"));
    balanceGate->setValue(true);
    ASSERT_TRUE(harness->waitUntil([&] { return model->heldReason().isEmpty(); }));
    EXPECT_EQ(balanceRefreshes.mid(1), (QList<Chains>{Chains::Cacao, Chains::Rune}));
    EXPECT_EQ(swapCalls.size(), 1);
    EXPECT_TRUE(homes.isEmpty()) << "the page stays with the sent swap's hash in its toast";
    for (const QString &t : toasts())
        EXPECT_FALSE(t.startsWith(QStringLiteral("Failure!"))) << t.toStdString();

    expectTheToastCopiesTheHashAndOpensItsLink(sentToast);
}

TEST_F(SwapModelTest, AssetsWithoutASharedProviderSaySo)
{
    addWallet(true);
    QCoro::waitFor(model->start({}));
    auto maya = [] {
        auto entry = std::make_shared<SwapProviderDataStruct>();
        entry->setSwapProvider(SwapProviders::Maya).setIsAvailable(true);
        return entry;
    };
    model->fromChain()->setSwapProviders(QList<SwapProviderDataStructPtr>{maya()});
    const auto halted = maya();
    model->toChain()->setSwapProviders(QList<SwapProviderDataStructPtr>{halted});
    EXPECT_TRUE(model->noProviderText().isEmpty());
    // Maya halted on RUNE: CACAO and RUNE share no provider, so no quote can come.
    halted->setIsAvailable(false);
    EXPECT_EQ(model->noProviderText(), QStringLiteral("No provider can swap CACAO to RUNE right now"));
    answers.clear();
    model->setAmountText(QStringLiteral("1"));
    EXPECT_FALSE(QCoro::waitFor(model->updateQuote()));
    EXPECT_FALSE(model->loadingQuote());
    EXPECT_TRUE(toasts().isEmpty()) << "an empty answer is no provider error";
}

TEST_F(SwapModelTest, LockedRoadUnlocksRefreshesChecksTheBalanceAndQuotesForTheOwnAddress)
{
    auto wallet = addWallet(false);
    openAndQuote(QStringLiteral("1.5"));
    // Locked: no own account known, so the quote names the service's default destination.
    ASSERT_EQ(quoteCalls.size(), 1);
    EXPECT_EQ(quoteCalls[0].destination, std::nullopt);
    EXPECT_TRUE(balanceRefreshes.isEmpty());

    QCoro::waitFor(model->runSwap());
    EXPECT_EQ(unlockSheets, 1);
    EXPECT_EQ(balanceRefreshes, (QList<Chains>{Chains::Cacao, Chains::Rune}));
    ASSERT_EQ(quoteCalls.size(), 2);
    EXPECT_EQ(quoteCalls[1].destination, kOwnRune);
    // The quote for the own address is shown first; the next press swaps it.
    EXPECT_TRUE(swapCalls.isEmpty());
    EXPECT_EQ(model->quotedDestination(), kOwnRune);
    QCoro::waitFor(model->runSwap());
    ASSERT_EQ(swapCalls.size(), 1);
    EXPECT_EQ(swapCalls[0].phrase, kPhrase);
    EXPECT_EQ(swapCalls[0].destination, kOwnRune);
    EXPECT_EQ(homes, QList<bool>{false});
    EXPECT_EQ(passwordDialogs, 0);
    EXPECT_EQ(unlockSheets, 1);
    Q_UNUSED(wallet);
}

TEST_F(SwapModelTest, LockedRoadStopsOnAShortBalanceAUniswapQuoteOrAClosedSheet)
{
    addWallet(false);
    openAndQuote(QStringLiteral("5")); // 2 CACAO held
    QCoro::waitFor(model->runSwap());
    EXPECT_EQ(infos, QStringList{QStringLiteral("Error: Your account doesn't have enough balance for this swap.")});
    EXPECT_TRUE(swapCalls.isEmpty());
    EXPECT_TRUE(model->quotes().isEmpty());
    EXPECT_TRUE(model->selectedQuote()); // the selected quote stays

    // A Uniswap quote ends the road once unlocked. Asked while locked (here for the destination
    // the page still knew), it is only shown: the next press asks again, the one after swaps.
    state->setIsUnlocked(false);
    answers = {quote(SwapProviders::Uniswap, 3.0, false)};
    model->setAmountText(QStringLiteral("1"));
    QCoro::waitFor(model->updateQuote());
    QCoro::waitFor(model->runSwap());
    EXPECT_TRUE(swapCalls.isEmpty());
    EXPECT_TRUE(state->isUnlocked());
    EXPECT_EQ(model->mnemonic(), kPhrase);
    const qsizetype asked = quoteCalls.size();
    QCoro::waitFor(model->runSwap());
    EXPECT_TRUE(swapCalls.isEmpty()) << "a quote asked while locked was swapped";
    EXPECT_EQ(quoteCalls.size(), asked + 1);
    QCoro::waitFor(model->runSwap());
    ASSERT_EQ(swapCalls.size(), 1);
    EXPECT_EQ(swapCalls[0].provider, SwapProviders::Uniswap);

    // A sheet closed without unlocking swaps nothing.
    auto fresh = new SwapModel;
    fresh->init(nullptr);
    state->setIsUnlocked(false);
    unlockSucceeds = false;
    QCoro::waitFor(fresh->start({}));
    fresh->setAmountText(QStringLiteral("1"));
    answers = {quote(SwapProviders::Maya, 1.0)};
    QCoro::waitFor(fresh->updateQuote());
    QCoro::waitFor(fresh->runSwap());
    EXPECT_EQ(swapCalls.size(), 1);
    fresh->disposeModel();
    delete fresh;
}

TEST_F(SwapModelTest, NoAccountOnTheInputRefusesTheSwap)
{
    auto wallet = addWallet(true);
    auto accounts = wallet->accounts();
    accounts.removeIf([](const AccountStructPtr &a) { return a->chain() == Chains::Cacao; });
    wallet->setAccounts(accounts);
    openAndQuote(QStringLiteral("1"));
    EXPECT_EQ(model->fromAccount(), nullptr);
    typedPasswords = {kPassword};
    QCoro::waitFor(model->runSwap());
    EXPECT_TRUE(swapCalls.isEmpty());
    EXPECT_EQ(toasts().last(), QStringLiteral("Failure!: Your wallet has no account for CACAO"));
    EXPECT_FALSE(model->swapping());
}

TEST_F(SwapModelTest, WithoutAWalletTheButtonOpensTheWalletList)
{
    openAndQuote(QStringLiteral("1"));
    QCoro::waitFor(model->runSwap());
    EXPECT_EQ(walletLists, 1);
    EXPECT_EQ(unlockSheets, 0);
    EXPECT_TRUE(swapCalls.isEmpty());
}

TEST_F(SwapModelTest, SharesOfTheBalanceAreExactAndCutTowardZero)
{
    auto wallet = addWallet(true);
    QCoro::waitFor(model->start({}));
    struct Case
    {
        double factor; // the input asset's base units per unit
        const char *baseUnits; // none: a record stored before balances kept them, read in vain
        double balance, share;
        QString text;
    };
    const QList<Case> cases{
        // 100 % is the balance to the base unit; other shares are cut, never rounded up.
        {1e6, "1234567891", 1234.567891, 1, QStringLiteral("1234.567891")},
        {1e6, "1234567891", 1234.567891, 0.5, QStringLiteral("617.283945")},
        {1e8, "29000000", 0.29, 1, QStringLiteral("0.29")},
        {1e8, "29000000", 0.29, 0.2, QStringLiteral("0.058")},
        {1e8, "3", 0.00000003, 0.5, QStringLiteral("0.00000001")},
        {1e9, "1000000001", 1.000000001, 1, QStringLiteral("1.000000001")},
        {1e9, "1000000001", 1.000000001, 0.5, QStringLiteral("0.5")},
        {1e18, "123", 0.000000000000000123, 1, QStringLiteral("0.000000000000000123")},
        {1e18, "123", 0.000000000000000123, 0.5, QStringLiteral("0.000000000000000061")},
        {1e18, "1100000000000000000", 1.1, 0.2, QStringLiteral("0.22")},
        {1e10, "12345670000", 1.234567, 0.5, QStringLiteral("0.6172835")},
        {1e8, "200000000", 2, 1, QStringLiteral("2.0")},
        // Without base units no share goes above the figure shown (5 decimals).
        {1e6, nullptr, 1234.5678919, 1, QStringLiteral("1234.56789")},
        {1e8, nullptr, 0.29, 0.2, QStringLiteral("0.058")},
    };
    for (const auto &c : cases) {
        model->fromChain()->setConversion(c.factor);
        const auto held = getAccountFromCurrentWallet(Chains::Cacao, wallet);
        if (c.baseUnits)
            held->setExactBalance(QString::fromLatin1(c.baseUnits), c.balance);
        else
            held->setBalance(c.balance);
        // The count-down restarts after a pause on the manual clock.
        auto shared = model->applyShare(c.share);
        advance(SwapModel::kRestartPauseMs);
        QCoro::waitFor(std::move(shared));
        EXPECT_EQ(model->amountText(), c.text) << c.balance << " x " << c.share;
        EXPECT_EQ(quoteCalls.last().amount, c.text);
        EXPECT_LE(amounttext::toDouble(model->amountText()), c.balance);
    }
    getAccountFromCurrentWallet(Chains::Cacao, wallet)->setBalance(0);
    model->setAmountText(QStringLiteral("7"));
    QCoro::waitFor(model->applyShare(0.5));
    EXPECT_EQ(model->amountText(), QStringLiteral("7"));
    EXPECT_EQ(toasts().last(), QStringLiteral("No balance: Not enought balance to swap"));
}

TEST_F(SwapModelTest, SharesOfABalanceNoDoubleHoldsAreCutFromItsBaseUnits)
{
    auto wallet = addWallet(true);
    QCoro::waitFor(model->start({}));
    const auto held = getAccountFromCurrentWallet(Chains::Cacao, wallet);
    for (const ExactShareRow &row : kExactShareRows) {
        SCOPED_TRACE(traceOf(row).toStdString());
        holdExactly(*model->fromChain(), *held, row);
        for (const auto &[share, written] : {std::pair{1.0, row.all}, std::pair{0.5, row.half}, std::pair{0.2, row.fifth}}) {
            auto shared = model->applyShare(share);
            advance(SwapModel::kRestartPauseMs);
            QCoro::waitFor(std::move(shared));
            EXPECT_EQ(model->amountText(), QString::fromLatin1(written)) << share;
            EXPECT_EQ(quoteCalls.last().amount, QString::fromLatin1(written));
        }
    }
}

// An account stored before balances kept their base units: the figure of 999999999.99999999 CACAO
// reads 1000000000, one unit above it, so a share reads the balance again first.
TEST_F(SwapModelTest, AnInputWithoutBaseUnitsIsReadAgainBeforeAShare)
{
    auto wallet = addWallet(true);
    QCoro::waitFor(model->start({}));
    model->fromChain()->setConversion(1e8);
    const auto held = getAccountFromCurrentWallet(Chains::Cacao, wallet);
    held->setBalance(1e9);
    balanceRefreshes.clear();
    SwapServices::current().updateBalance = [this, held](ChainDataStruct chain) -> QCoro::Task<> {
        balanceRefreshes << *chain.id();
        held->setExactBalance(QStringLiteral("99999999999999999"), 1e9);
        co_return;
    };
    for (const auto &[share, written] : {std::pair{1.0, "999999999.99999999"}, std::pair{0.5, "499999999.99999999"}}) {
        auto shared = model->applyShare(share);
        advance(SwapModel::kRestartPauseMs);
        QCoro::waitFor(std::move(shared));
        EXPECT_EQ(model->amountText(), QString::fromLatin1(written)) << share;
    }
    EXPECT_EQ(balanceRefreshes, QList<Chains>{Chains::Cacao}) << "read once, before the first share";
}

TEST_F(SwapModelTest, ExchangeCarriesTheOutputAndDropsAnAddressOfTheOldOutputChain)
{
    addWallet(true);
    openAndQuote(QStringLiteral("1"));
    answers = {quote(SwapProviders::Maya, 12.3456789)};
    QCoro::waitFor(model->setOtherAddress(QStringLiteral("thor1friend")));
    QCoro::waitFor(model->exchange());
    EXPECT_EQ(model->fromChain()->id(), Chains::Rune);
    EXPECT_EQ(model->toChain()->id(), Chains::Cacao);
    EXPECT_EQ(model->fromAccount()->address(), kOwnRune);
    EXPECT_EQ(model->amountText(), QStringLiteral("12.345679"));
    // A THORChain address cannot receive CACAO: the quote goes to the own CACAO address.
    EXPECT_EQ(model->otherAddress(), std::nullopt);
    EXPECT_EQ(quoteCalls.last().destination, kOwnCacao);
    EXPECT_EQ(quoteCalls.last().from, Chains::Rune);

    // An address valid for the new output chain stays.
    QCoro::waitFor(model->setOtherAddress(QStringLiteral("shared1friend")));
    QCoro::waitFor(model->exchange());
    EXPECT_EQ(model->otherAddress(), QStringLiteral("shared1friend"));
    EXPECT_EQ(quoteCalls.last().destination, QStringLiteral("shared1friend"));
}

TEST_F(SwapModelTest, ASwapOutlivesItsModelAndHoldsItsFundsOnEveryNewPageUntilBothBalancesWereRead)
{
    addWallet(true);
    openAndQuote(QStringLiteral("1.5"));
    typedPasswords = {kPassword};
    swapGate = std::make_shared<corvane::async::AsyncResult<bool>>();
    auto pressed = model->runSwap();
    ASSERT_TRUE(harness->waitUntil([&] { return swapCalls.size() == 1; }));

    // The page goes while the provider has not answered; a new page opens on the same funds.
    model->disposeModel();
    delete model.data();
    QPointer<SwapModel> next = new SwapModel;
    next->init(nullptr);
    QCoro::waitFor(next->start({}));
    EXPECT_EQ(next->heldReason(), QStringLiteral("A swap from this account is still running"));

    balanceGate = std::make_shared<corvane::async::AsyncResult<bool>>();
    swapGate->setValue(true);
    QCoro::waitFor(std::move(pressed));
    ASSERT_TRUE(harness->waitUntil([&] { return toasts().contains(QStringLiteral("Swap successful!: Swapped CACAO to RUNE")); }));
    EXPECT_TRUE(homes.isEmpty()) << "no page left to leave";
    expectTheToastCopiesTheHashAndOpensItsLink(int(toasts().indexOf(QStringLiteral("Swap successful!: Swapped CACAO to RUNE"))));
    EXPECT_EQ(next->heldReason(), QStringLiteral("Waiting for the balances after the last swap"));
    // Other funds are free.
    QCoro::waitFor(next->exchange());
    EXPECT_TRUE(next->heldReason().isEmpty());
    QCoro::waitFor(next->exchange());

    balanceGate->setValue(true);
    ASSERT_TRUE(harness->waitUntil([&] { return next->heldReason().isEmpty(); }));
    EXPECT_EQ(balanceRefreshes.mid(balanceRefreshes.size() - 2), (QList<Chains>{Chains::Cacao, Chains::Rune}));
    next->disposeModel();
    delete next.data();
}

TEST_F(SwapModelTest, TheSwapToastOffersViewDetailsOnlyWithATrackerLink)
{
    addWallet(true);
    openAndQuote(QStringLiteral("1"));
    typedPasswords = {kPassword};
    trackerUrl.clear();
    QCoro::waitFor(model->runSwap());
    ASSERT_EQ(swapCalls.size(), 1);
    const AlertToast *t = ToastOverlayModel::instance()->alertAt(0);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->title, QStringLiteral("Swap successful!"));
    EXPECT_TRUE(t->showCopy);
    EXPECT_FALSE(t->showViewDetails);
    EXPECT_FALSE(bool(t->viewDetailsAction));
}

TEST_F(SwapModelTest, ProvidersWithoutAHostAreNotAskedAndNoneConfiguredIsSaid)
{
    auto entries = [](std::initializer_list<SwapProviders> providers) {
        QList<SwapProviderDataStructPtr> out;
        for (SwapProviders p : providers) {
            auto entry = std::make_shared<SwapProviderDataStruct>();
            entry->setSwapProvider(p).setIsAvailable(true);
            out << entry;
        }
        return out;
    };
    getSupportedChainfromId(Chains::Cacao, coins)->setSwapProviders(entries({SwapProviders::Maya, SwapProviders::Thor}));
    getSupportedChainfromId(Chains::Rune, coins)->setSwapProviders(entries({SwapProviders::Maya, SwapProviders::Thor}));
    addWallet(true);
    unconfigured = {SwapProviders::Maya};
    openAndQuote(QStringLiteral("1"));
    ASSERT_EQ(quoteCalls.size(), 1);
    EXPECT_EQ(quoteCalls[0].providers, QSet<SwapProviders>{SwapProviders::Thor}) << "Maya has no host: not asked";
    EXPECT_TRUE(model->noProviderText().isEmpty());

    unconfigured = {SwapProviders::Maya, SwapProviders::Thor, SwapProviders::Uniswap};
    EXPECT_EQ(model->noProviderText(), QStringLiteral("No swap provider is configured"));
    EXPECT_FALSE(QCoro::waitFor(model->updateQuote()));
    EXPECT_EQ(quoteCalls.size(), 1) << "no request without a host";
    EXPECT_FALSE(model->loadingQuote());
    EXPECT_FALSE(model->selectedQuote());
    // The pair's own providers count: Uniswap alone cannot quote CACAO to RUNE.
    unconfigured = {SwapProviders::Maya, SwapProviders::Thor};
    EXPECT_EQ(model->noProviderText(), QStringLiteral("No swap provider is configured"));
}

TEST_F(SwapModelTest, AFailedQuoteLeavesItsReasonUntilTheNextRequest)
{
    addWallet(true);
    answers = {failedQuote(SwapProviders::Maya, QStringLiteral("Amount below the dust threshold")),
               failedQuote(SwapProviders::Thor, QStringLiteral("Connection error"))};
    openAndQuote(QStringLiteral("0.0001"));
    EXPECT_EQ(model->quoteProblem(), QStringLiteral("Amount below the dust threshold"));
    advance(10000); // the toast is gone, the reason is not
    EXPECT_EQ(model->quoteProblem(), QStringLiteral("Amount below the dust threshold"));
    quoteFailure = QStringLiteral("No account for RUNE");
    QCoro::waitFor(model->updateQuote());
    EXPECT_EQ(model->quoteProblem(), QStringLiteral("No account for RUNE"));
    quoteFailure.clear();
    answers = {quote(SwapProviders::Maya, 10.2)};
    QCoro::waitFor(model->updateQuote());
    EXPECT_TRUE(model->quoteProblem().isEmpty());
}

TEST_F(SwapModelTest, TheDeploymentsHostsTellWhichProvidersAreConfigured)
{
    // The services' own check, without the fixture's hook: the hosts the deployment gives.
    const SwapServices real;
    pelko::Deployment deployment;
    pelko::services::ChainGateway::configure(pelko::services::ChainGateway::settingsFromDeployment(deployment));
    for (SwapProviders p : {SwapProviders::Maya, SwapProviders::Thor, SwapProviders::Uniswap})
        EXPECT_FALSE(real.runProviderConfigured(p)) << enumName(p).toStdString();
    deployment.set(QStringLiteral("mayaQuoteUrl"), QStringLiteral("https://maya.example"));
    deployment.set(QStringLiteral("arbitrumRpcUrl"), QStringLiteral("https://arbitrum.example"));
    pelko::services::ChainGateway::configure(pelko::services::ChainGateway::settingsFromDeployment(deployment));
    EXPECT_TRUE(real.runProviderConfigured(SwapProviders::Maya));
    EXPECT_FALSE(real.runProviderConfigured(SwapProviders::Thor));
    EXPECT_TRUE(real.runProviderConfigured(SwapProviders::Uniswap));
    pelko::services::ChainGateway::configure({});
}

// The selling account's earlier payment is still held by the network: the swap stops before the
// password, with the refusal worded for a swap.
TEST_F(SwapModelTest, APaymentStillPendingStopsTheSwapBeforeThePassword)
{
    addWallet(true);
    openAndQuote(QStringLiteral("1.5"));
    const QString refusal = QStringLiteral(
        "A payment from this account is still waiting to be confirmed (0xab12\u2026cd34). Send again once it is confirmed.");
    auto checked = std::make_shared<QStringList>();
    SendServices::current().pendingPaymentRefusal =
        [checked, refusal](ChainDataStruct, QString address, std::optional<pelko::services::PlannedPayment>)
        -> QCoro::Task<pelko::services::HeldPaymentsCheck> {
        *checked << address;
        co_return pelko::services::HeldPaymentsCheck{refusal, {}};
    };
    const auto reset = qScopeGuard([] { SendServices::current().pendingPaymentRefusal = nullptr; });
    typedPasswords = {kPassword};
    QCoro::waitFor(model->runSwap());
    EXPECT_EQ(*checked, QStringList{kOwnCacao});
    EXPECT_EQ(passwordDialogs, 0);
    EXPECT_TRUE(swapCalls.isEmpty());
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("Swap on hold: A payment from this account is still waiting to be "
                                                   "confirmed (0xab12\u2026cd34). Swap again once it is confirmed.")});
    EXPECT_FALSE(model->swapping());
}


// A swap held by a payment the application cannot settle: refused before the password with its
// way forward, one question in the swap's words; "Not now" shows nothing more, "Let it go"
// lets the held payment go. No password is asked, nothing is swapped.
TEST_F(SwapModelTest, AHoldWithAWayForwardOffersItBeforeThePassword)
{
    using pelko::services::WayForward;
    addWallet(true);
    openAndQuote(QStringLiteral("1.5"));
    const QString refusal = pelko::services::stuckText(QStringLiteral("0xab120000cd34"));
    const WayForward way{WayForward::Kind::letGo, Chains::Cacao, Chains::Cacao, kOwnCacao,
                         QStringLiteral("0xab120000cd34"), QStringLiteral("0.25 CACAO to maya1fi...abc (0xab12\u2026cd34)")};
    SendServices::current().pendingPaymentRefusal = [refusal, way](ChainDataStruct, QString,
                                                                   std::optional<pelko::services::PlannedPayment>)
        -> QCoro::Task<pelko::services::HeldPaymentsCheck> {
        co_return pelko::services::HeldPaymentsCheck{refusal, {}, way};
    };
    auto asked = std::make_shared<QStringList>();
    auto answer = std::make_shared<bool>(false);
    SendServices::current().confirmHeld = [asked, answer](QString title, QString text, QString confirm,
                                                          QString cancel) -> QCoro::Task<bool> {
        *asked << title + QStringLiteral(": ") + text + QStringLiteral(" [") + confirm + QStringLiteral("|") + cancel
                      + QLatin1Char(']');
        co_return *answer;
    };
    auto letGone = std::make_shared<QList<WayForward>>();
    SendServices::current().letGo = [letGone](WayForward w) { *letGone << w; };
    const auto reset = qScopeGuard([] {
        auto &s = SendServices::current();
        s.pendingPaymentRefusal = nullptr;
        s.confirmHeld = nullptr;
        s.letGo = nullptr;
    });
    typedPasswords = {kPassword};
    QCoro::waitFor(model->runSwap());
    EXPECT_EQ(*asked, QStringList{QStringLiteral("Swap on hold: A payment from this account (0xab12\u2026cd34) is still "
                                                 "held, so nothing new was signed. ")
                                  + pelko::services::wayForwardText(way) + QStringLiteral(" [Let it go|Not now]")});
    EXPECT_TRUE(letGone->isEmpty());
    EXPECT_TRUE(toasts().isEmpty()) << toasts().join(" | ").toStdString();

    *answer = true;
    QCoro::waitFor(model->runSwap());
    EXPECT_EQ(*letGone, QList<WayForward>{way});
    EXPECT_EQ(passwordDialogs, 0);
    EXPECT_TRUE(swapCalls.isEmpty());
    EXPECT_FALSE(model->swapping());
}

// Beside a held payment no node shows, the swap spends one of its outputs: before the password the
// user reads which payment it takes the place of, and a "no" stops it with nothing shown.
TEST_F(SwapModelTest, BesideAHeldPaymentNoNodeShowsTheUserChoosesBeforeThePassword)
{
    addWallet(true);
    openAndQuote(QStringLiteral("1.5"));
    const QString words = QStringLiteral("0.25 CACAO to maya1fi...abc (0xab12\u2026cd34)");
    SendServices::current().pendingPaymentRefusal =
        [words](ChainDataStruct, QString, std::optional<pelko::services::PlannedPayment>)
        -> QCoro::Task<pelko::services::HeldPaymentsCheck> {
        co_return pelko::services::HeldPaymentsCheck{std::nullopt, {words}};
    };
    auto asked = std::make_shared<QStringList>();
    auto answer = std::make_shared<bool>(false);
    SendServices::current().confirmReplacement = [asked, answer](QString title, QString text) -> QCoro::Task<bool> {
        *asked << title + QStringLiteral(": ") + text;
        co_return *answer;
    };
    const auto reset = qScopeGuard([] {
        SendServices::current().pendingPaymentRefusal = nullptr;
        SendServices::current().confirmReplacement = nullptr;
    });
    typedPasswords = {kPassword};
    QCoro::waitFor(model->runSwap());
    EXPECT_EQ(*asked, QStringList{QStringLiteral("Replace a payment?: No node shows ") + words
                                  + QStringLiteral(" yet. This swap takes its place: if this one confirms, that one will "
                                                   "not arrive.")});
    EXPECT_EQ(passwordDialogs, 0);
    EXPECT_TRUE(swapCalls.isEmpty());
    EXPECT_TRUE(toasts().isEmpty()) << toasts().join(" | ").toStdString();
    EXPECT_FALSE(model->swapping());

    *answer = true;
    QCoro::waitFor(model->runSwap());
    EXPECT_EQ(asked->size(), 2);
    EXPECT_EQ(passwordDialogs, 1);
}

} // namespace

namespace {

// One payment per account at a time, on the swap road of either layout: a send of the account being
// built stops the swap before its password; a swap past its check holds the account, and a send
// started while its password is asked is refused before its own, naming the swap, until the swap
// is done.
TEST_F(SwapModelTest, ASwapAndASendFromOneAccountNeverRunTogether)
{
    using pelko::services::PaymentClaims;
    using pelko::services::PaymentKind;
    addWallet(true);
    openAndQuote(QStringLiteral("1.5"));
    SendServices::current().pendingPaymentRefusal = [](ChainDataStruct, QString,
                                                       std::optional<pelko::services::PlannedPayment>)
        -> QCoro::Task<pelko::services::HeldPaymentsCheck> {
        co_return pelko::services::HeldPaymentsCheck{};
    };
    const auto reset = qScopeGuard([] { SendServices::current().pendingPaymentRefusal = nullptr; });
    {
        const auto send = PaymentClaims::roads().claim(Chains::Cacao, kOwnCacao, PaymentKind::send);
        typedPasswords = {kPassword};
        QCoro::waitFor(model->runSwap());
        EXPECT_EQ(passwordDialogs, 0);
        EXPECT_TRUE(swapCalls.isEmpty());
        EXPECT_EQ(toasts(), QStringList{QStringLiteral(
                                "Swap on hold: A payment from this account is being sent right now. Try again once it is done.")});
    }

    const ChainDataStruct cacao = *getSupportedChainfromId(Chains::Cacao, state->supportedChains());
    std::shared_ptr<pelko::services::PaymentClaim> sendDuringSwap;
    whilePasswordOpen = [&] { sendDuringSwap = QCoro::waitFor(sendresults::claimForSend(cacao, kOwnCacao)); };
    typedPasswords = {kPassword};
    QCoro::waitFor(model->runSwap());
    EXPECT_EQ(passwordDialogs, 1);
    EXPECT_FALSE(sendDuringSwap);
    EXPECT_TRUE(toasts().contains(
        QStringLiteral("Payment on hold: A swap from this account is being made right now. Try again once it is done.")))
        << toasts().join(" | ").toStdString();
    EXPECT_EQ(swapCalls.size(), 1);
    // Done, and its balances read again: the account is free for a send.
    ASSERT_TRUE(harness->waitUntil([] { return !SwapRuns::instance()->hasRuns(); }));
    whilePasswordOpen = nullptr;
    EXPECT_TRUE(QCoro::waitFor(sendresults::claimForSend(cacao, kOwnCacao)));
}

} // namespace
