/*
 * Brings up the swap page or its details dialog with fixed quotes. prepareSwapShotWorld builds the
 * home in the wanted wallet state, then adjusts the chains found there and replaces the functions
 * in SwapServices; showSwapShot afterwards opens the /swap route, waits, and calls the SwapScreen
 * for the step to be shown. The world has to be ready before the route opens, because the page may
 * ask for quotes as soon as it exists. swap-details-dialog skips the page and opens the dialog
 * directly over the home.
 */
#include "screenshot_swap.h"
#include "screenshot_components.h"
#include "screenshot_home.h"
#include "screenshot_still.h"

#include "app_state.h"
#include "backend/schema/structs/swap_provider_data_struct.h"
#include "corvane/async/detached.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/nav/router.h"
#include "pages/swap/swap_details_model.h"
#include "pages/swap/swap_screen.h"
#include "pages/swap/swap_services.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>

namespace {
// Shared by the quotes and the directly opened details dialog, so both show the same memo.
const QString kMemo = QStringLiteral("=:THOR.RUNE:thor1g98cy3n9mmjrpn0sxmn63lztelera37n8n67c0:9700/3/0:pk:30");

// Quotes differ just in provider and output; asset, memo and fees are the same, which leaves the
// amount out to rank them: 10.2 from Maya against 10.0 from Thor.
SwapQuoteStructPtr fixtureQuote(SwapProviders provider, double out)
{
    auto q = std::make_shared<SwapQuoteStruct>();
    q->setSwapProvider(provider).setAmountOut(out).setAsset(QStringLiteral("THOR.RUNE")).setMemo(kMemo);
    auto fees = std::make_shared<SwapFeesStruct>();
    fees->setSlippageBps(QStringLiteral("30")).setOutbound(2000000).setAffiliate(1500000);
    q->setFees(fees);
    return q;
}
} // namespace

bool isSwapShot(const QString &what)
{
    static const QStringList shots = {QStringLiteral("swap-quoted"), QStringLiteral("swap-details"),
                                      QStringLiteral("swap-locked"), QStringLiteral("swap-nowallet"),
                                      QStringLiteral("swap-details-dialog"), QStringLiteral("swap-fee-short"),
                                      QStringLiteral("swap-token")};
    return shots.contains(what);
}

void prepareSwapShotWorld(const QString &what, bool wide)
{
    // The home shot supplies the wallet state, so a missing or locked wallet needs no set-up of
    // its own here. It must run before the chain edits below, which change the chains it put in
    // the state.
    const QString home = what == QLatin1String("swap-nowallet") ? QStringLiteral("home-nowallet")
                         : what == QLatin1String("swap-locked") ? QStringLiteral("home-locked")
                                                                : QStringLiteral("home-unlocked");
    showHomeShot(home, wide);
    CVAppState *state = CVAppState::instance();
    auto available = [](SwapProviders p) {
        auto d = std::make_shared<SwapProviderDataStruct>();
        d->setSwapProvider(p).setIsAvailable(true);
        return d;
    };
    // Edits the chains in place through their shared pointers, so no setter on the state is needed
    // afterwards. A chain that is not supported is skipped.
    for (Chains id : {Chains::Bitcoin, Chains::Rune, Chains::Cacao})
        if (auto chain = getSupportedChainfromId(id, state->supportedChains()))
            chain->setSwapProviders(QList<SwapProviderDataStructPtr>{available(SwapProviders::Maya), available(SwapProviders::Thor)});

    if (auto rune = getSupportedChainfromId(Chains::Rune, state->supportedChains()))
        rune->setConversion(1e8);
    // The whole Bitcoin balance offered for a sale whose network fee the quote priced.
    const bool feeShort = what == QLatin1String("swap-fee-short");
    if (auto bitcoin = getSupportedChainfromId(Chains::Bitcoin, state->supportedChains()); bitcoin && feeShort)
        bitcoin->setConversion(1e8);
    auto &services = SwapServices::current();
    // The flag is captured by value because the function stays in SwapServices after this one
    // returns.
    services.getSwapQuotes = [feeShort](ChainDataStruct, ChainDataStruct, bool, QString, std::optional<QString>,
                                        std::optional<QString>) -> QCoro::Task<QList<SwapQuoteStructPtr>> {
        QList<SwapQuoteStructPtr> quotes{fixtureQuote(SwapProviders::Maya, 10.2), fixtureQuote(SwapProviders::Thor, 10.0)};
        // At the conversion of 1e8 set for Bitcoin above, 15021 comes to 0.00015021 BTC. Offering
        // the whole balance leaves nothing to pay it from.
        if (feeShort)
            for (const auto &q : quotes)
                q->setExactNetworkFee(QStringLiteral("15021"));
        co_return quotes;
    };
    // Does nothing, so the fixture's balances stay as they were set.
    services.updateBalance = [](ChainDataStruct) -> QCoro::Task<> { co_return; };
    services.updateSwapProvidersStatuses = []() -> QCoro::Task<> { co_return; };
    // The shots' quotes stand in for providers with hosts.
    services.providerConfigured = [](SwapProviders) { return true; };
}


void showSwapShot(const QString &what, QQuickWindow *window, bool wide)
{
    // Returns before prepareSwapShotWorld, so the services are not replaced for this shot; memo,
    // amount and provider are passed in directly.
    if (what == QLatin1String("swap-details-dialog")) {
        showHomeShot(QStringLiteral("home-unlocked"), wide);
        corvane::async::runDetached(swapdetails::open(true, kMemo, 10.2, SwapProviders::Thor), {});
        return;
    }
    prepareSwapShotWorld(what, wide);

    // Without a wallet the page opens empty. The other shots, swap-locked included, start from 0.5
    // Bitcoin to Rune given in the route.
    const bool quoted = what != QLatin1String("swap-nowallet");
    CVRouter::instance()->go(quoted ? QStringLiteral("/swap?initialFromToken=Bitcoin&initialToToken=Rune&initialTokenAmount=0.5")
                                    : QStringLiteral("/swap"));
    // Leaves time for the page to be created and the quotes to arrive before the screen object is
    // looked up and used.
    still::pump(1200);
    QQuickItem *page = findItem(window->contentItem(), QStringLiteral("swapPage"));
    auto *screen = page ? page->findChild<SwapScreen *>() : nullptr;
    if (!screen)
        return;
    // swap-locked and swap-nowallet have no branch, as the opened page is already their picture.
    // The details and token steps are tasks run detached, so this function returns without waiting
    // for them to finish.
    if (what == QLatin1String("swap-quoted"))
        screen->toggleFees();
    else if (what == QLatin1String("swap-details"))
        corvane::async::runDetached(screen->openDetailsTask(), {});
    else if (what == QLatin1String("swap-fee-short"))
        screen->share(1);
    else if (what == QLatin1String("swap-token"))
        corvane::async::runDetached(screen->pickInputTask(), {});
}
