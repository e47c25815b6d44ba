/*
 * Brings up the desktop swap page for screenshots, on top of the state that the home screenshots
 * set up. The home shot supplies wallet and coins, the swap services are then replaced with fixed
 * answers, and only after that is the swap page opened. Event loop runs between the steps give
 * each page time to load before the next step relies on it.
 */
#include "screenshot_swap_desktop.h"
#include "screenshot_components.h"
#include "screenshot_home.h"

#include "corvane/nav/router.h"
#include "pages/swap/swap_services.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QQuickItem>
#include <QQuickWindow>

namespace {
const QStringList kShots = {QStringLiteral("swap-quoted"), QStringLiteral("swap-details"),
                            QStringLiteral("swap-nowallet"), QStringLiteral("swap-locked")};

// Keeps the event loop turning for at least the given time, since page loading and animations
// advance only there; a plain sleep would freeze them.
void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The quotes differ only in provider and amount out. Slippage is in basis points, so 150 means
// 1.5%.
SwapQuoteStructPtr fixtureQuote(SwapProviders provider, double out)
{
    auto q = std::make_shared<SwapQuoteStruct>();
    q->setSwapProvider(provider).setAmountOut(out).setAsset(QStringLiteral("THOR.RUNE"));
    q->setMemo(QStringLiteral("=:THOR.RUNE:thor1g98cy3n9mmjrpn0sxmn63lztelera37n8n67c0:0/1/0:pk:30"));
    auto fees = std::make_shared<SwapFeesStruct>();
    fees->setSlippageBps(QStringLiteral("150")).setOutbound(2000000).setAffiliate(3000000);
    q->setFees(fees);
    return q;
}

// Calls the item's own press function by name instead of sending a mouse event, so position does
// not matter. When no such item is found nothing happens, and the shot shows the page as it was.
void press(QQuickWindow *window, const QString &name)
{
    if (QQuickItem *item = findItem(window->contentItem(), name))
        QMetaObject::invokeMethod(item, "press");
}
} // namespace

bool isSwapDesktopShot(const QString &what)
{
    return kShots.contains(what);
}

void showSwapDesktopShot(const QString &what, QQuickWindow *window)
{
    const QString home = what == QLatin1String("swap-nowallet") ? QStringLiteral("home-nowallet")
                         : what == QLatin1String("swap-locked") ? QStringLiteral("home-locked")
                                                                 : QStringLiteral("home-unlocked");
    showHomeShot(home, true);
    // Replaced before the swap page opens, so that its first requests already get these answers.
    auto &services = SwapServices::current();
    services.updateSwapProvidersStatuses = []() -> QCoro::Task<> { co_return; };
    services.updateBalance = [](ChainDataStruct) -> QCoro::Task<> { co_return; };
    services.getSwapQuotes = [](ChainDataStruct, ChainDataStruct, bool, QString, std::optional<QString>,
                                std::optional<QString>) -> QCoro::Task<QList<SwapQuoteStructPtr>> {
        // The same two offers whatever the assets and amount, the larger one first.
        co_return QList<SwapQuoteStructPtr>{fixtureQuote(SwapProviders::Maya, 10.2),
                                            fixtureQuote(SwapProviders::Thor, 10.0)};
    };
    pump(300);
    CVRouter::instance()->goNamed(QStringLiteral("SwapDesktop"),
                                  {{QStringLiteral("initialAsset"), QVariant::fromValue(Chains::Bitcoin)},
                                   {QStringLiteral("initialTokenAmount"), 0.25}});
    // The buttons pressed below must exist by then, and the quotes must have arrived. The locked
    // and no-wallet shots end here without a press.
    pump(900);
    if (what == QLatin1String("swap-quoted"))
        press(window, QStringLiteral("swapFeesToggle"));
    else if (what == QLatin1String("swap-details"))
        press(window, QStringLiteral("swapViewDetails"));
}
