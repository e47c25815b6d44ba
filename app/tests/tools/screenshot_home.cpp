/*
 * Sets up the home page and the Bitcoin details page with fixed coins, balances and movements.
 * useFixtureHomeServices replaces the services the pages call for balances, prices, charts and
 * transactions with local answers; showHomeShot does not call it, so it has to be called
 * separately, before the pages ask for data. showHomeShot then writes the whole state in one
 * update, goes to the home route and, for the coin shots, hands over to showCoinShot, which puts
 * the details page on top.
 */
#include "screenshot_home.h"
#include "screenshot_components.h"

#include "coin_fixtures.h"
#include "app_state.h"
#include "backend/schema/structs/contact_struct.h"
#include "backend/schema/structs/swap_provider_data_struct.h"
#include "backend/schema/structs/transaction_struct.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/nav/router.h"
#include "pages/home/home_services.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtMath>

namespace {
// Bitcoin, Solana, Ethereum and Tether funded; the other coins held at 0.
const QList<std::optional<double>> kBalances = {0.8, 12.5, 0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 250, 0, 0, 0};

// Adds up balance times rate over the accounts whose chain is offered; an account on another chain
// adds nothing. For example, 0.5 of a coin at a rate of 2000 adds 1000. Without a wallet the total
// is 0.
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
            // While locked the total keeps its former value, but the updating flag is cleared in
            // both cases, so the page does not stay in its refreshing state.
            if (state->isUnlocked())
                state->setFiatTotal(fixtureTotal(*state));
            state->setIsUpdatingBalances(false);
        });
        // Nothing is awaited here, so this statement is what makes the lambda a coroutine, as its
        // return type requires.
        co_return;
    };
    // There is nothing to fetch, but the callback still runs, so the caller is told of the end of
    // the update as usual.
    services.updateBalance = [](pelko::services::AsyncCallback callback, ChainDataStruct) -> QCoro::Task<> {
        co_await callback();
    };
    // Daily points (hourly for one day) whose shape differs per coin.
    services.getPriceChartData = [](ChainDataStruct chain, int days) -> QCoro::Task<QList<PriceChartDataStructPtr>> {
        // Works out the chart from the chain and period alone, so the same request gives the same
        // picture each time.
        QList<PriceChartDataStructPtr> points;
        // The id's number is what makes coins differ; a chain without an id uses 0. A rate of 0 or
        // less is replaced by 1, as the curve is a multiple of the rate and would otherwise be
        // flat at zero.
        const int seed = chain.id() ? int(*chain.id()) : 0;
        const double rate = chain.fiatRate() > 0 ? chain.fiatRate() : 1;
        // The loop includes both ends, so there is one point more than steps: 25 for one day, 8
        // for a week, 366 for 365 days.
        const int steps = days == 1 ? 24 : days;
        const qint64 step = days == 1 ? qint64(3'600'000) : qint64(86'400'000);
        for (int i = 0; i <= steps; ++i) {
            // The week's shape stretched over any period, shifted for the other periods.
            const double t = 7.0 * i / steps;
            // Moves the start of the wave for each period: 0 for a week, 11.1 for 30 days. Without
            // it all periods would have the same outline, since t runs from 0 to 7 in each.
            const double shift = days == 7 ? 0 : days * 0.37;
            // A wave of 4% around the rate plus a drift of at most 2.8% by the end, where t is 7.
            // `seed % 5` varies how fast the wave turns, from 0.7 to 1.3, and `seed % 3` picks the
            // drift: 0 falls, 1 stays level, 2 rises.
            const double wave = qSin(t * (0.7 + 0.15 * (seed % 5)) + seed + shift) * 0.04 + t * 0.004 * ((seed % 3) - 1);
            // The times count up from a fixed start, not from today, so the axis labels do not
            // change from run to run.
            points << std::make_shared<PriceChartDataStruct>(rate * (1 + wave), qint64(1'733'000'000'000) + i * step);
        }
        co_return points;
    };
    // The prices stay the fixture's; the history is the stored one.
    services.getFiatPrice = [](QList<ChainDataStructPtr>) -> QCoro::Task<> { co_return; };
    services.getTransactionsFromChain = [](pelko::services::AsyncCallback callback, Chains) -> QCoro::Task<> {
        co_await callback();
    };
}

