// Showcases of the shared components for the screenshot tool: the coin picker (phone sheet or
// desktop dialog, locked or unlocked) and a page of coin rows, the count-down and a line chart
// with its tooltip. The data are the seeded coins and a wallet holding balances on them.
#include "screenshot_components.h"

#include "coin_fixtures.h"
#include "app_state.h"
#include "corvane/charts/corvane_line_chart.h"
#include "corvane/components/record_handles.h"
#include "corvane/components/select_coin_model.h"
#include "corvane/theme/corvane_theme.h"
#include "corvane/timer/corvane_timer.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextStream>

#include <cmath>

namespace {
// Both forms are declared in one scene and `wide` picks between them. The phone sheet is created
// either way and only hidden, while the Loader builds the desktop form just when `wide` is true.
// Inside the Loader, `parent` is the Loader itself, so `parent.parent` reaches the root item that
// has `chains`; the null test covers the moment before a parent is set.
const char *kPicker = R"(
import QtQuick
import Pelko
Item {
    property var chains
    property bool wide
    anchors.fill: parent
    z: 1000
    Rectangle { anchors.fill: parent; color: "#99000000" }
    SelectCoinWidget {
        visible: !wide
        width: parent.width
        height: parent.height * 0.75
        anchors.bottom: parent.bottom
        chains: parent.chains
        title: "Select asset"
        searchHint: "Search asset"
    }
    Loader {
        active: wide
        anchors.centerIn: parent
        sourceComponent: SelectCoinDesktopWidget {
            chains: parent ? parent.parent.chains : null
            title: "Select asset"
            searchHint: "Search asset"
        }
    }
}
)";

// The rows index `coins` and `accounts` from 0 to 2, so both lists need at least three entries.
// The third coin row gets no account, and the fourth pairs the blank chain with the last account.
// A still picture has no pointer to raise the tooltip, so the scene touches the chart at 62% of
// its width once it is complete; on a 640 wide column that is 0.62 * 608, about 377.
const char *kGallery = R"(
import QtQuick
import Pelko
Rectangle {
    id: gallery
    property var coins
    property var accounts
    property var blank
    property CorvaneTimerController timerController
    property var series
    anchors.fill: parent
    z: 1000
    color: CorvaneTheme.primaryBackground
    Flickable {
        anchors.fill: parent
        contentHeight: column.height
        Column {
            id: column
            width: Math.min(parent.width, 640)
            anchors.horizontalCenter: parent.horizontalCenter
            topPadding: 16
            CVText { x: 16; text: "Coin rows"; style: CorvaneTheme.titleMedium }
            CoinItemWidget { width: parent.width; chain: coins[0]; account: accounts[0] }
            CoinItemWidget { width: parent.width; chain: coins[1]; account: accounts[1] }
            CoinItemWidget { width: parent.width; chain: coins[2] }
            CoinItemWidget { width: parent.width; chain: blank; account: accounts[2] }
            SelectCoinItemWidget { width: parent.width; isSelected: true; chain: coins[1] }
            SelectCoinItemWidget { width: parent.width; isSelected: false; chain: coins[2] }
            Item { width: 1; height: 16 }
            Row {
                x: 16
                spacing: 8
                CVText { text: "Quote refreshes in"; style: CorvaneTheme.bodyMedium }
                CorvaneTimer {
                    controller: timerController
                    initialTime: 30000
                    style: CorvaneTheme.override(CorvaneTheme.bodyMedium, { color: CorvaneTheme.primary })
                }
                CVText { text: "s"; style: CorvaneTheme.bodyMedium }
            }
            Item { width: 1; height: 56 }
            CorvaneLineChart {
                id: chart
                x: 16
                width: parent.width - 32
                height: 180
                enableTooltip: true
                tooltipBackgroundColor: CorvaneTheme.secondaryBackground
                series: gallery.series
            }
        }
    }
    Component.onCompleted: chart.touchAt(chart.width * 0.62, 0)
}
)";

// Builds an item from QML text and returns null after printing the errors when that fails. The
// initial properties are set before the scene completes, so `Component.onCompleted` already sees
// them. The component is local and ends with this call, but the item it made lives on.
QQuickItem *create(QQmlEngine &engine, QQuickWindow *window, const char *qml, const QVariantMap &props)
{
    QQmlComponent component(&engine);
    // The text has no file of its own, so this URL is the base for relative paths and the name
    // shown in error messages.
    component.setData(qml, QUrl(QStringLiteral("qrc:/Pelko/showcase.qml")));
    QObject *obj = component.createWithInitialProperties(props);
    auto *item = qobject_cast<QQuickItem *>(obj);
    // This also catches an object that was created but is not a visual item, so `obj` may be
    // non-null here; deleting null does nothing.
    if (!item) {
        QTextStream(stderr) << component.errorString() << "\n";
        delete obj;
        return nullptr;
    }
    // Without a visual parent in the window the item would exist but never be drawn.
    item->setParentItem(window->contentItem());
    return item;
}
} // namespace

