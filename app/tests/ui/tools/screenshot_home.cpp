/*
 * Puts the home page into a fixed state for screenshots, with invented coins, balances and price
 * curves. One part replaces the home services so that nothing is fetched, the other fills the
 * shared application state and then opens the page. showHomeShot does not install the services
 * itself, so a caller that wants them must call useFixtureHomeServices too.
 */
#include "screenshot_home.h"

#include "../components/coin_fixtures.h"
#include "app_state.h"
#include "corvane/nav/router.h"
#include "pages/home/home_services.h"

#include <QtMath>

namespace {
// Bitcoin, Solana, Ethereum and Tether funded; the other coins held at 0.
const QList<std::optional<double>> kBalances = {0.8, 12.5, 0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 250, 0, 0, 0};

// Sums balance times rate over the accounts whose chain is among the supported ones: 0.5 coins at
// a rate of 2000 add 1000. Accounts on other chains do not count, and without a current wallet the
// total is 0.
double fixtureTotal(const CVAppState &state)
{
    double total = 0;
    const auto wallet = state.currentWallet();
    if (!wallet)
        return 0;
    for (const auto &chain : state.supportedChains())
        for (const auto &account : wallet->accounts())
            if (account->chain() == chain->id())
                total += account->balance() * chain->fiatRate();
    return total;
}
} // namespace

void useFixtureHomeServices()
{
    auto &services = HomeServices::current();
    services.updateAllBalances = []() -> QCoro::Task<> {
        CVAppState *state = CVAppState::instance();
        state->update([state] {
            // The total is written only while unlocked, but the updating flag is cleared either
            // way, so a locked page does not stay in its updating state.
            if (state->isUnlocked())
                state->setFiatTotal(fixtureTotal(*state));
            state->setIsUpdatingBalances(false);
        });
        co_return;
    };
    services.updateBalance = [](pelko::services::AsyncCallback callback, ChainDataStruct) -> QCoro::Task<> {
        co_await callback();
    };
    // A week of daily points whose shape differs per coin.
    services.getPriceChartData = [](ChainDataStruct chain, int days) -> QCoro::Task<QList<PriceChartDataStructPtr>> {
        QList<PriceChartDataStructPtr> points;
        // The chain's id shapes the curve, so a coin gets the same chart on every run; a chain
        // without an id counts as 0.
        const int seed = chain.id() ? int(*chain.id()) : 0;
        const double rate = chain.fiatRate() > 0 ? chain.fiatRate() : 1;
        // Both ends are included: 7 days give 8 points.
        for (int day = 0; day <= days; ++day) {
            // A sine of at most 4% plus a drift set by seed % 3: seed 2 climbs 0.4% a day, seed 1
            // stays level and seed 3 falls 0.4% a day. After 7 days the drift is 2.8%, so the rate
            // stays positive.
            const double wave = qSin(day * (0.7 + 0.15 * (seed % 5)) + seed) * 0.04 + day * 0.004 * ((seed % 3) - 1);
            // Milliseconds, one day apart. The 64-bit factor matters because 25 days already
            // exceed a 32-bit int.
            points << std::make_shared<PriceChartDataStruct>(rate * (1 + wave), qint64(1'733'000'000'000) + day * qint64(86'400'000));
        }
        co_return points;
    };
}

bool isHomeShot(const QString &what)
{
    static const QStringList shots = {QStringLiteral("home-nowallet"), QStringLiteral("home-locked"),
                                      QStringLiteral("home-unlocked"), QStringLiteral("home-hidden"),
                                      QStringLiteral("home-large")};
    return shots.contains(what);
}

void showHomeShot(const QString &what, bool wide)
{
    CVAppState *state = CVAppState::instance();
    QList<ChainDataStructPtr> coins = offeredCoins();
    // The changes cycle through a gain, a loss and a small gain, while volume and market cap fall
    // with the position. With 16 coins the volumes run from 24 million down to 1.5 million.
    for (int i = 0; i < coins.size(); ++i)
        coins[i]->setPercent24h(i % 3 == 0 ? 2.47 : (i % 3 == 1 ? -1.38 : 0.52))
            .setVolume24(1.5e6 * (coins.size() - i))
            .setMarketCap(4.2e8 * (coins.size() - i));
    state->update([&] {
        state->setSupportedChains(coins);
        if (what == QLatin1String("home-nowallet")) {
            state->setWallets({});
            state->setCurrentWallet(nullptr);
            state->setHasSetupWallet(false);
        } else {
            auto wallet = walletFixture(coins, kBalances);
            const bool large = what == QLatin1String("home-large");
            // Index 12 is the position of the 250 in kBalances, so the order of that list, of the
            // coins and of the accounts must stay in step.
            if (large)
                wallet->accounts()[12]->setBalance(1234567.89); // Tether worth $1,234,567.89
            wallet->setAlias(QStringLiteral("Main wallet"));
            wallet->setSettings(std::make_shared<ConfigDataStruct>());
            state->setWallets({wallet});
            state->setCurrentWallet(wallet);
            state->setHasSetupWallet(true);
            // The large holding as a favourite heads the list, in view.
            state->setFavoriteTokens(large ? QList<Chains>{Chains::USDT, Chains::Bitcoin} : QList<Chains>{Chains::Bitcoin});
        }
        // The hidden and large shots count as unlocked too.
        state->setIsUnlocked(what != QLatin1String("home-nowallet") && what != QLatin1String("home-locked"));
        state->setHideBalance(what == QLatin1String("home-hidden"));
    });
    CVRouter::instance()->goNamed(wide ? QStringLiteral("HomeDesktop") : QStringLiteral("Home"));
}
