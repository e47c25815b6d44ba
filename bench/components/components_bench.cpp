// The coin picker's list for 20 coins (built, then filtered by a query) and one paint of a
// 365-point line chart, as the price screens draw it. A frame at 60 Hz has 16.7 ms.
#include "app_state.h"
#include "bench_coins.h"
#include "coin_fixtures.h"
#include "corvane/charts/corvane_line_chart.h"
#include "corvane/components/select_coin_model.h"
#include "corvane/theme/corvane_theme.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {
using benchcoins::twentyCoins;

// Measures two pieces of interface work without a window: a coin list model built and then
// filtered, and a line chart painted into an image. The picker reads a wallet placed in the shared
// app state before the loop, and is created and destroyed in each iteration. The chart is set up
// once, so its loop times clearing the image and painting.
void BM_PickerBuildAndFilter(benchmark::State &state)
{
    const auto coins = twentyCoins();
    QList<std::optional<double>> balances;
    // Spreads the balances below 101 without random numbers: coin 2 gets 75, coin 3 gets 112.5 -
    // 101 = 11.5.
    for (int i = 0; i < coins.size(); ++i)
        balances.append(std::fmod(i * 37.5, 101.0));
    auto *app = CVAppState::instance();
    app->setCurrentWallet(walletFixture(coins, balances));
    app->setIsUnlocked(true);
    for (auto _ : state) {
        auto *picker = static_cast<SelectCoinModel *>(
            createModel(nullptr, "SelectCoinModel", [] { return new SelectCoinModel; }));
        picker->setChains(coins);
        benchmark::DoNotOptimize(picker->coins()->count());
        picker->searchBarModel()->textEdited(QStringLiteral("eth"));
        picker->rebuild();
        benchmark::DoNotOptimize(picker->coins()->count());
        // The model has no parent to delete it, so each iteration disposes of it and then frees
        // it; both steps are in the measured time.
        picker->disposeModel();
        delete picker;
    }
}
BENCHMARK(BM_PickerBuildAndFilter)->Unit(benchmark::kMicrosecond);

void BM_LineChartPaint365(benchmark::State &state)
{
    CVLineChartItem chart;
    chart.setSize(QSizeF(640, 220));
    chart.setEnableTooltip(true);
    QVariantList xs, ys;
    for (int i = 0; i < 365; ++i) {
        // Milliseconds, one day (86,400,000) apart.
        xs.append(1700000000000.0 + i * 86400000.0);
        ys.append(60000 + 9000 * std::sin(i / 40.0) + 2500 * std::sin(i / 7.0));
    }
    chart.setSeries({QVariantMap{{QStringLiteral("xData"), xs}, {QStringLiteral("yData"), ys},
                                 {QStringLiteral("color"), QColor(0x6c, 0x5c, 0xe7)}, {QStringLiteral("width"), 2},
                                 {QStringLiteral("showArea"), true}, {QStringLiteral("areaColor"), QColor(0xe5, 0xe1, 0xf8)}}});
    chart.touchAt(400, 0);
    // 1280 x 440 pixels at ratio 2 give the painter 640 x 220 logical units, the size set on the
    // chart.
    QImage canvas(640 * 2, 220 * 2, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(2);
    for (auto _ : state) {
        // Without clearing, translucent parts such as antialiased edges would build up over the
        // previous paint.
        canvas.fill(Qt::transparent);
        QPainter p(&canvas);
        chart.paint(&p);
        p.end();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LineChartPaint365)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char **argv)
{
    // Qt reads the platform when the application object is built, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