// Keep these names in step with showComponentShowcase, where a name that doesn't start with
// "coin-picker" ends up as the gallery.
bool isComponentShowcase(const QString &what)
{
    return what == QLatin1String("coin-picker") || what == QLatin1String("coin-picker-locked")
        || what == QLatin1String("coin-picker-eur") || what == QLatin1String("components");
}

// The wallet and coins go into the application state before any QML is created, so the widgets
// find them when they are built. The bool result is the item pointer converted: null from create()
// becomes false.
bool showComponentShowcase(const QString &what, QQmlEngine &engine, QQuickWindow *window)
{
    const auto coins = offeredCoins();
    QList<std::optional<double>> balances = {1.25, 310, 0.0345, 12.5, 800, 45, 3.2, 0, 150, 0, 0.75, 2500, 0, 4200, 0, 0};
    const auto wallet = walletFixture(coins, balances);
    auto *state = CVAppState::instance();
    state->setSupportedChains(coins);
    state->setCurrentWallet(wallet);
    // Only this shot gives the wallet settings, with the euro as default currency, and only here
    // is the wallet also put in the state's list of wallets.
    if (what == QLatin1String("coin-picker-eur")) {
        auto settings = std::make_shared<ConfigDataStruct>();
        settings->setDefaultFiat(Fiats::EUR);
        wallet->setSettings(settings);
        state->setWallets({wallet});
    }
    // Only the locked picker is locked; the gallery counts as unlocked too.
    state->setIsUnlocked(what != QLatin1String("coin-picker-locked"));

    // The prefix covers all three picker shots, which differ only in the state set above. A window
    // 768 wide is the first to get the desktop dialog.
    if (what.startsWith(QLatin1String("coin-picker"))) {
        return create(engine, window, kPicker,
                      {{QStringLiteral("chains"), QVariant::fromValue(coins)},
                       {QStringLiteral("wide"), window->width() > 767}});
    }

    // The order is what kGallery relies on: coins[2] is shown with the Bitcoin account, coins[12]
    // with the USDT one, and coins[11] without an account. The Binance account goes to the blank
    // chain.
    QVariantList coinHandles{cvhandle::wrap(coins[2]), cvhandle::wrap(coins[12]), cvhandle::wrap(coins[11])};
    QVariantList accountHandles{cvhandle::wrap(accountFixture(Chains::Bitcoin, 0.0345)),
                                cvhandle::wrap(accountFixture(Chains::USDT, 1234567.891)),
                                cvhandle::wrap(accountFixture(Chains::Binance, 0.000006))};
    // The window is the QObject parent, so the controller lives as long as the window does and
    // outlasts this function, as the gallery keeps using it.
    auto *controller = new CorvaneTimerController(window);
    QVariantList xs, ys;
    const qint64 day = 86400000;
    // One point a day for 365 days, in milliseconds. `day` is 64-bit, so `i * day` is too; the
    // last offset, 364 * 86400000, would not fit in 32 bits. The value is a slow and a fast wave
    // on a slope of 30 a day: it starts at exactly 60000, and the slope alone has added 10920 at
    // the last point. Multiplying by 100, rounding and dividing keeps two decimals.
    for (int i = 0; i < 365; ++i) {
        xs.append(double(1700000000000 + i * day));
        ys.append(std::round((60000 + 9000 * std::sin(i / 40.0) + 2500 * std::sin(i / 7.0) + i * 30) * 100) / 100);
    }
    auto *theme = CorvaneTheme::instance();
    // The chart takes a list of series, here just one, with xData and yData matched by position.
    // The theme colours are read once, so a theme change after this does not reach the series.
    QVariantList series{QVariantMap{{QStringLiteral("xData"), xs}, {QStringLiteral("yData"), ys},
                                    {QStringLiteral("color"), theme->alternate()}, {QStringLiteral("width"), 2},
                                    {QStringLiteral("showArea"), true},
                                    {QStringLiteral("areaColor"), theme->graphBackground()}}};
    QQuickItem *item = create(engine, window, kGallery,
                              {{QStringLiteral("coins"), coinHandles}, {QStringLiteral("accounts"), accountHandles},
                               {QStringLiteral("blank"), cvhandle::wrap(std::make_shared<ChainDataStruct>())},
                               {QStringLiteral("timerController"), QVariant::fromValue(controller)},
                               {QStringLiteral("series"), series}});
    // The count-down is started after create(), when the timer item bound to this controller
    // exists.
    controller->onStartTimer();
    return item;
}

// Searches depth first and tests an item before its children, so an outer item wins over an inner
// one of the same name. It follows visual children, not QObject children, and so also reaches what
// Loaders and Repeaters put in the scene.
QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    // Accepting null lets a caller pass on the result of another search unchecked.
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}
