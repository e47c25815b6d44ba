// The home screens with 20 assets, unlocked: from the route push to the first frame of the page,
// and a full re-sort (new key, list rebuilt, next frame drawn). Goals: under 100 ms and under 16 ms.
#include "app_state.h"
#include "bench_coins.h"
#include "coin_fixtures.h"
#include "corvane/nav/router.h"
#include "corvane/theme/corvane_theme.h"
#include "pages/home/home_model.h"
#include "pages/home/home_services.h"
#include "ui_frames.h"
#include "ui_harness.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <cmath>

// Measures the home pages, phone and desktop, in a Qt Quick window drawn by the software renderer.
// prepare() puts one wallet of twenty coins in the shared app state and replaces the balance and
// chart services with local ones, so neither waits for a network. The push benchmarks leave the
// timing to a shared helper. The sort benchmarks mount the page once, then change the key, rebuild
// the model and wait for the frame in each iteration.
Q_IMPORT_QML_PLUGIN(PelkoPlugin)

namespace {
// The shared 20 coins with market figures, which the sort keys read.
QList<ChainDataStructPtr> coinsWithMarkets()
{
    QList<ChainDataStructPtr> coins = benchcoins::twentyCoins();
    // Volume rises with the index while market cap falls: coin 0 has 1e6 and 1e9, coin 19 has 2e7
    // and 5e7. The two keys therefore rank the coins in opposite orders, and a change of key
    // really moves rows.
    for (int i = 0; i < coins.size(); ++i)
        coins[i]->setPercent24h(std::sin(i) * 5).setVolume24(1e6 * (i + 1)).setMarketCap(1e9 / (i + 1));
    return coins;
}

void prepare()
{
    const auto coins = coinsWithMarkets();
    QList<std::optional<double>> balances;
    // Twenty different balances: coin 0 has 0, coin 2 has 75, coin 3 has 112.5 - 101 = 11.5.
    for (int i = 0; i < coins.size(); ++i)
        balances.append(std::fmod(i * 37.5, 101.0));
    auto *app = CVAppState::instance();
    auto wallet = walletFixture(coins, balances);
    wallet->setAlias(QStringLiteral("Main"));
    app->setSupportedChains(coins);
    app->setWallets({wallet});
    app->setCurrentWallet(wallet);
    app->setIsUnlocked(true);
    app->setFiatTotal(123456.78);
    // A reference to the shared services, so the replacements stay in force after prepare()
    // returns.
    auto &services = HomeServices::current();
    // Awaits nothing, so it is finished as soon as it is called.
    services.updateAllBalances = []() -> QCoro::Task<> { co_return; };
    services.getPriceChartData = [](ChainDataStruct, int) -> QCoro::Task<QList<PriceChartDataStructPtr>> {
        QList<PriceChartDataStructPtr> points;
        // 168 points an hour apart make seven days, with prices between 90 and 110. The coin and
        // the second argument are ignored, so every chart gets the same points.
        for (int i = 0; i < 168; ++i)
            points.append(std::make_shared<PriceChartDataStruct>(100 + 10 * std::sin(i / 9.0), 1700000000000 + i * 3600000LL));
        co_return points;
    };
}

using benchui::untilNextFrame;

void BM_DesktopHomePushToFirstFrame(benchmark::State &state)
{
    prepare();
    benchui::pushToFirstFrame(state, QStringLiteral("HomeDesktop"), 1280, 800);
}
BENCHMARK(BM_DesktopHomePushToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PhoneHomePushToFirstFrame(benchmark::State &state)
{
    prepare();
    benchui::pushToFirstFrame(state, QStringLiteral("Home"), 390, 844);
}
BENCHMARK(BM_PhoneHomePushToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void reSort(benchmark::State &state, const QString &route, int width, int height, const char *pageName)
{
    // The state must be complete before the page is mounted, as the page shows it from its first
    // frame.
    prepare();
    UiHarness ui;
    if (!benchui::mountPage(state, ui, route, width, height, pageName, "the home did not load"))
        return;
    // The page object is looked up by the name it was mounted under, and its "home" property holds
    // the model that is rebuilt below.
    auto *model = qobject_cast<HomePageModel *>(ui.find(QString::fromLatin1(pageName))->property("home").value<QObject *>());
    const QString keys[] = {QStringLiteral("Name"), QStringLiteral("Market Cap"), QStringLiteral("24 Change"),
                            QStringLiteral("Portfolio Value"), QStringLiteral("24 H Volume")};
    // Lives outside the loop, so each iteration uses the next key and the sixth returns to "Name".
    // Two iterations in a row never set the same key.
    int i = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        CVAppState::instance()->setAssetSortKey(keys[i++ % 5]);
        model->rebuild();
        // The timer started before the key was set, so the time covers the key change, the rebuild
        // and the frame. The result is in seconds, as SetIterationTime expects.
        state.SetIterationTime(untilNextFrame(ui.window(), timer));
    }
}

void BM_DesktopHomeReSort(benchmark::State &state)
{
    reSort(state, QStringLiteral("HomeDesktop"), 1280, 800, "homeDesktopPage");
}
BENCHMARK(BM_DesktopHomeReSort)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PhoneHomeReSort(benchmark::State &state)
{
    reSort(state, QStringLiteral("Home"), 390, 844, "homePage");
}
BENCHMARK(BM_PhoneHomeReSort)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    // The caller's platform wins if it is set and not empty. This has to precede the application
    // object, which reads it.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // Has to come before the first Qt Quick window, after which the graphics API is fixed.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // Placed after the application object, which Qt's font handling needs.
    CorvaneTheme::loadFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