namespace {
const QStringList kCoinShots = {QStringLiteral("coin-nowallet"), QStringLiteral("coin-locked"),
                                QStringLiteral("coin-empty"),    QStringLiteral("coin-24h"),
                                QStringLiteral("coin-1w"),       QStringLiteral("coin-1m"),
                                QStringLiteral("coin-1y")};

// In the calls below the sign of the amount gives the direction: positive where the wallet's own
// address receives, negative where it sends.
TransactionStructPtr movement(const QString &id, double amount, const QDateTime &date, const QString &from,
                              const QString &to)
{
    auto t = std::make_shared<TransactionStruct>();
    t->setId(id).setAmount(amount).setDate(date).setFrom(QStringList{from}).setTo(QStringList{to});
    return t;
}

// A few Bitcoin movements (two of them today, so the phone lists them all) and a contact for one
// of the other parties.
void addMovements(WalletStruct &wallet)
{
    // One reading of the clock serves all the movements, so the gaps between them are exact: one
    // and two hours, three and nine days ago.
    const QDateTime now = QDateTime::currentDateTime();
    const QString own = QStringLiteral("bc1qownaddress0000000000000000000000own");
    const QString alice = QStringLiteral("bc1qalice000000000000000000000000000ali");
    const QString shop = QStringLiteral("bc1qshop0000000000000000000000000000shp");
    for (const auto &account : wallet.accounts())
        if (account->chain() == Chains::Bitcoin)
            account->setTransactions(QList<TransactionStructPtr>{movement(QStringLiteral("t1"), 0.25, now.addSecs(-3600), alice, own),
                                      movement(QStringLiteral("t2"), -0.0123456, now.addSecs(-7200), own, shop),
                                      movement(QStringLiteral("t3"), 0.6, now.addDays(-3), shop, own),
                                      movement(QStringLiteral("t4"), -0.05, now.addDays(-9), own, alice)});
    auto address = std::make_shared<ContactAddressStruct>();
    // This is the very string used as the other party in "t1" and "t4", so those two can be
    // matched to Alice. The shop in "t2" and "t3" has no contact and stays a bare address.
    address->setChain(Chains::Bitcoin).setAddress(alice);
    auto contact = std::make_shared<ContactStruct>();
    contact->setAlias(QStringLiteral("Alice")).setInternalId(QStringLiteral("c1")).setAddresses(QList<ContactAddressStructPtr>{address});
    wallet.setContacts(QList<ContactStructPtr>{contact});
}

// The coin details of Bitcoin over the home, at the shot's period.
void showCoinShot(const QString &what, bool wide)
{
    CVAppState *state = CVAppState::instance();
    // Bitcoin has to be among the supported chains, as the result is used at once.
    const auto bitcoin = getSupportedChainfromId(Chains::Bitcoin, state->supportedChains());
    // One blank provider is enough to make the list non-empty.
    bitcoin->setSwapProviders(QList<SwapProviderDataStructPtr>{std::make_shared<SwapProviderDataStruct>()});
    // The route is pushed without arguments; the coin to show is passed through the selected
    // chain, so this must come before the push.
    state->setSelectedChain(bitcoin);
    CVRouter::instance()->pushNamed(wide ? QStringLiteral("CoinDetailsDesktop") : QStringLiteral("CoinDetails"));
    const QStringList periods = {QStringLiteral("coin-24h"), QStringLiteral("coin-1w"), QStringLiteral("coin-1m"),
                                 QStringLiteral("coin-1y")};
    // The position in this list is the number given to choosePeriod: 0 for 24 hours, 2 for a
    // month, 3 for a year.
    const int period = periods.indexOf(what);
    // The locked, empty and no-wallet shots are not in the list and give -1. They and the week, at
    // 1, leave the page at the period it opens with.
    if (period < 0 || period == 1)
        return;
    // The page is built after the push, so the period is chosen 400 ms later. No window is passed
    // in, so the first top-level window is used; if window, page or model is missing, nothing is
    // done.
    QTimer::singleShot(400, [period, wide] {
        const auto windows = QGuiApplication::topLevelWindows();
        auto *window = windows.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(windows.first());
        QQuickItem *page = window ? findItem(window->contentItem(), wide ? QStringLiteral("coinDetailsDesktopPage")
                                                                           : QStringLiteral("coinDetailsPage"))
                                  : nullptr;
        if (auto *model = page ? page->property("model").value<QObject *>() : nullptr)
            QMetaObject::invokeMethod(model, "choosePeriod", Q_ARG(int, period));
    });
}
} // namespace

