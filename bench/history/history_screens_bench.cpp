// The history screens on 10,000 transactions, unlocked: from the route push to the first frame of
// the page, and a scroll of the list from end to end, one step a frame, with its longest frame.
#include "app_state.h"
#include "coin_fixtures.h"
#include "corvane/nav/router.h"
#include "corvane/theme/corvane_theme.h"
#include "history_fixtures.h"
#include "pages/history/history_services.h"
#include "ui_frames.h"
#include "ui_harness.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <algorithm>

// Measures the history pages in a Qt Quick window drawn by the software renderer. prepare() fills
// the shared app state with one wallet and its long history, and the page is opened after that.
// The push benchmarks then leave the timing to a shared helper, while the scroll benchmarks mount
// the page, find its list and move it themselves, waiting for a frame after each move. Times are
// reported by hand, so the setup is not counted.
Q_IMPORT_QML_PLUGIN(PelkoPlugin)

namespace {
constexpr int kEntries = 10000;

void prepare()
{
    const auto coins = offeredCoins();
    QList<Chains> ids;
    for (const auto &c : coins)
        ids << *c->id();
    auto *app = CVAppState::instance();
    auto wallet = walletFixture(coins, {});
    wallet->setSettings(std::make_shared<ConfigDataStruct>());
    // The entries are made from the ids of the same coins that become the supported chains below,
    // and are stored before the app state receives the wallet.
    storeTransactions(wallet, longHistory(kEntries, ids));
    app->setSupportedChains(coins);
    app->setWallets({wallet});
    app->setCurrentWallet(wallet);
    app->setIsUnlocked(true);
    // The stored history only: the refresh reports without fetching.
    HistoryServices::current().getAllTransactions = [](pelko::services::AsyncCallback callback)
        -> QCoro::Task<QList<Chains>> {
        co_await callback();
        co_return QList<Chains>{};
    };
}

using benchui::untilNextFrame;

void BM_PhoneHistoryPushToFirstFrame(benchmark::State &state)
{
    prepare();
    benchui::pushToFirstFrame(state, QStringLiteral("Transactions"), 390, 844);
}
BENCHMARK(BM_PhoneHistoryPushToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DesktopHistoryPushToFirstFrame(benchmark::State &state)
{
    prepare();
    benchui::pushToFirstFrame(state, QStringLiteral("TransactionsDesktop"), 1280, 800);
}
BENCHMARK(BM_DesktopHistoryPushToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// Scrolls from the top to the end, a screen a frame (every frame brings new rows); the iteration time is the whole
// scroll, the counters the number of frames and the longest one.
void scrollEndToEnd(benchmark::State &state, const QString &route, int width, int height, const char *pageName)
{
    prepare();
    UiHarness ui;
    // On failure the function returns before its loop, so no time is reported for a page that did
    // not load.
    if (!benchui::mountPage(state, ui, route, width, height, pageName, "the history did not load"))
        return;
    QQuickItem *list = ui.find(QStringLiteral("historyList"));
    if (!list) {
        state.SkipWithError("no list");
        return;
    }
    double longest = 0;
    int frames = 0;
    for (auto _ : state) {
        QElapsedTimer whole;
        whole.start();
        // A list view's top is originY, which need not be 0. Going back there also undoes the
        // scroll of an earlier iteration.
        list->setProperty("contentY", list->property("originY"));
        // The frame at the top is drawn before the first step; it counts in the whole time but not
        // in the longest frame.
        untilNextFrame(ui.window(), whole);
        // The bound ends the loop even if the list never reports its end.
        for (int guard = 0; guard < 100000; ++guard) {
            if (list->property("atYEnd").toBool())
                break;
            // One window height: the phone list goes from 0 to 844, 1688, 2532 and so on.
            const double step = height;
            QElapsedTimer frame;
            frame.start();
            list->setProperty("contentY", list->property("contentY").toDouble() + step);
            // The timer starts before the move, so creating the new rows counts in this frame.
            longest = std::max(longest, untilNextFrame(ui.window(), frame));
            ++frames;
        }
        state.SetIterationTime(whole.nsecsElapsed() / 1e9);
    }
    // Counted over all iterations; the scroll benchmarks are registered with one, so this is the
    // count for a single scroll.
    state.counters["frames"] = frames;
    // Kept in seconds until here: 0.012 becomes 12 ms.
    state.counters["longest_frame_ms"] = longest * 1000;
}

void BM_PhoneHistoryScrollEndToEnd(benchmark::State &state)
{
    scrollEndToEnd(state, QStringLiteral("Transactions"), 390, 844, "transactionsPage");
}
BENCHMARK(BM_PhoneHistoryScrollEndToEnd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DesktopHistoryScrollEndToEnd(benchmark::State &state)
{
    scrollEndToEnd(state, QStringLiteral("TransactionsDesktop"), 1280, 800, "transactionsDesktopPage");
}
BENCHMARK(BM_DesktopHistoryScrollEndToEnd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace

int main(int argc, char **argv)
{
    // A platform set by the caller is kept; unset or empty means offscreen. It must be settled
    // before the application object is built.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // The graphics API can be chosen only before the first Qt Quick window exists.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    CorvaneTheme::loadFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