bool isHomeShot(const QString &what)
{
    static const QStringList shots = {QStringLiteral("home-nowallet"), QStringLiteral("home-locked"),
                                      QStringLiteral("home-unlocked"), QStringLiteral("home-hidden"),
                                      QStringLiteral("home-large")};
    return shots.contains(what) || kCoinShots.contains(what);
}

void showHomeShot(const QString &what, bool wide)
{
    CVAppState *state = CVAppState::instance();
    QList<ChainDataStructPtr> coins = offeredCoins();
    // Gives the coins a mix of rises and falls in a cycle of three: 2.47, -1.38, 0.52. Volume and
    // market cap shrink with the position, so sorting by either, largest first, keeps the list's
    // order.
    for (int i = 0; i < coins.size(); ++i)
        coins[i]->setPercent24h(i % 3 == 0 ? 2.47 : (i % 3 == 1 ? -1.38 : 0.52))
            .setVolume24(1.5e6 * (coins.size() - i))
            .setMarketCap(4.2e8 * (coins.size() - i));
    // All changes are made inside one update, as parts of the state depend on each other: wallets,
    // current wallet and lock must not be seen half changed.
    state->update([&] {
        state->setSupportedChains(coins);
        if (what == QLatin1String("home-nowallet") || what == QLatin1String("coin-nowallet")) {
            state->setWallets({});
            state->setCurrentWallet(nullptr);
            state->setHasSetupWallet(false);
        } else {
            auto wallet = walletFixture(coins, kBalances);
            const bool large = what == QLatin1String("home-large");
            // Position 12 is where kBalances has its 250, so this replaces the Tether holding and
            // no other.
            if (large)
                wallet->accounts()[12]->setBalance(1234567.89); // Tether worth $1,234,567.89
            wallet->setAlias(QStringLiteral("Main wallet"));
            wallet->setSettings(std::make_shared<ConfigDataStruct>());
            // "coin-nowallet" never gets here, as it took the branch above. "coin-locked" does get
            // the movements; only "coin-empty" leaves Bitcoin without them.
            if (what.startsWith(QLatin1String("coin-")) && what != QLatin1String("coin-empty"))
                addMovements(*wallet);
            state->setWallets({wallet});
            state->setCurrentWallet(wallet);
            state->setHasSetupWallet(true);
            // The large holding as a favourite heads the list, in view.
            state->setFavoriteTokens(large ? QList<Chains>{Chains::USDT, Chains::Bitcoin} : QList<Chains>{Chains::Bitcoin});
        }
        // Shots are unlocked unless named here, so the hidden and large ones are too.
        state->setIsUnlocked(what != QLatin1String("home-nowallet") && what != QLatin1String("home-locked")
                             && what != QLatin1String("coin-nowallet") && what != QLatin1String("coin-locked"));
        // Written for every shot, false included, so that a "home-hidden" shown earlier in the
        // same run does not carry over.
        state->setHideBalance(what == QLatin1String("home-hidden"));
    });
    // The home must be the current route before showCoinShot pushes the details over it.
    CVRouter::instance()->goNamed(wide ? QStringLiteral("HomeDesktop") : QStringLiteral("Home"));
    if (kCoinShots.contains(what))
        showCoinShot(what, wide);
}
